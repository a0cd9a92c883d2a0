// The section-plane tool over a document's section-plane model: its host requests, the maths
// between placements and parameters, and its ribbon page in a test host.

#include "viewactions/gr_crosssection.h"

#include "stub_editor.h"

#include "services/gr_mainwindowinterface.h"
#include "viewdocument/gr_cuttingvisualmodel.h"
#include "viewdocument/gr_document.h"
#include "viewdocument/gr_model.h"
#include "viewdocument/mb_sectionplane.h"
#include "vieweditor/gr_ieditordocument.h"

#include "graphics/lyr_cuttingtool.h"
#include "graphics/lyr_rendercontainer.h"

#include "zyn/model.h"
#include "zyn/placement.h"

#include <qtitan/ribbonbar.h>
#include <qtitan/ribbonpage.h>

#include <QAction>
#include <QDoubleSpinBox>
#include <QJsonArray>
#include <QJsonObject>
#include <QListWidget>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <random>
#include <vector>

namespace {

// A host with just a ribbon. There is no document or view behind it, so a tool has to work from
// the editor it was constructed with.
class TestHost : public MainWindowInterface
{
public:
    IEditorDocument* editorDocument() override { return nullptr; }
    GrGraphicsView* currentView() override { return nullptr; }
    QString currentFileName() override { return QString(); }
    Qtitan::RibbonPage* addPage(const QString& title, bool makeCurrent) override
    {
        Qtitan::RibbonPage* page = bar.addPage(title);
        // The new page is appended, so the last index is the one to select.
        if (makeCurrent)
            bar.setCurrentPageIndex(bar.pageCount() - 1);
        return page;
    }
    void removePage(Qtitan::RibbonPage* page) override
    {
        bar.removePage(page);
        bar.setCurrentPageIndex(0);
    }
    void readSettings() override {}
    void openFile(const QString&) override {}
    void createDocument() override {}
    void show() override {}

    Qtitan::RibbonBar bar;
};

// Keeps the answers that would go to the host.
class RecordingCrossSection : public CrossSection
{
public:
    using CrossSection::CrossSection;
    std::vector<QJsonObject> replies;

protected:
    // Answers are kept in order instead of being sent. Tests read the newest with back() and
    // recognise a silent request by an unchanged count.
    void reply(const QJsonObject& answer) override { replies.push_back(answer); }
};

// Fields from more are copied first, then id and action overwrite their namesakes. A test that
// needs a foreign or missing id therefore has to edit the finished object.
QJsonObject request(const QString& action, const QJsonObject& more = {})
{
    QJsonObject r = more;
    r.insert(QStringLiteral("id"), QStringLiteral("ZynViewer.CrossSection"));
    r.insert(QStringLiteral("action"), action);
    return r;
}

// Taken by value, so the plane id is added to a copy. The result is meant to be passed on as the
// extra fields of request().
QJsonObject withId(qint64 id, QJsonObject more = {})
{
    more.insert(QStringLiteral("plane id"), id);
    return more;
}

// Whether two placements lie in one plane with one normal.
bool samePlane(const MbPlacement3D& a, const MbPlacement3D& b, double tolerance)
{
    const MbVector3D& na = a.GetAxisZ();
    const MbVector3D& nb = b.GetAxisZ();
    // The origins may lie anywhere in the plane, so just the part of their difference along the
    // normal counts. With normal (0, 0, 1), origins (0, 0, 0) and (5, 7, 0) give a gap of 0, while
    // (5, 7, 2) gives 2. Opposite normals count as different planes.
    const double gap = (b.GetOrigin() - a.GetOrigin()) * na;
    return std::fabs(na.x - nb.x) < tolerance && std::fabs(na.y - nb.y) < tolerance &&
           std::fabs(na.z - nb.z) < tolerance && std::fabs(gap) < tolerance;
}

// Wires a document with an empty kernel model to a cutting tool without a scene. Tests can then
// compare three places that have to agree: the section-plane model, the cutting tool and the
// attributes of the kernel model.
class CrossSectionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        editor.embedded = true;
        document.init();
        // The cutting model is tied to the tool before its pointer is fetched and before the read
        // is reported as finished.
        document.initCuttingModel(tool);
        model = document.getCuttingModel();
        document.graphicsModel()->setModel(new MbModel());
        // The slot is called by name through the meta-object. The assertion shows that the call
        // was made, not what the slot achieved.
        ASSERT_TRUE(QMetaObject::invokeMethod(&document, "finishReadFile", Q_ARG(bool, true)));
    }

    // Needs at least one recorded reply, since back() on an empty vector is undefined. The detour
    // over QVariant reads the id as a 64-bit integer; a refused add reads as -1.
    qint64 lastId(const RecordingCrossSection& section) const
    {
        return section.replies.back().value(QStringLiteral("plane id")).toVariant().toLongLong();
    }

    // Counts the planes stored as attributes in the kernel model, independently of the list that
    // the section-plane model keeps.
    std::size_t kernelPlanes() const
    {
        std::vector<MbAttribute*> attributes;
        document.graphicsModel()->model()->GetAttributes(attributes, 603, 601);
        return attributes.size();
    }

    // The order of these members matters: they are destroyed from the last to the first, so the
    // editor goes before its document, and the document before the cutting tool its model was
    // given.
    LYR::RenderContainer container;
    LYR::CuttingTool tool{container};
    GrDocument document;
    core_test::StubEditor editor{&document};
    GrCuttingVisualModel* model = nullptr;
};

TEST_F(CrossSectionTest, HostRequestsScript)
{
    RecordingCrossSection section(&editor, nullptr);
    // Checked before the first request, so the constructor alone must have done it.
    EXPECT_TRUE(tool.IsEnabled()) << "the tool switches cutting on";

    section.requestCommandJSON(request("get all ids"));
    ASSERT_EQ(section.replies.size(), 1u);
    // With no planes the answer is still sent, holding an empty array.
    EXPECT_EQ(section.replies.back(), (QJsonObject{{"all ids", QJsonArray()}}));

    section.requestCommandJSON(request("add plane"));
    const qint64 first = lastId(section);
    section.requestCommandJSON(request("add plane"));
    const qint64 second = lastId(section);
    // Real ids are positive, which keeps them apart from the -1 that stands for a failed add.
    ASSERT_GT(first, 0);
    ASSERT_GT(second, 0);
    section.requestCommandJSON(request("get all ids"));
    // The ids come in the order in which the planes were added.
    EXPECT_EQ(section.replies.back(), (QJsonObject{{"all ids", QJsonArray{first, second}}}));

    // The default plane: y = -30 with its normal along +Y, enabled and capped.
    section.requestCommandJSON(request("get parameters", withId(first)));
    QJsonObject parameters = section.replies.back().value("parameters").toObject();
    // The offset is the signed distance along the normal: (0, -30, 0) times (0, 1, 0) gives -30.
    // With angle 1 as azimuth and angle 2 as polar angle, 90 and 90 give the normal (0, 1, 0).
    EXPECT_NEAR(parameters.value("offset").toDouble(), -30.0, 1e-9);
    EXPECT_NEAR(parameters.value("angle 1").toDouble(), 90.0, 1e-9);
    EXPECT_NEAR(parameters.value("angle 2").toDouble(), 90.0, 1e-9);
    EXPECT_EQ(parameters.value("close"), QJsonValue(true));
    // The key is part of the exchange with the host and is spelled this way in requests as well as
    // in answers.
    EXPECT_EQ(parameters.value("reverce"), QJsonValue(false));
    // The two angles, the offset and the two flags; a further key in the answer would fail here.
    EXPECT_EQ(parameters.size(), 5);

    // Just one field is sent, so the checks below also show that fields left out of a request keep
    // their values.
    section.requestCommandJSON(request("change parameters", withId(first, {{"close", false}})));
    // Goes from the first plane to its id and back, which also checks that planeById() finds what
    // planeId() reports.
    const MbSectionPlane* plane = model->planeById(model->planes().front() ? model->planeId(model->planes().front()) : 0);
    ASSERT_TRUE(plane);
    EXPECT_FALSE(plane->isClosed());
    EXPECT_TRUE(plane->isEnabled());
    EXPECT_FALSE(plane->isReversed());
    EXPECT_NEAR(planeParameters(*plane).offset, -30.0, 1e-9);
    // The change has to reach the cutting tool as well as the model, or the picture would still
    // show a cap.
    EXPECT_FALSE(tool.IsClosedSectionPlane(model->planeId(plane)));

    // A mistyped value is refused whole: the reverse flag beside it is not taken either.
    const std::size_t answered = section.replies.size();
    section.requestCommandJSON(request("change parameters", withId(first, {{"offset", "12"}, {"reverce", true}})));
    EXPECT_NEAR(planeParameters(*plane).offset, -30.0, 1e-9);
    EXPECT_FALSE(plane->isReversed());

    // Unknown planes, other processes, a missing id and "enable" change nothing and answer nothing.
    section.requestCommandJSON(request("get parameters", withId(12345)));
    // The answer to a failed add must not be usable as a plane id.
    section.requestCommandJSON(request("remove plane", withId(-1)));
    QJsonObject other = request("remove plane", withId(first));
    // Differs from the tool's id in the case of one letter, so ids have to be compared
    // case-sensitively.
    other.insert("id", "ZynViewer.Crosssection");
    section.requestCommandJSON(other);
    other.remove("id");
    section.requestCommandJSON(other);
    // Switching cutting as a whole belongs to crossSectionEnableCommand(); here the false value
    // would show as a disabled tool.
    section.requestCommandJSON(request("enable", {{"value", false}}));
    section.requestCommandJSON(request("no such action"));
    EXPECT_EQ(section.replies.size(), answered);
    EXPECT_EQ(model->planes().size(), 2u);
    EXPECT_TRUE(tool.IsEnabled());

    section.requestCommandJSON(request("set current", withId(second)));
    // The id given to the host is the cutting tool's own plane id, so it can be used there after a
    // cast.
    EXPECT_TRUE(tool.IsEnabledInteractiveMode(static_cast<LYR::SectionPlaneId>(second)));
    // The plane removed is not the current one. The other keeps its id, so a host may go on using
    // the ids it holds.
    section.requestCommandJSON(request("remove plane", withId(first)));
    section.requestCommandJSON(request("get all ids"));
    EXPECT_EQ(section.replies.back(), (QJsonObject{{"all ids", QJsonArray{second}}}));
    // Two planes were added and one removed, so the attribute has to leave the kernel model too.
    EXPECT_EQ(kernelPlanes(), 1u);
}

TEST_F(CrossSectionTest, AddAnswersMinusOneWhenNothingIsAdded)
{
    RecordingCrossSection section(&editor, nullptr);
    // Four planes are accepted. The fifth request below still gets an answer, with -1 as its id,
    // and must leave no fifth attribute behind.
    for (int i = 0; i < 4; ++i)
        section.requestCommandJSON(request("add plane"));
    section.requestCommandJSON(request("add plane"));
    EXPECT_EQ(lastId(section), -1);
    EXPECT_EQ(kernelPlanes(), 4u);
}

TEST_F(CrossSectionTest, StopRunsTheBaseStopAndRestoresCutting)
{
    // Has to come before the tool is constructed, because the constructor switches cutting on.
    // Starting from off is what makes the restoring visible.
    tool.Enable(false);
    RecordingCrossSection section(&editor, nullptr);
    section.requestCommandJSON(request("add plane"));
    section.requestCommandJSON(request("set current", withId(lastId(section))));
    ASSERT_TRUE(tool.IsEnabled());
    // Connected before Stop(), as the signal is sent while it runs; a count of one rules out a
    // repeated base stop.
    QSignalSpy stopped(&section, &ActionBase::actionStop);
    section.Stop(true);
    EXPECT_EQ(stopped.count(), 1);
    EXPECT_FALSE(tool.IsEnabled());
    // The plane was made current above, so leaving the tool must also end its interactive mode.
    EXPECT_FALSE(tool.IsEnabledInteractiveMode(model->planeId(model->planes().front())));
    EXPECT_EQ(model->planes().size(), 1u) << "planes outlive the tool";
}

TEST(SectionPlaneMathsTest, ParametersAndPlacementsUndoEachOther)
{
    // The fixed seed gives the same planes on each run with the same library, so a reported plane
    // number can be reproduced.
    std::mt19937 random(20261217);
    std::uniform_real_distribution<double> coordinate(-500.0, 500.0);
    // Stays below 360, because a full turn would come back as 0 and fail the comparison.
    std::uniform_real_distribution<double> azimuth(0.0, 359.999);
    // Stays clear of 0 and 180, where the normal points along Z and the azimuth has no defined
    // value.
    std::uniform_real_distribution<double> polar(1.0, 179.0);
    for (int i = 0; i < 500; ++i) {
        MbVector3D normal(coordinate(random), coordinate(random), coordinate(random));
        // A vector this short gives no reliable direction, so the round is skipped.
        if (normal.Length() < 1e-3)
            continue;
        MbSectionPlane plane;
        plane.setPlacement(MbPlacement3D(MbCartPoint3D(coordinate(random), coordinate(random), coordinate(random)),
                                         normal, false));
        MbSectionPlane copy(plane);
        // From placement to parameters and back. Two angles and an offset can't hold the origin's
        // position within the plane or the turn about its normal, so samePlane() compares the
        // planes and not the placements.
        applyParameters(copy, planeParameters(plane));
        EXPECT_TRUE(samePlane(copy.placement(), plane.placement(), 1e-9)) << "plane " << i;

        // The other direction starts from parameters, and here the numbers themselves have to come
        // back.
        SectionPlaneParameters in;
        in.angle1 = azimuth(random);
        in.angle2 = polar(random);
        in.offset = coordinate(random);
        MbSectionPlane made;
        applyParameters(made, in);
        const SectionPlaneParameters out = planeParameters(made);
        EXPECT_NEAR(out.angle1, in.angle1, 1e-8);
        EXPECT_NEAR(out.angle2, in.angle2, 1e-8);
        EXPECT_NEAR(out.offset, in.offset, 1e-8);
    }
}

// Adds a ribbon to the model fixture. The host is a member, so it outlives the tool that each test
// creates locally and that holds a page on it.
class CrossSectionControlsTest : public CrossSectionTest
{
protected:
    TestHost host;
};

TEST_F(CrossSectionControlsTest, AddShowsTheNewPlaneCheckedAndCurrent)
{
    RecordingCrossSection section(&editor, &host);
    CrossSectionControls& controls = section.controls();
    ASSERT_TRUE(controls.page());
    EXPECT_EQ(host.bar.page(host.bar.pageCount() - 1), controls.page());
    EXPECT_EQ(controls.page()->contextColor(), Qtitan::RibbonPage::ContextColorCyan);
    EXPECT_FALSE(controls.offsetBox()->isEnabled()) << "no plane yet";

    // This first plane is there so that the second gets row 1; with a single plane a list stuck at
    // row 0 would pass unnoticed.
    ASSERT_TRUE(section.addSectionPlane());
    const MbSectionPlane* added = section.addSectionPlane();
    ASSERT_TRUE(added);
    QListWidget* list = controls.planeList();
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->currentRow(), 1);
    EXPECT_EQ(list->item(1)->checkState(), Qt::Checked);
    EXPECT_EQ(controls.currentPlane(), added);
    // The list's current row and the cutting tool's interactive plane have to name the same plane.
    EXPECT_TRUE(tool.IsEnabledInteractiveMode(model->planeId(added)));
    EXPECT_DOUBLE_EQ(controls.offsetBox()->value(), -30.0);
    EXPECT_DOUBLE_EQ(controls.angle1Box()->value(), 90.0);
    EXPECT_DOUBLE_EQ(controls.angle2Box()->value(), 90.0);
    EXPECT_TRUE(controls.closedAction()->isChecked());
    EXPECT_FALSE(controls.reversedAction()->isChecked());

    // Moving a box moves the current plane.
    controls.offsetBox()->setValue(12.5);
    // Read through the pointer obtained before the edit, so a change has to keep the plane object
    // in place.
    EXPECT_NEAR(planeParameters(*added).offset, 12.5, 1e-9);

    // Counted before Stop() and compared as a difference, so the check doesn't depend on how many
    // pages the ribbon holds otherwise.
    const int pages = host.bar.pageCount();
    section.Stop(true);
    EXPECT_EQ(host.bar.pageCount(), pages - 1);
}

TEST_F(CrossSectionControlsTest, SelectingAPlaneLeavesItWhereItIs)
{
    RecordingCrossSection section(&editor, &host);
    // The long decimals would expose a rounded box value being written back into the plane, and
    // two of the offsets lie outside the range of -6000 to 6000.
    const struct {
        double angle1;
        double angle2;
        double offset;
    } places[] = {{359.567, 45.0, 10.0}, {30.0, 60.0, 7000.25}, {12.3456, 77.7777, -6543.21}};
    std::vector<MbPlacement3D> placements;
    for (const auto& place : places) {
        const MbSectionPlane* plane = section.addSectionPlane();
        ASSERT_TRUE(plane);
        section.requestCommandJSON(request("change parameters", withId(model->planeId(plane),
                                                                       {{"angle 1", place.angle1},
                                                                        {"angle 2", place.angle2},
                                                                        {"offset", place.offset}})));
        // A host's offset stops at the offset box's range; a file may bring a plane further out.
        const double beyond = place.offset - std::clamp(place.offset, -6000.0, 6000.0);
        // For 7000.25 the request stops at 6000 and 1000.25 remains; for -6543.21 the remainder is
        // -543.21. The first place is within the range and needs no move.
        if (beyond != 0.0) {
            MbSectionPlane further(*plane);
            MbPlacement3D moved = plane->placement();
            // The axis has unit length, so this moves the plane by exactly the remainder along its
            // normal and leaves its angles alone.
            moved.Move(moved.GetAxisZ() * beyond);
            further.setPlacement(moved);
            model->modify(plane, further);
        }
        // Taken after the move, so this is the exact state that selecting must preserve.
        placements.push_back(plane->placement());
    }
    // Adding and moving planes modifies the document, so the flag is cleared to let just the
    // selections below set it.
    document.setModified(false);
    QListWidget* list = section.controls().planeList();
    // The last plane added is current at first, so the opening step to row 0 is a real change.
    // Coming back to row 0 shows whether the visits to the others altered it.
    for (int row : {0, 1, 2, 0}) {
        list->setCurrentRow(row);
        EXPECT_NEAR(section.controls().offsetBox()->value(), places[row].offset, 0.01);
    }
    // A tolerance of 0 is intended: even a rounding difference from the boxes would mean that
    // selecting had rewritten the plane.
    for (std::size_t i = 0; i < placements.size(); ++i)
        EXPECT_TRUE(model->planes()[i]->placement().IsSame(placements[i], 0.0)) << "plane " << i;
    EXPECT_FALSE(document.isModified());
}

TEST_F(CrossSectionControlsTest, UncheckingTakesAPlaneOutOfCuttingButKeepsIt)
{
    RecordingCrossSection section(&editor, &host);
    const MbSectionPlane* plane = section.addSectionPlane();
    ASSERT_TRUE(plane);
    QListWidgetItem* item = section.controls().planeList()->item(0);
    // Changing the check state in code sends the same itemChanged signal as a click, so the tool
    // reacts before the next line.
    item->setCheckState(Qt::Unchecked);
    EXPECT_FALSE(tool.IsEnabled(model->planeId(plane)));
    EXPECT_FALSE(plane->isEnabled());
    // Unchecking disables the plane in the cutting tool and in the model but leaves its kernel
    // attribute.
    EXPECT_EQ(kernelPlanes(), 1u);
    item->setCheckState(Qt::Checked);
    EXPECT_TRUE(tool.IsEnabled(model->planeId(plane)));

    // A rename is no change of the plane.
    document.setModified(false);
    // A new text sends the same itemChanged signal as a new check state, so the handler has to
    // tell the two apart.
    item->setText(QStringLiteral("front cut"));
    EXPECT_FALSE(document.isModified());
}

TEST_F(CrossSectionControlsTest, RemovalRefillsTheListEvenWhenTheItemIsNotSelected)
{
    RecordingCrossSection section(&editor, &host);
    ASSERT_TRUE(section.addSectionPlane());
    const MbSectionPlane* second = section.addSectionPlane();
    ASSERT_TRUE(second);
    QListWidget* list = section.controls().planeList();
    // This drops the selection but leaves the current item, so removal has to go by the current
    // plane and not by what is selected.
    list->clearSelection();
    ASSERT_EQ(section.controls().currentPlane(), second);
    section.controls().removeCurrentPlane();
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(model->planes().size(), 1u);
    // The remaining plane becomes current, which lets the next removal work without a new
    // selection.
    EXPECT_EQ(section.controls().currentPlane(), model->planes().front());
    // Removing the last plane leads back to the starting state, with no current plane and the
    // boxes disabled.
    section.controls().removeCurrentPlane();
    EXPECT_EQ(list->count(), 0);
    EXPECT_EQ(section.controls().currentPlane(), nullptr);
    EXPECT_FALSE(section.controls().offsetBox()->isEnabled());
}

} // namespace
