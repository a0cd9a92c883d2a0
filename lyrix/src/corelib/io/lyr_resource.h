#pragma once

// Read-only data compiled into the library: resource bundles in one process-wide registry,
// and three readers over them (a handle, a file engine and an input stream). Paths start
// with ":/", e.g. ":/orvane/shaders/outline.vert". Payloads are read in place, never copied.

#include "corelib/lyr_export.h"
#include "corelib/lyr_string.h"

#include <cstdint>
#include <istream>
#include <memory>

namespace LYR {

// The TrueType font that 3D text, labels, dimensions and value axes load by default.
constexpr const char* kDefaultFontPath = ":/orvane/text/fonts/DejaVuSans.ttf";

// Registers a bundle (big-endian tree, names and payload arrays) in front of the others, so
// that it wins where bundles hold the same path. Only format version 1 is accepted. True when
// the bundle is registered or already was; false for another version or once the registry is
// destroyed. The arrays are borrowed and must outlive the registration.
LYR_API bool lyr_RegisterResourceData(int version, const unsigned char* tree, const unsigned char* names,
                                      const unsigned char* payload);
// Removes every registration of these three arrays. True when the version is 1 and the registry
// exists, whether or not the bundle was registered.
LYR_API bool lyr_UnregisterResourceData(int version, const unsigned char* tree, const unsigned char* names,
                                        const unsigned char* payload);

class ResourcePrivate;

// Handle of one resource path, resolved at its first getter after SetFileName. Only ASCII
// names are found. Keeps the bundles it found alive until it is cleared.
class LYR_API Resource
{
public:
    Resource();
    explicit Resource(const String& path);
    ~Resource();
    Resource(const Resource&) = delete;
    Resource& operator=(const Resource&) = delete;

    // Clears the handle, then stores the path.
    void SetFileName(const String& path);

    [[nodiscard]] bool IsValid() const;
    // The payload in the bundle, null for a directory or an invalid path.
    [[nodiscard]] const unsigned char* GetData() const;
    [[nodiscard]] std::int64_t GetSize() const;
    [[nodiscard]] bool IsContainer() const;
    [[nodiscard]] bool IsCompressed() const;
    // The path as given (":" completed to ":/").
    [[nodiscard]] String GetFileName() const;
    // The path with its leading ":", e.g. ":/orvane/x" for "orvane/x".
    [[nodiscard]] String GetAbsoluteFilePath() const;

    // Internal.
    ResourcePrivate* lyr_d() const { return m_d.get(); }

private:
    std::unique_ptr<ResourcePrivate> m_d;
};

class AbsFileEnginePrivate;

// Abstract file engine. The virtual operations keep this order; the base answers "not
// supported" to all of them. The error code is 8 (unspecified) and the error text empty.
class LYR_API AbsFileEngine
{
public:
    enum FileFlag {
        ReadOtherPerm = 0x0004,
        ReadGroupPerm = 0x0040,
        ReadUserPerm = 0x0400,
        ReadOwnerPerm = 0x4000,
        FileType = 0x20000,
        DirectoryType = 0x40000,
        ExistsFlag = 0x400000,
        RootFlag = 0x800000,
        PermsMask = 0xFFFF,
        TypesMask = 0xF0000,
        FlagsMask = 0xFF00000
    };
    enum ExtensionKind { MapExtension = 2, UnmapExtension = 3 };
    static constexpr int kUnspecifiedError = 8;

    virtual ~AbsFileEngine();
    virtual bool Open();
    virtual bool Close();
    virtual bool Flush();
    virtual bool SyncToDisk();
    virtual std::int64_t GetSize() const;
    virtual std::int64_t GetPos() const;
    virtual bool Seek(std::int64_t pos);
    virtual bool IsSequential() const;
    virtual bool Remove();
    virtual bool Copy(const String& newName);
    virtual bool Rename(const String& newName);
    virtual bool RenameOverwrite(const String& newName);
    virtual bool Link(const String& newName);
    virtual bool MakeDir(const String& dirName, bool createParents);
    virtual bool RemoveDir(const String& dirName, bool recurseParents);
    virtual bool SetSize(std::int64_t size);
    virtual bool IsCaseSensitive() const;
    virtual bool IsRelativePath() const;
    virtual int GetFileFlags(int wanted) const;
    virtual bool SetPermissions(unsigned perms);
    virtual int GetOwnerId(int owner) const;
    virtual String GetOwner(int owner) const;
    virtual void SetFileName(const String& file);
    virtual int GetHandle() const;
    // Up to max bytes into data, which must hold them; the count, 0 at the end, -1 on error.
    virtual std::int64_t Read(char* data, std::int64_t max);
    // Up to max bytes, stopping after a newline (kept); -1 when nothing could be read.
    virtual std::int64_t ReadLine(char* data, std::int64_t max);
    virtual std::int64_t Write(const char* data, std::int64_t len);
    virtual bool Extension(int kind, const void* option, void* output);
    virtual bool SupportsExtension(int kind) const;

    [[nodiscard]] int GetError() const;
    [[nodiscard]] String GetErrorString() const;

    // Internal.
    AbsFileEnginePrivate* lyr_d() const { return m_d; }

    AbsFileEngine(const AbsFileEngine&) = delete;
    AbsFileEngine& operator=(const AbsFileEngine&) = delete;

protected:
    AbsFileEngine();
    // Takes ownership of a derived engine's private part.
    explicit AbsFileEngine(AbsFileEnginePrivate* d);

private:
    AbsFileEnginePrivate* m_d;
};

class ResFileEnginePrivate;

// File engine over one resource: open, size, seek, read. A compressed entry is unpacked by Open.
class LYR_API ResFileEngine : public AbsFileEngine
{
public:
    explicit ResFileEngine(const String& path);
    ~ResFileEngine() override;

    // False for an empty path, an invalid one, or a compressed entry that cannot be unpacked.
    bool Open() override;
    bool Close() override;
    bool Flush() override;
    bool SyncToDisk() override;
    std::int64_t GetSize() const override;
    std::int64_t GetPos() const override;
    // Positions outside 0..GetSize() are refused and leave the position where it was.
    bool Seek(std::int64_t pos) override;
    bool IsSequential() const override;
    bool Remove() override;
    bool Copy(const String& newName) override;
    bool Rename(const String& newName) override;
    bool RenameOverwrite(const String& newName) override;
    bool Link(const String& newName) override;
    bool MakeDir(const String& dirName, bool createParents) override;
    bool RemoveDir(const String& dirName, bool recurseParents) override;
    bool SetSize(std::int64_t size) override;
    bool IsCaseSensitive() const override;
    bool IsRelativePath() const override;
    int GetFileFlags(int wanted) const override;
    bool SetPermissions(unsigned perms) override;
    int GetOwnerId(int owner) const override;
    String GetOwner(int owner) const override;
    // Points the engine at another path; position and unpacked data stay.
    void SetFileName(const String& file) override;
    int GetHandle() const override;
    std::int64_t Read(char* data, std::int64_t max) override;
    std::int64_t ReadLine(char* data, std::int64_t max) override;
    std::int64_t Write(const char* data, std::int64_t len) override;
    // Map is not supported: asking for it fails lyr_Assert("0"). Unmap succeeds.
    bool Extension(int kind, const void* option, void* output) override;
    // True for unmap only.
    bool SupportsExtension(int kind) const override;
    virtual bool AtEnd() const;

    // Internal.
    ResFileEnginePrivate* lyr_d() const;
};

class ResourceStreamPrivate;

// Input stream over a resource, or over a caller's memory block read in place (the caller keeps
// it alive). A compressed entry is read as stored.
class LYR_API ResourceStream : public std::istream
{
public:
    ResourceStream();
    explicit ResourceStream(const String& path);
    ResourceStream(const unsigned char* data, unsigned size);
    ~ResourceStream() override;

    // Neither form resets the read position or the stream state: use Init once, on a fresh
    // stream. A path that names no file leaves data and size as they were.
    void Init(const String& path);
    void Init(const unsigned char* data, unsigned size);

    // Internal.
    ResourceStreamPrivate* lyr_d() const { return m_d.get(); }

private:
    std::unique_ptr<ResourceStreamPrivate> m_d;
};

} // namespace LYR
