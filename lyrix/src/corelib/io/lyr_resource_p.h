#pragma once

// Private parts of the resource readers, the registry's roots and the library's own bundles.
// Internal to the library and its tests.

#include "corelib/io/lyr_resource.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <streambuf>
#include <vector>

namespace LYR {

// One registered bundle. Two roots are the same bundle when all three pointers are equal.
class ResourceRoot
{
public:
    ResourceRoot(const unsigned char* tree, const unsigned char* names, const unsigned char* payload);
    virtual ~ResourceRoot();
    ResourceRoot(const ResourceRoot&) = delete;
    ResourceRoot& operator=(const ResourceRoot&) = delete;

    // Every bundle is mounted at the top of the name space.
    [[nodiscard]] virtual String GetMappingRoot() const;
    // 0: a bundle compiled into the library.
    [[nodiscard]] virtual int GetType() const;

    [[nodiscard]] bool IsSame(const unsigned char* tree, const unsigned char* names,
                              const unsigned char* payload) const;

    // Node index of a path starting with "/", or -1.
    [[nodiscard]] int FindNode(const String& path) const;
    [[nodiscard]] bool IsContainer(int node) const;
    [[nodiscard]] bool IsCompressed(int node) const;
    // Payload of a file node; null and 0 for -1 or a directory.
    [[nodiscard]] const unsigned char* GetData(int node, std::int64_t* size) const;

    void AddRef();
    // Deletes the root when the last reference goes.
    void Release();

    const unsigned char* m_tree;
    const unsigned char* m_names;
    const unsigned char* m_payload;
    std::atomic<int> m_refCount{0};

private:
    [[nodiscard]] std::uint16_t GetFlags(int node) const;
    [[nodiscard]] std::uint32_t GetNameHash(int node) const;
    [[nodiscard]] bool NameEquals(int node, const char* segment, unsigned length) const;
};

class ResourcePrivate
{
public:
    // Resolves the path once; a failed resolution is tried again at the next getter.
    void EnsureInitialized();
    // Drops the roots and forgets the resolution (the path stays).
    void Clear();
    bool Load(const String& path);

    String m_fileName;
    String m_absoluteFilePath;
    std::vector<ResourceRoot*> m_related;
    bool m_container = false;
    bool m_compressed = false;
    const unsigned char* m_data = nullptr;
    std::int64_t m_size = 0;
};

class AbsFileEnginePrivate
{
public:
    virtual ~AbsFileEnginePrivate() = default;

    int m_error = AbsFileEngine::kUnspecifiedError;
    String m_errorString;
    AbsFileEngine* m_owner = nullptr;
};

class ResFileEnginePrivate : public AbsFileEnginePrivate
{
public:
    std::int64_t m_pos = 0;
    Resource m_resource;
    // The unpacked payload of a compressed entry, filled by Open.
    String m_unpacked;
};

// Stream buffer over a payload. It keeps no get area, so every read goes through the overrides.
class ResourceBuffer : public std::streambuf
{
public:
    Resource m_resource;
    // Signed: a seek to a negative position is kept, and reads there find no data.
    std::int64_t m_pos = 0;
    const unsigned char* m_data = nullptr;
    std::uint32_t m_size = 0;

protected:
    std::streamsize showmanyc() override;
    int_type underflow() override;
    int_type uflow() override;
    std::streamsize xsgetn(char_type* s, std::streamsize count) override;
    pos_type seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode which) override;
    pos_type seekpos(pos_type target, std::ios_base::openmode which) override;
};

class ResourceStreamPrivate
{
public:
    explicit ResourceStreamPrivate(ResourceStream* owner) : m_owner(owner) {}

    ResourceStream* m_owner;
    ResourceBuffer m_buffer;
};

namespace detail {

// Name hash of the bundle format over a name's code units (28 bits).
template <typename Unit>
std::uint32_t lyr_ResourceNameHash(const Unit* units, std::size_t count)
{
    std::uint32_t h = 0;
    for (std::size_t i = 0; i < count; ++i) {
        h = (h << 4) + static_cast<std::uint32_t>(units[i]);
        h ^= (h & 0xF0000000u) >> 23;
        h &= 0x0FFFFFFFu;
    }
    return h;
}

// The library's three bundles, written by the bundler into the build tree: the GPU driver
// blacklist, the GLSL shaders and the default font.
bool lyr_RegisterResourcesBlacklist();
bool lyr_UnregisterResourcesBlacklist();
bool lyr_RegisterResourcesShaders();
bool lyr_UnregisterResourcesShaders();
bool lyr_RegisterResourcesFonts();
bool lyr_UnregisterResourcesFonts();

// Library load: the three bundles in their order (blacklist, shaders, fonts). True when all
// three are registered.
LYR_API bool lyr_RegisterLibraryResources();
// Library unload: the three bundles in reverse order. True when all three calls succeeded.
LYR_API bool lyr_UnregisterLibraryResources();
// Last step of unload: drops every root still registered and retires the registry, so that
// later registrations and unregistrations return false and lookups find nothing. Handles
// keep the roots they hold until they are cleared.
LYR_API void lyr_DestroyResourceRegistry();

} // namespace detail
} // namespace LYR
