// The control in a host that has its own Qt application: two shown controls, activation, the
// Escape key, destruction with a tool running, and the picture a user sees.

#include "camera.h"
#include "host_capture.h"
#include "editor.h"
#include "hostlink.h"
#include "processmanager.h"
#include "scenemanager.h"
#include "selectmanager.h"

#include "PluginsCore/gr_pluginmanager.h"
#include "shell/gr_actionmanager.h"
#include "shell/gr_processmanager.h"
#include "viewactions/gr_actioninterfaceex.h"
#include "vieweditor/gr_editordocument.h"
#include "vieweditor/gr_ieditordocument.h"
#include "vieweditor/gr_objectmapper.h"
#include "vieweditor/gr_selectmanager.h"
#include "viewactions/gr_actionbase.h"
#include "viewactions/gr_actioncomment3d.h"
#include "viewer/lyr_viewevent.h"
#include "rendering/lyr_material.h"
#include "rendering/lyr_renderstate.h"
#include "viewscene/gr_scene.h"

#include <zyn_testkit.h>

#include <QApplication>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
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

// ---- The control's objects in a Qt host ----------------------------------------------------

const QString& assemblyFile()
{
    static QTemporaryDir dir;
    static const QString path = dir.filePath(QStringLiteral("assembly.step"));
    static const bool written = zyn::testkit::WriteAssemblyStep(path.toStdString());
    EXPECT_TRUE(written);
    return path;
}

// Reads the test assembly into the control and waits until the scene has drawn it; the ids of its
// solids.
QStringList loadAssembly(Ax::ZynViewActiveX& control)
{
    Ax::Editor* editor = control.getEditor();
    QStringList solids;
    const QMetaObject::Connection appended = QObject::connect(
        editor, &Ax::Editor::signalAppendObject,
        [&solids](const QString& id, const QString&, const QString&, Ax::Editor::ObjectType type) {
            if (type == Ax::Editor::ot_solid)
                solids << id;
        });
    QSignalSpy ended(editor, &Ax::Editor::signalEndModelLoading);
    editor->openFiles({assemblyFile()}, true);
    EXPECT_TRUE(ended.wait(20000));
    QObject::disconnect(appended);
    QTest::qWait(300);
    return solids;
}

LYR::ActionType currentTool(Ax::ZynViewActiveX& control)
{
    LYR::ActionInterface* tool = control.graphicScene()->GetCurrentAction();
    return tool ? tool->GetTypeAction() : LYR::ActionType(0);
}

QString currentProcessName(Ax::ZynViewActiveX& control)
{
    auto* tool = dynamic_cast<ActionBase*>(control.graphicScene()->GetCurrentAction());
    return tool ? tool->processName() : QString();
}

TEST(HostlinkObjectsTest, BuiltInProcessesStartOnTheirControlAndUnknownOnesNothing)
{
    auto control = shownControl(20);
    Ax::ProcessManager* processes = control->getProcessManager();
    processes->startProcess(Ax::ProcessManager::rotate);
    EXPECT_EQ(currentTool(*control), LYR::ActionType(0xF0000014));
    processes->startProcess(Ax::ProcessManager::pan);
    EXPECT_EQ(currentTool(*control), LYR::ActionType(0xF0000013));
    const std::string log = hosttest::capturedLog(
        [&] { processes->startProcess(static_cast<Ax::ProcessManager::ProcessId>(7)); });
    EXPECT_EQ(currentTool(*control), LYR::ActionType(0xF0000013));
    EXPECT_NE(log.find("ZynViewer: id=7"), std::string::npos) << log;
    EXPECT_NE(log.find("ZynViewer: No processes with id 7"), std::string::npos) << log;
    processes->stopCurrentProcess();
    EXPECT_NE(currentTool(*control), LYR::ActionType(0xF0000013));
}

#ifdef HOSTLINK_MEASURE_PLUGIN
TEST(HostlinkObjectsTest, MeasureStartsThePluginToolAndItsReplyReachesBothEvents)
{
    auto control = shownControl(20);
    Ax::ProcessManager* processes = control->getProcessManager();
    QSignalSpy fromProcesses(processes, &Ax::ProcessManager::signalResponseCommandJSON);
    QSignalSpy fromControl(control.get(), &Ax::ZynViewActiveX::signalResponseCommandJSON);
    processes->startProcess(Ax::ProcessManager::measure);
    EXPECT_EQ(currentProcessName(*control), QStringLiteral("ZynVIewer.Measure"));
    ASSERT_TRUE(fromProcesses.count() > 0 || fromProcesses.wait(5000));
    ASSERT_EQ(fromControl.count(), fromProcesses.count());
    for (QSignalSpy* spy : {&fromProcesses, &fromControl}) {
        const QJsonObject reply = QJsonDocument::fromJson(spy->first().at(0).toString().toUtf8()).object();
        EXPECT_EQ(reply.value(QStringLiteral("id")).toString(), QStringLiteral("ZynVIewer.Measure"));
        EXPECT_TRUE(reply.value(QStringLiteral("data")).isObject());
        EXPECT_TRUE(reply.value(QStringLiteral("data")).toObject().isEmpty());
    }
    // A malformed request goes on to the tool, which ignores it.
    processes->requestCommandJSON(QStringLiteral("{not json"));
    EXPECT_EQ(currentProcessName(*control), QStringLiteral("ZynVIewer.Measure"));
    processes->stopCurrentProcess();
}

TEST(HostlinkObjectsTest, EachControlStartsItsOwnToolsAlsoAfterTheFirstIsGone)
{
    auto first = shownControl(20);
    auto second = shownControl(420);
    activate(*first);
    second->getProcessManager()->startProcess(Ax::ProcessManager::rotate);
    EXPECT_EQ(currentTool(*second), LYR::ActionType(0xF0000014));
    EXPECT_NE(currentTool(*first), LYR::ActionType(0xF0000014));
    first->getProcessManager()->startProcess(Ax::ProcessManager::measure);
    EXPECT_EQ(currentProcessName(*first), QStringLiteral("ZynVIewer.Measure"));

    first.reset();
    second->getProcessManager()->startProcess(Ax::ProcessManager::componentSummary);
    EXPECT_EQ(currentProcessName(*second), QStringLiteral("ZynVIewer.ComponentCharacter"));
    second->getProcessManager()->startProcess(Ax::ProcessManager::measure);
    EXPECT_EQ(currentProcessName(*second), QStringLiteral("ZynVIewer.Measure"));
    second->getProcessManager()->stopCurrentProcess();
}
#endif

// Takes the running comment tool past its face lookup to the second point and the release.
void placeComment(Ax::ZynViewActiveX& control)
{
    auto* tool = dynamic_cast<ActionComment3D*>(control.graphicScene()->GetCurrentAction());
    ASSERT_NE(tool, nullptr);
    tool->SetState(1);
    const QPoint beside = control.viewport()->rect().center() + QPoint(60, -40);
    const MbCartPoint3D at(beside.x(), beside.y(), 0);
    LYR::OMouseEvent press(LYR::Event::MousePress, at, LYR::LeftButton, LYR::NoModifier);
    control.graphicScene()->MousePressEvent(press);
    LYR::OMouseEvent release(LYR::Event::MouseRelease, at, LYR::LeftButton, LYR::NoModifier);
    control.graphicScene()->MouseReleaseEvent(release);
    QTest::qWait(50);
}

TEST(HostlinkObjectsTest, HostAnswersTheCommentToolAndReadsTheCommentBack)
{
    auto control = shownControl(20);
    loadAssembly(*control);
    Ax::ProcessManager* processes = control->getProcessManager();
    const QDateTime when = QDateTime::currentDateTime().addSecs(-3600);
    struct Case {
        Ax::ProcessManager::InputDataResult answer;
        bool added;
    };
    for (const Case& c : {Case{Ax::ProcessManager::cancel, false}, Case{Ax::ProcessManager::success, true}}) {
        SCOPED_TRACE(int(c.answer));
        QStringList comments;
        const auto appended = QObject::connect(
            control->getEditor(), &Ax::Editor::signalAppendObject,
            [&comments](const QString& id, const QString&, const QString&, Ax::Editor::ObjectType type) {
                if (type == Ax::Editor::ot_comment)
                    comments << id;
            });
        int asked = 0;
        const auto answering = QObject::connect(
            processes, &Ax::ProcessManager::signalInputData,
            [&](Ax::ProcessManager::ExportDataType type, Ax::ProcessManager::InputDataResult& res) {
                ++asked;
                EXPECT_EQ(type, Ax::ProcessManager::excomment);
                const QVariant data = processes->createData(Ax::ProcessManager::excomment);
                auto* record = qobject_cast<Ax::ExportCommentData*>(Ax::ExportData::fromVariant(data));
                ASSERT_NE(record, nullptr);
                record->SetText(QStringLiteral("host's note"));
                record->SetUser(QStringLiteral("host"));
                record->SetDataTime(when);
                processes->acceptData(data);
                delete record;
                res = c.answer;
            });
        processes->startProcess(Ax::ProcessManager::comment3D);
        ASSERT_EQ(currentTool(*control), LYR::ActionType(0xF0000020));
        placeComment(*control);
        processes->stopCurrentProcess();
        QObject::disconnect(answering);
        QObject::disconnect(appended);
        EXPECT_EQ(asked, 1);
        ASSERT_EQ(comments.size(), c.added ? 1 : 0);
        if (!c.added)
            continue;
        const QVariant data = processes->getObjectData(comments.first());
        std::unique_ptr<Ax::ExportData> owned(Ax::ExportData::fromVariant(data));
        auto* record = qobject_cast<Ax::ExportCommentData*>(owned.get());
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->GetText(), QStringLiteral("host's note"));
        EXPECT_EQ(record->GetUser(), QStringLiteral("host"));
        QDateTime back;
        record->GetDataTime(back);
        ASSERT_TRUE(back.isValid());
        EXPECT_EQ(back.toSecsSinceEpoch(), when.toSecsSinceEpoch());
        double x = 0, y = 0, z = 0;
        std::unique_ptr<Ax::CameraData> camera(Ax::CameraData::fromVariant(record->GetCameraData()));
        ASSERT_NE(camera, nullptr);
        camera->GetUpVector(x, y, z);
        EXPECT_NEAR(x * x + y * y + z * z, 1.0, 1e-6);
    }
}

TEST(HostlinkObjectsTest, ClickedObjectIsReportedAndAskedByItsPrimitive)
{
    auto control = shownControl(20);
    const QStringList solids = loadAssembly(*control);
    ASSERT_GE(solids.size(), 2);
    Ax::SelectManager* select = control->getSelectManager();
    QSignalSpy changed(select, &Ax::SelectManager::signalObjectSelectionChanged);
    QWidget* view = control->viewport();
    const QPoint centre = view->rect().center();
    // A loaded machine may draw the fitted model late: click until the hover has found it.
    for (int attempt = 0; attempt < 20; ++attempt) {
        QTest::mouseMove(view, centre + QPoint(5, 5));
        QTest::qWait(50);
        QTest::mouseMove(view, centre);
        QTest::qWait(100);
        QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, centre);
        QTest::qWait(50);
        if (!changed.isEmpty() && !changed.last().at(0).toStringList().isEmpty())
            break;
    }
    ASSERT_FALSE(changed.isEmpty());
    const QStringList reported = changed.last().at(0).toStringList();
    ASSERT_EQ(reported.size(), 1);
    EXPECT_TRUE(solids.contains(reported.first()));

    auto* editor = dynamic_cast<EditorDocument*>(control->editorDocument());
    const std::set<SelectKey> keys = editor->selectManager()->selectionList();
    ASSERT_EQ(keys.size(), 1u);
    const SelectKey picked = *keys.begin();
    const QString primitive = QString::number(picked.primitiveId());
    EXPECT_TRUE(select->isObjectSelected(reported.first(), primitive));
    if (picked.isPrimitive()) {
        EXPECT_FALSE(select->isObjectSelected(reported.first(), QString::number(picked.primitiveId() + 1)));
    }
    for (const QString& other : solids) {
        if (other != reported.first()) {
            EXPECT_FALSE(select->isObjectSelected(other, primitive)) << other.toStdString();
        }
    }
    EXPECT_FALSE(select->isObjectSelected(QStringLiteral("x"), primitive));

    select->unselectAll();
    EXPECT_TRUE(changed.last().at(0).toStringList().isEmpty());
    EXPECT_FALSE(select->isObjectSelected(reported.first(), primitive));
}

TEST(HostlinkObjectsTest, RenderingModesAndColourReachTheView)
{
    auto control = shownControl(20);
    Ax::SceneManager* scene = control->getSceneManager();
    EXPECT_EQ(control->graphicScene()->GetRenderMode(), LYR::ModeShadedWithEdges); // from the start
    const struct {
        int mode;
        LYR::RenderMode view;
    } modes[] = {{0, LYR::ModeWireframe}, {1, LYR::ModeHiddenLinesRemoved}, {2, LYR::ModeShaded},
                 {3, LYR::ModeShadedWithEdges}, {9, LYR::ModeShadedWithEdges}, {-1, LYR::ModeShadedWithEdges}};
    for (const auto& m : modes) {
        scene->setRenderingMode(static_cast<Ax::SceneManager::ModeRenderingModel>(m.mode));
        EXPECT_EQ(control->graphicScene()->GetRenderMode(), m.view) << m.mode;
        EXPECT_EQ(int(scene->renderingMode()), m.mode);
    }

    const QStringList solids = loadAssembly(*control);
    ASSERT_FALSE(solids.isEmpty());
    control->getEditor()->setObjectColour(solids.first(), 128, 1, 2, 3);
    auto* editor = dynamic_cast<EditorDocument*>(control->editorDocument());
    const std::set<LYR::Material*> materials = editor->objectMaterialById(solids.first().toUInt());
    ASSERT_EQ(materials.size(), 1u);
    EXPECT_DOUBLE_EQ((*materials.begin())->GetOpacity(), 128.0 / 255.0);
}

TEST(HostlinkObjectsTest, CameraFromARecordShowsTheModelFromThere)
{
    auto control = shownControl(20);
    loadAssembly(*control);
    Ax::SceneManager* scene = control->getSceneManager();
    scene->setRenderingMode(Ax::SceneManager::DimmedWireframeImage);
    Ax::CameraData data;
    data.SetPosition(100, 0, 0);
    data.SetTarget(0, 0, 0);
    data.SetUpVector(0, 0, 1);
    control->getViewPort()->getCamera()->initCamera(QVariant::fromValue(&data));
    scene->setZoomToFit(false);
    QTest::qWait(300);
    double x = 0, y = 0, z = 0;
    control->getViewPort()->getCamera()->getCameraPosition(x, y, z);
    EXPECT_GT(x, 0.0); // still looking from +x after the fit
    const QImage picture = control->grab().toImage();
    ASSERT_FALSE(picture.isNull());
    picture.save(QStringLiteral(HOSTLINK_TEST_OUT "/hostlink_camera_from_x.png"));
    scene->setRenderingMode(Ax::SceneManager::Wireframe);
    QTest::qWait(200);
    control->grab().toImage().save(QStringLiteral(HOSTLINK_TEST_OUT "/hostlink_camera_wireframe.png"));
}

} // namespace
