/*
 * Tests the chain from a real QAction through its Command to the ProxyAction that menus show.
 * registerAction files the real action under an id and a context, the command picks the one that
 * fits the current context, and the proxy mirrors it and passes triggers on to it. Containers list
 * the proxies, not the real actions, in ordered groups. A proxy has nothing behind it until a
 * fitting context is set, which is why several tests call setCurrentContext first. The ownership
 * tests cover real actions that die before the manager and those that die with it.
 */
#include "services/gr_actioncontainer.h"
#include "services/gr_actionmanager.h"
#include "services/gr_command.h"
#include "services/gr_proxyaction.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QSignalSpy>

#include <memory>

namespace {

// Without a parent the action belongs to nobody until it is registered; from then on the registry
// deletes it.
QAction* makeAction(const QString& text, QObject* parent = nullptr)
{
    auto* action = new QAction(text, parent);
    action->setToolTip(text + QStringLiteral(" tip"));
    return action;
}

// Two actions under one id in the contexts A and B; which one the proxy mirrors follows the
// order of the ids in the current context.
TEST(ActionManager, ContextDecidesTheMirroredAction)
{
    ActionManager manager;
    QAction* first = makeAction(QStringLiteral("First"));
    QAction* second = makeAction(QStringLiteral("Second"));
    Command* command = manager.registerAction(first, Id("Test.Cmd"), Context(Id("Ctx.A")), false);
    // An id already in use yields the existing command, so pointers handed out earlier stay good.
    EXPECT_EQ(manager.registerAction(second, Id("Test.Cmd"), Context(Id("Ctx.B")), false), command);
    // The context is set on the concrete class, so the Command is cast down. qobject_cast gives
    // null for another type, hence the ASSERT before its use.
    auto* real = qobject_cast<Plugins::Action*>(command);
    ASSERT_NE(real, nullptr);
    auto* proxy = qobject_cast<ProxyAction*>(command->action());
    ASSERT_NE(proxy, nullptr);
    EXPECT_EQ(manager.findAction(Id("Test.Cmd")), proxy);
    EXPECT_EQ(proxy->objectName(), QStringLiteral("Test.Cmd"));
    EXPECT_EQ(proxy->shortcutContext(), Qt::ApplicationShortcut);
    // The registry's context is empty: no action yet.
    EXPECT_EQ(proxy->action(), nullptr);
    // With no real action behind it the proxy cannot be used.
    EXPECT_FALSE(proxy->isEnabled());

    struct Row {
        const char* name;
        Context context;
        QAction* mirrored;
    };
    // The first id in the context that has an action wins. "B,A" and "A,B" hold the same ids yet
    // give second and first. "C,B" passes over C, which has no action, and ends at B.
    const Row rows[] = {
        {"B,A", Context(Id("Ctx.B"), Id("Ctx.A")), second},
        {"A,B", Context(Id("Ctx.A"), Id("Ctx.B")), first},
        {"C", Context(Id("Ctx.C")), nullptr},
        {"C,B", Context(Id("Ctx.C"), Id("Ctx.B")), second},
        {"nullNotAsked", Context(Id("Ctx.D")), nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        real->setCurrentContext(row.context);
        EXPECT_EQ(proxy->action(), row.mirrored);
        EXPECT_EQ(proxy->isEnabled(), row.mirrored != nullptr);
        EXPECT_EQ(real->context(), row.context);
        // Text and tips come from the first action for good.
        EXPECT_EQ(proxy->text(), QStringLiteral("First"));
    }

    // A second action under A replaces the first for A.
    QAction* third = makeAction(QStringLiteral("Third"));
    manager.registerAction(third, Id("Test.Cmd"), Context(Id("Ctx.A")), false);
    real->setCurrentContext(Context(Id("Ctx.A")));
    EXPECT_EQ(proxy->action(), third);
}

TEST(ActionManager, NullIdEntryOnlyForAContextHoldingTheNullId)
{
    ActionManager manager;
    QAction* action = makeAction(QStringLiteral("Loose"));
    // An empty context files the action under the null id, so a context of ordinary ids does not
    // find it. Only when Id() is itself part of the current context, as in the second call below,
    // does the action match.
    auto* command =
        qobject_cast<Plugins::Action*>(manager.registerAction(action, Id("Test.Loose"), Context(), false));
    ASSERT_NE(command, nullptr);
    command->setCurrentContext(Context(Id("Global Context")));
    EXPECT_EQ(qobject_cast<ProxyAction*>(command->action())->action(), nullptr);
    command->setCurrentContext(Context(Id("Global Context"), Id()));
    EXPECT_EQ(qobject_cast<ProxyAction*>(command->action())->action(), action);
}

TEST(ActionManager, DeadActionIsSkipped)
{
    ActionManager manager;
    auto* first = makeAction(QStringLiteral("First"));
    QAction* second = makeAction(QStringLiteral("Second"));
    auto* command =
        qobject_cast<Plugins::Action*>(manager.registerAction(first, Id("Test.Dead"), Context(Id("Ctx.A")), false));
    manager.registerAction(second, Id("Test.Dead"), Context(Id("Ctx.B")), false);
    const Context both(Id("Ctx.A"), Id("Ctx.B"));
    command->setCurrentContext(both);
    auto* proxy = qobject_cast<ProxyAction*>(command->action());
    ASSERT_EQ(proxy->action(), first);
    // The registry is not told of this. The proxy lets go of the action at once, but moves on to
    // second only when the context is set again, even though that context is unchanged.
    delete first;
    EXPECT_EQ(proxy->action(), nullptr);
    command->setCurrentContext(both);
    EXPECT_EQ(proxy->action(), second);
}

TEST(ActionManager, BothSignalsOnEveryRegistration)
{
    ActionManager manager;
    // The spies must exist before the first registration, because a QSignalSpy records only what
    // is emitted after it was built.
    QSignalSpy listChanged(&manager, &ActionManager::commandListChanged);
    QSignalSpy added(&manager, &ActionManager::commandAdded);
    manager.registerAction(makeAction(QStringLiteral("One")), Id("Test.Signals"), Context(Id("Ctx.A")), false);
    manager.registerAction(makeAction(QStringLiteral("Two")), Id("Test.Signals"), Context(Id("Ctx.B")), false);
    EXPECT_EQ(listChanged.count(), 2);
    ASSERT_EQ(added.count(), 2);
    // This is the first argument of the second emission: the id is announced again although its
    // command was already there.
    EXPECT_EQ(added.at(1).at(0).value<Id>(), Id("Test.Signals"));
    EXPECT_EQ(manager.commands().size(), 1);
}

TEST(ActionManager, ProxyForwardsToTheRealActionOnly)
{
    ActionManager manager;
    QAction* real = makeAction(QStringLiteral("Check"));
    real->setCheckable(true);
    Command* command = manager.registerAction(real, Id("Test.Check"), Context(Id("Global Context")), false);
    qobject_cast<Plugins::Action*>(command)->setCurrentContext(Context(Id("Global Context")));
    QAction* proxy = command->action();
    ASSERT_TRUE(proxy->isCheckable());
    QSignalSpy triggered(real, &QAction::triggered);

    proxy->setChecked(true);
    EXPECT_TRUE(real->isChecked());
    // Triggering a checkable action toggles it. The proxy was checked just above, so it goes to
    // unchecked and the real action follows, emitting triggered once.
    proxy->trigger();
    EXPECT_EQ(triggered.count(), 1);
    EXPECT_FALSE(real->isChecked()) << "triggering the checked proxy unchecks both";

    // The real action's own changes do not reach the proxy.
    const bool before = proxy->isChecked();
    // The real action is unchecked by now, so this checks it, while the proxy keeps its state.
    real->setChecked(!real->isChecked());
    EXPECT_EQ(proxy->isChecked(), before);
    real->setEnabled(false);
    EXPECT_TRUE(proxy->isEnabled());
}

TEST(ActionManager, ToolTipCarriesTheShortcut)
{
    // A doubled ampersand stands for a literal one in action texts, and the helper reduces it to
    // one. The shortcut is expected in its native form, which differs between platforms, so the
    // test builds it the same way instead of spelling it out.
    EXPECT_EQ(ProxyAction::stringWithAppendedShortcut(QStringLiteral("Save && Close"),
                                                      QKeySequence(QStringLiteral("Ctrl+S"))),
              QStringLiteral("Save & Close <span style=\"color: gray; font-size: small\">%1</span>")
                  .arg(QKeySequence(QStringLiteral("Ctrl+S")).toString(QKeySequence::NativeText)));

    ActionManager manager;
    QAction* real = makeAction(QStringLiteral("Save"));
    real->setToolTip(QStringLiteral("Save && Close"));
    QAction* proxy = manager.registerAction(real, Id("Test.Tip"), Context(Id("Ctx.A")), false)->action();
    // With no shortcut the tip is taken over as it is, the doubled ampersand included.
    EXPECT_EQ(proxy->toolTip(), QStringLiteral("Save && Close"));
    proxy->setShortcut(QKeySequence(QStringLiteral("Ctrl+S")));
    EXPECT_EQ(proxy->toolTip(), ProxyAction::stringWithAppendedShortcut(QStringLiteral("Save && Close"),
                                                                        QKeySequence(QStringLiteral("Ctrl+S"))));
}

TEST(ActionContainer, GroupsKeepTheirOrder)
{
    ActionManager manager;
    ActionContainer* menu = manager.createMenu(Id("Viewer.Menu.Tools"));
    ASSERT_NE(menu->menu(), nullptr);
    // The name serves as both text and id. The proxy is returned because that is what the
    // container lists.
    auto add = [&](const char* name, Id group) {
        Command* command =
            manager.registerAction(makeAction(QString::fromUtf8(name)), Id(name), Context(Id("Ctx.A")), false);
        menu->addAction(command, group);
        return command->action();
    };
    // Three is added first and still ends up behind the others, since the group decides the place
    // and the order of adding counts only within a group. Two names no group and lands between
    // groups One and Three, ahead of the later addition to group Two.
    QAction* three = add("Three", Id("Viewer.Group.Default.Three"));
    QAction* two = add("Two", Id());
    QAction* one = add("One", Id("Viewer.Group.Default.One"));
    QAction* twoLater = add("TwoLater", Id("Viewer.Group.Default.Two"));
    // A group has to be appended before anything is added to it. The command added below under an
    // unknown group is registered but left out of the menu.
    menu->appendGroup(Id("Test.Group.Last"));
    QAction* last = add("Last", Id("Test.Group.Last"));
    add("Unknown", Id("Test.Group.Unknown"));

    EXPECT_EQ(menu->getActions(), (QList<QAction*>{one, two, twoLater, three, last}));
    EXPECT_EQ(manager.pluginActions(), menu->getActions());
    // The location is the action in front of which the next entry of that group goes: behind one,
    // so in front of two. For the last group it is null, which QWidget::insertAction takes as the
    // end.
    EXPECT_EQ(menu->insertLocation(Id("Viewer.Group.Default.One")), two);
    EXPECT_EQ(menu->insertLocation(Id("Test.Group.Last")), nullptr);

    // A sub-menu goes in at its group's place; a menu bar is never added.
    ActionContainer* sub = manager.createMenu(Id("Test.Menu.Sub"));
    menu->addMenu(sub, Id("Viewer.Group.Default.One"));
    // Index 0 is one, the only other entry of that group so far, so the sub-menu follows at 1.
    EXPECT_EQ(menu->getActions().at(1), sub->menu()->menuAction());
    ActionContainer* bar = manager.createMenuBar(Id("Viewer.MenuBar"));
    ASSERT_NE(bar->menuBar(), nullptr);
    EXPECT_EQ(bar->menuBar()->objectName(), QStringLiteral("Viewer.MenuBar"));
    menu->addMenu(bar, Id("Viewer.Group.Default.One"));
    // Five actions and the sub-menu make six; the bar adds nothing.
    EXPECT_EQ(menu->getActions().size(), 6);
    // A known id gives back its container whatever kind is asked for, so this call returns the bar
    // and not a new menu.
    EXPECT_EQ(manager.createMenu(Id("Viewer.MenuBar")), bar);
    EXPECT_EQ(manager.createMenu(Id("Viewer.Menu.Tools")), menu);
    EXPECT_EQ(manager.actionContainer(Id("Test.Menu.None")), nullptr);

    menu->clear();
    EXPECT_TRUE(menu->getActions().isEmpty());
    // Clearing drops the entries but leaves the menu usable: an action without a group still finds
    // its place.
    QAction* again = add("Again", Id());
    EXPECT_EQ(menu->getActions(), QList<QAction*>{again});
}

TEST(ActionContainer, DestroyedCommandLeavesItsGroup)
{
    MenuActionContainer menu(Id("Test.Menu.Own"));
    // Locals are destroyed in reverse order, so keep dies while the menu still lists it, and the
    // menu must cope with that as well.
    auto keep = std::make_unique<Plugins::Action>(Id("Test.Keep"));
    auto* gone = new Plugins::Action(Id("Test.Gone"));
    menu.addAction(gone, Id("Viewer.Group.Default.Three"));
    menu.addAction(keep.get(), Id("Viewer.Group.Default.One"));
    delete gone;
    // With the dead command gone from its group, the end is the place after group One.
    EXPECT_EQ(menu.insertLocation(Id("Viewer.Group.Default.One")), nullptr);
    EXPECT_EQ(menu.getActions(), QList<QAction*>{keep->action()});
}

// The plug-in is the Qt parent of the action it registers; whichever goes first, each action
// is deleted once.
TEST(ActionManager, PluginOwnedActionsAreDeletedOnce)
{
    {
        auto plugin = std::make_unique<QObject>();
        auto manager = std::make_unique<ActionManager>();
        QAction* action = makeAction(QStringLiteral("Measure"), plugin.get());
        manager->registerAction(action, Id("ZynVIewer.Measure"), Context(Id("Global Context")), false);
        manager->createMenu(Id("Viewer.Menu.Tools"))->addAction(manager->commands().first(), Id());
        // The plug-in goes first and deletes its child action. The manager has to have noticed, or
        // the next line would delete it a second time.
        plugin.reset();
        manager.reset();
    }
    {
        auto plugin = std::make_unique<QObject>();
        auto manager = std::make_unique<ActionManager>();
        // QPointer turns null when the action is deleted, so it can be checked after the manager
        // is gone.
        QPointer<QAction> action = makeAction(QStringLiteral("Summary"), plugin.get());
        manager->registerAction(action, Id("ZynVIewer.ComponentCharacter"), Context(Id("Global Context")), false);
        // The same action sits under two ids, so releasing it once for each entry would delete it
        // twice.
        manager->registerAction(action, Id("ZynVIewer.ComponentCharacter.Again"), Context(Id("Global Context")),
                                false);
        manager.reset();
        EXPECT_TRUE(action.isNull()) << "the registry releases the actions it was given";
        EXPECT_TRUE(plugin->children().isEmpty());
    }
}

TEST(ActionManager, PresentationModeFollowsTheProxies)
{
    ActionManager manager;
    manager.registerAction(makeAction(QStringLiteral("P")), Id("Test.Present"), Context(Id("Ctx.A")), false);
    EXPECT_FALSE(manager.isPresentationModeEnabled());
    manager.setPresentationModeEnabled(true);
    // Switching on twice counts as once: the single false below is enough to switch it off.
    manager.setPresentationModeEnabled(true);
    EXPECT_TRUE(manager.isPresentationModeEnabled());
    manager.findAction(Id("Test.Present"))->trigger();
    manager.setPresentationModeEnabled(false);
    EXPECT_FALSE(manager.isPresentationModeEnabled());
}

} // namespace
