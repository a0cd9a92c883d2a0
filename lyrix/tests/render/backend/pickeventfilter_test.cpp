// The pick event filter: which events it keeps, in order, for whom; and the colour-id work
// that drains them.

#include "corelib/kernel/lyr_event.h"
#include "corelib/services/lyr_eventfilterservice.h"
#include "render/backend/lyr_pickeventfilter.h"
#include "render/backend/lyr_renderworks.h"
#include "render/frontend/lyr_graphicsrenderer.h"
#include "viewer/lyr_base_application.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

using namespace LYR;

// Feeds one event of each listed type and drains the filter after each, so a row sees its own
// event and nothing from earlier rows. The filter must return false even for events it keeps, or
// they would not reach their receiver.
TEST(PickEventFilterTest, KeepsPressesReleasesAndMovesOnlyAndNeverConsumes)
{
    struct Row {
        ProcessEvent::EventType m_type;
        bool m_kept;
    };
    const std::vector<Row> rows = {
        {ProcessEvent::LeftButtonPress, true},
        {ProcessEvent::LeftButtonRelease, true},
        {ProcessEvent::LeftButtonDblClick, false},
        {ProcessEvent::MiddleButtonPress, true},
        {ProcessEvent::MiddleButtonRelease, true},
        {ProcessEvent::MiddleButtonDblClick, false},
        {ProcessEvent::RightButtonPress, true},
        {ProcessEvent::RightButtonRelease, true},
        {ProcessEvent::RightButtonDblClick, false},
        {ProcessEvent::MouseMove, true},
        {ProcessEvent::HoverMove, false},
        {ProcessEvent::Wheel, false},
        {ProcessEvent::Resize, false},
    };
    PickEventFilter filter;
    for (const Row& row : rows) {
        SCOPED_TRACE(static_cast<int>(row.m_type));
        MouseEvent event(row.m_type);
        // The type doubles as the y coordinate, which makes the position differ from row to row
        // and shows that it was copied along with the event.
        event.SetWindowPos(IntPoint(7, static_cast<int>(row.m_type)));
        EXPECT_FALSE(filter.OnEventFilter(nullptr, &event));
        // Taking the list empties the filter, so it is read once into a local and checked from
        // there.
        const std::list<MouseEvent> pending = filter.PendingEvents();
        ASSERT_EQ(pending.size(), row.m_kept ? 1u : 0u);
        if (row.m_kept) {
            EXPECT_EQ(pending.front().GetType(), row.m_type);
            EXPECT_EQ(pending.front().GetWindowPos(), IntPoint(7, static_cast<int>(row.m_type)));
        }
    }
    // A mouse type on an event that is no mouse event carries no position: not kept.
    ProcessEvent plain(ProcessEvent::LeftButtonPress);
    EXPECT_FALSE(filter.OnEventFilter(nullptr, &plain));
    EXPECT_TRUE(filter.PendingEvents().empty());
}

// Two threads push 500 events each while a third drains. Order is promised within one source, not
// between the two, so each source is followed on its own.
TEST(PickEventFilterTest, EventsComeOnceOldestFirstAcrossThreads)
{
    PickEventFilter filter;
    constexpr int kPerThread = 500;
    std::atomic<int> taken{0};
    std::atomic<bool> done{false};
    std::thread taker([&] {
        // Starts at -1 so that the first position, 0, already counts as greater.
        int last[2] = {-1, -1};
        // Ends when the sources have finished and 2 * 500 = 1000 events were counted; events still
        // pending when done is set are therefore fetched too.
        while (!done.load() || taken.load() < 2 * kPerThread) {
            for (const MouseEvent& e : filter.PendingEvents()) {
                // The event type tells the sources apart: moves come from one thread, presses from
                // the other.
                const int source = e.GetType() == ProcessEvent::MouseMove ? 0 : 1;
                // Strictly greater, so an event delivered twice fails as well as one out of order.
                EXPECT_GT(e.GetWindowPos().GetX(), last[source]) << "order of one source kept";
                last[source] = e.GetWindowPos().GetX();
                ++taken;
            }
        }
    });
    std::vector<std::thread> sources;
    for (ProcessEvent::EventType type : {ProcessEvent::MouseMove, ProcessEvent::LeftButtonPress})
        sources.emplace_back([&filter, type] {
            for (int i = 0; i < kPerThread; ++i) {
                MouseEvent e(type);
                e.SetWindowPos(IntPoint(i, 0));
                (void)filter.OnEventFilter(nullptr, &e);
            }
        });
    for (std::thread& t : sources)
        t.join();
    // Set after both sources are joined, so the taker cannot take a pause between events for the
    // end.
    done.store(true);
    taker.join();
    EXPECT_EQ(taken.load(), 2 * kPerThread);
    EXPECT_TRUE(filter.PendingEvents().empty());
}

// A view that draws no frame is never drained: the list keeps the newest events only.
TEST(PickEventFilterTest, UndrainedMovesStayWithinTheBoundNewestKept)
{
    PickEventFilter filter;
    constexpr int kMoves = 100000;
    for (int i = 0; i < kMoves; ++i) {
        MouseEvent move(ProcessEvent::MouseMove);
        move.SetWindowPos(IntPoint(i, 0));
        EXPECT_FALSE(filter.OnEventFilter(nullptr, &move));
    }
    const std::list<MouseEvent> pending = filter.PendingEvents();
    ASSERT_EQ(pending.size(), PickEventFilter::kMaxPendingEvents);
    // The x values run from 0 to 99999, so with a bound of N the survivors are 100000 - N to
    // 99999. The cast keeps the subtraction in signed int.
    EXPECT_EQ(pending.front().GetWindowPos().GetX(), kMoves - static_cast<int>(PickEventFilter::kMaxPendingEvents));
    EXPECT_EQ(pending.back().GetWindowPos().GetX(), kMoves - 1);
    EXPECT_TRUE(filter.PendingEvents().empty()) << "taken once";

    // After a drain the list fills again from empty.
    MouseEvent press(ProcessEvent::LeftButtonPress);
    EXPECT_FALSE(filter.OnEventFilter(nullptr, &press));
    EXPECT_EQ(filter.PendingEvents().size(), 1u);
}

// The renderer's filter sits on the engine's event-filter service at its priority; what it
// keeps, the colour-id work takes away.
TEST(PickColorIdWorkTest, TheRenderersFilterFeedsTheWorkThatDrainsIt)
{
    BaseApplication application;
    Object source;
    EventFilterService service;
    // The service watches the source object, so events sent to that object pass through the
    // filters registered with it.
    service.Initialize(&source);
    GraphicsRenderer renderer;
    renderer.RegisterPickEventFilter(&service);

    MouseEvent press(ProcessEvent::LeftButtonPress);
    EXPECT_FALSE(BaseApplication::OnProcessSendEvent(&source, &press)) << "never consumed";
    // Empties the filter, so the press sent further down is the only one the work finds.
    const std::list<MouseEvent> taken = renderer.TakePickEvents();
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken.front().GetType(), ProcessEvent::LeftButtonPress);

    std::shared_ptr<LyrixWork> work = renderer.GetColorPickWork();
    // The renderer hands out the work as its base type; the cast proves it is the one that drains
    // pick events.
    ASSERT_NE(dynamic_cast<PickColorIdWork*>(work.get()), nullptr);
    EXPECT_FALSE(BaseApplication::OnProcessSendEvent(&source, &press));
    work->Run();
    // Shows that Run itself took the press, as nothing else drained the filter since it was sent.
    EXPECT_TRUE(renderer.TakePickEvents().empty());

    renderer.UnregisterPickEventFilter(&service);
    EXPECT_FALSE(BaseApplication::OnProcessSendEvent(&source, &press));
    EXPECT_TRUE(renderer.TakePickEvents().empty()) << "unregistered: nothing kept";
    service.ShutDown(&source);
}

} // namespace
