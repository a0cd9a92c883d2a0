/*
 * Pins the 32-bit ids that paths of item names hash to, so a change in the hash shows up as a
 * changed number. The table covers paths of one to six names, and the plain tests cover the
 * byte-level hash, kernel paths and addresses turned into path elements.
 */
#include "viewdocument/gr_objectid.h"

#include "zyn/naming.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

struct IdCase {
    const char* name;
    std::vector<std::uint32_t> path;
    std::uint32_t id;
};

void PrintTo(const IdCase& c, std::ostream* os)
{
    *os << c.name;
}

class ObjectIdTest : public ::testing::TestWithParam<IdCase>
{};

TEST_P(ObjectIdTest, MatchesTheReferenceHash)
{
    EXPECT_EQ(objectIdOfPath(GetParam().path), GetParam().id);
}

// The worked ids, and longer paths computed once with the published lookup2 reference code.
const IdCase kIdCases[] = {
    {"One", {1}, 3967353807u},
    {"Two", {1, 2}, 3002092720u},
    {"ThreeIsOneFullBlock", {1, 2, 3}, 1441338418u},
    {"Four", {1, 2, 3, 4}, 496995543u},
    {"FiveWithHighNames", {7, 0xFFFFFFFEu, 42, 1000, 5}, 4085956765u},
    {"FiveSmall", {10, 20, 30, 40, 50}, 2007073087u},
    {"SixIsTwoFullBlocks", {0x12345678u, 0x9ABCDEF0u, 3, 4, 5, 6}, 1441088863u},
};

INSTANTIATE_TEST_SUITE_P(Paths, ObjectIdTest, ::testing::ValuesIn(kIdCases),
                         [](const ::testing::TestParamInfo<IdCase>& info) { return info.param.name; });

TEST(ObjectIdTest, TailBytesOfEveryLength)
{
    // Byte tails that are not whole names reach every case of the final switch.
    const char* text = "abcdefghijk";
    // The hash works in blocks of 12 bytes, so eleven bytes are the longest tail and no full block
    // is mixed.
    EXPECT_EQ(hashLookup2(reinterpret_cast<const unsigned char*>(text), std::strlen(text), kObjectIdSeed),
              3388087071u);
    // With length 0 nothing may be read, so a null pointer is acceptable.
    EXPECT_EQ(hashLookup2(nullptr, 0, kObjectIdSeed), 1730070022u);
    EXPECT_EQ(hashLookup2(reinterpret_cast<const unsigned char*>("abc"), 3, 0), 622741395u);
}

TEST(ObjectIdTest, KernelPathsAndAddresses)
{
    // Must equal the "Two" row above: a kernel path and a plain vector of the same names share one
    // id.
    EXPECT_EQ(objectIdOfPath(MbPath{1, 2}), 3002092720u);
    EXPECT_NE(objectIdOfPath(MbPath{1, 2, 3}), objectIdOfPath(MbPath{1, 2, 4}))
        << "paths differing in the last name";

    int a = 0;
    EXPECT_EQ(pathElementOfAddress(&a), pathElementOfAddress(&a));
    // The upper and lower halves are combined with exclusive or: 5 xor 3 is 6, where a sum would
    // give 8.
    EXPECT_EQ(pathElementOfAddress(reinterpret_cast<const void*>(std::uintptr_t(0x0000000500000003ull))), 6u)
        << "the address is folded to 32 bits";
}

} // namespace
