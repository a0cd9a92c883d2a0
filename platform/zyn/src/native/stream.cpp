// Versions, the class registry, buffers, and the reader and writer of stream images.
#include "native/stream_internal.h"
#include "regular_file.h"
#include "text_convert.h"

#include "zyn/constants.h"
#include "zyn/refcount.h"

#include <cxxabi.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <utility>

using namespace zyn::detail;

// ---------------------------------------------------------------------------------------------
// Helpers

namespace zyn::detail {

// CRC-32 in its reflected table-driven form, used both to stamp an image in writer::close and to
// verify it in reader::Open. The two sides must agree bit for bit, so changing the polynomial, the
// start value or the final inversion makes existing images unreadable. Empty input gives 0,
// because the start value and the closing XOR cancel out.
std::uint32_t Crc32(const unsigned char* data, std::size_t size)
{
    // Built once on first use; C++ makes the initialization of a local static thread-safe, so
    // concurrent streams can share the table.
    static const auto table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i)
        crc = table[(crc ^ data[i]) & 0xFFu] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

} // namespace zyn::detail

namespace {

// Assembles the value byte by byte, so neither the host's byte order nor the alignment of p
// matters. The bytes 01 02 00 00 give 0x0201, which is 513. The caller must have checked that four
// bytes are there.
std::uint32_t GetU32(const unsigned char* p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

std::uint64_t GetU64(const unsigned char* p)
{
    return std::uint64_t(GetU32(p)) | std::uint64_t(GetU32(p + 4)) << 32;
}

// Inverse of GetU32: the lowest byte goes first, whatever the host's byte order.
void PutU32(unsigned char* p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<unsigned char>(v >> (8 * i));
}

// Releases an object the reader made, or deletes it when it is not reference-counted.
void DropObject(TapeBase* obj)
{
    if (!obj)
        return;
    // The kind of object is known only at run time. A counted object may have other holders, so it
    // merely loses the reader's reference, while an uncounted one belongs to the reader outright.
    if (auto* ref = dynamic_cast<MbRefItem*>(obj))
        ref->Release();
    else
        delete obj;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Versions

VERSION GetCurrentMathFileVersion()
{
    return kCurrentMathVersion;
}

namespace {
std::mutex& DefaultVersionMutex()
{
    // A local static exists from its first use, so code running during static initialization
    // elsewhere can already reach the default version.
    static std::mutex m;
    return m;
}
VersionContainer& DefaultVersionStore()
{
    static VersionContainer v;
    return v;
}
} // namespace

// Holds no versions itself. The conversion below looks up the default each time it is used, so a
// later SetDefaultVersion is seen by code that passes this object.
const DefaultVersionView VersionContainer::defaultVersionContainer{};

DefaultVersionView::operator VersionContainer() const
{
    return VersionContainer::GetDefaultVersion();
}

VersionContainer::VersionContainer() : m_versions{kCurrentMathVersion} {}
VersionContainer::VersionContainer(VERSION mathVersion) : m_versions{mathVersion} {}

// Index 0 is the math version and higher indexes are application versions. Setting an index past
// the end fills the gap with zeros: on a container of one entry, SetVersion(3, v) leaves four
// entries, with 1 and 2 equal to 0. An index of maxCount or more changes nothing and returns
// false.
bool VersionContainer::SetVersion(std::size_t index, VERSION version)
{
    if (index >= maxCount)
        return false;
    if (index >= m_versions.size())
        m_versions.resize(index + 1, 0);
    m_versions[index] = version;
    return true;
}

// Returns a copy made under the lock, so the caller's versions stay fixed even if another thread
// replaces the default.
VersionContainer VersionContainer::GetDefaultVersion()
{
    std::lock_guard<std::mutex> lock(DefaultVersionMutex());
    return DefaultVersionStore();
}

void VersionContainer::SetDefaultVersion(const VersionContainer& versions)
{
    std::lock_guard<std::mutex> lock(DefaultVersionMutex());
    DefaultVersionStore() = versions;
}

// ---------------------------------------------------------------------------------------------
// TapeBase and the class registry

TapeBase::~TapeBase() = default;

// Yields "class " followed by the demangled name, or by the raw type name if demangling fails.
// This text is the default name stored in images and looked up in the registry, so a class relying
// on it must be registered under exactly the same spelling.
std::string TapeBase::PureName(const std::type_info& type)
{
    int status = 0;
    char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string name = (status == 0 && demangled) ? demangled : type.name();
    // __cxa_demangle allocates with malloc, so the buffer needs free, and only after name has
    // copied it. Freeing null after a failure is harmless.
    std::free(demangled);
    return "class " + name;
}

std::string TapeBase::GetPureName(const VersionContainer&) const
{
    // typeid on the dereferenced pointer gives the dynamic type, so a derived object reports its
    // own name without overriding this method.
    return PureName(typeid(*this));
}

ClassDescriptor TapeBase::GetClassDescriptor(const VersionContainer& versions) const
{
    return ClassDescriptor(GetPureName(versions), Math::MathID());
}

namespace {

// Maps application id and class name to the handler for that class. It holds plain pointers and
// owns none of them: TapeClass objects enter and remove themselves.
struct Registry {
    std::mutex mutex;
    std::map<std::pair<std::uint32_t, std::string>, const TapeClass*> classes;

    static Registry& Get()
    {
        // A static TapeClass calls this in its constructor, so the registry is complete first and
        // is therefore destroyed after it, which lets the TapeClass destructor still use the map.
        static Registry r;
        return r;
    }
    // The lock covers the lookup alone. Streams go on using the returned pointer afterwards, so a
    // TapeClass must outlive the streams that work with it.
    const TapeClass* Find(const ClassDescriptor& d)
    {
        std::lock_guard<std::mutex> lock(mutex);
        auto it = classes.find({d.GetAppID(), d.GetName()});
        return it == classes.end() ? nullptr : it->second;
    }
};

} // namespace

// Wraps the untyped callbacks so that both constructors end in the same registration. The cast
// turns the TapeBase pointer into the pointer the callback expects; if it gives null, or a
// callback is absent, the stream is marked bad instead of the object being silently left out.
TapeClass::TapeClass(const char* name, std::uint32_t appId, BuildFunc build, CastFunc cast, ReadFunc read,
                     WriteFunc write)
    : TapeClass(
          ClassDescriptor(name ? name : "", appId), build,
          [cast, read](reader& in, TapeBase* obj) {
              void* p = cast ? cast(obj) : nullptr;
              if (p && read)
                  read(in, p);
              else
                  in.setBad();
          },
          [cast, write](writer& out, const TapeBase* obj) {
              void* p = cast ? cast(obj) : nullptr;
              if (p && write)
                  write(out, p);
              else
                  out.setBad();
          })
{
}

TapeClass::TapeClass(ClassDescriptor descriptor, BuildFunc build, std::function<void(reader&, TapeBase*)> read,
                     std::function<void(writer&, const TapeBase*)> write)
    : m_descriptor(std::move(descriptor)), m_build(build), m_read(std::move(read)), m_write(std::move(write))
{
    Registry& r = Registry::Get();
    std::lock_guard<std::mutex> lock(r.mutex);
    // A later registration of the same name takes over.
    r.classes[{m_descriptor.GetAppID(), m_descriptor.GetName()}] = this;
}

// Removes the entry only if it still points here. When a second TapeClass has taken over the name,
// destroying the first must not unregister the second.
TapeClass::~TapeClass()
{
    Registry& r = Registry::Get();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto it = r.classes.find({m_descriptor.GetAppID(), m_descriptor.GetName()});
    if (it != r.classes.end() && it->second == this)
        r.classes.erase(it);
}

bool TapeClass::IsRegistered(const ClassDescriptor& descriptor)
{
    return Registry::Get().Find(descriptor) != nullptr;
}

void TapeClass::MarkBad(reader& in)
{
    in.setBad();
}
void TapeClass::MarkBad(writer& out)
{
    out.setBad();
}

// ---------------------------------------------------------------------------------------------
// Buffers

namespace {
std::string NarrowPath(const std::wstring& path)
{
    return WideToUtf8(path);
}
} // namespace

iobuf::~iobuf() = default;

// Succeeds only with the whole file in out; every failure leaves out empty. The size is checked
// against maxSize before the allocation, so an oversized file costs no memory.
bool iobuf::ReadAll(std::vector<char>& out, std::size_t maxSize) const
{
    out.clear();
    const std::string path = NarrowPath(m_fileName);
    if (path.empty())
        return false;
    std::string why;
    const int fd = zyn::detail::OpenRegularFile(path, why); // never blocks on a FIFO or device
    if (fd < 0)
        return false;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= 0 &&
              static_cast<std::uint64_t>(st.st_size) <= maxSize;
    if (ok) {
        out.resize(static_cast<std::size_t>(st.st_size));
        std::size_t done = 0;
        // read may return fewer bytes than asked, and a signal may interrupt it, hence the loop.
        // If the file shrinks meanwhile, read returns 0, the loop stops short of the expected size
        // and the call fails.
        while (done < out.size()) {
            ssize_t n = ::read(fd, out.data() + done, out.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            done += static_cast<std::size_t>(n);
        }
        ok = done == out.size();
    }
    ::close(fd);
    if (!ok)
        out.clear();
    return ok;
}

bool iobuf::WriteAll(const std::vector<char>& bytes) const
{
    const std::string path = NarrowPath(m_fileName);
    if (path.empty())
        return false;
    // Written beside the target and renamed over it, so a failed write leaves the old file.
    std::string tmp = path + ".XXXXXX";
    // The temporary name shares the target's directory, which keeps the later rename within one
    // file system, as rename requires.
    int fd = ::mkstemp(tmp.data());
    if (fd < 0)
        return false;
    // mkstemp creates the file readable by its owner alone, so the mode is set explicitly: that of
    // the existing regular file being replaced, otherwise 0644.
    mode_t mode = 0644;
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
        mode = st.st_mode & 07777;
    bool ok = ::fchmod(fd, mode) == 0;
    std::size_t done = 0;
    while (ok && done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            ok = false;
        else
            done += static_cast<std::size_t>(n);
    }
    // Data is flushed before the rename, so that the final name is not switched to contents that
    // have yet to reach the disk.
    ok = ok && ::fsync(fd) == 0;
    // close stands first in the expression so that the descriptor is released even when an earlier
    // step failed. Its own result counts too, since it can report a delayed write error.
    ok = (::close(fd) == 0) && ok;
    ok = ok && ::rename(tmp.c_str(), path.c_str()) == 0;
    if (!ok)
        ::unlink(tmp.c_str());
    return ok;
}

std::unique_ptr<iobuf> createiobuf(const std::wstring& fileName)
{
    return std::make_unique<iobuf>(fileName);
}

namespace {
// Length of the image whose header starts at p (at least kFixedHeaderSize bytes), 0 when it is
// not a stream header.
std::uint64_t ImageLength(const unsigned char* p)
{
    if (std::memcmp(p, imageMagic, 4) != 0)
        return 0;
    // Header layout, all little-endian: magic at 0, header size at 4, math version at 8, flags at
    // 12, total size in 64 bits at 16, checksum of the body at 24, number of application versions
    // at 28, then four bytes for each of those versions. writer::close fills the same offsets.
    std::uint32_t header = GetU32(p + 4);
    std::uint32_t apps = GetU32(p + 28);
    std::uint64_t total = GetU64(p + 16);
    // The count is bounded before it is multiplied, so the product cannot wrap. Two application
    // versions, for example, require a header of exactly kFixedHeaderSize + 8 bytes.
    if (apps >= VersionContainer::maxCount || header != kFixedHeaderSize + 4u * apps)
        return 0;
    if (total < header || total > reader::maxImageSize)
        return 0;
    return total;
}
} // namespace

// No size is passed, so the length comes from the header itself, and the caller must supply memory
// that holds the complete image. The old contents are dropped first, so a failed call leaves the
// buffer empty.
bool membuf::fromMemory(const char* image)
{
    m_bytes.clear();
    if (!image)
        return false;
    auto p = reinterpret_cast<const unsigned char*>(image);
    // Look at the magic before anything else of the header.
    if (std::memcmp(p, imageMagic, 4) != 0)
        return false;
    std::uint64_t total = ImageLength(p);
    if (total == 0)
        return false;
    m_bytes.assign(image, image + total);
    return true;
}

// Here the declared length is checked against size. Bytes beyond the image are allowed and left
// out of the copy, because reader::Open demands that the buffer and the declared length match
// exactly.
bool membuf::fromMemory(const char* data, std::size_t size)
{
    m_bytes.clear();
    if (!data || size < kFixedHeaderSize)
        return false;
    std::uint64_t total = ImageLength(reinterpret_cast<const unsigned char*>(data));
    if (total == 0 || total > size)
        return false;
    m_bytes.assign(data, data + total);
    return true;
}

// ---------------------------------------------------------------------------------------------
// tape, reader

tape::~tape() = default;

reader::reader() = default;

reader::reader(membuf& buffer, std::uint16_t)
{
    // The reader works on its own copy, so the buffer can be changed, destroyed or read again
    // without affecting it.
    std::vector<char> copy(buffer.bytes());
    Open(std::move(copy));
}

reader_ex::reader_ex(iobuf& buffer, std::uint16_t)
{
    std::vector<char> image;
    if (!buffer.ReadAll(image, maxImageSize)) {
        m_good = false;
        return;
    }
    Open(std::move(image));
}

// Validates the whole image before exposing a byte of it: size, header, then checksum. m_good
// becomes true only as the last step, so an early return leaves a bad reader with null positions,
// on which reads produce zeros or empty values.
void reader::Open(std::vector<char>&& image)
{
    m_image = std::move(image);
    m_good = false;
    m_pos = m_end = nullptr;
    const auto* p = reinterpret_cast<const unsigned char*>(m_image.data());
    const std::size_t n = m_image.size();
    if (n < kFixedHeaderSize)
        return;
    std::uint64_t total = ImageLength(p);
    if (total == 0 || total != n)
        return;
    const std::uint32_t header = GetU32(p + 4);
    if (Crc32(p + header, n - header) != GetU32(p + 24))
        return;
    m_versions = VersionContainer(GetU32(p + 8));
    const std::uint32_t apps = GetU32(p + 28);
    // Slot 0 already holds the math version, so application versions start at 1. ImageLength has
    // kept apps below maxCount, so these indexes are in range.
    for (std::uint32_t i = 0; i < apps; ++i)
        m_versions.SetVersion(i + 1, GetU32(p + kFixedHeaderSize + 4 * i));
    m_pos = p + header;
    m_end = p + n;
    m_good = true;
}

// Drops the reader's hold on each finished object. Uncounted objects are deleted here, so pointers
// to them end with the reader; a counted object survives if somebody else took a reference. Slots
// in state 0 or 2 hold no object.
reader::~reader()
{
    for (std::size_t i = 0; i < m_objects.size(); ++i)
        if (m_objectState[i] == 1)
            DropObject(m_objects[i]);
}

// Gate for raw reads. A shortfall marks the stream bad, and from then on each further request
// fails as well, so callers can read several values and test good() once. Inside an object m_end
// is the end of its record, not of the image.
bool reader::Need(std::size_t n)
{
    if (!m_good)
        return false;
    if (std::size_t(m_end - m_pos) < n) {
        m_good = false;
        return false;
    }
    return true;
}

void reader::ReadBytes(void* out, std::size_t n)
{
    if (!Need(n)) {
        // Zero-filling gives the caller a defined value after a failure, so a count read from a
        // broken stream is 0 rather than leftover memory.
        if (n)
            std::memset(out, 0, n);
        return;
    }
    if (n)
        std::memcpy(out, m_pos, n);
    m_pos += n;
}

// Rejects a count that the remaining bytes cannot hold, before anyone allocates for it. Dividing
// avoids the overflow that multiplying count by the element size could cause: with 10 bytes left
// and elements of 4, at most 2 are accepted.
bool reader::CheckCount(std::uint64_t count, std::size_t minElementSize)
{
    if (!m_good)
        return false;
    const std::uint64_t left = std::uint64_t(m_end - m_pos);
    const std::uint64_t unit = minElementSize ? minElementSize : 1;
    if (count > left / unit) {
        m_good = false;
        return false;
    }
    return true;
}

std::uint32_t reader::ReadCount(std::size_t minElementSize)
{
    std::uint32_t count = 0;
    *this >> count;
    if (!CheckCount(count, minElementSize))
        return 0;
    return count;
}

std::wstring reader::__readWcharT()
{
    std::uint32_t count = 0;
    *this >> count;
    // Both 0 and 0xFFFFFFFF mean no text, and neither is an error. The writer itself uses only 0.
    if (!m_good || count == 0 || count == 0xFFFFFFFFu)
        return {};
    if (!CheckCount(count, 2))
        return {};
    std::wstring out;
    out.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint32_t u = std::uint32_t(m_pos[0]) | std::uint32_t(m_pos[1]) << 8;
        m_pos += 2;
        if constexpr (sizeof(wchar_t) >= 4) {
            // Joins a surrogate pair where wchar_t can hold a full code point. D83D DE00 becomes
            // 0x10000 + (0x3D << 10) + 0x200, which is 0x1F600. The test on i + 1 keeps the
            // look-ahead within the units that CheckCount has approved.
            if (u >= 0xD800 && u < 0xDC00 && i + 1 < count) {
                std::uint32_t lo = std::uint32_t(m_pos[0]) | std::uint32_t(m_pos[1]) << 8;
                if (lo >= 0xDC00 && lo < 0xE000) {
                    m_pos += 2;
                    ++i;
                    u = 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00);
                }
            }
        }
        // A lone surrogate is kept as it is, so the text comes back unit for unit.
        out += static_cast<wchar_t>(u);
    }
    return out;
}

std::string reader::__readChar()
{
    std::uint16_t len = 0;
    *this >> len;
    // The 16-bit length has two empty forms, 0 and 0xFFFF, which is why the writer refuses texts
    // of 0xFFFF bytes or more.
    if (!m_good || len == 0 || len == 0xFFFF)
        return {};
    if (!Need(len))
        return {};
    std::string out(reinterpret_cast<const char*>(m_pos), len);
    m_pos += len;
    return out;
}

// Reads one object in the form WriteObject produces. A class definition yields no object, so the
// loop continues to the tag behind it. A null result can mean a stored null, a skipped record or a
// failure, so callers need good() to tell them apart. The reader keeps ownership of what it
// returns.
TapeBase* reader::ReadObject()
{
    for (;;) {
        unsigned char tag = 0;
        *this >> tag;
        if (!m_good)
            return nullptr;
        switch (tag) {
        case tagNull:
            return nullptr;
        case tagReference: {
            std::uint32_t index = 0;
            *this >> index;
            if (!m_good)
                return nullptr;
            // Only finished objects can be referred to: a record cannot contain itself.
            if (index >= m_objects.size() || m_objectState[index] == 0) {
                m_good = false;
                return nullptr;
            }
            return m_objects[index];
        }
        case tagClass: {
            std::uint16_t index = 0;
            *this >> index;
            std::string name = __readChar();
            std::uint32_t appId = 0;
            *this >> appId;
            // Class numbers are not free labels: each definition must carry the next number in
            // sequence, which ties m_classes to the order in which the writer issued them.
            if (!m_good || index != m_classes.size() || name.empty()) {
                m_good = false;
                return nullptr;
            }
            // An unregistered class is stored as null rather than failing here; it matters only
            // once an object record uses it.
            m_classes.push_back(Registry::Get().Find(ClassDescriptor(name, appId)));
            continue;
        }
        case tagObject: {
            std::uint16_t cls = 0;
            std::uint32_t index = 0, length = 0;
            *this >> cls >> index >> length;
            // The length must fit in what is left of the enclosing record, so a nested object
            // cannot reach past its parent. The depth limit bounds the recursion through Read and
            // thus the stack.
            if (!m_good || cls >= m_classes.size() || index != m_objects.size() || length > Remaining() ||
                m_depth >= maxDepth) {
                m_good = false;
                return nullptr;
            }
            const unsigned char* payloadEnd = m_pos + length;
            // The slot is taken before the payload is read, because nested objects get the
            // following numbers: an outer object is 0 and the first new one inside it is 1, as on
            // the writing side. State 0 marks it unfinished.
            m_objects.push_back(nullptr);
            m_objectState.push_back(0);
            const TapeClass* type = m_classes[cls];
            if (!type) {
                // A class this process does not know: skipped whole, the rest still reads.
                m_pos = payloadEnd;
                // State 2 means skipped. The slot stays null, so a later reference to this object
                // yields null without making the stream bad.
                m_objectState[index] = 2;
                m_partlyRead = true;
                return nullptr;
            }
            TapeBase* obj = nullptr;
            try {
                obj = type->Build();
            } catch (...) {
                obj = nullptr;
            }
            if (!obj) {
                m_good = false;
                return nullptr;
            }
            // The reader takes its reference before Read runs, so code in Read that briefly adds
            // and releases one does not destroy the object.
            if (auto* ref = dynamic_cast<MbRefItem*>(obj))
                ref->AddRef();
            const unsigned char* outerEnd = m_end;
            // Narrowing m_end confines Read to its own payload; a handler that asks for more makes
            // the stream bad instead of consuming the next record.
            m_end = payloadEnd;
            ++m_depth;
            try {
                type->Read(*this, obj);
            } catch (...) {
                m_good = false;
            }
            --m_depth;
            if (!m_good) {
                // The slot still has state 0 and a null pointer, so the destructor will not drop
                // this object a second time.
                DropObject(obj);
                return nullptr;
            }
            // A record may carry more than this version reads.
            m_pos = payloadEnd;
            m_end = outerEnd;
            // Pointer and state are set only after Read has succeeded, which is what makes the
            // object available to later references.
            m_objects[index] = obj;
            m_objectState[index] = 1;
            return obj;
        }
        default:
            m_good = false;
            return nullptr;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// writer

writer::writer(membuf& buffer, std::uint16_t) : m_mem(&buffer)
{
    Begin();
}
writer::writer(iobuf& buffer, std::uint16_t) : m_file(&buffer)
{
    Begin();
}

void writer::Begin()
{
    // The default is copied when the writer is created, so later changes to the default do not
    // affect an image in progress.
    m_versions = VersionContainer::GetDefaultVersion();
}

// Finishes the image if the caller did not, but has no way to report the outcome. Call close()
// explicitly to learn whether it succeeded.
writer::~writer()
{
    if (!m_closed)
        close();
}

// Puts the header in front of the collected body and delivers both in one piece. Nothing reaches
// the target earlier, so a writer that went bad leaves it untouched. Repeated calls do no further
// work and return the first result.
bool writer::close()
{
    if (m_closed)
        return m_good;
    m_closed = true;
    if (!m_good)
        return false;
    // The first version has its own header field, so only the remaining ones count as application
    // versions; an empty container gives 0 instead of wrapping around.
    const std::size_t apps = m_versions.Count() > 0 ? m_versions.Count() - 1 : 0;
    const std::size_t header = kFixedHeaderSize + 4 * apps;
    const std::uint64_t total = header + m_body.size();
    if (total > reader::maxImageSize) {
        m_good = false;
        return false;
    }
    std::vector<char> image(header);
    auto* h = reinterpret_cast<unsigned char*>(image.data());
    for (std::size_t i = 0; i < 4; ++i)
        h[i] = imageMagic[i];
    PutU32(h + 4, static_cast<std::uint32_t>(header));
    PutU32(h + 8, m_versions.MathVersion());
    PutU32(h + 12, 0); // flags
    PutU32(h + 16, static_cast<std::uint32_t>(total));
    PutU32(h + 20, static_cast<std::uint32_t>(total >> 32));
    PutU32(h + 24, Crc32(reinterpret_cast<const unsigned char*>(m_body.data()), m_body.size()));
    PutU32(h + 28, static_cast<std::uint32_t>(apps));
    for (std::size_t i = 0; i < apps; ++i)
        PutU32(h + kFixedHeaderSize + 4 * i, m_versions.GetVersion(i + 1));
    image.insert(image.end(), m_body.begin(), m_body.end());
    m_body.clear();
    if (m_mem) {
        m_mem->bytes().swap(image);
    } else if (m_file) {
        if (!m_file->WriteAll(image))
            m_good = false;
    }
    return m_good;
}

// Everything written passes through here into m_body. Writing after close() marks the writer bad,
// since the image has already been delivered.
void writer::WriteBytes(const void* data, std::size_t n)
{
    if (!m_good || m_closed) {
        m_good = false;
        return;
    }
    const char* p = static_cast<const char*>(data);
    m_body.insert(m_body.end(), p, p + n);
}

void writer::__writeWcharT(const wchar_t* text)
{
    if (!text) {
        *this << std::uint32_t(0);
        return;
    }
    __writeWcharT(std::wstring(text));
}

void writer::__writeWcharT(const std::wstring& text)
{
    std::vector<std::uint16_t> units;
    units.reserve(text.size());
    for (wchar_t wc : text) {
        auto c = static_cast<std::uint32_t>(wc);
        // Values beyond the Unicode range have no UTF-16 form and become the replacement
        // character. Surrogate values pass through unchanged, which matches the reader's handling
        // of lone ones.
        if (c > 0x10FFFF)
            c = 0xFFFD;
        // Splits a code point above 0xFFFF into two units. For 0x1F600 the remainder is 0xF600,
        // giving 0xD800 + 0x3D and 0xDC00 + 0x200, that is D83D DE00. The count written below is
        // therefore in units, not characters.
        if (c >= 0x10000) {
            c -= 0x10000;
            units.push_back(static_cast<std::uint16_t>(0xD800 + (c >> 10)));
            units.push_back(static_cast<std::uint16_t>(0xDC00 + (c & 0x3FF)));
        } else {
            units.push_back(static_cast<std::uint16_t>(c));
        }
    }
    if (units.size() >= 0xFFFFFFFFu) {
        m_good = false;
        return;
    }
    *this << static_cast<std::uint32_t>(units.size());
    for (std::uint16_t u : units)
        *this << u;
}

void writer::__writeChar(const char* text)
{
    if (!text) {
        *this << std::uint16_t(0);
        return;
    }
    __writeChar(std::string(text));
}

void writer::__writeChar(const std::string& text)
{
    // Longer texts cannot be told apart from "no string"; refuse rather than cut them.
    if (text.size() >= 0xFFFF) {
        m_good = false;
        return;
    }
    *this << static_cast<std::uint16_t>(text.size());
    WriteBytes(text.data(), text.size());
}

// Writes an object in full the first time and as a numbered reference afterwards, so shared
// objects are shared again after reading. Problems are reported only through the state of the
// stream.
void writer::WriteObject(const TapeBase* object)
{
    if (!m_good)
        return;
    if (!object) {
        *this << static_cast<unsigned char>(tagNull);
        return;
    }
    // Objects are recognized by address, so one already written must not be freed and its memory
    // reused for another while this writer is in use.
    auto known = m_objectIndex.find(object);
    if (known != m_objectIndex.end()) {
        // An object that contains itself cannot be written.
        if (!m_objectDone[known->second]) {
            m_good = false;
            return;
        }
        *this << static_cast<unsigned char>(tagReference) << known->second;
        return;
    }
    const ClassDescriptor d = object->GetClassDescriptor(m_versions);
    const TapeClass* type = Registry::Get().Find(d);
    // Applies the reader's depth limit, so nesting that could not be read back is refused at
    // writing time.
    if (!type || m_depth >= reader::maxDepth || m_objectDone.size() >= 0xFFFFFFFFu) {
        m_good = false;
        return;
    }
    const std::string key = std::to_string(d.GetAppID()) + ':' + d.GetName();
    auto cls = m_classIndex.find(key);
    // The definition goes out just before the first object of its class; later objects carry only
    // the 16-bit class number.
    if (cls == m_classIndex.end()) {
        if (m_classIndex.size() >= 0xFFFF) {
            m_good = false;
            return;
        }
        const auto index = static_cast<std::uint16_t>(m_classIndex.size());
        cls = m_classIndex.emplace(key, index).first;
        *this << static_cast<unsigned char>(tagClass) << index;
        __writeChar(d.GetName());
        *this << d.GetAppID();
    }
    const auto index = static_cast<std::uint32_t>(m_objectDone.size());
    // Registered as unfinished before Write runs, so that nested objects get later numbers and a
    // cycle back to this object is detected.
    m_objectIndex.emplace(object, index);
    m_objectDone.push_back(false);
    *this << static_cast<unsigned char>(tagObject) << cls->second << index << std::uint32_t(0);
    // Marks the first payload byte, right behind the four-byte length written as 0. It is an
    // offset rather than a pointer because m_body may reallocate as it grows. If the body held 20
    // bytes, tag, class, index and length take 11, so start is 31 and the length lies at 27.
    const std::size_t start = m_body.size();
    ++m_depth;
    try {
        type->Write(*this, object);
    } catch (...) {
        m_good = false;
    }
    --m_depth;
    if (!m_good)
        return;
    const std::size_t length = m_body.size() - start;
    if (length > 0xFFFFFFFFu) {
        m_good = false;
        return;
    }
    // Fills in the real length now that the payload is complete. Readers rely on it to skip
    // unknown classes and trailing data.
    PutU32(reinterpret_cast<unsigned char*>(m_body.data() + start - 4), static_cast<std::uint32_t>(length));
    m_objectDone[index] = true;
}

// ---------------------------------------------------------------------------------------------
// Primitive operators

namespace {

template <class T>
void PutInt(writer& out, T value)
{
    unsigned char b[sizeof(T)];
    using U = std::make_unsigned_t<T>;
    // Converting to unsigned first makes the shifts work on the plain bit pattern: the short -2
    // becomes 0xFFFE and is stored as FE FF.
    U u = static_cast<U>(value);
    for (std::size_t i = 0; i < sizeof(T); ++i)
        b[i] = static_cast<unsigned char>(u >> (8 * i));
    out.WriteBytes(b, sizeof(T));
}

// Reads sizeof(T) bytes, so the type must have the same width as the one written. On a failed
// stream ReadBytes supplies zeros and the value becomes 0.
template <class T>
void GetInt(reader& in, T& value)
{
    unsigned char b[sizeof(T)];
    in.ReadBytes(b, sizeof(T));
    using U = std::make_unsigned_t<T>;
    U u = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i)
        u = static_cast<U>(u | static_cast<U>(U(b[i]) << (8 * i)));
    value = static_cast<T>(u);
}

} // namespace

// Defines a matching pair of operators per type. Listing the built-in types, rather than
// fixed-width aliases, gives each its own overload and avoids ambiguous calls.
#define ZYN_INT_OPS(T)                                                                                             \
    writer& operator<<(writer& out, T value)                                                                       \
    {                                                                                                              \
        PutInt(out, value);                                                                                        \
        return out;                                                                                                \
    }                                                                                                              \
    reader& operator>>(reader& in, T& value)                                                                       \
    {                                                                                                              \
        GetInt(in, value);                                                                                         \
        return in;                                                                                                 \
    }
ZYN_INT_OPS(char)
ZYN_INT_OPS(signed char)
ZYN_INT_OPS(unsigned char)
ZYN_INT_OPS(short)
ZYN_INT_OPS(unsigned short)
ZYN_INT_OPS(int)
ZYN_INT_OPS(unsigned int)
ZYN_INT_OPS(long)
ZYN_INT_OPS(unsigned long)
ZYN_INT_OPS(long long)
ZYN_INT_OPS(unsigned long long)
#undef ZYN_INT_OPS

writer& operator<<(writer& out, bool value)
{
    return out << static_cast<unsigned char>(value ? 1 : 0);
}
reader& operator>>(reader& in, bool& value)
{
    unsigned char b = 0;
    in >> b;
    // Any nonzero byte counts as true, though the writer stores only 0 or 1.
    value = b != 0;
    return in;
}

writer& operator<<(writer& out, float value)
{
    std::uint32_t u;
    // memcpy carries the bits over without breaking aliasing rules, so NaN payloads and negative
    // zero are preserved as well.
    std::memcpy(&u, &value, 4);
    return out << u;
}
reader& operator>>(reader& in, float& value)
{
    std::uint32_t u = 0;
    in >> u;
    std::memcpy(&value, &u, 4);
    return in;
}
writer& operator<<(writer& out, double value)
{
    std::uint64_t u;
    std::memcpy(&u, &value, 8);
    return out << static_cast<unsigned long long>(u);
}
reader& operator>>(reader& in, double& value)
{
    unsigned long long u = 0;
    in >> u;
    std::memcpy(&value, &u, 8);
    return in;
}

writer& operator<<(writer& out, const std::wstring& text)
{
    out.__writeWcharT(text);
    return out;
}
reader& operator>>(reader& in, std::wstring& text)
{
    text = in.__readWcharT();
    return in;
}
// Uses a 32-bit byte count, unlike __writeChar with its 16 bits, so the two forms cannot be read
// in place of each other. Embedded zero bytes are kept.
writer& operator<<(writer& out, const std::string& text)
{
    if (text.size() > 0xFFFFFFFEu) {
        out.setBad();
        return out;
    }
    out << static_cast<std::uint32_t>(text.size());
    out.WriteBytes(text.data(), text.size());
    return out;
}
reader& operator>>(reader& in, std::string& text)
{
    text.clear();
    // ReadCount compares the length with the remaining bytes first, so a damaged count fails here
    // instead of causing a huge resize.
    std::uint32_t n = in.ReadCount(1);
    if (!in.good() || n == 0)
        return in;
    text.resize(n);
    in.ReadBytes(text.data(), n);
    if (!in.good())
        text.clear();
    return in;
}
