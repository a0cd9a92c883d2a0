/*
 * Turns the key tree into a checked binary image and back, and moves that image to and from disk.
 * Writing goes from serializeRegistry() to writeFileAtomically(), which replaces the store in one
 * rename; reading goes from readWholeFile() to parseRegistry(), which accepts an image in full or
 * leaves an empty tree. Writer and Reader must agree field by field, and the sorted order of
 * subkeys is part of the format. The functions that clear temporaries or set a damaged file aside
 * expect the caller to hold the store's file lock.
 */
#include "registry/registry_store.h"

#include "base/text.h"

#include <w32/error.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace w32::detail {

namespace {

constexpr char kMagic[8] = {'Z', 'V', 'R', 'E', 'G', '\n', '\x1a', '\0'};
constexpr std::uint32_t kFormatVersion = 1;
// Magic, version, flags, payload length and checksum: 32 bytes before the payload.
constexpr std::size_t kHeaderSize = 8 + 4 + 4 + 8 + 8;
// The deepest key path Windows allows.
constexpr int kMaxDepth = 512;
constexpr std::uint64_t kMaxFileSize = 1ull << 30;
// mkostemp fills the six X.
constexpr char kTemporaryInfix[] = ".tmp-";
constexpr std::size_t kTemporaryRandom = 6;
// Enough names for copies of damaged files; past them a damaged store is left where it is.
constexpr int kMaxDamagedCopies = 10000;

// 64-bit FNV-1a: xor the byte in, then multiply, wrapping modulo 2^64. Any change to it makes
// existing files fail their checksum.
std::uint64_t fnv1a(const unsigned char* p, std::size_t n)
{
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (std::size_t i = 0; i < n; ++i) {
        h ^= p[i];
        h *= 0x100000001b3ull;
    }
    return h;
}

// Appends fields byte by byte in little-endian order, so the file does not depend on the host:
// 0x01020304 becomes 04 03 02 01. Lengths of strings count UTF-16 units, not bytes.
class Writer
{
public:
    explicit Writer(std::vector<unsigned char>& out) : m_out(out) {}
    void u32(std::uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            m_out.push_back(static_cast<unsigned char>(v >> (8 * i)));
    }
    void u64(std::uint64_t v)
    {
        for (int i = 0; i < 8; ++i)
            m_out.push_back(static_cast<unsigned char>(v >> (8 * i)));
    }
    void text(const std::u16string& s)
    {
        u32(static_cast<std::uint32_t>(s.size()));
        for (char16_t c : s) {
            m_out.push_back(static_cast<unsigned char>(c & 0xFF));
            m_out.push_back(static_cast<unsigned char>(c >> 8));
        }
    }
    void bytes(const std::vector<BYTE>& b)
    {
        u32(static_cast<std::uint32_t>(b.size()));
        m_out.insert(m_out.end(), b.begin(), b.end());
    }
    // The smallest key takes 4 + 8 + 4 + 4 = 20 bytes and the smallest value 4 + 4 + 4 = 12.
    // Reader::key() uses both numbers as bounds, so a change of layout must change them too.
    void key(const RegKey& k)
    {
        text(k.name);
        u64(k.lastWrite);
        u32(static_cast<std::uint32_t>(k.values.size()));
        for (const auto& v : k.values) {
            text(v.name);
            u32(v.type);
            bytes(v.data);
        }
        u32(static_cast<std::uint32_t>(k.subkeys.size()));
        for (const auto& s : k.subkeys)
            key(*s);
    }

private:
    std::vector<unsigned char>& m_out;
};

// The counterpart of Writer over a buffer it does not own. Each read checks the bytes left before
// touching them, and a false result ends the parse.
class Reader
{
public:
    Reader(const unsigned char* p, std::size_t n) : m_p(p), m_left(n) {}
    bool u32(std::uint32_t& v)
    {
        if (m_left < 4)
            return false;
        v = 0;
        for (int i = 0; i < 4; ++i)
            v |= static_cast<std::uint32_t>(m_p[i]) << (8 * i);
        advance(4);
        return true;
    }
    bool u64(std::uint64_t& v)
    {
        if (m_left < 8)
            return false;
        v = 0;
        for (int i = 0; i < 8; ++i)
            v |= static_cast<std::uint64_t>(m_p[i]) << (8 * i);
        advance(8);
        return true;
    }
    bool text(std::u16string& s)
    {
        std::uint32_t n = 0;
        // Dividing the bytes left avoids the overflow that n * 2 could give with a 32-bit size_t.
        // Testing before resize() keeps a bad length from causing a huge allocation.
        if (!u32(n) || n > m_left / 2)
            return false;
        s.resize(n);
        for (std::uint32_t i = 0; i < n; ++i)
            s[i] = static_cast<char16_t>(m_p[2 * i] | (m_p[2 * i + 1] << 8));
        advance(std::size_t{n} * 2);
        return true;
    }
    bool bytes(std::vector<BYTE>& b)
    {
        std::uint32_t n = 0;
        if (!u32(n) || n > m_left)
            return false;
        b.assign(m_p, m_p + n);
        advance(n);
        return true;
    }
    // Reads one key and, by recursion, its subtree. Roots come in at depth 0, so 512 levels below
    // them pass; the limit also bounds the stack. Each false return has set reason.
    bool key(RegKey& k, int depth, std::string& reason)
    {
        if (depth > kMaxDepth) {
            reason = "keys nested too deeply";
            return false;
        }
        std::uint32_t count = 0;
        if (!text(k.name) || !u64(k.lastWrite) || !u32(count))
            return truncated(reason);
        // Each value takes at least 12 bytes: a count never asks for more than the image holds.
        if (count > m_left / 12)
            return truncated(reason);
        k.values.resize(count);
        for (auto& v : k.values) {
            if (!text(v.name) || !u32(v.type) || !bytes(v.data))
                return truncated(reason);
        }
        // findValue() returns the first match, so a second value of the same name would be out of
        // its reach.
        for (std::size_t i = 0; i < k.values.size(); ++i) {
            for (std::size_t j = 0; j < i; ++j) {
                if (equalNoCase(k.values[i].name, k.values[j].name)) {
                    reason = "duplicate value name";
                    return false;
                }
            }
        }
        // A subkey takes at least 20 bytes: with 100 bytes left, a count above 5 is refused before
        // memory is reserved.
        if (!u32(count) || count > m_left / 20)
            return truncated(reason);
        k.subkeys.reserve(count);
        for (std::uint32_t i = 0; i < count; ++i) {
            auto child = std::make_unique<RegKey>();
            if (!key(*child, depth + 1, reason))
                return false;
            // splitSubKey() yields no such component, so the key could not be opened by path. The
            // parent makes this test, so roots, read directly by parseRegistry(), may have empty
            // names.
            if (child->name.empty() || child->name.find(u'\\') != std::u16string::npos) {
                reason = "invalid key name";
                return false;
            }
            // findSubkey() uses a binary search, which needs rising order; the same test refuses
            // equal names.
            if (!k.subkeys.empty() && compareNoCase(k.subkeys.back()->name, child->name) >= 0) {
                reason = "keys out of order";
                return false;
            }
            k.subkeys.push_back(std::move(child));
        }
        return true;
    }
    std::size_t left() const { return m_left; }

private:
    static bool truncated(std::string& reason)
    {
        reason = "truncated record";
        return false;
    }
    void advance(std::size_t n)
    {
        m_p += n;
        m_left -= n;
    }
    const unsigned char* m_p;
    std::size_t m_left;
};

// Goes on after short writes and interruptions. On false errno holds the reason; a write of 0
// bytes sets none, so EIO is filled in.
bool writeAll(int fd, const unsigned char* p, std::size_t n)
{
    while (n > 0) {
        const ssize_t w = ::write(fd, p, n);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0) {
            if (w == 0)
                errno = EIO;
            return false;
        }
        p += w;
        n -= static_cast<std::size_t>(w);
    }
    return true;
}

std::string parentOf(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

std::string baseNameOf(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Accepts the form mkostemp() gives and nothing longer or shorter. For a store named s,
// s.tmp-Ab12Cd matches, while s.lock and s.damaged do not.
bool isTemporaryName(const std::string& name, const std::string& storeName)
{
    const std::string prefix = storeName + kTemporaryInfix;
    if (name.size() != prefix.size() + kTemporaryRandom || name.compare(0, prefix.size(), prefix) != 0)
        return false;
    for (std::size_t i = prefix.size(); i < name.size(); ++i) {
        const char c = name[i];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return false;
    }
    return true;
}

// rename that fails with EEXIST instead of replacing the target.
int renameNoReplace(const std::string& from, const std::string& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return -1;
    // A file system without RENAME_NOREPLACE: a hard link is just as exclusive.
    if (::link(from.c_str(), to.c_str()) == 0)
        return ::unlink(from.c_str());
    if (errno != EPERM && errno != EOPNOTSUPP)
        return -1;
    // Nor hard links: every writer of this store holds its file lock, so check, then rename.
    struct stat st {};
    if (::lstat(to.c_str(), &st) == 0) {
        errno = EEXIST;
        return -1;
    }
    return ::rename(from.c_str(), to.c_str());
}

} // namespace

// The caller picks other to suit its operation, such as a read or write fault. It must not be
// ERROR_SUCCESS, or an unmapped failure would pass as success.
DWORD errorFromErrno(int e, DWORD other)
{
    switch (e) {
    case EMFILE:
    case ENFILE:
        return ERROR_TOO_MANY_OPEN_FILES;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
        return ERROR_ACCESS_DENIED;
    case ENOSPC:
    case EDQUOT:
        return ERROR_DISK_FULL;
    case ENOENT:
    case ENOTDIR:
        return ERROR_PATH_NOT_FOUND;
    case ENOMEM:
    case ENOLCK:
        return ERROR_NOT_ENOUGH_MEMORY;
    default:
        return other;
    }
}

RegKey* RegKey::findSubkey(const std::u16string& name) const
{
    // lower_bound gives the first name not less than the wanted one, so equality is still to be
    // tested. This holds only while subkeys stay sorted by compareNoCase().
    auto it = std::lower_bound(
        subkeys.begin(), subkeys.end(), name,
        [](const std::unique_ptr<RegKey>& k, const std::u16string& n) { return compareNoCase(k->name, n) < 0; });
    if (it != subkeys.end() && compareNoCase((*it)->name, name) == 0)
        return it->get();
    return nullptr;
}

// The caller must know that the name is absent, as Registry::create() does: a duplicate would be
// saved and then refused by the reader. Nodes live behind unique_ptr, so pointers to other keys
// survive the insertion.
RegKey* RegKey::addSubkey(const std::u16string& name, std::uint64_t now)
{
    auto it = std::lower_bound(
        subkeys.begin(), subkeys.end(), name,
        [](const std::unique_ptr<RegKey>& k, const std::u16string& n) { return compareNoCase(k->name, n) < 0; });
    auto key = std::make_unique<RegKey>();
    key->name = name;
    key->lastWrite = now;
    return subkeys.insert(it, std::move(key))->get();
}

bool RegKey::removeSubkey(const std::u16string& name)
{
    for (auto it = subkeys.begin(); it != subkeys.end(); ++it) {
        if (equalNoCase((*it)->name, name)) {
            subkeys.erase(it);
            return true;
        }
    }
    return false;
}

// The pointer lasts until a value is added to or removed from this key.
RegValue* RegKey::findValue(const std::u16string& name)
{
    for (auto& v : values) {
        if (equalNoCase(v.name, name))
            return &v;
    }
    return nullptr;
}

// Time in 100 ns steps since 1601, the FILETIME scale. The constant is the 11644473600 seconds
// from 1601 to 1970 times 10000000, so Unix second 1 gives 116444736010000000.
std::uint64_t fileTimeNow()
{
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    const std::uint64_t unixTicks =
        static_cast<std::uint64_t>(ts.tv_sec) * 10000000ull + static_cast<std::uint64_t>(ts.tv_nsec) / 100;
    return unixTicks + 116444736000000000ull;
}

std::vector<unsigned char> serializeRegistry(const RegTree& tree)
{
    std::vector<unsigned char> payload;
    Writer w(payload);
    for (const auto& root : tree.roots)
        w.key(root);

    std::vector<unsigned char> image;
    image.reserve(kHeaderSize + payload.size());
    for (char c : kMagic)
        image.push_back(static_cast<unsigned char>(c));
    Writer h(image);
    h.u32(kFormatVersion);
    h.u32(0);
    h.u64(payload.size());
    h.u64(fnv1a(payload.data(), payload.size()));
    image.insert(image.end(), payload.begin(), payload.end());
    return image;
}

bool parseRegistry(const std::vector<unsigned char>& image, RegTree& tree, std::string& reason)
{
    // Emptied here and filled at the very end, so a failure leaves an empty tree and not half of
    // one.
    tree = RegTree{};
    if (image.size() < kHeaderSize || std::memcmp(image.data(), kMagic, sizeof kMagic) != 0) {
        reason = "not a registry file";
        return false;
    }
    Reader header(image.data() + sizeof kMagic, kHeaderSize - sizeof kMagic);
    std::uint32_t version = 0;
    std::uint32_t flags = 0;
    std::uint64_t length = 0;
    std::uint64_t checksum = 0;
    // These results can be ignored: the size check above guarantees the 24 bytes the four reads
    // take.
    header.u32(version);
    header.u32(flags);
    header.u64(length);
    header.u64(checksum);
    if (version != kFormatVersion) {
        reason = "unknown format version " + std::to_string(version);
        return false;
    }
    if (length != image.size() - kHeaderSize) {
        reason = "length does not match (truncated or extended)";
        return false;
    }
    const unsigned char* payload = image.data() + kHeaderSize;
    if (fnv1a(payload, length) != checksum) {
        reason = "checksum does not match";
        return false;
    }
    RegTree parsed;
    Reader r(payload, length);
    for (auto& root : parsed.roots) {
        if (!r.key(root, 0, reason))
            return false;
    }
    if (r.left() != 0) {
        reason = "trailing bytes";
        return false;
    }
    tree = std::move(parsed);
    return true;
}

// Identifies a file's state for Registry::sync(): a replacement normally shows as another inode,
// an edit in place as another size or time. Any stat() failure gives the same stamp as a missing
// file.
FileStamp statFile(const std::string& path)
{
    FileStamp s;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return s;
    s.exists = true;
    s.device = st.st_dev;
    s.inode = st.st_ino;
    s.size = st.st_size;
    s.mtimeNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return s;
}

// ENOENT alone counts as a missing file. Other failures must not look like an empty registry, or
// the next change would replace real content.
ReadResult readWholeFile(const std::string& path, std::vector<unsigned char>& out, std::string& reason,
                         DWORD& error)
{
    out.clear();
    error = ERROR_SUCCESS;
    auto unreadable = [&](int e, const char* why) {
        reason = why ? why : std::strerror(e);
        error = errorFromErrno(e, ERROR_READ_FAULT);
        out.clear();
        return ReadResult::Unreadable;
    };
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT)
            return ReadResult::Missing;
        return unreadable(errno, nullptr);
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int e = errno;
        ::close(fd);
        return unreadable(e, nullptr);
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return unreadable(EACCES, "not a regular file");
    }
    if (static_cast<std::uint64_t>(st.st_size) > kMaxFileSize) {
        reason = "file too large";
        ::close(fd);
        return ReadResult::TooLarge;
    }
    unsigned char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int e = errno;
            ::close(fd);
            return unreadable(e, nullptr);
        }
        if (n == 0)
            break;
        out.insert(out.end(), buf, buf + n);
        // The file may grow after fstat(), so the limit is tested again on what was read.
        if (out.size() > kMaxFileSize) {
            reason = "file too large";
            ::close(fd);
            return ReadResult::TooLarge;
        }
    }
    ::close(fd);
    return ReadResult::Ok;
}

// Creates each prefix of the folder path: for /a/b/f it tries /a, then /a/b. Errors are ignored,
// since existing folders fail with EEXIST and a real problem shows when the caller opens its file.
void makeParentFolders(const std::string& path)
{
    const std::string dir = parentOf(path);
    std::size_t pos = (!dir.empty() && dir[0] == '/') ? 1 : 0;
    for (;;) {
        pos = dir.find('/', pos);
        const std::string part = dir.substr(0, pos);
        if (!part.empty())
            ::mkdir(part.c_str(), 0700);
        if (pos == std::string::npos)
            break;
        ++pos;
    }
}

DWORD writeFileAtomically(const std::string& path, const std::vector<unsigned char>& image)
{
    makeParentFolders(path);
    // In the store's own folder, because rename() can not cross file systems.
    std::string tmp = path + kTemporaryInfix + std::string(kTemporaryRandom, 'X');
    const int fd = ::mkostemp(&tmp[0], O_CLOEXEC);
    if (fd < 0)
        return errorFromErrno(errno, ERROR_WRITE_FAULT);
    // The data must be on disk before the rename; otherwise a crash could leave the store's name
    // on an incomplete file.
    if (!writeAll(fd, image.data(), image.size()) || ::fsync(fd) != 0) {
        const int e = errno;
        ::close(fd);
        ::unlink(tmp.c_str());
        return errorFromErrno(e, ERROR_WRITE_FAULT);
    }
    // A failed close() skips the rename, so the old store stays in place.
    if (::close(fd) != 0 || ::rename(tmp.c_str(), path.c_str()) != 0) {
        const int e = errno;
        ::unlink(tmp.c_str());
        return errorFromErrno(e, ERROR_WRITE_FAULT);
    }
    // Make the rename itself durable.
    const int dirFd = ::open(parentOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return ERROR_SUCCESS;
}

// Clears what a writer left behind when it died before its rename. The caller must hold the file
// lock, or a live writer's file could go.
void removeStaleTemporaries(const std::string& path)
{
    const std::string dir = parentOf(path);
    const std::string storeName = baseNameOf(path);
    DIR* d = ::opendir(dir.c_str());
    if (!d)
        return; // tried again on the next change
    while (const dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        if (!isTemporaryName(name, storeName))
            continue;
        const std::string file = dir + "/" + name;
        struct stat st {};
        if (::lstat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode))
            ::unlink(file.c_str());
    }
    ::closedir(d);
}

// Tries .damaged, then .damaged.1 up to .damaged.9999, moving on only when a name is taken. Any
// other error, a vanished file included, goes back at once.
DWORD keepAside(const std::string& path, std::string& aside)
{
    for (int n = 0; n < kMaxDamagedCopies; ++n) {
        aside = path + ".damaged" + (n == 0 ? std::string() : "." + std::to_string(n));
        if (renameNoReplace(path, aside) == 0)
            return ERROR_SUCCESS;
        if (errno != EEXIST)
            return errorFromErrno(errno, ERROR_WRITE_FAULT);
    }
    aside.clear();
    return ERROR_ACCESS_DENIED;
}

} // namespace w32::detail
