/*
 * Tests the plug-in manager against real fixture libraries copied into temporary folders, and the
 * check state of plug-in commands against a live scene. The fixtures log their calls in a property
 * of the application object, which the tests read and clear through takeCalls. The current
 * manager, the current editor and that log are process-wide, so a test has to reset what it relies
 * on and leave no pointer to its own locals behind.
 */
#include "stub_editor.h"

#include "PluginsCore/gr_pluginmanager.h"
#include "PluginsCore/gr_pluginscore.h"
#include "PluginsCore/gr_pluginspec.h"
#include "PluginsCore/if_plugin.h"
#include "services/gr_actioncontainer.h"
#include "services/gr_actionmanager.h"
#include "services/gr_command.h"
#include "viewactions/gr_actioninterfaceex.h"
#include "vieweditor/gr_ieditordocument.h"
#include "viewer/lyr_base_application.h"
#include "viewscene/gr_scene.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace {

// The folder and the suffix come from build macros, so only the short name varies: "a" gives
// libcore_test_plugin_a plus the suffix.
QString fixture(const char* name)
{
    return QStringLiteral(ZV_PLUGIN_FIXTURES "/libcore_test_plugin_%1" ZV_PLUGIN_SUFFIX).arg(QLatin1String(name));
}

// QFile::copy neither creates folders nor overwrites a file, so the target's folder is made first
// and an existing target makes this return false.
bool copyFixture(const char* name, const QString& target)
{
    QDir().mkpath(QFileInfo(target).absolutePath());
    return QFile::copy(fixture(name), target);
}

// Reading empties the log, so a second call returns only what was logged since. Tests also call it
// just to drop entries left by earlier ones.
QStringList takeCalls()
{
    QCoreApplication* app = QCoreApplication::instance();
    const QStringList calls = app->property("zv_plugin_calls").toStringList();
    app->setProperty("zv_plugin_calls", QVariant());
    return calls;
}

std::unique_ptr<PluginManager> makeManager()
{
    auto manager = std::make_unique<PluginManager>();
    manager->setPluginIID(QStringLiteral("com.orvane.ZynViewerPlugin"));
    return manager;
}

// The state's value is the index, so the names must stay in the order of PluginSpec::State, and a
// state added there needs an entry here.
const char* stateName(PluginSpec::State state)
{
    static const char* const names[] = {"Invalid", "Read", "Resolved", "Loaded", "Initialized", "Running",
                                        "Stopped", "Deleted"};
    return names[state];
}

} // namespace

// One folder with every kind of fixture: the table of what the manager lists, in what state and
// with which error, and the order of the plug-ins' calls.
TEST(PluginManager, ReadsLoadsAndStartsAFolderOfFixtures)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString dir = root.path();
    for (const char* name : {"a", "b", "wrongiid", "nometadata", "badversion", "failinit", "throwinit", "notplugin"})
        ASSERT_TRUE(copyFixture(name, dir + QStringLiteral("/lib%1.so").arg(QLatin1String(name)))) << name;
    ASSERT_TRUE(copyFixture("deep", dir + QStringLiteral("/sub/sub/libdeep.so")));
    // Garbage with a library's name, a link to a plug-in file, a folder-link cycle.
    {
        // The inner block closes the file, so its bytes are on disk before the manager scans the
        // folder.
        QFile garbage(dir + QStringLiteral("/libgarbage.so"));
        ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
        garbage.write("not a library");
    }
    // This copy's own name does not end like a library, so only the link offers it under a library
    // name. B appears once in the table below, so the link adds no second entry.
    ASSERT_TRUE(copyFixture("b", dir + QStringLiteral("/libb.so.keep")));
    ASSERT_TRUE(QFile::link(dir + QStringLiteral("/libb.so.keep"), dir + QStringLiteral("/liblink.so")));
    ASSERT_TRUE(QFile::link(dir, dir + QStringLiteral("/sub/back")));
    // A folder anyone may write to: whatever it holds is skipped.
    ASSERT_TRUE(copyFixture("deep", dir + QStringLiteral("/open/libplanted.so")));
    // The mode is set explicitly because the umask normally strips write permission for others
    // from a new folder. The planted library is a second copy of Deep; the single Deep row,
    // located in sub/sub, shows that it was skipped.
    ASSERT_EQ(::chmod(QFile::encodeName(dir + QStringLiteral("/open")).constData(), 0777), 0);

    auto manager = makeManager();
    QSignalSpy changed(manager.get(), &PluginManager::pluginsChanged);
    takeCalls();
    manager->setPluginPaths({dir});
    EXPECT_EQ(changed.count(), 1);
    manager->loadPlugins();
    EXPECT_EQ(changed.count(), 2);

    struct Row {
        const char* name;
        PluginSpec::State state;
        const char* error;
    };
    // Rows are compared by index, so the order, by name with the nameless entry first, is part of
    // the check. A failing plug-in stays in the last state it reached: FailInit is Loaded, not
    // Initialized, and keeps its error text.
    const Row expected[] = {
        {"", PluginSpec::Read, "Plugin meta data not found"},
        {"A", PluginSpec::Running, ""},
        {"B", PluginSpec::Running, ""},
        {"BadVersion", PluginSpec::Read, R"(Value "1.2.3.4" for key "Version" has invalid format)"},
        {"Deep", PluginSpec::Running, ""},
        {"FailInit", PluginSpec::Loaded, "Plugin initialization failed: x"},
        {"NotPlugin", PluginSpec::Resolved, "Plugin is not valid (does not derive from IPlugin)"},
        {"ThrowInit", PluginSpec::Loaded, "Plugin initialization failed: thrown by the fixture"},
    };
    const QList<PluginSpec*> specs = manager->pluginsSpecies();
    // This has to be an ASSERT: the loop indexes the expected table by the manager's count, and a
    // longer list would read past its end.
    ASSERT_EQ(specs.size(), int(std::size(expected)));
    for (int i = 0; i < specs.size(); ++i) {
        const Row& row = expected[i];
        EXPECT_EQ(specs[i]->name(), QLatin1String(row.name)) << i;
        EXPECT_STREQ(stateName(specs[i]->state()), stateName(row.state)) << row.name;
        EXPECT_EQ(specs[i]->hasError(), *row.error != '\0') << row.name;
        EXPECT_EQ(specs[i]->errorString(), QString::fromUtf8(row.error)) << row.name;
    }
    EXPECT_EQ(specs[4]->location(), QDir(dir + QStringLiteral("/sub/sub")).absolutePath());
    EXPECT_TRUE(specs[5]->isDisabledByDefault()) << "experimental, yet started";

    // Initialization runs in list order and the second phase in reverse: A, B, Deep, then Deep, B,
    // A. The two plug-ins whose initialize failed get no second call.
    EXPECT_EQ(takeCalls(), (QStringList{"initialize:A", "initialize:B", "initialize:Deep", "initialize:FailInit",
                                        "initialize:ThrowInit", "extensionsInitialized:Deep",
                                        "extensionsInitialized:B", "extensionsInitialized:A"}));
    // A failed initialize leaves the object loaded and listed.
    const QList<IfPlugin*> plugins = manager->plugins();
    // The five are A, B, Deep, FailInit and ThrowInit, so index 3 here is FailInit, which is index
    // 5 among the specs. NotPlugin has a spec but no plug-in object.
    ASSERT_EQ(plugins.size(), 5);
    EXPECT_EQ(plugins[0]->pluginSpec(), specs[1]);
    EXPECT_EQ(plugins[3]->pluginSpec(), specs[5]);
    EXPECT_NE(manager->actionManager()->findAction(Id("Test.Command.A")), nullptr)
        << "registered, though this registry has no tool menu";
    EXPECT_EQ(manager->actionManager()->commands().size(), 3);
}

TEST(PluginManager, EmptyOrMissingFolderYieldsNoPlugins)
{
    QTemporaryDir root;
    // A missing folder behaves like an empty one: both signals still arrive, one for setting the
    // paths and one for loading.
    for (const QString& path : {root.path(), root.path() + QStringLiteral("/missing")}) {
        auto manager = makeManager();
        QSignalSpy changed(manager.get(), &PluginManager::pluginsChanged);
        manager->setPluginPaths({path});
        manager->loadPlugins();
        EXPECT_EQ(changed.count(), 2);
        EXPECT_TRUE(manager->pluginsSpecies().isEmpty());
        EXPECT_TRUE(manager->plugins().isEmpty());
    }
}

TEST(PluginManager, CurrentFollowsMakeCurrentAndDestruction)
{
    EXPECT_EQ(PluginManager::current(), nullptr);
    auto first = makeManager();
    auto second = makeManager();
    EXPECT_EQ(PluginManager::current(), nullptr) << "only makeCurrent makes a manager current";
    first->makeCurrent();
    second->makeCurrent();
    EXPECT_EQ(PluginManager::current(), second.get());
    // Destroying a manager that is not current must leave the current one alone; destroying the
    // current one clears the pointer.
    first.reset();
    EXPECT_EQ(PluginManager::current(), second.get());
    second.reset();
    EXPECT_EQ(PluginManager::current(), nullptr);
    EXPECT_EQ(PluginManager::currentManager, nullptr);
}

// The program's own folder holds A in "viewer_plugins". A second manager gets the same root
// object, initialises it again, and each registry gets A's command in its tool menu.
TEST(PluginManager, LoadViewerPluginsTwiceSharesTheRootObject)
{
    takeCalls();
    EXPECT_EQ(getPluginPaths(), QStringList{QDir(QCoreApplication::applicationDirPath()).canonicalPath()
                                            + QStringLiteral("/viewer_plugins")});
    std::shared_ptr<PluginManager> first = loadViewerPlugins();
    ASSERT_TRUE(first);
    EXPECT_EQ(PluginManager::current(), first.get());
    std::shared_ptr<PluginManager> second = loadViewerPlugins();
    EXPECT_EQ(PluginManager::current(), second.get());

    ASSERT_EQ(first->plugins().size(), 1);
    ASSERT_EQ(second->plugins().size(), 1);
    IfPlugin* plugin = first->plugins().first();
    EXPECT_EQ(second->plugins().first(), plugin);
    // The shared object holds a single spec pointer, and the later load has replaced it, so the
    // plug-in reached through the first manager reports the second manager's spec.
    EXPECT_EQ(plugin->pluginSpec(), second->pluginsSpecies().first());
    EXPECT_EQ(takeCalls(), (QStringList{"initialize:A", "extensionsInitialized:A", "initialize:A",
                                        "extensionsInitialized:A"}));

    // Both registries are checked after both loads, which shows that initializing the plug-in
    // again did not take its command out of the first.
    for (PluginManager* manager : {first.get(), second.get()}) {
        ActionContainer* tools = manager->actionManager()->actionContainer(Id("Viewer.Menu.Tools"));
        ASSERT_NE(tools, nullptr);
        ASSERT_NE(tools->menu(), nullptr);
        EXPECT_EQ(tools->menu()->title(), QStringLiteral("&Tools"));
        const QList<QAction*> actions = manager->actionManager()->pluginActions();
        ASSERT_EQ(actions.size(), 1);
        EXPECT_EQ(actions.first(), manager->actionManager()->findAction(Id("Test.Command.A")));
        EXPECT_EQ(actions.first()->text(), QStringLiteral("Command of A"));
        EXPECT_TRUE(actions.first()->isCheckable());
    }
    EXPECT_NE(first->actionManager()->findAction(Id("Test.Command.A")),
              second->actionManager()->findAction(Id("Test.Command.A")));
    // The first manager is still alive here, yet it does not become current again.
    second.reset();
    EXPECT_EQ(PluginManager::current(), nullptr);
}

namespace {

// The smallest concrete plug-in. Its using declaration makes enableAction callable from the tests,
// which use it as a static function without creating a plug-in.
class StatePlugin : public IfPlugin
{
public:
    bool initialize(const QStringList&, QString*) override { return true; }
    void extensionsInitialized() override {}
    void checkedUpdate() override {}
    using IfPlugin::enableAction;
};

class PluginTool : public ActionInterfaceEx
{
public:
    PluginTool(const std::wstring& name, LYR::GraphicView* view) : ActionInterfaceEx(name, view) {}
};

} // namespace

// The command of a plug-in tool is checked exactly while the current scene runs the tool.
TEST(PluginCommandState, FollowsTheRunningToolOfTheCurrentScene)
{
    // Declared first, so it is destroyed last, after the manager, the editor and the scene.
    LYR::BaseApplication application;
    IEditorDocument::setCurrentEditor(nullptr);
    const Id id(L"Fixture.Measure");
    EXPECT_FALSE(StatePlugin::enableAction(id)) << "no current manager";

    auto manager = makeManager();
    manager->makeCurrent();
    EXPECT_FALSE(StatePlugin::enableAction(id)) << "no such command";
    auto* real = new QAction(QStringLiteral("Measure"));
    real->setCheckable(true);
    const Context global(Id("Global Context"));
    // The action is registered for the same context that is then set as the proxy's current one,
    // so the two match.
    Command* command = manager->actionManager()->registerAction(real, id, global, false);
    if (auto* proxy = qobject_cast<Plugins::Action*>(command))
        proxy->setCurrentContext(global);
    QAction* shown = manager->actionManager()->findAction(id);
    ASSERT_NE(shown, nullptr);
    // setChecked has no effect on an action that is not checkable. The action starts out checked
    // so that the next call has to clear it, rather than merely leave it unchecked.
    shown->setCheckable(true);
    shown->setChecked(true);
    EXPECT_FALSE(StatePlugin::enableAction(id)) << "no current editor";
    EXPECT_FALSE(shown->isChecked());

    auto scene = std::make_unique<GrGraphicsScene>(nullptr, nullptr, false);
    core_test::StubEditor editor(scene.get());
    IEditorDocument::setCurrentEditor(&editor);
    // A current scene alone is not enough; without a running tool of that name the answer stays
    // false.
    EXPECT_FALSE(StatePlugin::enableAction(id));
    // The tool's name is the same text as the command's id, and this is what lets the scene find
    // it by that id.
    auto* tool = new PluginTool(L"Fixture.Measure", scene.get());
    scene->SetCurrentAction(tool);
    EXPECT_EQ(scene->GetActionExById(id), tool);
    // enableAction returns the state and also writes it to the shown action, so the check mark is
    // looked at only after the call.
    EXPECT_TRUE(StatePlugin::enableAction(id));
    EXPECT_TRUE(shown->isChecked());
    tool->SetStoped();
    tool->Stop(false);
    EXPECT_FALSE(StatePlugin::enableAction(id)) << "a stopped tool does not count";
    EXPECT_FALSE(shown->isChecked());

    // The editor is a local of this test, so the process-wide pointer to it is cleared before it
    // goes out of scope. The scene is then prepared and destroyed explicitly, while the editor and
    // the manager still exist.
    IEditorDocument::setCurrentEditor(nullptr);
    scene->prepareDelete();
    scene.reset();
}
