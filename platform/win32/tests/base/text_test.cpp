// UTF-16 <-> UTF-8 at the layer's boundary: malformed text becomes U+FFFD and never fails.
#include "base/text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Checks both directions of the conversion against literal expectations: a table of UTF-8 inputs
// with the exact UTF-16 wanted, then UTF-16 strings with surrogates turned into UTF-8.
struct Utf8Row {
    const char* name;
    std::string utf8;
    std::u16string utf16;
};

// The number of U+FFFD depends on the defect: two stray continuation bytes give two, while the
// whole sequences C0 AF and ED A0 80 give one each.
const Utf8Row kFromUtf8[] = {
    {"plain", "Ab\xD0\x96\xE2\x82\xAC", u"Ab\u0416\u20AC"},
    {"outside the basic plane", "\xF0\x9F\x98\x80", u"\U0001F600"},
    {"stray continuation bytes", "\x80\x80", u"\uFFFD\uFFFD"},
    {"cut short, the next byte kept", "\xE2\x82\x41", u"\uFFFD\u0041"},
    {"overlong", "\xC0\xAF", u"\uFFFD"},
    {"encoded surrogate", "\xED\xA0\x80", u"\uFFFD"},
};

TEST(TextTest, FromUtf8ReplacesMalformedSequences)
{
    for (const Utf8Row& row : kFromUtf8) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(w32::detail::fromUtf8(row.utf8), row.utf16);
    }
}

TEST(TextTest, ToUtf8ReplacesUnpairedSurrogates)
{
    const std::u16string lone = {u'a', 0xD800, u'b', 0xDC00};
    // The b is written \x62 because a plain b after \xBD would be read as one more hex digit of
    // that escape.
    EXPECT_EQ(w32::detail::toUtf8(lone), "a\xEF\xBF\xBD\x62\xEF\xBF\xBD");
    EXPECT_EQ(w32::detail::toUtf8(u"\U0001F600"), "\xF0\x9F\x98\x80");
    EXPECT_EQ(w32::detail::toUtf8(static_cast<LPCWSTR>(nullptr)), "");
}

} // namespace
