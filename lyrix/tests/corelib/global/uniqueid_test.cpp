/*
 * Checks the counters that hand out keys and ids, and the little-endian byte helpers. Node keys
 * and plain unique keys draw on one counter, while polygon groups and shaders have their own.
 * Exact first values are tested in a child process; the other tests compare relative values,
 * because earlier tests may have advanced the counters.
 */
#include "corelib/global/lyr_uniqueid.h"

#include "corelib/nodes/lyr_nodekey.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <thread>
#include <vector>

using namespace LYR;

// Counters start with the library: checked in a fresh process, which nothing else has touched.
TEST(UniqueIdDeathTest, FirstValues)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The && chain runs left to right, which fixes the draws: unique keys 1 and 2, then NodeKey
    // takes 3 from the same counter, while shader ids go 2, 3.
    EXPECT_EXIT(
        {
            const bool ok = lyr_GenerateUniqueKey() == 1 && lyr_NextPolygonGroupId() == 1 &&
                            lyr_NextShaderId() == 2 && lyr_GenerateUniqueKey() == 2 &&
                            NodeKey::GenerationKey() == NodeKey(3) && lyr_NextShaderId() == 3;
            std::_Exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(UniqueIdTest, KeysAreDistinctAcrossThreads)
{
    constexpr std::size_t kPerThread = 100000;
    std::vector<unsigned long long> a(kPerThread);
    std::vector<unsigned long long> b(kPerThread);
    // Each thread fills its own vector, so the key counter is the thing they contend for.
    std::thread first([&] {
        for (auto& key : a)
            key = lyr_GenerateUniqueKey();
    });
    std::thread second([&] {
        for (auto& key : b)
            key = NodeKey::GenerationKey().GetKey();
    });
    first.join();
    second.join();
    // Each thread sees its keys rise; together they never repeat and are never 0.
    EXPECT_TRUE(std::is_sorted(a.begin(), a.end()));
    EXPECT_TRUE(std::is_sorted(b.begin(), b.end()));
    std::vector<unsigned long long> all(a);
    all.insert(all.end(), b.begin(), b.end());
    std::sort(all.begin(), all.end());
    // Sorting puts equal keys side by side, and makes the front the smallest, so one look at it
    // rules out 0.
    EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end());
    EXPECT_NE(all.front(), 0u);
}

TEST(UniqueIdTest, GroupAndShaderIdsRise)
{
    const int group = lyr_NextPolygonGroupId();
    EXPECT_EQ(lyr_NextPolygonGroupId(), group + 1);
    const int shader = lyr_NextShaderId();
    EXPECT_GE(shader, 2);
    EXPECT_EQ(lyr_NextShaderId(), shader + 1);
}

TEST(UniqueIdTest, BytePacking)
{
    const unsigned char rgb[3] = {0x01, 0x02, 0x03};
    EXPECT_EQ(lyr_ReadUInt24LE(rgb), 0x030201u);
    const unsigned char max[3] = {0xFF, 0xFF, 0xFF};
    EXPECT_EQ(lyr_ReadUInt24LE(max), 0xFFFFFFu);

    // The fifth byte is a guard: it must still be 0xAA after a four-byte write.
    unsigned char out[5] = {0, 0, 0, 0, 0xAA};
    lyr_WriteUInt32LE(0x12345678u, out);
    EXPECT_EQ(out[0], 0x78);
    EXPECT_EQ(out[1], 0x56);
    EXPECT_EQ(out[2], 0x34);
    EXPECT_EQ(out[3], 0x12);
    EXPECT_EQ(out[4], 0xAA);
    EXPECT_EQ(lyr_ReadUInt24LE(out), 0x345678u);
}
