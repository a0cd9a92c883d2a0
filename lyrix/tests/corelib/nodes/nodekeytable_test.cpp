/*
 * Exercises a hash table that may hold several int entries under one NodeKey and must hand them
 * back in insertion order. The first tests pin single rules with small, fixed contents: an empty
 * table, order within a key, InsertIfAbsent, and the null key. The last test drives the table and
 * a std::multimap with the same random operations and compares them as it goes. Both ValuesOf
 * overloads turn the entries of one key into a vector, so table and model can be compared
 * directly.
 */
#include "corelib/nodes/lyr_nodekeytable_p.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <vector>

namespace {

using LYR::NodeKey;
using Table = LYR::detail::NodeKeyTable<int>;

std::vector<int> ValuesOf(const Table& table, NodeKey key)
{
    std::vector<int> values;
    table.ForEach(key, [&values](int value) { values.push_back(value); });
    return values;
}

// A multimap keeps equal keys in the order they were inserted, so comparing these vectors checks
// the order of the entries and not only their values.
std::vector<int> ValuesOf(const std::multimap<NodeKey, int>& model, NodeKey key)
{
    std::vector<int> values;
    const auto range = model.equal_range(key);
    for (auto it = range.first; it != range.second; ++it)
        values.push_back(it->second);
    return values;
}

TEST(NodeKeyTableTest, EmptyTableFindsNothing)
{
    Table table;
    EXPECT_EQ(table.FindFirst(NodeKey(1)), nullptr);
    EXPECT_EQ(table.EraseIf(NodeKey(1), [](int) { return true; }), 0u);
    EXPECT_TRUE(ValuesOf(table, NodeKey(1)).empty());
}

// Entries of one key keep their order through erasures from the middle, growth and emptying.
TEST(NodeKeyTableTest, EntriesOfAKeyKeepTheirOrder)
{
    Table table;
    for (int i = 0; i < 6; ++i)
        table.Insert(NodeKey(7), i);
    table.EraseIf(NodeKey(7), [](int v) { return v == 2; });
    for (unsigned long long k = 100; k < 1100; ++k)
        table.Insert(NodeKey(k), 0); // grows several times
    EXPECT_EQ(ValuesOf(table, NodeKey(7)), (std::vector<int>{0, 1, 3, 4, 5}));
    for (unsigned long long k = 100; k < 1100; ++k)
        table.EraseIf(NodeKey(k), [](int) { return true; });
    // Erasing the 1000 filler keys must not disturb key 7, whose five entries are then the whole
    // table.
    EXPECT_EQ(ValuesOf(table, NodeKey(7)), (std::vector<int>{0, 1, 3, 4, 5}));
    EXPECT_EQ(*table.FindFirst(NodeKey(7)), 0);
    EXPECT_EQ(table.Size(), 5u);
}

// InsertIfAbsent adds a key's first entry only, also once that entry has gone and come back.
TEST(NodeKeyTableTest, InsertIfAbsentKeepsTheFirstEntry)
{
    Table table;
    for (unsigned long long k = 1; k < 40; ++k)
        table.Insert(NodeKey(k), 0); // neighbours, so that probe chains cross
    EXPECT_TRUE(table.InsertIfAbsent(NodeKey(100), 1));
    EXPECT_FALSE(table.InsertIfAbsent(NodeKey(100), 2));
    EXPECT_EQ(ValuesOf(table, NodeKey(100)), (std::vector<int>{1}));
    EXPECT_FALSE(table.InsertIfAbsent(NodeKey(5), 3));
    EXPECT_EQ(ValuesOf(table, NodeKey(5)), (std::vector<int>{0}));
    table.EraseIf(NodeKey(100), [](int) { return true; });
    EXPECT_TRUE(table.InsertIfAbsent(NodeKey(100), 4));
    EXPECT_EQ(ValuesOf(table, NodeKey(100)), (std::vector<int>{4}));
    // 39 neighbours plus the one entry under key 100 make 40; the two refused inserts added
    // nothing.
    EXPECT_EQ(table.Size(), 40u);
}

TEST(NodeKeyTableTest, NullKeyIsAnOrdinaryKey)
{
    Table table;
    table.Insert(NodeKey(), 1);
    table.Insert(NodeKey(1), 2);
    EXPECT_EQ(*table.FindFirst(NodeKey()), 1);
    // The null key has a slot like other keys: erasing it removes one entry and leaves key 1 in
    // place.
    EXPECT_EQ(table.EraseIf(NodeKey(), [](int) { return true; }), 1u);
    EXPECT_EQ(table.FindFirst(NodeKey()), nullptr);
    EXPECT_EQ(*table.FindFirst(NodeKey(1)), 2);
}

// Random inserts and erasures against a std::multimap, with keys dense enough to collide
// and clusters that wrap round the end of the slots.
TEST(NodeKeyTableTest, AgreesWithAMultimap)
{
    // The fixed seed repeats the same sequence on each run, so a failing step number can be
    // reproduced.
    std::mt19937_64 random(12345);
    Table table;
    std::multimap<NodeKey, int> model;
    for (int step = 0; step < 40000; ++step) {
        // Keys from a counter-like range, and some far apart.
        const NodeKey key(step % 7 == 0 ? random() : random() % 300);
        // With only four values, duplicates of a key and value pair build up, and one EraseIf may
        // have to remove several entries.
        const int value = static_cast<int>(random() % 4);
        if (random() % 100 < 55) {
            table.Insert(key, value);
            model.emplace(key, value);
        } else {
            const std::size_t erased = table.EraseIf(key, [value](int v) { return v == value; });
            std::size_t expected = 0;
            const auto range = model.equal_range(key);
            for (auto it = range.first; it != range.second;) {
                if (it->second == value) {
                    // Erasing invalidates the iterator, so the loop goes on from the one that
                    // erase returns.
                    it = model.erase(it);
                    ++expected;
                } else {
                    ++it;
                }
            }
            ASSERT_EQ(erased, expected) << "step " << step;
        }
        ASSERT_EQ(table.Size(), model.size()) << "step " << step;
        // The entry by entry comparison looks up 300 keys, so it runs on each 97th step, while the
        // size and the erase count are checked on each step.
        if (step % 97 == 0) {
            for (unsigned long long k = 0; k < 300; ++k)
                ASSERT_EQ(ValuesOf(table, NodeKey(k)), ValuesOf(model, NodeKey(k)))
                    << "step " << step << " key " << k;
        }
    }
}

} // namespace
