// Stands in for a library someone planted where a search path leads: loading it leaves a mark
// in the working directory, so a test can tell whether it ever ran.
#include <fcntl.h>
#include <unistd.h>

namespace {

__attribute__((constructor)) void leaveMark()
{
    const int fd = ::open("planted-library-ran", O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0)
        ::close(fd);
}

} // namespace

extern "C" const unsigned char* gluGetString(unsigned)
{
    static const unsigned char text[] = "planted";
    return text;
}
