// The measuring plug-in as the viewer meets it: its metadata, its two commands in the tool menu
// of every plug-in manager, one root object for all of them, the checked state without a tool,
// and the Russian menu texts.
#include "PluginsCore/gr_pluginmanager.h"
#include "PluginsCore/gr_pluginscore.h"
#include "PluginsCore/if_plugin.h"
#include "services/gr_actioncontainer.h"
#include "services/gr_actionmanager.h"
#include "services/gr_languages.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QMenu>
#include <QPluginLoader>

namespace {

// The path comes from a build-time macro, which must expand to a string literal because
// QStringLiteral accepts nothing else.
const QString kPluginFile = QStringLiteral(MEASURE_PLUGIN_FILE);

// Searches the manager's specs for the exact name and gives nullptr when none matches, so callers
// assert on the result before they use it.
PluginSpec* measurePlugin(PluginManager& manager)
{
    for (PluginSpec* plugin : manager.pluginsSpecies()) {
        if (plugin->name() == QStringLiteral("Measure"))
            return plugin;
    }
    return nullptr;
}

// Collects the texts in menu order. A missing container or menu gives an empty list, so the
// contains() checks fail there instead of dereferencing null.
QStringList toolMenuTexts(PluginManager& manager)
{
    QStringList texts;
    ActionContainer* tools = manager.actionManager()->actionContainer(Id("Viewer.Menu.Tools"));
    if (tools && tools->menu()) {
        for (QAction* action : tools->menu()->actions())
            texts << action->text();
    }
    return texts;
}

TEST(MeasurePlugin, MetadataNamesThePluginForTheHost)
{
    QPluginLoader loader(kPluginFile);
    // metaData() reads the JSON embedded in the library, so no root object is created here. IID
    // and className sit at the top level, and the plug-in's own fields lie one level down under
    // "MetaData".
    const QJsonObject meta = loader.metaData();
    EXPECT_EQ(meta.value(QStringLiteral("IID")).toString(), QStringLiteral("com.orvane.ZynViewerPlugin"));
    EXPECT_EQ(meta.value(QStringLiteral("className")).toString(), QStringLiteral("MeasurePlugin"));
    const QJsonObject data = meta.value(QStringLiteral("MetaData")).toObject();
    EXPECT_EQ(data.value(QStringLiteral("Name")).toString(), QStringLiteral("Measure"));
    EXPECT_EQ(data.value(QStringLiteral("Version")).toString(), QStringLiteral("1.0.0"));
    EXPECT_EQ(data.value(QStringLiteral("CompatVersion")).toString(), QStringLiteral("1.0.0"));
    // Compared as a QJsonValue because toBool() would also give false for a missing key, while an
    // undefined value does not equal false.
    EXPECT_EQ(data.value(QStringLiteral("Experimental")), QJsonValue(false));
    EXPECT_EQ(data.value(QStringLiteral("Description")).toString(), QStringLiteral("Measure plugin."));
    EXPECT_EQ(data.value(QStringLiteral("License")).toArray().size(), 7);
    EXPECT_FALSE(data.contains(QStringLiteral("MetaData"))) << "not nested twice";
}

TEST(MeasurePlugin, EveryManagerGetsBothCommandsFromTheOneRootObject)
{
    // Both managers stay alive through the whole test, so the pointers compared below belong to
    // objects that exist at the same time.
    std::shared_ptr<PluginManager> first = loadViewerPlugins();
    std::shared_ptr<PluginManager> second = loadViewerPlugins();
    ASSERT_TRUE(first && second);
    PluginSpec* plugin = measurePlugin(*first);
    ASSERT_NE(plugin, nullptr);
    EXPECT_FALSE(plugin->hasError()) << plugin->errorString().toStdString();
    EXPECT_EQ(plugin->state(), PluginSpec::Running);
    ASSERT_NE(measurePlugin(*second), nullptr);
    // Two managers hold separate specs, yet both specs must lead to the same root object.
    EXPECT_EQ(measurePlugin(*first)->plugin(), measurePlugin(*second)->plugin());

    for (PluginManager* manager : {first.get(), second.get()}) {
        const QStringList texts = toolMenuTexts(*manager);
        EXPECT_TRUE(texts.contains(QStringLiteral("Measure"))) << texts.join(QLatin1Char(',')).toStdString();
        EXPECT_TRUE(texts.contains(QStringLiteral("Component Summary")));
        for (const char* id : {"ZynVIewer.Measure", "ZynVIewer.ComponentCharacter"}) {
            QAction* action = manager->actionManager()->findAction(Id(id));
            // ASSERT_NE leaves the test at once, so the lines below never dereference a null
            // action.
            ASSERT_NE(action, nullptr) << id;
            EXPECT_TRUE(action->isCheckable());
            EXPECT_FALSE(action->icon().isNull()) << id;
        }
    }
    // Although the root object is shared, each manager owns its own command: the same id gives a
    // different QAction in each.
    EXPECT_NE(first->actionManager()->findAction(Id("ZynVIewer.Measure")),
              second->actionManager()->findAction(Id("ZynVIewer.Measure")));
    // The ids are exact texts: a differently spelled one is another command.
    EXPECT_EQ(second->actionManager()->findAction(Id("ZynViewer.Measure")), nullptr);

    // Without a running tool both commands end unchecked.
    for (const char* id : {"ZynVIewer.Measure", "ZynVIewer.ComponentCharacter"})
        second->actionManager()->findAction(Id(id))->setChecked(true);
    // The actions were checked by hand just before, so finding them unchecked afterwards proves
    // that this call reset them, and that the shared root object reaches the second manager's
    // commands too.
    measurePlugin(*second)->plugin()->checkedUpdate();
    for (const char* id : {"ZynVIewer.Measure", "ZynVIewer.ComponentCharacter"})
        EXPECT_FALSE(second->actionManager()->findAction(Id(id))->isChecked()) << id;
}

TEST(MeasurePluginRussian, MenuShowsTheRussianTexts)
{
    // The language is chosen before the plug-ins load, and the menu is read only afterwards.
    Languages::setLanguage(Languages::Russian);
    std::shared_ptr<PluginManager> manager = loadViewerPlugins();
    ASSERT_TRUE(manager);
    const QStringList texts = toolMenuTexts(*manager);
    EXPECT_TRUE(texts.contains(QStringLiteral("Измерения"))) << texts.join(QLatin1Char(',')).toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("Сводка компонента")));
}

} // namespace
