// The window-system record queue: what each handler queues, the dispatcher woken from another
// thread, and the records of a deleted window dropped.

#include "viewer/lyr_windowsysteminterface.h"
#include "viewer/lyr_windowsysteminterface_p.h"

#include "window_test_support.h"

#include <w32/winuser.h>

#include <gtest/gtest.h>

#include <thread>

namespace {

using LYR::IntPoint;
using LYR::Region;
using LYR::Window;
using LYR::WindowSystemInterface;
using P = LYR::WindowSystemInterfacePrivate;
using lyr_window_test::WtRect;

class WindowSystemInterfaceTest : public testing::Test, protected lyr_window_test::WindowFixtureBase
{
protected:
    WindowSystemInterfaceTest() { (void)P::TakeRecords(); }
    ~WindowSystemInterfaceTest() override { (void)P::TakeRecords(); }
};

TEST_F(WindowSystemInterfaceTest, EachHandlerQueuesItsRecord)
{
    Window window;
    window.Create();
    WindowSystemInterface::HandleGeometryChange(&window, WtRect(1, 2, 3, 4));
    EXPECT_TRUE(WindowSystemInterface::HandleActivatedWindow(nullptr, 7));
    WindowSystemInterface::HandleWindowStateChanged(&window, 2);
    EXPECT_TRUE(WindowSystemInterface::HandleExposeEvent(&window, Region(0, 0, 10, 10)));
    WindowSystemInterface::HandleWindowScreenChanged(&window, nullptr);
    WindowSystemInterface::HandleCloseEvent(nullptr); // nothing
    WindowSystemInterface::HandleCloseEvent(&window);
    WindowSystemInterface::HandleMouseEvent(&window, IntPoint(3, 4), IntPoint(13, 14), 1, 0x2000000, 0);
    // Delivery is not there yet: the queue stays as it is.
    EXPECT_FALSE(WindowSystemInterface::FlushWindowSystemEvents(0));
    EXPECT_FALSE(WindowSystemInterface::SendWindowSystemEvents(1));

    const P::Records records = P::TakeRecords();
    std::vector<int> types;
    for (const auto& r : records)
        types.push_back(r->m_type);
    EXPECT_EQ(types, (std::vector<int>{2, 5, 6, 18, 33, 257, 263}));
    for (const auto& r : records) {
        EXPECT_TRUE(r->m_accepted);
        EXPECT_EQ(r->IsUserInput(), r->m_type >= 0x100);
        EXPECT_EQ(P::GetTarget(*r), r->m_type == 5 ? nullptr : &window);
    }
    const auto& geometry = static_cast<const P::GeometryChangeEvent&>(*records[0]);
    EXPECT_EQ(geometry.m_newGeometry, WtRect(1, 2, 3, 4));
    EXPECT_EQ(geometry.m_oldGeometry, LYR::IntRect());
    EXPECT_EQ(static_cast<const P::ActivatedWindowEvent&>(*records[1]).m_reason, 7);
    EXPECT_EQ(static_cast<const P::WindowStateChangedEvent&>(*records[2]).m_newState, 2);
    const auto& expose = static_cast<const P::ExposeEvent&>(*records[3]);
    EXPECT_FALSE(expose.m_isExposed); // a hidden window's platform half is not exposed
    EXPECT_EQ(expose.m_region.GetBoundingRect(), WtRect(0, 0, 10, 10));
    const auto& mouse = static_cast<const P::MouseEvent&>(*records[6]);
    EXPECT_EQ(mouse.m_local, IntPoint(3, 4));
    EXPECT_EQ(mouse.m_global, IntPoint(13, 14));
    EXPECT_EQ(mouse.m_buttons, 1);
    EXPECT_EQ(mouse.m_modifiers, 0x2000000);
    EXPECT_EQ(mouse.m_source, 0);
    EXPECT_GE(mouse.m_timestamp, 0);
}

TEST_F(WindowSystemInterfaceTest, ARecordFromAnotherThreadWakesTheApplicationThread)
{
    Window window;
    PumpUntil([] { return false; }, 20);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageW(&msg);
    std::thread worker([&] { WindowSystemInterface::HandleCloseEvent(&window); });
    worker.join();
    EXPECT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE)); // the dispatcher's wake-up
    EXPECT_EQ(P::GetQueuedCount(), 1u);
}

TEST_F(WindowSystemInterfaceTest, TheRecordsOfADeletedWindowAreDropped)
{
    auto* gone = new Window;
    Window stays;
    WindowSystemInterface::HandleCloseEvent(gone);
    WindowSystemInterface::HandleCloseEvent(&stays);
    WindowSystemInterface::HandleMouseEvent(gone, IntPoint(), IntPoint(), 0, 0, 0);
    delete gone;
    const P::Records records = P::TakeRecords();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(P::GetTarget(*records[0]), &stays);
}

} // namespace
