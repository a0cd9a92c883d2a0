// The registry's tree and its file: a versioned binary image with a length and a checksum, so a
// damaged file is detected; saved through a temporary file and a rename.
#pragma once

#include <w32/windef.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace w32::detail {

struct RegValue {
    std::u16string name;
    DWORD type = 0;
    std::vector<BYTE> data;
};

struct RegKey {
    std::u16string name;
    std::uint64_t lastWrite = 0;                  // FILETIME units
    std::vector<RegValue> values;                 // in the order first set
    std::vector<std::unique_ptr<RegKey>> subkeys; // in case-insensitive name order

    RegKey* findSubkey(const std::u16string& name) const;
    // Inserts in name order; the name must not exist yet.
    RegKey* addSubkey(const std::u16string& name, std::uint64_t now);
    bool removeSubkey(const std::u16string& name);
    RegValue* findValue(const std::u16string& name);
};

enum RegRoot { kRootMachine = 0, kRootUser = 1, kRootUsers = 2, kRootCount = 3 };

struct RegTree {
    RegKey roots[kRootCount];
};

std::uint64_t fileTimeNow();

std::vector<unsigned char> serializeRegistry(const RegTree& tree);
// False (with a reason) when the image is damaged; the tree is then left empty.
bool parseRegistry(const std::vector<unsigned char>& image, RegTree& tree, std::string& reason);

// Identity of the file as last read or written: a change means another writer.
struct FileStamp {
    bool exists = false;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t mtimeNs = 0;
    bool operator==(const FileStamp& o) const
    {
        return exists == o.exists && device == o.device && inode == o.inode && size == o.size &&
               mtimeNs == o.mtimeNs;
    }
    bool operator!=(const FileStamp& o) const { return !(*this == o); }
};

FileStamp statFile(const std::string& path);

// The Windows error code for an errno value; `other` for anything without a closer match.
[[nodiscard]] DWORD errorFromErrno(int e, DWORD other);

// Ok: read whole. Missing: no such file. Unreadable: an error of this attempt (no descriptor,
// no access, not a regular file, a failed read) in `error`; nothing is known about the content.
// TooLarge: the file is larger than any store can be, which is a property of the content.
enum class ReadResult { Ok, Missing, Unreadable, TooLarge };
ReadResult readWholeFile(const std::string& path, std::vector<unsigned char>& out, std::string& reason,
                         DWORD& error);

// Writes the image to a temporary file next to path ("<path>.tmp-XXXXXX"), syncs it and renames
// it over path. Returns a Windows error code.
DWORD writeFileAtomically(const std::string& path, const std::vector<unsigned char>& image);

// Removes the temporary files that writers of path left when they died. Only call it while
// holding the store's file lock: every writer holds it while its temporary file exists, so any
// found then belongs to a writer that is gone.
void removeStaleTemporaries(const std::string& path);

// Renames path to the first free name of "<path>.damaged", "<path>.damaged.1", ...; an existing
// copy is never replaced. Returns a Windows error code and the name used in `aside`.
DWORD keepAside(const std::string& path, std::string& aside);

// Creates the folders above path (mode 0700) as needed.
void makeParentFolders(const std::string& path);

} // namespace w32::detail
