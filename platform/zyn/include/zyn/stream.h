// Streams of kernel objects: the class registry, versions, the reader and writer and the
// buffers they work on. The on-disk layout is the native ".zyn" image: a self-delimiting
// header (magic, sizes, versions, CRC of the body) followed by tagged records.
#pragma once

#include "zyn/zyn_export.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <unordered_map>
#include <vector>

class MbCartPoint;
class MbVector;
class MbCartPoint3D;
class MbVector3D;
class MbFloatPoint3D;
class MbHomogeneous3D;
class MbMatrix;
class MbMatrix3D;
class MbPlacement3D;
class MbAxis3D;
class MbCube;
class MbRect;

using VERSION = std::uint32_t;

// Newest stream version this kernel reads and the version it writes by default.
ZYN_API VERSION GetCurrentMathFileVersion();

class VersionContainer;

// Reads the process-wide default container; converts to a snapshot copy.
class ZYN_API DefaultVersionView
{
public:
    operator VersionContainer() const;
};

// Versions a stream is written with: index 0 is the mathematics version, further indices
// belong to applications.
class ZYN_API VersionContainer
{
public:
    static constexpr std::size_t maxCount = 64;

    VersionContainer(); // one entry: GetCurrentMathFileVersion()
    explicit VersionContainer(VERSION mathVersion);

    std::size_t Count() const { return m_versions.size(); }
    VERSION GetVersion(std::size_t index) const { return index < m_versions.size() ? m_versions[index] : 0; }
    VERSION MathVersion() const { return GetVersion(0); }
    // Sets the version at an index, growing the container with zeros; false past maxCount.
    bool SetVersion(std::size_t index, VERSION version);

    bool operator==(const VersionContainer& o) const { return m_versions == o.m_versions; }
    bool operator!=(const VersionContainer& o) const { return m_versions != o.m_versions; }

    // The process-wide default that writers snapshot when they open.
    static const DefaultVersionView defaultVersionContainer;
    static VersionContainer GetDefaultVersion();
    static void SetDefaultVersion(const VersionContainer& versions);

private:
    std::vector<VERSION> m_versions;
};

// Name of a stream class and the id of the application that owns it.
class ZYN_API ClassDescriptor
{
public:
    ClassDescriptor() = default;
    ClassDescriptor(std::string name, std::uint32_t appId) : m_name(std::move(name)), m_appID(appId) {}

    const std::string& GetName() const { return m_name; }
    std::uint32_t GetAppID() const { return m_appID; }
    bool operator==(const ClassDescriptor& o) const { return m_appID == o.m_appID && m_name == o.m_name; }
    bool operator!=(const ClassDescriptor& o) const { return !(*this == o); }

private:
    std::string m_name;
    std::uint32_t m_appID = 0;
};

// Tag of the constructors that make an object to be filled by a stream reader.
enum TapeInit { tapeInit };

class reader;
class writer;

// Base of every object that can travel in a stream.
class ZYN_API TapeBase
{
public:
    TapeBase() = default;
    explicit TapeBase(TapeInit) {}
    TapeBase(const TapeBase&) = default;
    TapeBase& operator=(const TapeBase&) = default;
    virtual ~TapeBase();

    // The registry entry the object is written under. By default the pure name of its dynamic
    // type with the kernel's application id.
    virtual ClassDescriptor GetClassDescriptor(const VersionContainer& versions) const;
    // "class " followed by the undecorated name of the dynamic type, on every compiler.
    std::string GetPureName(const VersionContainer& versions) const;

    static std::string PureName(const std::type_info& type);
};

// Registration of a stream class. Lives as long as the registration should: the destructor
// removes the class again (when a library that registered it is unloaded).
class ZYN_API TapeClass
{
public:
    using BuildFunc = TapeBase* (*)();
    using CastFunc = void* (*)(const TapeBase*);
    using ReadFunc = void (*)(reader&, void*);
    using WriteFunc = void (*)(writer&, const void*);

    // Untyped form: `cast` turns a TapeBase* into the pointer `read` and `write` take.
    TapeClass(const char* name, std::uint32_t appId, BuildFunc build, CastFunc cast, ReadFunc read,
              WriteFunc write);

    // Typed form: read and write take the class's own pointer.
    template <class T>
    TapeClass(const char* name, std::uint32_t appId, TapeBase* (*build)(), T* (*cast)(const TapeBase*),
              void (*read)(reader&, T*), void (*write)(writer&, const T*))
        : TapeClass(
              ClassDescriptor(name ? name : "", appId), build,
              [cast, read](reader& in, TapeBase* obj) {
                  if (T* p = cast ? cast(obj) : nullptr)
                      read(in, p);
                  else
                      MarkBad(in);
              },
              [cast, write](writer& out, const TapeBase* obj) {
                  if (const T* p = cast ? cast(obj) : nullptr)
                      write(out, p);
                  else
                      MarkBad(out);
              })
    {
    }

    // Typed form with a cast from a non-const TapeBase* (it only looks at the dynamic type, so
    // the writer may hand it the object it is writing).
    template <class T>
    TapeClass(const char* name, std::uint32_t appId, TapeBase* (*build)(), T* (*cast)(TapeBase*),
              void (*read)(reader&, T*), void (*write)(writer&, const T*))
        : TapeClass(
              ClassDescriptor(name ? name : "", appId), build,
              [cast, read](reader& in, TapeBase* obj) {
                  if (T* p = cast ? cast(obj) : nullptr)
                      read(in, p);
                  else
                      MarkBad(in);
              },
              [cast, write](writer& out, const TapeBase* obj) {
                  if (const T* p = cast ? cast(const_cast<TapeBase*>(obj)) : nullptr)
                      write(out, p);
                  else
                      MarkBad(out);
              })
    {
    }

    TapeClass(const TapeClass&) = delete;
    TapeClass& operator=(const TapeClass&) = delete;
    ~TapeClass();

    const ClassDescriptor& GetDescriptor() const { return m_descriptor; }

    // Whether a class of that name and application is registered now.
    static bool IsRegistered(const ClassDescriptor& descriptor);

    // Used by the stream; not for callers.
    TapeBase* Build() const { return m_build ? m_build() : nullptr; }
    void Read(reader& in, TapeBase* obj) const { m_read(in, obj); }
    void Write(writer& out, const TapeBase* obj) const { m_write(out, obj); }

private:
    TapeClass(ClassDescriptor descriptor, BuildFunc build, std::function<void(reader&, TapeBase*)> read,
              std::function<void(writer&, const TapeBase*)> write);
    static void MarkBad(reader& in);
    static void MarkBad(writer& out);

    ClassDescriptor m_descriptor;
    BuildFunc m_build;
    std::function<void(reader&, TapeBase*)> m_read;
    std::function<void(writer&, const TapeBase*)> m_write;
};

// A file that a stream reads from or writes to. The image is read whole when a reader opens
// it and written whole when a writer closes.
class ZYN_API iobuf
{
public:
    explicit iobuf(std::wstring fileName) : m_fileName(std::move(fileName)) {}
    virtual ~iobuf();
    const std::wstring& GetFileName() const { return m_fileName; }

    // Reads at most maxSize bytes of the file; false when it cannot be read or is larger.
    bool ReadAll(std::vector<char>& out, std::size_t maxSize) const;
    // Replaces the file by the bytes: written beside it first, then renamed over it.
    bool WriteAll(const std::vector<char>& bytes) const;

private:
    std::wstring m_fileName;
};

ZYN_API std::unique_ptr<iobuf> createiobuf(const std::wstring& fileName);

// A stream image in memory.
class ZYN_API membuf
{
public:
    membuf() = default;

    // Copies a whole image starting at `image`. The image carries its own length, so no size
    // is given: the caller guarantees the memory holds a complete image. False when the
    // header is not a stream header (nothing is read past the header then).
    bool fromMemory(const char* image);
    // Copies the image from a buffer of known size, never reading past it.
    bool fromMemory(const char* data, std::size_t size);

    const char* data() const { return m_bytes.data(); }
    std::size_t size() const { return m_bytes.size(); }
    void clear() { m_bytes.clear(); }

    std::vector<char>& bytes() { return m_bytes; }
    const std::vector<char>& bytes() const { return m_bytes; }

private:
    std::vector<char> m_bytes;
};

// Common state of readers and writers.
class ZYN_API tape
{
public:
    tape(const tape&) = delete;
    tape& operator=(const tape&) = delete;
    virtual ~tape();

    bool good() const { return m_good; }
    void setBad() { m_good = false; }
    // The mathematics version of the stream (from the header when reading).
    VERSION MathVersion() const { return m_versions.MathVersion(); }
    const VersionContainer& GetVersionContainer() const { return m_versions; }

protected:
    tape() = default;
    bool m_good = true;
    VersionContainer m_versions;
};

// Reads a stream image. Every count and length read from the stream is checked against the
// bytes left before anything is made from it; a malformed stream makes good() false and every
// later read answers zero values.
class ZYN_API reader : public tape
{
public:
    static constexpr std::size_t maxDepth = 128; // nesting of object records
    static constexpr std::size_t maxImageSize = std::size_t(1) << 31;

    explicit reader(membuf& buffer, std::uint16_t mode = 1);
    ~reader() override;

    // True when an object of an unknown class was skipped.
    bool IsPartlyRead() const { return m_partlyRead; }
    // Bytes not yet read in the current record (or the body).
    std::size_t Remaining() const { return m_good ? std::size_t(m_end - m_pos) : 0; }

    void ReadBytes(void* out, std::size_t n);
    // Reads a u32 count and checks that `count` elements of at least `minElementSize` bytes
    // each can still follow; 0 and a bad stream otherwise.
    std::uint32_t ReadCount(std::size_t minElementSize);
    // Checks a count that was read in some other way.
    bool CheckCount(std::uint64_t count, std::size_t minElementSize);

    // A 32-bit count and that many UTF-16 code units (0 or 0xFFFFFFFF: no string).
    std::wstring __readWcharT();
    // A 16-bit length and that many bytes (0 or 0xFFFF: no string).
    std::string __readChar();

    // An object record, a reference to one read before, or null. The reader holds a reference
    // on every object it made until it is destroyed; take one to keep the object.
    TapeBase* ReadObject();

protected:
    reader();
    void Open(std::vector<char>&& image);

private:
    bool Need(std::size_t n);

    std::vector<char> m_image;
    const unsigned char* m_pos = nullptr;
    const unsigned char* m_end = nullptr;
    bool m_partlyRead = false;
    std::size_t m_depth = 0;
    std::vector<const TapeClass*> m_classes;  // stream class index -> class, null: unknown
    std::vector<TapeBase*> m_objects;         // stream object index -> object
    std::vector<unsigned char> m_objectState; // 0 reading, 1 done, 2 skipped
};

// Reads a stream image from a file.
class ZYN_API reader_ex : public reader
{
public:
    explicit reader_ex(iobuf& buffer, std::uint16_t mode = 1);
};

// Writes a stream image. The versions are a snapshot of the default container taken when the
// writer opens. The image reaches its buffer or file on close() (or destruction).
class ZYN_API writer : public tape
{
public:
    explicit writer(membuf& buffer, std::uint16_t mode = 2);
    explicit writer(iobuf& buffer, std::uint16_t mode = 2);
    ~writer() override;

    // Finishes the image and hands it to the buffer or file; false when anything failed.
    bool close();

    void WriteBytes(const void* data, std::size_t n);

    // A 32-bit count and UTF-16 code units; null writes "no string".
    void __writeWcharT(const wchar_t* text);
    void __writeWcharT(const std::wstring& text);
    // A 16-bit length and bytes; null writes "no string". Longer than 0xFFFE bytes: not good.
    void __writeChar(const char* text);
    void __writeChar(const std::string& text);

    // Writes an object once; later writes of the same object are references to it.
    void WriteObject(const TapeBase* object);

private:
    void Begin();

    membuf* m_mem = nullptr;
    iobuf* m_file = nullptr;
    bool m_closed = false;
    std::vector<char> m_body;
    std::unordered_map<std::string, std::uint16_t> m_classIndex;
    std::unordered_map<const TapeBase*, std::uint32_t> m_objectIndex;
    std::vector<bool> m_objectDone;
    std::size_t m_depth = 0;
};

// Primitive operators. Integers are little-endian of their own width; long is 64-bit; bool and
// char are one byte.
#define ZYN_STREAM_PRIMITIVE(T)                                                                                    \
    ZYN_API writer& operator<<(writer& out, T value);                                                              \
    ZYN_API reader& operator>>(reader& in, T& value);
ZYN_STREAM_PRIMITIVE(bool)
ZYN_STREAM_PRIMITIVE(char)
ZYN_STREAM_PRIMITIVE(signed char)
ZYN_STREAM_PRIMITIVE(unsigned char)
ZYN_STREAM_PRIMITIVE(short)
ZYN_STREAM_PRIMITIVE(unsigned short)
ZYN_STREAM_PRIMITIVE(int)
ZYN_STREAM_PRIMITIVE(unsigned int)
ZYN_STREAM_PRIMITIVE(long)
ZYN_STREAM_PRIMITIVE(unsigned long)
ZYN_STREAM_PRIMITIVE(long long)
ZYN_STREAM_PRIMITIVE(unsigned long long)
ZYN_STREAM_PRIMITIVE(float)
ZYN_STREAM_PRIMITIVE(double)
#undef ZYN_STREAM_PRIMITIVE

// Texts: wide strings as UTF-16 (__writeWcharT), narrow strings as UTF-8 with a 32-bit length.
ZYN_API writer& operator<<(writer& out, const std::wstring& text);
ZYN_API reader& operator>>(reader& in, std::wstring& text);
ZYN_API writer& operator<<(writer& out, const std::string& text);
ZYN_API reader& operator>>(reader& in, std::string& text);

// Raw C strings would otherwise convert to bool; texts go through the string primitives.
writer& operator<<(writer& out, const char* text) = delete;
writer& operator<<(writer& out, const wchar_t* text) = delete;

// Value types.
#define ZYN_STREAM_VALUE(T)                                                                                        \
    ZYN_API writer& operator<<(writer& out, const T& value);                                                       \
    ZYN_API reader& operator>>(reader& in, T& value);
ZYN_STREAM_VALUE(MbCartPoint)
ZYN_STREAM_VALUE(MbVector)
ZYN_STREAM_VALUE(MbCartPoint3D)
ZYN_STREAM_VALUE(MbVector3D)
ZYN_STREAM_VALUE(MbFloatPoint3D)
ZYN_STREAM_VALUE(MbHomogeneous3D)
ZYN_STREAM_VALUE(MbMatrix)
ZYN_STREAM_VALUE(MbMatrix3D)
ZYN_STREAM_VALUE(MbPlacement3D)
ZYN_STREAM_VALUE(MbAxis3D)
ZYN_STREAM_VALUE(MbCube)
ZYN_STREAM_VALUE(MbRect)
#undef ZYN_STREAM_VALUE

// Object pointers: written once, shared on reading. Reading a pointer of the wrong class makes
// the stream not good and answers null.
template <class T, class = std::enable_if_t<std::is_base_of<TapeBase, T>::value>>
writer& operator<<(writer& out, const T* object)
{
    out.WriteObject(object);
    return out;
}
template <class T, class = std::enable_if_t<std::is_base_of<TapeBase, T>::value>>
writer& operator<<(writer& out, T* object)
{
    out.WriteObject(object);
    return out;
}
template <class T, class = std::enable_if_t<std::is_base_of<TapeBase, T>::value>>
reader& operator>>(reader& in, T*& object)
{
    object = nullptr;
    TapeBase* obj = in.ReadObject();
    if (obj) {
        object = dynamic_cast<T*>(obj);
        if (!object)
            in.setBad();
    }
    return in;
}
