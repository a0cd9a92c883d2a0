/*
 * Checks the table that turns data pointers into handles: an index in the low bits and, above it,
 * a counter that grows when the slot is reused. Acquire takes a slot from a free list, Release
 * gives it back, and GetData resolves a handle only while its counter matches the slot's. The
 * tests follow that cycle through reuse, wrap-around, a full table, refused releases and a reset.
 */
#include "corelib/kernel/lyr_exception.h"
#include "corelib/resources/lyr_handlemanagerprivate.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

using namespace LYR;

namespace {

using Table16 = HandleManager<int, 16>;

// Empty when nothing was thrown, so a search for the condition text then fails the test.
std::string AssertionText(const std::function<void()>& f)
{
    try {
        f();
    } catch (const Exception& e) {
        return e.displayText().c_str();
    }
    return {};
}

} // namespace

TEST(HandleManagerTest, FirstHandlesAndReuseLastInFirstOut)
{
    auto table = std::make_unique<Table16>();
    int a = 1, b = 2, c = 3;
    const Handle ha = table->Acquire(&a);
    const Handle hb = table->Acquire(&b);
    // Counter 1 shifted up by 16 bits, plus the index: slot 0 gives 0x00010000 and slot 1 gives
    // 0x00010001.
    EXPECT_EQ(ha, 0x00010000u);
    EXPECT_EQ(hb, 0x00010001u);
    EXPECT_EQ(table->GetData(0), nullptr) << "handle 0 never resolves, though slot 0 is live";

    table->Release(ha);
    table->Release(hb);
    // b's slot first, then a's, each with counter 2.
    const Handle h1 = table->Acquire(&c);
    const Handle h2 = table->Acquire(&a);
    EXPECT_EQ(h1, 0x00020001u);
    EXPECT_EQ(h2, 0x00020000u);
    EXPECT_EQ(table->GetData(hb), nullptr) << "stale";
    EXPECT_EQ(table->GetData(h1), &c);
    EXPECT_EQ(table->GetActiveEntryCount(), 2);
}

TEST(HandleManagerTest, CounterWrapsToOne)
{
    auto table = std::make_unique<Table16>();
    int v = 0;
    Handle h = 0;
    // Each release puts the same slot back on top, so its counter reaches 16382 with the last
    // acquire, whose handle is kept for the check. One more round must give 1, not 0.
    for (int i = 0; i < 16382; ++i) {
        h = table->Acquire(&v);
        if (i < 16381)
            table->Release(h);
    }
    EXPECT_EQ(qHandle::Layout<16>::Counter(h), 16382u);
    table->Release(h);
    h = table->Acquire(&v);
    EXPECT_EQ(qHandle::Layout<16>::Counter(h), 1u);
    EXPECT_EQ(table->GetData(h), &v);
}

TEST(HandleManagerTest, FullTableAndBadReleasesAssert)
{
    auto table = std::make_unique<Table16>();
    int v = 0;
    Handle last = 0;
    for (int i = 0; i < 65535; ++i)
        last = table->Acquire(&v);
    EXPECT_EQ(qHandle::Layout<16>::Index(last), 65534u);
    EXPECT_NE(AssertionText([&] { (void)table->Acquire(&v); }).find("m_activeEntryCount < qHandle::MaxIndex"),
              std::string::npos);
    EXPECT_EQ(table->GetActiveEntryCount(), 65535) << "a refused acquire changes nothing";

    table->Release(last);
    EXPECT_NE(AssertionText([&] { table->Release(last); }).find("m_entries[index].m_active == true"),
              std::string::npos);
    // The freed slot comes back with a higher counter, so last passes the active check and fails
    // on the counter instead.
    const Handle again = table->Acquire(&v);
    EXPECT_NE(AssertionText([&] { table->Release(last); }).find("m_entries[index].m_counter == handle.counter()"),
              std::string::npos);
    EXPECT_EQ(table->GetData(again), &v);
}

TEST(HandleManagerTest, NarrowTableHoldsMaxIndexEntries)
{
    HandleManager<int, 8> table;
    int v = 0;
    // With 8 index bits the limit is 255 entries, so the 256th acquire throws.
    for (int i = 0; i < 255; ++i)
        (void)table.Acquire(&v);
    EXPECT_THROW((void)table.Acquire(&v), std::exception);
}

TEST(HandleManagerTest, HandlesOfSlotsNeverHandedOutResolveToNothing)
{
    // Slots are written only when first handed out; a handle naming one beyond them, or one
    // after a reset, must behave as a handle of a free slot.
    auto table = std::make_unique<Table16>();
    int v = 0;
    const Handle first = table->Acquire(&v);
    const Handle beyond = qHandle::Layout<16>::Make(100, 1);
    EXPECT_EQ(table->GetData(beyond), nullptr);
    EXPECT_NE(AssertionText([&] { table->Release(beyond); }).find("m_entries[index].m_counter == handle.counter()"),
              std::string::npos);
    EXPECT_EQ(table->GetActiveEntryCount(), 1) << "a refused release changes nothing";
    EXPECT_EQ(table->Acquire(&v), 0x00010001u) << "the free list still continues at slot 1";

    table->Reset();
    // Checked before the next Acquire, which hands out the same value as first, 0x00010000, again.
    EXPECT_EQ(table->GetData(first), nullptr);
    EXPECT_EQ(table->GetActiveEntryCount(), 0);
    EXPECT_EQ(table->Acquire(&v), 0x00010000u) << "after a reset slot 0 comes first, counter 1 again";
}
