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
#include "services/gr_actionmanager.h"
#include "services/gr_processmanager.h"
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
#include "zyn/model.h"
#include "zyn/exchange.h"
#include "graphics/lyr_cuttingtool.h"
#include "viewdocument/mb_sectionplane.h"
#include "viewdocument/mb_comment3d.h"
#include "viewdocument/gr_document.h"
#include "viewdocument/gr_model.h"
#include "viewdocument/gr_cuttingvisualmodel.h"
#include "viewdocument/gr_comment3dobject.h"

#include <zyn_testkit.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <algorithm>
#include <memory>
#include <tuple>
#include <vector>

namespace {

// A tool of the view, started the way plug-in tools start.
class TestTool : public ActionInterfaceEx
{
public:
    // The name handed to the base is the text startTool uses as the process id, so the tool and
    // the process it is started under carry the same name.
    explicit TestTool(LYR::GraphicView* view) : ActionInterfaceEx(L"hostlink.test.tool", view) {}
};

QApplication& app()
{
    // QApplication keeps using argc and argv for as long as it lives, so they are statics rather
    // than locals of the first call.
    static int argc = 1;
    static char name[] = "hostlink_control_tests";
    static char* argv[] = {name, nullptr};
    // The interface language goes to the settings store: a folder of the test's own, set before
    // Qt fixes the store's place.
    static const int configHome = ::setenv("XDG_CONFIG_HOME", HOSTLINK_TEST_OUT "/config", 1);
    (void)configHome;
    // Created on the first call and returned by every later one, because a process can have only
    // one application object. Nothing deletes it, so no Qt shutdown runs among the destructors of
    // static objects at exit.
    static auto* application = new QApplication(argc, argv);
    return *application;
}

// Gives a control that is on screen and already built, without an explicit call of init. The tests
// use x = 20 and x = 420: at a width of 360 the first ends before 380, so two controls stand side
// by side and neither covers the other. The expectations only record a failure; the control is
// returned in any case.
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

// Makes the window active and then runs the event loop once, so that the control has received its
// activation event before the caller looks at the current editor or plug-in manager.
void activate(Ax::ZynViewActiveX& control)
{
    QApplication::setActiveWindow(&control);
    QCoreApplication::processEvents();
}

// Sends the key straight to the given control and waits for it to be handled. The window system
// and the keyboard focus are not involved, which is how a test can press Escape in a control that
// is not the active one.
void pressEscape(Ax::ZynViewActiveX& control)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(&control, &press);
}

// Starts a tool on the control's own view.
LYR::ActionInterface* startTool(Ax::ZynViewActiveX& control)
{
    // The start below goes through the process-wide manager, which works on the current editor's
    // view. Without activation first, the tool could be registered with another control than the
    // one whose scene it is built on.
    activate(control);
    GrGraphicsScene* scene = control.graphicScene();
    // The factory captures the scene pointer by value, so it does not depend on this function's
    // locals. The check that follows makes sure the tool really became the top action of this
    // control's view, which the tests rely on when they compare pointers later.
    LYR::ActionInterface* tool = Plugins::ProcessManager::startProcess(Id(L"hostlink.test.tool"),
                                                                       [scene] { return new TestTool(scene); });
    EXPECT_NE(tool, nullptr);
    EXPECT_EQ(control.graphicScene()->GetCurrentAction(), tool);
    return tool;
}

// Two controls each run a tool of their own. Activation has to switch the current editor and the
// current plug-in manager together, in both directions, and Escape has to act on the control that
// receives it, not on the one that happens to be current.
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
    // Compared with the stopped tool rather than with null, since the view may have another action
    // to fall back on. The first control's tool must still be the same object, and the key must
    // have made the second control current.
    EXPECT_NE(second->graphicScene()->GetCurrentAction(), secondTool);
    EXPECT_EQ(first->graphicScene()->GetCurrentAction(), firstTool);
    EXPECT_EQ(IEditorDocument::currentEditor(), second->editorDocument());
}

// The other control starts its tool last and is therefore the current one when the doomed control
// goes. This covers the destruction of a control that is not current: it must stop its own tool
// without clearing the current editor and manager, which belong to the other.
TEST(HostlinkControlTest, DestroyingAControlWithAToolRunningLeavesTheOtherAlone)
{
    auto doomed = shownControl(20);
    auto other = shownControl(420);
    startTool(*doomed);
    LYR::ActionInterface* otherTool = startTool(*other);
    // A QPointer turns null when its object is destroyed, so it shows that the process object went
    // together with its control.
    QPointer<Ax::ProcessManager> processes = doomed->getProcessManager();

    doomed.reset();
    EXPECT_TRUE(processes.isNull());
    EXPECT_EQ(other->graphicScene()->GetCurrentAction(), otherTool);
    EXPECT_EQ(IEditorDocument::currentEditor(), other->editorDocument());
    EXPECT_EQ(PluginManager::current(), other->pluginManager());
}

// The reverse of the previous case: here the doomed control is the current one. Both current
// pointers must become null, although another control is still alive; that one becomes current
// again only when something makes it so, such as an activation.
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
    // Each plug-in process number has to lead to an action in this control's registry, otherwise
    // startProcess would find the number in its table but nothing to trigger. The process number
    // is printed on failure to show which entry is missing.
    for (const auto& [process, id] : Ax::ProcessManager::pluginProcesses())
        EXPECT_NE(registry->findAction(id), nullptr) << process;
#endif
}

TEST(HostlinkControlTest, LanguageSwitchesBothWaysAndAnyOtherValueIsEnglish)
{
    auto control = shownControl(20);
    // Looked up anew on each call, because the result depends on the translators installed in the
    // application at that moment.
    const auto coreText = [] { return QCoreApplication::translate("QObject", "Settings"); };
    struct Step {
        int lang;
        const char* text;
    };
    // The order matters. The value 7 follows a Russian step, so English text there shows a real
    // switch and not a language left over from before. Translations belong to the whole
    // application, and ending on English leaves the later tests with English text.
    for (const Step& step : {Step{1, "Настройки"}, Step{0, "Settings"}, Step{1, "Настройки"}, Step{7, "Settings"}}) {
        control->setLanguage(static_cast<Ax::ZynViewActiveX::Language>(step.lang));
        EXPECT_EQ(coreText(), QString::fromUtf8(step.text)) << step.lang;
    }
}

TEST(HostlinkControlTest, ShownControlPaintsItsView)
{
    auto control = shownControl(20);
    // Leaves the event loop time to paint before the picture is taken.
    QTest::qWait(200);
    const QImage picture = control->grab().toImage();
    ASSERT_FALSE(picture.isNull());
    // The picture is measured in device pixels and the control in logical ones: a control of 360
    // by 260 on a screen with ratio 2 gives a picture of 720 by 520.
    EXPECT_EQ(picture.size(), control->size() * picture.devicePixelRatio());
    picture.save(QStringLiteral(HOSTLINK_TEST_OUT "/hostlink_control.png"));
}

// ---- The control's objects in a Qt host ----------------------------------------------------

const QString& assemblyFile()
{
    // The three statics are initialised in this order, each using the one before, and only on the
    // first call; later tests read the same file. The folder is removed when the process ends. The
    // expectation is outside the statics, so a failed write is reported in every test that asks
    // for the file.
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
    // Connected before the files are opened, so that no object appended during loading is missed.
    // Only solids are collected; other object types in the assembly are passed over.
    const QMetaObject::Connection appended = QObject::connect(
        editor, &Ax::Editor::signalAppendObject,
        [&solids](const QString& id, const QString&, const QString&, Ax::Editor::ObjectType type) {
            if (type == Ax::Editor::ot_solid)
                solids << id;
        });
    // wait() counts only signals that arrive after it is called, so this helper needs openFiles to
    // return before loading ends. A load that finished inside the call would run into the timeout
    // of 20 seconds.
    QSignalSpy ended(editor, &Ax::Editor::signalEndModelLoading);
    editor->openFiles({assemblyFile()}, true);
    EXPECT_TRUE(ended.wait(20000));
    // The handler writes to a local list by reference, so it has to be disconnected before this
    // function returns; an object appended later would otherwise be written to a list that no
    // longer exists.
    QObject::disconnect(appended);
    QTest::qWait(300);
    return solids;
}

// Gives 0 when the view has no action at all, so callers can compare the result without checking
// for null themselves.
LYR::ActionType currentTool(Ax::ZynViewActiveX& control)
{
    LYR::ActionInterface* tool = control.graphicScene()->GetCurrentAction();
    return tool ? tool->GetTypeAction() : LYR::ActionType(0);
}

// Plug-in tools are recognised by name, through ActionBase. The cast gives null both for a view
// without an action and for an action of another class, and the name is then empty.
QString currentProcessName(Ax::ZynViewActiveX& control)
{
    auto* tool = dynamic_cast<ActionBase*>(control.graphicScene()->GetCurrentAction());
    return tool ? tool->processName() : QString();
}

// Starting pan while rotate runs must replace the tool on top. The number 7 lies outside the
// enumeration, whose last value is 5, so neither table should hold it: the running pan tool has to
// stay, and the log has to show both the call and the failed lookup. Stopping then takes pan off
// the top.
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
    // The reply may already have come while startProcess was running. In that case wait() would
    // look for a second one and time out, so the count is checked first.
    ASSERT_TRUE(fromProcesses.count() > 0 || fromProcesses.wait(5000));
    ASSERT_EQ(fromControl.count(), fromProcesses.count());
    for (QSignalSpy* spy : {&fromProcesses, &fromControl}) {
        const QJsonObject reply = QJsonDocument::fromJson(spy->first().at(0).toString().toUtf8()).object();
        EXPECT_EQ(reply.value(QStringLiteral("id")).toString(), QStringLiteral("ZynVIewer.Measure"));
        // Two checks are needed: toObject() gives an empty object for a missing or wrongly typed
        // value as well, so emptiness alone would not show that the reply carries a "data" object.
        EXPECT_TRUE(reply.value(QStringLiteral("data")).isObject());
        EXPECT_TRUE(reply.value(QStringLiteral("data")).toObject().isEmpty());
    }
    // A malformed request goes on to the tool, which ignores it.
    processes->requestCommandJSON(QStringLiteral("{not json"));
    EXPECT_EQ(currentProcessName(*control), QStringLiteral("ZynVIewer.Measure"));
    processes->stopCurrentProcess();
}

// The first control is active when the second is told to start a tool, so the tool lands in the
// right view only because startProcess makes its own control current. The last part destroys the
// first control and starts two plug-in tools in the second, which must not depend on anything the
// first one owned.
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
    // A fatal assertion in a helper ends only the helper: the test that called it goes on, with
    // the failure recorded.
    ASSERT_NE(tool, nullptr);
    tool->SetState(1);
    // A point away from the centre of the view, 60 to the right and 40 up, serves as the comment's
    // second point. Press and release use the same position, so the scene sees a click and not a
    // drag.
    const QPoint beside = control.viewport()->rect().center() + QPoint(60, -40);
    const MbCartPoint3D at(beside.x(), beside.y(), 0);
    LYR::OMouseEvent press(LYR::Event::MousePress, at, LYR::LeftButton, LYR::NoModifier);
    control.graphicScene()->MousePressEvent(press);
    LYR::OMouseEvent release(LYR::Event::MouseRelease, at, LYR::LeftButton, LYR::NoModifier);
    control.graphicScene()->MouseReleaseEvent(release);
    // Lets events that the release has queued run before the caller stops the tool or checks the
    // result.
    QTest::qWait(50);
}

// Follows a comment through the whole exchange: the tool asks, the host fills a record and hands
// it over, the tool adds the comment, and the host reads it back by its id. Both answers hand over
// the same data, so the answer alone decides whether a comment is added.
TEST(HostlinkObjectsTest, HostAnswersTheCommentToolAndReadsTheCommentBack)
{
    auto control = shownControl(20);
    loadAssembly(*control);
    Ax::ProcessManager* processes = control->getProcessManager();
    // An hour in the past, so that a date the control filled in by itself could not pass for the
    // one the host gave.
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
        // Counts the questions, since the tool has to ask exactly once per comment; a second
        // question would also hand the data over twice.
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
                // The data is handed over before the answer is set, all inside the signal: the
                // tool reads both as soon as the handler returns.
                processes->acceptData(data);
                // The variant holds only a pointer and the record has no parent, so the host has
                // to delete it. It can do so right after acceptData, which passes on data taken
                // from the record and not the record itself.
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
        // One new comment for success, none for cancel. The size is asserted because the code
        // below takes the first id from the list.
        ASSERT_EQ(comments.size(), c.added ? 1 : 0);
        if (!c.added)
            continue;
        const QVariant data = processes->getObjectData(comments.first());
        // The caller owns the record that getObjectData returns, so it goes into a smart pointer
        // that also frees it when a later assertion leaves the test.
        std::unique_ptr<Ax::ExportData> owned(Ax::ExportData::fromVariant(data));
        auto* record = qobject_cast<Ax::ExportCommentData*>(owned.get());
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->GetText(), QStringLiteral("host's note"));
        EXPECT_EQ(record->GetUser(), QStringLiteral("host"));
        QDateTime back;
        record->GetDataTime(back);
        ASSERT_TRUE(back.isValid());
        // Compared in whole seconds, so the milliseconds of the original time need not survive the
        // way through the comment.
        EXPECT_EQ(back.toSecsSinceEpoch(), when.toSecsSinceEpoch());
        double x = 0, y = 0, z = 0;
        std::unique_ptr<Ax::CameraData> camera(Ax::CameraData::fromVariant(record->GetCameraData()));
        ASSERT_NE(camera, nullptr);
        camera->GetUpVector(x, y, z);
        // An up vector of length 1 shows that a usable camera was stored with the comment: the
        // squares of its parts add up to 1, while the zeros set above would give 0.
        EXPECT_NEAR(x * x + y * y + z * z, 1.0, 1e-6);
    }
}

// Selects by a real click and then compares three views of the result: the ids in the event, the
// document's own selection keys, and the answers of isObjectSelected.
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
        // A step aside and back makes the pointer really move over the centre, since the hover has
        // to find the model before a click can select it. One attempt waits 50 + 100 + 50 = 200
        // ms, so the 20 attempts take about 4 seconds at most before the assertions below fail.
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
    // Holds only for a click that picked a single primitive. With the whole object selected,
    // isObjectSelected is true for every primitive number, and the next number would rightly be
    // reported as selected too.
    if (picked.isPrimitive()) {
        EXPECT_FALSE(select->isObjectSelected(reported.first(), QString::number(picked.primitiveId() + 1)));
    }
    for (const QString& other : solids) {
        if (other != reported.first()) {
            EXPECT_FALSE(select->isObjectSelected(other, primitive)) << other.toStdString();
        }
    }
    // A text that is no object id is answered with false, not with an error.
    EXPECT_FALSE(select->isObjectSelected(QStringLiteral("x"), primitive));

    select->unselectAll();
    // Clearing a selection that was not empty raises the event again, this time with an empty
    // list.
    EXPECT_TRUE(changed.last().at(0).toStringList().isEmpty());
    EXPECT_FALSE(select->isObjectSelected(reported.first(), primitive));
}

TEST(HostlinkObjectsTest, RenderingModesAndColourReachTheView)
{
    auto control = shownControl(20);
    Ax::SceneManager* scene = control->getSceneManager();
    // Checked before any mode is set, so it covers the default mode that the scene object applies
    // by itself.
    EXPECT_EQ(control->graphicScene()->GetRenderMode(), LYR::ModeShadedWithEdges); // from the start
    // Pairs of a host's number and the view's mode it must select. The numbers 9 and -1 lie
    // outside the enumeration: they select the same mode as 3, yet renderingMode() has to return
    // them unchanged.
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
    // The first number after the id is the opacity on a scale of 255, so 128 becomes 128 / 255,
    // about 0.502. The three small numbers after it are the colour.
    EXPECT_DOUBLE_EQ((*materials.begin())->GetOpacity(), 128.0 / 255.0);
}

TEST(HostlinkObjectsTest, CameraFromARecordShowsTheModelFromThere)
{
    auto control = shownControl(20);
    loadAssembly(*control);
    Ax::SceneManager* scene = control->getSceneManager();
    scene->setRenderingMode(Ax::SceneManager::DimmedWireframeImage);
    // The record lives on the stack and the variant carries only its address, so it has to exist
    // for as long as initCamera uses it.
    Ax::CameraData data;
    data.SetPosition(100, 0, 0);
    data.SetTarget(0, 0, 0);
    data.SetUpVector(0, 0, 1);
    control->getViewPort()->getCamera()->initCamera(QVariant::fromValue(&data));
    // An immediate fit, so the camera is at its final place before the position is read and no
    // animation runs into the picture.
    scene->setZoomToFit(false);
    QTest::qWait(300);
    double x = 0, y = 0, z = 0;
    control->getViewPort()->getCamera()->getCameraPosition(x, y, z);
    // Only the side is checked: the fit may change the distance, so the 100 set above need not
    // come back.
    EXPECT_GT(x, 0.0); // still looking from +x after the fit
    const QImage picture = control->grab().toImage();
    ASSERT_FALSE(picture.isNull());
    picture.save(QStringLiteral(HOSTLINK_TEST_OUT "/hostlink_camera_from_x.png"));
    scene->setRenderingMode(Ax::SceneManager::Wireframe);
    QTest::qWait(200);
    control->grab().toImage().save(QStringLiteral(HOSTLINK_TEST_OUT "/hostlink_camera_wireframe.png"));
}

// ---- A host that misbehaves ------------------------------------------------------------------

// What a host's request may change in the document: its section planes, whether cutting is on,
// its comments, its objects, the selection and the modified flag.
struct DocumentState {
    // One entry per plane: its id, its flags, the three coordinates of its origin and the three of
    // its Z axis. The order of the entries counts in the comparison.
    std::vector<std::tuple<quint64, int, double, double, double, double, double, double>> planes;
    bool cutting = false;
    // One entry per comment: object id, text, user and date.
    std::vector<std::tuple<unsigned, std::wstring, std::wstring, std::wstring>> comments;
    std::vector<std::pair<unsigned, int>> objects;
    QStringList selection;
    bool modified = false;

    // Numbers are compared exactly and without tolerance, since a refused request must not move a
    // plane at all. A field added to the structure has to be added here too, or a change in it
    // would go unnoticed.
    bool operator==(const DocumentState& o) const
    {
        return planes == o.planes && cutting == o.cutting && comments == o.comments && objects == o.objects &&
               selection == o.selection && modified == o.modified;
    }
};

// Walks the tree from the top, each object before its children, and appends to the state as it
// goes. A comment is entered twice, as an object and with its texts, so a test that wants to leave
// it out has to remove both entries.
void collect(const GrObject* object, DocumentState& state)
{
    if (!object)
        return;
    state.objects.emplace_back(object->id(), object->type());
    if (const auto* comment = dynamic_cast<const GrComment3DObject*>(object); comment && comment->comment())
        state.comments.emplace_back(object->id(), comment->comment()->GetText(), comment->comment()->GetUser(),
                                    comment->comment()->GetDateTime());
    for (int i = 0; i < object->childCount(); ++i)
        collect(object->child(i), state);
}

DocumentState documentState(Ax::ZynViewActiveX& control)
{
    DocumentState state;
    auto* editor = dynamic_cast<EditorDocument*>(control.editorDocument());
    GrDocument* document = editor ? editor->getDocument() : nullptr;
    if (!document)
        return state;
    if (GrCuttingVisualModel* cutting = document->getCuttingModel())
        for (const MbSectionPlane* plane : cutting->planes()) {
            const MbPlacement3D& place = plane->placement();
            state.planes.emplace_back(cutting->planeId(plane), plane->flags(), place.GetOrigin().x,
                                      place.GetOrigin().y, place.GetOrigin().z, place.GetAxisZ().x,
                                      place.GetAxisZ().y, place.GetAxisZ().z);
        }
    // Read from the view's cutting tool and not from the document, because this is the switch that
    // the "enable" request is expected to move.
    state.cutting = control.graphicScene()->getCuttingTool().IsEnabled();
    collect(document->graphicsModel(), state);
    state.selection = control.getSelectManager()->selectedObjects();
    state.modified = document->isModified();
    return state;
}

// The "data" of the last reply of the control.
QJsonObject lastReply(const QSignalSpy& replies)
{
    // Gives an empty object when there was no reply; a reply that is not valid JSON or has no
    // "data" object ends the same way, since each conversion falls back to an empty value. Callers
    // therefore read a missing number as 0.
    if (replies.isEmpty())
        return {};
    return QJsonDocument::fromJson(replies.last().at(0).toString().toUtf8()).object().value(QStringLiteral("data")).toObject();
}

QString json(const QJsonObject& object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// A control with the assembly read, two section planes and cutting on; the section tool stopped.
std::unique_ptr<Ax::ZynViewActiveX> controlWithPlanes(QList<qint64>* ids = nullptr)
{
    auto control = shownControl(20);
    loadAssembly(*control);
    Ax::ProcessManager* processes = control->getProcessManager();
    QSignalSpy replies(processes, &Ax::ProcessManager::signalResponseCommandJSON);
    // The planes are added while the section tool runs, and each id is taken from the reply to its
    // own request.
    processes->startProcess(Ax::ProcessManager::crossSection);
    for (int i = 0; i < 2; ++i) {
        processes->requestCommandJSON(QStringLiteral(R"({"id":"ZynViewer.CrossSection","action":"add plane"})"));
        const qint64 id = lastReply(replies).value(QStringLiteral("plane id")).toVariant().toLongLong();
        EXPECT_GE(id, 0);
        if (ids)
            ids->append(id);
    }
    processes->stopCurrentProcess();
    // Sent after the tool has been stopped: cutting is switched without a running section tool,
    // and the planes added before remain in the document.
    processes->requestCommandJSON(QStringLiteral(R"({"id":"ZynViewer.CrossSection","action":"enable","value":true})"));
    EXPECT_TRUE(control->graphicScene()->getCuttingTool().IsEnabled());
    return control;
}

// A value converted loosely would switch cutting off here: a missing value, null and 0 all tend to
// become false. Cutting is on before each request, so such a reading would show, and comparing the
// whole state also catches side effects on planes, objects or selection.
TEST(HostlinkMisbehavingHostTest, EnableWithoutABooleanLeavesCuttingAsItIs)
{
    auto control = controlWithPlanes();
    Ax::ProcessManager* processes = control->getProcessManager();
    const char* requests[] = {
        R"({"id":"ZynViewer.CrossSection","action":"enable"})",
        R"({"id":"ZynViewer.CrossSection","action":"enable","value":null})",
        R"({"id":"ZynViewer.CrossSection","action":"enable","value":0})",
        R"({"id":"ZynViewer.CrossSection","action":"enable","value":"false"})",
        R"({"id":"ZynViewer.CrossSection","action":"enable","value":[false]})",
        R"({"id":"ZynViewer.CrossSection","action":"enable","value":{}})",
    };
    for (const char* request : requests) {
        SCOPED_TRACE(request);
        const DocumentState before = documentState(*control);
        ASSERT_TRUE(before.cutting);
        processes->requestCommandJSON(QString::fromUtf8(request));
        EXPECT_TRUE(documentState(*control) == before);
    }
    // A boolean still switches it.
    processes->requestCommandJSON(QStringLiteral(R"({"id":"ZynViewer.CrossSection","action":"enable","value":false})"));
    EXPECT_FALSE(control->graphicScene()->getCuttingTool().IsEnabled());
}

// An offset is kept within -6000 to 6000. A request beyond that is carried out with the nearest
// limit and answered with the value used: 6000.5 becomes 6000 and gives a reply, while 5999 is
// kept as it is and gives none.
TEST(HostlinkMisbehavingHostTest, OffsetsPastTheOffsetRangeAreClampedAndTheReplySaysSo)
{
    QList<qint64> ids;
    auto control = controlWithPlanes(&ids);
    Ax::ProcessManager* processes = control->getProcessManager();
    // controlWithPlanes has stopped the tool, so it is started again for the requests that follow.
    processes->startProcess(Ax::ProcessManager::crossSection);
    QSignalSpy replies(processes, &Ax::ProcessManager::signalResponseCommandJSON);
    const struct {
        double asked;
        double kept;
        bool clamped;
    } cases[] = {{1e300, 6000, true}, {-1e20, -6000, true}, {6000.5, 6000, true}, {5999, 5999, false},
                 {-250, -250, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asked);
        // Cleared before each request, so that the size checks count the replies to that request
        // alone.
        replies.clear();
        QJsonObject change{{QStringLiteral("id"), QStringLiteral("ZynViewer.CrossSection")},
                           {QStringLiteral("action"), QStringLiteral("change parameters")},
                           {QStringLiteral("plane id"), ids.first()},
                           {QStringLiteral("offset"), c.asked}};
        processes->requestCommandJSON(json(change));
        if (c.clamped) {
            ASSERT_EQ(replies.size(), 1);
            EXPECT_EQ(lastReply(replies).value(QStringLiteral("clamped offset")).toDouble(), c.kept);
        } else {
            EXPECT_TRUE(replies.isEmpty());
        }
        replies.clear();
        // Asks for the stored offset as well: the reply to the change only says what was clamped,
        // and an accepted value gives no reply at all.
        processes->requestCommandJSON(json({{QStringLiteral("id"), QStringLiteral("ZynViewer.CrossSection")},
                                            {QStringLiteral("action"), QStringLiteral("get parameters")},
                                            {QStringLiteral("plane id"), ids.first()}}));
        ASSERT_EQ(replies.size(), 1);
        const double offset = lastReply(replies).value(QStringLiteral("parameters")).toObject().value(
            QStringLiteral("offset")).toDouble();
        EXPECT_NEAR(offset, c.kept, 1e-6);
    }
    processes->stopCurrentProcess();
}

// Answers the comment tool's questions: the data `record` holds through acceptData, then
// `jsonAnswer` (when not empty) as the answer to the tool's "request_data" reply. Closes any
// dialog the tool opens, counting it. The added comment's id, or empty.
struct CommentAnswer {
    QString text = QStringLiteral("host's note");
    QString extraText; // handed over after the text, when not empty
    QString jsonAnswer;
};

// Plays a host that answers the comment tool on both channels, by record and by JSON. The handlers
// are connected first, then the tool is started, placed and stopped, and the handlers are removed
// before the locals they refer to go out of scope. They answer while the tool is still asking, so
// the order of their answers is the order the tool sees.
QString commentWithAnswer(Ax::ZynViewActiveX& control, const CommentAnswer& a, int* dialogs)
{
    Ax::ProcessManager* processes = control.getProcessManager();
    QString added;
    const auto appended = QObject::connect(
        control.getEditor(), &Ax::Editor::signalAppendObject,
        [&added](const QString& id, const QString&, const QString&, Ax::Editor::ObjectType type) {
            if (type == Ax::Editor::ot_comment)
                added = id;
        });
    const auto answering = QObject::connect(
        processes, &Ax::ProcessManager::signalInputData,
        [&](Ax::ProcessManager::ExportDataType, Ax::ProcessManager::InputDataResult& res) {
            // The normal text goes first and the extra one second, so a refused second record has
            // something to spoil: the comment must still carry the first text.
            for (const QString& text : {a.text, a.extraText}) {
                if (text.isEmpty())
                    continue;
                const QVariant data = processes->createData(Ax::ProcessManager::excomment);
                std::unique_ptr<Ax::ExportData> owned(Ax::ExportData::fromVariant(data));
                auto* record = qobject_cast<Ax::ExportCommentData*>(owned.get());
                ASSERT_NE(record, nullptr);
                record->SetText(text);
                record->SetUser(QStringLiteral("host"));
                record->SetDataTime(QDateTime(QDate(2026, 12, 1), QTime(10, 0, 0)));
                processes->acceptData(data);
            }
            res = Ax::ProcessManager::success;
        });
    const auto replying = QObject::connect(processes, &Ax::ProcessManager::signalResponseCommandJSON,
                                           [&](const QString& reply) {
                                               // Answers only the reply that asks for data. Other
                                               // replies pass, and with an empty jsonAnswer nothing
                                               // is sent.
                                               if (reply.contains(QLatin1String("request_data")) &&
                                                   !a.jsonAnswer.isEmpty())
                                                   processes->requestCommandJSON(a.jsonAnswer);
                                           });
    // A modal dialog runs an event loop of its own and would hold the test until somebody closed
    // it. The timer also fires inside that loop, every 20 ms, closes the dialog and counts it.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [dialogs] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            ++*dialogs;
            modal->close();
        }
    });
    closer.start(20);
    processes->startProcess(Ax::ProcessManager::comment3D);
    EXPECT_EQ(currentTool(control), LYR::ActionType(0xF0000020));
    placeComment(control);
    processes->stopCurrentProcess();
    QObject::disconnect(replying);
    QObject::disconnect(answering);
    QObject::disconnect(appended);
    return added;
}

TEST(HostlinkMisbehavingHostTest, CommentDataOfTheWrongTypeOrTooLongIsRefusedAndTheCommentKeepsItsData)
{
    auto control = shownControl(20);
    loadAssembly(*control);
    // One character above the limit, the shortest text that has to be refused.
    const QString tooLong(int(MbComment3D::kTextLimit) + 1, QLatin1Char('w'));
    const QString tooLongData = json({{QStringLiteral("id"), QStringLiteral("ZynVIewer.Comment")},
                                      {QStringLiteral("action"), QStringLiteral("data")},
                                      {QStringLiteral("text"), tooLong}});
    // In three of the cases the "text" itself is wrong, by type or length; in two others it is a
    // proper "t" and only the user or the date has the wrong type. There the answer must be
    // refused as a whole: a comment that reads "t" would mean it was applied in part. The last
    // case sends the long text through acceptData instead of JSON.
    const struct {
        const char* what;
        QString extraText;
        QString jsonAnswer;
    } cases[] = {
        {"text a number", {}, QStringLiteral(R"({"id":"ZynVIewer.Comment","action":"data","text":5,"user":"u","datatime":"d"})")},
        {"text null", {}, QStringLiteral(R"({"id":"ZynVIewer.Comment","action":"data","text":null})")},
        {"user an array", {}, QStringLiteral(R"({"id":"ZynVIewer.Comment","action":"data","text":"t","user":[1]})")},
        {"date an object", {}, QStringLiteral(R"({"id":"ZynVIewer.Comment","action":"data","text":"t","datatime":{}})")},
        {"text too long", {}, tooLongData},
        {"accepted data too long", tooLong, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Taken anew for each case, because every pass leaves one more comment in the document.
        const DocumentState before = documentState(*control);
        int dialogs = 0;
        CommentAnswer answer;
        answer.extraText = c.extraText;
        answer.jsonAnswer = c.jsonAnswer;
        const QString id = commentWithAnswer(*control, answer, &dialogs);
        // A refused answer must not make the tool fall back to asking the user.
        EXPECT_EQ(dialogs, 0);
        ASSERT_FALSE(id.isEmpty());
        DocumentState after = documentState(*control);
        // The one change: the new comment, with what the host handed over first.
        ASSERT_EQ(after.comments.size(), before.comments.size() + 1);
        const auto& made = after.comments.back();
        EXPECT_EQ(std::get<1>(made), std::wstring(L"host's note"));
        EXPECT_EQ(std::get<2>(made), std::wstring(L"host"));
        // Takes the new comment out of the second snapshot, both from the comments and from the
        // objects, and then compares all the rest. This relies on the new comment being the last
        // one in the walk through the tree. The modified flag is set back because adding a comment
        // may change it.
        after.comments.pop_back();
        after.objects.erase(std::remove_if(after.objects.begin(), after.objects.end(),
                                           [&](const auto& o) { return o.first == id.toUInt(); }),
                            after.objects.end());
        after.modified = before.modified;
        EXPECT_TRUE(after == before);
    }
    // A well-formed answer still lands.
    int dialogs = 0;
    // The counterpart to the refused cases: when every field is a string of allowed length, the
    // JSON answer replaces the text handed over first.
    CommentAnswer good;
    good.jsonAnswer =
        QStringLiteral(R"({"id":"ZynVIewer.Comment","action":"data","text":"json note","user":"j","datatime":"d"})");
    const QString id = commentWithAnswer(*control, good, &dialogs);
    ASSERT_FALSE(id.isEmpty());
    EXPECT_EQ(std::get<1>(documentState(*control).comments.back()), std::wstring(L"json note"));
}

TEST(HostlinkMisbehavingHostTest, AFileBringingALongerCommentTextIsCutWithAWarning)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("long-comment.zyn"));
    // Three times the limit, so the part to be cut off is longer than the part that stays.
    const std::wstring longText(MbComment3D::kTextLimit * 3, L'z');
    {
        // Written with the exchange library directly, not through a control, and in a block of its
        // own so that the model is released before the file is read.
        SPtr<MbModel> model(new MbModel());
        SPtr<MbComment3D> comment(new MbComment3D(MbCartPoint3D(0, 0, 0), MbCartPoint3D(10, 10, 10), longText));
        comment->SetUser(L"writer");
        model->AddItem(*comment);
        ASSERT_EQ(zyn::ExportIntoFile(*model, file.toStdWString()), cnv_Success);
    }
    auto control = shownControl(20);
    Ax::Editor* editor = control->getEditor();
    QSignalSpy ended(editor, &Ax::Editor::signalEndModelLoading);
    // Only the loading is captured, so the warning has to come from reading the file and not from
    // writing it.
    const std::string log = hosttest::capturedLog([&] {
        editor->openFiles({file}, true);
        EXPECT_TRUE(ended.wait(20000));
        QTest::qWait(200);
    });
    const DocumentState state = documentState(*control);
    ASSERT_EQ(state.comments.size(), 1u);
    // The start of the text is kept up to the limit, and the user's name is not affected by the
    // cut.
    EXPECT_EQ(std::get<1>(state.comments.front()), longText.substr(0, MbComment3D::kTextLimit));
    EXPECT_EQ(std::get<2>(state.comments.front()), std::wstring(L"writer"));
    EXPECT_NE(log.find("cut to 4096"), std::string::npos) << log.substr(0, 2000);
}

TEST(HostlinkMisbehavingHostTest, SavingToANameTheWriterWouldChangeFails)
{
    auto control = shownControl(20);
    loadAssembly(*control);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The automation layer already replaces what a COM host sends unpaired; a Qt host's text
    // reaches the control as it is.
    const QString names[] = {dir.filePath(QStringLiteral("half")) + QChar(0xD800) + QStringLiteral(".zyn"),
                             dir.filePath(QStringLiteral("low")) + QChar(0xDC00) + QStringLiteral(".zyn"),
                             dir.filePath(QStringLiteral("cut")) + QChar(0) + QStringLiteral(".zyn")};
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_FALSE(control->getEditor()->saveAsFile(name));
    }
    // Gives a delayed write time to show up. The folder must then be empty: a refused save may not
    // leave a file behind, neither under an altered name nor a temporary one.
    QTest::qWait(300);
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
}

} // namespace
