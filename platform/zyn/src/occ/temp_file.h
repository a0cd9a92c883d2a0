// A private temporary file, removed when the object goes (private).
#pragma once

#include <cstddef>
#include <string>

namespace zyn::occ {

class TempFile {
public:
    explicit TempFile(const char* suffix);
    ~TempFile();
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    bool Valid() const { return !myPath.empty(); }
    const std::string& Path() const { return myPath; }
    bool Write(const char* data, std::size_t size);

private:
    std::string myPath;
    int myFd = -1;
};

// A file mapped read-only into memory.
class MappedFile {
public:
    MappedFile() = default;
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    bool Open(const std::string& path);  // false when it cannot be read; an empty file is fine
    const char* Data() const { return myData; }
    std::size_t Size() const { return mySize; }

private:
    const char* myData = nullptr;
    std::size_t mySize = 0;
    void* myMap = nullptr;
};

}  // namespace zyn::occ
