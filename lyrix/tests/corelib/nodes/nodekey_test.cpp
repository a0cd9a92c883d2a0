/*
 * Checks that NodeKey behaves as an unsigned 64-bit number: zero is the null key, the text is
 * plain decimal, and comparison uses the whole number.
 */
#include "corelib/nodes/lyr_nodekey.h"

#include "corelib/lyr_string.h"

#include <gtest/gtest.h>

#include <string>

using namespace LYR;

TEST(NodeKeyTest, NullKeyAndText)
{
    EXPECT_TRUE(NodeKey().IsNull());
    EXPECT_TRUE(NodeKey::ZERO.IsNull());
    EXPECT_EQ(NodeKey(), NodeKey::ZERO);
    EXPECT_FALSE(NodeKey(1).IsNull());

    // The rows run from zero through 2^32, the first value that needs more than 32 bits, to the
    // largest 64-bit value.
    const struct {
        unsigned long long key;
        const char* text;
    } rows[] = {
        {0, "0"},
        {42, "42"},
        {4294967296ull, "4294967296"},
        {18446744073709551615ull, "18446744073709551615"},
    };
    for (const auto& r : rows) {
        const NodeKey key(r.key);
        EXPECT_EQ(key.GetKey(), r.key);
        EXPECT_EQ(std::string(key.ToString().c_str()), r.text);
        // A key hashes like the String of its decimal text, so the key 42 and the text "42" share
        // one hash.
        EXPECT_EQ(key.ToHash(), String(r.text).ToHash());
    }
}

// Keys compare as unsigned 64-bit numbers, so the high half decides first.
TEST(NodeKeyTest, ComparesAllSixtyFourBits)
{
    const NodeKey low(0xFFFFFFFFull);
    const NodeKey high(0x100000000ull);
    EXPECT_TRUE(high > low);
    EXPECT_TRUE(low < high);
    EXPECT_TRUE(low != high);
    EXPECT_FALSE(low == high);
    EXPECT_EQ(NodeKey(0x100000001ull), NodeKey(0x100000001ull));
    EXPECT_NE(NodeKey(0x100000001ull), NodeKey(0x000000001ull));
    EXPECT_TRUE(NodeKey(~0ull) > NodeKey(1));
}
