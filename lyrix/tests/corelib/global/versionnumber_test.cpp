/*
 * Checks how version numbers are parsed, compared, stored and printed. Parsing yields a list of
 * integer segments plus the index where it stopped; comparison returns a signed difference, not
 * just a sign. The storage test looks into the private part to see which form a value took, then
 * repeats the public operations on both forms.
 */
#include "corelib/global/lyr_versionnumber.h"
#include "corelib/global/lyr_versionnumber_p.h"

#include "corelib/lyr_string.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace LYR;

namespace {

std::vector<int> Segments(const VersionNumber& v)
{
    std::vector<int> out;
    for (int i = 0; i < v.GetSegmentCount(); ++i)
        out.push_back(v.SegmentAt(i));
    return out;
}

} // namespace

TEST(VersionNumberTest, FromString)
{
    // The suffix is the index of the first character not used. A dot counts as used only if a
    // valid segment follows: "1..2" stops at 1, "1.2beta" at 3. Leading blanks count, so " 7.1"
    // gives 4. A segment above 2147483647 is dropped whole, with its dot.
    const struct {
        const char* name;
        std::string text;
        std::vector<int> segments;
        int suffix;
    } rows[] = {
        {"three segments", "1.2.3", {1, 2, 3}, 5},
        {"suffix", "1.2beta", {1, 2}, 3},
        {"trailing dot", "1.", {1}, 1},
        {"two dots", "1..2", {1}, 1},
        {"letter first", "v1", {}, 0},
        {"minus", "-1", {}, 0},
        {"leading blank", " 7.1", {7, 1}, 4},
        {"plus", "+3.4", {3, 4}, 4},
        {"blank after a dot", "1. 2", {1, 2}, 4},
        {"minus after a dot", "1.-2", {1}, 1},
        {"largest segment", "2147483647", {2147483647}, 10},
        {"one too large", "2147483648", {}, 0},
        {"too large later", "1.99999999999999999999", {1}, 1},
        {"four segments", "10.18.10.3277", {10, 18, 10, 3277}, 13},
        {"empty", "", {}, 0},
        {"zero byte ends the number", std::string("4.5\0.6", 6), {4, 5}, 3},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        int suffix = -1;
        const VersionNumber v =
            VersionNumber::FromString(String(row.text.data(), static_cast<unsigned>(row.text.size())), &suffix);
        EXPECT_EQ(Segments(v), row.segments);
        EXPECT_EQ(suffix, row.suffix);
        EXPECT_EQ(v.IsNull(), row.segments.empty());
    }
    EXPECT_EQ(VersionNumber::FromString("1.2").GetSegmentCount(), 2);
}

TEST(VersionNumberTest, Compare)
{
    // The first differing segment decides by subtraction: "2" against "10" is 2 - 10 = -8. If one
    // version is a prefix of the other, the first extra segment is the result, with 0 counted as
    // 1, so "1.2" against "1.2.0" is still -1.
    const struct {
        const char* a;
        const char* b;
        int result;
    } rows[] = {
        {"1.2", "1.2.0", -1},
        {"1.2.0", "1.2", 1},
        {"1.2", "1.2.5", -5},
        {"1.2.5", "1.2", 5},
        {"1.10", "1.9", 1},
        {"1.2.3", "1.2.3", 0},
        {"", "", 0},
        {"", "3", -3},
        {"2", "10", -8},
        {"1.300", "1.200", 100},
        {"6.1.7601", "6.1.7600", 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.a) + " against " + row.b);
        EXPECT_EQ(VersionNumber::Compare(VersionNumber::FromString(row.a), VersionNumber::FromString(row.b)),
                  row.result);
    }
    // Segments given directly may be negative; the sign survives without overflow.
    EXPECT_LT(VersionNumber::Compare(VersionNumber({-2147483647 - 1}), VersionNumber({1})), 0);
    // A plain subtraction would overflow here, 2147483647 + 2, so just the sign is expected.
    EXPECT_GT(VersionNumber::Compare(VersionNumber({2147483647}), VersionNumber({-2})), 0);
}

// Up to three segments in -128..127 sit inline in one word; the rest go to the heap. Both compare
// alike and copy deeply.
TEST(VersionNumberTest, InlineAndHeapStorage)
{
    const struct {
        const char* name;
        std::vector<int> segments;
        bool inlined;
    } rows[] = {
        {"none", {}, true},         {"1.2.3", {1, 2, 3}, true},    {"signed bytes", {-128, 127, 0}, true},
        {"1.200", {1, 200}, false}, {"four", {1, 2, 3, 4}, false}, {"-129", {-129}, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const VersionNumber v(row.segments);
        EXPECT_EQ(VersionNumberPrivate::Of(v)->IsInline(), row.inlined);
        EXPECT_EQ(Segments(v), row.segments);
        VersionNumber copy(v);
        EXPECT_EQ(Segments(copy), row.segments);
        // Five segments do not fit inline, so the assignment replaces heap storage with either
        // form.
        VersionNumber assigned({9, 9, 9, 9, 9});
        assigned = v;
        EXPECT_EQ(Segments(assigned), row.segments);
        EXPECT_EQ(VersionNumber::Compare(copy, v), 0);
        // An index outside the range reads as 0, which looks like a real zero segment;
        // GetSegmentCount tells them apart.
        EXPECT_EQ(v.SegmentAt(-1), 0);
        EXPECT_EQ(v.SegmentAt(static_cast<int>(row.segments.size())), 0);
    }
    // Mixes the two forms: inline {1, 2, 3} against heap {1, 200} gives 2 - 200 = -198.
    EXPECT_EQ(VersionNumber::Compare(VersionNumber({1, 2, 3}), VersionNumber({1, 200})), -198);
    EXPECT_EQ(VersionNumber::Compare(VersionNumber({1, 2, 3, 4}), VersionNumber({1, 2, 3})), 4);
    EXPECT_EQ(std::string(VersionNumber({10, 0, 19045}).ToString().c_str()), "10.0.19045");
}
