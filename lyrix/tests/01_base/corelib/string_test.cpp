/*
 * Checks the byte string and its UTF-16 counterpart against fixed expected contents, lengths,
 * capacities and exceptions. Many tests walk a table: a loop takes one row, builds a fresh string,
 * runs the row's captureless lambda or lookup, and compares, with the row's name or input added to
 * the failure text in several of them. Contents go through a helper that copies by length, so zero
 * bytes inside a text count. Array new and delete are replaced for the whole program, and one
 * shared flag makes the next array allocation fail, so it has to be set directly before the call
 * under test. The locale test changes both the thread's and the process's locale and puts both
 * back.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <locale>
#include <new>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "corelib/kernel/lyr_exception.h"
#include "corelib/lyr_string.h"

using LYR::String;
using LYR::WString;

// glibc keeps the name list of a locale loaded by newlocale for the life of the process;
// that cache is not ours to free.
extern "C" __attribute__((used)) const char* __lsan_default_suppressions()
{
    // LeakSanitizer finds this function by its fixed C name and reads one suppression per line:
    // the kind, a colon, and a pattern matched against the functions in the allocation stack.
    return "leak:__argz_add_sep\n";
}

namespace {

// Copies by stored length instead of stopping at the first zero byte, so "a\0b" compares as three
// bytes and a wrong length shows up as a mismatch.
std::string Bytes(const String& s)
{
    return std::string(s.c_str(), s.Length());
}

// Turns the pieces of a split into standard strings, so that a whole result can be compared with
// one expected vector, count and order included.
std::vector<std::string> Pieces(const std::vector<String>& parts)
{
    std::vector<std::string> out;
    for (const String& p : parts)
        out.push_back(Bytes(p));
    return out;
}

// Runs a block with LC_ALL switched to a comma-decimal locale, if one is installed.
class CommaLocale
{
public:
    // Takes the first name in the list that newlocale accepts and leaves the object inactive if
    // none is installed. uselocale affects the calling thread only, so other threads keep their
    // formatting. The name kept is a pointer to a literal and outlives the object.
    CommaLocale()
    {
        for (const char* name :
             {"de_DE.UTF-8", "ru_RU.UTF-8", "fr_FR.UTF-8", "de_DE.utf8", "ru_RU.utf8", "fr_FR.utf8"}) {
            m_locale = newlocale(LC_ALL_MASK, name, static_cast<locale_t>(nullptr));
            if (m_locale) {
                m_name = name;
                break;
            }
        }
        if (m_locale)
            m_previous = uselocale(m_locale);
    }
    // The previous locale has to be back in force before the new one is freed, since freeing a
    // locale that a thread still uses is undefined.
    ~CommaLocale()
    {
        if (m_locale) {
            uselocale(m_previous);
            freelocale(m_locale);
        }
    }
    bool Active() const { return m_locale != nullptr; }
    const char* Name() const { return m_name; }

private:
    const char* m_name = nullptr;
    locale_t m_locale = nullptr;
    locale_t m_previous = nullptr;
};

// One-shot switch shared by FailNextArrayNew and the replaced array new. It is atomic because
// array new serves every thread of the process.
std::atomic<bool> g_failNextArrayNew{false};

// Makes the next array allocation of the process fail, as an exhausted heap would.
void FailNextArrayNew()
{
    // Stays set until some array allocation consumes it, so anything allocated between this call
    // and the edit under test would take the failure instead.
    g_failNextArrayNew = true;
}

// Packs variadic arguments into a va_list, the only form AppendWithFormatArgs is given here. The
// format may point into s itself; the table of self-referencing calls relies on that.
void Vformat(String& s, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    s.AppendWithFormatArgs(format, args);
    va_end(args);
}

} // namespace

// String buffers are byte arrays; this lets a test refuse one of them.
void* operator new[](std::size_t size)
{
    // Reading and clearing in one step lets exactly one allocation fail. The ones after it succeed
    // again, so the checks that follow can allocate normally.
    if (g_failNextArrayNew.exchange(false))
        throw std::bad_alloc();
    // malloc may return null for a size of zero, which would look like an exhausted heap; asking
    // for one byte keeps null meaning failure.
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

// Memory from the replaced array new comes from malloc, so it has to go back through free; the
// default operator need not match.
void operator delete[](void* p) noexcept
{
    std::free(p);
}

// The compiler may pick this sized form for a delete expression, so it has to release memory the
// same way as the unsized one.
void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}

// Default construction, both null forms and the EMPTY constant must share one static terminator:
// capacity is 0, yet c_str() is never null and can be read.
TEST(String, EmptyStringsOwnNoBuffer)
{
    const String a;
    const String b(nullptr);
    const String c(static_cast<const char*>(nullptr));
    for (const String* s : {&a, &b, &c, &String::EMPTY}) {
        EXPECT_EQ(s->Length(), 0u);
        EXPECT_EQ(s->Capacity(), 0u);
        ASSERT_NE(s->c_str(), nullptr);
        EXPECT_EQ(*s->c_str(), '\0');
        EXPECT_EQ(s->c_str(), String::EMPTY.c_str()); // the one shared zero byte
    }
    // Clearing, resizing to zero and removing a character from a string that never had a buffer
    // must not allocate one.
    String d;
    d.Clear();
    d.Resize(0);
    d.Remove('x');
    EXPECT_EQ(d.Capacity(), 0u);
}

TEST(String, ConstructionTable)
{
    struct Case {
        String value;
        std::string text;
    };
    // The most negative integers are written as a subtraction because their magnitude does not fit
    // the signed type before the minus sign is applied. Doubles print with up to 15 significant
    // digits, so 1.0 / 3.0 gives fifteen threes, and floats with up to 6, so 1234567.0f rounds to
    // 1.23457e+06.
    const Case cases[] = {
        {String("abc"), "abc"},
        {String("a\0b", 3), std::string("a\0b", 3)},
        {String('\0'), std::string(1, '\0')},
        {String('x', 3), "xxx"},
        {String(static_cast<short>(-5)), "-5"},
        {String(-2147483647 - 1), "-2147483648"},
        {String(4294967295u), "4294967295"},
        {String(static_cast<unsigned short>(65535)), "65535"},
        {String(-9223372036854775807ll - 1), "-9223372036854775808"},
        {String(18446744073709551615ull), "18446744073709551615"},
        {String(0.1), "0.1"},
        {String(1.0 / 3.0), "0.333333333333333"},
        {String(1e300), "1e+300"},
        {String(123456789012345678.0), "1.23456789012346e+17"},
        {String(1e-5), "1e-05"},
        {String(0.5f), "0.5"},
        {String(1234567.0f), "1.23457e+06"},
        {String(0.0001f), "0.0001"},
        {String(true), "true"},
        {String(false), "false"},
        {String(u"\u00e9t\u00e9"), "\xc3\xa9t\xc3\xa9"},
        {String(L"\u20ac\U0001F600"), "\xe2\x82\xac\xf0\x9f\x98\x80"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Bytes(c.value), c.text);
}

// A zero character is content, not a terminator: the result has length 1 and is not empty. The
// suffix check at the end likewise has to compare a real zero byte at the end of a three-byte
// text.
TEST(String, ByteFromCharHasMinimumCapacity)
{
    const String zero('\0');
    EXPECT_EQ(zero.Length(), 1u);
    EXPECT_FALSE(zero.IsEmpty());
    EXPECT_EQ(zero.Capacity(), String::MIN_CAPACITY);
    EXPECT_TRUE(String("ab\0", 3).EndsWith(String('\0')));
}

TEST(String, GrowthFollowsHalfSteps)
{
    // Each growth adds half the capacity, rounded up: 8 + 4 = 12, 12 + 6 = 18, 18 + 9 = 27, 27 +
    // 14 = 41, 41 + 21 = 62. Sixty characters and the terminator need 61 bytes, so 62 is the last
    // step.
    String s;
    std::vector<unsigned> capacities;
    for (int i = 0; i < 60; ++i) {
        s.Append('x');
        // Records a capacity only when it changes, which reduces sixty appends to the list of
        // growth steps.
        if (capacities.empty() || capacities.back() != s.Capacity())
            capacities.push_back(s.Capacity());
    }
    EXPECT_EQ(capacities, (std::vector<unsigned>{8, 12, 18, 27, 41, 62}));
    s.Clear();
    EXPECT_EQ(s.Capacity(), 62u); // kept
    s.Resize(3);
    EXPECT_EQ(s.Capacity(), 62u); // never shrinks
    s.Compact();
    // Three characters and the terminator: the smallest buffer that still holds the text.
    EXPECT_EQ(s.Capacity(), 4u);
    s.Reserve(2);
    EXPECT_EQ(s.Capacity(), 4u); // never below length + 1
    s.Reserve(100);
    EXPECT_EQ(s.Capacity(), 100u);
    EXPECT_EQ(s.c_str()[3], '\0');
    // A length whose terminator no longer fits is refused before anything is touched.
    EXPECT_THROW(s.Resize(0xFFFFFFFFu), std::length_error);
    // In 32-bit arithmetic 3 + 0xFFFFFFFE wraps round to 1, which would look like a text that
    // fits. The size check has to catch this before adding, or the copy would run far past the
    // buffer.
    EXPECT_THROW(s.Append(s.c_str(), 0xFFFFFFFEu), std::length_error);
    EXPECT_EQ(s.Length(), 3u);
    EXPECT_EQ(s.Capacity(), 100u);
}

// Five ways to make a string empty, each required to keep the allocated capacity for reuse and to
// write a terminator at the start. Assigning from an empty string is the subtle one, because the
// source owns no buffer that could simply be copied or shared.
TEST(String, EmptyingKeepsTheBuffer)
{
    const struct {
        const char* name;
        void (*edit)(String&);
    } cases[] = {
        {"clear", [](String& s) { s.Clear(); }},
        {"resize 0", [](String& s) { s.Resize(0); }},
        {"assign empty", [](String& s) { s = String(); }},
        {"assign empty copy", [](String& s) { s = String::EMPTY; }},
        {"join nothing", [](String& s) { s.Join({}, String(",")); }},
    };
    for (const auto& c : cases) {
        String s("abcdefghijk");
        // Read before the edit, because the expected value is whatever the constructor chose and
        // not a fixed number.
        const unsigned capacity = s.Capacity();
        c.edit(s);
        EXPECT_EQ(s.Length(), 0u) << c.name;
        EXPECT_EQ(s.Capacity(), capacity) << c.name;
        EXPECT_EQ(*s.c_str(), '\0') << c.name;
    }
}

// An edit that runs out of memory must leave text, terminator and capacity as they were. That
// holds only if the new buffer is obtained before the old one is changed or released.
TEST(String, FailedAllocationKeepsTheText)
{
    // Forty characters against the three of "abc", so storing this text takes an allocation and
    // the armed failure has something to hit.
    const String longer("0123456789012345678901234567890123456789");
    const struct {
        const char* name;
        void (*edit)(String&, const String&);
    } cases[] = {
        {"assign", [](String& s, const String& t) { s = t; }},
        {"assign c string", [](String& s, const String& t) { s = t.c_str(); }},
        {"append", [](String& s, const String& t) { s.Append(t); }},
        {"insert", [](String& s, const String& t) { s.Insert(1, t); }},
        {"replace range", [](String& s, const String& t) { s.Replace(0, 1, t); }},
        {"replace text", [](String& s, const String& t) { s.Replace(String("b"), t); }},
        {"reserve", [](String& s, const String&) { s.Reserve(200); }},
        {"join",
         [](String& s, const String& t) {
             s.Join({t, t}, String(","));
         }},
    };
    for (const auto& c : cases) {
        String s("abc");
        const unsigned capacity = s.Capacity();
        // Armed after s is built and its capacity read; set any earlier, the failure would hit the
        // constructor of s.
        FailNextArrayNew();
        EXPECT_THROW(c.edit(s, longer), std::bad_alloc) << c.name;
        EXPECT_EQ(Bytes(s), "abc") << c.name;
        // Length and bytes alone would not notice a lost terminator, so the C view is measured as
        // well.
        EXPECT_EQ(std::strlen(s.c_str()), 3u) << c.name;
        EXPECT_EQ(s.Capacity(), capacity) << c.name;
    }
}

// Reading or writing past the end raises an assertion exception instead of touching memory, while
// Front and Back of an empty string return a zero byte.
TEST(String, IndexOutOfRangeAsserts)
{
    String s("ab");
    // Goes through a const reference so that the read-only accessor is checked too, not just the
    // one that returns a writable byte.
    const String& cs = s;
    EXPECT_EQ(s[1], 'b');
    try {
        (void)cs.At(2);
        FAIL() << "no exception";
    } catch (const LYR::AssertionViolationException& e) {
        EXPECT_EQ(e.code(), 0);
        // The place is the repository-relative source file, whatever the build folder.
        const std::string message = Bytes(e.message());
        // Searching backwards from position 0 can match only at the very start, so this is a
        // prefix test. The prefix ends before the line number, which therefore may change freely.
        EXPECT_EQ(message.rfind("index < m_length in file \"lyrix/01_base/corelib/lyr_string.cpp\", line ", 0), 0u)
            << message;
    }
    // The index check runs before the reference is handed out, so the 'x' is never stored; the
    // text is compared below to confirm it.
    EXPECT_THROW(s[5] = 'x', LYR::AssertionViolationException);
    EXPECT_THROW(String()[0], LYR::AssertionViolationException);
    EXPECT_EQ(Bytes(s), "ab");
    EXPECT_EQ(String().Front(), '\0');
    EXPECT_EQ(String().Back(), '\0');
    EXPECT_EQ(s.Back(), 'b');
}

TEST(String, SelfReferencingEditsUseTheOldText)
{
    String s("abc");
    s.Append(s);
    EXPECT_EQ(Bytes(s), "abcabc");
    s += s;
    EXPECT_EQ(Bytes(s), "abcabcabcabc");
    String t("hello");
    // The source is "ell" inside the string's own buffer. If growing released that buffer before
    // the copy, these three bytes would be read from freed memory.
    t.Append(t.c_str() + 1, 3);
    EXPECT_EQ(Bytes(t), "helloell");
    // Inserting moves the tail while the source is the same text: "he" + "helloell" + "lloell". A
    // copy made after the move would pick up shifted bytes.
    t.Insert(2, t);
    EXPECT_EQ(Bytes(t), "hehelloelllloell");
    String u("xyz");
    u = u.c_str() + 1;
    EXPECT_EQ(Bytes(u), "yz");
    String v("aXa");
    // The pattern is the target itself, so it matches once over the full length and must stay
    // intact until the search has finished.
    v.Replace(v, String("-"), true);
    EXPECT_EQ(Bytes(v), "-");
}

TEST(String, CallsTakingTheirOwnTextTable)
{
    // Every appending, inserting and formatting call that takes a pointer sees the text as it was
    // before the call, also when the call has to grow the buffer (ASan checks the reads).
    struct Case {
        const char* name;
        void (*edit)(String&);
        const char* before;
        const char* after;
    };
    // Formatting from its own text is the sharpest case: with 5, "ab%dcd" gains "ab5cd". Other
    // rows force a growth between reading two arguments, or take a source that starts in the
    // middle of the buffer.
    const Case cases[] = {
        {"format text", [](String& s) { s.AppendWithFormat(s.c_str(), 5); }, "ab%dcd", "ab%dcdab5cd"},
        {"format text, no growth",
         [](String& s) {
             // With 64 bytes reserved nothing is reallocated, which is a separate hazard: appended
             // characters overwrite the terminator of the very format being read, so the format
             // would never end unless it was copied or measured first.
             s.Reserve(64);
             s.AppendWithFormat(s.c_str(), 5);
         },
         "ab%dcd", "ab%dcdab5cd"},
        {"format text from the middle", [](String& s) { s.AppendWithFormat(s.c_str() + 2, 'Q'); }, "xx[%c]",
         "xx[%c][Q]"},
        {"%s after growth", [](String& s) { s.AppendWithFormat("%d-%s", 123456789, s.c_str()); }, "abc",
         "abc123456789-abc"},
        {"%s twice", [](String& s) { s.AppendWithFormat("%s%s", s.c_str(), s.c_str()); }, "xyz", "xyzxyzxyz"},
        {"format args", [](String& s) { Vformat(s, s.c_str(), 7); }, "<%d>", "<%d><7>"},
        {"append own c string", [](String& s) { s.Append(s.c_str()); }, "abcdefgh", "abcdefghabcdefgh"},
        {"append own tail", [](String& s) { s.Append(s.c_str() + 6); }, "abcdefgh", "abcdefghgh"},
        {"append own counted", [](String& s) { s.Append(s.c_str() + 2, 4); }, "abcdefgh", "abcdefghcdef"},
        {"operator+= own c string", [](String& s) { s += s.c_str(); }, "abcdefgh", "abcdefghabcdefgh"},
        {"insert self", [](String& s) { s.Insert(3, s); }, "abcdefgh", "abcabcdefghdefgh"},
        {"insert own range", [](String& s) { s.Insert(s.Begin() + 1, s.Begin() + 4, s.End()); }, "abcdefgh",
         "aefghbcdefgh"},
        {"insert self at iterator", [](String& s) { s.Insert(s.End(), s); }, "abcdefgh", "abcdefghabcdefgh"},
        {"replace with own text", [](String& s) { s.Replace(0, 2, s.c_str() + 2); }, "abcdefgh", "cdefghcdefgh"},
        {"replace range with self", [](String& s) { s.Replace(s.Begin(), s.Begin() + 1, s); }, "abcdefgh",
         "abcdefghbcdefgh"},
        {"replace text by self", [](String& s) { s.Replace(String("b"), s, true); }, "abcdefgh", "aabcdefghcdefgh"},
        {"assign own tail", [](String& s) { s = s.c_str() + 5; }, "abcdefgh", "fgh"},
        {"latin-1 from self", [](String& s) { s.SetUTF8FromLatin1(s.c_str()); },
         "a\xe9"
         "b",
         "a\xc3\xa9"
         "b"},
        {"join with self",
         [](String& s) {
             // The separator is the target itself: "ab", "x", "ab" joined by "ab" gives
             // "ababxabab". Emptying the target before building the result would lose the
             // separator.
             s.Join({s, String("x"), s}, s);
         },
         "ab", "ababxabab"},
    };
    for (const Case& c : cases) {
        String s(c.before);
        c.edit(s);
        EXPECT_EQ(Bytes(s), c.after) << c.name;
        // Position Length() must hold a zero after each edit, or C functions given c_str() would
        // read on.
        EXPECT_EQ(s.c_str()[s.Length()], '\0') << c.name;
    }
}

// Ordinary edits and their limits, each on a fresh string, with the result and its terminator
// checked.
TEST(String, EditTable)
{
    struct Case {
        const char* name;
        void (*edit)(String&);
        const char* before;
        const char* after;
    };
    // Positions past the end are treated differently by kind of edit: an insert is moved to the
    // end, while an erase or counted replace that does not fit entirely does nothing and is not
    // shortened. For the erase of 0xFFFFFFFF bytes at 2 the sum wraps to 1, so a plain test of
    // position plus count would wrongly accept it. Replacement text is not searched again, which
    // is why "a" to "aa" ends.
    const Case cases[] = {
        {"insert middle", [](String& s) { s.Insert(1, String("XY")); }, "ab", "aXYb"},
        {"insert beyond end", [](String& s) { s.Insert(99, 'Z'); }, "ab", "abZ"},
        {"erase", [](String& s) { s.Erase(1, 2); }, "abcd", "ad"},
        {"erase out of range", [](String& s) { s.Erase(3, 2); }, "abcd", "abcd"},
        {"erase overflow", [](String& s) { s.Erase(2, 0xFFFFFFFFu); }, "abcd", "abcd"},
        {"replace counted", [](String& s) { s.Replace(1, 2, String("1234")); }, "abcd", "a1234d"},
        {"replace counted null", [](String& s) { s.Replace(1, 2, static_cast<const char*>(nullptr)); }, "abcd",
         "ad"},
        {"replace counted out of range", [](String& s) { s.Replace(3, 2, "x"); }, "abcd", "abcd"},
        {"replace text not re-searched", [](String& s) { s.Replace(String("a"), String("aa"), true); }, "aXa",
         "aaXaa"},
        {"replace text case-insensitive", [](String& s) { s.Replace(String("ab"), String("-"), false); }, "AbxaBab",
         "-x--"},
        {"replace empty from", [](String& s) { s.Replace(String(""), String("x"), true); }, "abc", "abc"},
        {"replace char", [](String& s) { s.Replace('a', 'o', true); }, "aAa", "oAo"},
        {"replace char case-insensitive", [](String& s) { s.Replace('a', 'o', false); }, "aAa", "ooo"},
        {"remove leading", [](String& s) { s.Remove('a'); }, "aab", "b"},
        {"remove trailing", [](String& s) { s.Remove('a'); }, "ba", "b"},
        {"append null", [](String& s) { s.Append(static_cast<const char*>(nullptr)); }, "ab", "ab"},
        {"append null counted", [](String& s) { s.Append(nullptr, 5); }, "ab", "ab"},
        {"append numbers",
         [](String& s) {
             // Numbers are appended without separators, so "-12.5" in the result is "-1" followed
             // by "2.5".
             s += 7;
             s += -1ll;
             s += 2.5f;
             s += true;
         },
         "n", "n7-12.5true"},
        {"assign null", [](String& s) { s = static_cast<const char*>(nullptr); }, "ab", ""},
        {"join",
         [](String& s) {
             s.Join({String("a"), String(""), String("b")}, String(", "));
         },
         "x", "a, , b"},
    };
    for (const Case& c : cases) {
        String s(c.before);
        c.edit(s);
        EXPECT_EQ(Bytes(s), c.after) << c.name;
        EXPECT_EQ(s.c_str()[s.Length()], '\0') << c.name;
    }
}

// Iterator forms return a position in the edited text: the first inserted byte, or the byte after
// the erased ones. Begin() and End() are fetched anew for each edit because the previous one may
// have moved the buffer.
TEST(String, IteratorEdits)
{
    String s("abcdef");
    auto it = s.Insert(s.Begin() + 2, String("XY"));
    EXPECT_EQ(it - s.Begin(), 2);
    EXPECT_EQ(Bytes(s), "abXYcdef");
    it = s.Erase(s.Begin() + 2, s.Begin() + 4);
    EXPECT_EQ(*it, 'c');
    EXPECT_EQ(Bytes(s), "abcdef");
    it = s.Replace(s.Begin(), s.Begin() + 2, String("Z"));
    EXPECT_EQ(Bytes(s), "Zcdef");
    EXPECT_EQ(*it, 'Z');
    it = s.Erase(s.End());
    EXPECT_TRUE(it == s.End());
    EXPECT_EQ(Bytes(s), "Zcdef");
    // The range ends five past the end, so it is refused as a whole and the first iterator comes
    // back: index 3 of "Zcdef" is 'e'.
    it = s.Erase(s.Begin() + 3, s.End() + 5); // range leaves the text: nothing happens
    EXPECT_EQ(Bytes(s), "Zcdef");
    EXPECT_EQ(*it, 'e');
    String other("12");
    it = s.Insert(s.End(), other.Begin(), other.End());
    EXPECT_EQ(Bytes(s), "Zcdef12");
    // The source "cd" lies inside the text being shifted, so it has to be taken from the bytes as
    // they stood before the insert.
    it = s.Insert(s.Begin(), s.Begin() + 1, s.Begin() + 3); // own bytes, before the edit
    EXPECT_EQ(Bytes(s), "cdZcdef12");
}

TEST(String, SearchTable)
{
    // Means "not found" as a result and, as a start position, the largest possible index: Find
    // then sees nothing, and FindLast covers the whole text.
    const unsigned N = String::NPOS;
    struct Case {
        const char* text;
        const char* pattern;
        unsigned pos;
        bool cs;
        unsigned find;
        unsigned findLast;
    };
    // Find returns the first match starting at pos or later, FindLast the last one starting at pos
    // or earlier. For "bc" in "abcabc" with pos 2 that is 4 and 1; with pos 0 a backward search
    // has only index 0 to try and fails. An empty pattern is never found, not even in an empty
    // text.
    const Case cases[] = {
        {"abcabc", "bc", 0, true, 1, N},  {"abcabc", "bc", 2, true, 4, 1}, {"abcabc", "bc", N, true, N, 4},
        {"abcabc", "BC", 0, false, 1, N}, {"abcabc", "BC", 0, true, N, N}, {"aab", "ab", 0, true, 1, N},
        {"abc", "", 0, true, N, N},       {"", "", 0, true, N, N},         {"ab", "abc", 0, true, N, N},
        {"abc", "c", 3, true, N, 2},      {"abab", "ab", 1, true, 2, 0},
    };
    for (const Case& c : cases) {
        const String s(c.text);
        EXPECT_EQ(s.Find(String(c.pattern), c.pos, c.cs), c.find) << c.text << " / " << c.pattern << " @" << c.pos;
        EXPECT_EQ(s.FindLast(String(c.pattern), c.pos, c.cs), c.findLast)
            << c.text << " / " << c.pattern << " @" << c.pos;
    }
    const String s("Hello");
    EXPECT_EQ(s.Find('l', 0, true), 2u);
    EXPECT_EQ(s.Find('L', 3, false), 3u);
    EXPECT_EQ(s.Find('l', 5, true), N);
    EXPECT_EQ(s.FindLast('l', N, true), 3u);
    EXPECT_EQ(s.FindLast('l', 2, true), 2u);
    // A start beyond the end is pulled back to the last character, so the match at index 0 is
    // still reached.
    EXPECT_EQ(s.FindLast('h', 100, false), 0u);
    EXPECT_EQ(String().FindLast('a', 0, true), N);
    // Empty patterns follow the same rule here: they are no part, prefix or suffix of anything,
    // unlike in the standard library.
    EXPECT_FALSE(String().Contains(String(""), true));
    EXPECT_FALSE(String("a").StartsWith(String(""), true));
    EXPECT_FALSE(String("a").EndsWith(String(""), true));
    EXPECT_TRUE(s.StartsWith(String("he"), false));
    EXPECT_FALSE(s.StartsWith(String("he"), true));
    EXPECT_TRUE(s.EndsWith(String("LO"), false));
    // The suffix is longer than the text, so the unsigned difference of the lengths would wrap;
    // the lengths have to be compared first.
    EXPECT_FALSE(s.EndsWith(String("xHello"), true));
    EXPECT_TRUE(s.Contains('o', true));
}

TEST(String, CompareTable)
{
    struct Case {
        const char* a;
        const char* b;
        bool cs;
        int expected;
    };
    // Results are exactly -1, 0 or 1, and null sorts before the empty text. Byte 0xE9 is 233
    // unsigned, above 'b' (98), but -23 signed, below it, so the two modes order it differently.
    // The end of a text needs its own rule when ignoring case, because a terminator of 0 would
    // otherwise rank above -23.
    const Case cases[] = {
        {"a", "B", false, -1},      {"a", "B", true, 1},         {"abc", "ABC", false, 0},
        {"ab", "abc", true, -1},    {"abc", "ab", false, 1},     {"a\xe9", "ab", true, 1}, // unsigned bytes
        {"a\xe9", "ab", false, -1}, // lowered bytes compared signed
        {"a", "a\xe9", false, -1},  // the text that ends first is smaller
        {nullptr, "", true, -1},    {nullptr, nullptr, true, 0}, {"", nullptr, false, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(String::Compare(c.a, c.b, c.cs), c.expected)
            << (c.a ? c.a : "null") << " vs " << (c.b ? c.b : "null");

    EXPECT_TRUE(String("a") < String("b"));
    EXPECT_TRUE(String("\xe9") > String("z"));
    EXPECT_TRUE(String("b") >= String("b"));
    EXPECT_TRUE(String("ab") == "ab");
    EXPECT_TRUE(String("ab\0c", 4) == "ab"); // compared as C strings
    EXPECT_TRUE(String("") != static_cast<const char*>(nullptr));
}

// Cutting, trimming, case changes and joining. A substring count beyond the end is shortened, and
// a start equal to the length gives an empty text.
TEST(String, PiecesAndLayout)
{
    const String s("hello");
    EXPECT_EQ(Bytes(s.Substring(1)), "ello");
    EXPECT_EQ(Bytes(s.Substring(1, 2)), "el");
    EXPECT_EQ(Bytes(s.Substring(3, 100)), "lo");
    EXPECT_EQ(Bytes(s.Substring(5)), "");
    // Trimmed removes leading blanks only; the space and newline at the end stay.
    EXPECT_EQ(Bytes(String("\t a b \n").Trimmed()), "a b \n");
    EXPECT_EQ(Bytes(String(" \t ").Trimmed()), "");
    // Only ASCII letters change case. The two bytes of the accented letter pass through untouched,
    // which keeps the UTF-8 valid.
    EXPECT_EQ(Bytes(String("AbC\xc3\x89z").ToLower()), "abc\xc3\x89z");
    EXPECT_EQ(Bytes(String("AbC\xc3\xa9z").ToUpper()), "ABC\xc3\xa9Z");
    EXPECT_EQ(Bytes(String::Joined({}, String(","))), "");
    EXPECT_EQ(Bytes(String::Joined({String("a"), String("b")}, String("--"))), "a--b");
}

TEST(String, SplitTable)
{
    struct Case {
        const char* text;
        bool keepEmpty;
        std::vector<std::string> pieces;
    };
    // Four commas give five pieces when empty ones are kept and two when they are dropped. An
    // empty or null text follows the same logic: one empty piece, or none.
    const Case cases[] = {
        {",a,,b,", false, {"a", "b"}},
        {",a,,b,", true, {"", "a", "", "b", ""}},
        {"", false, {}},
        {"", true, {""}},
        {nullptr, true, {""}},
        {"abc", false, {"abc"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Pieces(String::Split(c.text, ',', c.keepEmpty)), c.pieces) << (c.text ? c.text : "null");
    // The stored length is 6, but splitting stops at the zero byte, so the comma and 'c' after it
    // yield no piece.
    EXPECT_EQ(Pieces(String("a,b\0,c", 6).Split(',', true)), (std::vector<std::string>{"a", "b"}));
}

TEST(String, NumberReadingTable)
{
    struct Case {
        const char* text;
        bool okInt;
        int valueInt;
        bool okUInt;
        unsigned valueUInt;
    };
    // Parsing is decimal, skips leading blanks and stops at the first character that does not fit:
    // "12abc" gives 12, and "0x1A" gives 0 and still counts as success. Without digits, or outside
    // the range of the type, the value is 0 and the flag false; "-1" is therefore refused as
    // unsigned and not wrapped to 4294967295.
    const Case cases[] = {
        {" 42", true, 42, true, 42},        {"", false, 0, false, 0},
        {"abc", false, 0, false, 0},        {"2147483648", false, 0, true, 2147483648u},
        {"-1", true, -1, false, 0},         {"4294967295", false, 0, true, 4294967295u},
        {"4294967296", false, 0, false, 0}, {"12abc", true, 12, true, 12},
        {"0x1A", true, 0, true, 0},         {"+7", true, 7, true, 7},
    };
    for (const Case& c : cases) {
        // Starts as the opposite of the expected flag, so a call that forgets to write it fails
        // the test.
        bool ok = !c.okInt;
        EXPECT_EQ(String(c.text).ToInt(&ok), c.valueInt) << c.text;
        EXPECT_EQ(ok, c.okInt) << c.text;
        ok = !c.okUInt;
        EXPECT_EQ(String(c.text).ToUInt(&ok), c.valueUInt) << c.text;
        EXPECT_EQ(ok, c.okUInt) << c.text;
    }
    bool ok = false;
    EXPECT_EQ(String("1e3").ToDouble(&ok), 1000.0);
    EXPECT_TRUE(ok);
    EXPECT_EQ(String("-9223372036854775808").ToInt64(&ok), -9223372036854775807ll - 1);
    EXPECT_TRUE(ok);
    // Too large for a double: the result is 0 with a false flag, not infinity.
    EXPECT_EQ(String("1e999").ToDouble(&ok), 0.0);
    EXPECT_FALSE(ok);
    EXPECT_EQ(String("x").ToDouble(nullptr), 0.0);
}

TEST(String, NumbersIgnoreTheProcessLocale)
{
    // Has to live to the end of the test, because its destructor restores the thread's locale.
    CommaLocale locale;
    if (!locale.Active())
        GTEST_SKIP() << "no comma-decimal locale installed";
    // Asks the C library itself first. If it still printed "0.5", the checks below would pass
    // without proving anything.
    char probe[32];
    std::snprintf(probe, sizeof(probe), "%.1f", 0.5);
    ASSERT_STREQ(probe, "0,5"); // the locale really is in force
    // Starts as a copy of the current global locale. If constructing the named locale throws, it
    // keeps that value and the restore at the end changes nothing.
    std::locale previous;
    try {
        previous = std::locale::global(std::locale(locale.Name())); // streams too
    } catch (const std::runtime_error&) {
    }

    EXPECT_EQ(Bytes(String(0.1)), "0.1");
    EXPECT_EQ(Bytes(String(2.5f)), "2.5");
    EXPECT_EQ(Bytes(String(1234567)), "1234567");
    String f;
    f.AppendWithFormat("%f|%d", 1.25, 1000000);
    EXPECT_EQ(Bytes(f), "1.25|1000000");
    bool ok = false;
    EXPECT_EQ(String("1.5").ToDouble(&ok), 1.5);
    EXPECT_TRUE(ok);
    // A locale-aware parser would accept the comma here and return 1.5; the expected 1.0 shows
    // that reading stops at it.
    EXPECT_EQ(String("1,5").ToDouble(&ok), 1.0);
    EXPECT_EQ(String("1000").ToInt(&ok), 1000);
    // The global locale belongs to the whole process, so leaving it changed would affect the tests
    // that run later.
    std::locale::global(previous);
}

// The formatter has its own small directive set and is not printf: no widths and no multi-letter
// conversions.
TEST(String, FormatLanguage)
{
    struct Case {
        const char* name;
        String (*make)();
        const char* expected;
    };
    // After '%' a single character is taken as the directive. In "%5d" the '5' is unknown and
    // dropped, leaving a literal "d"; in "%ld" the 'l' alone consumes the 32-bit value and the 'd'
    // is printed as text, giving "12d". A lone '%' at the end vanishes, and a null text adds
    // nothing.
    const Case cases[] = {
        {"percent", [] { return String("x").AppendWithFormat("%d%%", 50); }, "x50%"},
        {"width not supported", [] { return String().AppendWithFormat("%5d", 7); }, "d"},
        {"trailing percent", [] { return String().AppendWithFormat("ab%"); }, "ab"},
        {"null text", [] { return String().AppendWithFormat("[%s]", static_cast<const char*>(nullptr)); }, "[]"},
        {"text and char", [] { return String().AppendWithFormat("%s-%c", "ab", 'Z'); }, "ab-Z"},
        {"signed and unsigned", [] { return String().AppendWithFormat("%i %u", -3, 4000000000u); },
         "-3 4000000000"},
        {"l takes 32 bits", [] { return String().AppendWithFormat("%ld", 12u); }, "12d"},
        {"hex", [] { return String().AppendWithFormat("%x", 0xBEEFu); }, "beef"},
        {"double", [] { return String().AppendWithFormat("%f", 1.0 / 3.0); }, "0.333333333333333"},
        {"unknown directive", [] { return String().AppendWithFormat("a%qb"); }, "ab"},
        // "%p" is the C library's own form, null pointer included.
        {"pointer", [] { return String().AppendWithFormat("%p", reinterpret_cast<void*>(0x1f)); }, "0x1f"},
        {"high pointer", [] { return String().AppendWithFormat("%p", reinterpret_cast<void*>(0x7ffd4a2c0010)); },
         "0x7ffd4a2c0010"},
        {"null pointer", [] { return String().AppendWithFormat("[%p]", static_cast<void*>(nullptr)); }, "[(nil)]"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Bytes(c.make()), c.expected) << c.name;
}

// Each step computes hash * 65599 + byte, so "ab" is 97 * 65599 + 98 = 6363201. Bytes count as
// signed: 0xFF is -1 and gives 0xFFFFFFFF, where an unsigned byte would give 255. Hashing stops at
// the first zero byte.
TEST(String, HashUsesSignedBytes)
{
    EXPECT_EQ(String().ToHash(), 0u);
    EXPECT_EQ(String("a").ToHash(), 97u);
    EXPECT_EQ(String("ab").ToHash(), 97u * 65599u + 98u);
    EXPECT_EQ(String("\xff").ToHash(), 0xFFFFFFFFu);
    EXPECT_EQ(String("ab\0cd", 5).ToHash(), String("ab").ToHash());
}

TEST(String, Utf8DecodingTable)
{
    struct Case {
        std::string bytes;
        std::vector<unsigned> codePoints;
    };
    // A malformed sequence yields one '?' for the whole sequence, not one per byte. Values are
    // judged after decoding: F4 90 80 80 comes to 0x110000, one past the Unicode limit. Literals
    // are split before letters such as "A" or "b" because a hex escape would otherwise swallow
    // them as further digits.
    const Case cases[] = {
        {"\xc3", {'?'}}, // truncated at the end
        {"\x80\x80"
         "A",
         {'?', 'A'}}, // stray continuation run is one '?'
        {"a\xff"
         "b",
         {'a', '?', 'b'}},
        {"a\xc3\xa9", {'a', 0xE9}},
        {"\xe2\x82\xac", {0x20AC}},
        {"\xf0\x9f\x98\x80", {0x1F600}},
        {"\xe2\x82"
         "x",
         {'?', 'x'}},        // broken sequence: cursor stays on 'x'
        {"\xc0\xaf", {'?'}}, // overlong '/'
        {"\xc1\xbf", {'?'}},
        {"\xe0\x80\xaf", {'?'}},     // overlong three-byte form
        {"\xf0\x80\x80\xaf", {'?'}}, // overlong four-byte form
        {"\xed\xa0\x80", {'?'}},     // UTF-8 encoded surrogate
        {"\xf4\x90\x80\x80", {'?'}}, // beyond U+10FFFF
        {"\xf5\x80\x80\x80"
         "a",
         {'?', 'a'}},
        {"\xf8\x88\x80\x80\x80", {'?'}},     // five-byte form
        {"\xfc\x84\x80\x80\x80\x80", {'?'}}, // six-byte form
        {"\xfe"
         "a",
         {'?', 'a'}},
    };
    for (const Case& c : cases) {
        std::vector<unsigned> decoded;
        const char* p = c.bytes.c_str();
        const char* end = p + c.bytes.size();
        // DecodeUTF8 moves p forward itself, so the loop ends only because bad input advances it
        // too. The cursor must not pass the end either, not even when the last sequence is cut
        // short.
        while (p < end)
            decoded.push_back(String::DecodeUTF8(p));
        EXPECT_EQ(decoded, c.codePoints);
        // Counting has to agree with decoding on malformed input, or character positions would not
        // match the characters read.
        EXPECT_EQ(String(c.bytes.c_str(), static_cast<unsigned>(c.bytes.size())).LengthUTF8(), c.codePoints.size());
    }
    const char* null = nullptr;
    // A null cursor reads as the end of the text and stays null.
    EXPECT_EQ(String::DecodeUTF8(null), 0u);
    EXPECT_EQ(null, nullptr);
}

TEST(String, Utf8Operations)
{
    const String s("a\xff"
                   "b");
    EXPECT_EQ(s.LengthUTF8(), 3u);
    // The piece is decoded and encoded again, so the stray 0xFF comes out as '?' and not as the
    // original byte.
    EXPECT_EQ(Bytes(s.SubstringUTF8(1)), "?b");
    String e("a\xc3\xa9");
    EXPECT_EQ(e.LengthUTF8(), 2u);
    // Converts a character index to a byte offset; an index beyond the last character gives the
    // length in bytes, here 3.
    EXPECT_EQ(e.ByteOffsetUTF8(1), 1u);
    EXPECT_EQ(e.ByteOffsetUTF8(5), 3u);
    EXPECT_EQ(e.AtUTF8(1), 0xE9u);
    EXPECT_EQ(e.AtUTF8(2), 0u);
    // Index 2 is just past the last character, so nothing is replaced or appended.
    e.ReplaceUTF8(2, 0x41);
    EXPECT_EQ(Bytes(e), "a\xc3\xa9");
    // The replacement needs three bytes where the old character had two, so the text grows by one.
    e.ReplaceUTF8(1, 0x20AC);
    EXPECT_EQ(Bytes(e), "a\xe2\x82\xac");
    // This offset counts bytes, not characters: the three-byte character at 1 moves it to 4, which
    // is the end.
    unsigned offset = 1;
    EXPECT_EQ(e.NextUTF8Char(offset), 0x20ACu);
    EXPECT_EQ(offset, 4u);
    EXPECT_EQ(e.NextUTF8Char(offset), 0u); // at the end: nothing read, nothing moved
    EXPECT_EQ(offset, 4u);
    EXPECT_EQ(Bytes(String("x\xf0\x9f\x98\x80yz").SubstringUTF8(1, 2)), "\xf0\x9f\x98\x80y");

    String a;
    // Surrogates and values above 0x10FFFF cannot be written as UTF-8 and become '?', so the text
    // stays valid.
    a.AppendUTF8(0x1F600).AppendUTF8(0xD800).AppendUTF8(0x110000).AppendUTF8('z');
    EXPECT_EQ(Bytes(a), "\xf0\x9f\x98\x80??z");

    String latin;
    // Latin-1 bytes equal their code points, so each one from 0x80 up becomes two bytes: 0xE9
    // splits into 0xC3 and 0xA9.
    latin.SetUTF8FromLatin1("a\xe9\xff");
    EXPECT_EQ(Bytes(latin), "a\xc3\xa9\xc3\xbf");
    latin.SetUTF8FromLatin1(nullptr);
    EXPECT_TRUE(latin.IsEmpty());
}

TEST(String, Utf16ConversionTable)
{
    struct Case {
        std::u16string units;
        std::string utf8;
    };
    // A valid pair combines as 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A high surrogate without
    // a partner uses up only itself, so the 'A' after it survives.
    const Case cases[] = {
        {u"\xD83D"
         u"A",
         "?A"}, // high surrogate without its pair
        {u"\xD83D\xDE00", "\xf0\x9f\x98\x80"},
        {u"\xDC00\xDC01"
         u"b",
         "?b"},             // lone low surrogates collapse into one '?'
        {u"a\xD800", "a?"}, // high surrogate at the end
        {u"\x00e9", "\xc3\xa9"},
    };
    for (const Case& c : cases) {
        // The constructor and SetUTF8FromWChar must give the same bytes for the same units.
        EXPECT_EQ(Bytes(String(c.units.c_str())), c.utf8);
        String s;
        s.SetUTF8FromWChar(c.units.c_str());
        EXPECT_EQ(Bytes(s), c.utf8);
    }
    // wchar_t is UTF-32 here: lone surrogates and values beyond Unicode become '?'.
    const wchar_t wide[] = {L'a',
                            static_cast<wchar_t>(0xD800),
                            static_cast<wchar_t>(0x110000),
                            static_cast<wchar_t>(0x1F600),
                            static_cast<wchar_t>(-1),
                            0};
    EXPECT_EQ(Bytes(String(wide)), "a??\xf0\x9f\x98\x80?");
    String n("x");
    n.SetUTF8FromWChar(static_cast<const char16_t*>(nullptr));
    EXPECT_TRUE(n.IsEmpty());
}

// Encodes random code points to UTF-8, converts to UTF-16 and back, and checks lengths and
// contents at each stage.
TEST(String, Utf16RandomRoundTrip)
{
    // A constant seed repeats the same sequence on each run, so a failing round can be reproduced.
    std::mt19937 random(12345);
    std::uniform_int_distribution<unsigned> plane(0, 3);
    std::uniform_int_distribution<unsigned> any(0, 0x10FFFF);
    for (int round = 0; round < 200; ++round) {
        std::vector<unsigned> codePoints;
        String utf8;
        for (int i = 0; i < 40; ++i) {
            unsigned cp;
            // Draws again when the value falls among the surrogates, which the three-byte range
            // includes; AppendUTF8 would turn those into '?' and the round trip could not match.
            do {
                // Favour the boundaries: ASCII, two- and three-byte forms, supplementary planes.
                switch (plane(random)) {
                case 0:
                    // Gives 1 to 0x7F. Zero is left out because it would end the terminated UTF-16
                    // text early in the decoding loop below.
                    cp = 1 + any(random) % 0x7F;
                    break;
                case 1:
                    // 0x80 + 0x77F = 0x7FF, the last code point that fits in two bytes.
                    cp = 0x80 + any(random) % 0x780;
                    break;
                case 2:
                    cp = 0x800 + any(random) % 0xF800;
                    break;
                default:
                    // 0x10000 + 0xFFFFF = 0x10FFFF, the highest code point there is.
                    cp = 0x10000 + any(random) % 0x100000;
                    break;
                }
            } while (cp >= 0xD800 && cp <= 0xDFFF);
            codePoints.push_back(cp);
            utf8.AppendUTF8(cp);
        }
        ASSERT_EQ(utf8.LengthUTF8(), codePoints.size());
        const WString wide(utf8);
        unsigned expectedUnits = 0;
        // Code points above 0xFFFF take a surrogate pair, hence two units.
        for (unsigned cp : codePoints)
            expectedUnits += cp > 0xFFFF ? 2 : 1;
        ASSERT_EQ(wide.Length(), expectedUnits);
        ASSERT_EQ(wide.c_str()[wide.Length()], u'\0');
        std::vector<unsigned> decoded;
        const char16_t* p = wide.c_str();
        while (*p)
            decoded.push_back(String::DecodeUTF16(p));
        ASSERT_EQ(decoded, codePoints);
        // Converts back once from the WString object and once from its bare pointer, where only
        // the terminator marks the end.
        ASSERT_EQ(Bytes(String(wide)), Bytes(utf8));
        ASSERT_EQ(Bytes(String(wide.c_str())), Bytes(utf8));
    }
}

TEST(String, InvalidUtf8BecomesQuestionMarksInUtf16)
{
    // The bars show where decoding resumes: each bad group must shrink to one '?' without
    // swallowing the bar after it. The last group is cut off by the end of the text.
    const String bad("\xc0\xaf|\xed\xa0\x80|\xf8\x88\x80\x80\x80|\xe2\x82");
    const WString wide(bad);
    EXPECT_EQ(std::u16string(wide.c_str(), wide.Length()), u"?|?|?|?");
    EXPECT_EQ(Bytes(String(wide)), "?|?|?|?");
}

TEST(WString, StorageAndChecks)
{
    // Braces are needed here: with round brackets this would declare a function. Unlike String, an
    // empty WString has no shared terminator and returns null from c_str(), so callers have to
    // check before reading.
    const WString empty{String()};
    EXPECT_EQ(empty.Length(), 0u);
    EXPECT_EQ(empty.c_str(), nullptr);
    EXPECT_EQ(WString().c_str(), nullptr);

    WString w{String("ab")};
    // The copy gets its own units; writing to it must not show through in w.
    WString copy(w);
    copy[0] = u'X';
    EXPECT_EQ(w[0], u'a');
    EXPECT_EQ(copy.At(0), u'X');
    EXPECT_THROW((void)w.At(2), LYR::AssertionViolationException);
    // Growing keeps the old units and puts a terminator at the new end. The contents of the added
    // units are not checked.
    w.Resize(4);
    EXPECT_EQ(w.Length(), 4u);
    EXPECT_EQ(w[1], u'b');
    EXPECT_EQ(w.c_str()[4], u'\0');
    // Shrinking has to write a new terminator at index 1, or the pointer-based read below would
    // still find the 'b'.
    w.Resize(1);
    EXPECT_EQ(std::u16string(w.c_str()), u"a");
    // Going to length zero returns to the null state of a default-constructed WString, and
    // assigning from it must work as well.
    w.Resize(0);
    EXPECT_EQ(w.c_str(), nullptr);
    copy = w;
    EXPECT_TRUE(copy.IsEmpty());
}
