/*
 * Checks the body and triangle counters, which add up only while they are switched on. Counters
 * and switch are static and shared by the whole process, so the fixture clears them around each
 * test and the table does so again before each row. A last test checks that the private part of a
 * State points back to its owner.
 */
#include "corelib/visual/lyr_primitivecount.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>

namespace LYR {
namespace {

class PrimitiveCountTest : public ::testing::Test
{
protected:
    void SetUp() override { Clear(); }
    void TearDown() override { Clear(); }
    static void Clear()
    {
        // Both calls are needed: switching off keeps the counts, and a reset keeps the switch.
        PrimitiveCount::SetActivation(false);
        PrimitiveCount::ResetCounters();
    }
};

// The steps start from cleared counters with the switch off; the other fields are the state
// expected afterwards.
struct CountRow {
    const char* name;
    std::function<void()> steps;
    int bodies;
    int triangles;
    bool activated;
};

TEST_F(PrimitiveCountTest, Table)
{
    using P = PrimitiveCount;
    const CountRow rows[] = {
        {"OffByDefault",
         [] {
             P::AddNumBodies(4);
             P::AddNumTriangles(100);
         },
         0, 0, false},
        {"CountsWhileOn",
         [] {
             P::SetActivation(true);
             for (int i = 0; i < 3; ++i)
                 P::AddNumBodies(1);
             P::AddNumTriangles(100);
             P::AddNumTriangles(100);
         },
         3, 200, true},
        {"NegativeLowers",
         [] {
             P::SetActivation(true);
             P::AddNumTriangles(100);
             P::AddNumTriangles(-30);
         },
         0, 70, true},
        {"SwitchingKeepsCounts",
         [] {
             P::SetActivation(true);
             P::AddNumBodies(2);
             P::AddNumTriangles(10);
             P::SetActivation(false);
             // Added while off, so these five bodies and the fifty triangles are lost for good and
             // do not appear after switching on again.
             P::AddNumBodies(5);
             P::AddNumTriangles(50);
             P::SetActivation(true);
         },
         2, 10, true},
        {"ResetWhileOff",
         [] {
             P::SetActivation(true);
             P::AddNumBodies(2);
             P::AddNumTriangles(10);
             P::SetActivation(false);
             P::ResetCounters();
         },
         0, 0, false},
        {"ResetWhileOnKeepsSwitch",
         [] {
             P::SetActivation(true);
             P::AddNumBodies(2);
             P::ResetCounters();
             P::AddNumBodies(1);
         },
         1, 0, true},
        {"WrapsModulo2To32",
         [] {
             P::SetActivation(true);
             // INT_MAX plus 2 passes the top of the signed range by two and lands on INT_MIN + 1.
             P::AddNumTriangles(INT_MAX);
             P::AddNumTriangles(2);
             // UINT_MAX becomes -1 as an int, so adding 3 gives 2.
             P::AddNumBodies(UINT_MAX);
             P::AddNumBodies(3);
         },
         2, INT_MIN + 1, true},
        {"NegativeBelowZeroWraps",
         [] {
             P::SetActivation(true);
             P::AddNumTriangles(-1);
             // One below INT_MIN wraps round to INT_MAX.
             P::AddNumTriangles(INT_MIN);
         },
         0, INT_MAX, true},
    };
    for (const CountRow& row : rows) {
        SCOPED_TRACE(row.name);
        Clear();
        row.steps();
        EXPECT_EQ(PrimitiveCount::GetBodyCount(), row.bodies);
        EXPECT_EQ(PrimitiveCount::GetTriangleCount(), row.triangles);
        EXPECT_EQ(PrimitiveCount::IsActivated(), row.activated);
    }
}

TEST(State, OwnsItsPrivatePart)
{
    State state;
    EXPECT_EQ(state.lyr_d().m_q, &state);
}

} // namespace
} // namespace LYR
