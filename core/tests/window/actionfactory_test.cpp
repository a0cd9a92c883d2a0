/*
 * Requests actions from the factory by numeric code and compares them with a table of expected
 * slots and caching. One test checks identity, parent and connection, another triggers the
 * connected actions on a handler without an editor, and the rest cover texts, custom receivers and
 * null results. Every test gets its own widget, handler and factory, so cached actions do not
 * carry over. Looking for a connection removes it, so that check comes last for an action.
 */
#include "services/gr_actionfactory.h"
#include "services/gr_icons.h"
#include "viewactions/gr_actionhandler.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>

namespace {

LYR::ActionType code(unsigned int value)
{
    // Goes through a signed 32-bit value because the high codes have the top bit set: 0xF0000004
    // becomes -268435452.
    return static_cast<LYR::ActionType>(static_cast<std::int32_t>(value));
}

// The slot each code's action is connected to; empty where the table connects none.
struct Entry {
    unsigned int code;
    // Written in the normalized form that indexOfSlot expects, without spaces and without the
    // SLOT() macro.
    const char* slot;
    // True when a second request for the code returns the same object, false when each request
    // makes a new one.
    bool cached;
};
const Entry kTable[] = {
    {0x00000001, "slotDefaultView()", true},
    {0xF0000004, "slotPerspectiveView()", true},
    {0xF0000005, "slotZoomFitView()", true},
    {0xF0000006, "slotFrontView()", true},
    {0xF0000007, "slotBackView()", true},
    {0xF0000008, "slotTopView()", true},
    {0xF0000009, "slotBottomView()", true},
    {0xF000000A, "slotLeftView()", true},
    {0xF000000B, "slotRightView()", true},
    {0xF000000C, "slotIsometricXYZView()", true},
    {0xF000000D, "slotWireframeView()", true},
    {0xF000000E, "slotHiddenLinesRemovedView()", true},
    {0xF000000F, "slotShadedRenderView()", true},
    {0xF0000010, "slotDimmedWireframeImageView()", true},
    {0xF0000011, "", false},
    {0xF0000012, "", false},
    {0xF0000013, "slotPanoramicView()", true},
    {0xF0000014, "slotRotateView()", true},
    {0xF0000015, "slotOrbitView()", true},
    {0xF0000016, "slotZoomView()", true},
    {0xF0000017, "slotZoomToSelectionView()", true},
    {0xF0000018, "slotHideSelectedObjects()", false},
    {0xF0000019, "slotHideSelectedObjectsInTree()", false},
    {0xF000001A, "slotShowSelectedObjectsInTree()", false},
    {0xF000001C, "slotScreenshot()", true},
    {0xF000001D, "slotAnimation()", true},
    {0xF000001E, "slotMIX()", true},
    {0xF000001F, "", false},
    {0xF0000020, "slotComment3D()", true},
    {0xF0000021, "slotCrossSection()", true},
    {0xF0000022, "slotCrossSectionMode()", true},
    {0xF0000023, "slotLinearDimension()", true},
};

// Whether triggered() had a receiver; takes the connections away to find out.
bool takeConnections(QAction* action)
{
    // The null receiver and method match every connection of the signal. disconnect returns true
    // only if it removed something, so a second call on the same action gives false.
    return QObject::disconnect(action, SIGNAL(triggered()), nullptr, nullptr);
}

class Receiver : public QObject
{
    Q_OBJECT
public:
    int hidden = 0;
public slots:
    // Same signature as the table's entry for 0xF0000018, so the factory can connect that action
    // here instead of to the handler.
    void slotHideSelectedObjects() { ++hidden; }
};

class ActionFactoryTest : public ::testing::Test
{
protected:
    // Declared first and so destroyed last, after the factory and the handler. It deletes the
    // actions, which are its children.
    QWidget owner;
    ActionHandler handler{nullptr, nullptr};
    ActionFactory factory{nullptr, &handler, &owner};
};

} // namespace

TEST_F(ActionFactoryTest, EveryNamedSlotIsOnTheHandler)
{
    for (const Entry& entry : kTable) {
        QAction* action = factory.request(code(entry.code));
        ASSERT_NE(action, nullptr) << std::hex << entry.code;
        auto* uiAction = qobject_cast<UIAction*>(action);
        ASSERT_NE(uiAction, nullptr);
        EXPECT_EQ(uiAction->type(), code(entry.code));
        EXPECT_EQ(action->parent(), &owner);
        if (*entry.slot) {
            // indexOfSlot gives -1 for an unknown name, so a slot renamed on the handler shows up
            // here.
            EXPECT_GE(ActionHandler::staticMetaObject.indexOfSlot(entry.slot), 0) << entry.slot;
        }
        // Works both ways: an entry marked as not cached fails if the second request returns the
        // same action.
        EXPECT_EQ(factory.request(code(entry.code)) == action, entry.cached) << std::hex << entry.code;
        EXPECT_EQ(takeConnections(action), *entry.slot != '\0') << std::hex << entry.code;
    }
}

TEST_F(ActionFactoryTest, HandlerSlotsWithoutAnEditorStartNothing)
{
    // Taken before anything is triggered. It already holds the fixture's owner widget, which is
    // never shown, so the visibility check below applies to it too.
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (const Entry& entry : kTable) {
        if (!*entry.slot)
            continue;
        SCOPED_TRACE(entry.slot);
        QAction* action = factory.request(code(entry.code));
        ASSERT_NE(action, nullptr);
        // trigger() does nothing on a disabled action, and some start disabled, such as
        // 0xF0000017; the slot would then go untested.
        action->setEnabled(true);
        action->trigger();
        // Some commands act from the handler's event queue.
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(handler.GetCurrentAction(), nullptr) << "no tool started";
        EXPECT_EQ(QApplication::topLevelWidgets(), windows) << "no window made";
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        for (QWidget* window : QApplication::topLevelWidgets())
            EXPECT_FALSE(window->isVisible()) << "no window shown";
    }
}

TEST_F(ActionFactoryTest, TextsShortcutsAndStates)
{
    QAction* select = factory.request(code(0x00000001));
    EXPECT_EQ(select->text(), QStringLiteral("&Select"));
    EXPECT_EQ(select->shortcut(), QKeySequence(Qt::Key_Escape));
    EXPECT_TRUE(select->isCheckable());
    EXPECT_FALSE(select->icon().isNull());
    QAction* front = factory.request(code(0xF0000006));
    EXPECT_EQ(front->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Right));
    EXPECT_FALSE(front->isCheckable());
    EXPECT_EQ(factory.request(code(0xF000000C))->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Space));
    // The space at the end is part of the expected text.
    EXPECT_EQ(factory.request(code(0xF0000010))->toolTip(), QStringLiteral("Shaded Model with Edges "));
    QAction* comment = factory.request(code(0xF0000020));
    EXPECT_EQ(comment->toolTip(), QStringLiteral("Add 3D comment"));
    EXPECT_EQ(comment->statusTip(), QStringLiteral("Add 3D comment"));
    QAction* tree = factory.request(code(0xF0000011));
    EXPECT_EQ(tree->statusTip(), QStringLiteral("Show/Hide Feature Manager."));
    EXPECT_TRUE(tree->icon().isNull());
    EXPECT_TRUE(tree->isCheckable());
    EXPECT_FALSE(factory.request(code(0xF0000017))->isEnabled());
    EXPECT_TRUE(factory.request(code(0xF0000005))->isEnabled());
    EXPECT_EQ(factory.request(code(0xF0000022))->statusTip(), QString());
}

TEST_F(ActionFactoryTest, CachedCodesKeepTheFirstReceiver)
{
    Receiver first, second;
    QAction* hideA = factory.request(code(0xF0000018), &first);
    QAction* hideB = factory.request(code(0xF0000018), &second);
    // With one shared action, both triggers would reach the first receiver and the counts would be
    // 2 and 0 instead of 1 and 1.
    ASSERT_NE(hideA, hideB);
    hideA->trigger();
    hideB->trigger();
    EXPECT_EQ(first.hidden, 1);
    EXPECT_EQ(second.hidden, 1);

    // A receiver without the slot leaves the action unconnected; the cached action keeps it so.
    QAction* zoom = factory.request(code(0xF0000005), &first);
    EXPECT_EQ(factory.request(code(0xF0000005)), zoom);
    EXPECT_FALSE(takeConnections(zoom));
}

TEST_F(ActionFactoryTest, NullCases)
{
    // Covers the edges of the table as well as its gap: 0xF0000003 lies just before the run of
    // high codes, 0xF0000024 just after it, and 0xF000001B is missing inside it.
    for (unsigned int value : {0x0u, 0xF0000000u, 0xF0000003u, 0xF000001Bu, 0xF0000024u, 2u})
        EXPECT_EQ(factory.request(code(value)), nullptr) << std::hex << value;
    ActionFactory withoutHandler(nullptr, nullptr, &owner);
    EXPECT_EQ(withoutHandler.request(code(0xF0000006)), nullptr);
    Receiver receiver;
    // A receiver with a fitting slot does not make up for the missing handler.
    EXPECT_EQ(withoutHandler.request(code(0xF0000018), &receiver), nullptr);
    ActionFactory withoutOwner(nullptr, &handler, nullptr);
    EXPECT_EQ(withoutOwner.request(code(0xF0000006)), nullptr);
}

#include "actionfactory_test.moc"
