/*
 * Checks the byte string CharArray through fixed tables and one randomised comparison with
 * std::string. Results are turned into std::string by the two helpers, so embedded zeros and
 * lengths are compared along with the text. The tables fix how out-of-range arguments behave: they
 * are clamped or give an empty result or -1, while a bad index or a moved-from array throws an
 * exception. Each test builds its own arrays, so the order of the tests does not matter.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "corelib/kernel/lyr_exception.h"
#include "corelib/lyr_string.h"

using LYR::CharArray;

namespace {

// Copies by size() and not up to the first zero, so a wrong length or a stray zero byte shows in
// the comparison.
std::string Bytes(const CharArray& a)
{
    return std::string(a.ptr(), static_cast<std::size_t>(a.size()));
}

std::vector<std::string> Pieces(const std::list<CharArray>& list)
{
    std::vector<std::string> out;
    for (const CharArray& a : list)
        out.push_back(Bytes(a));
    return out;
}

} // namespace

TEST(CharArray, RangesTable)
{
    // A negative start still uses up length: Mid(-2, 5) covers -2 to 2, of which 0 to 2 exist,
    // giving "abc", and Mid(-3, 2) ends before the array and is empty. A length of -1 means up to
    // the end. GetLeft differs there: -1 gives nothing.
    const CharArray a("abcdef");
    struct Case {
        const char* name;
        CharArray result;
        const char* expected;
    };
    const Case cases[] = {
        {"Mid(-2, 5)", a.Mid(-2, 5), "abc"},
        {"Mid(-2, -1)", a.Mid(-2, -1), "abcdef"},
        {"Mid(-2, 8)", a.Mid(-2, 8), "abcdef"},
        {"Mid(-3, 2)", a.Mid(-3, 2), ""},
        {"Mid(2, -1)", a.Mid(2, -1), "cdef"},
        {"Mid(2, 2)", a.Mid(2, 2), "cd"},
        {"Mid(4, 10)", a.Mid(4, 10), "ef"},
        {"Mid(6, 1)", a.Mid(6, 1), ""},
        {"Mid(7, 1)", a.Mid(7, 1), ""},
        {"Mid(0, 6)", a.Mid(0, 6), "abcdef"},
        {"Mid(1, 0)", a.Mid(1, 0), ""},
        {"Mid(-2147483647, 2147483647)", a.Mid(-2147483647, 2147483647), ""},
        {"GetLeft(3)", a.GetLeft(3), "abc"},
        {"GetLeft(-1)", a.GetLeft(-1), ""},
        {"GetLeft(10)", a.GetLeft(10), "abcdef"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Bytes(c.result), c.expected) << c.name;
        // Read through ptr(), because operator[] refuses the index size().
        EXPECT_EQ(c.result.ptr()[c.result.size()], '\0') << c.name;
    }
}

TEST(CharArray, IndexOfTable)
{
    struct Case {
        const char* array;
        const char* pattern;
        int from;
        int expected;
    };
    // A negative start counts from the end and stops at 0: -1 in "abcdef" is index 5, so "f" is
    // found but "cd" is not. An empty or null pattern matches at the start position itself, up to
    // and including the size; one further gives -1.
    const Case cases[] = {
        {"abcdef", "f", -1, 5},   {"abcdef", "a", -100, 0}, {"abcdef", "a", 6, -1}, {"abcdef", "cd", 0, 2},
        {"abcdef", "cd", -1, -1}, {"abcdef", "cd", 3, -1},  {"abcdef", "ef", 4, 4}, {"abcdef", "efg", 4, -1},
        {"", "x", 0, -1},         {"abc", "", 0, 0},        {"abc", "", 3, 3},      {"abc", "", 4, -1},
        {"abc", nullptr, 1, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CharArray(c.array).IndexOf(c.pattern, c.from), c.expected)
            << c.array << " / " << (c.pattern ? c.pattern : "null") << " @" << c.from;
    EXPECT_EQ(CharArray("GL_ARB_multisample GL_EXT_x").IndexOf("GL_EXT_x", 0), 19);
}

// Both search paths (rolling hash and, for long arrays and patterns, Horspool) against a plain search.
TEST(CharArray, SearchMatchesPlainSearch)
{
    // The fixed seed makes a failing round repeatable.
    std::mt19937 random(777);
    for (int round = 0; round < 400; ++round) {
        // Odd rounds use 501 to 2000 characters and even ones 1 to 200, so that both search paths
        // are taken.
        const int size =
            (round % 2) ? 501 + static_cast<int>(random() % 1500) : 1 + static_cast<int>(random() % 200);
        // Only two to five different characters, which gives many partial matches. Every third
        // round takes them from 0x80 upwards, which are negative values where char is signed.
        const int alphabet = 2 + static_cast<int>(random() % 4);
        std::string text(static_cast<std::size_t>(size), 'a');
        for (char& ch : text)
            ch = static_cast<char>(round % 3 == 0 ? 0x80 + random() % alphabet : 'a' + random() % alphabet);
        const int length = 2 + static_cast<int>(random() % (round % 5 == 0 ? 300 : 12));
        std::string pattern;
        // Half of the draws cut the pattern out of the text, so a match exists somewhere. The
        // length test also keeps the modulo below from being zero.
        if (random() % 2 && length < size) {
            pattern = text.substr(random() % (size - length), static_cast<std::size_t>(length));
        } else {
            // Built from characters of the text, this pattern may be absent, or even longer than
            // the text.
            for (int i = 0; i < length; ++i)
                pattern.push_back(text[random() % size]);
        }
        const int from = static_cast<int>(random() % (size + 1));
        const std::size_t plain = text.find(pattern, static_cast<std::size_t>(from));
        const int expected = plain == std::string::npos ? -1 : static_cast<int>(plain);
        ASSERT_EQ(CharArray(text.c_str()).IndexOf(pattern.c_str(), from), expected)
            << "round " << round << " size " << size << " pattern " << length << " from " << from;
    }
}

TEST(CharArray, SplitAndStartsWith)
{
    // Empty pieces are kept, also after a trailing separator, and an empty array gives one empty
    // piece instead of an empty list.
    EXPECT_EQ(Pieces(CharArray("a,,b").Split(',')), (std::vector<std::string>{"a", "", "b"}));
    EXPECT_EQ(Pieces(CharArray("a,").Split(',')), (std::vector<std::string>{"a", ""}));
    EXPECT_EQ(Pieces(CharArray().Split(',')), (std::vector<std::string>{""}));

    struct Case {
        const char* array;
        const char* prefix;
        bool expected;
    };
    const Case cases[] = {
        {"", nullptr, true}, {"", "", true}, {"GL_ARB", "GL_", true}, {"GL", "GL_", false}, {"abc", "abc", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CharArray(c.array).StartsWith(c.prefix), c.expected) << c.array;
}

TEST(CharArray, EditingKeepsTheTerminator)
{
    CharArray a;
    a.push_back('x');
    EXPECT_EQ(a.size(), 1);
    EXPECT_STREQ(a.ptr(), "x");
    a.resize(3);
    EXPECT_EQ(a.size(), 3);
    // Growing fills with zeros; the explicit length 3 is needed because the literal contains them.
    EXPECT_EQ(Bytes(a), std::string("x\0\0", 3));
    EXPECT_EQ(a.ptr()[3], '\0');
    a.resize(0);
    EXPECT_EQ(a.size(), 0);
    const CharArray filled(3, 'z');
    EXPECT_STREQ(filled.ptr(), "zzz");
    CharArray b("hello");
    b.Clear();
    EXPECT_EQ(b.size(), 0);
    EXPECT_STREQ(b.ptr(), "");
    EXPECT_EQ(CharArray(static_cast<const char*>(nullptr)).size(), 0);
}

TEST(CharArray, ChecksReportBrokenState)
{
    CharArray a("ab");
    EXPECT_EQ(a[1], 'b');
    try {
        (void)a[2];
        FAIL() << "no exception";
    } catch (const LYR::AssertionViolationException& e) {
        const std::string message = e.message().c_str();
        // rfind with position 0 tests for a prefix, which leaves the line number free to change.
        // The stored data includes the terminator: "ab" holds 3 bytes, so index 2 fails 2 < 3 - 1.
        EXPECT_EQ(message.rfind("i < m_data.size() - 1 in file \"lyrix/01_base/corelib/lyr_string.cpp\"", 0), 0u)
            << message;
    }
    CharArray moved(std::move(a));
    EXPECT_STREQ(moved.ptr(), "ab");
    try {
        (void)a.size(); // a moved-from array only fails its check, it never reads memory
        FAIL() << "no exception";
    } catch (const LYR::AssertionViolationException& e) {
        EXPECT_EQ(std::string(e.message().c_str()).rfind("m_data.size() > 0 in file", 0), 0u);
    }
    // Assigning to the moved-from array makes it usable again.
    a = moved;
    EXPECT_STREQ(a.ptr(), "ab");
}
