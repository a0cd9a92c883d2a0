/*
 * Stores text as counted, zero-terminated bytes and converts it to and from the UTF-16 and
 * byte-array forms. String and WString manage a raw buffer themselves, while CharArray leaves
 * ownership to a std::vector. A default String has no buffer of its own but points at one static
 * zero byte, so its c_str() is still readable; a default WString holds a null pointer instead. The
 * iterators wrap bare pointers into a String's buffer and know nothing of its bounds or lifetime,
 * so a call that reallocates the text leaves earlier iterators dangling.
 */
#pragma once

// UTF-8 text of lyrix (String), its UTF-16 form for the platform boundary
// (WString) and the zero-terminated byte array for driver strings (CharArray).

#include <cstdarg>
#include <cstddef>
#include <iterator>
#include <list>
#include <vector>

#include "corelib/lyr_export.h"

namespace LYR {

// A position in the bytes of a String: one pointer.
template <typename T>
class RandomAccessIterator
{
public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = T;
    using difference_type = std::ptrdiff_t;
    using pointer = T*;
    using reference = T&;

    RandomAccessIterator() = default;
    // Explicit, so that a bare pointer is not silently taken for a position. Nothing checks that
    // ptr lies inside a text.
    explicit RandomAccessIterator(T* ptr) : m_ptr(ptr) {}

    T& operator*() const { return *m_ptr; }
    T* operator->() const { return m_ptr; }
    T& operator[](difference_type n) const { return m_ptr[n]; }
    T* GetPtr() const { return m_ptr; }

    RandomAccessIterator& operator++()
    {
        ++m_ptr;
        return *this;
    }
    // Copies the position before stepping, so the caller gets the old one: at byte 2 it returns 2
    // and leaves this iterator at 3.
    RandomAccessIterator operator++(int)
    {
        RandomAccessIterator r(*this);
        ++m_ptr;
        return r;
    }
    RandomAccessIterator& operator--()
    {
        --m_ptr;
        return *this;
    }
    RandomAccessIterator operator--(int)
    {
        RandomAccessIterator r(*this);
        --m_ptr;
        return r;
    }
    RandomAccessIterator& operator+=(difference_type n)
    {
        m_ptr += n;
        return *this;
    }
    RandomAccessIterator& operator-=(difference_type n)
    {
        m_ptr -= n;
        return *this;
    }
    RandomAccessIterator operator+(difference_type n) const { return RandomAccessIterator(m_ptr + n); }
    RandomAccessIterator operator-(difference_type n) const { return RandomAccessIterator(m_ptr - n); }
    // Distance in elements, defined only when both iterators point into the same buffer. For
    // "abc", End() - Begin() is 3.
    difference_type operator-(const RandomAccessIterator& o) const { return m_ptr - o.m_ptr; }

    bool operator==(const RandomAccessIterator& o) const { return m_ptr == o.m_ptr; }
    bool operator!=(const RandomAccessIterator& o) const { return m_ptr != o.m_ptr; }
    // The ordering is a plain pointer comparison and means something only for two positions in the
    // same buffer.
    bool operator<(const RandomAccessIterator& o) const { return m_ptr < o.m_ptr; }
    bool operator>(const RandomAccessIterator& o) const { return m_ptr > o.m_ptr; }
    bool operator<=(const RandomAccessIterator& o) const { return m_ptr <= o.m_ptr; }
    bool operator>=(const RandomAccessIterator& o) const { return m_ptr >= o.m_ptr; }

private:
    // Null for a default-constructed iterator: two of these compare equal, but neither may be
    // dereferenced.
    T* m_ptr = nullptr;
};

// Read-only counterpart. value_type stays T without const, as the standard iterators have it,
// while pointer and reference are const.
template <typename T>
class RandomAccessConstIterator
{
public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = T;
    using difference_type = std::ptrdiff_t;
    using pointer = const T*;
    using reference = const T&;

    RandomAccessConstIterator() = default;
    explicit RandomAccessConstIterator(const T* ptr) : m_ptr(ptr) {}
    // Deliberately implicit: a writable position can be passed where a read-only one is expected,
    // and can stand on the right of the comparisons below. There is no way back, so a const String
    // does not yield a writable position.
    RandomAccessConstIterator(const RandomAccessIterator<T>& it) : m_ptr(it.GetPtr()) {}

    const T& operator*() const { return *m_ptr; }
    const T* operator->() const { return m_ptr; }
    const T& operator[](difference_type n) const { return m_ptr[n]; }
    const T* GetPtr() const { return m_ptr; }

    RandomAccessConstIterator& operator++()
    {
        ++m_ptr;
        return *this;
    }
    RandomAccessConstIterator operator++(int)
    {
        RandomAccessConstIterator r(*this);
        ++m_ptr;
        return r;
    }
    RandomAccessConstIterator& operator--()
    {
        --m_ptr;
        return *this;
    }
    RandomAccessConstIterator operator--(int)
    {
        RandomAccessConstIterator r(*this);
        --m_ptr;
        return r;
    }
    RandomAccessConstIterator& operator+=(difference_type n)
    {
        m_ptr += n;
        return *this;
    }
    RandomAccessConstIterator& operator-=(difference_type n)
    {
        m_ptr -= n;
        return *this;
    }
    RandomAccessConstIterator operator+(difference_type n) const { return RandomAccessConstIterator(m_ptr + n); }
    RandomAccessConstIterator operator-(difference_type n) const { return RandomAccessConstIterator(m_ptr - n); }
    difference_type operator-(const RandomAccessConstIterator& o) const { return m_ptr - o.m_ptr; }

    bool operator==(const RandomAccessConstIterator& o) const { return m_ptr == o.m_ptr; }
    bool operator!=(const RandomAccessConstIterator& o) const { return m_ptr != o.m_ptr; }
    bool operator<(const RandomAccessConstIterator& o) const { return m_ptr < o.m_ptr; }
    bool operator>(const RandomAccessConstIterator& o) const { return m_ptr > o.m_ptr; }
    bool operator<=(const RandomAccessConstIterator& o) const { return m_ptr <= o.m_ptr; }
    bool operator>=(const RandomAccessConstIterator& o) const { return m_ptr >= o.m_ptr; }

private:
    const T* m_ptr = nullptr;
};

// Needed ahead of String because the two classes name each other in their converting constructors.
class WString;

// Positions and lengths are unsigned and count bytes, not characters; the members with UTF8 in
// their name are the ones for code points. Text length is stored separately from the terminator.
class LYR_API String
{
public:
    using Iterator = RandomAccessIterator<char>;
    using ConstIterator = RandomAccessConstIterator<char>;

    static const String EMPTY;
    // The largest 32-bit unsigned value, 4294967295. As the default start of FindLast it lies
    // beyond the last byte of a text of ordinary length.
    static constexpr unsigned NPOS = 0xFFFFFFFFu;
    // Not a lower bound for Capacity(): a default String reports 0 because it has no buffer of its
    // own.
    static constexpr unsigned MIN_CAPACITY = 8;

    // Construction, assignment, destruction
    constexpr String() noexcept : m_length(0), m_capacity(0), m_buffer(&m_endZero) {}
    // Without this overload String(nullptr) would be ambiguous between the char, char16_t and
    // wchar_t pointer constructors. It gives the same state as the default constructor.
    constexpr String(std::nullptr_t) noexcept : String() {}
    String(const String& other);
    // noexcept matters to std::vector<String>, as Split returns: on growth the vector moves its
    // elements only if that cannot throw, and copies them otherwise.
    String(String&& other) noexcept;
    String(const char* text);
    String(char* text);
    String(const char* text, unsigned len);
    explicit String(char c);
    // The character comes first, the reverse of CharArray(unsigned, char). Swapped arguments still
    // compile through integer conversion: String(3, 'a') means 97 copies of the byte 3.
    String(char c, unsigned count);
    // One constructor for each integer type, so that an argument finds an exact match instead of
    // an ambiguous conversion. They are explicit, so a number does not become text unnoticed.
    explicit String(short value);
    explicit String(int value);
    explicit String(unsigned short value);
    explicit String(unsigned int value);
    explicit String(long value);
    explicit String(unsigned long value);
    explicit String(long long value);
    explicit String(unsigned long long value);
    explicit String(float value);
    explicit String(double value);
    // Pointers convert to bool, so without explicit a pointer of an unrelated type could turn into
    // text implicitly. Written out as String(p), such a pointer still selects this constructor.
    explicit String(bool value);
    // UTF-16 text of the platform boundary.
    String(const char16_t* text);
    // wchar_t is 32 bits here: the text is taken as UTF-32.
    String(const wchar_t* text);
    String(wchar_t* text);
    String(const WString& text);
    // m_buffer may be the address of the static m_endZero, which was not allocated and must not be
    // released.
    ~String();

    String& operator=(const String& other);
    String& operator=(String&& other) noexcept;
    String& operator=(const char* text);

    // Size and storage
    unsigned Length() const { return m_length; }
    unsigned Capacity() const { return m_capacity; }
    bool IsEmpty() const { return m_length == 0; }
    const char* c_str() const { return m_buffer; }
    void Resize(unsigned n);
    void Reserve(unsigned n);
    void Compact();
    void Clear();
    void Swap(String& other) noexcept;
    // The byte at index. Expects index < Length(): otherwise lyr_Assert fails with "index < m_length"
    // (AssertionViolationException) and the string is unchanged.
    char& At(unsigned index);
    const char& At(unsigned index) const;
    // As At.
    char& operator[](unsigned index);
    const char& operator[](unsigned index) const;
    // The first and the last byte; '\0' for an empty string (its shared terminator), never a read
    // outside the text.
    char Front() const { return m_buffer[0]; }
    // The length is tested first because m_length - 1 is unsigned and would wrap to 4294967295 for
    // an empty string. For "abc" it reads index 2.
    char Back() const { return m_length ? m_buffer[m_length - 1] : 0; }
    // For an empty string Begin() equals End(), and the byte there is a terminator. Writing
    // through it on a default String would change the zero byte shared with other such strings.
    Iterator Begin() { return Iterator(m_buffer); }
    // One past the last byte, which is where the terminator sits: for "abc" it is Begin() + 3.
    Iterator End() { return Iterator(m_buffer + m_length); }
    ConstIterator Begin() const { return ConstIterator(m_buffer); }
    ConstIterator End() const { return ConstIterator(m_buffer + m_length); }
    static unsigned CStringLength(const char* text);

    // Appending
    String& Append(const String& text);
    String& Append(const char* text);
    String& Append(const char* text, unsigned len);
    // There is no Append for numbers, and the numeric constructors are explicit, so an int
    // argument is converted to char: Append(65) appends "A". Use operator+= to append the digits.
    String& Append(char c);
    String& operator+=(const String& text);
    String& operator+=(const char* text);
    String& operator+=(char c);
    String& operator+=(bool value);
    String& operator+=(short value);
    String& operator+=(unsigned short value);
    // The exact overloads keep a number from being converted to char or bool: with an int, this
    // one is chosen.
    String& operator+=(int value);
    String& operator+=(unsigned int value);
    String& operator+=(long value);
    String& operator+=(unsigned long value);
    String& operator+=(long long value);
    String& operator+=(unsigned long long value);
    String& operator+=(float value);
    [[nodiscard]] String operator+(const String& text) const;
    [[nodiscard]] String operator+(const char* text) const;
    String& AppendUTF8(unsigned codePoint);
    // Own small format language, not printf: %% %c %d %i %u %l %x %p %f %s.
    String& AppendWithFormat(const char* format, ...);
    // The caller owns args and must call va_end; after arguments have been read, args must not be
    // used again without a new va_start. Default promotion applies to variable arguments: a float
    // arrives as double, and a char, bool or short as int.
    String& AppendWithFormatArgs(const char* format, va_list args);

    // Editing
    void Insert(unsigned pos, const String& text);
    void Insert(unsigned pos, char c);
    void Erase(unsigned pos, unsigned count);
    void Replace(unsigned pos, unsigned count, const String& text);
    // Needed for literals. Without it Replace(0, 3, "x") would select Replace(char, char, bool),
    // because a pointer converts to bool by a standard conversion, which ranks above the
    // user-defined conversion to String.
    void Replace(unsigned pos, unsigned count, const char* text);
    void Replace(const String& from, const String& to, bool caseSensitive = true);
    void Replace(char from, char to, bool caseSensitive = true);
    [[nodiscard]] String Replaced(const String& from, const String& to, bool caseSensitive = true) const;
    [[nodiscard]] String Replaced(char from, char to, bool caseSensitive = true) const;
    void Remove(char c);
    // A position outside the text appends. The range [first, last) must be readable bytes; it may
    // lie in this string.
    Iterator Insert(const Iterator& pos, char c);
    // Continue with the returned iterator: pos holds a raw pointer, and text that outgrows the
    // capacity needs another buffer.
    Iterator Insert(const Iterator& pos, const String& text);
    // Takes writable iterators only; a ConstIterator does not convert to them, so a range from a
    // const String does not fit here.
    Iterator Insert(const Iterator& pos, const Iterator& first, const Iterator& last);
    // A first position outside the text changes nothing and returns End().
    Iterator Erase(const Iterator& pos);
    // last is one past the final byte concerned, so Begin() to Begin() + 2 names two bytes and
    // first == last names none.
    Iterator Erase(const Iterator& first, const Iterator& last);
    Iterator Replace(const Iterator& first, const Iterator& last, const String& text);

    // Searching and comparing
    unsigned Find(const String& text, unsigned pos = 0, bool caseSensitive = true) const;
    // The result is unsigned, unlike the int of CharArray::IndexOf, so a test for a negative value
    // can never succeed.
    unsigned Find(char c, unsigned pos = 0, bool caseSensitive = true) const;
    unsigned FindLast(const String& text, unsigned pos = NPOS, bool caseSensitive = true) const;
    unsigned FindLast(char c, unsigned pos = NPOS, bool caseSensitive = true) const;
    bool Contains(const String& text, bool caseSensitive = true) const;
    bool Contains(char c, bool caseSensitive = true) const;
    bool StartsWith(const String& text, bool caseSensitive = true) const;
    bool EndsWith(const String& text, bool caseSensitive = true) const;
    int Compare(const String& other, bool caseSensitive = true) const;
    int Compare(const char* other, bool caseSensitive = true) const;
    static int Compare(const char* a, const char* b, bool caseSensitive = true);

    bool operator==(const String& o) const;
    bool operator!=(const String& o) const;
    // Ordered standard containers and std::sort use this by default, so it must remain a strict
    // weak ordering.
    bool operator<(const String& o) const;
    bool operator>(const String& o) const;
    bool operator>=(const String& o) const;
    // Compares with a literal directly; without the const char* overloads, a temporary String
    // would be built for each comparison.
    bool operator==(const char* o) const;
    bool operator!=(const char* o) const;
    bool operator<(const char* o) const;
    bool operator>(const char* o) const;

    // Pieces, case and layout
    [[nodiscard]] String Substring(unsigned pos) const;
    [[nodiscard]] String Substring(unsigned pos, unsigned count) const;
    [[nodiscard]] String Trimmed() const;
    [[nodiscard]] String ToLower() const;
    [[nodiscard]] String ToUpper() const;
    [[nodiscard]] std::vector<String> Split(char separator, bool keepEmpty = false) const;
    [[nodiscard]] static std::vector<String> Split(const char* text, char separator, bool keepEmpty = false);
    [[nodiscard]] static String Joined(const std::vector<String>& parts, const String& separator);
    void Join(const std::vector<String>& parts, const String& separator);

    // Numbers and hashing (C locale whatever the process locale)
    int ToInt(bool* ok = nullptr) const;
    // ok is optional, so a null pointer is a normal argument here and in the other number
    // conversions.
    long long ToInt64(bool* ok = nullptr) const;
    unsigned ToUInt(bool* ok = nullptr) const;
    double ToDouble(bool* ok = nullptr) const;
    unsigned ToHash() const;

    // Unicode. The decoders read zero-terminated text at src and move src past one code point; a
    // malformed sequence gives '?'. The encoders write one code point at dest (UTF-8: room for 4
    // bytes; UTF-16: 2 units) and move dest past it; a value that is no Unicode scalar is
    // written as '?'.
    static unsigned DecodeUTF8(const char*& src);
    // src is a non-const reference, so c_str() cannot be passed directly; walk the text with a
    // separate pointer variable. One call consumes one unit, or two for a surrogate pair.
    static unsigned DecodeUTF16(const char16_t*& src);
    static void EncodeUTF8(char*& dest, unsigned codePoint);
    // Code points above U+FFFF take two units. For U+1F600, subtracting 0x10000 leaves 0xF600; its
    // upper ten bits 0x3D give 0xD83D and its lower ten bits 0x200 give 0xDE00. The same code
    // point takes four bytes in UTF-8.
    static void EncodeUTF16(char16_t*& dest, unsigned codePoint);
    unsigned LengthUTF8() const;
    // Code point indexes and byte offsets drift apart after the first non-ASCII character: in "é!"
    // the second code point starts at byte 2, not 1.
    unsigned ByteOffsetUTF8(unsigned n) const;
    unsigned AtUTF8(unsigned n) const;
    // offset is taken by reference, so the caller's variable carries the position from one call to
    // the next.
    unsigned NextUTF8Char(unsigned& offset) const;
    void ReplaceUTF8(unsigned n, unsigned codePoint);
    [[nodiscard]] String SubstringUTF8(unsigned start) const;
    [[nodiscard]] String SubstringUTF8(unsigned start, unsigned count) const;
    void SetUTF8FromWChar(const char16_t* text);
    void SetUTF8FromWChar(const wchar_t* text);
    // Latin-1 codes from 0x80 up need two bytes in UTF-8, so the result can be twice as long as
    // the input: 0xE9 becomes 0xC3 0xA9.
    void SetUTF8FromLatin1(const char* text);

private:
    static void CopyChars(char* target, const char* source, unsigned n);
    void MoveRange(unsigned to, unsigned from, unsigned n);
    void Replace(unsigned pos, unsigned count, const char* source, unsigned n);
    // A source may lie in this very buffer, as in s.Append(s.c_str()). Such bytes must not be
    // released or overwritten before they have been copied.
    bool OwnsPointer(const char* p) const;
    void Assign(const char* text, unsigned len);

    // Bytes without the terminator; End() relies on m_buffer + m_length being a valid position.
    unsigned m_length;
    unsigned m_capacity;
    // Never null after default construction, which is why Front() and c_str() need no check.
    char* m_buffer;

    // Not const, because m_buffer is a char*, yet it must stay zero: it is the terminator of every
    // default-constructed String.
    static char m_endZero;
};

// Zero-terminated UTF-16 text; an empty one owns no buffer and c_str() is null.
class LYR_API WString
{
public:
    WString() noexcept = default;
    WString(const String& text);
    WString(const WString& other);
    WString(WString&& other) noexcept;
    ~WString();

    WString& operator=(const WString& other);
    WString& operator=(WString&& other) noexcept;

    // Counts UTF-16 units, so a character above U+FFFF counts as two.
    unsigned Length() const { return m_length; }
    bool IsEmpty() const { return m_length == 0; }
    const char16_t* c_str() const { return m_buffer; }
    // The unit at index. Expects index < Length(): otherwise lyr_Assert fails with
    // "index < m_length" (AssertionViolationException).
    char16_t& At(unsigned index);
    const char16_t& At(unsigned index) const;
    char16_t& operator[](unsigned index);
    const char16_t& operator[](unsigned index) const;
    void Resize(unsigned n);

private:
    unsigned m_length = 0;
    // A raw owning pointer, hence the hand-written copy, move and destructor: memberwise copies
    // would share one buffer and release it twice.
    char16_t* m_buffer = nullptr;
};

// Zero-terminated byte array with int positions (-1: not found).
class LYR_API CharArray
{
public:
    CharArray();
    CharArray(const char* text);
    CharArray(unsigned n, char c);
    CharArray(const CharArray&) = default;
    // Moving takes over the vector's storage and leaves the source's m_data empty; noexcept lets
    // containers move instead of copy.
    CharArray(CharArray&&) noexcept = default;
    CharArray& operator=(const CharArray&) = default;
    CharArray& operator=(CharArray&&) noexcept = default;

    int size() const;
    char* ptr();
    const char* ptr() const;
    // Expects i < size(): otherwise lyr_Assert fails (AssertionViolationException).
    char& operator[](unsigned i);
    // The index is unsigned, so a -1 from IndexOf turns into 4294967295 and fails the range check
    // rather than reading before the array.
    const char& operator[](unsigned i) const;
    void push_back(char c);
    void resize(unsigned n);
    void Clear();

    int IndexOf(char c, int from = 0) const;
    int IndexOf(const char* text, int from = 0) const;
    bool StartsWith(const char* text) const;
    [[nodiscard]] CharArray GetLeft(int n) const;
    [[nodiscard]] CharArray Mid(int pos, int len = -1) const;
    [[nodiscard]] std::list<CharArray> Split(char separator) const;

private:
    void CheckInvariant() const;

    // Owns the bytes, so the defaulted copy operations above give each array its own storage.
    std::vector<char> m_data;
};

} // namespace LYR
