// A private temporary file, removed when the object goes (private).
#pragma once

#include <cstddef>
#include <string>

namespace zyn::detail {

class TempFile
{
public:
    explicit TempFile(const char* suffix);
    ~TempFile();
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    bool Valid() const { return !m_path.empty(); }
    const std::string& Path() const { return m_path; }
    bool Write(const char* data, std::size_t size);

private:
    std::string m_path;
    int m_fd = -1;
};

// A file mapped read-only into memory.
class MappedFile
{
public:
    MappedFile() = default;
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    // False with the reason when it cannot be read or is not a regular file; an empty file is fine.
    bool Open(const std::string& path, std::string& why);
    const char* Data() const { return m_data; }
    std::size_t Size() const { return m_size; }

private:
    const char* m_data = nullptr;
    std::size_t m_size = 0;
    void* m_map = nullptr;
};

} // namespace zyn::detail
