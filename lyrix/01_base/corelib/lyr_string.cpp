/*
 * Implements a byte string holding zero-terminated UTF-8 text, a UTF-16 companion and a plain byte
 * array with its own search. In String, appends, inserts and range edits meet in one raw Replace,
 * which shifts the tail and leaves growth to Resize. Numbers, code points and converted wide text
 * are first written to a small buffer or a temporary, then appended or assigned. A String with
 * capacity 0 owns no buffer, and code here must neither write to nor free what it points to.
 * CharArray keeps its terminator inside its vector, so its size is one less than the vector's.
 */
#include "corelib/lyr_string.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <locale>
#include <sstream>
#include <stdexcept>
#include <string>

#include "corelib/lyr_global.h"

#include <zv/codepoint.h>

namespace LYR {

char String::m_endZero = 0;
const String String::EMPTY;

namespace {

const unsigned kMaxLength = 0xFFFFFFFEu; // the terminator must still fit in a 32-bit capacity

// Changes the ASCII capitals and nothing else. Bytes from 0x80 pass through, so folding cannot
// damage a multi-byte UTF-8 sequence, but accented letters keep their case.
inline unsigned char AsciiLower(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

inline unsigned char AsciiUpper(unsigned char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - ('a' - 'A')) : c;
}

inline bool BytesEqual(char a, char b, bool caseSensitive)
{
    if (caseSensitive)
        return a == b;
    return AsciiLower(static_cast<unsigned char>(a)) == AsciiLower(static_cast<unsigned char>(b));
}

// Reads n bytes on both sides, so callers check the lengths first. Zero bytes compare like any
// other byte and do not end the comparison.
bool RangeEqual(const char* a, const char* b, unsigned n, bool caseSensitive)
{
    if (caseSensitive)
        return std::memcmp(a, b, n) == 0;
    for (unsigned i = 0; i < n; ++i) {
        if (!BytesEqual(a[i], b[i], false))
            return false;
    }
    return true;
}

// Takes 64 bits so that a caller can pass a sum that no longer fits in 32 bits and have it
// rejected before it is narrowed.
unsigned CheckedLength(unsigned long long n)
{
    if (n > kMaxLength)
        throw std::length_error("LYR::String: text too long");
    return static_cast<unsigned>(n);
}

// Number texts: formatted without the process locale, so the decimal separator is always a point.
struct NumberText {
    // Large enough for the numbers formatted here: a 64-bit integer needs at most 20 decimal
    // characters and a double with 15 digits fewer than 30. The to_chars callers therefore go
    // straight to the end pointer without looking at the error code.
    char buf[128];
    unsigned len = 0;
};

template <typename T>
NumberText FormatInteger(T value, int base = 10)
{
    NumberText t;
    auto r = std::to_chars(t.buf, t.buf + sizeof(t.buf), value, base);
    // to_chars writes no terminator, so the length comes from the returned end pointer and the
    // text must be used together with len.
    t.len = static_cast<unsigned>(r.ptr - t.buf);
    return t;
}

// As printf "%.<precision>g".
NumberText FormatDouble(double value, int precision)
{
    NumberText t;
    // The general form drops trailing zeros and turns to an exponent for large or tiny values:
    // with precision 6, 0.5 gives "0.5" and 1234567 gives "1.23457e+06".
    auto r = std::to_chars(t.buf, t.buf + sizeof(t.buf), value, std::chars_format::general, precision);
    t.len = static_cast<unsigned>(r.ptr - t.buf);
    return t;
}

// The C library's own pointer form (it does not depend on the locale).
NumberText FormatPointer(const void* p)
{
    NumberText t;
    const int n = std::snprintf(t.buf, sizeof(t.buf), "%p", p);
    // snprintf returns the length it wanted, which may exceed the buffer, or a negative value on
    // failure. The first is cut to the 127 characters that can be there, the second becomes an
    // empty text.
    t.len = n > 0 ? static_cast<unsigned>(std::min<int>(n, sizeof(t.buf) - 1)) : 0u;
    return t;
}

// Skips leading white space and ignores whatever follows the number, so "  42px" read as an int
// gives 42. On failure, which includes a value out of range for T, the caller's value is left
// alone.
template <typename T>
bool ReadNumber(const char* text, T& value)
{
    // The outer braces matter: with parentheses this line would declare a function instead of a
    // stream.
    std::istringstream in{std::string(text)};
    // The classic locale fixes the point as decimal separator and allows no digit grouping,
    // matching what the formatters above write.
    in.imbue(std::locale::classic());
    T v{};
    in >> v;
    if (in.fail())
        return false;
    value = v;
    return true;
}

// What malformed text decodes to, and what encoders write for a value that is no code point.
constexpr unsigned kReplacement = '?';

inline bool IsContinuation(char c)
{
    return zv::codepoint::IsContinuation(static_cast<unsigned char>(c));
}

// wchar_t is UTF-32 here. A surrogate pair that slipped into it is still joined;
// lone surrogates and values beyond Unicode become '?'.
unsigned DecodeUTF32(const wchar_t*& src)
{
    namespace cp = zv::codepoint;
    // The caller must make sure that src is not at the terminator, since one unit is consumed
    // without a check.
    const auto u = static_cast<char32_t>(*src++);
    if (cp::IsHighSurrogate(u)) {
        // Reading one unit ahead stays inside the text because at worst it is the terminator,
        // which is no low surrogate and so is not consumed. The pair 0xD83D 0xDE00 is joined to
        // 0x1F600.
        const auto next = static_cast<char32_t>(*src);
        if (cp::IsLowSurrogate(next)) {
            ++src;
            return cp::JoinSurrogates(u, next);
        }
        return kReplacement;
    }
    return cp::IsScalar(u) ? u : kReplacement;
}

} // namespace

// -----------------------------------------------------------------------------------------------------------------
// Construction, assignment, destruction

String::String(const String& other) : String()
{
    // The delegated String() has already completed the object, so if Assign throws, the destructor
    // still runs on a valid empty string.
    Assign(other.m_buffer, other.m_length);
}

// The fresh empty state goes to other, which stays usable after the move.
String::String(String&& other) noexcept : String()
{
    Swap(other);
}

// A null pointer counts as length 0 and gives an empty string without an allocation.
String::String(const char* text) : String()
{
    Assign(text, CStringLength(text));
}

String::String(char* text) : String(static_cast<const char*>(text)) {}

// Takes exactly len bytes, zero bytes included, and needs no terminator in the source. A null text
// gives an empty string whatever len says.
String::String(const char* text, unsigned len) : String()
{
    if (text)
        Assign(text, len);
}

String::String(char c) : String()
{
    Resize(1);
    m_buffer[0] = c;
}

String::String(char c, unsigned count) : String()
{
    // Resize(0) allocates nothing on a new string, which is why the fill below is skipped for a
    // count of 0.
    Resize(count);
    if (count)
        std::memset(m_buffer, static_cast<unsigned char>(c), count);
}

// Stamps out one constructor for each integer type listed below. The digits are built on the stack
// and copied once, so the value -42 becomes a text of length 3.
#define LYR_STRING_FROM_INTEGER(T)                                                                                 \
    String::String(T value) : String()                                                                             \
    {                                                                                                              \
        const NumberText t = FormatInteger(value);                                                                 \
        Assign(t.buf, t.len);                                                                                      \
    }

LYR_STRING_FROM_INTEGER(short)
LYR_STRING_FROM_INTEGER(int)
LYR_STRING_FROM_INTEGER(unsigned short)
LYR_STRING_FROM_INTEGER(unsigned int)
LYR_STRING_FROM_INTEGER(long)
LYR_STRING_FROM_INTEGER(unsigned long)
LYR_STRING_FROM_INTEGER(long long)
LYR_STRING_FROM_INTEGER(unsigned long long)

#undef LYR_STRING_FROM_INTEGER

String::String(float value) : String()
{
    // Six digits hide the noise that widening a float brings in: 0.1f as a double would print as
    // 0.100000001490116 with the 15 digits used for doubles, but prints as 0.1 here.
    const NumberText t = FormatDouble(static_cast<double>(value), 6);
    Assign(t.buf, t.len);
}

String::String(double value) : String()
{
    const NumberText t = FormatDouble(value, 15);
    Assign(t.buf, t.len);
}

String::String(bool value) : String(value ? "true" : "false") {}

String::String(const char16_t* text) : String()
{
    SetUTF8FromWChar(text);
}

String::String(const wchar_t* text) : String()
{
    SetUTF8FromWChar(text);
}

String::String(wchar_t* text) : String(static_cast<const wchar_t*>(text)) {}

String::String(const WString& text) : String()
{
    const char16_t* p = text.c_str();
    if (!p)
        return;
    // The loop runs to the stored length and not to the first zero unit, unlike the constructors
    // that take a plain wide pointer.
    const char16_t* end = p + text.Length();
    while (p < end)
        AppendUTF8(DecodeUTF16(p));
}

String::~String()
{
    // Capacity 0 marks a buffer that this object does not own, so it must not be deleted.
    if (m_capacity)
        delete[] m_buffer;
}

String& String::operator=(const String& other)
{
    if (this != &other)
        Assign(other.m_buffer, other.m_length);
    return *this;
}

String& String::operator=(String&& other) noexcept
{
    if (this != &other) {
        // The other string has no buffer to hand over, so it is empty. Clearing is enough and
        // spares a later allocation here.
        if (other.m_capacity == 0) {
            Clear(); // a string keeps its buffer once it has one
            return *this;
        }
        // Two steps settle ownership: tmp takes the other's buffer and leaves it empty, then the
        // swap gives tmp our old buffer, which is freed when tmp goes out of scope.
        String tmp(std::move(other));
        Swap(tmp);
    }
    return *this;
}

String& String::operator=(const char* text)
{
    Assign(text, CStringLength(text));
    return *this;
}

void String::Assign(const char* text, unsigned len)
{
    // Text inside our own buffer would be cut or freed by Resize before it is copied. Assigning
    // "cdef" out of "abcdef" would put the new terminator at index 4, over the 'e' still to be
    // read. The copy lies elsewhere, so the nested call does not come back here.
    if (OwnsPointer(text)) {
        String copy(text, len);
        Assign(copy.m_buffer, copy.m_length);
        return;
    }
    // The sum is formed in 64 bits; in 32 bits a len of 0xFFFFFFFF would wrap to 0 and look as if
    // it fitted.
    if (m_capacity < static_cast<unsigned long long>(len) + 1) {
        // Grow from empty so no old byte is copied for nothing; a failed
        // allocation must still leave the old text in place.
        const unsigned oldLength = m_length;
        m_length = 0;
        try {
            Resize(len);
        } catch (...) {
            // Resize throws before it touches the buffer or the capacity, so putting the length
            // back restores the whole string.
            m_length = oldLength;
            throw;
        }
    } else {
        Resize(len);
    }
    CopyChars(m_buffer, text, len);
}

// -----------------------------------------------------------------------------------------------------------------
// Size and storage

void String::Resize(unsigned n)
{
    // Sets the length and the terminator, growing the buffer if needed. Bytes added by a longer n
    // are not initialised, so the caller must write them; a shorter n keeps the capacity. The
    // check limits n to 0xFFFFFFFE, so adding 1 cannot wrap.
    const unsigned need = CheckedLength(n) + 1;
    if (m_capacity == 0) {
        // An empty string without a buffer stays that way, so default construction and clearing
        // cost no allocation.
        if (n == 0)
            return;
        const unsigned capacity = std::max(need, MIN_CAPACITY);
        m_buffer = new char[capacity];
        m_capacity = capacity;
    } else if (m_capacity < need) {
        unsigned long long capacity = m_capacity;
        // Grows by about half each round, so repeated appends do not reallocate every time:
        // capacity 16 with a need of 40 goes 24, 36, 54. The added 1 matters for capacity 1, which
        // Compact can leave behind: without it the step would be 0 and the loop would not end.
        while (capacity < need)
            capacity += (capacity + 1) / 2;
        // The last growth step may overshoot 32 bits. The cap is still at least need, because need
        // itself cannot exceed it.
        capacity = std::min<unsigned long long>(capacity, kMaxLength + 1ull);
        // Allocated before the old buffer is released, so a failure leaves the string unchanged.
        char* buffer = new char[capacity];
        CopyChars(buffer, m_buffer, m_length);
        delete[] m_buffer;
        m_buffer = buffer;
        m_capacity = static_cast<unsigned>(capacity);
    }
    m_buffer[n] = 0;
    m_length = n;
}

void String::Reserve(unsigned n)
{
    // Here n counts bytes of storage, terminator included, unlike the n of Resize. It may also
    // shrink the buffer, but not below the current text: Reserve(0) on a text of 5 bytes leaves
    // exactly 6.
    const unsigned capacity = std::max(n, m_length + 1);
    if (capacity == m_capacity)
        return;
    char* buffer = new char[capacity];
    CopyChars(buffer, m_buffer, m_length);
    buffer[m_length] = 0;
    if (m_capacity)
        delete[] m_buffer;
    m_buffer = buffer;
    m_capacity = capacity;
}

void String::Compact()
{
    // A string without a buffer has capacity 0 and fails this test, so compacting it does not
    // allocate.
    if (m_capacity > m_length + 1)
        Reserve(m_length + 1);
}

void String::Clear()
{
    // Without an own buffer the string is already empty and there is nothing it may write to.
    // Otherwise the buffer is kept for reuse.
    if (m_capacity) {
        m_buffer[0] = 0;
        m_length = 0;
    }
}

void String::Swap(String& other) noexcept
{
    std::swap(m_length, other.m_length);
    std::swap(m_capacity, other.m_capacity);
    std::swap(m_buffer, other.m_buffer);
}

char& String::At(unsigned index)
{
    // The terminator at index m_length is not a valid index here or in the operators below.
    LYR_ASSERT(index < m_length);
    return m_buffer[index];
}

const char& String::At(unsigned index) const
{
    LYR_ASSERT(index < m_length);
    return m_buffer[index];
}

char& String::operator[](unsigned index)
{
    LYR_ASSERT(index < m_length);
    return m_buffer[index];
}

const char& String::operator[](unsigned index) const
{
    LYR_ASSERT(index < m_length);
    return m_buffer[index];
}

unsigned String::CStringLength(const char* text)
{
    return text ? CheckedLength(std::strlen(text)) : 0;
}

void String::CopyChars(char* target, const char* source, unsigned n)
{
    // The source may be null when n is 0, and memcpy does not allow a null pointer even for zero
    // bytes.
    if (n)
        std::memcpy(target, source, n);
}

void String::MoveRange(unsigned to, unsigned from, unsigned n)
{
    // Source and target usually overlap when a tail is shifted, so this has to be memmove.
    if (n)
        std::memmove(m_buffer + to, m_buffer + from, n);
}

bool String::OwnsPointer(const char* p) const
{
    if (!m_capacity || !p)
        return false;
    // Compared as integers because ordering pointers from different objects has no specified
    // result. The range covers the whole capacity, so spare bytes behind the text count as owned
    // too.
    const auto addr = reinterpret_cast<std::uintptr_t>(p);
    const auto begin = reinterpret_cast<std::uintptr_t>(m_buffer);
    return addr >= begin && addr < begin + m_capacity;
}

void String::Replace(unsigned pos, unsigned count, const char* source, unsigned n)
{
    // The core of the edits: replaces count bytes at pos by n bytes from source. It does not check
    // the range; the caller must ensure that pos + count is at most m_length. The source may be
    // null when n is 0.
    const unsigned oldLength = m_length;
    const unsigned newLength = CheckedLength(static_cast<unsigned long long>(oldLength) - count + n);
    if (n && OwnsPointer(source)) {
        // Text taken from this string is used as it was before the edit.
        const String copy(source, n);
        Replace(pos, count, copy.m_buffer, n);
        return;
    }
    // Taken from the old length, since Resize changes m_length below.
    const unsigned tail = oldLength - pos - count;
    // The order depends on the direction. When growing, the room must exist before the tail moves
    // into it. When shrinking, the tail must move first, because Resize writes the terminator:
    // replacing "bcd" by "X" in "abcdef" gives length 4, and a zero at index 4 would wipe out the
    // 'e' before it is moved. Equal lengths need neither step.
    if (n > count) {
        Resize(newLength);
        MoveRange(pos + n, pos + count, tail);
    } else if (n < count) {
        MoveRange(pos + n, pos + count, tail);
        Resize(newLength);
    }
    CopyChars(m_buffer + pos, source, n);
}

// -----------------------------------------------------------------------------------------------------------------
// Appending

String& String::Append(const String& text)
{
    // Appending a string to itself works, since Replace notices that the source lies in its own
    // buffer and copies it first.
    return Append(text.m_buffer, text.m_length);
}

String& String::Append(const char* text)
{
    return text ? Append(text, CStringLength(text)) : *this;
}

String& String::Append(const char* text, unsigned len)
{
    // Appending nothing returns early, so it does not allocate a buffer.
    if (!text || !len)
        return *this;
    // An append is a replacement of zero bytes at the end, so growth and overlapping sources are
    // handled there.
    Replace(m_length, 0, text, len);
    return *this;
}

String& String::Append(char c)
{
    // The parameter is a copy outside the buffer, so the address stays valid even if the character
    // came from this string and the buffer is reallocated.
    return Append(&c, 1);
}

String& String::operator+=(const String& text)
{
    return Append(text);
}

String& String::operator+=(const char* text)
{
    return Append(text);
}

String& String::operator+=(char c)
{
    return Append(c);
}

String& String::operator+=(bool value)
{
    return Append(value ? "true" : "false");
}

#define LYR_STRING_APPEND_INTEGER(T)                                                                               \
    String& String::operator+=(T value)                                                                            \
    {                                                                                                              \
        const NumberText t = FormatInteger(value);                                                                 \
        return Append(t.buf, t.len);                                                                               \
    }

LYR_STRING_APPEND_INTEGER(short)
LYR_STRING_APPEND_INTEGER(unsigned short)
LYR_STRING_APPEND_INTEGER(int)
LYR_STRING_APPEND_INTEGER(unsigned int)
LYR_STRING_APPEND_INTEGER(long)
LYR_STRING_APPEND_INTEGER(unsigned long)
LYR_STRING_APPEND_INTEGER(long long)
LYR_STRING_APPEND_INTEGER(unsigned long long)

#undef LYR_STRING_APPEND_INTEGER

String& String::operator+=(float value)
{
    const NumberText t = FormatDouble(static_cast<double>(value), 6);
    return Append(t.buf, t.len);
}

String String::operator+(const String& text) const
{
    String result(*this);
    result.Append(text);
    return result;
}

String String::operator+(const char* text) const
{
    String result(*this);
    result.Append(text);
    return result;
}

String& String::AppendUTF8(unsigned codePoint)
{
    // UTF-8 needs at most 4 bytes for a code point, so 8 leave room to spare.
    char buf[8];
    char* p = buf;
    EncodeUTF8(p, codePoint);
    return Append(buf, static_cast<unsigned>(p - buf));
}

String& String::AppendWithFormat(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    // va_end has to run in the function that called va_start, also when an allocation or the
    // length check throws on the way.
    try {
        AppendWithFormatArgs(format, args);
    } catch (...) {
        va_end(args);
        throw;
    }
    va_end(args);
    return *this;
}

namespace {

// Appends the formatted text to out; nothing it reads may lie in out.
void FormatInto(String& out, const char* format, va_list args)
{
    const char* p = format;
    while (*p) {
        const char* run = p;
        // Plain text between directives is collected and appended as one block instead of byte by
        // byte.
        while (*p && *p != '%')
            ++p;
        out.Append(run, static_cast<unsigned>(p - run));
        if (!*p)
            break;
        // The byte after '%' can be read without a check, because at worst it is the terminator.
        const char directive = p[1];
        if (!directive)
            break; // a lone '%' at the end is dropped
        p += 2;
        // A directive is exactly one letter, with no width, precision or flags. An unknown one
        // takes no argument, so "%5d" drops "%5", prints a literal "d" and leaves the integer for
        // the next directive.
        switch (directive) {
        case '%':
            out.Append('%');
            break;
        case 'c':
            // Variable arguments promote char to int, so it must be fetched as int and narrowed
            // afterwards.
            out.Append(static_cast<char>(va_arg(args, int)));
            break;
        case 'd':
        case 'i':
            out += va_arg(args, int);
            break;
        case 'u':
        case 'l': // 32-bit on the platform this format language was made for
            out += va_arg(args, unsigned int);
            break;
        case 'x': {
            // Lower-case digits without a prefix: 255 gives "ff".
            const NumberText t = FormatInteger(va_arg(args, unsigned int), 16);
            out.Append(t.buf, t.len);
            break;
        }
        case 'p': {
            const NumberText t = FormatPointer(va_arg(args, void*));
            out.Append(t.buf, t.len);
            break;
        }
        case 'f': {
            // Uses the shortest-looking general form with 15 digits and not six fixed decimals, so
            // 0.5 prints as "0.5".
            const NumberText t = FormatDouble(va_arg(args, double), 15);
            out.Append(t.buf, t.len);
            break;
        }
        case 's':
            // A null pointer appends nothing, because Append ignores it.
            out.Append(va_arg(args, const char*));
            break;
        default:
            break; // unknown directive: both characters are dropped
        }
    }
}

} // namespace

String& String::AppendWithFormatArgs(const char* format, va_list args)
{
    if (!format)
        return *this;
    // The format and the "%s" texts may lie in this string: build the text aside, so they are
    // read as they were before the call and never from a buffer that growth has freed.
    String out;
    // args is used up by this call; the caller may do no more than end it. If formatting throws,
    // this string has not been touched yet.
    FormatInto(out, format, args);
    return Append(out);
}

// -----------------------------------------------------------------------------------------------------------------
// Editing

void String::Insert(unsigned pos, const String& text)
{
    // A position behind the end is pulled back to the end, so such an insert becomes an append.
    Replace(std::min(pos, m_length), 0, text.m_buffer, text.m_length);
}

void String::Insert(unsigned pos, char c)
{
    Replace(std::min(pos, m_length), 0, &c, 1);
}

void String::Erase(unsigned pos, unsigned count)
{
    // A range that does not fit is ignored as a whole and not clipped: erasing 5 bytes at 1 from
    // "abc" changes nothing. The 64-bit sum keeps a huge count from wrapping into range.
    if (static_cast<unsigned long long>(pos) + count <= m_length)
        Replace(pos, count, nullptr, 0);
}

void String::Replace(unsigned pos, unsigned count, const String& text)
{
    if (static_cast<unsigned long long>(pos) + count <= m_length)
        Replace(pos, count, text.m_buffer, text.m_length);
}

void String::Replace(unsigned pos, unsigned count, const char* text)
{
    // The length is measured before anything moves, so text may point into this string. A null
    // text simply removes the range.
    if (static_cast<unsigned long long>(pos) + count <= m_length)
        Replace(pos, count, text, CStringLength(text));
}

void String::Replace(const String& from, const String& to, bool caseSensitive)
{
    if (from.IsEmpty())
        return;
    // The first search comes before any copying, so a text without a match is left alone at no
    // cost in memory.
    unsigned found = Find(from, 0, caseSensitive);
    if (found == NPOS)
        return;
    // Built aside: the arguments may be this string itself, and replaced text is never searched again.
    String result;
    // Marks the end of the last replaced match. Searching resumes there, so matches do not
    // overlap: replacing "aa" by "b" in "aaa" gives "ba".
    unsigned done = 0;
    while (found != NPOS) {
        result.Append(m_buffer + done, found - done);
        result.Append(to);
        done = found + from.m_length;
        found = Find(from, done, caseSensitive);
    }
    result.Append(m_buffer + done, m_length - done);
    Assign(result.m_buffer, result.m_length);
}

void String::Replace(char from, char to, bool caseSensitive)
{
    for (unsigned i = 0; i < m_length; ++i) {
        if (BytesEqual(m_buffer[i], from, caseSensitive))
            m_buffer[i] = to;
    }
}

String String::Replaced(const String& from, const String& to, bool caseSensitive) const
{
    String result(*this);
    result.Replace(from, to, caseSensitive);
    return result;
}

String String::Replaced(char from, char to, bool caseSensitive) const
{
    String result(*this);
    result.Replace(from, to, caseSensitive);
    return result;
}

void String::Remove(char c)
{
    // Closes the gaps in one pass. The write index never overtakes the read index, so no byte is
    // lost before it is looked at.
    unsigned out = 0;
    for (unsigned i = 0; i < m_length; ++i) {
        if (m_buffer[i] != c)
            m_buffer[out++] = m_buffer[i];
    }
    // Writing the terminator just when something was removed also keeps a string without an own
    // buffer untouched.
    if (out != m_length) {
        m_length = out;
        m_buffer[out] = 0;
    }
}

namespace {

// Offset of an iterator inside [begin, begin + length], or NPOS when it points elsewhere.
unsigned OffsetOf(const char* begin, unsigned length, const char* p)
{
    // Integer comparison also gives a usable answer for iterators into another string. The end
    // position counts as inside.
    const auto addr = reinterpret_cast<std::uintptr_t>(p);
    const auto b = reinterpret_cast<std::uintptr_t>(begin);
    if (addr < b || addr > b + length)
        return String::NPOS;
    return static_cast<unsigned>(addr - b);
}

} // namespace

String::Iterator String::Insert(const Iterator& pos, char c)
{
    // An iterator that does not point into this string yields NPOS, which the minimum turns into
    // an insert at the end.
    const unsigned off = std::min(OffsetOf(m_buffer, m_length, pos.GetPtr()), m_length);
    Replace(off, 0, &c, 1);
    // Built from the offset after the edit, because Replace may have moved the text to a new
    // buffer and left older iterators dangling.
    return Iterator(m_buffer + off);
}

String::Iterator String::Insert(const Iterator& pos, const String& text)
{
    const unsigned off = std::min(OffsetOf(m_buffer, m_length, pos.GetPtr()), m_length);
    Replace(off, 0, text.m_buffer, text.m_length);
    return Iterator(m_buffer + off);
}

String::Iterator String::Insert(const Iterator& pos, const Iterator& first, const Iterator& last)
{
    const unsigned off = std::min(OffsetOf(m_buffer, m_length, pos.GetPtr()), m_length);
    // An empty or reversed range inserts nothing. Both iterators must belong to one text, which
    // may be this one, since Replace copies overlapping sources.
    const std::ptrdiff_t n = last - first;
    if (n > 0)
        Replace(off, 0, first.GetPtr(), CheckedLength(static_cast<unsigned long long>(n)));
    return Iterator(m_buffer + off);
}

String::Iterator String::Erase(const Iterator& pos)
{
    return Erase(pos, pos + 1);
}

String::Iterator String::Erase(const Iterator& first, const Iterator& last)
{
    const unsigned a = OffsetOf(m_buffer, m_length, first.GetPtr());
    const unsigned b = OffsetOf(m_buffer, m_length, last.GetPtr());
    // Nothing can be erased at the end, so End() comes back and the text stays as it was.
    if (a == NPOS || a >= m_length)
        return End();
    // A last iterator that is foreign or lies before first leaves the text unchanged; the result
    // then still names first. After an erase the same offset names the byte that followed the
    // range.
    if (b != NPOS && a <= b)
        Replace(a, b - a, nullptr, 0);
    return Iterator(m_buffer + a);
}

String::Iterator String::Replace(const Iterator& first, const Iterator& last, const String& text)
{
    const unsigned a = OffsetOf(m_buffer, m_length, first.GetPtr());
    const unsigned b = OffsetOf(m_buffer, m_length, last.GetPtr());
    if (a == NPOS || a >= m_length)
        return End();
    if (b != NPOS && a <= b)
        Replace(a, b - a, text.m_buffer, text.m_length);
    return Iterator(m_buffer + a);
}

// -----------------------------------------------------------------------------------------------------------------
// Searching and comparing

unsigned String::Find(const String& text, unsigned pos, bool caseSensitive) const
{
    const unsigned n = text.m_length;
    // The order of the tests matters: m_length - n may be formed only once n is known not to
    // exceed m_length. An empty text is not found anywhere.
    if (n == 0 || n > m_length || pos > m_length - n)
        return NPOS;
    const char first = text.m_buffer[0];
    for (unsigned p = pos; p <= m_length - n; ++p) {
        // Comparing the first byte here spares a call for the many positions that cannot match.
        if (BytesEqual(m_buffer[p], first, caseSensitive) &&
            RangeEqual(m_buffer + p + 1, text.m_buffer + 1, n - 1, caseSensitive))
            return p;
    }
    return NPOS;
}

unsigned String::Find(char c, unsigned pos, bool caseSensitive) const
{
    for (unsigned p = pos; p < m_length; ++p) {
        if (BytesEqual(m_buffer[p], c, caseSensitive))
            return p;
    }
    return NPOS;
}

unsigned String::FindLast(const String& text, unsigned pos, bool caseSensitive) const
{
    const unsigned n = text.m_length;
    if (n == 0 || n > m_length)
        return NPOS;
    // pos is the highest start to try, cut to the last one where the text still fits. The
    // decrement inside the condition lets an unsigned counter reach 0 and stop: for "abc" in
    // "abcabc", pos 2 tries 2, 1, 0 and finds 0, while a large pos starts at 3 and hits at once.
    for (unsigned p = std::min(pos, m_length - n) + 1; p-- > 0;) {
        if (RangeEqual(m_buffer + p, text.m_buffer, n, caseSensitive))
            return p;
    }
    return NPOS;
}

unsigned String::FindLast(char c, unsigned pos, bool caseSensitive) const
{
    // Needed before the subtraction below, which would wrap on an empty string.
    if (m_length == 0)
        return NPOS;
    for (unsigned p = std::min(pos, m_length - 1) + 1; p-- > 0;) {
        if (BytesEqual(m_buffer[p], c, caseSensitive))
            return p;
    }
    return NPOS;
}

bool String::Contains(const String& text, bool caseSensitive) const
{
    return Find(text, 0, caseSensitive) != NPOS;
}

bool String::Contains(char c, bool caseSensitive) const
{
    return Find(c, 0, caseSensitive) != NPOS;
}

bool String::StartsWith(const String& text, bool caseSensitive) const
{
    const unsigned n = text.m_length;
    // An empty text is no prefix here, in contrast to CharArray::StartsWith, which accepts it.
    return n != 0 && n <= m_length && RangeEqual(m_buffer, text.m_buffer, n, caseSensitive);
}

bool String::EndsWith(const String& text, bool caseSensitive) const
{
    const unsigned n = text.m_length;
    return n != 0 && n <= m_length && RangeEqual(m_buffer + m_length - n, text.m_buffer, n, caseSensitive);
}

int String::Compare(const String& other, bool caseSensitive) const
{
    // Compares up to the first zero byte and not by stored length, so bytes behind an embedded
    // zero play no part. The comparison operators below share this rule.
    return Compare(m_buffer, other.m_buffer, caseSensitive);
}

int String::Compare(const char* other, bool caseSensitive) const
{
    return Compare(m_buffer, other, caseSensitive);
}

int String::Compare(const char* a, const char* b, bool caseSensitive)
{
    // Null sorts before every text, even an empty one, and equals another null.
    if (!a)
        return b ? -1 : 0;
    if (!b)
        return 1;
    for (;; ++a, ++b) {
        if (!*a || !*b) {
            if (*a == *b)
                return 0;
            return *a ? 1 : -1; // the text that ends first is the smaller
        }
        // The modes order bytes from 0x80 differently. Compared unsigned, 0xC3 is 195 and sorts
        // after 'z' at 122; compared signed in the other mode it is -61 and sorts before it.
        // Equality is not affected.
        if (caseSensitive) {
            const auto x = static_cast<unsigned char>(*a);
            const auto y = static_cast<unsigned char>(*b);
            if (x != y)
                return x < y ? -1 : 1;
        } else {
            const auto x = static_cast<signed char>(AsciiLower(static_cast<unsigned char>(*a)));
            const auto y = static_cast<signed char>(AsciiLower(static_cast<unsigned char>(*b)));
            if (x != y)
                return x < y ? -1 : 1;
        }
    }
}

bool String::operator==(const String& o) const
{
    return Compare(m_buffer, o.m_buffer, true) == 0;
}

bool String::operator!=(const String& o) const
{
    return !(*this == o);
}

bool String::operator<(const String& o) const
{
    return Compare(m_buffer, o.m_buffer, true) < 0;
}

bool String::operator>(const String& o) const
{
    return Compare(m_buffer, o.m_buffer, true) > 0;
}

bool String::operator>=(const String& o) const
{
    return Compare(m_buffer, o.m_buffer, true) >= 0;
}

bool String::operator==(const char* o) const
{
    return Compare(m_buffer, o, true) == 0;
}

bool String::operator!=(const char* o) const
{
    return !(*this == o);
}

bool String::operator<(const char* o) const
{
    return Compare(m_buffer, o, true) < 0;
}

bool String::operator>(const char* o) const
{
    return Compare(m_buffer, o, true) > 0;
}

// -----------------------------------------------------------------------------------------------------------------
// Pieces, case and layout

String String::Substring(unsigned pos) const
{
    return Substring(pos, NPOS);
}

String String::Substring(unsigned pos, unsigned count) const
{
    // A start behind the text gives an empty string, and a count that is too large is cut to what
    // remains. Both are byte offsets and may split a UTF-8 sequence.
    if (pos >= m_length)
        return String();
    return String(m_buffer + pos, std::min(count, m_length - pos));
}

String String::Trimmed() const
{
    // Strips spaces and tabs, while line breaks stay. The test of e against b ends the second loop
    // when the text is all blanks and the first loop has used it up.
    unsigned b = 0;
    unsigned e = m_length;
    while (b < e && (m_buffer[b] == ' ' || m_buffer[b] == '\t'))
        ++b;
    while (e > b && (m_buffer[e - 1] == ' ' || m_buffer[e - 1] == '\t'))
        --e;
    return String(m_buffer + b, e - b);
}

String String::ToLower() const
{
    String result(*this);
    for (unsigned i = 0; i < result.m_length; ++i)
        result.m_buffer[i] = static_cast<char>(AsciiLower(static_cast<unsigned char>(result.m_buffer[i])));
    return result;
}

String String::ToUpper() const
{
    String result(*this);
    for (unsigned i = 0; i < result.m_length; ++i)
        result.m_buffer[i] = static_cast<char>(AsciiUpper(static_cast<unsigned char>(result.m_buffer[i])));
    return result;
}

std::vector<String> String::Split(char separator, bool keepEmpty) const
{
    return Split(m_buffer, separator, keepEmpty);
}

std::vector<String> String::Split(const char* text, char separator, bool keepEmpty)
{
    // With keepEmpty, "a,,b" gives "a", "", "b" and an empty text gives one empty piece; without
    // it they give "a", "b" and no piece at all.
    std::vector<String> parts;
    if (!text)
        text = "";
    const char* start = text;
    for (const char* p = text;; ++p) {
        if (*p == separator || !*p) {
            if (p != start || keepEmpty)
                parts.emplace_back(start, static_cast<unsigned>(p - start));
            // The end is tested after the piece is stored, so the last piece is not lost even
            // without a closing separator.
            if (!*p)
                break;
            start = p + 1;
        }
    }
    return parts;
}

String String::Joined(const std::vector<String>& parts, const String& separator)
{
    String result;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i)
            result.Append(separator);
        result.Append(parts[i]);
    }
    return result;
}

void String::Join(const std::vector<String>& parts, const String& separator)
{
    // Built aside because this string may itself be the separator or one of the parts.
    const String result = Joined(parts, separator);
    Assign(result.m_buffer, result.m_length);
}

// -----------------------------------------------------------------------------------------------------------------
// Numbers and hashing

int String::ToInt(bool* ok) const
{
    int value = 0;
    // Unusable text gives 0, which looks like a real zero; the optional ok flag tells the two
    // apart.
    const bool good = ReadNumber(m_buffer, value);
    if (ok)
        *ok = good;
    return good ? value : 0;
}

long long String::ToInt64(bool* ok) const
{
    long long value = 0;
    const bool good = ReadNumber(m_buffer, value);
    if (ok)
        *ok = good;
    return good ? value : 0;
}

unsigned String::ToUInt(bool* ok) const
{
    bool good = false;
    // Read as a signed 64-bit value because a stream accepts "-1" for an unsigned target and wraps
    // it to 4294967295. This way negative values are seen and refused.
    const long long value = ToInt64(&good);
    good = good && value >= 0 && value <= 0xFFFFFFFFll;
    if (ok)
        *ok = good;
    return good ? static_cast<unsigned>(value) : 0;
}

double String::ToDouble(bool* ok) const
{
    double value = 0;
    const bool good = ReadNumber(m_buffer, value);
    if (ok)
        *ok = good;
    return good ? value : 0.0;
}

unsigned String::ToHash() const
{
    // Each step multiplies by 65599 and adds the byte, wrapping at 32 bits: "ab" gives 97 * 65599
    // + 98 = 6363201. The signed char cast gives the same hash whether plain char is signed or
    // not. It stops at the first zero byte like Compare, so texts equal under == have equal
    // hashes.
    unsigned h = 0;
    for (const char* p = m_buffer; *p; ++p)
        h = h * 65599u + static_cast<unsigned>(static_cast<int>(static_cast<signed char>(*p)));
    return h;
}

// -----------------------------------------------------------------------------------------------------------------
// Unicode

unsigned String::DecodeUTF8(const char*& src)
{
    if (!src)
        return 0;
    // Noted before decoding, since the decoder moves src on. The loop below ends at the terminator
    // at the latest, so the bytes 0x80 0x80 0x80 before an 'A' give a single '?' followed by the
    // 'A'.
    const bool stray = IsContinuation(*src);
    const char32_t cp = zv::codepoint::DecodeUtf8(src);
    if (cp != zv::codepoint::kInvalid)
        return cp;
    // A stray run of continuation bytes is one malformed sequence.
    if (stray) {
        while (IsContinuation(*src))
            ++src;
    }
    return kReplacement;
}

unsigned String::DecodeUTF16(const char16_t*& src)
{
    if (!src)
        return 0;
    const bool lowFirst = zv::codepoint::IsLowSurrogate(*src);
    const char32_t cp = zv::codepoint::DecodeUtf16(src);
    if (cp != zv::codepoint::kInvalid)
        return cp;
    // A run of lone low surrogates is one malformed sequence.
    if (lowFirst) {
        while (zv::codepoint::IsLowSurrogate(*src))
            ++src;
    }
    return kReplacement;
}

void String::EncodeUTF8(char*& dest, unsigned codePoint)
{
    // Moves dest behind the units written and adds no terminator; the caller provides the room.
    dest += zv::codepoint::EncodeUtf8(zv::codepoint::IsScalar(codePoint) ? codePoint : kReplacement, dest);
}

void String::EncodeUTF16(char16_t*& dest, unsigned codePoint)
{
    dest += zv::codepoint::EncodeUtf16(zv::codepoint::IsScalar(codePoint) ? codePoint : kReplacement, dest);
}

unsigned String::LengthUTF8() const
{
    // Counts decoded characters, with a malformed sequence counting as one '?'. Each call walks
    // the whole text: "héllo" has 6 bytes and gives 5.
    unsigned count = 0;
    const char* p = m_buffer;
    const char* end = m_buffer + m_length;
    while (p < end) {
        DecodeUTF8(p);
        ++count;
    }
    return count;
}

unsigned String::ByteOffsetUTF8(unsigned n) const
{
    // Walks from the start, so the cost grows with n. Character 2 of "héllo" lies at byte 3, and
    // an n behind the text gives the length in bytes.
    const char* p = m_buffer;
    const char* end = m_buffer + m_length;
    for (unsigned i = 0; i < n && p < end; ++i)
        DecodeUTF8(p);
    return static_cast<unsigned>(std::min(p, end) - m_buffer);
}

unsigned String::AtUTF8(unsigned n) const
{
    const unsigned offset = ByteOffsetUTF8(n);
    // 0 is returned behind the end, which a caller cannot tell from a zero character.
    if (offset >= m_length)
        return 0;
    const char* p = m_buffer + offset;
    return DecodeUTF8(p);
}

unsigned String::NextUTF8Char(unsigned& offset) const
{
    // offset is a byte offset that moves to the next character, so a loop over the text avoids the
    // repeated walk of AtUTF8. At the end it stays put and the result is 0.
    if (offset >= m_length)
        return 0;
    const char* p = m_buffer + offset;
    const unsigned cp = DecodeUTF8(p);
    offset = static_cast<unsigned>(p - m_buffer);
    return cp;
}

void String::ReplaceUTF8(unsigned n, unsigned codePoint)
{
    const unsigned start = ByteOffsetUTF8(n);
    if (start >= m_length)
        return;
    const char* p = m_buffer + start;
    // Decoding is used just to learn how many bytes the old character takes. The new one may be
    // longer or shorter: putting a 3-byte character in place of the "é" in "héllo" takes the text
    // from 6 to 7 bytes.
    DecodeUTF8(p);
    const unsigned count = static_cast<unsigned>(p - m_buffer) - start;
    char buf[8];
    char* q = buf;
    EncodeUTF8(q, codePoint);
    Replace(start, count, buf, static_cast<unsigned>(q - buf));
}

String String::SubstringUTF8(unsigned start) const
{
    return SubstringUTF8(start, NPOS);
}

String String::SubstringUTF8(unsigned start, unsigned count) const
{
    String result;
    const char* p = m_buffer + ByteOffsetUTF8(start);
    const char* end = m_buffer + m_length;
    // Characters are decoded and encoded again and not copied as bytes, so malformed sequences
    // come out as '?'.
    for (unsigned i = 0; i < count && p < end; ++i)
        result.AppendUTF8(DecodeUTF8(p));
    return result;
}

void String::SetUTF8FromWChar(const char16_t* text)
{
    // Converted into a temporary first, so a failed allocation leaves the old text in place. A
    // null text gives an empty string.
    String result;
    if (text) {
        while (*text)
            result.AppendUTF8(DecodeUTF16(text));
    }
    Assign(result.m_buffer, result.m_length);
}

void String::SetUTF8FromWChar(const wchar_t* text)
{
    String result;
    if (text) {
        while (*text)
            result.AppendUTF8(DecodeUTF32(text));
    }
    Assign(result.m_buffer, result.m_length);
}

void String::SetUTF8FromLatin1(const char* text)
{
    // The source has the same character type and may lie in this string, so it must not be
    // overwritten while it is read. The byte 0xE9 becomes 0xC3 0xA9, so the text can double in
    // size.
    String result;
    if (text) {
        // Bytes from 0x80 are the Latin-1 code points U+0080..U+00FF.
        for (; *text; ++text)
            result.AppendUTF8(static_cast<unsigned char>(*text));
    }
    Assign(result.m_buffer, result.m_length);
}

// -----------------------------------------------------------------------------------------------------------------
// WString

WString::WString(const String& text)
{
    const char* p = text.c_str();
    const char* end = p + text.Length();
    // The first pass counts units so that the buffer fits exactly; code points above 0xFFFF take
    // two. The second pass must decode in the same way, or it would overrun the buffer.
    unsigned long long units = 0;
    while (p < end)
        units += String::DecodeUTF8(p) > 0xFFFF ? 2 : 1;
    if (units == 0)
        return;
    if (units > kMaxLength)
        throw std::length_error("LYR::WString: text too long");
    m_buffer = new char16_t[units + 1];
    m_length = static_cast<unsigned>(units);
    char16_t* q = m_buffer;
    p = text.c_str();
    while (p < end)
        String::EncodeUTF16(q, String::DecodeUTF8(p));
    *q = 0;
}

WString::WString(const WString& other)
{
    if (other.m_length) {
        m_buffer = new char16_t[other.m_length + 1];
        // The added unit carries the terminator along.
        std::memcpy(m_buffer, other.m_buffer, (other.m_length + 1) * sizeof(char16_t));
        m_length = other.m_length;
    }
}

WString::WString(WString&& other) noexcept
{
    std::swap(m_length, other.m_length);
    std::swap(m_buffer, other.m_buffer);
}

WString::~WString()
{
    delete[] m_buffer;
}

WString& WString::operator=(const WString& other)
{
    if (this != &other) {
        // The copy is made before anything changes, so a failed allocation leaves this object
        // intact. After the swap, the old buffer is freed together with copy.
        WString copy(other);
        std::swap(m_length, copy.m_length);
        std::swap(m_buffer, copy.m_buffer);
    }
    return *this;
}

WString& WString::operator=(WString&& other) noexcept
{
    if (this != &other) {
        // The extra object makes sure that our old buffer is freed here and not parked in other,
        // which is left empty.
        WString moved(std::move(other));
        std::swap(m_length, moved.m_length);
        std::swap(m_buffer, moved.m_buffer);
    }
    return *this;
}

char16_t& WString::At(unsigned index)
{
    LYR_ASSERT(index < m_length);
    return m_buffer[index];
}

const char16_t& WString::At(unsigned index) const
{
    LYR_ASSERT(index < m_length);
    return m_buffer[index];
}

char16_t& WString::operator[](unsigned index)
{
    LYR_ASSERT(index < m_length);
    return m_buffer[index];
}

const char16_t& WString::operator[](unsigned index) const
{
    LYR_ASSERT(index < m_length);
    return m_buffer[index];
}

void WString::Resize(unsigned n)
{
    // Size 0 gives the buffer back, unlike String::Resize, which keeps it.
    if (n == 0) {
        delete[] m_buffer;
        m_buffer = nullptr;
        m_length = 0;
        return;
    }
    if (n > kMaxLength)
        throw std::length_error("LYR::WString: text too long");
    // The empty parentheses zero all units, which provides both the terminator and the contents of
    // the added part. Every non-zero resize allocates anew, as no spare capacity is kept.
    char16_t* buffer = new char16_t[static_cast<std::size_t>(n) + 1]();
    if (m_buffer)
        std::memcpy(buffer, m_buffer, std::min(n, m_length) * sizeof(char16_t));
    delete[] m_buffer;
    m_buffer = buffer;
    m_length = n;
}

// -----------------------------------------------------------------------------------------------------------------
// CharArray

namespace {

// Searches by looking at the last byte of the window and skipping ahead by a table. The caller
// guarantees that from + length does not exceed size.
int SearchHorspool(const unsigned char* text, int size, int from, const unsigned char* pattern, int length)
{
    // Longer patterns are represented by their last 255 bytes. Skips then stay at 255 or less,
    // which cannot jump over a match.
    const unsigned k = static_cast<unsigned>(std::min(length, 255));
    unsigned skip[256];
    std::fill(std::begin(skip), std::end(skip), k);
    const unsigned char* tail = pattern + length - k;
    // Stores the distance from a byte's last occurrence to the pattern's end; later occurrences
    // overwrite earlier ones. For "abcabd" that is a 2, b 1, c 3, d 0, and 6 for bytes that do not
    // occur.
    for (unsigned i = 0; i < k; ++i)
        skip[tail[i]] = k - 1 - i;

    const unsigned char* current = text + from + length - 1; // last byte of the window
    const unsigned char* end = text + size;
    while (current < end) {
        unsigned step = skip[*current];
        if (step == 0) {
            int matched = 0;
            while (matched < length && current[-matched] == pattern[length - 1 - matched])
                ++matched;
            if (matched == length)
                return static_cast<int>(current - text) - length + 1;
            // A mismatching byte that is absent from the pattern lets the window jump just past
            // it: with "abcabd", three matched bytes and then a foreign one allow a step of 3.
            // Above 255 bytes the table never holds length, so the step is 1.
            step = (skip[current[-matched]] == static_cast<unsigned>(length))
                       ? static_cast<unsigned>(length - matched)
                       : 1u;
        }
        // Checked before moving so that the pointer is never advanced past the end of the text.
        if (static_cast<std::size_t>(end - current) <= step)
            break;
        current += step;
    }
    return -1;
}

int SearchRollingHash(const unsigned char* text, int size, int from, const unsigned char* pattern, int length)
{
    // A byte's weight doubles with each byte that follows it, modulo 32 bits: "ab" gives 2 * 97 +
    // 98 = 292. Moving on to "bc" removes 97 * 2, doubles the remaining 98 and adds 99, giving
    // 295.
    std::uint32_t hashPattern = 0;
    std::uint32_t hashWindow = 0;
    for (int i = 0; i < length; ++i) {
        hashPattern = 2 * hashPattern + pattern[i];
        hashWindow = 2 * hashWindow + text[from + i];
    }
    const int last = size - length;
    // From length 33 on, the first byte's weight has already been shifted out of the 32 bits.
    // There is nothing to subtract, and shifting by 32 or more would be undefined.
    const bool subtract = length - 1 < 32;
    for (int p = from;; ++p) {
        // Different texts can share a hash, so a hit counts only after the bytes themselves agree.
        if (hashWindow == hashPattern && text[p] == pattern[0] && std::memcmp(text + p, pattern, length) == 0)
            return p;
        // Must come before the update below, which at the last position would read behind the
        // text.
        if (p >= last)
            break;
        if (subtract)
            hashWindow -= static_cast<std::uint32_t>(text[p]) << (length - 1);
        hashWindow = 2 * hashWindow + text[p + length];
    }
    return -1;
}

} // namespace

CharArray::CharArray() : m_data(1, '\0') {}

CharArray::CharArray(const char* text)
{
    const std::size_t n = text ? std::strlen(text) : 0;
    // Reserving for the terminator as well keeps this to one allocation.
    m_data.reserve(n + 1);
    if (n)
        m_data.assign(text, text + n);
    m_data.push_back('\0');
}

// Fills one byte more than asked for and then turns that last byte into the terminator.
CharArray::CharArray(unsigned n, char c) : m_data(static_cast<std::size_t>(n) + 1, c)
{
    m_data.back() = '\0';
}

// The rule that size() and ptr() rely on: the vector is never empty and ends with a zero byte.
// Zero bytes may also occur inside.
void CharArray::CheckInvariant() const
{
    LYR_ASSERT(m_data.size() > 0);
    LYR_ASSERT(m_data[m_data.size() - 1] == '\0');
}

int CharArray::size() const
{
    CheckInvariant();
    return static_cast<int>(m_data.size() - 1);
}

char* CharArray::ptr()
{
    CheckInvariant();
    return m_data.data();
}

const char* CharArray::ptr() const
{
    CheckInvariant();
    return m_data.data();
}

char& CharArray::operator[](unsigned i)
{
    CheckInvariant();
    LYR_ASSERT(i < m_data.size() - 1);
    return m_data[i];
}

const char& CharArray::operator[](unsigned i) const
{
    CheckInvariant();
    LYR_ASSERT(i < m_data.size() - 1);
    return m_data[i];
}

void CharArray::push_back(char c)
{
    CheckInvariant();
    // The new terminator goes in first, so a failed allocation leaves the bytes as they were.
    m_data.push_back('\0');
    m_data[m_data.size() - 2] = c;
}

void CharArray::resize(unsigned n)
{
    CheckInvariant();
    m_data.resize(static_cast<std::size_t>(n) + 1, '\0');
    // When shrinking, position n held a text byte and must become the terminator. When growing it
    // is already zero.
    m_data[n] = '\0';
}

void CharArray::Clear()
{
    m_data.assign(1, '\0');
}

int CharArray::IndexOf(char c, int from) const
{
    // A negative from counts back from the end: with 5 bytes, -2 starts at index 3, and anything
    // further back starts at 0.
    const int s = size();
    if (from < 0)
        from = std::max(s + from, 0);
    if (from >= s)
        return -1;
    // The searched range leaves out the terminator, so looking for a zero byte finds embedded ones
    // but not the end.
    const void* hit =
        std::memchr(m_data.data() + from, static_cast<unsigned char>(c), static_cast<std::size_t>(s - from));
    return hit ? static_cast<int>(static_cast<const char*>(hit) - m_data.data()) : -1;
}

int CharArray::IndexOf(const char* text, int from) const
{
    const int s = size();
    const std::size_t tl = text ? std::strlen(text) : 0;
    // A single byte goes to the character search and so follows its rule for a negative from.
    // Other lengths answer -1 for it.
    if (tl == 1)
        return IndexOf(text[0], from);
    if (from < 0 || static_cast<long long>(from) + static_cast<long long>(tl) > s)
        return -1;
    // An empty text is found right where the search starts, including at the very end.
    if (tl == 0)
        return from;
    const auto* hay = reinterpret_cast<const unsigned char*>(m_data.data());
    const auto* pattern = reinterpret_cast<const unsigned char*>(text);
    const int length = static_cast<int>(tl);
    // Building the table of 256 skips pays off on larger data with patterns long enough to skip
    // far; the rolling hash needs no such preparation.
    if (s > 500 && length > 5)
        return SearchHorspool(hay, s, from, pattern, length);
    return SearchRollingHash(hay, s, from, pattern, length);
}

bool CharArray::StartsWith(const char* text) const
{
    if (!text || !*text)
        return true;
    const std::size_t tl = std::strlen(text);
    return tl <= static_cast<std::size_t>(size()) && std::memcmp(m_data.data(), text, tl) == 0;
}

CharArray CharArray::GetLeft(int n) const
{
    const int s = size();
    if (n >= s)
        return *this;
    CharArray result;
    if (n > 0) {
        // assign also replaces the terminator of the new array, so it has to be put back
        // afterwards.
        result.m_data.assign(m_data.begin(), m_data.begin() + n);
        result.m_data.push_back('\0');
    }
    return result;
}

CharArray CharArray::Mid(int pos, int len) const
{
    const int s = size();
    if (pos > s)
        return CharArray();
    long long start = pos;
    long long count = len;
    // A negative pos is not counted from the end here: the part of the range before the start is
    // cut away, so pos -2 with len 5 gives the first 3 bytes. A negative len means up to the end.
    if (pos < 0) {
        if (len < 0 || static_cast<long long>(pos) + len >= s)
            return *this;
        if (static_cast<long long>(pos) + len <= 0)
            return CharArray();
        start = 0;
        count = static_cast<long long>(pos) + len;
    } else {
        if (count < 0 || count > s - pos)
            count = s - pos;
        if (count <= 0)
            return CharArray();
        if (pos == 0 && count == s)
            return *this;
    }
    CharArray result;
    result.m_data.assign(m_data.begin() + start, m_data.begin() + start + count);
    result.m_data.push_back('\0');
    return result;
}

std::list<CharArray> CharArray::Split(char separator) const
{
    std::list<CharArray> pieces;
    int start = 0;
    // Gives one piece more than there are separators, empty ones included: "a,,b" gives "a", "",
    // "b". After a closing separator start equals the size, so the search fails and the last piece
    // is empty.
    for (int hit = IndexOf(separator, start); hit != -1; hit = IndexOf(separator, start)) {
        pieces.push_back(Mid(start, hit - start));
        start = hit + 1;
    }
    pieces.push_back(Mid(start, -1));
    return pieces;
}

} // namespace LYR
