// Measure in the main window as a user runs it: a box written to a file and opened through the
// window, two opposite faces picked, the distance in the table and red in the view. With
// ZV_SCREENSHOT_DIR set the whole screen is written there as measure_mainwindow.png.
#include "actionmeasure.h"
#include "measure_fixtures.h"
#include "measuremodel.h"
#include "../../../core/tests/support/config_home.h"
#include "../../../core/tests/viewscene/gl_fixture.h"
#include "window/gr_childmanager.h"
#include "window/gr_mainwindow.h"
#include "services/gr_processmanager.h"
#include "window/gr_subwindow.h"
#include "viewdocument/gr_document.h"
#include "viewdocument/gr_model.h"
#include "vieweditor/gr_editordocument.h"
#include "vieweditor/gr_selectmanager.h"
#include "viewscene/gr_graphicsview.h"
#include "viewscene/gr_qtopenglwidget.h"
#include "viewscene/gr_scene.h"
#include "zyn/exchange.h"
#include "zyn/model.h"
#include "zyn/topology.h"
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMdiArea>
#include <QPointer>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Measure;
using Type = LYR::PickSelectionEvent::TypeObject;

namespace {

// Releases the shared application object after the last test, while main is still running, instead
// of leaving it to static destruction.
class LyrixApplicationEnvironment : public ::testing::Environment
{
public:
    void TearDown() override { core_gltest::LyrixApplication().reset(); }
};
// Registered during static initialisation, before the tests run; GoogleTest takes ownership of the
// environment.
const auto* const kLyrixEnvironment = ::testing::AddGlobalTestEnvironment(new LyrixApplicationEnvironment);

const char* const kMeasure = "ZynVIewer.Measure";

// Counts strongly red pixels: (255, 0, 0) passes, while white and orange (255, 165, 0) fail on
// their green part.
int redPixels(const QImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y);
            count += qRed(c) > 180 && qGreen(c) < 80 && qBlue(c) < 80 ? 1 : 0;
        }
    return count;
}

// The first object of the tree that draws a solid.
GrObject* solidObject(GrObject* parent)
{
    // Depth first, with each child tested before its own children. A null parent ends the loop at
    // once, so a null child needs no check before the recursion.
    for (int i = 0; parent && i < parent->childCount(); ++i) {
        GrObject* child = parent->child(i);
        if (child && dynamic_cast<MbSolid*>(child->mathItem()))
            return child;
        if (GrObject* found = solidObject(child))
            return found;
    }
    return nullptr;
}

TEST(MeasureMainWindowGLTest, TwoOppositeFacesOfAnOpenedBoxGiveTheirDistance)
{
    ASSERT_NE(qgetenv("DISPLAY"), QByteArray()) << "gl tests need an X display (run under Xvfb)";
    (void)configHome();
    core_gltest::EnsureSetUp();
    // QSettings objects made without names take their store from these two, so they are set before
    // the window exists and the test keeps to its own settings.
    QCoreApplication::setOrganizationName(QStringLiteral("orvane-test"));
    QCoreApplication::setApplicationName(QStringLiteral("MeasureMainWindowTest"));
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());

    // A box 10 x 20 x 30 at the origin, as a file.
    const QString file = dir.path() + QStringLiteral("/box.zyn");
    {
        // The block drops these references before the window opens the file, so the solid measured
        // below is the one read back.
        SPtr<MbModel> model(new MbModel());
        SPtr<MbSolid> box = mtest::Solid(zyn::testkit::MakeBox());
        model->AddItem(*box, 17);
        ASSERT_EQ(zyn::ExportIntoFile(*model, file.toStdWString()), cnv_Success);
    }

    // The pointer turns null if the window is destroyed early, and the delete at the end then does
    // nothing.
    QPointer<MainWindow> window = new MainWindow;
    window->resize(1100, 800);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    BusyManager* busy = ChildManager::instance()->busyManager();
    window->openFile(QFileInfo(file).canonicalFilePath());
    auto* sub = qobject_cast<SubWindow*>(window->mdiArea()->activeSubWindow());
    ASSERT_NE(sub, nullptr);
    // Opening goes on after openFile returns. Both the busy state and the progress bar must be
    // gone before the scene is looked at, and the scene's own building is waited for separately.
    ASSERT_TRUE(core_gltest::WaitFor([&] { return !busy->isBusy() && !window->progressBar(); }, 30000));
    GrGraphicsScene* scene = sub->scene();
    ASSERT_NE(scene, nullptr);
    ASSERT_TRUE(core_gltest::WaitFor([&] { return !scene->isBuilding(); }, 30000));
    EditorDocument* editor = sub->view()->editorDocument();
    // Set before the tool starts and put back to null before the window is deleted, so no pointer
    // to this window's editor stays current.
    IEditorDocument::setCurrentEditor(editor);
    GrObject* object = solidObject(sub->document()->graphicsModel());
    ASSERT_NE(object, nullptr);
    const auto* solid = static_cast<MbSolid*>(object->mathItem());

    // The factory creates the action, and the scene's current action then shows whether it really
    // started.
    Plugins::ProcessManager::startProcess(Id(kMeasure), []() -> ActionInterfaceEx* { return new ActionMeasure; });
    auto* tool = dynamic_cast<ActionMeasure*>(scene->GetCurrentAction());
    ASSERT_NE(tool, nullptr);

    // The bottom and top faces, as a pick of the view names them.
    auto faceKey = [&](const gp_Pnt& at, unsigned primitive) {
        // The face is looked up in the solid of the opened document, because the key carries that
        // face's name hash and the item name of its solid. A face that is not found gives the hash
        // 0.
        MbFace* face = mtest::FaceAt(*solid, at);
        LYR::PickSelectionEvent pick(object->repId(), 0, LYR::NodeKey(), primitive);
        pick.SetTypeObject(Type::Face);
        pick.SetMathPath(MbPath{object->mathItem()->GetItemName()});
        pick.SetMathPrimitive(face ? face->GetName().Hash() : 0);
        return SelectKey(pick);
    };
    // The points are the centres of the faces at z = 0 and z = 30, which makes the expected
    // distance 30.
    editor->selectManager()->select({faceKey(gp_Pnt(5, 10, 0), 1), faceKey(gp_Pnt(5, 10, 30), 2)}, true);
    // The result arrives through the event loop, so the test polls for up to 60 seconds instead of
    // reading the table at once. The short wait after it lets remaining events run.
    ASSERT_TRUE(core_gltest::WaitFor([tool] { return !tool->isComputing(); }, 60000));
    QTest::qWait(30);

    QStringList rows;
    MeasureModel* results = tool->resultModel();
    // Without a model the list stays empty, and the expectation below fails instead of the loop
    // reading through null.
    for (int row = 0; results && row < results->rowCount(); ++row)
        rows << results->index(row, 0).data().toString() + QStringLiteral(" = ") + results->index(row, 1).data().toString();
    // Label, number and unit must all match in one row; other rows may be present, and a failure
    // prints them all.
    EXPECT_TRUE(rows.contains(QStringLiteral("Minimum distance = 30 mm"))) << rows.join(QLatin1Char('|')).toStdString();
    // Redraws and lets events run first, so that the framebuffer read below holds the finished
    // dimension.
    scene->UpdateWindow(true);
    QTest::qWait(60);
    auto* viewport = qobject_cast<LYR::QtLyrix::QtOpenGLWidget*>(sub->view()->viewport());
    ASSERT_NE(viewport, nullptr);
    EXPECT_GT(redPixels(viewport->grabFramebuffer()), 20) << "the dimension is drawn in red";

    const QByteArray shots = qgetenv("ZV_SCREENSHOT_DIR");
    // An unset variable and an empty one both skip the screenshot.
    if (!shots.isEmpty()) {
        QDir().mkpath(QString::fromLocal8Bit(shots));
        QGuiApplication::primaryScreen()->grabWindow(0).save(QString::fromLocal8Bit(shots) +
                                                             QStringLiteral("/measure_mainwindow.png"));
    }

    // Stop through the command, then the window goes with its unmodified document.
    Plugins::ProcessManager::startProcess(Id(kMeasure), []() -> ActionInterfaceEx* { return new ActionMeasure; });
    // Starting the same command a second time ends the running tool, so no measuring action may be
    // current any more.
    EXPECT_EQ(dynamic_cast<ActionMeasure*>(scene->GetCurrentAction()), nullptr);
    IEditorDocument::setCurrentEditor(nullptr);
    sub->document()->setModified(false);
    delete window.data();
    QTest::qWait(20);
    // Removes the settings stored under the test's names, which are given explicitly here, before
    // the application's names are emptied.
    QSettings(QStringLiteral("orvane-test"), QStringLiteral("MeasureMainWindowTest")).clear();
    QCoreApplication::setOrganizationName(QString());
    QCoreApplication::setApplicationName(QString());
}

} // namespace
