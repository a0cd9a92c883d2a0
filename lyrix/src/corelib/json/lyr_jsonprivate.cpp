/*
 * Turns JSON text into one binary block and decodes values out of it again. JsonScanner::Parse
 * descends recursively and appends to a buffer that may move as it grows, so positions are kept as
 * offsets, counted from the header of the enclosing container. A container reserves its header,
 * writes its contents, then appends a table gathered on the shared m_stack: value words for an
 * array, entry offsets sorted by key for an object. The accessors follow these offsets back, and
 * JsonAccess wraps the results, adding a reference where a view points into the block.
 */
#include "corelib/json/lyr_jsonprivate_p.h"

#include "corelib/lyr_global.h"

#include <zv/codepoint.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <new>
#include <string>
#include <system_error>

namespace LYR {
namespace detail {

JsonData::~JsonData()
{
    // The scanner gets its buffer from malloc and realloc, so an owned block has to go back
    // through free, not delete.
    if (m_flags & kJsonOwnsRaw)
        std::free(m_raw);
}

namespace {

// UTF-8 of code points 0-255.
String LatinToUtf8(const char* bytes, std::size_t n)
{
    // Bytes from 0x80 up need two bytes in UTF-8, so summing the top bits gives the exact growth.
    // A sum of 0 means plain ASCII, which is UTF-8 already.
    std::size_t high = 0;
    for (std::size_t i = 0; i < n; ++i)
        high += static_cast<unsigned char>(bytes[i]) >> 7;
    if (high == 0)
        return String(bytes, static_cast<unsigned>(n));
    std::string out;
    out.reserve(n + high);
    for (std::size_t i = 0; i < n; ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else {
            // The upper two bits go into the lead byte and the lower six into the second: 0xE9
            // becomes C3 A9.
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return String(out.data(), static_cast<unsigned>(out.size()));
}

// UTF-8 of UTF-16 units stored little-endian; a lone surrogate becomes "?".
String Utf16ToUtf8(const char* units, std::size_t n)
{
    namespace cp = zv::codepoint;
    std::string out;
    out.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        char32_t u = lyr_JsonLoad16(units + 2 * i);
        if (cp::IsHighSurrogate(u) && i + 1 < n && cp::IsLowSurrogate(lyr_JsonLoad16(units + 2 * (i + 1)))) {
            u = cp::JoinSurrogates(u, lyr_JsonLoad16(units + 2 * (i + 1)));
            ++i;
        } else if (cp::IsSurrogate(u)) {
            u = '?';
        }
        char buf[4];
        out.append(buf, static_cast<std::size_t>(cp::EncodeUtf8(u, buf)));
    }
    return String(out.data(), static_cast<unsigned>(out.size()));
}

// A key as stored: 8-bit bytes or 16-bit units, compared unit by unit as numbers.
struct KeyView {
    // Points into the block and owns nothing, so a view must not be kept across a call that can
    // move the buffer.
    const char* data;
    // Counted in bytes for an 8-bit key and in 16-bit units otherwise.
    std::uint32_t length;
    bool latin;

    [[nodiscard]] unsigned At(std::uint32_t i) const noexcept
    {
        return latin ? static_cast<unsigned char>(data[i]) : lyr_JsonLoad16(data + 2 * i);
    }
};

KeyView KeyOfEntry(const char* entry) noexcept
{
    // The key lies right behind the entry's value word. An 8-bit key has a 16-bit length at 4 and
    // its bytes from 6; a 16-bit key has a 32-bit length at 4 and its units from 8. The flag in
    // the value word is the one sign of which form it is.
    const JsonValueWord value = JsonValueWord::Decode(lyr_JsonLoad32(entry));
    if (value.latinKey)
        return {entry + 6, lyr_JsonLoad16(entry + 4), true};
    return {entry + 8, lyr_JsonLoad32(entry + 4), false};
}

int CompareKeys(const KeyView& a, const KeyView& b) noexcept
{
    const std::uint32_t n = std::min(a.length, b.length);
    if (a.latin && b.latin) {
        // memcmp compares unsigned bytes, which is the numeric order the mixed loop below gives,
        // so both branches sort alike.
        const int c = std::memcmp(a.data, b.data, n);
        if (c != 0)
            return c;
    } else {
        for (std::uint32_t i = 0; i < n; ++i) {
            const unsigned x = a.At(i);
            const unsigned y = b.At(i);
            if (x != y)
                return x < y ? -1 : 1;
        }
    }
    // With a common prefix the shorter key comes first: "ab" sorts before "abc".
    return a.length == b.length ? 0 : (a.length < b.length ? -1 : 1);
}

// A wanted key in UTF-16 units, so that it orders like the stored keys.
std::u16string ToUnits(const String& key)
{
    namespace cp = zv::codepoint;
    std::u16string units;
    units.reserve(key.Length());
    const char* p = key.c_str();
    const char* const end = p + key.Length();
    while (p < end) {
        char32_t c = cp::DecodeUtf8(p, end);
        if (c == cp::kInvalid)
            c = '?';
        if (c > 0xFFFF) {
            // 0xD7C0 is 0xD800 less the 0x40 that 0x10000 leaves after the shift. U+1F600 gives
            // 0x7D + 0xD7C0 = D83D, and its low ten bits give DE00.
            units.push_back(static_cast<char16_t>((c >> 10) + 0xD7C0));
            units.push_back(static_cast<char16_t>((c & 0x3FF) | 0xDC00));
        } else {
            units.push_back(static_cast<char16_t>(c));
        }
    }
    return units;
}

// Has to order keys exactly as CompareKeys does, since the table was sorted with that; otherwise
// the binary search could step past a key that is there.
int CompareWanted(const KeyView& stored, const std::u16string& wanted) noexcept
{
    const std::uint32_t wl = static_cast<std::uint32_t>(wanted.size());
    const std::uint32_t n = std::min(stored.length, wl);
    for (std::uint32_t i = 0; i < n; ++i) {
        const unsigned x = stored.At(i);
        const unsigned y = wanted[i];
        if (x != y)
            return x < y ? -1 : 1;
    }
    return stored.length == wl ? 0 : (stored.length < wl ? -1 : 1);
}

} // namespace

// ---- accessors ----------------------------------------------------------------------------

bool lyr_JsonToBool(const JsonValueWord& value)
{
    const unsigned type = value.type;
    LYR_ASSERT(type == JsonValue::Bool);
    return value.value == 1;
}

double lyr_JsonToDouble(const char* container, const JsonValueWord& value)
{
    const unsigned type = value.type;
    LYR_ASSERT(type == JsonValue::Double);
    // A small integer sits in the word itself. Any other number is eight bytes at an offset,
    // copied out with memcpy because the block aligns its parts to four bytes at most.
    if (value.latinOrIntValue)
        return value.IntValue();
    double d;
    std::memcpy(&d, container + value.value, sizeof d);
    return d;
}

String lyr_JsonLatinString(const char* container, const JsonValueWord& value)
{
    const unsigned type = value.type;
    const bool latinOrIntValue = value.latinOrIntValue;
    LYR_ASSERT(type == JsonValue::StringV && latinOrIntValue);
    const char* s = container + value.value;
    // The 8-bit form starts with a 16-bit length, so the characters begin two bytes in.
    return LatinToUtf8(s + 2, lyr_JsonLoad16(s));
}

String lyr_JsonUtf16String(const char* container, const JsonValueWord& value)
{
    const unsigned type = value.type;
    const bool latinOrIntValue = value.latinOrIntValue;
    LYR_ASSERT(type == JsonValue::StringV && !latinOrIntValue);
    const char* s = container + value.value;
    // The 16-bit form has a 32-bit length in units, not bytes, and the units begin four bytes in.
    return Utf16ToUtf8(s + 4, lyr_JsonLoad32(s));
}

const char* lyr_JsonContainerOf(const char* container, const JsonValueWord& value)
{
    const unsigned type = value.type;
    LYR_ASSERT(type == JsonValue::Array || type == JsonValue::Object);
    // The offset counts from the parent's header. Offsets inside the nested container count from
    // its own header, so the returned pointer is the base for the next step down.
    return container + value.value;
}

String lyr_JsonLatinKey(const char* entry)
{
    const JsonValueWord value = JsonValueWord::Decode(lyr_JsonLoad32(entry));
    LYR_ASSERT(value.latinKey);
    return LatinToUtf8(entry + 6, lyr_JsonLoad16(entry + 4));
}

String lyr_JsonUtf16Key(const char* entry)
{
    const JsonValueWord value = JsonValueWord::Decode(lyr_JsonLoad32(entry));
    LYR_ASSERT(!value.latinKey);
    return Utf16ToUtf8(entry + 8, lyr_JsonLoad32(entry + 4));
}

String lyr_JsonKey(const char* entry)
{
    return JsonValueWord::Decode(lyr_JsonLoad32(entry)).latinKey ? lyr_JsonLatinKey(entry)
                                                                 : lyr_JsonUtf16Key(entry);
}

int lyr_JsonFindMember(const JsonData* d, const char* o, const String& key)
{
    LYR_ASSERT(d);
    LYR_ASSERT(o);
    const JsonContainer c{o};
    // Converted once here, so that each probe of the search compares units without decoding UTF-8
    // again.
    const std::u16string wanted = ToUnits(key);
    // First member whose key is not less than the wanted one.
    std::uint32_t lo = 0;
    std::uint32_t hi = c.Count();
    while (lo < hi) {
        const std::uint32_t mid = lo + (hi - lo) / 2;
        // Keys before lo are less than the wanted one and keys from hi on are not. For a, c, e and
        // a wanted d: mid 1 is c, so lo becomes 2; mid 2 is e, so hi becomes 2; the entry at 2 is
        // not d and the result is -1.
        if (CompareWanted(KeyOfEntry(o + c.TableAt(mid)), wanted) < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    if (lo < c.Count() && CompareWanted(KeyOfEntry(o + c.TableAt(lo)), wanted) == 0)
        return static_cast<int>(lo);
    return -1;
}

JsonValue lyr_JsonMemberValue(JsonData* d, const char* o, int index)
{
    LYR_ASSERT(d);
    LYR_ASSERT(o);
    const JsonContainer c{o};
    if (index < 0 || static_cast<std::uint32_t>(index) >= c.Count())
        return JsonValue(JsonValue::Undefined);
    // An object's table holds offsets of entries, so the value word takes one more load. Its own
    // offset still counts from the object, not from the entry.
    return JsonAccess::MakeValue(d, o, lyr_JsonLoad32(o + c.TableAt(static_cast<std::uint32_t>(index))));
}

String lyr_JsonMemberKey(const JsonData* d, const char* o, int index)
{
    LYR_ASSERT(d);
    LYR_ASSERT(o);
    const JsonContainer c{o};
    // The sign is tested before the cast, as a negative index would turn into a huge unsigned one.
    // The empty result looks the same as a member whose key is empty.
    if (index < 0 || static_cast<std::uint32_t>(index) >= c.Count())
        return String();
    return lyr_JsonKey(o + c.TableAt(static_cast<std::uint32_t>(index)));
}

JsonValue lyr_JsonElement(JsonData* data, const char* array, int index)
{
    LYR_ASSERT(data);
    LYR_ASSERT(array);
    const JsonContainer c{array};
    if (index < 0 || static_cast<std::uint32_t>(index) >= c.Count())
        return JsonValue(JsonValue::Undefined);
    // Unlike an object's table, an array's table holds the value words themselves.
    return JsonAccess::MakeValue(data, array, c.TableAt(static_cast<std::uint32_t>(index)));
}

JsonObject JsonAccess::MakeObject(JsonData* d, const char* o) noexcept
{
    JsonObject view;
    // A reference is taken only along with both pointers, so an empty view has none to give back.
    if (d && o) {
        lyr_JsonRef(d);
        view.m_d = d;
        view.m_o = o;
    }
    return view;
}

JsonArray JsonAccess::MakeArray(JsonData* d, const char* a) noexcept
{
    JsonArray view;
    if (d && a) {
        lyr_JsonRef(d);
        view.m_d = d;
        view.m_a = a;
    }
    return view;
}

JsonDocument JsonAccess::MakeDocument(JsonData* adopted) noexcept
{
    JsonDocument doc;
    // Takes over the caller's reference without counting it again; another lyr_JsonRef here would
    // keep the block from ever being freed.
    doc.m_d = adopted;
    return doc;
}

// Scalars and strings are copied out and no longer depend on the block. Arrays and objects stay as
// pointers into it, so those values hold a reference.
JsonValue JsonAccess::MakeValue(JsonData* d, const char* container, std::uint32_t word)
{
    const JsonValueWord value = JsonValueWord::Decode(word);
    JsonValue v(static_cast<JsonValue::Type>(value.type));
    switch (value.type) {
    case JsonValue::Null:
        break;
    case JsonValue::Bool:
        v.m_payload.boolean = lyr_JsonToBool(value);
        break;
    case JsonValue::Double:
        v.m_payload.number = lyr_JsonToDouble(container, value);
        break;
    case JsonValue::StringV:
        v.m_string =
            value.latinOrIntValue ? lyr_JsonLatinString(container, value) : lyr_JsonUtf16String(container, value);
        break;
    case JsonValue::Array:
    case JsonValue::Object:
        v.m_payload.container = lyr_JsonContainerOf(container, value);
        lyr_JsonRef(d);
        v.m_d = d;
        break;
    default:
        // Types 6 and 7 are never written.
        v.m_type = JsonValue::Undefined;
        break;
    }
    return v;
}

} // namespace detail

// ---- scanner ------------------------------------------------------------------------------

namespace {

using detail::lyr_JsonStore16;
using detail::lyr_JsonStore32;

inline bool IsSpace(char c) noexcept
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

inline bool IsDigit(char c) noexcept
{
    return c >= '0' && c <= '9';
}

// Shifts the code left by 4 bits and adds the hexadecimal digit; false for any other character.
inline bool lyr_AddHexDigit(char c, unsigned* code) noexcept
{
    // For "00e9" the code goes through 0, 0, 14 and 233. A refused character leaves it unchanged.
    unsigned digit;
    if (c >= '0' && c <= '9')
        digit = static_cast<unsigned>(c - '0');
    else if (c >= 'a' && c <= 'f')
        digit = static_cast<unsigned>(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F')
        digit = static_cast<unsigned>(c - 'A' + 10);
    else
        return false;
    *code = (*code << 4) + digit;
    return true;
}

// What String::ToInt makes of "-?[0-9]*", limited to the inline range: true with the value when
// it reads an integer n with -2^25 < n < 2^25.
inline bool SmallInteger(const char* p, const char* end, int* out) noexcept
{
    const bool negative = p < end && *p == '-';
    if (negative)
        ++p;
    const std::ptrdiff_t digits = end - p;
    // Runs have no leading zeros, so nine digits are already out of range.
    if (digits <= 0 || digits > 8)
        return false;
    int n = 0;
    for (; p < end; ++p)
        n = n * 10 + (*p - '0');
    // Eight digits stay below 100,000,000, so the sum cannot overflow an int. 33554431 passes,
    // while 33554432 is 2^25 and is stored as a double.
    if (n >= (1 << 25))
        return false;
    *out = negative ? -n : n;
    return true;
}

// What String::ToDouble makes of the number text; the library's conversion decides every text
// the fast one does not take whole.
inline bool ToDouble(const char* p, const char* end, double* out)
{
    // Success alone is not enough, since from_chars stops at the first character that does not
    // fit: for "1e" it reads the 1 and leaves the e. Such text, and values out of range, go on to
    // the library's conversion.
    const std::from_chars_result r = std::from_chars(p, end, *out);
    if (r.ec == std::errc() && r.ptr == end)
        return true;
    bool ok = false;
    *out = String(p, static_cast<unsigned>(end - p)).ToDouble(&ok);
    return ok;
}

} // namespace

JsonScanner::~JsonScanner()
{
    // Frees the buffer of a refused text; after a successful Parse the pointer is null and nothing
    // happens.
    std::free(m_data);
}

void JsonScanner::SkipSpace() noexcept
{
    while (m_pos < m_end && IsSpace(*m_pos))
        ++m_pos;
}

// True when text is left after the space, which callers use to tell a wrong character from the end
// of the text.
bool JsonScanner::EatSpace() noexcept
{
    SkipSpace();
    return m_pos < m_end;
}

char JsonScanner::NextToken() noexcept
{
    SkipSpace();
    if (m_pos >= m_end)
        return 0;
    // The character is consumed even when it is no token, so an error reported afterwards has its
    // offset just behind it. The result 0 stands for both that case and the end of the text.
    const char c = *m_pos++;
    switch (c) {
    case '[':
    case ']':
    case '{':
    case '}':
    case ',':
    case ':':
        SkipSpace();
        return c;
    case '"':
        // Space after a quote belongs to the string and must not be skipped.
        return c;
    default:
        return 0;
    }
}

// Appends n bytes of unset space and returns their offset. Growing may move the buffer, so
// pointers into m_data taken before a call are not valid after it; callers keep offsets and add
// m_data again.
std::size_t JsonScanner::Reserve(std::size_t n) noexcept
{
    // Written as a subtraction so that a large n cannot wrap the sum; m_used never exceeds
    // m_limit.
    if (n > m_limit - m_used) {
        m_error = JsonParseError::DocumentTooLarge;
        return kNoSpace;
    }
    if (m_used + n >= m_capacity) {
        // Doubling keeps the number of copies low, and adding n makes one step enough. With 256
        // bytes of capacity, 250 used and 10 wanted, the new capacity is 522.
        const std::size_t capacity = std::min(2 * m_capacity + n, m_limit + 1);
        char* grown = static_cast<char*>(std::realloc(m_data, capacity));
        // A failed realloc leaves the old buffer in place, still held by m_data for the destructor
        // to free.
        if (!grown) {
            m_error = JsonParseError::DocumentTooLarge;
            return kNoSpace;
        }
        m_data = grown;
        m_capacity = capacity;
    }
    const std::size_t pos = m_used;
    m_used += n;
    return pos;
}

bool JsonScanner::Pad() noexcept
{
    // Zero bytes up to the next multiple of four: 13 used bytes give (4 - 1) & 3 = 3, and 16 give
    // 4 & 3 = 0.
    const std::size_t n = (4 - (m_used & 3u)) & 3u;
    if (n == 0)
        return true;
    const std::size_t pos = Reserve(n);
    if (pos == kNoSpace)
        return false;
    std::memset(m_data + pos, 0, n);
    return true;
}

detail::JsonData* JsonScanner::Parse(JsonParseError* error)
{
    bool ok = false;
    try {
        const std::size_t length = static_cast<std::size_t>(m_end - m_begin);
        // The text's length is a first guess at the block's size, with a floor for short texts.
        // Reserve grows it when the guess is too low.
        m_capacity = std::min(std::max<std::size_t>(length, 256), m_limit + 1);
        m_data = static_cast<char*>(std::malloc(m_capacity));
        if (!m_data) {
            m_capacity = 0;
            m_error = JsonParseError::DocumentTooLarge;
        } else {
            lyr_JsonStore32(m_data, detail::kJsonTag);
            lyr_JsonStore32(m_data + 4, detail::kJsonVersion);
            m_used = detail::kJsonHeaderSize;

            if (m_end - m_pos >= 4 && static_cast<unsigned char>(m_pos[0]) == 0xEF &&
                static_cast<unsigned char>(m_pos[1]) == 0xBB && static_cast<unsigned char>(m_pos[2]) == 0xBF)
                m_pos += 3;

            // The root has to be a container; a bare number, string or literal is refused here.
            const char token = NextToken();
            if (token == '[')
                ok = ParseArray();
            else if (token == '{')
                ok = ParseObject();
            else
                m_error = JsonParseError::IllegalValue;

            // Asked only after success, so that the code of an earlier error is not overwritten.
            if (ok && EatSpace()) {
                m_error = JsonParseError::TextAfterRoot;
                ok = false;
            }
        }
    } catch (const std::bad_alloc&) {
        // The temporary tables ran out of memory.
        m_error = JsonParseError::DocumentTooLarge;
        ok = false;
    }

    if (!ok) {
        if (error)
            *error = JsonParseError(static_cast<unsigned>(std::min<std::ptrdiff_t>(m_pos - m_begin, 0xFFFFFFFF)),
                                    m_error);
        return nullptr;
    }
    if (error)
        *error = JsonParseError();
    // m_data is still the scanner's at this point, so if this allocation fails the destructor
    // frees the buffer.
    auto* d = new (std::nothrow) detail::JsonData(m_data, static_cast<std::uint32_t>(m_used));
    if (!d) {
        if (error)
            *error = JsonParseError(static_cast<unsigned>(m_pos - m_begin), JsonParseError::DocumentTooLarge);
        return nullptr;
    }
    m_data = nullptr; // the block owns it now
    return d;
}

bool JsonScanner::ParseArray()
{
    // Each nested container is one more level of recursion, so this limit also bounds the call
    // stack. Failures leave m_depth and m_stack as they are, because the whole parse ends with
    // them.
    if (++m_depth > detail::kJsonMaxDepth)
        return Fail(JsonParseError::NestingTooDeep);
    // The header has to come before the contents, but its numbers are known only at the end, so
    // its space is reserved now and filled last.
    const std::size_t arrayOffset = Reserve(detail::kJsonContainerHeaderSize);
    if (arrayOffset == kNoSpace)
        return false;
    // All open containers share m_stack. The words from here on are this array's; a nested
    // container cuts the stack back to its own start before it returns.
    const std::size_t first = m_stack.size();

    if (!EatSpace())
        return Fail(JsonParseError::ArrayNotClosed);
    // An empty array is accepted only here. After a comma, ParseValue meets the "]" and reports
    // the missing value.
    if (*m_pos == ']') {
        NextToken();
    } else {
        for (;;) {
            std::uint32_t word;
            if (!ParseValue(&word, arrayOffset))
                return false;
            m_stack.push_back(word);
            const char token = NextToken();
            if (token == ']')
                break;
            // In "[1 2]" the 2 has been consumed and "]" remains, so the comma is missing; in "[1
            // 2" nothing remains, so the array is not closed.
            if (token != ',')
                return Fail(EatSpace() ? JsonParseError::CommaMissing : JsonParseError::ArrayNotClosed);
        }
    }

    const std::size_t count = m_stack.size() - first;
    std::uint32_t tableOffset = 0;
    if (count) {
        const std::size_t table = Reserve(4 * count);
        if (table == kNoSpace)
            return false;
        std::memcpy(m_data + table, m_stack.data() + first, 4 * count);
        tableOffset = static_cast<std::uint32_t>(table - arrayOffset);
    }
    // Formed only now, because the calls to Reserve above may have moved the buffer.
    char* header = m_data + arrayOffset;
    lyr_JsonStore32(header, static_cast<std::uint32_t>(m_used - arrayOffset));
    // The low bit tells the kind and the count sits above it: three elements are stored as 6 in an
    // array, three members as 7 in an object.
    lyr_JsonStore32(header + 4, static_cast<std::uint32_t>(count << 1));
    lyr_JsonStore32(header + 8, tableOffset);
    m_stack.resize(first);
    --m_depth;
    return true;
}

bool JsonScanner::ParseObject()
{
    if (++m_depth > detail::kJsonMaxDepth)
        return Fail(JsonParseError::NestingTooDeep);
    const std::size_t objectOffset = Reserve(detail::kJsonContainerHeaderSize);
    if (objectOffset == kNoSpace)
        return false;
    const std::size_t first = m_stack.size();

    // The quote is consumed here, so ParseMember starts on the first character of the key.
    char token = NextToken();
    while (token == '"') {
        // ParseMember puts its entry at the current end of the block, so the offset has to be
        // taken before the call.
        const auto entryOffset = static_cast<std::uint32_t>(m_used - objectOffset);
        if (!ParseMember(objectOffset))
            return false;
        m_stack.push_back(entryOffset);
        token = NextToken();
        if (token != ',')
            break;
        // After a comma, "}" has its own error. Anything else that is not a quote ends the loop
        // and is reported as an object that is not closed.
        token = NextToken();
        if (token == '}')
            return Fail(JsonParseError::ValueMissing);
    }
    if (token != '}')
        return Fail(JsonParseError::ObjectNotClosed);

    // Must run before the count is taken, since it removes repeated keys from the stack.
    SortMembers(objectOffset, first);
    const std::size_t count = m_stack.size() - first;
    std::uint32_t tableOffset = 0;
    if (count) {
        const std::size_t table = Reserve(4 * count);
        if (table == kNoSpace)
            return false;
        std::memcpy(m_data + table, m_stack.data() + first, 4 * count);
        tableOffset = static_cast<std::uint32_t>(table - objectOffset);
    }
    char* header = m_data + objectOffset;
    lyr_JsonStore32(header, static_cast<std::uint32_t>(m_used - objectOffset));
    lyr_JsonStore32(header + 4, static_cast<std::uint32_t>((count << 1) | 1u));
    lyr_JsonStore32(header + 8, tableOffset);
    m_stack.resize(first);
    --m_depth;
    return true;
}

// The table is sorted by key, and a repeated key keeps only its last member (the earlier entry
// stays in the block, unreferenced). Members were appended in text order; sorting stably once
// gives the same table as inserting each in turn, without quadratic time on unsorted keys.
void JsonScanner::SortMembers(std::size_t objectOffset, std::size_t first)
{
    if (m_stack.size() - first < 2)
        return;
    // A plain pointer will do here, as nothing is reserved while the members are sorted.
    const char* o = m_data + objectOffset;
    auto keyOf = [o](std::uint32_t offset) { return detail::KeyOfEntry(o + offset); };
    const auto begin = m_stack.begin() + static_cast<std::ptrdiff_t>(first);
    bool ordered = true;
    for (auto it = begin; it + 1 != m_stack.end(); ++it) {
        // Equal keys count as out of order too, so that an object with repeats does not leave
        // early and reaches the removal below.
        if (detail::CompareKeys(keyOf(*it), keyOf(*(it + 1))) >= 0) {
            ordered = false;
            break;
        }
    }
    if (ordered)
        return;
    std::stable_sort(begin, m_stack.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return detail::CompareKeys(keyOf(a), keyOf(b)) < 0; });
    // Keep the last of each run of equal keys.
    auto out = begin;
    for (auto it = begin; it != m_stack.end(); ++it) {
        // Members b, a, b sort to a, b, b with the two b in text order; the first b is skipped and
        // a and the later b stay.
        if (it + 1 != m_stack.end() && detail::CompareKeys(keyOf(*it), keyOf(*(it + 1))) == 0)
            continue;
        *out++ = *it;
    }
    m_stack.erase(out, m_stack.end());
}

bool JsonScanner::ParseMember(std::size_t objectOffset)
{
    // The value word comes first in the entry and the key right behind it, where KeyOfEntry looks
    // for it. The word is stored last, once the value is known.
    const std::size_t entry = Reserve(4);
    if (entry == kNoSpace)
        return false;
    bool latinKey = false;
    if (!ParseString(&latinKey))
        return false;
    if (NextToken() != ':')
        return Fail(JsonParseError::ColonMissing);
    std::uint32_t word;
    if (!ParseValue(&word, objectOffset))
        return false;
    // This is the latinKey bit. ParseValue knows nothing of the key, so the flag is added to its
    // finished word.
    if (latinKey)
        word |= 16u;
    lyr_JsonStore32(m_data + entry, word);
    return true;
}

// Expects leading space to be skipped already. Strings, containers and larger numbers are appended
// to the block, and the word gets their offset from baseOffset; literals and small integers fit in
// the word alone.
bool JsonScanner::ParseValue(std::uint32_t* word, std::size_t baseOffset)
{
    // The end of the text reads as no character: the number path reports it.
    const bool atEnd = m_pos >= m_end;
    const char c = atEnd ? '\0' : *m_pos++;
    detail::JsonValueWord value;
    switch (c) {
    case 'n':
        // Three letters are still due and one more character must follow, because a literal can
        // never end a text whose root is a container.
        if (m_end - m_pos < 4)
            return Fail(JsonParseError::IllegalValue);
        // The tests stop at the first wrong letter, which leaves the position just behind it for
        // the error offset.
        if (*m_pos++ == 'u' && *m_pos++ == 'l' && *m_pos++ == 'l') {
            value.type = JsonValue::Null;
            *word = value.Encode();
            return true;
        }
        return Fail(JsonParseError::IllegalValue);
    case 't':
        if (m_end - m_pos < 4)
            return Fail(JsonParseError::IllegalValue);
        if (*m_pos++ == 'r' && *m_pos++ == 'u' && *m_pos++ == 'e') {
            value.type = JsonValue::Bool;
            value.value = 1;
            *word = value.Encode();
            return true;
        }
        return Fail(JsonParseError::IllegalValue);
    case 'f':
        // Four letters are due here, and again one character after them.
        if (m_end - m_pos < 5)
            return Fail(JsonParseError::IllegalValue);
        if (*m_pos++ == 'a' && *m_pos++ == 'l' && *m_pos++ == 's' && *m_pos++ == 'e') {
            value.type = JsonValue::Bool;
            value.value = 0;
            *word = value.Encode();
            return true;
        }
        return Fail(JsonParseError::IllegalValue);
    case '"': {
        // Taken before the call, as the string will start at the present end of the block. It must
        // fit the word's value field.
        const std::size_t offset = m_used - baseOffset;
        if (offset >= detail::kJsonMaxOffset)
            return Fail(JsonParseError::DocumentTooLarge);
        bool latin = false;
        if (!ParseString(&latin))
            return false;
        value.type = JsonValue::StringV;
        value.latinOrIntValue = latin;
        value.value = static_cast<std::uint32_t>(offset);
        *word = value.Encode();
        return true;
    }
    case '[':
    case '{': {
        const std::size_t offset = m_used - baseOffset;
        if (offset >= detail::kJsonMaxOffset)
            return Fail(JsonParseError::DocumentTooLarge);
        if (!(c == '[' ? ParseArray() : ParseObject()))
            return false;
        value.type = c == '[' ? JsonValue::Array : JsonValue::Object;
        value.value = static_cast<std::uint32_t>(offset);
        *word = value.Encode();
        return true;
    }
    case ']':
        return Fail(JsonParseError::ValueMissing);
    default:
        // The character is given back so that the number is read from its first sign or digit. At
        // the end of the text none was taken.
        if (!atEnd)
            --m_pos;
        return ParseNumber(word, baseOffset);
    }
}

bool JsonScanner::ParseNumber(std::uint32_t* word, std::size_t baseOffset)
{
    const char* const start = m_pos;
    bool isInt = true;
    if (m_pos < m_end && *m_pos == '-')
        ++m_pos;
    // A leading zero stands alone. In "[012]" the value is 0, and the 1 after it is then refused
    // for want of a comma.
    if (m_pos < m_end && *m_pos == '0') {
        ++m_pos;
    } else {
        while (m_pos < m_end && IsDigit(*m_pos))
            ++m_pos;
    }
    if (m_pos < m_end && *m_pos == '.') {
        isInt = false;
        ++m_pos;
        while (m_pos < m_end && IsDigit(*m_pos))
            ++m_pos;
    }
    if (m_pos < m_end && (*m_pos == 'e' || *m_pos == 'E')) {
        isInt = false;
        ++m_pos;
        if (m_pos < m_end && (*m_pos == '-' || *m_pos == '+'))
            ++m_pos;
        while (m_pos < m_end && IsDigit(*m_pos))
            ++m_pos;
    }
    // The root's closing bracket has to follow, so a number that reaches the end of the text is
    // cut short.
    if (m_pos >= m_end)
        return Fail(JsonParseError::EndInsideNumber);

    detail::JsonValueWord value;
    value.type = JsonValue::Double;
    int n;
    if (isInt && SmallInteger(start, m_pos, &n)) {
        value.latinOrIntValue = true;
        // Keeps the low 27 bits in two's complement, so -5 is stored as 0x07FFFFFB; the flag set
        // above marks the field as a number, not an offset.
        value.value = static_cast<std::uint32_t>(n) & 0x07FFFFFFu;
        *word = value.Encode();
        return true;
    }
    double d;
    if (!ToDouble(start, m_pos, &d))
        return Fail(JsonParseError::IllegalNumber);
    // Eight bytes keep the block at a multiple of four, so no padding follows.
    const std::size_t pos = Reserve(sizeof d);
    if (pos == kNoSpace)
        return false;
    std::memcpy(m_data + pos, &d, sizeof d);
    if (m_used - baseOffset >= detail::kJsonMaxOffset)
        return Fail(JsonParseError::DocumentTooLarge);
    value.value = static_cast<std::uint32_t>(pos - baseOffset);
    *word = value.Encode();
    return true;
}

bool JsonScanner::ParseEscape(unsigned* ch) noexcept
{
    ++m_pos; // the backslash
    if (m_pos >= m_end)
        return Fail(JsonParseError::IllegalEscape);
    const auto e = static_cast<unsigned char>(*m_pos++);
    switch (e) {
    case '"':
        *ch = 0x22;
        return true;
    case '/':
        *ch = 0x2F;
        return true;
    case '\\':
        *ch = 0x5C;
        return true;
    case 'b':
        *ch = 0x08;
        return true;
    case 'f':
        *ch = 0x0C;
        return true;
    case 'n':
        *ch = 0x0A;
        return true;
    case 'r':
        *ch = 0x0D;
        return true;
    case 't':
        *ch = 0x09;
        return true;
    case 'u': {
        if (m_end - m_pos < 4)
            return Fail(JsonParseError::IllegalEscape);
        unsigned code = 0;
        for (int i = 0; i < 4; ++i) {
            if (!lyr_AddHexDigit(*m_pos++, &code))
                return Fail(JsonParseError::IllegalEscape);
        }
        *ch = code;
        return true;
    }
    default:
        // An unknown ASCII escape stands for its own character, so "\q" reads as q.
        if (e < 0x80) {
            *ch = e;
            return true;
        }
        // An escaped non-ASCII character stands for itself, whole, not for its first byte.
        --m_pos;
        return ScanUtf8(ch);
    }
}

// One UTF-8 character: F5-FF and 80-C1 start none; overlong forms, surrogates, values above
// 10FFFF and sequences cut short by the end of the text are refused with the position back on
// the sequence's first byte.
bool JsonScanner::ScanUtf8(unsigned* ch) noexcept
{
    const char* const start = m_pos;
    const char32_t c = zv::codepoint::DecodeUtf8(m_pos, m_end);
    if (c == zv::codepoint::kInvalid) {
        m_pos = start;
        return Fail(JsonParseError::IllegalUtf8);
    }
    *ch = static_cast<unsigned>(c);
    return true;
}

// Reads from behind the opening quote to behind the closing one and appends a length, the
// characters and padding. The 8-bit form is tried first as the smaller one; text it cannot hold is
// read again from the start as 16-bit units.
bool JsonScanner::ParseString(bool* latin1)
{
    const char* const start = m_pos;
    const std::size_t stringPos = Reserve(2);
    if (stringPos == kNoSpace)
        return false;

    // First pass: 8-bit form, given up at a code point above 255 or after 32,768 bytes of text.
    bool latin = true;
    while (m_pos < m_end) {
        // A run of plain ASCII is copied at once, as far as the 8-bit form may reach.
        const char* run = m_pos;
        // The second bound cannot go negative, as the loop is left once 0x8000 bytes are read. It
        // ends a run at 0x7FFF, and the next character is then read singly and meets the limit
        // test below.
        const char* const runEnd = m_pos + std::min<std::ptrdiff_t>(m_end - m_pos, 0x7FFF - (m_pos - start));
        while (run < runEnd && static_cast<unsigned char>(*run) < 0x80 && *run != '"' && *run != '\\')
            ++run;
        if (run > m_pos) {
            const auto n = static_cast<std::size_t>(run - m_pos);
            const std::size_t pos = Reserve(n);
            if (pos == kNoSpace)
                return false;
            std::memcpy(m_data + pos, m_pos, n);
            m_pos = run;
            continue;
        }
        const char c = *m_pos;
        if (c == '"')
            break;
        unsigned ch;
        if (static_cast<unsigned char>(c) < 0x80 && c != '\\') {
            ch = static_cast<unsigned char>(c);
            ++m_pos;
        } else if (c == '\\') {
            if (!ParseEscape(&ch))
                return false;
        } else if (!ScanUtf8(&ch)) {
            return false;
        }
        if (ch > 0xFF || m_pos - start >= 0x8000) {
            latin = false;
            break;
        }
        const std::size_t pos = Reserve(1);
        if (pos == kNoSpace)
            return false;
        m_data[pos] = static_cast<char>(ch);
    }
    if (m_pos < m_end)
        ++m_pos;
    // A quote that ends the text is refused too, since the enclosing container is still open.
    if (m_pos >= m_end)
        return Fail(JsonParseError::StringNotClosed);

    if (latin) {
        // The two bytes of the length field are not counted. "abc" takes 2 + 3 = 5 bytes, stores
        // 3, and is padded to 8.
        lyr_JsonStore16(m_data + stringPos, static_cast<std::uint16_t>(m_used - stringPos - 2));
        *latin1 = true;
        return Pad();
    }

    // Second pass: 16-bit form from the opening quote again.
    m_pos = start;
    // Gives up what the first pass wrote, so the longer length field and the units overwrite it.
    m_used = stringPos;
    const std::size_t lengthPos = Reserve(4);
    if (lengthPos == kNoSpace)
        return false;
    while (m_pos < m_end && *m_pos != '"') {
        unsigned ch;
        if (*m_pos == '\\') {
            if (!ParseEscape(&ch))
                return false;
        } else if (!ScanUtf8(&ch)) {
            return false;
        }
        // Such a character takes two units and counts as two in the stored length, using the same
        // split as ToUnits.
        if (ch > 0xFFFF) {
            const std::size_t pos = Reserve(4);
            if (pos == kNoSpace)
                return false;
            lyr_JsonStore16(m_data + pos, static_cast<std::uint16_t>((ch >> 10) + 0xD7C0));
            lyr_JsonStore16(m_data + pos + 2, static_cast<std::uint16_t>((ch & 0x3FF) | 0xDC00));
        } else {
            const std::size_t pos = Reserve(2);
            if (pos == kNoSpace)
                return false;
            lyr_JsonStore16(m_data + pos, static_cast<std::uint16_t>(ch));
        }
    }
    if (m_pos < m_end)
        ++m_pos;
    if (m_pos >= m_end)
        return Fail(JsonParseError::StringNotClosed);
    // Bytes behind the four-byte length field, halved to units: two units take 4 bytes and store
    // 2.
    lyr_JsonStore32(m_data + lengthPos, static_cast<std::uint32_t>((m_used - lengthPos - 4) / 2));
    *latin1 = false;
    return Pad();
}

} // namespace LYR
