/*
 * Checks how a block of pixels is reduced to one picked identifier, and how pointer events become
 * the signals of the pick selection component. The listener tests pass events straight to the
 * component's event filter, while an override supplies the pick results, so they need neither a
 * scene nor a graphics context. A hover at a new position picks, keeps the result and emits it;
 * presses and releases emit the kept result without picking again. Hovers are ignored between a
 * press and the next release, so the order of the events decides what is reported.
 */
#include "corelib/visual/lyr_objectpickselection.h"

#include "corelib/kernel/lyr_event.h"
#include "corelib/visual/lyr_objectpickselection_p.h"
#include "corelib/visual/lyr_pickselectionevent.h"
#include "corelib/visual/lyr_pickselectioneventlistener.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

using namespace LYR;

namespace {

// Sixteen pixels of a 4 by 4 block, each an identifier; alpha set to a noisy value.
std::vector<unsigned char> Block(const std::vector<unsigned>& ids, unsigned char alpha = 0x5A)
{
    std::vector<unsigned char> rgba;
    for (unsigned id : ids) {
        // The lowest byte goes first, into red: 0x010203 becomes 03 02 01, followed by the alpha.
        rgba.push_back(static_cast<unsigned char>(id & 0xFF));
        rgba.push_back(static_cast<unsigned char>((id >> 8) & 0xFF));
        rgba.push_back(static_cast<unsigned char>((id >> 16) & 0xFF));
        rgba.push_back(alpha);
    }
    return rgba;
}

// The order of ids matters, because it settles a tie between two identifiers.
struct DecisionCase {
    const char* name;
    std::vector<unsigned> ids;
    unsigned expected;
};

// The identifier with the most pixels wins, and zero is background that is not counted, so one
// pixel of A among fifteen empty ones is enough. With eight pixels each, the one that gets to
// eight first wins: in the interleaved row that starts with A, A has its eighth pixel at index 14
// and B at index 15.
TEST(PickDecision, TableOfBlocks)
{
    // The two identifiers differ in each of their three bytes, so a wrong byte order cannot pass
    // unnoticed.
    const unsigned a = 0x010203;
    const unsigned b = 0xA0B0C0;
    const std::vector<DecisionCase> cases = {
        {"background only", std::vector<unsigned>(16, 0), 0},
        {"8 A first then 8 B", {a, a, a, a, a, a, a, a, b, b, b, b, b, b, b, b}, a},
        {"8 B first then 8 A", {b, b, b, b, b, b, b, b, a, a, a, a, a, a, a, a}, b},
        {"interleaved, A reaches 8 first", {a, b, a, b, a, b, a, b, a, b, a, b, a, b, a, b}, a},
        {"interleaved, B reaches 8 first", {b, a, b, a, b, a, b, a, b, a, b, a, b, a, b, a}, b},
        {"9 B against 7 A, A first", {a, a, a, a, a, a, a, b, b, b, b, b, b, b, b, b}, b},
        {"9 B against 7 A, B last", {a, b, a, b, a, b, a, b, a, b, a, b, a, b, b, b}, b},
        {"background does not count", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, a, 0, 0}, a},
        {"top byte of 24 bits", {0xFFFFFF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0xFFFFFF},
    };
    for (const DecisionCase& c : cases) {
        const std::vector<unsigned char> rgba = Block(c.ids);
        // The size is given in pixels, not bytes: 16 here for a buffer of 64 bytes.
        EXPECT_EQ(lyr_PickDecideIdentifier(rgba.data(), c.ids.size()), c.expected) << c.name;
    }
}

TEST(PickDecision, AlphaIsIgnored)
{
    const std::vector<unsigned> ids(16, 0x000042);
    // The temporary block lives until the end of the full expression, so the pointer from data()
    // stays valid during the call.
    for (unsigned char alpha : {0x00, 0x7F, 0xFF})
        EXPECT_EQ(lyr_PickDecideIdentifier(Block(ids, alpha).data(), ids.size()), 0x42u);
    // An all-black block with opaque alpha is background.
    EXPECT_EQ(lyr_PickDecideIdentifier(Block(std::vector<unsigned>(16, 0), 0xFF).data(), 16), 0u);
}

// Holds on to the event itself, so a test can look at it after the signal has returned.
struct Emission {
    std::string signal;
    std::shared_ptr<PickSelectionEvent> pick;
};

// A component without a scene whose picks come from a lambda. Tests send events with Hover and
// Mouse, then compare the picks asked for with the signals emitted.
class PickListenerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ObjectPickSelectionPrivate& d = m_component.lyr_d();
        d.m_pickOverride = [this](int x, int y) -> std::optional<PickResult> {
            // Noted before the context check, so an attempt that yields no result is counted as
            // well.
            m_picks.push_back({x, y});
            if (m_noContext)
                return std::nullopt;
            PickResult r;
            // The result encodes the position, so an event tells which hover it came from: (10,
            // 20) gives key 1010, geometry 20 and primitive 30.
            r.essenceKey = NodeKey(1000ull + static_cast<unsigned long long>(x));
            r.geometryIndex = y;
            r.primitiveId = static_cast<unsigned>(x + y);
            return r;
        };
        Connect("ObjectHoverMove", &ObjectPickSelection::ObjectHoverMove);
        Connect("ObjectPressed", &ObjectPickSelection::ObjectPressed);
        Connect("ObjectReleased", &ObjectPickSelection::ObjectReleased);
        m_component.SetHoverEnabled(true);
    }

    void Connect(const std::string& name, void (ObjectPickSelection::*signal)(std::shared_ptr<PickSelectionEvent>))
    {
        Object::Connect(&m_component, signal, &m_component, [this, name](std::shared_ptr<PickSelectionEvent> pick) {
            // Stored before the hook runs, so anything emitted from inside the hook would stand
            // after its outer signal.
            m_emitted.push_back({name, pick});
            if (m_onEmit)
                m_onEmit(name);
        });
    }

    // Passes on the filter's own result, which the tests expect to be false for hovers.
    bool Hover(int x, int y, unsigned flags = 0)
    {
        HoverEvent e(ProcessEvent::HoverMove, IntPoint(x, y), IntPoint(0, 0));
        e.SetFlags(flags);
        return Listener().OnEventFilter(nullptr, &e);
    }

    bool Mouse(ProcessEvent::EventType type, unsigned flags, int x = 5, int y = 6)
    {
        MouseEvent e(type);
        e.SetFlags(flags);
        e.SetWindowPos(IntPoint(x, y));
        return Listener().OnEventFilter(nullptr, &e);
    }

    PickSelectionEventListener& Listener() { return *m_component.lyr_d().m_listener; }

    ObjectPickSelection m_component;
    std::vector<std::array<int, 2>> m_picks;
    std::vector<Emission> m_emitted;
    std::function<void(const std::string&)> m_onEmit;
    bool m_noContext = false;
};

// A hover at the origin counts as a repetition even when it is the first one, so it neither picks
// nor emits.
TEST_F(PickListenerTest, FirstHoverAtOriginAndRepeatedPositionsDoNotPick)
{
    EXPECT_FALSE(Hover(0, 0));
    EXPECT_TRUE(m_picks.empty());
    EXPECT_TRUE(m_emitted.empty());
    EXPECT_FALSE(Hover(10, 20, 0x4));
    // The flags differ from the hover before, but only the position decides whether to pick again.
    EXPECT_FALSE(Hover(10, 20));
    ASSERT_EQ(m_picks.size(), 1u);
    ASSERT_EQ(m_emitted.size(), 1u);
    const PickSelectionEvent& e = *m_emitted[0].pick;
    EXPECT_EQ(m_emitted[0].signal, "ObjectHoverMove");
    EXPECT_EQ(e.GetEssenceKey(), NodeKey(1010));
    EXPECT_EQ(e.GetGeometryIdx(), 20u);
    EXPECT_EQ(e.GetPrimitiveId(), 30u);
    EXPECT_EQ(e.GetFlags(), 0x4u);
    EXPECT_EQ(e.GetCursorPos(), IntPoint(10, 20));
    // Without a bound scene the kernel side stays empty.
    EXPECT_TRUE(e.GetMathPath().empty());
    EXPECT_EQ(e.GetMathPrimitive(), PickSelectionEvent::kNoMathPrimitive);
    EXPECT_EQ(e.GetTypeObject(), PickSelectionEvent::None);
}

// Button events reuse the hover's pick and add their own flags and cursor position.
TEST_F(PickListenerTest, PressesReportTheLastHoverWithTheirOwnFlags)
{
    Hover(10, 20);
    // The cursor is now at (11, 21), yet the key stays 1010 from the hover at (10, 20).
    Mouse(ProcessEvent::RightButtonPress, 0x40, 11, 21);
    Mouse(ProcessEvent::RightButtonRelease, 0x40, 11, 21);
    Mouse(ProcessEvent::LeftButtonPress, 0x10 | 0x2);
    // One hover and three button events.
    ASSERT_EQ(m_emitted.size(), 4u);
    EXPECT_EQ(m_picks.size(), 1u);
    EXPECT_EQ(m_emitted[1].signal, "ObjectPressed");
    EXPECT_EQ(m_emitted[1].pick->GetEssenceKey(), NodeKey(1010));
    EXPECT_EQ(m_emitted[1].pick->GetFlags(), 0x40u);
    EXPECT_TRUE(m_emitted[1].pick->RButton());
    EXPECT_EQ(m_emitted[1].pick->GetCursorPos(), IntPoint(11, 21));
    EXPECT_EQ(m_emitted[2].signal, "ObjectReleased");
    EXPECT_TRUE(m_emitted[3].pick->Control());
    EXPECT_TRUE(m_emitted[3].pick->LButton());
}

// The pressed state is not kept per button, so releasing the middle button also ends a press of
// the left one.
TEST_F(PickListenerTest, HoversAreIgnoredWhilePressedUntilAnyRelease)
{
    Mouse(ProcessEvent::LeftButtonPress, 0x10);
    Hover(3, 4);
    Hover(5, 6);
    EXPECT_TRUE(m_picks.empty());
    Mouse(ProcessEvent::MiddleButtonRelease, 0x20);
    // The same position as the ignored hover before the release. It picks now, so an ignored hover
    // does not store its position.
    Hover(5, 6);
    EXPECT_EQ(m_picks.size(), 1u);
    ASSERT_EQ(m_emitted.size(), 3u);
    // Nothing was hovered before the press: the null pick.
    EXPECT_TRUE(m_emitted[0].pick->GetEssenceKey().IsNull());
    EXPECT_EQ(m_emitted[0].pick->GetGeometryIdx(), 0xFFFFFFFFu);
}

// The switch stops hover picks only; the kept pick from (7, 8) remains available to presses.
TEST_F(PickListenerTest, HoverOffStillReportsPressesWithTheLastPick)
{
    Hover(7, 8);
    m_component.SetHoverEnabled(false);
    Hover(9, 9);
    Mouse(ProcessEvent::LeftButtonPress, 0x10);
    EXPECT_EQ(m_picks.size(), 1u);
    ASSERT_EQ(m_emitted.size(), 2u);
    EXPECT_EQ(m_emitted[1].pick->GetEssenceKey(), NodeKey(1007));
}

TEST_F(PickListenerTest, DoubleClicksMovesAndOtherEventsDoNothing)
{
    for (auto type : {ProcessEvent::LeftButtonDblClick, ProcessEvent::MiddleButtonDblClick,
                      ProcessEvent::RightButtonDblClick, ProcessEvent::MouseMove})
        EXPECT_FALSE(Mouse(type, 0x10));
    // An event that is neither hover nor mouse has to pass through the filter without any effect.
    ProcessEvent other(ProcessEvent::Draw);
    EXPECT_FALSE(Listener().OnEventFilter(nullptr, &other));
    EXPECT_TRUE(m_emitted.empty());
    EXPECT_TRUE(m_picks.empty());
}

TEST_F(PickListenerTest, ReleasedReachesOnlyItsOwnConnections)
{
    ObjectPickSelection other;
    int released = 0;
    int pressed = 0;
    Object::Connect(&other, &ObjectPickSelection::ObjectReleased, &other,
                    [&](std::shared_ptr<PickSelectionEvent>) { ++released; });
    Object::Connect(&other, &ObjectPickSelection::ObjectPressed, &other,
                    [&](std::shared_ptr<PickSelectionEvent>) { ++pressed; });
    // An empty result is enough here: a release does not pick, but a component with neither scene
    // nor override ignores events altogether.
    other.lyr_d().m_pickOverride = [](int, int) { return std::optional<PickResult>(PickResult{}); };
    MouseEvent release(ProcessEvent::LeftButtonRelease);
    other.lyr_d().m_listener->OnEventFilter(nullptr, &release);
    EXPECT_EQ(released, 1);
    EXPECT_EQ(pressed, 0);
}

// A hover that gets no result emits nothing and leaves the earlier pick in place for the next
// press.
TEST_F(PickListenerTest, WithoutAContextThePickIsSkippedAndTheLastKept)
{
    Hover(10, 20);
    m_noContext = true;
    Hover(30, 40);
    EXPECT_EQ(m_emitted.size(), 1u);
    Mouse(ProcessEvent::LeftButtonPress, 0x10);
    ASSERT_EQ(m_emitted.size(), 2u);
    EXPECT_EQ(m_emitted[1].pick->GetEssenceKey(), NodeKey(1010));
    // The skipped position was not stored: the next hover there picks.
    m_noContext = false;
    // The press above is still in force and would suppress the hover, so it has to be released
    // first.
    Mouse(ProcessEvent::LeftButtonRelease, 0x10);
    Hover(30, 40);
    EXPECT_EQ(m_emitted.back().pick->GetEssenceKey(), NodeKey(1030));
}

TEST_F(PickListenerTest, AHandlerThatReentersDoesNotDeadlockOrPick)
{
    // A handler that runs a nested loop delivering more pointer events to the same scene.
    m_onEmit = [this](const std::string& signal) {
        // Reacts to the press only, so the first hover passes without nested events.
        if (signal != "ObjectPressed")
            return;
        Hover(50, 60);
        Mouse(ProcessEvent::LeftButtonRelease, 0x10);
        Mouse(ProcessEvent::LeftButtonPress, 0x10);
    };
    Hover(10, 20);
    EXPECT_NO_THROW(Mouse(ProcessEvent::LeftButtonPress, 0x10));
    // The hover and the outer press. The three nested events add no emission, and the nested hover
    // adds no pick.
    ASSERT_EQ(m_emitted.size(), 2u);
    EXPECT_EQ(m_picks.size(), 1u);
    // The nested press left the pointer pressed; a release frees it and hovering picks again.
    m_onEmit = nullptr;
    Mouse(ProcessEvent::LeftButtonRelease, 0x10);
    Hover(50, 60);
    EXPECT_EQ(m_picks.size(), 2u);
}

// Unlike the component with an override above, this one has no source of picks at all, so even a
// press emits nothing.
TEST_F(PickListenerTest, ComponentWithoutASceneIgnoresEvents)
{
    ObjectPickSelection unbound;
    int count = 0;
    Object::Connect(&unbound, &ObjectPickSelection::ObjectPressed, &unbound,
                    [&](std::shared_ptr<PickSelectionEvent>) { ++count; });
    MouseEvent press(ProcessEvent::LeftButtonPress);
    EXPECT_FALSE(unbound.lyr_d().m_listener->OnEventFilter(nullptr, &press));
    EXPECT_EQ(count, 0);
}

TEST(PickSelectionEvent, DefaultsAndConstructor)
{
    const PickSelectionEvent empty;
    EXPECT_TRUE(empty.GetEssenceKey().IsNull());
    // An index with all bits set stands for no geometry, since zero is a valid index.
    EXPECT_EQ(empty.GetGeometryIdx(), 0xFFFFFFFFu);
    EXPECT_EQ(empty.GetPrimitiveId(), 0u);
    EXPECT_EQ(empty.GetMathPrimitive(), 0xFFFFFFFFul);
    EXPECT_EQ(empty.GetTypeObject(), PickSelectionEvent::None);
    PickSelectionEvent e(NodeKey(7), 2, NodeKey(9), 11);
    MbPath path;
    path.Add(3);
    path.Add(4);
    e.SetMathPath(path);
    e.SetTypeObject(PickSelectionEvent::Face);
    // The path and the type were set after construction, so the copy has to carry them as well as
    // the constructor arguments.
    const PickSelectionEvent copy = e;
    EXPECT_EQ(copy.GetEssenceKey(), NodeKey(7));
    EXPECT_EQ(copy.GetGeometryIdx(), 2u);
    EXPECT_EQ(copy.GetGeometryKey(), NodeKey(9));
    EXPECT_EQ(copy.GetMathPath(), path);
    EXPECT_EQ(copy.GetTypeObject(), PickSelectionEvent::Face);
}

} // namespace
