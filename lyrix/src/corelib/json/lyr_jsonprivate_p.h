#pragma once

// The binary JSON document and its parser (internal).
//
// Layout, all words little-endian, every item 4-byte aligned from the document start:
//   document header   "sjbq", version 1; the root container follows at byte 8
//   container header  size (to the end of its table), count << 1 | isObject, table offset
//                     (0 when empty); content follows, the table comes last
//   array table       one value word per element
//   object table      one offset per member (from the container to the entry), sorted by key
//   entry             value word, key string, then the value's out-of-line data
//   value word        bits 0-2 type, bit 3 latin string / inline integer, bit 4 latin key,
//                     bits 5-31 payload (bool, signed 27-bit integer, or offset from the
//                     container that holds the value)
//   8-bit string      16-bit length, bytes (code points 0-255), zero padding
//   16-bit string     32-bit length in UTF-16 units, units, zero padding
//   number            inline integer, or a double stored out of line

#include "corelib/json/lyr_jsondocument.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#if !defined(__BYTE_ORDER__) || __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "the binary JSON layout is read with native little-endian loads"
#endif

namespace LYR {
namespace detail {

constexpr std::uint32_t kJsonTag = 1902275187u; // the bytes "sjbq" read little-endian
constexpr std::uint32_t kJsonVersion = 1;
constexpr std::size_t kJsonHeaderSize = 8;
constexpr std::size_t kJsonContainerHeaderSize = 12;
// Offsets in a value word stay below this.
constexpr std::size_t kJsonMaxOffset = (std::size_t(1) << 27) - 1;
// A document never grows past this, so every offset inside it fits a value word.
constexpr std::size_t kJsonMaxDocumentSize = kJsonMaxOffset;
constexpr int kJsonMaxDepth = 1024;
constexpr std::uint32_t kJsonOwnsRaw = 0x80000000u;

inline std::uint32_t lyr_JsonLoad32(const char* p) noexcept
{
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
inline std::uint16_t lyr_JsonLoad16(const char* p) noexcept
{
    std::uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}
inline void lyr_JsonStore32(char* p, std::uint32_t v) noexcept
{
    std::memcpy(p, &v, 4);
}
inline void lyr_JsonStore16(char* p, std::uint16_t v) noexcept
{
    std::memcpy(p, &v, 2);
}

// The block shared by a document and every view taken from it.
struct LYR_API JsonData {
    JsonData(char* raw, std::uint32_t size) noexcept : m_ref(1), m_size(size), m_raw(raw), m_flags(kJsonOwnsRaw) {}
    ~JsonData();
    JsonData(const JsonData&) = delete;
    JsonData& operator=(const JsonData&) = delete;

    std::atomic<int> m_ref;
    std::uint32_t m_size; // bytes of the binary document
    char* m_raw;          // the binary document, from the C allocator
    std::uint32_t m_flags;
};

inline void lyr_JsonRef(JsonData* d) noexcept
{
    if (d)
        d->m_ref.fetch_add(1, std::memory_order_relaxed);
}
inline void lyr_JsonDeref(JsonData* d) noexcept
{
    if (d && d->m_ref.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete d;
}

// One value word, taken apart.
struct JsonValueWord {
    unsigned type = JsonValue::Null;
    bool latinOrIntValue = false;
    bool latinKey = false;
    std::uint32_t value = 0; // bits 5-31, unsigned

    [[nodiscard]] static JsonValueWord Decode(std::uint32_t word) noexcept
    {
        JsonValueWord v;
        v.type = word & 7u;
        v.latinOrIntValue = (word >> 3) & 1u;
        v.latinKey = (word >> 4) & 1u;
        v.value = word >> 5;
        return v;
    }
    [[nodiscard]] std::uint32_t Encode() const noexcept
    {
        return (type & 7u) | (latinOrIntValue ? 8u : 0u) | (latinKey ? 16u : 0u) | (value << 5);
    }
    // The inline integer: bits 5-31 as a signed 27-bit number.
    [[nodiscard]] int IntValue() const noexcept { return static_cast<int>(value << 5) >> 5; }
};

// A container header inside the document.
struct JsonContainer {
    const char* base;

    [[nodiscard]] std::uint32_t Size() const noexcept { return lyr_JsonLoad32(base); }
    [[nodiscard]] bool IsObject() const noexcept { return lyr_JsonLoad32(base + 4) & 1u; }
    [[nodiscard]] std::uint32_t Count() const noexcept { return lyr_JsonLoad32(base + 4) >> 1; }
    [[nodiscard]] std::uint32_t TableOffset() const noexcept { return lyr_JsonLoad32(base + 8); }
    // Array: the i-th value word; object: the i-th entry offset.
    [[nodiscard]] std::uint32_t TableAt(std::uint32_t i) const noexcept
    {
        return lyr_JsonLoad32(base + TableOffset() + 4 * i);
    }
};

// Accessors of the binary form. Each asserts what its caller must guarantee.
LYR_API bool lyr_JsonToBool(const JsonValueWord& value);
LYR_API double lyr_JsonToDouble(const char* container, const JsonValueWord& value);
LYR_API String lyr_JsonLatinString(const char* container, const JsonValueWord& value);
LYR_API String lyr_JsonUtf16String(const char* container, const JsonValueWord& value);
LYR_API const char* lyr_JsonContainerOf(const char* container, const JsonValueWord& value);
// Key of the object entry at `entry` (its value word first).
LYR_API String lyr_JsonLatinKey(const char* entry);
LYR_API String lyr_JsonUtf16Key(const char* entry);
LYR_API String lyr_JsonKey(const char* entry);

// Object member lookup: index of the member with that key, or -1.
LYR_API int lyr_JsonFindMember(const JsonData* d, const char* o, const String& key);
// The materialised value of member `index` / element `index`.
LYR_API JsonValue lyr_JsonMemberValue(JsonData* d, const char* o, int index);
LYR_API String lyr_JsonMemberKey(const JsonData* d, const char* o, int index);
LYR_API JsonValue lyr_JsonElement(JsonData* data, const char* array, int index);

// Reaches the private parts of the public views.
struct LYR_API JsonAccess {
    [[nodiscard]] static JsonData* Data(const JsonDocument& doc) noexcept { return doc.m_d; }
    [[nodiscard]] static JsonData* Data(const JsonObject& o) noexcept { return o.m_d; }
    [[nodiscard]] static const char* Container(const JsonObject& o) noexcept { return o.m_o; }
    [[nodiscard]] static JsonData* Data(const JsonArray& a) noexcept { return a.m_d; }
    [[nodiscard]] static const char* Container(const JsonArray& a) noexcept { return a.m_a; }
    // Views that take one more count on `d`.
    [[nodiscard]] static JsonObject MakeObject(JsonData* d, const char* o) noexcept;
    [[nodiscard]] static JsonArray MakeArray(JsonData* d, const char* a) noexcept;
    [[nodiscard]] static JsonDocument MakeDocument(JsonData* adopted) noexcept;
    // The value of `word`, which lies in the container at `container`.
    [[nodiscard]] static JsonValue MakeValue(JsonData* d, const char* container, std::uint32_t word);
};

} // namespace detail

// Reads JSON text into the binary document. One scanner serves one parse.
class LYR_API JsonScanner
{
public:
    // `limit` caps the binary document's size (at most the 27-bit offset range); tests lower it.
    JsonScanner(const char* begin, const char* end, std::size_t limit = detail::kJsonMaxDocumentSize) noexcept
        : m_begin(begin), m_pos(begin), m_end(end),
          m_limit(limit < kMinLimit                      ? kMinLimit
                  : limit > detail::kJsonMaxDocumentSize ? detail::kJsonMaxDocumentSize
                                                         : limit)
    {
    }
    ~JsonScanner();
    JsonScanner(const JsonScanner&) = delete;
    JsonScanner& operator=(const JsonScanner&) = delete;

    // The new data block (count 1), or null with `error` (when given) set.
    [[nodiscard]] detail::JsonData* Parse(JsonParseError* error);

private:
    static constexpr std::size_t kNoSpace = static_cast<std::size_t>(-1);
    static constexpr std::size_t kMinLimit = 32; // the document header and an empty root fit

    void SkipSpace() noexcept;
    bool EatSpace() noexcept; // SkipSpace; true when text remains
    char NextToken() noexcept;
    bool ParseArray();
    bool ParseObject();
    bool ParseMember(std::size_t objectOffset);
    bool ParseValue(std::uint32_t* word, std::size_t baseOffset);
    bool ParseNumber(std::uint32_t* word, std::size_t baseOffset);
    bool ParseString(bool* latin1);
    bool ParseEscape(unsigned* ch) noexcept;
    bool ScanUtf8(unsigned* ch) noexcept;
    void SortMembers(std::size_t objectOffset, std::size_t first);
    // Room for n more bytes at the end of the document: the offset of the first, or kNoSpace
    // (error 13) when the document would outgrow its limit or memory runs out.
    std::size_t Reserve(std::size_t n) noexcept;
    bool Pad() noexcept; // zero bytes up to a multiple of 4
    bool Fail(JsonParseError::Code code) noexcept
    {
        m_error = code;
        return false;
    }

    const char* m_begin;
    const char* m_pos;
    const char* m_end;
    std::size_t m_limit;
    char* m_data = nullptr;
    std::size_t m_capacity = 0;
    std::size_t m_used = 0;
    int m_depth = 0;
    JsonParseError::Code m_error = JsonParseError::NoError;
    // Value words of the open arrays and entry offsets of the open objects, innermost last.
    std::vector<std::uint32_t> m_stack;
};

} // namespace LYR
