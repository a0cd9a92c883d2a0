/*
 * Checks the UTF-8 and UTF-16 decoders and encoders against hand-written sequences and then
 * against each other over the whole scalar range. The UTF-8 table runs through DecodeAll, which
 * collects one result per sequence, so a case fixes both the values and how many bytes each
 * malformed sequence uses up. Separate tests cover zero-terminated input, where no end pointer is
 * given, and surrogate pairing.
 */
#include <zv/codepoint.h>

#include <gtest/gtest.h>

#include <cctype>

#include <string>
#include <vector>

namespace {

using zv::codepoint::kInvalid;

// One table row: bytes go in, and decoded lists one entry per sequence, with kInvalid for a
// malformed one. The name becomes part of the test's name.
struct Utf8Case {
    const char* name;
    std::string bytes;
    std::vector<char32_t> decoded;
};

std::vector<char32_t> DecodeAll(const std::string& bytes)
{
    std::vector<char32_t> out;
    const char* p = bytes.data();
    const char* end = p + bytes.size();
    // Each call consumes at least the lead byte, so the loop ends even on malformed input.
    while (p < end)
        out.push_back(zv::codepoint::DecodeUtf8(p, end));
    return out;
}

// The euro sign E2 82 AC gives 2, then 0x82, then 0x20AC. C0 AF gives 0x2F, below the two-byte
// minimum of 0x80, hence overlong. Letters after a hex escape are written as \x61 or \x62 because
// a plain a or b would be read as another hex digit.
const Utf8Case kUtf8Cases[] = {
    {"ascii", "az", {U'a', U'z'}},
    {"every length", "\x24\xC2\xA2\xE2\x82\xAC\xF0\x90\x8D\x88", {0x24, 0xA2, 0x20AC, 0x10348}},
    {"stray continuation bytes, one each", "\x80\xBF\x61", {kInvalid, kInvalid, U'a'}},
    {"cut short by a plain byte, which is kept", "\xE2\x82\x61", {kInvalid, U'a'}},
    {"cut short by the end", "a\xF0\x90\x8D", {U'a', kInvalid}},
    {"overlong slash", "\xC0\xAF", {kInvalid}},
    {"overlong three-byte", "\xE0\x80\x80", {kInvalid}},
    {"surrogate", "\xED\xA0\x80", {kInvalid}},
    {"past U+10FFFF", "\xF4\x90\x80\x80", {kInvalid}},
    {"largest", "\xF4\x8F\xBF\xBF", {0x10FFFF}},
    {"five-byte form is one sequence", "\xF8\x88\x80\x80\x80\x62", {kInvalid, U'b'}},
    {"six-byte form is one sequence", "\xFC\x84\x80\x80\x80\x80", {kInvalid}},
    {"0xFE leads six bytes", "\xFE\x61", {kInvalid, U'a'}},
    {"embedded zero", std::string("a\0b", 3), {U'a', 0, U'b'}},
};

class Utf8DecodeTest : public testing::TestWithParam<Utf8Case>
{};

TEST_P(Utf8DecodeTest, DecodesSequenceBySequence)
{
    EXPECT_EQ(DecodeAll(GetParam().bytes), GetParam().decoded);
}

std::string CaseName(const testing::TestParamInfo<Utf8Case>& info)
{
    std::string name;
    // Test names allow no spaces or punctuation, so "past U+10FFFF" becomes past_U_10FFFF. Names
    // must stay distinct after this replacement.
    for (const char* c = info.param.name; *c; ++c)
        name += (std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_');
    return name;
}

INSTANTIATE_TEST_SUITE_P(Cases, Utf8DecodeTest, testing::ValuesIn(kUtf8Cases), CaseName);

TEST(Utf8DecodeTest, ZeroTerminatedTextStopsAtTheTerminator)
{
    // E2 announces two continuation bytes but only 82 follows, so the literal's own terminator
    // cuts the sequence short.
    const char text[] = "\xE2\x82";
    const char* p = text;
    EXPECT_EQ(zv::codepoint::DecodeUtf8(p), kInvalid);
    EXPECT_EQ(p, text + 2); // on the terminator, never past it
}

TEST(Utf16DecodeTest, PairsJoinAndLoneSurrogatesAreMalformed)
{
    // D83D DE00 joins as 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The lone D800 uses up one unit
    // only, so the b after it still decodes.
    const std::u16string text = {u'a', 0xD83D, 0xDE00, 0xD800, u'b', 0xDC00};
    std::vector<char32_t> out;
    const char16_t* p = text.data();
    const char16_t* end = p + text.size();
    while (p < end)
        out.push_back(zv::codepoint::DecodeUtf16(p, end));
    EXPECT_EQ(out, (std::vector<char32_t>{U'a', 0x1F600, kInvalid, U'b', kInvalid}));

    // A high surrogate at the end of a range or before the terminator has no partner.
    const char16_t high[] = {0xD83D, 0};
    p = high;
    EXPECT_EQ(zv::codepoint::DecodeUtf16(p, high + 1), kInvalid);
    p = high;
    EXPECT_EQ(zv::codepoint::DecodeUtf16(p), kInvalid);
    EXPECT_EQ(p, high + 1);
}

// Every scalar value survives both encodings.
TEST(CodePointTest, EveryScalarValueRoundTrips)
{
    for (char32_t cp = 0; cp <= zv::codepoint::kMaxCodePoint; ++cp) {
        if (!zv::codepoint::IsScalar(cp))
            continue;
        // Four bytes is the longest UTF-8 form; nothing terminates the buffer, so decoding needs
        // the explicit end.
        char bytes[4];
        const int n8 = zv::codepoint::EncodeUtf8(cp, bytes);
        ASSERT_EQ(n8, zv::codepoint::Utf8Length(cp));
        const char* p = bytes;
        ASSERT_EQ(zv::codepoint::DecodeUtf8(p, bytes + n8), cp);
        ASSERT_EQ(p, bytes + n8);

        char16_t units[2];
        const int n16 = zv::codepoint::EncodeUtf16(cp, units);
        ASSERT_EQ(n16, zv::codepoint::Utf16Length(cp));
        const char16_t* q = units;
        ASSERT_EQ(zv::codepoint::DecodeUtf16(q, units + n16), cp);
        ASSERT_EQ(q, units + n16);
    }
}

TEST(CodePointTest, AppendersWriteTheEncodedForm)
{
    std::string utf8;
    zv::codepoint::AppendUtf8(utf8, 0x20AC);
    EXPECT_EQ(utf8, "\xE2\x82\xAC");
    std::u16string utf16;
    zv::codepoint::AppendUtf16(utf16, 0x1F600);
    EXPECT_EQ(utf16, u"\U0001F600");
}

} // namespace
