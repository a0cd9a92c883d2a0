/*
 * Implements the registry calls over a key tree held in memory and mirrored in one file that
 * several processes may share. Apart from closing a handle, the exported functions run their work
 * inside readOp or writeOp, which take the process mutex and bring the tree up to date with the
 * file first; writeOp also holds the file lock and saves the tree when something changed. A handle
 * is a number mapped to a root, a path and rights, and the path is looked up again on each use,
 * because a reload replaces the nodes.
 */
#include <w32/error.h>
#include <w32/winreg.h>

#include "base/text.h"
#include "registry/registry_store.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <pwd.h>
#include <sys/file.h>
#include <unistd.h>

using namespace w32::detail;

namespace {

using Path = std::vector<std::u16string>;

constexpr ULONG_PTR kFirstHandle = 0x1000;
// The deepest key path Windows allows; the file reader refuses deeper trees.
constexpr std::size_t kMaxDepth = 512;
constexpr REGSAM kGenericRead = 0x80000000u;
constexpr REGSAM kGenericWrite = 0x40000000u;
constexpr REGSAM kGenericAll = 0x10000000u;
constexpr REGSAM kMaximumAllowed = 0x02000000u;
// Longest key name (one path component) and value name that Windows accepts, in UTF-16 units.
constexpr std::size_t kMaxKeyName = 255;
constexpr std::size_t kMaxValueName = 16383;

// What a handle stands for. It holds a path instead of a RegKey pointer because load() replaces
// the whole tree, which would leave such a pointer dangling.
struct OpenKey {
    RegRoot root = kRootMachine;
    Path path;
    REGSAM access = 0;
    // Set for the built-in keys and for handles opened on them with an empty subkey. keyOf() then
    // accepts a path that does not exist yet, and RegDeleteKeyW refuses to delete the key itself.
    bool predefined = false;
};

// Translates the generic bits and drops other bits outside KEY_ALL_ACCESS; 0x80000000 alone
// becomes KEY_READ. A request for 0 grants nothing, so openFor() later refuses such a handle with
// ERROR_ACCESS_DENIED.
REGSAM grantedAccess(REGSAM sam)
{
    REGSAM granted = sam & KEY_ALL_ACCESS;
    if (sam & kGenericRead)
        granted |= KEY_READ;
    if (sam & kGenericWrite)
        granted |= KEY_WRITE;
    if (sam & (kGenericAll | kMaximumAllowed))
        granted |= KEY_ALL_ACCESS;
    return granted;
}

// Fills out before the comparison, so on false it still holds full access and the predefined flag.
// Callers must ignore it then, as resolveHandle() does by overwriting it or returning an error.
bool predefinedKey(HKEY key, OpenKey& out)
{
    out = OpenKey{};
    out.access = KEY_ALL_ACCESS;
    out.predefined = true;
    if (key == HKEY_LOCAL_MACHINE) {
        out.root = kRootMachine;
    } else if (key == HKEY_CURRENT_USER) {
        out.root = kRootUser;
    } else if (key == HKEY_USERS) {
        out.root = kRootUsers;
    } else if (key == HKEY_CLASSES_ROOT) {
        out.root = kRootMachine;
        out.path = {u"SOFTWARE", u"Classes"};
    } else {
        return false;
    }
    return true;
}

// Splits a subkey path at backslashes. One trailing backslash is tolerated; a leading one or an
// empty component is not, nor a component longer than Windows allows.
LSTATUS splitSubKey(LPCWSTR subKey, Path& out)
{
    out.clear();
    if (!subKey || !*subKey)
        return ERROR_SUCCESS;
    std::u16string text(subKey);
    if (text.back() == u'\\')
        text.pop_back();
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find(u'\\', start);
        const std::size_t stop = end == std::u16string::npos ? text.size() : end;
        // A backslash at the start, or two in a row, leaves an empty component here. So does a
        // lone backslash: it is popped as the trailing one, and start and stop are both 0.
        if (stop == start)
            return ERROR_BAD_PATHNAME;
        if (stop - start > kMaxKeyName)
            return ERROR_INVALID_PARAMETER;
        out.push_back(text.substr(start, stop - start));
        if (end == std::u16string::npos)
            return ERROR_SUCCESS;
        start = end + 1;
    }
}

// An absolute XDG_CONFIG_HOME is used as it is; otherwise .config is added to the home folder.
// Relative values are passed over, since they would tie the store to the current directory.
std::string defaultStorePath()
{
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    std::string base;
    if (xdg && xdg[0] == '/') {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        if (home && home[0] == '/') {
            base = home;
        } else if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) {
            base = pw->pw_dir;
        } else {
            base = "/tmp";
        }
        base += "/.config";
    }
    return base + "/zynviewer/registry.dat";
}

std::string storePath()
{
    const char* over = std::getenv("W32_REGISTRY_FILE");
    if (over && *over)
        return over;
    return defaultStorePath();
}

// Holds the other processes' writers off while this one reads, changes and writes the file. A
// change is never made without it: when the lock cannot be had, error() says why.
class FileLock
{
public:
    // Blocks until the lock is granted. The lock sits on a separate file because the store is
    // replaced by rename: a lock on the store itself would stay with the old inode while another
    // process locks the new one.
    explicit FileLock(const std::string& storeFile)
    {
        const std::string lockFile = storeFile + ".lock";
        makeParentFolders(lockFile);
        m_fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (m_fd < 0) {
            fail(lockFile, errno);
            return;
        }
        int rc;
        while ((rc = ::flock(m_fd, LOCK_EX)) != 0 && errno == EINTR) {
        }
        if (rc != 0) {
            fail(lockFile, errno);
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~FileLock()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    LSTATUS error() const { return m_error; }

private:
    // The fallback keeps m_error different from ERROR_SUCCESS for an errno without a mapping;
    // writeOp() relies on that to stop before any change.
    void fail(const std::string& lockFile, int e)
    {
        m_error = static_cast<LSTATUS>(errorFromErrno(e, ERROR_ACCESS_DENIED));
        std::fprintf(stderr, "w32: cannot lock registry file \"%s\" (%s); the change is not made\n",
                     lockFile.c_str(), std::strerror(e));
    }

    int m_fd = -1;
    LSTATUS m_error = ERROR_SUCCESS;
};

// The tree, its link to the file and the open handles. The methods take no lock themselves:
// callers hold m_mutex for as long as they use a RegKey pointer from here.
class Registry
{
public:
    std::mutex m_mutex;

    // Brings the tree up to date with the file (another process may have written it). A file
    // that cannot be read now fails the call with the reason, and the next call reads it again.
    LSTATUS sync(const std::string& path)
    {
        // A write by another process shows as a different stamp; an equal one saves reading and
        // parsing. After a read error m_loaded is false, which forces a load whatever the stamp
        // says.
        const FileStamp stamp = statFile(path);
        if (m_loaded && path == m_path && stamp == m_stamp)
            return ERROR_SUCCESS;
        return load(path);
    }

    // Writes the tree; on failure goes back to what the file holds, so memory and file agree.
    LSTATUS commit()
    {
        // A damaged store was loaded as an empty tree, so writing straight over it would lose what
        // the old file still holds.
        if (m_damaged) {
            // The damaged file is kept under a name of its own before anything replaces it.
            std::string aside;
            const DWORD kept = keepAside(m_path, aside);
            if (kept == ERROR_SUCCESS) {
                std::fprintf(stderr, "w32: damaged registry file kept as \"%s\"\n", aside.c_str());
            } else if (statFile(m_path).exists) {
                std::fprintf(stderr,
                             "w32: cannot keep damaged registry file \"%s\" aside (error %u); it is not replaced\n",
                             m_path.c_str(), static_cast<unsigned>(kept));
                load(m_path);
                return static_cast<LSTATUS>(kept);
            }
            m_damaged = false;
        }
        const DWORD rc = writeFileAtomically(m_path, serializeRegistry(m_tree));
        if (rc != ERROR_SUCCESS) {
            std::fprintf(stderr, "w32: cannot write registry file \"%s\" (error %u)\n", m_path.c_str(),
                         static_cast<unsigned>(rc));
            // The change is still in m_tree and must go, or later reads would report data the file
            // lacks. The write error is returned whatever the reload gives.
            load(m_path);
            return static_cast<LSTATUS>(rc);
        }
        // Taken while the file lock is held, so the stamp belongs to the file just written and the
        // next sync() need not load it again.
        m_stamp = statFile(m_path);
        return ERROR_SUCCESS;
    }

    const std::string& path() const { return m_path; }

    LSTATUS resolveHandle(HKEY key, OpenKey& out)
    {
        if (predefinedKey(key, out))
            return ERROR_SUCCESS;
        auto it = m_handles.find(reinterpret_cast<ULONG_PTR>(key));
        if (it == m_handles.end())
            return ERROR_INVALID_HANDLE;
        out = it->second;
        return ERROR_SUCCESS;
    }

    // The key behind `key` for an operation that needs `access`. A bad handle is reported
    // first, then bad arguments (`argsOk` false), then missing access.
    LSTATUS openFor(HKEY key, bool argsOk, REGSAM access, bool forWrite, RegKey*& out)
    {
        OpenKey handle;
        const LSTATUS rc = resolveHandle(key, handle);
        if (rc != ERROR_SUCCESS)
            return rc;
        if (!argsOk)
            return ERROR_INVALID_PARAMETER;
        // One shared bit is enough to pass, so callers ask for a single right, such as
        // KEY_SET_VALUE.
        if (!(handle.access & access))
            return ERROR_ACCESS_DENIED;
        // Comes last because it may create the classes key: a call refused above must leave the
        // tree as it was.
        return keyOf(handle, forWrite, out);
    }

    // Ids run 0x1000, 0x1004, 0x1008 and are not reused after a close, so a stale handle fails the
    // lookup instead of reaching another key.
    HKEY addHandle(const OpenKey& key)
    {
        const ULONG_PTR id = m_nextHandle;
        m_nextHandle += 4;
        m_handles.emplace(id, key);
        return reinterpret_cast<HKEY>(id);
    }

    bool closeHandle(HKEY key) { return m_handles.erase(reinterpret_cast<ULONG_PTR>(key)) != 0; }

    RegKey* find(RegRoot root, const Path& path)
    {
        RegKey* k = &m_tree.roots[root];
        for (const auto& part : path) {
            k = k->findSubkey(part);
            if (!k)
                return nullptr;
        }
        return k;
    }

    // The key an open handle names. A predefined root always exists (the classes view is created
    // on first write); a deleted key gives ERROR_KEY_DELETED.
    LSTATUS keyOf(const OpenKey& handle, bool forWrite, RegKey*& out)
    {
        out = find(handle.root, handle.path);
        if (out)
            return ERROR_SUCCESS;
        if (!handle.predefined)
            return ERROR_KEY_DELETED;
        if (!forWrite) {
            // Stands for a classes view that does not exist yet. Later calls share it, so a caller
            // passing forWrite false must not add to it; RegDeleteValueW may pass false because it
            // finds no value here to remove.
            static RegKey empty;
            out = &empty;
            return ERROR_SUCCESS;
        }
        bool created = false;
        // The created flag is not passed on, so a caller that asked for write must report the
        // change itself or the new key is not saved.
        out = create(handle.root, handle.path, created);
        return ERROR_SUCCESS;
    }

    // Adds the missing parts of a path. If A exists and A, B, C is wanted, B and C are added, and
    // A gets the new time because it gained a subkey. An existing path changes nothing and leaves
    // created false.
    RegKey* create(RegRoot root, const Path& path, bool& created)
    {
        created = false;
        const std::uint64_t now = fileTimeNow();
        RegKey* k = &m_tree.roots[root];
        for (const auto& part : path) {
            RegKey* next = k->findSubkey(part);
            if (!next) {
                k->lastWrite = now;
                next = k->addSubkey(part, now);
                created = true;
            }
            k = next;
        }
        return k;
    }

private:
    // Only content that was read whole and fails its checks is damaged. Any other failure is an
    // error of this attempt: nothing is cached, so the next call reads the file again.
    LSTATUS load(const std::string& path)
    {
        m_path = path;
        m_loaded = false;
        m_damaged = false;
        m_tree = RegTree{};
        // Taken before the read: if the file is replaced in between, the older stamp makes the
        // next sync() read again. Taken afterwards, it could pair old content with a new stamp.
        m_stamp = statFile(path);
        std::vector<unsigned char> image;
        std::string reason;
        DWORD error = ERROR_SUCCESS;
        switch (readWholeFile(path, image, reason, error)) {
        case ReadResult::Missing:
            m_loaded = true;
            m_lastError.clear();
            return ERROR_SUCCESS;
        case ReadResult::Ok:
            m_loaded = true;
            if (parseRegistry(image, m_tree, reason)) {
                m_lastError.clear();
                return ERROR_SUCCESS;
            }
            break;
        case ReadResult::TooLarge:
            // Counts as loaded, so reads go on with the empty tree and the file is not tried again
            // until its stamp changes.
            m_loaded = true;
            break;
        case ReadResult::Unreadable: {
            // Reported once while it lasts, not on every call.
            const std::string report = path + '\n' + reason;
            if (report != m_lastError) {
                std::fprintf(stderr,
                             "w32: registry file \"%s\" cannot be read now (%s); the call fails with error %u "
                             "and the file is left as it is\n",
                             path.c_str(), reason.c_str(), static_cast<unsigned>(error));
                m_lastError = report;
            }
            return static_cast<LSTATUS>(error);
        }
        }
        m_damaged = true;
        m_lastError.clear();
        std::fprintf(stderr,
                     "w32: registry file \"%s\" is damaged (%s); using an empty registry, the file is "
                     "kept aside on the next change\n",
                     path.c_str(), reason.c_str());
        return ERROR_SUCCESS;
    }

    RegTree m_tree;
    std::string m_path;
    FileStamp m_stamp;
    bool m_loaded = false;
    bool m_damaged = false;
    std::string m_lastError; // the read failure last reported
    std::map<ULONG_PTR, OpenKey> m_handles;
    ULONG_PTR m_nextHandle = kFirstHandle;
};

Registry& registry()
{
    static Registry instance;
    return instance;
}

// A read under the process lock, with the tree brought up to date first.
template <typename F>
LSTATUS readOp(F&& f)
{
    // Takes no file lock: writers replace the store by rename, so a read opens either the old file
    // or the new one, each complete.
    Registry& reg = registry();
    std::lock_guard<std::mutex> lock(reg.m_mutex);
    const LSTATUS rc = reg.sync(storePath());
    if (rc != ERROR_SUCCESS)
        return rc;
    return f(reg);
}

// A change under the process lock and the file lock; the tree is written when f reports a change.
// Nothing is changed, or written, without the file lock and a store that could be read.
template <typename F>
LSTATUS writeOp(F&& f)
{
    Registry& reg = registry();
    std::lock_guard<std::mutex> lock(reg.m_mutex);
    const std::string path = storePath();
    FileLock fileLock(path);
    if (fileLock.error() != ERROR_SUCCESS)
        return fileLock.error();
    // Needs the file lock: without it this could delete a temporary file that another process is
    // about to rename.
    removeStaleTemporaries(path);
    // Done after locking so that f works on the last saved state; syncing earlier could overwrite
    // a change saved while this call waited.
    const LSTATUS synced = reg.sync(path);
    if (synced != ERROR_SUCCESS)
        return synced;
    bool changed = false;
    // f must leave the tree alone when it fails and set changed when it alters it. Otherwise the
    // edit stays in memory without reaching the file, and an unchanged stamp gives sync() no
    // reason to reload.
    const LSTATUS rc = f(reg, changed);
    if (rc != ERROR_SUCCESS || !changed)
        return rc;
    return reg.commit();
}

// A null name and an empty one both mean the key's default value, stored under the empty name.
std::u16string nameOf(LPCWSTR name)
{
    return name ? std::u16string(name) : std::u16string();
}

// Copies a name with its terminator when it fits in *cch units (terminator included).
bool copyName(const std::u16string& name, LPWSTR buffer, DWORD* cch)
{
    // For the name Run, *cch must be at least 4 and comes back as 3. When the name does not fit,
    // *cch keeps its value.
    if (name.size() + 1 > *cch)
        return false;
    std::memcpy(buffer, name.data(), name.size() * sizeof(char16_t));
    buffer[name.size()] = 0;
    *cch = static_cast<DWORD>(name.size());
    return true;
}

// Hands a value's type and data to a caller's buffers; the size is reported even when the data
// does not fit.
LSTATUS copyValueData(const RegValue& value, LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData)
{
    if (lpType)
        *lpType = value.type;
    if (!lpcbData)
        return ERROR_SUCCESS;
    const DWORD size = static_cast<DWORD>(value.data.size());
    // Read before the size goes into the same variable. With 5 bytes of data and room for 3, the
    // caller gets ERROR_MORE_DATA, a size of 5 and no partial data.
    const DWORD room = *lpcbData;
    *lpcbData = size;
    if (!lpData)
        return ERROR_SUCCESS;
    if (room < size)
        return ERROR_MORE_DATA;
    if (size)
        std::memcpy(lpData, value.data.data(), size);
    return ERROR_SUCCESS;
}

// The subkey is split before any lock is taken, but a syntax error waits in parsed until the
// handle has been checked, so that a bad handle is reported first.
LSTATUS openOrCreate(HKEY hKey, LPCWSTR lpSubKey, REGSAM samDesired, HKEY* phkResult, bool create,
                     LPDWORD disposition)
{
    if (!phkResult)
        return ERROR_INVALID_PARAMETER;
    *phkResult = nullptr;
    Path sub;
    const LSTATUS parsed = splitSubKey(lpSubKey, sub);
    OpenKey opened;
    auto body = [&](Registry& reg, bool& changed) -> LSTATUS {
        OpenKey parent;
        LSTATUS rc = reg.resolveHandle(hKey, parent);
        if (rc != ERROR_SUCCESS)
            return rc;
        if (parsed != ERROR_SUCCESS)
            return parsed;
        // Fetched as a check: it stops a handle to a deleted key from bringing the lost path back
        // through create().
        RegKey* base = nullptr;
        rc = reg.keyOf(parent, false, base);
        if (rc != ERROR_SUCCESS)
            return rc;
        OpenKey result;
        result.root = parent.root;
        result.path = parent.path;
        result.path.insert(result.path.end(), sub.begin(), sub.end());
        result.access = grantedAccess(samDesired);
        result.predefined = parent.predefined && sub.empty();
        // The file reader counts a root as depth 0 and applies the same limit. A deeper key would
        // be saved and then make the whole file fail to load.
        if (result.path.size() > kMaxDepth)
            return ERROR_INVALID_PARAMETER;
        if (reg.find(result.root, result.path)) {
            if (disposition)
                *disposition = REG_OPENED_EXISTING_KEY;
        } else if (!create) {
            // The classes view itself exists even before anything was written into it.
            if (!(parent.predefined && sub.empty()))
                return ERROR_FILE_NOT_FOUND;
        } else {
            reg.create(result.root, result.path, changed);
            if (disposition)
                *disposition = REG_CREATED_NEW_KEY;
        }
        opened = result;
        return ERROR_SUCCESS;
    };
    LSTATUS rc;
    if (!create) {
        rc = readOp([&](Registry& reg) {
            bool unused = false;
            return body(reg, unused);
        });
    } else {
        rc = writeOp(body);
    }
    // Only a change that reached the file hands out a handle.
    if (rc == ERROR_SUCCESS) {
        // The mutex was released when readOp() or writeOp() returned and is taken again for the
        // handle table. No tree pointer is carried across the gap, just the path in opened.
        Registry& reg = registry();
        std::lock_guard<std::mutex> lock(reg.m_mutex);
        *phkResult = reg.addHandle(opened);
    }
    return rc;
}

} // namespace

extern "C" LSTATUS WINAPI RegOpenKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD /*ulOptions*/, REGSAM samDesired,
                                        HKEY* phkResult)
{
    return openOrCreate(hKey, lpSubKey, samDesired, phkResult, false, nullptr);
}

extern "C" LSTATUS WINAPI RegCreateKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD /*Reserved*/, LPWSTR /*lpClass*/,
                                          DWORD /*dwOptions*/, REGSAM samDesired,
                                          LPSECURITY_ATTRIBUTES /*lpSecurityAttributes*/, HKEY* phkResult,
                                          LPDWORD lpdwDisposition)
{
    if (!lpSubKey)
        return ERROR_INVALID_PARAMETER;
    return openOrCreate(hKey, lpSubKey, samDesired, phkResult, true, lpdwDisposition);
}

// Works on the handle table alone and does not read the store, so handles can be closed while the
// file is unreadable. Closing a predefined key does nothing and succeeds.
extern "C" LSTATUS WINAPI RegCloseKey(HKEY hKey)
{
    Registry& reg = registry();
    std::lock_guard<std::mutex> lock(reg.m_mutex);
    OpenKey key;
    if (predefinedKey(hKey, key))
        return ERROR_SUCCESS;
    return reg.closeHandle(hKey) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

extern "C" LSTATUS WINAPI RegSetValueExW(HKEY hKey, LPCWSTR lpValueName, DWORD /*Reserved*/, DWORD dwType,
                                         const BYTE* lpData, DWORD cbData)
{
    return writeOp([&](Registry& reg, bool& changed) -> LSTATUS {
        RegKey* key = nullptr;
        const std::u16string name = nameOf(lpValueName);
        // Null data is accepted with a length of 0, giving an empty value. The write flag lets a
        // first value set through the classes view create its key.
        const LSTATUS rc =
            reg.openFor(hKey, (lpData || cbData == 0) && name.size() <= kMaxValueName, KEY_SET_VALUE, true, key);
        if (rc != ERROR_SUCCESS)
            return rc;
        RegValue* value = key->findValue(name);
        if (!value) {
            // New values go to the end, so the enumeration indexes of the others stay the same.
            // The pointer is fetched afterwards because push_back may move the vector.
            key->values.push_back(RegValue{name, 0, {}});
            value = &key->values.back();
        }
        value->type = dwType;
        value->data.assign(lpData, lpData + cbData);
        key->lastWrite = fileTimeNow();
        changed = true;
        return ERROR_SUCCESS;
    });
}

extern "C" LSTATUS WINAPI RegQueryValueExW(HKEY hKey, LPCWSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType,
                                           LPBYTE lpData, LPDWORD lpcbData)
{
    return readOp([&](Registry& reg) -> LSTATUS {
        RegKey* key = nullptr;
        const LSTATUS rc = reg.openFor(hKey, !lpReserved && (!lpData || lpcbData), KEY_QUERY_VALUE, false, key);
        if (rc != ERROR_SUCCESS)
            return rc;
        const RegValue* value = key->findValue(nameOf(lpValueName));
        if (!value)
            return ERROR_FILE_NOT_FOUND;
        return copyValueData(*value, lpType, lpData, lpcbData);
    });
}

extern "C" LSTATUS WINAPI RegDeleteValueW(HKEY hKey, LPCWSTR lpValueName)
{
    return writeOp([&](Registry& reg, bool& changed) -> LSTATUS {
        RegKey* key = nullptr;
        const LSTATUS rc = reg.openFor(hKey, true, KEY_SET_VALUE, false, key);
        if (rc != ERROR_SUCCESS)
            return rc;
        const std::u16string name = nameOf(lpValueName);
        for (auto it = key->values.begin(); it != key->values.end(); ++it) {
            if (equalNoCase(it->name, name)) {
                key->values.erase(it);
                key->lastWrite = fileTimeNow();
                changed = true;
                return ERROR_SUCCESS;
            }
        }
        return ERROR_FILE_NOT_FOUND;
    });
}

extern "C" LSTATUS WINAPI RegEnumKeyExW(HKEY hKey, DWORD dwIndex, LPWSTR lpName, LPDWORD lpcchName,
                                        LPDWORD lpReserved, LPWSTR lpClass, LPDWORD lpcchClass,
                                        FILETIME* lpftLastWriteTime)
{
    return readOp([&](Registry& reg) -> LSTATUS {
        RegKey* key = nullptr;
        const LSTATUS rc = reg.openFor(hKey, lpName && lpcchName && !lpReserved && (!lpClass || lpcchClass),
                                       KEY_ENUMERATE_SUB_KEYS, false, key);
        if (rc != ERROR_SUCCESS)
            return rc;
        // Subkeys are sorted by name, so an index is a position in that order and can shift when
        // keys are added or deleted between calls.
        if (dwIndex >= key->subkeys.size())
            return ERROR_NO_MORE_ITEMS;
        const RegKey& sub = *key->subkeys[dwIndex];
        // Keys carry no class here, so an empty string is reported, which still needs room for its
        // terminator. The test precedes the copy of the name, so this failure leaves the caller's
        // buffers untouched.
        if (lpClass && *lpcchClass == 0)
            return ERROR_MORE_DATA;
        if (!copyName(sub.name, lpName, lpcchName))
            return ERROR_MORE_DATA;
        if (lpClass) {
            lpClass[0] = 0;
            *lpcchClass = 0;
        }
        if (lpftLastWriteTime) {
            lpftLastWriteTime->dwLowDateTime = static_cast<DWORD>(sub.lastWrite);
            lpftLastWriteTime->dwHighDateTime = static_cast<DWORD>(sub.lastWrite >> 32);
        }
        return ERROR_SUCCESS;
    });
}

extern "C" LSTATUS WINAPI RegEnumValueW(HKEY hKey, DWORD dwIndex, LPWSTR lpValueName, LPDWORD lpcchValueName,
                                        LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData)
{
    return readOp([&](Registry& reg) -> LSTATUS {
        RegKey* key = nullptr;
        const LSTATUS rc = reg.openFor(hKey, lpValueName && lpcchValueName && !lpReserved && (!lpData || lpcbData),
                                       KEY_QUERY_VALUE, false, key);
        if (rc != ERROR_SUCCESS)
            return rc;
        if (dwIndex >= key->values.size())
            return ERROR_NO_MORE_ITEMS;
        const RegValue& value = key->values[dwIndex];
        // The name is written before the data is tried, so ERROR_MORE_DATA from the data comes
        // with the name already filled in and the needed size in *lpcbData.
        if (!copyName(value.name, lpValueName, lpcchValueName))
            return ERROR_MORE_DATA;
        return copyValueData(value, lpType, lpData, lpcbData);
    });
}

extern "C" LSTATUS WINAPI RegDeleteKeyW(HKEY hKey, LPCWSTR lpSubKey)
{
    if (!lpSubKey)
        return ERROR_INVALID_PARAMETER;
    Path sub;
    const LSTATUS parsed = splitSubKey(lpSubKey, sub);
    return writeOp([&](Registry& reg, bool& changed) -> LSTATUS {
        OpenKey handle;
        LSTATUS rc = reg.resolveHandle(hKey, handle);
        if (rc != ERROR_SUCCESS)
            return rc;
        if (parsed != ERROR_SUCCESS)
            return parsed;
        Path target = handle.path;
        target.insert(target.end(), sub.begin(), sub.end());
        // A predefined root (and the classes view) cannot be deleted through itself.
        if (target.empty() || (handle.predefined && sub.empty()))
            return ERROR_ACCESS_DENIED;
        // Tells a handle whose own key is gone (ERROR_KEY_DELETED) from a missing subkey
        // (ERROR_FILE_NOT_FOUND).
        RegKey* base = nullptr;
        rc = reg.keyOf(handle, false, base);
        if (rc != ERROR_SUCCESS)
            return rc;
        RegKey* key = reg.find(handle.root, target);
        if (!key)
            return ERROR_FILE_NOT_FOUND;
        // Callers have to delete a tree from the leaves up; the values of a key go with it.
        if (!key->subkeys.empty())
            return ERROR_ACCESS_DENIED;
        const std::u16string name = target.back();
        target.pop_back();
        // Not null: the key was just found through this path, and target had at least one
        // component to remove.
        RegKey* parent = reg.find(handle.root, target);
        parent->removeSubkey(name);
        parent->lastWrite = fileTimeNow();
        changed = true;
        return ERROR_SUCCESS;
    });
}
