/*
 * Makes uniquely named temporary files and maps whole files into memory for reading. Each object
 * owns what it opened and lets go of it in its destructor. A TempFile that could not be created
 * keeps an empty path and no descriptor, which Write() answers with false. Open() is meant for one
 * call per MappedFile, since the destructor unmaps a single mapping.
 */
#include "occ/temp_file.h"
#include "regular_file.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace zyn::detail {

TempFile::TempFile(const char* suffix)
{
    const char* dir = std::getenv("TMPDIR");
    std::string base = (dir && *dir == '/') ? dir : "/tmp";
    std::string pattern = base + "/zyn-XXXXXX" + suffix;
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    // mkstemps creates the file exclusively with mode 0600: no race with other users.
    const int fd = mkstemps(buf.data(), static_cast<int>(std::strlen(suffix)));
    if (fd < 0)
        return;
    m_fd = fd;
    m_path = buf.data();
}

TempFile::~TempFile()
{
    if (m_fd >= 0)
        close(m_fd);
    if (!m_path.empty())
        unlink(m_path.c_str());
}

bool TempFile::Write(const char* data, std::size_t size)
{
    if (m_fd < 0)
        return false;
    // write() may take less than it was given: if it takes 60 of 100 bytes, the next pass offers
    // the other 40.
    while (size > 0) {
        const ssize_t n = ::write(m_fd, data, size);
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

MappedFile::~MappedFile()
{
    if (m_map)
        munmap(m_map, m_size);
}

bool MappedFile::Open(const std::string& path, std::string& why)
{
    const int fd = OpenRegularFile(path, why);
    if (fd < 0)
        return false;
    struct stat st;
    if (fstat(fd, &st) != 0) {
        why = ErrnoText(errno);
        close(fd);
        return false;
    }
    m_size = static_cast<std::size_t>(st.st_size);
    // mmap refuses a length of zero, so an empty file succeeds with null data and size 0.
    if (m_size > 0) {
        void* p = mmap(nullptr, m_size, PROT_READ, MAP_PRIVATE, fd, 0);
        if (p == MAP_FAILED) {
            why = ErrnoText(errno);
            close(fd);
            m_size = 0;
            return false;
        }
        m_map = p;
        m_data = static_cast<const char*>(p);
    }
    // The mapping stays valid without the descriptor.
    close(fd);
    return true;
}

} // namespace zyn::detail
