// The measuring tools on a real embedded view with the information panel beside it: results of
// picked faces and whole objects in the table and the host's reply, red dimensions in the frame,
// the filter and unit boxes, stop, repeated selection changes, a tool stacked above and taken
// away again, and the toggle rules of the commands. With ZV_SCREENSHOT_DIR set the host window
// is written there as measure_tools.png.
#include "actioncomponentcharacter.h"
#include "actionmeasure.h"
#include "measure_fixtures.h"
#include "measuremodel.h"
#include "measurereport.h"

#include "../../../core/tests/viewscene/gl_fixture.h"

#include "services/gr_processmanager.h"
#include "services/if_infobar.h"
#include "viewdocument/gr_document.h"
#include "viewdocument/gr_model.h"
#include "viewdocument/gr_objectbuilder.h"
#include "vieweditor/gr_editordocument.h"
#include "vieweditor/gr_selectmanager.h"
#include "viewscene/gr_graphicsview.h"
#include "viewscene/gr_qtopenglwidget.h"
#include "viewscene/gr_scene.h"
#include "window/gr_childmanager.h"
#include "window/gr_infodisplay.h"

#include "graphics/lyr_rendercontainer.h"
#include "render/frontend/lyr_graphicsscene.h"
#include "zyn/assembly.h"
#include "zyn/model.h"
#include "zyn/topology.h"

#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QDir>
#include <QDockWidget>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMainWindow>
#include <QTimer>
#include <QSignalSpy>
#include <QToolBar>
#include <QTreeView>
#include <QWidgetAction>

#include <gtest/gtest.h>

using namespace Measure;
using Type = LYR::PickSelectionEvent::TypeObject;

namespace {

// The rendering library's application goes before the process exits, while Qt still runs.
class LyrixApplicationEnvironment : public ::testing::Environment
{
public:
    void TearDown() override { core_gltest::LyrixApplication().reset(); }
};
// GoogleTest takes ownership of the environment, so nothing here deletes it. Initialising this
// constant registers it before main runs the tests.
const auto* const kLyrixEnvironment = ::testing::AddGlobalTestEnvironment(new LyrixApplicationEnvironment);

const char* const kMeasure = "ZynVIewer.Measure";
const char* const kSummary = "ZynVIewer.ComponentCharacter";

// A stacked tool, as the rotate command is: it stops itself when another comes.
class StackedTool : public ActionBasePlugins
{
public:
    QString processName() const override { return QStringLiteral("Test.Stacked"); }
    bool IsAutoStop() const override { return true; }
};

// The limits leave room for shading and blended edges: (200, 60, 60) counts as red, while a half
// blend of red and white, about (255, 128, 128), does not.
bool isRed(QRgb c)
{
    return qRed(c) > 180 && qGreen(c) < 80 && qBlue(c) < 80;
}

// A null image has no rows and gives 0, so the count of a frame that could not be grabbed is 0 and
// not an error.
int redPixels(const QImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += isRed(image.pixel(x, y)) ? 1 : 0;
    return count;
}

class MeasureToolsGLTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // An unset variable and an empty one compare equal to QByteArray(), so both end the set-up
        // here. GoogleTest still calls TearDown after such a failure, with the view and scene
        // pointers still null.
        ASSERT_NE(qgetenv("DISPLAY"), QByteArray()) << "gl tests need an X display (run under Xvfb)";
        core_gltest::EnsureSetUp();
        m_window = std::make_unique<QMainWindow>();
        m_window->resize(980, 520);
        m_view = new GrGraphicsViewEmbeded;
        m_window->setCentralWidget(m_view);
        m_view->init();
        m_document = new GrDocument(m_view);
        m_scene = new GrGraphicsScene({}, m_view, false);
        m_view->setDocument(m_document);
        m_view->setScene(m_scene);
        m_document->init();
        m_view->createActionDefault(false);
        // The rebuild signal of the document drives the scene from here on. SetUp calls the slot
        // directly for the first build, and the summary test later emits the signal with a null
        // model.
        QObject::connect(m_document, &GrDocument::rebuildAllReps, m_scene, &GrGraphicsScene::slotStartRebuildAllReps);
        m_dock = new QDockWidget(QStringLiteral("Information"), m_window.get());
        m_info = new InfoDisplay(m_dock);
        m_dock->setWidget(m_info);
        m_dock->setMinimumWidth(380);
        m_window->addDockWidget(Qt::RightDockWidgetArea, m_dock);
        m_info->setInfoBar(m_document->infoBar());
        m_info->setVisible(false);

        // A box 10 x 20 x 30 at the origin and a cylinder beside it.
        m_box = mtest::Solid(zyn::testkit::MakeBox(), 2.0);
        m_cylinder = mtest::Solid(zyn::testkit::MakeCylinder());
        SPtr<MbModel> model(new MbModel());
        // The number given with each item is the name objectKey() and object() search for: 17 the
        // box, 18 the cylinder, 19 the small assembly, 20 the large one. The tests use these
        // numbers directly, so they must change together.
        model->AddItem(*m_box, 17);
        model->AddItem(*m_cylinder, 18);
        // An assembly of two more boxes behind them.
        auto* assembly = new MbAssembly();
        // Both instances place the same box of 10 x 20 x 30 = 6000 mm^3, so the assembly's volume
        // is 12000, the figure the summary test expects.
        for (double y : {-60.0, -100.0})
            assembly->AddItem(*new MbInstance(*m_box, MbPlacement3D(MbCartPoint3D(0, y, 0), MbVector3D(0, 0, 1))));
        model->AddItem(*assembly, 19);
        // The large assembly exists only for tests with "Thousand" in their name, which spares the
        // others its build time. Renaming such a test without that word leaves object(20) null.
        if (QByteArray(::testing::UnitTest::GetInstance()->current_test_info()->name()).contains("Thousand")) {
            // A thousand placed boxes: a summary long enough to watch.
            auto* big = new MbAssembly();
            for (int i = 0; i < 1000; ++i) {
                // A grid of 40 columns and 25 rows: i % 40 gives the column and the whole-number
                // division i / 40 the row. For i = 999 that is column 39, row 24, so x = 508 and z
                // = -808. The steps of 12 and 32 leave a gap of 2 between boxes 10 wide and 30
                // high.
                const MbCartPoint3D at(40.0 + 12.0 * (i % 40), 0, -40.0 - 32.0 * (i / 40));
                big->AddItem(*new MbInstance(*m_box, MbPlacement3D(at, MbVector3D(0, 0, 1))));
            }
            model->AddItem(*big, 20);
        }
        GrObjectBuilder builder(m_document);
        std::vector<SPtr<MbModel>> models{model};
        builder.calcCountObjects(models);
        ASSERT_TRUE(builder.buildGrModel(models));
        // The spy is set before the rebuild starts, because finishBuild may come while the window
        // is still being exposed. The wait further down looks at the count, so a signal that has
        // already arrived is enough.
        QSignalSpy built(m_scene, &GrGraphicsScene::finishBuild);
        m_scene->slotStartRebuildAllReps(m_document->graphicsModel());
        m_window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_window.get()));
        ASSERT_TRUE(core_gltest::WaitFor([&] { return built.count() > 0; }, 30000));
        m_scene->zoomFit(MbCube(), false);
        IEditorDocument::setCurrentEditor(editor());
        // The lambda keeps a bare pointer to the fixture. That holds because the connection ends
        // with the view, which TearDown destroys together with the window while the fixture is
        // still alive.
        QObject::connect(m_view, &GrGraphicsViewEmbeded::signalResponseCommandJSON,
                         [this](const QString& reply) { m_replies << reply; });
    }
    void TearDown() override
    {
        // The scene's tools (the default one too) stop when the scene goes, and their stop reads
        // the view: the scene goes first here, while the view is whole.
        IEditorDocument::setCurrentEditor(nullptr);
        // Either pointer is still null when SetUp stopped early, for instance without a display.
        if (m_view && m_scene) {
            // The view lets go of the scene before the scene is deleted, so that it does not go on
            // pointing to a destroyed object.
            m_view->setScene(nullptr);
            delete m_scene;
            m_scene = nullptr;
        }
        // The view and the dock are children of the window and are destroyed with it, so the raw
        // pointers to them are not valid after this line.
        m_window.reset();
        // qWait runs the event loop and also carries out deferred deletions, so objects released
        // with deleteLater go now and not in the middle of the next test.
        QTest::qWait(20);
    }

    EditorDocument* editor() const { return m_view->editorDocument(); }
    SelectManager* selection() const { return editor()->selectManager(); }

    // Runs a command as the user would and returns the measuring tool that is current afterwards.
    // Starting the tool that already runs switches it off, so the tests call this a second time to
    // stop, and the result is then null. An id other than kMeasure builds the summary tool.
    ActionMeasureBase* start(const char* id)
    {
        Plugins::ProcessManager::startProcess(Id(id), [id]() -> ActionInterfaceEx* {
            if (QByteArray(id) == kMeasure)
                return new ActionMeasure;
            return new ActionComponentCharacter;
        });
        return current();
    }
    // The cast gives null when no action runs and also when the current one is not a measuring
    // tool. With the stacked tool on top this is therefore null, although the measure tool still
    // waits below it.
    ActionMeasureBase* current() const
    {
        return dynamic_cast<ActionMeasureBase*>(m_scene->GetCurrentAction());
    }

    // A face key as a pick of the view gives it: the object's segment, the face's name hash.
    SelectKey faceKey(const MbSolid& solid, long item, const gp_Pnt& at, unsigned primitive) const
    {
        // The face is looked up by a point lying on it: (5, 10, 0) is the middle of the box's 10 x
        // 20 bottom face. When no face is found the key carries the name hash 0, so the test fails
        // later at the missing rows and not here.
        MbFace* face = mtest::FaceAt(solid, at);
        LYR::PickSelectionEvent pick(objectKey(item), 0, LYR::NodeKey(), primitive);
        pick.SetTypeObject(Type::Face);
        pick.SetMathPath(MbPath{static_cast<SimpleName>(item)});
        pick.SetMathPrimitive(face ? face->GetName().Hash() : 0);
        return SelectKey(pick);
    }
    LYR::NodeKey objectKey(long item) const
    {
        // Only the direct children of the root are searched, which is enough for items added to
        // the model itself. The boxes inside an assembly are not found, and an unknown number
        // gives an empty key.
        GrModel* root = m_document->graphicsModel();
        for (int i = 0; i < root->childCount(); ++i) {
            GrObject* child = root->child(i);
            if (child && child->mathItem() && child->mathItem()->GetItemName() == SimpleName(item))
                return child->repId();
        }
        return LYR::NodeKey();
    }
    GrObject* object(long item) const
    {
        // The same search as in objectKey(), but it returns the object itself, or null when the
        // number is unknown. Some callers use the result without a check, so they may ask only for
        // items that SetUp added.
        GrModel* root = m_document->graphicsModel();
        for (int i = 0; i < root->childCount(); ++i) {
            GrObject* child = root->child(i);
            if (child && child->mathItem() && child->mathItem()->GetItemName() == SimpleName(item))
                return child;
        }
        return nullptr;
    }

    // Selects the box's faces at z = 0 and z = 30. They are parallel and 30 apart, which is where
    // the "30 mm" in the tests comes from.
    void selectOpposite()
    {
        selection()->unselectAll(false);
        selection()->select({faceKey(*m_box, 17, gp_Pnt(5, 10, 0), 1), faceKey(*m_box, 17, gp_Pnt(5, 10, 30), 2)},
                            true);
    }
    // Waits up to 60 seconds for the computation to end, then lets the loop run a little longer
    // for the events that follow. It returns at once when nothing is being computed, so the
    // selection or unit change must come before the call.
    bool settle(ActionMeasureBase* tool)
    {
        const bool done = core_gltest::WaitFor([tool] { return !tool->isComputing(); }, 60000);
        QTest::qWait(30);
        return done;
    }
    // Gives each row as "name = value". A title has no value and ends after the equals sign, as in
    // "Frame = ", and the tests search for exactly that text. Without a tool or a model the list
    // is empty.
    QStringList rows() const
    {
        QStringList out;
        ActionMeasureBase* tool = current();
        MeasureModel* model = tool ? tool->resultModel() : nullptr;
        for (int row = 0; model && row < model->rowCount(); ++row)
            out << model->index(row, 0).data().toString() + QStringLiteral(" = ") + model->index(row, 1).data().toString();
        return out;
    }
    // Gives an empty object both when no reply has come and when the last one is not a JSON
    // object.
    QJsonObject lastReply() const
    {
        return m_replies.isEmpty() ? QJsonObject() : QJsonDocument::fromJson(m_replies.last().toUtf8()).object();
    }
    // Asks the scene for a redraw and gives it time to happen before reading the framebuffer,
    // since an earlier frame would not yet show a change just made. The image is null when the
    // viewport is of another type.
    QImage frame() const
    {
        m_scene->UpdateWindow(true);
        QTest::qWait(60);
        auto* widget = qobject_cast<LYR::QtLyrix::QtOpenGLWidget*>(m_view->viewport());
        return widget ? widget->grabFramebuffer() : QImage();
    }
    // Finds the boxes by their order in the panel's tool bar: 0 is the filter, 1 the length unit,
    // 2 the angle unit. A new box placed before them would shift these indexes. A missing tool bar
    // or box gives null.
    QComboBox* box(int index) const
    {
        auto* toolBar = m_info->findChild<QToolBar*>();
        if (!toolBar)
            return nullptr;
        QList<QComboBox*> boxes = toolBar->findChildren<QComboBox*>();
        return index < boxes.size() ? boxes[index] : nullptr;
    }
    // The action is known only by its visible text, so a changed label makes this return null.
    QAction* clipboardAction() const
    {
        auto* toolBar = m_info->findChild<QToolBar*>();
        for (QAction* action : toolBar ? toolBar->actions() : QList<QAction*>()) {
            if (action->text() == QStringLiteral("To clipboard"))
                return action;
        }
        return nullptr;
    }
    void screenshot(const char* name) const
    {
        // Without the variable, or with an empty one, no picture is written and the tests
        // otherwise run the same.
        const QByteArray dir = qgetenv("ZV_SCREENSHOT_DIR");
        if (dir.isEmpty())
            return;
        QDir().mkpath(QString::fromLocal8Bit(dir));
        m_window->grab().save(QString::fromLocal8Bit(dir) + QLatin1Char('/') + QLatin1String(name));
    }

    std::unique_ptr<QMainWindow> m_window;
    GrGraphicsViewEmbeded* m_view = nullptr;
    GrDocument* m_document = nullptr;
    GrGraphicsScene* m_scene = nullptr;
    QDockWidget* m_dock = nullptr;
    InfoDisplay* m_info = nullptr;
    SPtr<MbSolid> m_box;
    SPtr<MbSolid> m_cylinder;
    // Collects the replies from the end of SetUp on, oldest first, so a growing size proves that a
    // new reply was sent.
    QStringList m_replies;
};

// Rows with a value show their name whole in the first column; rows without one (titles, a group's
// lines) run across both columns, so that long titles do not push the values out of sight.
void expectNamesAndValuesShownWhole(const QTreeView& view)
{
    const QAbstractItemModel* model = view.model();
    ASSERT_NE(model, nullptr);
    for (int row = 0; row < model->rowCount(); ++row) {
        const QString name = model->index(row, 0).data().toString();
        const bool valued = !model->index(row, 1).data().toString().isEmpty();
        // A row must span both columns exactly when its value is empty. The width checks below
        // then differ: a name with a value must fit the first column, while for a spanning title
        // the column must stay under twice the width of "Matrix of moments", which shows that long
        // titles did not stretch it.
        EXPECT_EQ(view.isFirstColumnSpanned(row, QModelIndex()), !valued) << name.toStdString();
        if (valued)
            EXPECT_GE(view.columnWidth(0), view.fontMetrics().horizontalAdvance(name)) << name.toStdString();
        else
            EXPECT_LT(view.columnWidth(0), view.fontMetrics().horizontalAdvance(QStringLiteral("Matrix of moments")) * 2);
    }
}

TEST_F(MeasureToolsGLTest, MeasureTwoOppositeFacesShowsTheDistanceEverywhere)
{
    // Later counts are compared with this one, taken before the tool draws anything. A drawn
    // dimension must add more than 20 red pixels, and after the stop at most 2 more than at the
    // start are tolerated.
    const int baseline = redPixels(frame()); // the axis triad's X
    // A selection made before the start is not measured.
    selectOpposite();
    ActionMeasureBase* tool = start(kMeasure);
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(tool->processName(), QLatin1String(kMeasure));
    EXPECT_EQ(selection()->settings().filter().mode, SelectFilter::PrimitivesOnly);
    EXPECT_TRUE(rows().isEmpty());
    // Starting with no measured objects still sends the host a reply: it carries the tool's id and
    // an empty data object.
    EXPECT_EQ(lastReply().value(QStringLiteral("data")).toObject(), QJsonObject());
    EXPECT_EQ(lastReply().value(QStringLiteral("id")).toString(), QLatin1String(kMeasure));
    EXPECT_TRUE(m_dock->isVisible());
    QAction* toClipboard = clipboardAction();
    ASSERT_NE(toClipboard, nullptr);
    EXPECT_FALSE(toClipboard->isEnabled()) << "nothing to copy yet";

    selectOpposite();
    ASSERT_TRUE(settle(tool));
    EXPECT_TRUE(rows().contains(QStringLiteral("Minimum distance = 30 mm"))) << rows().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(lastReply().value(QStringLiteral("data")).toObject().value(QStringLiteral("Minimum distance")).toString(),
              QStringLiteral("30 mm"));
    EXPECT_GT(redPixels(frame()), baseline + 20) << "the dimension is drawn in red";
    screenshot("measure_tools.png");
    ASSERT_TRUE(toClipboard->isEnabled());
    toClipboard->trigger();
    EXPECT_TRUE(QGuiApplication::clipboard()->text().contains(QStringLiteral("Minimum distance: 30 mm\n")))
        << QGuiApplication::clipboard()->text().toStdString();

    // The unit boxes name their units whole, and the names column shows its texts whole.
    QComboBox* length = box(1);
    ASSERT_NE(length, nullptr);
    ASSERT_NE(box(2), nullptr);
    EXPECT_EQ(box(2)->itemText(0), QStringLiteral("Degrees")) << "as the values say \"deg\"";
    for (QComboBox* unit : {length, box(2)}) {
        for (int i = 0; i < unit->count(); ++i) {
            // Whatever room the panel gives: the least width a box takes holds its names.
            EXPECT_GE(unit->minimumWidth(), unit->fontMetrics().horizontalAdvance(unit->itemText(i)) + 20)
                << unit->itemText(i).toStdString();
        }
    }
    expectNamesAndValuesShownWhole(*tool->resultView());

    // Meters: recomputed from the stored objects, no new selection.
    const int replies = m_replies.size();
    // Entry 1 is meters, so the same 30 mm must now read 30 / 1000 = 0.03 m. The reply count was
    // taken just before, to show that the host hears of the new unit too.
    length->setCurrentIndex(1);
    ASSERT_TRUE(settle(tool));
    EXPECT_TRUE(rows().contains(QStringLiteral("Minimum distance = 0.03 m"))) << rows().join(QLatin1Char('|')).toStdString();
    EXPECT_GT(m_replies.size(), replies);
    EXPECT_GT(redPixels(frame()), baseline + 20) << "drawn again";

    // Stop through the command: everything the tool showed goes.
    start(kMeasure);
    EXPECT_EQ(current(), nullptr);
    EXPECT_TRUE(selection()->selectionList().empty());
    EXPECT_EQ(selection()->settings().filter().mode, SelectFilter::AllKeys);
    EXPECT_FALSE(m_dock->isVisible());
    EXPECT_LE(redPixels(frame()), baseline + 2) << "no dimension left behind";
    EXPECT_TRUE(m_scene->GetGraphicsScene()->GetTempObjsContainer()->IsEmpty());
}

// The dimension lies at what it measures: its lines stay within the measured box enlarged by a
// quarter of the measured length, whatever the part's size against the dimension's fixed sizes.
TEST_F(MeasureToolsGLTest, TheDimensionStaysAtTheMeasuredFaces)
{
    ActionMeasureBase* tool = start(kMeasure);
    ASSERT_NE(tool, nullptr);
    selectOpposite();
    ASSERT_TRUE(settle(tool));
    const std::shared_ptr<LYR::RenderContainer> drawn = m_scene->GetGraphicsScene()->GetTempObjsContainer();
    // This comes before the limits because an empty container has no lines whose position could be
    // judged.
    ASSERT_FALSE(drawn->IsEmpty());
    const MbCube box = drawn->GetBoundingBox(false);
    // The faces z = 0 and z = 30 of the 10 x 20 x 30 box.
    const double margin = 0.25 * 30.0;
    // With a margin of 7.5 the drawing may reach from -7.5 to 17.5 in x, to 27.5 in y and to 37.5
    // in z.
    EXPECT_GE(box.pmin.x, 0.0 - margin);
    EXPECT_GE(box.pmin.y, 0.0 - margin);
    EXPECT_GE(box.pmin.z, 0.0 - margin);
    EXPECT_LE(box.pmax.x, 10.0 + margin);
    EXPECT_LE(box.pmax.y, 20.0 + margin);
    EXPECT_LE(box.pmax.z, 30.0 + margin);
    start(kMeasure);
}

TEST_F(MeasureToolsGLTest, RadiusFilterShowsOnlyRadiusRows)
{
    auto* tool = dynamic_cast<ActionMeasure*>(start(kMeasure));
    ASSERT_NE(tool, nullptr);
    QComboBox* filter = box(0);
    ASSERT_NE(filter, nullptr);
    EXPECT_EQ(filter->count(), 5);
    // The filter is set before anything is selected, so the first computation already runs with
    // it.
    filter->setCurrentIndex(3);
    EXPECT_EQ(tool->filterKind(), int(Radius)) << "index 3 stores the radius kind";
    selection()->select(faceKey(*m_cylinder, 18, gp_Pnt(30, 5, 5), 3), true);
    ASSERT_TRUE(settle(tool));
    const QStringList shown = rows();
    // The loop below would pass on an empty list, so there must be at least one row for it to
    // prove anything.
    ASSERT_FALSE(shown.isEmpty());
    for (const QString& row : shown)
        EXPECT_TRUE(row.startsWith(QStringLiteral("Radius")) || row.startsWith(QStringLiteral("Diameter")))
            << row.toStdString();
}

TEST_F(MeasureToolsGLTest, HundredSelectionChangesLeaveOneSetOfDimensions)
{
    ActionMeasureBase* tool = start(kMeasure);
    ASSERT_NE(tool, nullptr);
    // Even steps clear the selection and odd ones select the two faces, without waiting for a
    // result. Requests thus overtake each other, and processEvents lets results already queued
    // arrive between the changes.
    for (int i = 0; i < 100; ++i) {
        if (i % 2)
            selectOpposite();
        else
            selection()->unselectAll(true);
        QCoreApplication::processEvents();
    }
    selectOpposite();
    ASSERT_TRUE(settle(tool));
    EXPECT_TRUE(rows().contains(QStringLiteral("Minimum distance = 30 mm")));
    const auto container = m_scene->GetGraphicsScene()->GetTempObjsContainer();
    EXPECT_GE(container->GetSize(), 1u);
    EXPECT_LE(container->GetSize(), 2u) << "only the latest update's dimensions";
    ASSERT_NE(tool->resultView(), nullptr);
    // The models are children of the view, so one left over from an earlier update would be found
    // here and raise the count above 1.
    EXPECT_EQ(tool->resultView()->findChildren<MeasureModel*>().size(), 1) << "earlier models are gone";
    EXPECT_EQ(tool->resultView()->model(), tool->resultModel());
}

TEST_F(MeasureToolsGLTest, AToolStackedAboveAndRemovedLeavesTheUsersModeToStop)
{
    const int baseline = redPixels(frame());
    ActionMeasureBase* tool = start(kMeasure);
    ASSERT_NE(tool, nullptr);
    selectOpposite();
    ASSERT_TRUE(settle(tool));
    QTreeView* firstView = tool->resultView();
    ASSERT_NE(firstView, nullptr);

    Plugins::ProcessManager::startProcess(Id("Test.Stacked"), [] { return new StackedTool; });
    // current() is null here, because the stacked tool is on top and is not a measuring tool.
    ASSERT_NE(current(), tool);
    Plugins::ProcessManager::stopCurrentProcess();
    ASSERT_EQ(current(), tool) << "the measure tool runs again";
    ASSERT_TRUE(settle(tool));
    ASSERT_NE(tool->resultView(), nullptr) << "a new view after the panel was cleared";
    EXPECT_TRUE(rows().contains(QStringLiteral("Minimum distance = 30 mm"))) << "showing the current results";
    EXPECT_EQ(selection()->settings().filter().mode, SelectFilter::PrimitivesOnly);

    Plugins::ProcessManager::stopCurrentProcess();
    EXPECT_EQ(current(), nullptr);
    // The tool has started twice by now. Had it taken the mode found at its second start for the
    // user's, PrimitivesOnly could be left behind here in place of AllKeys.
    EXPECT_EQ(selection()->settings().filter().mode, SelectFilter::AllKeys) << "the user's mode, not the tool's";
    EXPECT_LE(redPixels(frame()), baseline + 2);
}

TEST_F(MeasureToolsGLTest, ComponentSummaryCarriesTheObjectsNameAndReplacesMeasure)
{
    ASSERT_NE(start(kMeasure), nullptr);
    ActionMeasureBase* tool = start(kSummary);
    ASSERT_NE(tool, nullptr) << "Component Summary replaces Measure";
    EXPECT_EQ(tool->processName(), QLatin1String(kSummary));
    // The measure tool must be gone from the scene altogether, not waiting below the summary as it
    // does under a stacked tool.
    EXPECT_EQ(m_scene->GetActionExById(Id(kMeasure)), nullptr);
    EXPECT_EQ(selection()->settings().filter().mode, SelectFilter::ObjectsOnly);

    GrObject* assembly = object(19);
    ASSERT_NE(assembly, nullptr);
    assembly->setName(QStringLiteral("Frame"));
    selection()->select(SelectKey(assembly->repId()), true);
    ASSERT_TRUE(settle(tool));
    const QJsonArray objects =
        lastReply().value(QStringLiteral("data")).toObject().value(QStringLiteral("objects")).toArray();
    ASSERT_EQ(objects.size(), 1);
    EXPECT_EQ(objects[0].toObject().value(QStringLiteral("name")).toString(), QStringLiteral("Frame"));
    // The reply carries the bare number, while the table row checked next has the unit as well.
    // Both are the sum of two boxes of 6000.
    EXPECT_EQ(objects[0].toObject().value(QStringLiteral("Volume")).toString(), QStringLiteral("12000"));
    EXPECT_TRUE(rows().contains(QStringLiteral("Volume = 12000 mm^3"))) << rows().join(QLatin1Char('|')).toStdString();
    expectNamesAndValuesShownWhole(*tool->resultView());
    const QStringList masses = rows().filter(QStringLiteral("Mass = "));
    ASSERT_FALSE(masses.isEmpty());
    EXPECT_TRUE(masses.first().contains(QStringLiteral("(density "))) << masses.first().toStdString();
    // A solid is summarised under the word "Solid", whatever its name.
    selection()->select(SelectKey(object(17)->repId()), true);
    ASSERT_TRUE(settle(tool));
    EXPECT_TRUE(rows().contains(QStringLiteral("Frame = "))) << rows().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(rows().contains(QStringLiteral("Solid = ")));
    EXPECT_TRUE(rows().contains(QStringLiteral("Total information = ")));
    screenshot("measure_summary.png");

    // Clearing or replacing the document's model during a computation drops its result.
    const QStringList before = rows();
    // The first pass emits clearContents, the second rebuildAllReps with a null model. Each time a
    // fresh computation is started just before, so that there is one to drop.
    for (int replaced = 0; replaced < 2; ++replaced) {
        selection()->select(SelectKey(object(18)->repId()), true);
        if (replaced)
            emit m_document->rebuildAllReps(nullptr);
        else
            emit m_document->clearContents();
        EXPECT_FALSE(tool->isComputing());
        // The computation is already reported as ended, but a late result could still be on its
        // way. The wait gives it time to arrive before the rows are compared with the earlier
        // ones.
        QTest::qWait(300);
        EXPECT_EQ(rows(), before);
    }

    start(kSummary);
    EXPECT_EQ(current(), nullptr) << "the command toggles its tool off";
}

TEST_F(MeasureToolsGLTest, ThousandSolidSummaryRunsOffTheGuiThreadAndEndsOnStopOrNewSelection)
{
    ActionMeasureBase* tool = start(kSummary);
    ASSERT_NE(tool, nullptr);
    GrObject* big = object(20);
    ASSERT_NE(big, nullptr);
    int ticks = 0;
    QTimer timer;
    // The timer fires only while this thread's event loop runs. A summary computed on this thread
    // would hold the loop up, and the ticks counted during the wait show that it did not.
    QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
    timer.start(2);
    selection()->select(SelectKey(big->repId()), true);
    // Still computing right after select() returns, so the selection only started the work and did
    // not wait for it.
    EXPECT_TRUE(tool->isComputing());
    BusyManager* busy = ChildManager::instance()->busyManager();
    EXPECT_TRUE(busy->isWindowBusy(m_view)) << "the document's window counts as busy meanwhile";
    ASSERT_TRUE(settle(tool));
    EXPECT_FALSE(busy->isWindowBusy(m_view));
    timer.stop();
    EXPECT_GT(ticks, 0) << "the window's loop kept running";
    const double accuracy = tool->settings().accuracy;
    // The same summary is computed here on the test's own thread, with the tool's accuracy. The
    // two are compared as clipboard text, so the values, their order and their formatting must all
    // agree.
    const MeasureResultList inPlace =
        Measure::computeResults(createItemMeasures(big->mathItem(), MbMatrix3D(), big->name()), Summary, &accuracy);
    std::unique_ptr<MeasureModel> expected(MeasureReport(5, 0, 0).buildModel(inPlace));
    EXPECT_EQ(MeasureReport::clipboardText(tool->resultModel()), MeasureReport::clipboardText(expected.get()));
    // A thousand boxes of 6000 mm^3 each.
    EXPECT_TRUE(rows().contains(QStringLiteral("Volume = 6000000 mm^3")));

    // A new selection ends the running summary: only the latest result shows.
    selection()->select(SelectKey(object(17)->repId()), true);
    // The selection is cleared before its summary can be shown. The empty selection is the latest
    // request, so no rows may remain, not even those of the large assembly.
    selection()->unselectAll(true);
    ASSERT_TRUE(settle(tool));
    EXPECT_TRUE(rows().isEmpty());

    // Stop ends it at once and nothing arrives afterwards.
    selection()->select(SelectKey(big->repId()), true);
    EXPECT_TRUE(tool->isComputing());
    start(kSummary);
    EXPECT_EQ(current(), nullptr);
    EXPECT_FALSE(m_dock->isVisible());
    EXPECT_FALSE(busy->isBusy());
    // Gives a result finished at the moment of the stop time to arrive, so that a late delivery to
    // the stopped tool would happen within this test.
    QTest::qWait(200);
    EXPECT_TRUE(selection()->selectionList().empty());
}

} // namespace
