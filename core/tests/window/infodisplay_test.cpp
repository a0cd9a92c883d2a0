// The information panel: a document's info bar and the main window's display in its dock.
#include "services/if_infobar.h"
#include "window/gr_infodisplay.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDockWidget>
#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QSignalSpy>
#include <QTableWidget>
#include <QToolBar>

#include <memory>

// Fontconfig, which Qt asks for fonts when widgets lay out text, keeps its caches for the life of
// the process; they are not ours to free.
extern "C" __attribute__((used)) const char* __lsan_default_suppressions()
{
    // LeakSanitizer finds this function by its fixed name and skips leaks whose stack passes
    // through a module matching the pattern. Nothing in the program calls it, so the attribute
    // keeps the compiler from dropping it.
    return "leak:libfontconfig.so\n";
}

namespace {

QToolBar* toolBarOf(InfoDisplay& display)
{
    // Searches the panel's child tree; the result is null when the panel has no tool bar.
    return display.findChild<QToolBar*>();
}

// Puts the panel in a dock of a small main window. The window owns the dock and the dock owns the
// panel, so resetting m_window destroys all three and leaves the two raw pointers dangling.
class InfoPanelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_window = std::make_unique<QMainWindow>();
        m_window->resize(640, 420);
        m_dock = new QDockWidget(QStringLiteral("Information"), m_window.get());
        m_display = new InfoDisplay(m_dock);
        m_dock->setWidget(m_display);
        m_window->addDockWidget(Qt::BottomDockWidgetArea, m_dock);
        // isVisible() needs every ancestor to be shown, so the window goes up before a test looks
        // at the dock or the panel.
        m_window->show();
    }

    std::unique_ptr<QMainWindow> m_window;
    QDockWidget* m_dock = nullptr;
    InfoDisplay* m_display = nullptr;
};

TEST_F(InfoPanelTest, FollowsTheShownInfoBar)
{
    IfInfoBar bar;
    QSignalSpy changed(&bar, &IfInfoBar::changed);
    m_display->setInfoBar(&bar);
    QToolBar* toolBar = toolBarOf(*m_display);
    ASSERT_NE(toolBar, nullptr);

    // Nothing to show yet: the bar is invisible, and with it the dock.
    EXPECT_FALSE(m_display->isVisible());
    EXPECT_FALSE(m_dock->isVisible());

    auto* copy = new QAction(QStringLiteral("Copy"));
    auto* clear = new QAction(QStringLiteral("Clear"));
    bar.setToolBarActions({copy, clear});
    bar.setVisible(true);
    EXPECT_TRUE(m_display->isVisible());
    EXPECT_TRUE(m_dock->isVisible());
    EXPECT_TRUE(toolBar->isVisible());
    // The brackets keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(toolBar->actions(), (QList<QAction*>{copy, clear}));

    QPointer<QAction> oldCopy = copy;
    bar.setToolBarActions({});
    EXPECT_TRUE(oldCopy.isNull()) << "the info bar deletes the actions it replaces";
    EXPECT_FALSE(toolBar->isVisible());

    bar.setVisible(false);
    EXPECT_FALSE(m_display->isVisible());
    EXPECT_FALSE(m_dock->isVisible());
    // Four calls, four signals: the actions set, shown, the actions emptied, hidden.
    EXPECT_EQ(changed.count(), 4);
}

TEST_F(InfoPanelTest, SwitchingDocumentsSwitchesContentAndVisibility)
{
    auto first = std::make_unique<IfInfoBar>();
    auto second = std::make_unique<IfInfoBar>();
    auto* firstTable = new QTableWidget(3, 2);
    first->setCentralWidget(firstTable);
    first->setVisible(true);
    auto* secondLabel = new QLabel(QStringLiteral("second"));
    second->setCentralWidget(secondLabel);
    second->setVisible(false);

    m_display->setInfoBar(first.get());
    EXPECT_TRUE(m_dock->isVisible());
    EXPECT_TRUE(firstTable->isVisible());
    EXPECT_TRUE(m_display->isAncestorOf(firstTable));

    m_display->setInfoBar(second.get());
    EXPECT_FALSE(m_dock->isVisible());
    // The first document's table leaves the panel hidden and without parent.
    EXPECT_EQ(firstTable->parentWidget(), nullptr);
    // isHidden() tells an explicit hide from a widget that is invisible merely because its parent
    // is.
    EXPECT_TRUE(firstTable->isHidden());

    second->setVisible(true);
    EXPECT_TRUE(m_dock->isVisible());
    EXPECT_TRUE(secondLabel->isVisible());
    EXPECT_FALSE(firstTable->isVisible());

    m_display->setInfoBar(first.get());
    EXPECT_TRUE(firstTable->isVisible());
    EXPECT_EQ(secondLabel->parentWidget(), nullptr);

    // The display goes first: the info bars still own and delete their widgets, once.
    m_window.reset();
    // The first table was the shown one, so it sat inside the display that has just been
    // destroyed, while the second label was already detached. Both must have outlived the window
    // for the info bars to delete them below.
    QPointer<QTableWidget> table = firstTable;
    first.reset();
    EXPECT_TRUE(table.isNull());
    second.reset();
}

TEST_F(InfoPanelTest, SettingTheSameWidgetKeepsIt)
{
    IfInfoBar bar;
    auto* label = new QLabel(QStringLiteral("kept"));
    QPointer<QLabel> watch = label;
    bar.setCentralWidget(label);
    QSignalSpy changed(&bar, &IfInfoBar::changed);
    // Passing the widget already held must neither delete it nor signal. Deleting the old one
    // first would leave the bar with a dangling pointer.
    bar.setCentralWidget(label);
    EXPECT_FALSE(watch.isNull());
    EXPECT_EQ(changed.count(), 0);
    bar.setCentralWidget(new QLabel(QStringLiteral("next")));
    EXPECT_TRUE(watch.isNull());
    bar.clear();
    // One signal for the replacement and one for clear(); the repeated set above added none.
    EXPECT_EQ(changed.count(), 2);
}

TEST_F(InfoPanelTest, DestroyedInfoBarLeavesTheDisplayEmpty)
{
    auto bar = std::make_unique<IfInfoBar>();
    bar->setToolBarActions({new QAction(QStringLiteral("Copy"))});
    bar->setCentralWidget(new QLabel(QStringLiteral("results")));
    bar->setVisible(true);
    m_display->setInfoBar(bar.get());
    ASSERT_TRUE(toolBarOf(*m_display)->isVisible());

    // The bar goes while it is on show, so the display has to drop its actions and label without
    // being told through setInfoBar().
    bar.reset();
    EXPECT_FALSE(toolBarOf(*m_display)->isVisible());
    EXPECT_TRUE(toolBarOf(*m_display)->actions().isEmpty());
    EXPECT_TRUE(m_display->findChildren<QLabel*>().isEmpty());

    // After losing its bar the display must still accept another one and bring the dock back.
    IfInfoBar next;
    auto* label = new QLabel(QStringLiteral("next"));
    next.setCentralWidget(label);
    next.setVisible(true);
    m_display->setInfoBar(&next);
    EXPECT_TRUE(label->isVisible());
    EXPECT_TRUE(m_dock->isVisible());
}

// A picture of the panel for a person to look at, when asked for.
TEST_F(InfoPanelTest, Screenshot)
{
    const QString folder = qEnvironmentVariable("ZV_SCREENSHOT_DIR");
    if (folder.isEmpty())
        GTEST_SKIP() << "set ZV_SCREENSHOT_DIR to write the picture";
    IfInfoBar bar;
    bar.setToolBarActions({new QAction(QStringLiteral("Copy")), new QAction(QStringLiteral("Units: mm"))});
    auto* table = new QTableWidget(3, 2);
    table->setHorizontalHeaderLabels({QStringLiteral("Quantity"), QStringLiteral("Value")});
    const char* rows[3][2] = {{"Distance", "25.400 mm"}, {"Angle", "90.000 deg"}, {"Radius", "12.700 mm"}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 2; ++c)
            table->setItem(r, c, new QTableWidgetItem(QString::fromUtf8(rows[r][c])));
    bar.setCentralWidget(table);
    bar.setVisible(true);
    m_display->setInfoBar(&bar);
    EXPECT_TRUE(m_window->grab().save(folder + QStringLiteral("/infodisplay.png")));
}

} // namespace
