// The control in a host that has its own Qt application: two shown controls, activation, the
// Escape key, destruction with a tool running, and the picture a user sees.

#include "hostlink.h"
#include "processmanager.h"

#include "PluginsCore/gr_pluginmanager.h"
#include "shell/gr_actionmanager.h"
#include "shell/gr_processmanager.h"
#include "viewactions/gr_actioninterfaceex.h"
#include "vieweditor/gr_ieditordocument.h"
#include "viewscene/gr_scene.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace {

// A tool of the view, started the way plug-in tools start.
class TestTool : public ActionInterfaceEx
{
public:
    explicit TestTool(LYR::GraphicView* view) : ActionInterfaceEx(L"hostlink.test.tool", view) {}
};

QApplication& app()
{
    static int argc = 1;
    static char name[] = "hostlink_control_tests";
    static char* argv[] = {name, nullptr};
    // The interface language goes to the settings store: a folder of the test's own, set before
    // Qt fixes the store's place.
    static const int configHome = ::setenv("XDG_CONFIG_HOME", HOSTLINK_TEST_OUT "/config", 1);
    (void)configHome;
    static auto* application = new QApplication(argc, argv);
    return *application;
}

std::unique_ptr<Ax::ZynViewActiveX> shownControl(int x)
{
    app();
    auto control = std::make_unique<Ax::ZynViewActiveX>();
    control->setGeometry(x, 40, 360, 260);
    control->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(control.get()));
    EXPECT_TRUE(control->isInitialized()); // the first event built it
    return control;
}

void activate(Ax::ZynViewActiveX& control)
{
    QApplication::setActiveWindow(&control);
    QCoreApplication::processEvents();
}

void pressEscape(Ax::ZynViewActiveX& control)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(&control, &press);
}

// Starts a tool on the control's own view.
LYR::ActionInterface* startTool(Ax::ZynViewActiveX& control)
{
    activate(control);
    GrGraphicsScene* scene = control.graphicScene();
    LYR::ActionInterface* tool = Plugins::ProcessManager::startProcess(Id(L"hostlink.test.tool"),
                                                                       [scene] { return new TestTool(scene); });
    EXPECT_NE(tool, nullptr);
    EXPECT_EQ(control.graphicScene()->GetCurrentAction(), tool);
    return tool;
}

TEST(HostlinkControlTest, ActivationMakesTheControlCurrentAndEscapeStopsOnlyItsTool)
{
    auto first = shownControl(20);
    auto second = shownControl(420);
    LYR::ActionInterface* firstTool = startTool(*first);
    LYR::ActionInterface* secondTool = startTool(*second);

    activate(*second);
    EXPECT_EQ(IEditorDocument::currentEditor(), second->editorDocument());
    EXPECT_EQ(PluginManager::current(), second->pluginManager());
    activate(*first);
    EXPECT_EQ(IEditorDocument::currentEditor(), first->editorDocument());
    EXPECT_EQ(PluginManager::current(), first->pluginManager());

    // The first is current, the key goes to the second: the second's tool stops, the first's runs on.
    pressEscape(*second);
    EXPECT_NE(second->graphicScene()->GetCurrentAction(), secondTool);
    EXPECT_EQ(first->graphicScene()->GetCurrentAction(), firstTool);
    EXPECT_EQ(IEditorDocument::currentEditor(), second->editorDocument());
}

TEST(HostlinkControlTest, DestroyingAControlWithAToolRunningLeavesTheOtherAlone)
{
    auto doomed = shownControl(20);
    auto other = shownControl(420);
    startTool(*doomed);
    LYR::ActionInterface* otherTool = startTool(*other);
    QPointer<Ax::ProcessManager> processes = doomed->getProcessManager();

    doomed.reset();
    EXPECT_TRUE(processes.isNull());
    EXPECT_EQ(other->graphicScene()->GetCurrentAction(), otherTool);
    EXPECT_EQ(IEditorDocument::currentEditor(), other->editorDocument());
    EXPECT_EQ(PluginManager::current(), other->pluginManager());
}

TEST(HostlinkControlTest, DestroyingTheCurrentControlLeavesNoCurrentEditorBehind)
{
    auto other = shownControl(420);
    auto doomed = shownControl(20);
    startTool(*doomed);
    doomed.reset();
    EXPECT_EQ(IEditorDocument::currentEditor(), nullptr);
    EXPECT_EQ(PluginManager::current(), nullptr);
}

TEST(HostlinkControlTest, ManagerHoldsTheMeasurementCommands)
{
    auto control = shownControl(20);
    ASSERT_NE(control->pluginManager(), nullptr);
#ifndef HOSTLINK_MEASURE_PLUGIN
    GTEST_SKIP() << "the measurement plug-in is not built";
#else
    ActionManager* registry = control->pluginManager()->actionManager();
    for (const auto& [process, id] : Ax::ProcessManager::pluginProcesses())
        EXPECT_NE(registry->findAction(id), nullptr) << process;
#endif
}

TEST(HostlinkControlTest, LanguageSwitchesBothWaysAndAnyOtherValueIsEnglish)
{
    auto control = shownControl(20);
    const auto coreText = [] { return QCoreApplication::translate("QObject", "Settings"); };
    struct Step {
        int lang;
        const char* text;
    };
    for (const Step& step : {Step{1, "Настройки"}, Step{0, "Settings"}, Step{1, "Настройки"}, Step{7, "Settings"}}) {
        control->setLanguage(static_cast<Ax::ZynViewActiveX::Language>(step.lang));
        EXPECT_EQ(coreText(), QString::fromUtf8(step.text)) << step.lang;
    }
}

TEST(HostlinkControlTest, ShownControlPaintsItsView)
{
    auto control = shownControl(20);
    QTest::qWait(200);
    const QImage picture = control->grab().toImage();
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.size(), control->size() * picture.devicePixelRatio());
    picture.save(QStringLiteral(HOSTLINK_TEST_OUT "/hostlink_control.png"));
}

} // namespace
