// The ribbon kit under the offscreen platform: pages and the current index, what clearPages
// deletes and what it leaves, groups stepping down as the bar narrows, the File popup's recent
// files, minimisation, the context menu and the customise dialog.
#include "ribbon_sample.h"

#include <qtitan/ribbon.h>
#include <qtitan/ribbongallery.h>

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDoubleSpinBox>
#include <QHash>
#include <QLabel>
#include <QListWidget>
#include <QSlider>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace Qtitan;
using Size = RibbonControlSizeDefinition;

namespace {

// Creates the QApplication on the first call and hands back the same one afterwards. Widgets
// cannot be built without it, so the fixture calls this before each test body runs.
QApplication& app()
{
    // QApplication keeps a reference to argc and uses argv for as long as it lives, so both are
    // static instead of locals that would die on return.
    static int argc = 1;
    static char name[] = "qtitan_tests";
    static char* argv[] = {name, nullptr};
    // Held through a pointer that is never deleted, so the application is not torn down during
    // static destruction at exit.
    static QApplication* instance = new QApplication(argc, argv);
    return *instance;
}

// Runs pending deleteLater() calls. The test bodies do not run inside an event loop, and a plain
// sendPostedEvents() leaves deferred deletes queued there, so the event type has to be named for
// the objects to go.
void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Shared fixture. TearDown runs after the locals of the test body are destroyed, so deletions
// posted by their destructors are carried out before the next test starts.
class RibbonTest : public ::testing::Test
{
protected:
    void SetUp() override { app(); }
    void TearDown() override { flushDeletes(); }
};

// --- Pages and the current index ---

struct PageRow {
    std::string name;
    // Runs on a fresh, visible bar with no pages; the three fields below describe the state
    // expected afterwards.
    std::function<void(RibbonBar&)> steps;
    int count;
    // -1 stands for no current page.
    int current;
    QString currentTitle; // empty: no current page
};

// Finds the first page with exactly this title, or nullptr. The rows pass the result straight to
// removePage, which ignores nullptr, so a mistyped title shows up as a wrong page count.
RibbonPage* byTitle(RibbonBar& bar, const char* title)
{
    for (RibbonPage* page : bar.pages()) {
        if (page->title() == QLatin1String(title)) {
            return page;
        }
    }
    return nullptr;
}

void addPages(RibbonBar& bar, std::initializer_list<const char*> titles)
{
    for (const char* title : titles) {
        bar.addPage(QString::fromLatin1(title));
    }
}

// Table-driven: each row gets its own bar, applies its steps, and is then checked for the count,
// the index, the current title and which page is visible. The index and the title are both checked
// because a removal can change one without the other.
TEST_F(RibbonTest, PagesAndCurrentIndex)
{
    const std::vector<PageRow> rows = {
        {"no pages", [](RibbonBar&) {}, 0, -1, {}},
        {"the first page becomes current", [](RibbonBar& b) { addPages(b, {"A"}); }, 1, 0, "A"},
        {"a later page leaves the current one",
         [](RibbonBar& b) {
             addPages(b, {"A", "B"});
         },
         2, 0, "A"},
        {"make current",
         [](RibbonBar& b) {
             addPages(b, {"A", "B", "C"}), b.setCurrentPageIndex(2);
         },
         3, 2, "C"},
        {"index past the end ignored",
         [](RibbonBar& b) {
             // With two pages the valid indices are 0 and 1, so 2 is the first value out of range.
             // The current index is moved to 1 beforehand so that an unwanted reset to 0 would be
             // noticed.
             addPages(b, {"A", "B"}), b.setCurrentPageIndex(1), b.setCurrentPageIndex(2);
         },
         2, 1, "B"},
        {"negative index ignored",
         [](RibbonBar& b) {
             addPages(b, {"A", "B"}), b.setCurrentPageIndex(-1);
         },
         2, 0, "A"},
        {"index on a bar without pages ignored", [](RibbonBar& b) { b.setCurrentPageIndex(0); }, 0, -1, {}},
        {"remove the current middle page: the next takes its place",
         [](RibbonBar& b) {
             addPages(b, {"A", "B", "C"});
             b.setCurrentPageIndex(1);
             // Removing B from A, B, C leaves A, C. The index stays 1 but now means C, so the
             // newly current page has to be shown even though the number has not changed.
             b.removePage(byTitle(b, "B"));
         },
         2, 1, "C"},
        {"remove the current last page: the one before",
         [](RibbonBar& b) {
             addPages(b, {"A", "B", "C"});
             b.setCurrentPageIndex(2);
             // Index 2 no longer exists once C is gone, so the current index steps back to 1,
             // which is B.
             b.removePage(byTitle(b, "C"));
         },
         2, 1, "B"},
        {"remove a page before the current one: the same page stays current",
         [](RibbonBar& b) {
             addPages(b, {"A", "B", "C"});
             b.setCurrentPageIndex(2);
             // Removing A shifts C from index 2 to index 1. The number has to follow the page;
             // left at 2 it would point past the end.
             b.removePage(byTitle(b, "A"));
         },
         2, 1, "C"},
        {"remove the only page",
         [](RibbonBar& b) {
             addPages(b, {"A"});
             b.removePage(byTitle(b, "A"));
         },
         0,
         -1,
         {}},
        {"remove a page of no bar ignored",
         [](RibbonBar& b) {
             addPages(b, {"A"});
             // The page handed to removePage belongs to this second bar, which is destroyed when
             // the lambda ends. The first bar must keep its page A and its index 0.
             RibbonBar other;
             b.removePage(other.addPage(QStringLiteral("X")));
             b.removePage(nullptr);
         },
         1, 0, "A"},
        {"clear",
         [](RibbonBar& b) {
             addPages(b, {"A", "B"});
             b.setCurrentPageIndex(1);
             b.clearPages();
         },
         0,
         -1,
         {}},
        {"add after clear",
         [](RibbonBar& b) {
             addPages(b, {"A", "B"});
             b.setCurrentPageIndex(1);
             b.clearPages();
             // After the clear the index is -1, so C has to become current as a first page does,
             // at index 0 and not at the earlier index 1.
             addPages(b, {"C"});
         },
         1, 0, "C"},
    };
    for (const PageRow& row : rows) {
        SCOPED_TRACE(row.name);
        RibbonBar bar;
        bar.resize(800, bar.sizeHint().height());
        // A child of a hidden widget reports isVisible() as false, so without showing the bar the
        // visibility check on the current page would fail.
        bar.show();
        row.steps(bar);
        EXPECT_EQ(bar.pageCount(), row.count);
        EXPECT_EQ(bar.pages().size(), row.count);
        EXPECT_EQ(bar.currentPageIndex(), row.current);
        // On an empty bar this asks for page(-1), which has to give nullptr; the next check then
        // compares an empty title with the row's empty one.
        RibbonPage* current = bar.page(bar.currentPageIndex());
        EXPECT_EQ(current ? current->title() : QString(), row.currentTitle);
        // Only the current page shows.
        for (RibbonPage* page : bar.pages()) {
            EXPECT_EQ(page->isVisible(), page == current) << page->title().toStdString();
        }
        // Pages removed by the steps are destroyed here while their bar is still alive, so a bar
        // that kept hold of them is exercised within its own row.
        flushDeletes();
    }
}

// --- What clearPages deletes and what it leaves ---

TEST_F(RibbonTest, ClearPagesDeletesPagesButNeverHandedInActionsOrMenus)
{
    QObject owner; // the command table and the document window
    const qtitan_sample::Commands commands = qtitan_sample::makeCommands(&owner);
    auto window = std::make_unique<QWidget>();
    RibbonBar bar;
    bar.resize(1200, bar.sizeHint().height());
    bar.show();

    qtitan_sample::fillHome(&bar, commands);
    qtitan_sample::fillDocument(&bar, commands, window.get());
    ASSERT_EQ(bar.pageCount(), 2);
    // A QPointer turns null when its object is destroyed, so the checks after the rebuild can tell
    // whether the page, group, control and menu are gone without touching freed memory.
    QPointer<RibbonPage> home = bar.page(0);
    QPointer<RibbonGroup> navigation = home->groups().at(1);
    // value() gives a null action when the key is absent; the assertion on the control found with
    // it stops the test in that case.
    QAction* orbit = commands.document.value(0xF0000015u);
    QPointer<RibbonControl> orbitControl = navigation->controlByAction(orbit);
    ASSERT_TRUE(orbitControl);
    QPointer<QMenu> orbitMenu = orbitControl->toolButton()->menu();
    ASSERT_TRUE(orbitMenu);

    // The ribbon is rebuilt on every activation: three rounds, as three switches between documents.
    for (int round = 0; round < 3; ++round) {
        // Refilling replaces the pages instead of adding to them: after three more rounds the
        // count is still two, and the pointers into the first build are null once the deferred
        // deletes have run.
        qtitan_sample::fillHome(&bar, commands);
        qtitan_sample::fillDocument(&bar, commands, window.get());
    }
    flushDeletes();
    EXPECT_FALSE(home);
    EXPECT_FALSE(navigation);
    EXPECT_FALSE(orbitControl);
    EXPECT_TRUE(orbitMenu) << "a menu handed in outlives the ribbon's pages";
    // findChildren searches recursively, so this counts the actions living under the owner. An
    // action deleted by a rebuild would lower the figure, and one created under the owner in each
    // round would raise it.
    EXPECT_EQ(owner.findChildren<QAction*>().size(), commands.document.size() + 13);
    ASSERT_EQ(bar.pageCount(), 2);
    RibbonGroup* file = bar.page(0)->groups().at(0);
    RibbonControl* save = file->controlByAction(commands.save);
    ASSERT_TRUE(save);
    EXPECT_EQ(save->defaultAction(), commands.save);
    EXPECT_EQ(save->toolButton()->defaultAction(), commands.save);

    // A deleted action takes its control with it; nothing points at it afterwards.
    const int before = file->controls().size();
    QPointer<RibbonControl> saveControl = save;
    // Keeps the address purely as a lookup key. After the delete it is compared but not
    // dereferenced, and the command table still holds the same dangling pointer, so the table must
    // not be used to fill the ribbon again.
    QAction* gone = commands.save;
    delete commands.save;
    flushDeletes();
    EXPECT_FALSE(saveControl);
    EXPECT_EQ(file->controlByAction(gone), nullptr);
    EXPECT_EQ(file->controls().size(), before - 1);
    // A deleted menu leaves its button without one.
    RibbonGroup* nav = bar.page(0)->groups().at(1);
    // Looked up again because the control found at the start was deleted by the rebuilds; the
    // action, owned outside the ribbon, still serves as the key.
    RibbonControl* liveOrbit = nav->controlByAction(orbit);
    ASSERT_TRUE(liveOrbit);
    delete liveOrbit->toolButton()->menu();
    EXPECT_EQ(liveOrbit->toolButton()->menu(), nullptr);
    // Laying out and drawing the bar after both deletions.
    bar.resize(700, bar.height());
    EXPECT_FALSE(bar.grab().isNull());
    // The document window takes its menus with it; the ribbon's buttons let go of them.
    window.reset();
    // Showing page 1, which was filled with the window's help, makes its buttons lay out and paint
    // after the window has been destroyed.
    bar.setCurrentPageIndex(1);
    EXPECT_FALSE(bar.grab().isNull());
    flushDeletes();
}

// A document opened from the ribbon's own New button rebuilds the ribbon under that button.
TEST_F(RibbonTest, RebuildingFromOneOfItsOwnButtonsIsSafe)
{
    QObject owner;
    QWidget document;
    const qtitan_sample::Commands commands = qtitan_sample::makeCommands(&owner);
    RibbonBar bar;
    bar.resize(1200, bar.sizeHint().height());
    bar.show();
    qtitan_sample::fillHome(&bar, commands);
    int rebuilds = 0;
    QObject::connect(commands.newFile, &QAction::triggered, &bar, [&] {
        ++rebuilds;
        qtitan_sample::fillHome(&bar, commands);
        qtitan_sample::fillDocument(&bar, commands, &document);
        // The handler leaves the Home page alone on the bar, so the final count is 1 however many
        // rebuilds ran.
        bar.removePage(bar.page(1));
    });
    for (int click = 0; click < 3; ++click) {
        // Fetched anew for each click, since the rebuild triggered by the previous click discarded
        // the button that was pressed.
        QToolButton* button = bar.page(0)->groups().at(0)->controlByAction(commands.newFile)->toolButton();
        // Delivers the layout requests posted by the rebuild, so the new button has its geometry
        // before it is clicked.
        QCoreApplication::sendPostedEvents();
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(5, 5));
        // The old page is destroyed only now, once mouseClick has returned and none of its
        // button's code is on the stack.
        flushDeletes();
    }
    EXPECT_EQ(rebuilds, 3);
    EXPECT_EQ(bar.pageCount(), 1);
}

// --- Groups step down as the bar narrows ---

TEST_F(RibbonTest, ImageSizeInForceAsTheBarNarrows)
{
    QObject owner;
    RibbonBar bar;
    bar.show();
    RibbonPage* page = bar.addPage(QStringLiteral("Page"));
    // Controls with the defaults of text under the icon: a large image at the large group size, small below.
    std::vector<RibbonGroup*> groups;
    for (int g = 0; g < 5; ++g) {
        RibbonGroup* group = page->addGroup(QStringLiteral("Group %1").arg(g));
        for (int c = 0; c < 3; ++c) {
            auto* action = new QAction(qtitan_sample::tileIcon(Qt::darkCyan, QStringLiteral("X")),
                                       QStringLiteral("Cmd %1").arg(c), &owner);
            group->addAction(action, Qt::ToolButtonTextUnderIcon);
        }
        groups.push_back(group);
    }
    RibbonControl* first = groups.front()->controls().front();
    EXPECT_EQ(first->sizeDefinition(Size::GroupLarge)->imageSize(), Size::ImageLarge);
    EXPECT_EQ(first->sizeDefinition(Size::GroupMedium)->imageSize(), Size::ImageSmall);
    EXPECT_EQ(first->sizeDefinition(Size::GroupSmall)->imageSize(), Size::ImageSmall);

    // Establishes the starting point. If the groups did not all fit at this width, the order
    // checks below would start from a bar that had already stepped down.
    bar.resize(1600, bar.sizeHint().height());
    for (RibbonGroup* group : groups) {
        ASSERT_EQ(group->currentSize(), Size::GroupLarge) << "the groups do not fit at 1600 px";
    }
    // The widest tested width at which the last group is no longer large; -1 means that it has not
    // stepped down yet.
    int lastStepped = -1;
    // Covers 21 widths, 1600 down to 600 in steps of 50, so each step starts from the layout left
    // by the previous one.
    for (int width = 1600; width >= 600; width -= 50) {
        SCOPED_TRACE(width);
        bar.resize(width, bar.sizeHint().height());
        int previousSize = Size::GroupLarge;
        bool previousCollapsed = false;
        for (std::size_t g = 0; g < groups.size(); ++g) {
            RibbonGroup* group = groups[g];
            // Rightmost first: no group is smaller than one to its right.
            const bool collapsed = group->isCollapsed();
            // Reads as an implication: if the group on the left is collapsed, this one must be
            // too. The first group has no left neighbour and passes.
            EXPECT_TRUE(g == 0 || !previousCollapsed || collapsed);
            if (!collapsed && !previousCollapsed) {
                // The size values grow as the groups get smaller, so going right the value may
                // stay equal or rise. Large followed by medium passes; medium followed by large
                // fails.
                EXPECT_TRUE(g == 0 || group->currentSize() >= previousSize);
                for (RibbonControl* control : group->controls()) {
                    const auto expected =
                        group->currentSize() == Size::GroupLarge ? Size::ImageLarge : Size::ImageSmall;
                    EXPECT_EQ(control->currentImageSize(), expected);
                    EXPECT_EQ(control->currentSize(), group->currentSize());
                    // The icon size on the real button is compared too, because a control could
                    // report the right image size without having applied it: 32 pixels for large,
                    // 16 for small.
                    EXPECT_EQ(control->toolButton()->iconSize().width(), expected == Size::ImageLarge ? 32 : 16);
                }
            }
            previousSize = group->currentSize();
            previousCollapsed = collapsed;
        }
        // Nothing is cut off.
        const RibbonGroup* last = groups.back();
        // QRect::right() is the last pixel inside the rectangle, x + width - 1. On a page 600
        // wide, a group that exactly fills it ends at 599.
        EXPECT_LE(last->geometry().right(), page->width()) << "last group ends past the page";
        if (groups.back()->currentSize() != Size::GroupLarge && lastStepped < 0) {
            lastStepped = width;
        }
    }
    // Also catches the case of no step at all, since -1 is not above 600. A first step at 650 or
    // wider passes; one at the last tested width, 600, does not.
    EXPECT_GT(lastStepped, 600) << "the groups never stepped down";
    // At 1600 px everything is large again.
    bar.resize(1600, bar.sizeHint().height());
    for (RibbonGroup* group : groups) {
        EXPECT_EQ(group->currentSize(), Size::GroupLarge);
        EXPECT_FALSE(group->isCollapsed());
    }
    EXPECT_EQ(first->currentImageSize(), Size::ImageLarge);
}

// Runs the sample's real pages, not evenly made groups, at three widths. The current page is
// switched at each width because a page that was hidden during the resize has to be laid out
// properly when it is shown.
TEST_F(RibbonTest, MainWindowRibbonIsNeverCutOff)
{
    QObject owner;
    QWidget window;
    const qtitan_sample::Commands commands = qtitan_sample::makeCommands(&owner);
    RibbonBar bar;
    bar.show();
    qtitan_sample::fillHome(&bar, commands);
    qtitan_sample::fillDocument(&bar, commands, &window);
    for (int width : {1280, 800, 600}) {
        SCOPED_TRACE(width);
        bar.resize(width, bar.sizeHint().height());
        for (int index : {0, 1}) {
            bar.setCurrentPageIndex(index);
            RibbonPage* page = bar.page(index);
            const RibbonGroup* last = page->groups().back();
            EXPECT_LE(last->geometry().right(), page->width());
            for (RibbonGroup* group : page->groups()) {
                // Below 1280 a collapsed group is acceptable, so the condition is already met
                // there; at 1280 no group may be collapsed.
                EXPECT_TRUE(width < 1280 || !group->isCollapsed()) << group->title().toStdString();
                // The definitions name a large image at every size for these controls.
                if (group->isCollapsed()) {
                    continue;
                }
                RibbonControl* control = group->controls().front();
                // A control made from a widget has no tool button, and so no image size to
                // compare.
                if (control->toolButton()) {
                    EXPECT_EQ(control->currentImageSize(),
                              control->sizeDefinition(group->currentSize())->imageSize());
                }
            }
        }
    }
}

// --- A contextual page with labelled widgets ---

TEST_F(RibbonTest, ContextualPageHoldsLabelledWidgetsItOwns)
{
    RibbonBar bar;
    bar.resize(1000, bar.sizeHint().height());
    bar.show();
    bar.addPage(QStringLiteral("&Home"));
    RibbonPage* page = bar.addPage(QStringLiteral("Section planes"));
    bar.setCurrentPageIndex(bar.pageCount() - 1);
    page->setContextTitle(QStringLiteral("Editor"));
    page->setContextColor(RibbonPage::ContextColorCyan);
    EXPECT_EQ(page->contextTitle(), QStringLiteral("Editor"));
    EXPECT_EQ(page->contextColor(), RibbonPage::ContextColorCyan);
    RibbonGroup* position = page->addGroup(QStringLiteral("Position"));
    // Created without a parent and watched through a QPointer, so the end of the test can see
    // whether removing the page destroyed it.
    QPointer<QDoubleSpinBox> angle = new QDoubleSpinBox;
    angle->setFixedWidth(90);
    RibbonControl* control = position->addWidget(QIcon(), QStringLiteral("Angle 1:"), angle);
    ASSERT_TRUE(control);
    QCoreApplication::sendPostedEvents(); // the page lays out once the batch of additions is done
    EXPECT_EQ(control->contentWidget(), angle.data());
    auto* label = control->findChild<QLabel*>();
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text(), QStringLiteral("Angle 1:"));
    // The buddy link is what moves the keyboard focus to the spin box when a mnemonic in its label
    // is used.
    EXPECT_EQ(label->buddy(), angle.data());
    EXPECT_TRUE(angle->isVisible());
    EXPECT_EQ(angle->width(), 90);
    // A null widget yields no control, so callers must be ready for a null result.
    EXPECT_EQ(position->addWidget(nullptr), nullptr);
    QPointer<QListWidget> list = new QListWidget;
    list->setFixedWidth(150);
    page->addGroup(QStringLiteral("Section planes"))->addWidget(list);
    QCoreApplication::sendPostedEvents();
    // The list has a fixed width but no fixed height, so the layout is free to stretch it to the
    // full 72 pixels of the group.
    EXPECT_EQ(list->height(), 72) << "a widget taller than a row takes the group's height";
    QPointer<QSlider> speed = new QSlider(Qt::Vertical);
    RibbonControl* tall = page->addGroup(QStringLiteral("Control"))->addWidget(QIcon(), QStringLiteral("Speed:"), speed);
    QCoreApplication::sendPostedEvents();
    auto* speedLabel = tall->findChild<QLabel*>();
    ASSERT_TRUE(speedLabel);
    EXPECT_GE(speed->height(), 40) << "a vertical slider keeps a usable height";
    EXPECT_LE(speedLabel->geometry().bottom(), speed->geometry().top()) << "its label sits above it";
    // The page owns what it was handed; removing it makes page 0 current.
    bar.removePage(page);
    // The removed page was current at index 1 and last, so the index steps back to the Home page.
    EXPECT_EQ(bar.currentPageIndex(), 0);
    // The page's deletion is deferred, so the three widgets are looked at only after the queue has
    // been flushed.
    flushDeletes();
    EXPECT_FALSE(angle);
    EXPECT_FALSE(list);
    EXPECT_FALSE(speed);
}

// --- The File popup and its recent files ---

TEST_F(RibbonTest, RecentFilesShowNineAndEmitThePathOnClick)
{
    QObject owner;
    const qtitan_sample::Commands commands = qtitan_sample::makeCommands(&owner);
    RibbonMainWindow window;
    QStringList files;
    for (int i = 0; i < 12; ++i) {
        // arg() replaces both occurrences of %1, giving "/models/dir 0/part_0.step" for the first
        // file. The directory contains a space, so a path cut at a blank would be noticed.
        files << QStringLiteral("/models/dir %1/part_%1.step").arg(i);
    }
    qtitan_sample::decorate(window.ribbonBar(), commands, files);
    window.resize(1000, 400);
    window.show();
    RibbonSystemButton* button = window.ribbonBar()->systemButton();
    ASSERT_TRUE(button);
    RibbonSystemPopupBar* popup = button->systemPopupBar();
    auto* recent = popup->findChild<RibbonPageSystemRecentFileList*>();
    ASSERT_TRUE(recent);
    EXPECT_EQ(recent->sizeLimit(), 9);
    flushDeletes();

    // Collects the entries that would show if the list itself were shown. isVisibleTo() is used
    // because isVisible() is false for all of them while the popup is closed.
    auto entries = [recent] {
        QList<QToolButton*> shown;
        for (QToolButton* entry : recent->findChildren<QToolButton*>()) {
            if (entry->isVisibleTo(recent)) {
                shown << entry;
            }
        }
        return shown;
    };
    QList<QToolButton*> shown = entries();
    ASSERT_EQ(shown.size(), 9);
    // The mnemonic counts from 1 and the sample files from 0, so entry 1 is part_0. The label has
    // just the file name; the full path is in the tool tip.
    EXPECT_EQ(shown.front()->text(), QStringLiteral("&1 part_0.step"));
    EXPECT_EQ(shown.back()->text(), QStringLiteral("&9 part_8.step"));
    EXPECT_EQ(shown.at(2)->toolTip(), files.at(2));

    QSignalSpy opened(recent, &RibbonPageSystemRecentFileList::openRecentFile);
    button->showPopup();
    ASSERT_TRUE(popup->isVisible());
    // The popup closes and the signal has been emitted by the time click() returns. The third
    // entry must deliver the full path of files.at(2), not its shortened label.
    shown.at(2)->click();
    ASSERT_EQ(opened.count(), 1);
    EXPECT_EQ(opened.at(0).at(0).toString(), files.at(2));
    EXPECT_FALSE(popup->isVisible()) << "a click closes the popup";

    // Disabling the list disables its child buttons, and click() on a disabled button does
    // nothing.
    recent->setEnabled(false);
    button->showPopup();
    shown.at(0)->click();
    EXPECT_EQ(opened.count(), 1) << "a disabled list emits nothing";
    popup->close();

    // Fewer names than the limit, then none.
    recent->updateRecentFileActions(files.mid(0, 3));
    // The entries are collected again after each update, since the buttons gathered earlier
    // describe the previous set of files.
    EXPECT_EQ(entries().size(), 3);
    recent->updateRecentFileActions({});
    EXPECT_EQ(entries().size(), 0);

    // The popup's actions: a click closes the popup, then triggers the action; a disabled one is not triggered.
    QSignalSpy opening(commands.open, &QAction::triggered);
    QSignalSpy saving(commands.save, &QAction::triggered);
    // Finds a popup button by its exact text, mnemonic included. Like the entries above it uses
    // isVisibleTo(), so it also works after a click has closed the popup.
    auto item = [popup](const QString& text) -> QToolButton* {
        for (QToolButton* candidate : popup->findChildren<QToolButton*>()) {
            if (candidate->text() == text && candidate->isVisibleTo(popup)) {
                return candidate;
            }
        }
        return nullptr;
    };
    button->showPopup();
    ASSERT_TRUE(item(QStringLiteral("&Open...")));
    item(QStringLiteral("&Open..."))->click();
    EXPECT_EQ(opening.count(), 1);
    EXPECT_FALSE(popup->isVisible());
    ASSERT_TRUE(item(QStringLiteral("&Save")));
    // The save command is disabled in the sample, and its button has to follow that state;
    // otherwise the click below would trigger it.
    EXPECT_FALSE(item(QStringLiteral("&Save"))->isEnabled());
    item(QStringLiteral("&Save"))->click();
    EXPECT_EQ(saving.count(), 0);
}

// --- Quick-access bar ---

TEST_F(RibbonTest, QuickAccessRemembersAHideBeforeTheAdd)
{
    QObject owner;
    const qtitan_sample::Commands commands = qtitan_sample::makeCommands(&owner);
    RibbonBar bar;
    bar.show();
    RibbonQuickAccessBar* quick = bar.quickAccessBar();
    ASSERT_TRUE(quick);
    // The main window's order: New added then hidden, Open added, Save hidden then added.
    qtitan_sample::decorate(&bar, commands, {});
    EXPECT_TRUE(bar.isQuickAccessVisible());
    EXPECT_FALSE(quick->isActionVisible(commands.newFile));
    EXPECT_TRUE(quick->isActionVisible(commands.open));
    EXPECT_FALSE(quick->isActionVisible(commands.save));
    // New and Save are hidden, which leaves Open as the one visible action.
    EXPECT_EQ(quick->visibleCount(), 1);
    quick->setActionVisible(commands.save, true);
    EXPECT_EQ(quick->visibleCount(), 2);
    delete commands.save;
    // Deleting the action removes it from the bar by itself, so the count drops from 2 to 1 with
    // no call to the bar.
    EXPECT_EQ(quick->visibleCount(), 1);
    // A new action at whatever address starts visible.
    auto* fresh = new QAction(QStringLiteral("Fresh"), &owner);
    quick->addAction(fresh);
    EXPECT_TRUE(quick->isActionVisible(fresh));
    bar.showQuickAccess(false);
    EXPECT_FALSE(bar.isQuickAccessVisible());
}

// --- Minimising and the context menu ---

TEST_F(RibbonTest, MinimizationChangedOnlyOnAChange)
{
    RibbonBar bar;
    bar.addPage(QStringLiteral("&Home"))->addGroup(QStringLiteral("File"));
    bar.show();
    // Taken with a page and a group in place and the bar expanded; it is the reference for each
    // later height comparison.
    const int fullHeight = bar.sizeHint().height();
    QSignalSpy spy(&bar, &RibbonBar::minimizationChanged);
    bar.setMinimized(false);
    EXPECT_EQ(spy.count(), 0);
    bar.setMinimized(true);
    bar.setMinimized(true);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_TRUE(spy.at(0).at(0).toBool());
    EXPECT_TRUE(bar.isMinimized());
    EXPECT_LT(bar.sizeHint().height(), fullHeight / 2) << "only the tab row shows";
    bar.setMinimized(false);
    ASSERT_EQ(spy.count(), 2);
    EXPECT_FALSE(spy.at(1).at(0).toBool());
    EXPECT_EQ(bar.sizeHint().height(), fullHeight);
    // Minimised, a tab click shows the page over the window until the popup closes.
    bar.setMinimized(true);
    EXPECT_FALSE(bar.page(0)->isVisible());
    // The point lies in the tab row, the part still showing while minimised. childAt() returns the
    // innermost child there, so the position is mapped into that child's coordinates before the
    // click.
    QWidget* tabs = bar.childAt(QPoint(10, 10));
    ASSERT_TRUE(tabs);
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->mapFrom(&bar, QPoint(10, 10)));
    EXPECT_TRUE(bar.page(0)->isVisible());
    // Showing the page in a popup is temporary: the bar still counts as minimised and no signal is
    // sent.
    EXPECT_TRUE(bar.isMinimized());
    ASSERT_TRUE(QApplication::activePopupWidget());
    QApplication::activePopupWidget()->close();
    EXPECT_FALSE(bar.page(0)->isVisible());
    bar.setMinimized(false);
    EXPECT_TRUE(bar.page(0)->isVisible());
    // Four changes in all: on, off, on, off. The repeated calls, the tab click and the closing of
    // the popup add none.
    EXPECT_EQ(spy.count(), 4);
    // Title groups off makes the page shorter.
    bar.setTitleGroupsVisible(false);
    EXPECT_LT(bar.sizeHint().height(), fullHeight);
    EXPECT_FALSE(bar.isTitleGroupsVisible());
}

// The menu is offered to listeners before it shows, and a listener can stop it by setting the
// event to not accepted. The first half stops it; the second lets it through.
TEST_F(RibbonTest, ContextMenuShowsUnlessTheEventIsMarkedNotAccepted)
{
    RibbonBar bar;
    bar.addPage(QStringLiteral("&Home"));
    bar.resize(600, bar.sizeHint().height());
    bar.show();
    int announced = 0;
    bool suppress = true;
    // Called directly from within sendEvent, so the event pointer is valid for the length of this
    // call and a change to its flag is seen by the bar on return.
    QObject::connect(&bar, &RibbonBar::showRibbonContextMenu, &bar, [&](QMenu* menu, QContextMenuEvent* event) {
        ++announced;
        EXPECT_TRUE(menu);
        EXPECT_TRUE(event->isAccepted());
        if (suppress) {
            event->setAccepted(false);
        }
    });
    bool popupSeen = false;
    auto closeAnyPopup = [&] {
        if (QWidget* popup = QApplication::activePopupWidget()) {
            popupSeen = true;
            popup->close();
        }
    };
    {
        QTimer guard; // closes a menu that should not have shown, so that the test cannot hang
        QObject::connect(&guard, &QTimer::timeout, closeAnyPopup);
        // The timer can fire only while an event loop is running. A stopped menu starts none and
        // sendEvent returns at once; a menu that did show would be closed after 50 ms and
        // recorded.
        guard.start(50);
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(10, 10), bar.mapToGlobal(QPoint(10, 10)));
        QApplication::sendEvent(&bar, &event);
        EXPECT_EQ(announced, 1);
        EXPECT_FALSE(popupSeen) << "the suppressed menu showed";
    }
    suppress = false;
    // Armed before the event is sent, because the menu runs its own event loop and sendEvent does
    // not return until something closes it.
    QTimer::singleShot(50, closeAnyPopup);
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(10, 10), bar.mapToGlobal(QPoint(10, 10)));
    QApplication::sendEvent(&bar, &event);
    EXPECT_EQ(announced, 2);
    EXPECT_TRUE(popupSeen) << "the menu did not show";
}

// --- The customise dialog ---

std::vector<std::string>& acceptLog()
{
    // Shared by the page classes below and by both parts of the dialog test, so it is cleared
    // before each dialog is built. It holds titles, not pages, and stays readable whatever happens
    // to the widgets.
    static std::vector<std::string> log;
    return log;
}

// A settings page as the dialog sees it: the window title supplies its row in the list and the
// status tip its description. It records its title when the dialog is confirmed.
class AcceptingPage : public QWidget
{
    Q_OBJECT
public:
    AcceptingPage(const QString& title, const QString& tip)
    {
        setWindowTitle(title);
        setStatusTip(tip);
    }

protected Q_SLOTS:
    // A protected slot that no base class declares as virtual, so the dialog has to find it by
    // name through the meta-object. That is why the class needs Q_OBJECT.
    void accepted() { acceptLog().push_back(windowTitle().toStdString()); }
};

// A page whose handler fails, used to show that one broken page does not keep the following pages
// from being told.
class ThrowingPage : public QWidget
{
    Q_OBJECT
public:
    ThrowingPage() { setWindowTitle(QStringLiteral("Throwing")); }

protected Q_SLOTS:
    void accepted()
    {
        // Logged before the throw, so the log proves that the page was called.
        acceptLog().push_back("Throwing");
        throw std::runtime_error("broken page");
    }
};

// Confirms one dialog and dismisses two others with the same four pages. The pages are built anew
// each time so that nothing carries over from one dialog to the next.
TEST_F(RibbonTest, CustomizeDialogInvokesEachPageAcceptedInOrderOnConfirmOnly)
{
    // The plain page and the throwing page sit between the two recording ones, so "Graphics" in
    // the log proves that the dialog got past both.
    auto build = [](RibbonCustomizeDialog& dialog) {
        dialog.addPage(
            new AcceptingPage(QStringLiteral("General"), QStringLiteral("Customize the General Settings")));
        auto* plain = new QWidget;
        plain->setWindowTitle(QStringLiteral("Plain"));
        dialog.addPage(plain); // no `accepted`: skipped
        dialog.addPage(new ThrowingPage);
        dialog.addPage(new AcceptingPage(QStringLiteral("Graphics"), QStringLiteral("Customize the OpenGL")));
    };
    {
        acceptLog().clear();
        RibbonCustomizeDialog dialog;
        build(dialog);
        auto* list = dialog.findChild<QListWidget*>();
        ASSERT_TRUE(list);
        // The plain page has a row as well; lacking the slot matters only when the dialog is
        // confirmed.
        ASSERT_EQ(list->count(), 4);
        EXPECT_EQ(list->item(0)->text(), QStringLiteral("General"));
        EXPECT_EQ(list->item(3)->text(), QStringLiteral("Graphics"));
        list->setCurrentRow(3);
        EXPECT_EQ(dialog.currentPage(), dialog.pages().at(3));
        bool described = false;
        for (QLabel* label : dialog.findChildren<QLabel*>()) {
            // The description label is recognised by its text alone, so all labels are searched
            // and a hit is kept once found.
            described = described || label->text() == QStringLiteral("Customize the OpenGL");
        }
        EXPECT_TRUE(described) << "the status tip is the page's description";
        dialog.accept();
        // The order is the order of adding, with Plain absent. The exception must be caught for
        // each page separately, or "Graphics" would be missing and the dialog would not finish as
        // accepted.
        EXPECT_EQ(acceptLog(), (std::vector<std::string>{"General", "Throwing", "Graphics"}));
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
    for (const char* how : {"reject", "close"}) {
        SCOPED_TRACE(how);
        acceptLog().clear();
        RibbonCustomizeDialog dialog;
        build(dialog);
        // QDialog turns the closing of a visible dialog into reject(), so it is shown first for
        // close() to take that path.
        dialog.show();
        if (std::string(how) == "reject") {
            dialog.reject();
        } else {
            dialog.close();
        }
        EXPECT_TRUE(acceptLog().empty());
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
    }
}

// --- The style ---

TEST_F(RibbonTest, RibbonStyleCarriesTheAccentAndLeavesDialogsWorking)
{
    QStyle* before = QApplication::style();
    auto* style = new RibbonStyle;
    style->setTheme(8);
    style->setDialogsIgnored(false);
    style->setAnimationEnabled(false);
    EXPECT_EQ(style->theme(), 8);
    EXPECT_FALSE(style->isDialogsIgnored());
    EXPECT_FALSE(style->isAnimationEnabled());
    // The application takes ownership of the new style and deletes the previous one. The style
    // pointer stays usable until the next setStyle call.
    QApplication::setStyle(style);
    RibbonToolTip::setWrapMode(0);
    EXPECT_EQ(RibbonToolTip::wrapMode(), 0);
    RibbonBar bar;
    // No accent has been set on the style yet, so the lookup falls back to the default.
    EXPECT_EQ(RibbonStyle::accentColorFor(&bar), RibbonStyle::defaultAccentColor());
    style->setAccentColor(QColor(60, 174, 255));
    EXPECT_EQ(RibbonStyle::accentColorFor(&bar), QColor(60, 174, 255));
    EXPECT_TRUE(style->inherits("QProxyStyle"));
    // A dialog lays out and draws under the style.
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Zyn Viewer"), QStringLiteral("A message"),
                    QMessageBox::Ok);
    // show() returns at once, where exec() would wait for an answer, so the box can be painted and
    // measured here.
    box.show();
    EXPECT_FALSE(box.grab().isNull());
    EXPECT_GT(box.width(), 100);
    box.close();
    // With another style the default accent is used.
    (void)before;
    // Replacing the style destroys the ribbon style, so its pointer must not be used after this.
    // The lookup has to cope with a style that carries no accent.
    QApplication::setStyle(QStringLiteral("Fusion"));
    EXPECT_EQ(RibbonStyle::accentColorFor(&bar), RibbonStyle::defaultAccentColor());
}

} // namespace

#include "ribbon_test.moc"

// --- Gallery, colour items, pop-up menu, tool-bar control ---

TEST_F(RibbonTest, GalleryPressEmitsTheItemUnderTheCursorWithItsColour)
{
    RibbonGalleryGroup group;
    group.setSize(QSize(17, 17));
    group.addSeparator(QStringLiteral("Theme Colors"));
    GalleryItemFontColor::addThemeColors(&group, 0);
    group.addSeparator(QStringLiteral("Standard Colors"));
    GalleryItemFontColor::addStandardColors(&group);
    // Separators count as items: 0 is the first label, 1 to 60 the theme colours, 61 the second
    // label and 62 to 71 the standard colours.
    ASSERT_EQ(group.itemCount(), 1 + 60 + 1 + 10);
    RibbonGallery gallery;
    gallery.setGalleryGroup(&group);
    gallery.setColumnCount(10);
    // Ten columns give six rows of theme colours and one of standard colours; the size hint has
    // room for all of them and both labels, which the cell checks below rely on.
    gallery.resize(gallery.sizeHint());
    gallery.show();
    QSignalSpy pressed(&gallery, &RibbonGallery::itemPressed);

    struct Row {
        int index;
        QColor colour;
    };
    // The first theme colour, orange at its darkest (the last theme cell), and the standard red.
    const Row rows[] = {{1, QColor(255, 255, 255)}, {60, QColor(124, 75, 35)}, {63, QColor(255, 0, 0)}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.index);
        // The cast gives null for a separator, so a row whose index pointed at a label would stop
        // here.
        auto* item = dynamic_cast<GalleryItemFontColor*>(group.item(row.index));
        ASSERT_NE(item, nullptr);
        const QRect cell = gallery.itemRect(item);
        ASSERT_TRUE(cell.isValid());
        ASSERT_TRUE(gallery.rect().contains(cell)) << "every row is shown, no scrolling";
        QTest::mousePress(&gallery, Qt::LeftButton, Qt::NoModifier, cell.center());
        QTest::mouseRelease(&gallery, Qt::LeftButton, Qt::NoModifier, cell.center());
        ASSERT_EQ(pressed.count(), 1);
        // takeFirst() empties the spy as it reads, so each row can expect exactly one signal. The
        // item is compared by address: the gallery has to pass on the group's own item.
        auto* got = dynamic_cast<GalleryItemFontColor*>(pressed.takeFirst().at(0).value<RibbonGalleryItem*>());
        ASSERT_EQ(got, item);
        EXPECT_EQ(got->color(), row.colour);
    }
    // A label and the gap after the last cell press nothing.
    QTest::mouseClick(&gallery, Qt::LeftButton, Qt::NoModifier, QPoint(gallery.width() / 2, 5));
    QTest::mouseClick(&gallery, Qt::LeftButton, Qt::NoModifier, QPoint(gallery.width() - 2, gallery.height() - 2));
    EXPECT_EQ(pressed.count(), 0);
    // A group that goes leaves an empty gallery behind.
    group.clear();
    EXPECT_EQ(gallery.itemAt(QPoint(10, 30)), nullptr);
}

TEST_F(RibbonTest, InstantPopupOpensTheMenuWithItsGalleryAndKeepsImageSizes)
{
    QObject owner;
    RibbonBar bar;
    bar.resize(900, bar.sizeHint().height());
    bar.show();
    RibbonGroup* group = bar.addPage(QStringLiteral("Page"))->addGroup(QStringLiteral("Background"));
    auto* action = new QAction(qtitan_sample::tileIcon(Qt::darkRed, QStringLiteral("C")), QStringLiteral("Color"), &owner);
    // The caller keeps ownership of the menu; the ribbon button merely refers to it. It is
    // declared after the bar and so is destroyed first, while the button still exists.
    std::unique_ptr<OfficePopupMenu> menu(OfficePopupMenu::createPopupMenu());
    auto* colours = new RibbonGalleryGroup(&owner);
    GalleryItemFontColor::addStandardColors(colours);
    auto* gallery = new RibbonGallery();
    gallery->setGalleryGroup(colours);
    menu->addWidget(gallery);
    group->addAction(action, Qt::ToolButtonTextUnderIcon, menu.get(), QToolButton::InstantPopup);
    RibbonControl* control = group->controlByAction(action);
    ASSERT_NE(control, nullptr);
    // Text under the icon would give small images at the medium and small group sizes; overriding
    // the definitions keeps the image large whichever size the group steps to.
    for (auto size : {Size::GroupLarge, Size::GroupMedium, Size::GroupSmall})
        control->sizeDefinition(size)->setImageSize(Size::ImageLarge);
    for (int width : {900, 200}) {
        bar.resize(width, bar.sizeHint().height());
        QCoreApplication::sendPostedEvents(); // the page lays out again once the definitions change
        // A collapsed group has no control size worth checking, so the narrow width is tested only
        // if the group is still open there.
        if (!group->isCollapsed()) {
            EXPECT_EQ(control->currentImageSize(), Size::ImageLarge) << width;
            EXPECT_EQ(control->toolButton()->iconSize().width(), 32) << width;
        }
    }
    bar.resize(900, bar.sizeHint().height());

    bool opened = false;
    bool galleryShown = false;
    // Queued before the click because the click opens the menu and waits in its event loop. The
    // callback runs inside that loop, notes what is showing, and closes the menu so that
    // mouseClick can return.
    QTimer::singleShot(0, [&] {
        opened = QApplication::activePopupWidget() == menu.get();
        galleryShown = gallery->isVisible();
        menu->close();
    });
    QTest::mouseClick(control->toolButton(), Qt::LeftButton);
    EXPECT_TRUE(opened);
    EXPECT_TRUE(galleryShown);
}

TEST_F(RibbonTest, ToolBarControlMakesOneButtonPerActionAndOwnsNone)
{
    QObject owner;
    auto* bar = new RibbonToolBarControl();
    std::unique_ptr<QWidget> holder(new QWidget);
    // The holder becomes the parent, so resetting it later destroys the bar and its buttons, while
    // the first action stays with the owner.
    bar->setParent(holder.get());
    auto* above = new QAction(QStringLiteral("Above"), &owner);
    bar->addAction(above);
    bar->addSeparator();
    QAction* made = bar->addAction(QIcon(), QStringLiteral("Left"));
    ASSERT_NE(bar->buttonFor(above), nullptr);
    ASSERT_NE(bar->buttonFor(made), nullptr);
    EXPECT_EQ(bar->addAction(nullptr), nullptr);
    QSignalSpy triggered(above, &QAction::triggered);
    holder->show();
    QTest::mouseClick(bar->buttonFor(above), Qt::LeftButton);
    // Exactly one: a button wired to its action in two ways would trigger it twice for a single
    // click.
    EXPECT_EQ(triggered.count(), 1);
    holder.reset();
    EXPECT_EQ(above->text(), QStringLiteral("Above")) << "the handed-in action outlives the bar";
}

// --- Shortcuts ---

// A ribbon window with a command on each of two pages, one in a collapsed group and Exit in the
// File popup, as the viewer's main window has them.
class RibbonShortcutTest : public RibbonTest
{
protected:
    void SetUp() override
    {
        // The base comes first because it creates the QApplication, without which the window
        // cannot be built.
        RibbonTest::SetUp();
        m_window = std::make_unique<RibbonMainWindow>();
        RibbonBar* bar = m_window->ribbonBar();
        m_top = command("Top", QStringLiteral("Ctrl+Up"));
        m_select = command("Select", QStringLiteral("Esc"));
        m_exit = command("Exit", QStringLiteral("Ctrl+Q"));
        m_left = command("Left", QStringLiteral("Ctrl+Left"));
        RibbonSystemButton* file = bar->addSystemButton(QIcon(), QStringLiteral("&File"));
        // Exit is placed in the popup and on no page, so it can be reached by key alone while the
        // popup is closed.
        file->systemPopupBar()->addAction(m_exit);
        bar->addPage(QStringLiteral("&Home"))->addGroup(QStringLiteral("Navigation"))->addAction(
            m_select, Qt::ToolButtonTextUnderIcon);
        RibbonPage* view = bar->addPage(QStringLiteral("&View"));
        view->addGroup(QStringLiteral("Orientation"))->addAction(m_top, Qt::ToolButtonTextUnderIcon);
        view->addGroup(QStringLiteral("More"))->addAction(m_left, Qt::ToolButtonTextUnderIcon);
        m_window->resize(900, 400);
        m_window->show();
        QApplication::setActiveWindow(m_window.get());
        // Shortcuts are matched against the active window, so keys sent before activation would be
        // lost. A failed assertion here keeps the test body from running.
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_window.get()));
    }
    void TearDown() override
    {
        // The window goes before the deferred deletes are flushed and before the owner, so the
        // actions outlive the widgets that show them.
        m_window.reset();
        RibbonTest::TearDown();
    }

    // Makes an action owned by the fixture, gives it its keys and counts each trigger under its
    // pointer. The tests compare these counts, which reveal a double trigger as well as a missing
    // one.
    QAction* command(const char* text, const QString& keys)
    {
        auto* action = new QAction(QString::fromLatin1(text), &m_owner);
        action->setShortcut(QKeySequence(keys));
        m_counts[action] = 0;
        QObject::connect(action, &QAction::triggered, &m_owner, [this, action] { ++m_counts[action]; });
        return action;
    }

    // Presses the key on whatever has the keyboard (the window or a popup over it).
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // An open popup takes the keyboard from the window below it, so it is asked first; then
        // the focus widget, and last the window itself.
        QWidget* target = QApplication::activePopupWidget();
        if (!target) {
            target = QApplication::focusWidget() ? QApplication::focusWidget() : m_window.get();
        }
        QTest::keyClick(target, key, modifiers);
    }

    QObject m_owner;
    std::unique_ptr<RibbonMainWindow> m_window;
    QAction* m_top = nullptr;
    QAction* m_select = nullptr;
    QAction* m_exit = nullptr;
    QAction* m_left = nullptr;
    QHash<QAction*, int> m_counts;
};

// An action has to answer its keys even when its page is hidden, and once only, although it may
// sit on several widgets. The later steps depend on the totals of the table: two for Top, two for
// Select, one for Exit.
TEST_F(RibbonShortcutTest, EveryCommandAnswersItsKeysWhateverPageShowsOncePerPress)
{
    RibbonBar* bar = m_window->ribbonBar();
    struct Row {
        const char* name;
        int page;
        QAction* action;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    };
    const Row rows[] = {
        {"top on Home", 0, m_top, Qt::Key_Up, Qt::ControlModifier},
        {"top on View", 1, m_top, Qt::Key_Up, Qt::ControlModifier},
        {"select on View", 1, m_select, Qt::Key_Escape, Qt::NoModifier},
        {"select on Home", 0, m_select, Qt::Key_Escape, Qt::NoModifier},
        {"exit with the File popup closed", 0, m_exit, Qt::Key_Q, Qt::ControlModifier},
        {"left on Home", 0, m_left, Qt::Key_Left, Qt::ControlModifier},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        bar->setCurrentPageIndex(row.page);
        QAction* action = row.action;
        const int before = m_counts.value(action);
        press(row.key, row.modifiers);
        // Exactly one more than before: zero would mean that the hidden page lost its keys, two
        // that the same press was handled twice.
        EXPECT_EQ(m_counts.value(action), before + 1);
    }

    // A disabled command stays silent; enabled again, it answers.
    bar->setCurrentPageIndex(0);
    m_top->setEnabled(false);
    press(Qt::Key_Up, Qt::ControlModifier);
    EXPECT_EQ(m_counts.value(m_top), 2);
    m_top->setEnabled(true);
    press(Qt::Key_Up, Qt::ControlModifier);
    EXPECT_EQ(m_counts.value(m_top), 3);

    // Commands leave with their pages: a rebuilt ribbon without the View page has no Ctrl+Up.
    bar->removePage(bar->page(1));
    press(Qt::Key_Up, Qt::ControlModifier);
    EXPECT_EQ(m_counts.value(m_top), 3);
    bar->clearPages();
    press(Qt::Key_Escape);
    EXPECT_EQ(m_counts.value(m_select), 2);
    // Exit rises from 1 to 2, because clearing the pages does not touch the File popup that holds
    // it.
    press(Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(m_counts.value(m_exit), 2) << "the File popup's commands stay";
}

// While a popup is open the keys reach it and not the window, so it has to pass on the window's
// shortcuts itself and then close. Exit is the delicate case, being held by the popup as well.
TEST_F(RibbonShortcutTest, APopupOverTheWindowPassesTheWindowsKeysOnAndCloses)
{
    RibbonBar* bar = m_window->ribbonBar();
    RibbonSystemPopupBar* popup = bar->systemButton()->systemPopupBar();
    bar->systemButton()->showPopup();
    ASSERT_EQ(QApplication::activePopupWidget(), popup);
    press(Qt::Key_Up, Qt::ControlModifier);
    EXPECT_EQ(m_counts.value(m_top), 1);
    EXPECT_FALSE(popup->isVisible());

    bar->systemButton()->showPopup();
    press(Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(m_counts.value(m_exit), 1) << "once, though the popup holds the command too";
    EXPECT_FALSE(popup->isVisible());

    // A key no command has leaves the popup open; Esc only closes it.
    bar->systemButton()->showPopup();
    press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(popup->isVisible());
    // Esc is also the key of Select. The popup uses it to close itself and must not pass it on, so
    // the count of Select stays at 0.
    press(Qt::Key_Escape);
    EXPECT_FALSE(popup->isVisible());
    EXPECT_EQ(m_counts.value(m_select), 0);
}
