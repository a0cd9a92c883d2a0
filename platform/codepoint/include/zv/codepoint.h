// UTF-8 and UTF-16 code-point primitives shared by every library of the project. Decoders report
// malformed input as kInvalid and leave the choice of a replacement character to their caller.
#pragma once

namespace zv::codepoint {

// Not a code point: what a decoder returns for a malformed sequence.
inline constexpr char32_t kInvalid = 0xFFFFFFFFu;
inline constexpr char32_t kMaxCodePoint = 0x10FFFFu;

[[nodiscard]] constexpr bool IsHighSurrogate(char32_t unit)
{
    return unit >= 0xD800u && unit <= 0xDBFFu;
}

[[nodiscard]] constexpr bool IsLowSurrogate(char32_t unit)
{
    return unit >= 0xDC00u && unit <= 0xDFFFu;
}

[[nodiscard]] constexpr bool IsSurrogate(char32_t unit)
{
    return unit >= 0xD800u && unit <= 0xDFFFu;
}

// A Unicode scalar value: what UTF-8 and UTF-16 may carry.
[[nodiscard]] constexpr bool IsScalar(char32_t cp)
{
    return cp <= kMaxCodePoint && !IsSurrogate(cp);
}

// Expects a high and a low surrogate.
[[nodiscard]] constexpr char32_t JoinSurrogates(char32_t high, char32_t low)
{
    return 0x10000u + ((high - 0xD800u) << 10) + (low - 0xDC00u);
}

[[nodiscard]] constexpr bool IsContinuation(unsigned char byte)
{
    return (byte & 0xC0u) == 0x80u;
}

// Bytes of the UTF-8 form of a scalar value (1 to 4).
[[nodiscard]] constexpr int Utf8Length(char32_t cp)
{
    return cp < 0x80u ? 1 : cp < 0x800u ? 2 : cp < 0x10000u ? 3 : 4;
}

// UTF-16 units of a scalar value (1 or 2).
[[nodiscard]] constexpr int Utf16Length(char32_t cp)
{
    return cp < 0x10000u ? 1 : 2;
}

// Decodes the UTF-8 sequence at p and moves p past it. A lead byte announces its sequence's length
// as RFC 2279 reads it (up to six bytes, so that a five- or six-byte form counts as one malformed
// sequence); the sequence ends early at the first byte that is not a continuation byte, and p
// stays on that byte. Malformed - kInvalid - are a stray continuation byte (p moves past that one
// byte), a sequence cut short, an overlong form, a surrogate and a value past U+10FFFF.
// With end null the text is zero-terminated: the terminator is never a continuation byte, so the
// decoder never reads past it (on the terminator itself it returns 0 and moves past it). Expects
// p < end when end is given.
constexpr char32_t DecodeUtf8(const char*& p, const char* end = nullptr)
{
    const auto lead = static_cast<unsigned char>(*p++);
    if (lead < 0x80u)
        return lead;
    if (lead < 0xC0u)
        return kInvalid;
    int extra = 0;
    char32_t cp = 0;
    char32_t smallest = 0;
    if (lead < 0xE0u) {
        extra = 1, cp = lead & 0x1Fu, smallest = 0x80u;
    } else if (lead < 0xF0u) {
        extra = 2, cp = lead & 0x0Fu, smallest = 0x800u;
    } else if (lead < 0xF8u) {
        extra = 3, cp = lead & 0x07u, smallest = 0x10000u;
    } else if (lead < 0xFCu) {
        extra = 4, cp = lead & 0x03u, smallest = 0x200000u;
    } else {
        extra = 5, cp = lead & 0x01u, smallest = 0x4000000u;
    }
    for (int i = 0; i < extra; ++i) {
        if (end ? p >= end : *p == 0)
            return kInvalid;
        const auto byte = static_cast<unsigned char>(*p);
        if (!IsContinuation(byte))
            return kInvalid;
        cp = (cp << 6) | (byte & 0x3Fu);
        ++p;
    }
    // Overlong forms would let one character hide behind another spelling.
    if (cp < smallest || !IsScalar(cp))
        return kInvalid;
    return cp;
}

// Writes the UTF-8 form of cp and returns the number of bytes (1 to 4). Expects IsScalar(cp) and
// room for Utf8Length(cp) bytes.
constexpr int EncodeUtf8(char32_t cp, char* out)
{
    if (cp < 0x80u) {
        out[0] = static_cast<char>(cp);
        return 1;
    }
    if (cp < 0x800u) {
        out[0] = static_cast<char>(0xC0u | (cp >> 6));
        out[1] = static_cast<char>(0x80u | (cp & 0x3Fu));
        return 2;
    }
    if (cp < 0x10000u) {
        out[0] = static_cast<char>(0xE0u | (cp >> 12));
        out[1] = static_cast<char>(0x80u | ((cp >> 6) & 0x3Fu));
        out[2] = static_cast<char>(0x80u | (cp & 0x3Fu));
        return 3;
    }
    out[0] = static_cast<char>(0xF0u | (cp >> 18));
    out[1] = static_cast<char>(0x80u | ((cp >> 12) & 0x3Fu));
    out[2] = static_cast<char>(0x80u | ((cp >> 6) & 0x3Fu));
    out[3] = static_cast<char>(0x80u | (cp & 0x3Fu));
    return 4;
}

// Decodes the UTF-16 unit or surrogate pair at p and moves p past it. A surrogate without its
// partner is malformed (kInvalid) and p moves past that one unit. End and termination as for
// DecodeUtf8.
constexpr char32_t DecodeUtf16(const char16_t*& p, const char16_t* end = nullptr)
{
    const char32_t unit = *p++;
    if (!IsSurrogate(unit))
        return unit;
    if (IsHighSurrogate(unit) && (end ? p < end : *p != 0) && IsLowSurrogate(*p))
        return JoinSurrogates(unit, *p++);
    return kInvalid;
}

// Writes the UTF-16 form of cp and returns the number of units (1 or 2). Expects IsScalar(cp) and
// room for Utf16Length(cp) units.
constexpr int EncodeUtf16(char32_t cp, char16_t* out)
{
    if (cp < 0x10000u) {
        out[0] = static_cast<char16_t>(cp);
        return 1;
    }
    const char32_t v = cp - 0x10000u;
    out[0] = static_cast<char16_t>(0xD800u + (v >> 10));
    out[1] = static_cast<char16_t>(0xDC00u + (v & 0x3FFu));
    return 2;
}

// Appends the UTF-8 form of cp to a string of char. Expects IsScalar(cp).
template <class String>
void AppendUtf8(String& out, char32_t cp)
{
    char units[4] = {};
    out.append(units, static_cast<typename String::size_type>(EncodeUtf8(cp, units)));
}

// Appends the UTF-16 form of cp to a string of char16_t. Expects IsScalar(cp).
template <class String>
void AppendUtf16(String& out, char32_t cp)
{
    char16_t units[2] = {};
    out.append(units, static_cast<typename String::size_type>(EncodeUtf16(cp, units)));
}

} // namespace zv::codepoint
