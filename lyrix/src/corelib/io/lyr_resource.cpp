/*
 * Finds named entries in resource bundles held in memory and serves them through a handle, a file
 * engine and an input stream. Registered bundles sit in one mutex-guarded list, newest first. A
 * handle walks each bundle's tree at its first getter, keeps pointers into the winning payload and
 * holds a reference on each bundle that has the path. The file engine and the stream both read
 * through such a handle; the engine must be opened before a compressed entry yields bytes, while
 * the stream delivers the stored bytes.
 */
#include "corelib/io/lyr_resource.h"
#include "corelib/io/lyr_resource_p.h"

#include "corelib/lyr_global.h"
#include "corelib/thread/lyr_mutex.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

namespace LYR {

namespace {

// Bundle layout: 14-byte tree nodes; in the names array a 16-bit length and a 32-bit hash
// precede the UTF-16 units; in the payload array a 32-bit size precedes the bytes.
constexpr int kNodeSize = 14;
// Node layout by byte offset: 0 name offset, 4 these flags, 6 child count, 10 index of the first
// child. In a file node, bytes 6 to 9 hold the locale and bytes 10 to 13 the payload offset, which
// makes 14 bytes in all.
constexpr std::uint16_t kFlagCompressed = 1;
constexpr std::uint16_t kFlagDirectory = 2;
// Largest unpacked entry Open accepts; String lengths are 32-bit.
constexpr std::uint32_t kMaxUnpackedSize = 1u << 30;

std::uint16_t lyr_ReadBE16(const unsigned char* p)
{
    return static_cast<std::uint16_t>((p[0] << 8) | p[1]);
}

// Each byte is widened to unsigned before its shift; a byte of 0x80 or more shifted by 24 as a
// plain int would run into the sign bit. The bytes 00 00 01 00 give 256.
std::uint32_t lyr_ReadBE32(const unsigned char* p)
{
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) |
           std::uint32_t(p[3]);
}

// The registry: roots newest first, under one recursive mutex.
struct ResourceRegistry {
    ResourceRegistry();
    ~ResourceRegistry();

    Mutex m_mutex{Mutex::Recursive};
    std::vector<ResourceRoot*> m_roots;
    // Set by lyr_DestroyResourceRegistry while the object itself lives on; registration, removal
    // and lookup then refuse.
    bool m_destroyed = false;
};

// Set once the registry object itself is gone (static destruction at unload); trivially
// destructible, so it outlives every object that might still ask.
std::atomic<bool> g_resourceRegistryGone{false};

ResourceRegistry::ResourceRegistry() = default;

// Gives up the registry's own references. A root that a Resource still holds survives until that
// handle is cleared.
ResourceRegistry::~ResourceRegistry()
{
    for (ResourceRoot* root : m_roots)
        root->Release();
    m_roots.clear();
    g_resourceRegistryGone.store(true);
}

// Created at first use, thread-safely; null once destroyed.
ResourceRegistry* lyr_ResourceRegistry()
{
    // Tested before the static is touched, because a handle used late in shutdown would otherwise
    // reach a destroyed mutex and list.
    if (g_resourceRegistryGone.load())
        return nullptr;
    static ResourceRegistry registry;
    return &registry;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Registry

bool lyr_RegisterResourceData(int version, const unsigned char* tree, const unsigned char* names,
                              const unsigned char* payload)
{
    ResourceRegistry* registry = lyr_ResourceRegistry();
    if (!registry)
        return false;
    MutexLocker locker(&registry->m_mutex);
    // Null arrays would be read at the first lookup.
    if (version != 1 || registry->m_destroyed || !tree || !names || !payload)
        return false;
    // Registering the same three arrays again succeeds without adding a second root, and the
    // bundle keeps its old place in the order instead of moving to the front.
    for (ResourceRoot* root : registry->m_roots) {
        if (root->IsSame(tree, names, payload))
            return true;
    }
    auto* root = new ResourceRoot(tree, names, payload);
    // This is the registry's own reference, given back on removal or destruction.
    root->AddRef();
    registry->m_roots.insert(registry->m_roots.begin(), root);
    return true;
}

bool lyr_UnregisterResourceData(int version, const unsigned char* tree, const unsigned char* names,
                                const unsigned char* payload)
{
    ResourceRegistry* registry = lyr_ResourceRegistry();
    if (!registry)
        return false;
    MutexLocker locker(&registry->m_mutex);
    if (version != 1 || registry->m_destroyed)
        return false;
    auto& roots = registry->m_roots;
    for (auto it = roots.begin(); it != roots.end();) {
        if ((*it)->IsSame(tree, names, payload)) {
            ResourceRoot* root = *it;
            // Erased before the release, so the list at no time holds a pointer to a deleted root.
            // erase returns the next position, hence no increment on this branch.
            it = roots.erase(it);
            root->Release();
        } else {
            ++it;
        }
    }
    return true;
}

namespace detail {

bool lyr_RegisterLibraryResources()
{
    // Each one is registered whatever happened to the one before.
    const bool blacklist = lyr_RegisterResourcesBlacklist();
    // Results go into variables first; chaining the calls with && would skip the later bundles
    // after a failure.
    const bool shaders = lyr_RegisterResourcesShaders();
    const bool fonts = lyr_RegisterResourcesFonts();
    return blacklist && shaders && fonts;
}

bool lyr_UnregisterLibraryResources()
{
    const bool fonts = lyr_UnregisterResourcesFonts();
    const bool shaders = lyr_UnregisterResourcesShaders();
    const bool blacklist = lyr_UnregisterResourcesBlacklist();
    return fonts && shaders && blacklist;
}

// Empties the registry for good but leaves the object in place, so the static destructor later
// finds an empty list and releases nothing twice.
void lyr_DestroyResourceRegistry()
{
    ResourceRegistry* registry = lyr_ResourceRegistry();
    if (!registry)
        return;
    MutexLocker locker(&registry->m_mutex);
    for (ResourceRoot* root : registry->m_roots)
        root->Release();
    registry->m_roots.clear();
    registry->m_destroyed = true;
}

} // namespace detail

// ---------------------------------------------------------------------------------------------
// ResourceRoot

ResourceRoot::ResourceRoot(const unsigned char* tree, const unsigned char* names, const unsigned char* payload)
    : m_tree(tree), m_names(names), m_payload(payload)
{
}

ResourceRoot::~ResourceRoot() = default;

String ResourceRoot::GetMappingRoot() const
{
    return String();
}

int ResourceRoot::GetType() const
{
    return 0;
}

// Compares addresses, not contents: two copies of the same bundle count as different ones.
bool ResourceRoot::IsSame(const unsigned char* tree, const unsigned char* names, const unsigned char* payload) const
{
    return m_tree == tree && m_names == names && m_payload == payload;
}

void ResourceRoot::AddRef()
{
    m_refCount.fetch_add(1, std::memory_order_relaxed);
}

void ResourceRoot::Release()
{
    // fetch_sub returns the old count, so 1 means this was the last reference. The acquire-release
    // order makes the other threads' earlier use of the root visible before it is deleted.
    if (m_refCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

std::uint16_t ResourceRoot::GetFlags(int node) const
{
    return lyr_ReadBE16(m_tree + node * kNodeSize + 4);
}

std::uint32_t ResourceRoot::GetNameHash(int node) const
{
    // Node 0 is the bundle's root directory, which has no name to look up.
    if (node == 0)
        return 0;
    const std::uint32_t nameOffset = lyr_ReadBE32(m_tree + node * kNodeSize);
    // The hash follows the 16-bit length, hence the 2.
    return lyr_ReadBE32(m_names + nameOffset + 2);
}

// Settles what equal hashes leave open. The length is compared first, in UTF-16 units against the
// segment's bytes, so the loop stays inside the stored name.
bool ResourceRoot::NameEquals(int node, const char* segment, unsigned length) const
{
    const unsigned char* name = m_names + lyr_ReadBE32(m_tree + node * kNodeSize);
    if (lyr_ReadBE16(name) != length)
        return false;
    // 2 bytes of length and 4 of hash come before the units. They are big-endian, so the low byte
    // of unit i is at 2 * i + 1.
    const unsigned char* units = name + 6;
    for (unsigned i = 0; i < length; ++i) {
        // Each UTF-16 unit contributes its low byte.
        if (units[2 * i + 1] != static_cast<unsigned char>(segment[i]))
            return false;
    }
    return true;
}

bool ResourceRoot::IsContainer(int node) const
{
    return node >= 0 && (GetFlags(node) & kFlagDirectory) != 0;
}

bool ResourceRoot::IsCompressed(int node) const
{
    return node >= 0 && (GetFlags(node) & kFlagCompressed) != 0;
}

const unsigned char* ResourceRoot::GetData(int node, std::int64_t* size) const
{
    *size = 0;
    if (node < 0 || IsContainer(node))
        return nullptr;
    // The payload starts with its 32-bit size, and the pointer returned skips those 4 bytes. For a
    // compressed entry the size is that of the packed form.
    const unsigned char* entry = m_payload + lyr_ReadBE32(m_tree + node * kNodeSize + 10);
    *size = lyr_ReadBE32(entry);
    return entry + 4;
}

// Walks the tree one path segment at a time and returns the node index, or -1. For "/a/b" the
// first pass finds "a" among the root's children and takes over its child range; the second finds
// "b" there and returns it. Siblings must be stored next to each other, sorted by hash, or the
// binary search misses them.
int ResourceRoot::FindNode(const String& path) const
{
    if (path == "/")
        return 0;

    int childCount = static_cast<int>(lyr_ReadBE32(m_tree + 6));
    int child = static_cast<int>(lyr_ReadBE32(m_tree + 10));

    const char* text = path.c_str();
    const char* const end = text + path.Length();
    while (true) {
        // Runs of slashes count as one, so "/a//b" finds the same node as "/a/b".
        while (text < end && *text == '/')
            ++text;
        if (text == end)
            break;
        const char* segment = text;
        while (text < end && *text != '/')
            ++text;
        const unsigned length = static_cast<unsigned>(text - segment);
        // Slashes alone after the segment still make it the last one, so "/a/b/" ends at "b".
        const bool last = std::find_if(text, end, [](char c) { return c != '/'; }) == end;

        // An empty directory has nothing to search.
        if (childCount <= 0)
            return -1;
        // Bytes count as signed here while the bundle hashed UTF-16 units: only ASCII agrees.
        const std::uint32_t hash =
            detail::lyr_ResourceNameHash(reinterpret_cast<const signed char*>(segment), length);

        // Binary search over child offsets. The midpoint is rounded up so that s is above l while
        // the range has two or more entries; rounded down, l = 0 and r = 1 would give s = 0, and l
        // = s would loop forever.
        int l = 0;
        int r = childCount - 1;
        int s = (l + r + 1) / 2;
        while (r != l) {
            const std::uint32_t h = GetNameHash(child + s);
            if (hash == h)
                break;
            if (hash < h)
                r = s - 1;
            else
                l = s;
            s = (l + r + 1) / 2;
        }
        s += child;
        if (GetNameHash(s) != hash)
            return -1;
        // The search may land anywhere in a run of equal hashes.
        while (s > child && GetNameHash(s - 1) == hash)
            --s;

        bool descended = false;
        // Different names can share a hash, and one name can occur under several locales, so the
        // whole run is tried.
        for (; s < child + childCount && GetNameHash(s) == hash; ++s) {
            if (!NameEquals(s, segment, length))
                continue;
            const unsigned char* node = m_tree + s * kNodeSize;
            if (!last) {
                // A file in the middle of a path ends the search, since nothing can lie below it.
                if (!IsContainer(s))
                    return -1;
                childCount = static_cast<int>(lyr_ReadBE32(node + 6));
                child = static_cast<int>(lyr_ReadBE32(node + 10));
                descended = true;
                // Leaves the run of equal hashes; the outer loop goes on with the next segment in
                // the new child range.
                break;
            }
            if (IsContainer(s))
                return s;
            // Only entries without a locale are found.
            if (lyr_ReadBE16(node + 6) == 0 && lyr_ReadBE16(node + 8) == 1)
                return s;
        }
        if (!descended)
            return -1;
    }
    // Only a path of slashes gets here: it has no segment and names nothing.
    return -1;
}

// ---------------------------------------------------------------------------------------------
// Resource

void ResourcePrivate::Clear()
{
    // Gives back the references Load took. The file name stays, and the emptied list makes the
    // next getter look the path up again.
    for (ResourceRoot* root : m_related)
        root->Release();
    m_related.clear();
    m_absoluteFilePath = String();
    m_container = false;
    m_compressed = false;
    m_data = nullptr;
    m_size = 0;
}

bool ResourcePrivate::Load(const String& path)
{
    // EnsureInitialized calls this only while the list is empty. References are given back by
    // Clear, not here.
    m_related.clear();
    ResourceRegistry* registry = lyr_ResourceRegistry();
    if (!registry)
        return false;
    // Held through the whole walk: a concurrent removal could otherwise delete a root between
    // finding the node and taking the reference.
    MutexLocker locker(&registry->m_mutex);
    if (registry->m_destroyed)
        return false;

    String cleaned = path;
    if (cleaned.StartsWith("//"))
        cleaned = cleaned.Substring(1);

    bool found = false;
    for (ResourceRoot* root : registry->m_roots) {
        const int node = root->FindNode(cleaned);
        if (node == -1)
            continue;
        // The newest bundle that holds the path supplies what is read.
        if (!found) {
            m_container = root->IsContainer(node);
            m_compressed = root->IsCompressed(node);
            m_data = root->GetData(node, &m_size);
            found = true;
        }
        // Older bundles with the same path are referenced too, though their data is not used. The
        // references keep the root objects alive after removal from the registry, not the borrowed
        // arrays behind them.
        root->AddRef();
        m_related.push_back(root);
    }
    return found;
}

void ResourcePrivate::EnsureInitialized()
{
    // A non-empty list is the sign of a resolved path. A failed lookup leaves it empty, so each
    // later getter tries again and can find a bundle registered in the meantime.
    if (!m_related.empty())
        return;
    if (m_fileName == ":")
        m_fileName += "/";
    const bool colon = m_fileName.StartsWith(":");
    // Provisional for a name without a leading slash: "orvane/x" becomes ":orvane/x" here and
    // ":/orvane/x" only if the lookup below succeeds.
    m_absoluteFilePath = colon ? m_fileName : String(":") + m_fileName;
    const String p = colon ? m_fileName.Substring(1) : m_fileName;
    if (p.StartsWith("/")) {
        Load(p);
    } else if (Load(String("/") + p)) {
        // An empty name is looked up as "/" and so resolves to the root directory once a bundle is
        // registered.
        m_absoluteFilePath = String(":/") + p;
    }
}

Resource::Resource() : m_d(std::make_unique<ResourcePrivate>()) {}

// Stores the name without looking it up, so a handle may be built before its bundle is registered.
Resource::Resource(const String& path) : Resource()
{
    m_d->m_fileName = path;
}

Resource::~Resource()
{
    m_d->Clear();
}

void Resource::SetFileName(const String& path)
{
    // Clearing first drops the old bundles and their data pointer; with the old list in place, the
    // new name would not be resolved.
    m_d->Clear();
    m_d->m_fileName = path;
}

bool Resource::IsValid() const
{
    m_d->EnsureInitialized();
    return !m_d->m_related.empty();
}

const unsigned char* Resource::GetData() const
{
    m_d->EnsureInitialized();
    return m_d->m_data;
}

// The stored size: for a compressed entry it covers the 4-byte length and the zlib stream, not the
// unpacked data.
std::int64_t Resource::GetSize() const
{
    m_d->EnsureInitialized();
    return m_d->m_size;
}

bool Resource::IsContainer() const
{
    m_d->EnsureInitialized();
    return m_d->m_container;
}

bool Resource::IsCompressed() const
{
    m_d->EnsureInitialized();
    return m_d->m_compressed;
}

String Resource::GetFileName() const
{
    // Resolved first because that is the step which completes ":" to ":/".
    m_d->EnsureInitialized();
    return m_d->m_fileName;
}

String Resource::GetAbsoluteFilePath() const
{
    m_d->EnsureInitialized();
    return m_d->m_absoluteFilePath;
}

// ---------------------------------------------------------------------------------------------
// AbsFileEngine

AbsFileEngine::AbsFileEngine() : AbsFileEngine(new AbsFileEnginePrivate) {}

AbsFileEngine::AbsFileEngine(AbsFileEnginePrivate* d) : m_d(d)
{
    m_d->m_owner = this;
}

AbsFileEngine::~AbsFileEngine()
{
    delete m_d;
}

// From here on the base operations report failure or a neutral value, so a derived engine
// overrides just what it supports.
bool AbsFileEngine::Open()
{
    return false;
}
bool AbsFileEngine::Close()
{
    return false;
}
bool AbsFileEngine::Flush()
{
    return false;
}
bool AbsFileEngine::SyncToDisk()
{
    return false;
}
std::int64_t AbsFileEngine::GetSize() const
{
    return 0;
}
std::int64_t AbsFileEngine::GetPos() const
{
    return 0;
}
bool AbsFileEngine::Seek(std::int64_t)
{
    return false;
}
bool AbsFileEngine::IsSequential() const
{
    return false;
}
bool AbsFileEngine::Remove()
{
    return false;
}
bool AbsFileEngine::Copy(const String&)
{
    return false;
}
bool AbsFileEngine::Rename(const String&)
{
    return false;
}
bool AbsFileEngine::RenameOverwrite(const String&)
{
    return false;
}
bool AbsFileEngine::Link(const String&)
{
    return false;
}
bool AbsFileEngine::MakeDir(const String&, bool)
{
    return false;
}
bool AbsFileEngine::RemoveDir(const String&, bool)
{
    return false;
}
bool AbsFileEngine::SetSize(std::int64_t)
{
    return false;
}
bool AbsFileEngine::IsCaseSensitive() const
{
    return false;
}
bool AbsFileEngine::IsRelativePath() const
{
    return false;
}
int AbsFileEngine::GetFileFlags(int) const
{
    return 0;
}
bool AbsFileEngine::SetPermissions(unsigned)
{
    return false;
}
int AbsFileEngine::GetOwnerId(int) const
{
    return 0;
}
String AbsFileEngine::GetOwner(int) const
{
    return String();
}
void AbsFileEngine::SetFileName(const String&) {}
int AbsFileEngine::GetHandle() const
{
    return -1;
}
std::int64_t AbsFileEngine::Read(char*, std::int64_t)
{
    return -1;
}
std::int64_t AbsFileEngine::Write(const char*, std::int64_t)
{
    return -1;
}
bool AbsFileEngine::Extension(int, const void*, void*)
{
    return false;
}
bool AbsFileEngine::SupportsExtension(int) const
{
    return false;
}

// Built on the virtual Read, one byte at a time, so a derived engine gets line reading from its
// own Read. No terminating zero is written. With "ab\ncd" and max 10 the calls return 3, 2 and
// then -1; a max of 0 or less returns 0.
std::int64_t AbsFileEngine::ReadLine(char* data, std::int64_t max)
{
    if (max <= 0)
        return 0;
    std::int64_t count = 0;
    while (count < max) {
        char c;
        if (Read(&c, 1) != 1)
            break;
        data[count++] = c;
        if (c == '\n')
            break;
    }
    return count == 0 ? -1 : count;
}

int AbsFileEngine::GetError() const
{
    return m_d->m_error;
}

String AbsFileEngine::GetErrorString() const
{
    return m_d->m_errorString;
}

// ---------------------------------------------------------------------------------------------
// ResFileEngine

ResFileEngine::ResFileEngine(const String& path) : AbsFileEngine(new ResFileEnginePrivate)
{
    lyr_d()->m_resource.SetFileName(path);
}

ResFileEngine::~ResFileEngine()
{
    // Releases the bundles while the private part still exists; the base destructor deletes it
    // afterwards.
    lyr_d()->m_resource.lyr_d()->Clear();
}

ResFileEnginePrivate* ResFileEngine::lyr_d() const
{
    // Valid because the constructor hands a ResFileEnginePrivate to the base.
    return static_cast<ResFileEnginePrivate*>(AbsFileEngine::lyr_d());
}

bool ResFileEngine::Open()
{
    ResFileEnginePrivate* d = lyr_d();
    // Needed because an empty name would resolve to the root directory and pass as valid.
    if (d->m_resource.lyr_d()->m_fileName.IsEmpty())
        return false;
    // The first getter, so the lookup happens here. An unknown path reports not compressed and is
    // turned down by the IsValid call at the end.
    if (d->m_resource.IsCompressed()) {
        // Stored as a 32-bit big-endian length and a zlib stream.
        String().Swap(d->m_unpacked);
        const unsigned char* data = d->m_resource.GetData();
        const std::int64_t size = d->m_resource.GetSize();
        if (size < 4)
            return false;
        const std::uint32_t length = lyr_ReadBE32(data);
        // Checked before allocating, so a wrong length in the data cannot ask for up to 4 GB.
        if (length > kMaxUnpackedSize)
            return false;
        String unpacked;
        char none = 0;
        try {
            if (length > 0)
                unpacked.Resize(length);
        } catch (const std::bad_alloc&) {
            return false;
        }
        uLongf produced = length;
        // For a declared length of 0 there is no first character to point at, so zlib gets the
        // address of a spare byte with a capacity of 0.
        Bytef* target = length > 0 ? reinterpret_cast<Bytef*>(&unpacked[0]) : reinterpret_cast<Bytef*>(&none);
        const int rc = uncompress(target, &produced, data + 4, static_cast<uLong>(size - 4));
        // uncompress takes the capacity in produced and returns the real count there. A stream
        // that ends early can still give Z_OK: with 4096 declared and 4000 produced, the rest
        // would be filler, so the open fails.
        if (rc != Z_OK || produced != length)
            return false;
        // Swapped in only after full success; a failed attempt leaves the engine with no unpacked
        // bytes.
        d->m_unpacked.Swap(unpacked);
    }
    return d->m_resource.IsValid();
}

bool ResFileEngine::Close()
{
    ResFileEnginePrivate* d = lyr_d();
    // Close is the step that rewinds; Open keeps the position. The resource stays resolved, and a
    // compressed entry has to be opened again before it can be read.
    d->m_pos = 0;
    String().Swap(d->m_unpacked);
    return true;
}

bool ResFileEngine::Flush()
{
    return true;
}

bool ResFileEngine::SyncToDisk()
{
    return false;
}

std::int64_t ResFileEngine::GetSize() const
{
    const ResFileEnginePrivate* d = lyr_d();
    if (!d->m_resource.IsValid())
        return 0;
    // The unpacked length, which is 0 until Open has succeeded. Seek, Read and AtEnd take their
    // limit from it.
    if (d->m_resource.IsCompressed())
        return d->m_unpacked.Length();
    return d->m_resource.GetSize();
}

std::int64_t ResFileEngine::GetPos() const
{
    return lyr_d()->m_pos;
}

bool ResFileEngine::Seek(std::int64_t pos)
{
    ResFileEnginePrivate* d = lyr_d();
    if (!d->m_resource.IsValid())
        return false;
    // A negative position would make Read copy from before the payload.
    if (pos < 0 || pos > GetSize())
        return false;
    d->m_pos = pos;
    return true;
}

bool ResFileEngine::IsSequential() const
{
    return false;
}
bool ResFileEngine::Remove()
{
    return false;
}
bool ResFileEngine::Copy(const String&)
{
    return false;
}
bool ResFileEngine::Rename(const String&)
{
    return false;
}
bool ResFileEngine::RenameOverwrite(const String&)
{
    return false;
}
bool ResFileEngine::Link(const String&)
{
    return false;
}
bool ResFileEngine::MakeDir(const String&, bool)
{
    return false;
}
bool ResFileEngine::RemoveDir(const String&, bool)
{
    return false;
}
bool ResFileEngine::SetSize(std::int64_t)
{
    return false;
}
bool ResFileEngine::IsCaseSensitive() const
{
    // Path segments are compared byte by byte, without case folding.
    return true;
}
bool ResFileEngine::IsRelativePath() const
{
    return false;
}
bool ResFileEngine::SetPermissions(unsigned)
{
    return false;
}
int ResFileEngine::GetOwnerId(int) const
{
    return -2;
}
String ResFileEngine::GetOwner(int) const
{
    return String();
}
int ResFileEngine::GetHandle() const
{
    return -1;
}
std::int64_t ResFileEngine::Write(const char*, std::int64_t)
{
    return -1;
}

// Fills in only the groups asked for; an invalid resource gives 0, without ExistsFlag. For ":/"
// with all three masks the result is 0x4444 | 0x40000 | 0xC00000 = 0xC44444.
int ResFileEngine::GetFileFlags(int wanted) const
{
    const Resource& resource = lyr_d()->m_resource;
    if (!resource.IsValid())
        return 0;
    int flags = 0;
    if (wanted & PermsMask)
        flags |= ReadOwnerPerm | ReadUserPerm | ReadGroupPerm | ReadOtherPerm;
    if (wanted & TypesMask)
        flags |= resource.IsContainer() ? DirectoryType : FileType;
    if (wanted & FlagsMask) {
        flags |= ExistsFlag;
        if (resource.GetAbsoluteFilePath() == ":/")
            flags |= RootFlag;
    }
    return flags;
}

void ResFileEngine::SetFileName(const String& file)
{
    lyr_d()->m_resource.SetFileName(file);
}

std::int64_t ResFileEngine::Read(char* data, std::int64_t max)
{
    ResFileEnginePrivate* d = lyr_d();
    // Limited to what is left: size 10, position 8 and max 4 give 2 bytes. A negative max, or a
    // position beyond a size that has since shrunk, ends in the return of 0 below.
    const std::int64_t n = std::min(max, GetSize() - d->m_pos);
    if (n <= 0)
        return 0;
    const char* source = d->m_resource.IsCompressed() ? d->m_unpacked.c_str()
                                                      : reinterpret_cast<const char*>(d->m_resource.GetData());
    std::memcpy(data, source + d->m_pos, static_cast<std::size_t>(n));
    d->m_pos += n;
    return n;
}

std::int64_t ResFileEngine::ReadLine(char* data, std::int64_t max)
{
    return AbsFileEngine::ReadLine(data, max);
}

bool ResFileEngine::Extension(int kind, const void*, void*)
{
    if (kind == MapExtension)
        lyr_Assert("0", __FILE__, __LINE__);
    return kind == UnmapExtension;
}

bool ResFileEngine::SupportsExtension(int kind) const
{
    // Map is refused by Extension, so it is not offered.
    return kind == UnmapExtension;
}

bool ResFileEngine::AtEnd() const
{
    // An invalid resource counts as at its end, so a loop that runs until AtEnd stops.
    if (!lyr_d()->m_resource.IsValid())
        return true;
    return lyr_d()->m_pos == GetSize();
}

// ---------------------------------------------------------------------------------------------
// ResourceBuffer and ResourceStream

std::streamsize ResourceBuffer::showmanyc()
{
    // A position outside the data counts as nothing left. xsgetn uses this count as its limit.
    if (m_size > 0 && m_pos >= 0 && m_pos < m_size)
        return static_cast<std::streamsize>(m_size - m_pos);
    return 0;
}

ResourceBuffer::int_type ResourceBuffer::underflow()
{
    // Going through to_int_type keeps a data byte of 0xFF (255) distinct from the end-of-file
    // value.
    if (m_size > 0 && m_pos >= 0 && m_pos < m_size)
        return traits_type::to_int_type(static_cast<char_type>(m_data[m_pos]));
    return traits_type::eof();
}

ResourceBuffer::int_type ResourceBuffer::uflow()
{
    // Reads through underflow and steps on only when there was a byte, so the position stays put
    // at the end.
    const int_type c = underflow();
    if (!traits_type::eq_int_type(c, traits_type::eof()))
        ++m_pos;
    return c;
}

std::streamsize ResourceBuffer::xsgetn(char_type* s, std::streamsize count)
{
    const std::streamsize k = std::min(count, showmanyc());
    if (k <= 0)
        return 0;
    std::memcpy(s, m_data + m_pos, static_cast<std::size_t>(k));
    m_pos += k;
    return k;
}

ResourceBuffer::pos_type ResourceBuffer::seekoff(off_type off, std::ios_base::seekdir dir,
                                                 std::ios_base::openmode which)
{
    // With no data, or a seek not meant for input, the standard base version answers, and it
    // reports failure. tellg on an empty stream therefore returns -1.
    if (m_size == 0 || !(which & std::ios_base::in))
        return std::streambuf::seekoff(off, dir, which);
    off_type base;
    if (dir == std::ios_base::beg)
        base = 0;
    else if (dir == std::ios_base::cur)
        base = m_pos;
    else if (dir == std::ios_base::end)
        base = m_size;
    else
        return std::streambuf::seekoff(off, dir, which);
    off_type target;
    if (__builtin_add_overflow(base, off, &target))
        return pos_type(off_type(-1));
    // The sum goes through seekpos, which caps it: with 100 bytes, end - 4 gives 96 and end + 4
    // gives 100. An offset of 0 from the current position is how tellg asks where it stands.
    return seekpos(pos_type(target), which);
}

ResourceBuffer::pos_type ResourceBuffer::seekpos(pos_type target, std::ios_base::openmode which)
{
    if (m_size == 0 || !(which & std::ios_base::in))
        return std::streambuf::seekpos(target, which);
    off_type pos = off_type(target);
    // Past the end is the end, so the next read reports end of file.
    if (pos > off_type(m_size))
        pos = m_size;
    m_pos = pos;
    return pos_type(pos);
}

ResourceStream::ResourceStream() : std::istream(nullptr), m_d(std::make_unique<ResourceStreamPrivate>(this))
{
    // The buffer lives in m_d, which is built after the istream base, so the base starts with a
    // null buffer and its bad bit set. Installing the buffer here also clears that state.
    rdbuf(&m_d->m_buffer);
}

ResourceStream::ResourceStream(const String& path) : ResourceStream()
{
    Init(path);
}

ResourceStream::ResourceStream(const unsigned char* data, unsigned size) : ResourceStream()
{
    Init(data, size);
}

ResourceStream::~ResourceStream() = default;

void ResourceStream::Init(const String& path)
{
    ResourceBuffer& buffer = m_d->m_buffer;
    buffer.m_resource.SetFileName(path);
    if (buffer.m_resource.IsValid()) {
        // Read in place: the buffer's own resource handle keeps the bundle referenced as long as
        // the stream lives.
        buffer.m_data = buffer.m_resource.GetData();
        buffer.m_size = static_cast<std::uint32_t>(buffer.m_resource.GetSize());
    }
}

void ResourceStream::Init(const unsigned char* data, unsigned size)
{
    ResourceBuffer& buffer = m_d->m_buffer;
    buffer.m_data = data;
    // No block, nothing to read.
    buffer.m_size = data ? size : 0;
}

} // namespace LYR
