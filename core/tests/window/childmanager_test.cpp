/*
 * Checks the busy registry, the process-wide manager that gives access to it, and the status bar,
 * alone and inside the ribbon main window. Windows are marked busy or free by pointer, and the
 * registry signals when a free call leaves no mark standing. The status bar gets its messages
 * through an interface found with qobject_cast, so both ways of reaching it must end at the same
 * object.
 */
#include "window/gr_childmanager.h"
#include "window/gr_uimainwindow.h"
#include "window/gr_viewerstatusbar.h"

#include <qtitan/ribbonbar.h>

#include <gtest/gtest.h>

#include <QSignalSpy>

TEST(BusyManager, SignalsWhenAFreeCallLeavesNoWindowBusy)
{
    BusyManager busy;
    QSignalSpy allFree(&busy, &BusyManager::signalAllWindowsFree);
    EXPECT_FALSE(busy.isBusy());
    QObject first, second;
    busy.setWindowBusy(&first, true);
    busy.setWindowBusy(&second, true);
    // The second mark for the same window does not add up: the one free call below releases it.
    busy.setWindowBusy(&second, true);
    EXPECT_EQ(allFree.count(), 0) << "never on a busy call";
    EXPECT_TRUE(busy.isBusy());
    EXPECT_TRUE(busy.isWindowBusy(&second));
    busy.setWindowBusy(&second, false);
    EXPECT_EQ(allFree.count(), 0);
    EXPECT_FALSE(busy.isWindowBusy(&second));
    busy.setWindowBusy(&first, false);
    EXPECT_EQ(allFree.count(), 1);
    EXPECT_FALSE(busy.isBusy());
    // A window that was never busy, freed while none is.
    QObject never;
    // The signal depends on the state after the call, not on a change, so it comes again here.
    busy.setWindowBusy(&never, false);
    EXPECT_EQ(allFree.count(), 2);
    busy.setWindowBusy(&first, true);
    busy.setWindowBusy(&never, false);
    EXPECT_EQ(allFree.count(), 2) << "another window is still busy";
}

TEST(ChildManager, OneRegistryForTheProcess)
{
    ChildManager* manager = ChildManager::instance();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(ChildManager::instance(), manager);
    ASSERT_NE(manager->busyManager(), nullptr);
    EXPECT_FALSE(manager->busyManager()->isBusy());
}

TEST(ViewerStatusBar, ShowsMessagesThroughItsInterface)
{
    ViewerStatusBar bar;
    auto* status = qobject_cast<StatusBarInterface*>(&bar);
    ASSERT_NE(status, nullptr);
    // The lookup by name has to yield the interface subobject, whose address may differ from that
    // of the bar.
    EXPECT_EQ(static_cast<void*>(bar.qt_metacast("StatusBarInterface")), static_cast<void*>(status));
    status->showStatusMessage(QStringLiteral("Ready"), 0);
    EXPECT_EQ(bar.currentMessage(), QStringLiteral("Ready"));
}

TEST(UiMainWindow, IsARibbonWindowWithTheViewersStatusBar)
{
    UiMainWindow window(nullptr);
    EXPECT_EQ(window.parent(), nullptr);
    EXPECT_NE(window.ribbonBar(), nullptr);
    auto* bar = qobject_cast<ViewerStatusBar*>(window.statusBar());
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->parent(), &window);
    EXPECT_EQ(bar->sizePolicy().horizontalPolicy(), QSizePolicy::Ignored);
    EXPECT_EQ(bar->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
    qobject_cast<StatusBarInterface*>(bar)->showStatusMessage(QStringLiteral("Ready"), 0);
    window.resize(640, 360);
    window.show();
    EXPECT_EQ(bar->currentMessage(), QStringLiteral("Ready"));
    // The width is settled by layout events, so they must run before it is compared.
    QCoreApplication::processEvents();
    EXPECT_EQ(bar->width(), window.width()) << "the bar spans the window";
}
