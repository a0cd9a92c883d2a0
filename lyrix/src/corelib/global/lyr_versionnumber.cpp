/*
 * Stores, parses, prints and compares version numbers made of integer segments. Short lists of
 * small segments are packed into one machine word and others live in a heap vector whose address
 * takes the word's place; Count and At hide the difference from the rest. Setting a value goes
 * through Assign or CopyFrom, which release the old storage.
 */
#include "corelib/global/lyr_versionnumber.h"
#include "corelib/global/lyr_versionnumber_p.h"

#include "corelib/lyr_string.h"

#include <algorithm>
#include <climits>
#include <ostream>

namespace LYR {

// ---- storage ------------------------------------------------------------------------------

VersionNumberPrivate::~VersionNumberPrivate()
{
    Release();
}

void VersionNumberPrivate::Release() noexcept
{
    if (!IsInline())
        delete Heap();
    // The word 1 is the inline form with zero segments, so a second Release has nothing to delete.
    m_word = 1;
}

// Packs up to three segments of -128 to 127 inline: bit 0 is the tag, bits 1 to 7 hold the count,
// and the following bytes hold one segment each. For 1.2.3 the low byte is 1 + (3 << 1) = 7 and
// the word is 0x03020107. Three segments plus the tag byte fill 32 bits, so this fits a 32-bit
// word too.
void VersionNumberPrivate::Assign(const std::vector<int>& segments)
{
    const bool fitsInline = segments.size() <= 3 && std::all_of(segments.begin(), segments.end(),
                                                                [](int s) { return s >= -128 && s <= 127; });
    if (fitsInline) {
        std::uintptr_t word = 1u | (static_cast<std::uintptr_t>(segments.size()) << 1);
        // Going through uint8_t stops sign extension: -1 becomes 0xFF and leaves the higher bytes
        // alone.
        for (std::size_t i = 0; i < segments.size(); ++i)
            word |= static_cast<std::uintptr_t>(static_cast<std::uint8_t>(static_cast<std::int8_t>(segments[i])))
                    << (8 * (i + 1));
        Release();
        m_word = word;
        return;
    }
    // Allocated before the old storage is released, so a failed allocation leaves the previous
    // value intact.
    auto* heap = new std::vector<int>(segments);
    Release();
    m_word = reinterpret_cast<std::uintptr_t>(heap);
}

void VersionNumberPrivate::CopyFrom(const VersionNumberPrivate& other)
{
    // Without this test, assigning an inline value to itself would reset the word first and then
    // copy the empty result.
    if (&other == this)
        return;
    if (other.IsInline()) {
        Release();
        m_word = other.m_word;
    } else {
        // Makes a vector of its own, since each object deletes the one it points to.
        Assign(*other.Heap());
    }
}

int VersionNumberPrivate::Count() const noexcept
{
    return IsInline() ? static_cast<int>((m_word >> 1) & 0x7Fu) : static_cast<int>(Heap()->size());
}

int VersionNumberPrivate::At(int index) const noexcept
{
    // An index out of range reads as 0, so segment 2 of version 1.2 is 0.
    if (index < 0 || index >= Count())
        return 0;
    // The cast back to int8_t restores the sign, so 0xFF reads as -1.
    if (IsInline())
        return static_cast<std::int8_t>(static_cast<std::uint8_t>(m_word >> (8 * (index + 1))));
    return (*Heap())[static_cast<std::size_t>(index)];
}

// ---- version number -----------------------------------------------------------------------

VersionNumber::VersionNumber() : m_d(new VersionNumberPrivate(this)) {}

VersionNumber::VersionNumber(const std::vector<int>& segments) : VersionNumber()
{
    // The delegated constructor has completed by now, so if Assign throws, the destructor still
    // runs and frees m_d.
    m_d->Assign(segments);
}

VersionNumber::VersionNumber(const VersionNumber& other) : VersionNumber()
{
    m_d->CopyFrom(*other.m_d);
}

VersionNumber& VersionNumber::operator=(const VersionNumber& other)
{
    m_d->CopyFrom(*other.m_d);
    return *this;
}

VersionNumber::~VersionNumber()
{
    delete m_d;
}

int VersionNumber::GetSegmentCount() const noexcept
{
    return lyr_d()->Count();
}

int VersionNumber::SegmentAt(int index) const noexcept
{
    return lyr_d()->At(index);
}

String VersionNumber::ToString() const
{
    String text;
    for (int i = 0; i < GetSegmentCount(); ++i) {
        if (i)
            text += '.';
        text += SegmentAt(i);
    }
    return text;
}

int VersionNumber::Compare(const VersionNumber& a, const VersionNumber& b) noexcept
{
    const int na = a.GetSegmentCount();
    const int nb = b.GetSegmentCount();
    const int n = std::min(na, nb);
    for (int i = 0; i < n; ++i) {
        const int sa = a.SegmentAt(i);
        const int sb = b.SegmentAt(i);
        if (sa != sb) {
            // Segments from text are never negative; others may be, so keep the sign without
            // overflowing.
            const long long diff = static_cast<long long>(sa) - sb;
            return static_cast<int>(std::clamp<long long>(diff, INT_MIN, INT_MAX));
        }
    }
    // With an equal common part, the first extra segment decides: 1.2.4 against 1.2 gives 4, and
    // 1.2.0 against 1.2 gives 1, so the two are not equal. A negative extra segment puts the
    // longer version lower.
    if (na > nb) {
        const int s = a.SegmentAt(n);
        return s != 0 ? s : 1;
    }
    if (nb > na) {
        const int s = b.SegmentAt(n);
        // Mirrors the case above with the sign turned; INT_MIN has no positive counterpart in int,
        // so it becomes INT_MAX.
        return s != 0 ? (s == INT_MIN ? INT_MAX : -s) : -1;
    }
    return 0;
}

namespace {

// A fixed list, so the result depends neither on the locale nor on the sign of char, unlike
// isspace.
bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

} // namespace

// Reads dot-separated numbers until something does not fit, and reports where the accepted part
// ends. "1.2.3-rc" gives 1, 2, 3 and suffix index 5; "1.x" gives 1 and index 1, so the dot belongs
// to the suffix. Text without a leading number gives no segments and index 0.
VersionNumber VersionNumber::FromString(const String& text, int* suffixIndex)
{
    const char* const begin = text.c_str();
    const char* const end = begin + text.Length();
    const char* lastGoodEnd = begin;
    std::vector<int> segments;
    const char* p = begin;
    for (;;) {
        // One number as strtoull reads it in base 10; "-" or no digits ends the list.
        while (p < end && IsBlank(*p))
            ++p;
        if (p < end && *p == '+')
            ++p;
        if (p >= end || *p < '0' || *p > '9')
            break;
        unsigned long long value = 0;
        while (p < end && *p >= '0' && *p <= '9') {
            // Accumulation stops once the value exceeds INT_MAX, so a long run of digits cannot
            // wrap round to a small number; the remaining digits are only skipped.
            if (value <= 2147483647ull)
                value = value * 10 + static_cast<unsigned>(*p - '0');
            ++p;
        }
        // A number too large for int ends the list without being added: "4.3000000000" gives only
        // 4 and suffix index 1.
        if (value > 2147483647ull)
            break;
        segments.push_back(static_cast<int>(value));
        lastGoodEnd = p;
        // A dot at the very end is not consumed, so "1.2." leaves the suffix index at 3.
        if (p < end && *p == '.' && p + 1 < end)
            ++p;
        else
            break;
    }
    if (suffixIndex)
        *suffixIndex = static_cast<int>(lastGoodEnd - begin);
    return VersionNumber(segments);
}

void PrintTo(const VersionNumber& version, std::ostream* os)
{
    *os << '"' << version.ToString().c_str() << '"';
}

} // namespace LYR
