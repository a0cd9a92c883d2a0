/*
 * Opens a path for reading and accepts it only if the opened descriptor turns out to be a regular
 * file. The readability check runs the same open and closes the descriptor again, so both give the
 * same reasons for refusal.
 */
#include "regular_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zyn::detail {

std::string ErrnoText(int error)
{
    switch (error) {
    case ENOENT:
        return "no such file";
    case EACCES:
    case EPERM:
        return "permission denied";
    case EISDIR:
        return "not a regular file";
    case ELOOP:
        return "too many symbolic links";
    case ENAMETOOLONG:
        return "the name is too long";
    case ENOTDIR:
        return "a folder on the path is not a folder";
    case EMFILE:
    case ENFILE:
        return "too many open files";
    case ENOMEM:
        return "out of memory";
    default:
        return "error " + std::to_string(error);
    }
}

int OpenRegularFile(const std::string& path, std::string& why)
{
    if (path.empty()) {
        why = "no file name";
        return -1;
    }
    // O_NONBLOCK: opening a FIFO without a writer would otherwise wait for one.
    int fd;
    // A signal can interrupt the open before it finishes; only that error is retried.
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        why = ErrnoText(errno);
        return -1;
    }
    struct stat st {};
    // Asks about the open descriptor rather than the path, so the answer holds for the very file
    // that will be read.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        why = "not a regular file";
        return -1;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        // The text is made before close(), which may change errno.
        why = ErrnoText(errno);
        ::close(fd);
        return -1;
    }
    return fd;
}

bool IsReadableRegularFile(const std::string& path, std::string& why)
{
    const int fd = OpenRegularFile(path, why);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

} // namespace zyn::detail
