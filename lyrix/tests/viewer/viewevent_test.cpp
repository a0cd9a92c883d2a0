// View events: accepted from the start, only the accepted bit changes, the fields the host fills.

#include "viewer/lyr_viewevent.h"

#include <gtest/gtest.h>

namespace {

using LYR::ContextEvent;
using LYR::Event;
using LYR::OKeyEvent;
using LYR::OMouseEvent;

// Builds mouse, key and context events and reads back their type, position, button, key and
// modifiers. The acceptance checks go through Event pointers, so the three kinds are held to the
// same base class behaviour. The mouse test then changes an event through its setters and checks
// that a copy carries the changes.
TEST(ViewEventTest, EveryKindStartsAcceptedAndTogglesOnlyThatBit)
{
    OMouseEvent mouse(Event::MouseMove);
    OKeyEvent key(Event::KeyPress, 65);
    ContextEvent context(MbCartPoint3D(120, 45, 0));
    // The casts give the braced list a single element type; three different pointer types could
    // not be deduced.
    for (Event* e : {static_cast<Event*>(&mouse), static_cast<Event*>(&key), static_cast<Event*>(&context)}) {
        EXPECT_TRUE(e->IsAccepted());
        e->Ignore();
        EXPECT_FALSE(e->IsAccepted());
        e->SetAccepted(true);
        EXPECT_TRUE(e->IsAccepted());
    }
    EXPECT_EQ(key.GetKey(), 65);
    EXPECT_EQ(static_cast<int>(key.GetModifiers()), 0);
    EXPECT_EQ(context.GetType(), Event::ContextMenu);
    EXPECT_EQ(context.GetScreenPos().x, 120);
    EXPECT_EQ(context.GetScreenPos().y, 45);
}

TEST(ViewEventTest, MouseEventsCarryWhatTheHostFills)
{
    // Given a type alone, the event has no button, no modifiers and a position at the origin.
    OMouseEvent move(Event::MouseMove);
    EXPECT_EQ(move.GetButton(), LYR::NoButton);
    EXPECT_EQ(static_cast<int>(move.GetModifiers()), 0);
    EXPECT_EQ(move.GetScreenPos().x, 0);
    EXPECT_EQ(move.GetScreenPos().z, 0);

    OMouseEvent press(Event::MousePress, MbCartPoint3D(3, 4, 0), LYR::RightButton, LYR::ControlModifier);
    EXPECT_EQ(press.GetButton(), LYR::RightButton);
    EXPECT_TRUE(press.GetModifiers().TestFlag(LYR::ControlModifier));
    EXPECT_FALSE(press.GetModifiers().TestFlag(LYR::ShiftModifier));
    press.SetModifiers(LYR::Flags<LYR::KeyboardModifier>(LYR::ShiftModifier | LYR::ControlModifier));
    press.SetScreenPos(MbCartPoint3D(7, 8, 0));
    // Copied after the setters ran, so y is 8 and not the 4 from the constructor.
    const OMouseEvent copy = press;
    EXPECT_TRUE(copy.GetModifiers().TestFlag(LYR::ShiftModifier));
    EXPECT_EQ(copy.GetScreenPos().y, 8);
    EXPECT_EQ(copy.GetType(), Event::MousePress);
}

} // namespace
