/*
 * Checks the event classes as plain values: type numbers, default flags, payloads and copying,
 * without any event loop. Events are built directly or by factories in a table, read through their
 * getters, changed and read again. The tests share no state, so they can run in any order.
 * Expected types and flag bits are mostly written as literals, so a renumbered enumerator fails
 * here instead of changing along with the test.
 */
#include "corelib/kernel/lyr_event.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace LYR;

namespace {

// One event class with its expected type number. The row holds a factory instead of an event
// because the rows build different derived classes, which the loop then handles alike through the
// base pointer.
struct TypeRow {
    const char* name;
    std::function<std::unique_ptr<ProcessEvent>()> make;
    int type;
};

} // namespace

TEST(EventTest, DefaultTypesAndFlags)
{
    const TypeRow rows[] = {
        {"wheel", [] { return std::make_unique<WheelEvent>(); }, 12},
        {"resize", [] { return std::make_unique<ResizeEvent>(Size(2, 3), Size(1, 1)); }, 15},
        {"close", [] { return std::make_unique<CloseEvent>(); }, 16},
        {"timer", [] { return std::make_unique<TimerEvent>(7); }, 17},
        {"camera", [] { return std::make_unique<CameraEvent>(1.0, 2.0); }, 24},
        {"show", [] { return std::make_unique<ShowEvent>(); }, 26},
        {"draw", [] { return std::make_unique<DrawEvent>(IntRect(0, 0, 4, 4)); }, 27},
        {"expose", [] { return std::make_unique<ExposeEvent>(Region()); }, 28},
        {"window state", [] { return std::make_unique<WindowStateModifiedEvent>(WindowMaximized, false); }, 29},
        {"deferred delete", [] { return std::make_unique<DeferredDeleteEvent>(); }, 33},
        {"null timer", [] { return std::make_unique<NullTimerEvent>(7); }, 39},
        {"rendering area",
         [] {
             return std::make_unique<PlatformRenderingAreaEvent>(PlatformRenderingAreaEvent::RenderingAreaCreated);
         },
         40},
        {"child", [] { return std::make_unique<ChildEvent>(ProcessEvent::ChildRemoved, nullptr); }, 25},
        {"custom", [] { return std::make_unique<ProcessEvent>(ProcessEvent::EventType(500)); }, 500},
        {"largest custom", [] { return std::make_unique<ProcessEvent>(ProcessEvent::MaxUser); }, 65535},
    };
    // A new event of whatever class starts out applied and not posted; only the type differs from
    // row to row. The trace names the row that failed.
    for (const TypeRow& row : rows) {
        SCOPED_TRACE(row.name);
        const std::unique_ptr<ProcessEvent> e = row.make();
        EXPECT_EQ(e->GetType(), row.type);
        EXPECT_TRUE(e->IsApplied());
        EXPECT_FALSE(e->IsPosted());
    }
    EXPECT_EQ(DeferredDeleteEvent().GetLoopLevel(), 0);
    // The id passed to the derived class has to reach the TimerEvent part, since handlers read it
    // through that base.
    const NullTimerEvent zero(9);
    EXPECT_EQ(static_cast<const TimerEvent&>(zero).GetTimerId(), 9);
}

TEST(EventTest, AppliedAndPostedAreSeparateAndCopied)
{
    ProcessEvent e(ProcessEvent::Quit);
    // Rejecting and posting are two flags: marking the rejected event as posted must not make it
    // applied again.
    e.SetReject();
    EXPECT_FALSE(e.IsApplied());
    e.SetPosted(true);
    EXPECT_TRUE(e.IsPosted());
    EXPECT_FALSE(e.IsApplied());

    const ProcessEvent copy(e);
    EXPECT_FALSE(copy.IsApplied()) << "a copy of a rejected event is rejected";
    EXPECT_TRUE(copy.IsPosted());
    EXPECT_EQ(copy.GetType(), ProcessEvent::Quit);
    // The copy owns its private data. Were the pointer shared, the flag changes made to the
    // original below would show through in the copy.
    EXPECT_NE(copy.lyr_d(), e.lyr_d());

    e.SetApply();
    e.SetPosted(false);
    EXPECT_TRUE(e.IsApplied());
    EXPECT_FALSE(e.IsPosted());
    EXPECT_FALSE(copy.IsApplied()) << "copies do not share their flags";

    // Starts as an applied Close event, so both the type and the flag have to be overwritten by
    // the assignment to pass.
    ProcessEvent assigned(ProcessEvent::Close);
    assigned = copy;
    EXPECT_EQ(assigned.GetType(), ProcessEvent::Quit);
    EXPECT_FALSE(assigned.IsApplied());
}

// Each accessor sees its own bit only; the side-specific modifiers are separate bits.
TEST(EventTest, InputFlagAccessors)
{
    using Accessor = bool (MouseEvent::*)() const;
    struct Row {
        const char* name;
        Accessor accessor;
        unsigned int bit;
    };
    const Row rows[] = {
        {"Control", &MouseEvent::Control, 0x2},
        {"Shift", &MouseEvent::Shift, 0x4},
        {"Alt", &MouseEvent::Alt, 0x8},
        {"LButton", &MouseEvent::LButton, 0x10},
        {"MButton", &MouseEvent::MButton, 0x20},
        {"RButton", &MouseEvent::RButton, 0x40},
        {"RightControl", &MouseEvent::RightControl, 0x80},
        {"RightShift", &MouseEvent::RightShift, 0x100},
        {"RightAlt", &MouseEvent::RightAlt, 0x200},
        {"LeftControl", &MouseEvent::LeftControl, 0x400},
        {"LeftShift", &MouseEvent::LeftShift, 0x800},
        {"LeftAlt", &MouseEvent::LeftAlt, 0x1000},
    };
    // Example for Control: with 0x2 set it reports true. With ~0x2 the bits 0x80 and 0x400 for the
    // right and left key are set, yet it must report false, so the plain modifier is not derived
    // from the two sides.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        MouseEvent e(ProcessEvent::LeftButtonPress);
        EXPECT_FALSE((e.*row.accessor)());
        e.SetFlags(row.bit);
        EXPECT_TRUE((e.*row.accessor)());
        e.SetFlags(~row.bit); // every other bit, bit 0 included
        EXPECT_FALSE((e.*row.accessor)());
    }
    // The hover event answers through the same accessors and bit values: 0x20 is the middle button
    // and neither of the other two.
    HoverEvent hover(ProcessEvent::HoverMove, IntPoint(1, 2), IntPoint(3, 4));
    hover.SetFlags(0x20);
    EXPECT_TRUE(hover.MButton());
    EXPECT_FALSE(hover.LButton() || hover.RButton());
}

TEST(EventTest, MouseEventDefaultsAndCopy)
{
    MouseEvent e(ProcessEvent::RightButtonDblClick);
    // A position that was not given reads as (-1, -1), which differs from the valid point (0, 0).
    EXPECT_EQ(e.GetScreenPos(), IntPoint(-1, -1));
    EXPECT_EQ(e.GetWindowPos(), IntPoint(-1, -1));
    EXPECT_EQ(e.GetFlags(), 0u);

    e.SetScreenPos(IntPoint(100, 200));
    e.SetWindowPos(IntPoint(10, 20));
    // Modifiers and buttons share one flag word, so both kinds are combined here. Together with
    // the rejection below, the copy has to carry base state as well as mouse state.
    e.SetFlags(InputEvent::ShiftModifier | InputEvent::RightButton);
    e.SetReject();
    const MouseEvent copy(e);
    EXPECT_EQ(copy.GetType(), ProcessEvent::RightButtonDblClick);
    EXPECT_EQ(copy.GetScreenPos(), IntPoint(100, 200));
    EXPECT_EQ(copy.GetWindowPos(), IntPoint(10, 20));
    EXPECT_EQ(copy.GetFlags(), e.GetFlags());
    EXPECT_FALSE(copy.IsApplied());
}

TEST(EventTest, KeyEventNativeValuesAndRepeat)
{
    // The constructor without native arguments leaves all three native values at zero.
    const KeyEvent plain(ProcessEvent::EventType(6), 65, String("A"), true, 3);
    EXPECT_EQ(plain.nativeScanCode(), 0ul);
    EXPECT_EQ(plain.nativeVirtualKey(), 0ul);
    EXPECT_EQ(plain.nativeModifiers(), 0ul);
    EXPECT_TRUE(plain.isAutoRepeat());
    EXPECT_EQ(plain.count(), 3);
    EXPECT_EQ(plain.text(), String("A"));

    // The three native values differ from each other, so swapped arguments would be noticed. The
    // count of 65535 would come back negative from a signed 16-bit field.
    const KeyEvent native(ProcessEvent::EventType(7), 66, 0x30ul, 0x42ul, 0x1ul, String("b"), false, 65535);
    EXPECT_EQ(native.key(), 66);
    EXPECT_EQ(native.nativeScanCode(), 0x30ul);
    EXPECT_EQ(native.nativeVirtualKey(), 0x42ul);
    EXPECT_EQ(native.nativeModifiers(), 0x1ul);
    EXPECT_FALSE(native.isAutoRepeat());
    EXPECT_EQ(native.count(), 65535);
}

TEST(EventTest, CameraEventDefaultsAndTransformation)
{
    CameraEvent e(3.5, -2.0);
    EXPECT_EQ(e.GetPosition(), MbCartPoint(3.5, -2.0));
    // The defaults are neutral: a zoom of 1, not 0, leaves sizes as they are.
    EXPECT_EQ(e.GetZoomFactor(), 1.0);
    EXPECT_EQ(e.GetRotationAngle(), 0.0);
    EXPECT_EQ(e.GetTranslation(), MbVector(0, 0));
    EXPECT_EQ(e.GetNormalizeTouchCenter(), MbVector(0, 0));
    EXPECT_TRUE(e.GetBoundingBox().IsEmpty());
    EXPECT_FALSE(e.IsTransformation());

    e.SetTranslation(MbVector(1, 1));
    e.SetZoomFactor(3.0);
    EXPECT_FALSE(e.IsTransformation()) << "only SetTransformation marks a transformation";

    // Takes translation, angle and zoom in that order. The values differ from those set singly
    // above, so this also shows that the earlier translation and zoom are replaced.
    e.SetTransformation(MbVector(4, 5), 0.25, 2.0);
    EXPECT_TRUE(e.IsTransformation());
    EXPECT_EQ(e.GetTranslation(), MbVector(4, 5));
    EXPECT_EQ(e.GetRotationAngle(), 0.25);
    EXPECT_EQ(e.GetZoomFactor(), 2.0);

    const MbCube box(MbCartPoint3D(0, 0, 0), MbCartPoint3D(1, 2, 3));
    e.SetBoundingBox(box);
    const CameraEvent copy(e);
    EXPECT_EQ(copy.GetBoundingBox(), box);
    EXPECT_TRUE(copy.IsTransformation());
}

TEST(EventTest, DrawEventRectAndRegion)
{
    IntRect a;
    a.InitCoords(0, 0, 10, 10);
    IntRect b;
    b.InitCoords(20, 30, 25, 40);
    // Two rectangles that do not touch. The bounding rectangle takes the smallest and largest
    // corners, (0, 0) and (25, 40), so it covers area that is not in the region.
    const Region region = Region(a).United(b);

    const DrawEvent fromRegion(region);
    EXPECT_EQ(fromRegion.GetRegion(), region);
    IntRect bounds;
    bounds.InitCoords(0, 0, 25, 40);
    EXPECT_EQ(fromRegion.GetRect(), bounds);
    EXPECT_EQ(fromRegion.GetRect(), region.GetBoundingRect());

    const DrawEvent fromRect(a);
    EXPECT_EQ(fromRect.GetRect(), a);
    EXPECT_EQ(fromRect.GetRegion(), Region(a));

    IntRect nothing;
    // The far corner lies before the near one, which describes a rectangle without any area; the
    // region made from it has to be empty, not one cell large.
    nothing.InitCoords(0, 0, -1, -1);
    EXPECT_TRUE(DrawEvent(nothing).GetRegion().IsEmpty());
}

TEST(EventTest, WindowStateKeepsFlagSet)
{
    Flags<WindowState> old(WindowMaximized);
    old |= WindowActive;
    const WindowStateModifiedEvent e(old, true);
    EXPECT_TRUE(e.GetOldState().TestFlag(WindowMaximized));
    EXPECT_TRUE(e.GetOldState().TestFlag(WindowActive));
    EXPECT_FALSE(e.GetOldState().TestFlag(WindowMinimized));
    // The set converts to the OR of its flags, here binary 1010, so a changed value of either
    // state shows up.
    EXPECT_EQ(static_cast<int>(e.GetOldState()), 10);
    EXPECT_TRUE(e.IsOverride());
}
