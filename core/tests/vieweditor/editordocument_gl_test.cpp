// The editor facade over a shown view whose scene built its segments: the selection signals
// before a deletion, segments hidden, colours by material count, and a saved model that keeps the
// edits.

#include "facade_fixture.h"

#include "vieweditor/gr_selectmanager.h"
#include "viewscene/gr_scenecontainers.h"

#include "corelib/nodes/lyr_scenesegment.h"
#include "rendering/lyr_material.h"
#include "rendering/lyr_scenecontent.h"

#include "zyn/attribute_kinds.h"
#include "zyn/exchange.h"

#include <string>

using namespace facade_test;

namespace {

// Every test starts with the sample model's graphic objects in a shown view but without segments.
// SetUp() calls only fill(), so a test that needs segments calls build() first, which waits for
// the scene's finishBuild signal.
class EditorDocumentGLTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp() keeps the test body from running.
        ASSERT_NE(qgetenv("DISPLAY"), QByteArray()) << "gl tests need an X display (run under Xvfb)";
        m_facade.fill();
    }

    // Puts one recorder in all three kinds, so a single deletion leaves three entries in m_calls.
    // The recorder deletes nothing itself.
    void recordUnits()
    {
        DeleteManager* manager = m_facade.editor->deleteManager();
        manager->registrate(IUnitDeletion::DeleteSceneSegments, &m_unit);
        manager->registrate(IUnitDeletion::DeleteDocumentItems, &m_unit);
        manager->registrate(IUnitDeletion::DeleteTreeItems, &m_unit);
    }

    Facade m_facade{false, true};
    std::vector<Call> m_calls;
    // Holds a reference to m_calls, so m_calls has to be declared before it and outlive it.
    RecordingUnit m_unit{m_calls};
};

} // namespace

TEST_F(EditorDocumentGLTest, DeleteSelectedNodesSignalsBeforeTheUnitsAndNothingWhenEmpty)
{
    recordUnits();
    SelectManager* selection = m_facade.editor->selectManager();
    std::vector<std::string> log;
    // Each entry carries the number of unit calls made so far. "changed:0" means no unit had run
    // yet, while a signal sent after all three would read "changed:3".
    QObject::connect(selection, &SelectManager::signalSelectionChanged, [&](bool) {
        log.push_back("changed:" + std::to_string(m_calls.size()));
    });
    QObject::connect(selection, &SelectManager::signalRedraw,
                     [&](bool) { log.push_back("redraw:" + std::to_string(m_calls.size())); });

    // With nothing selected, neither a signal nor a unit call may come.
    m_facade.editor->deleteSelectedNodes();
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(m_calls.empty());

    m_facade.build();
    // The log is not cleared after this call, so the exact comparison below also requires that
    // selecting by code emits neither signal.
    selection->select(SelectKey(m_facade.cylinder()->repId()), false);
    ASSERT_FALSE(selection->selectionList().empty());
    m_facade.editor->deleteSelectedNodes();
    EXPECT_EQ(log, (std::vector<std::string>{"changed:0", "redraw:0"}));
    // One call for each kind. The cylinder has left the tree although the recorder removed
    // nothing, and the assembly remains.
    EXPECT_EQ(m_calls.size(), 3u);
    EXPECT_EQ(m_facade.root()->childCount(), 1);
}

TEST_F(EditorDocumentGLTest, HidingASegmentHidesItAndLookupsOfUnknownIdsAnswerSafely)
{
    m_facade.build();
    GrObject* cylinder = m_facade.cylinder();
    // Segments are looked up by representation id, while the editor's calls below take the object
    // id.
    LYR::SceneSegment* segment = m_facade.scene->GetSceneContainers()->segment(cylinder->repId());
    ASSERT_NE(segment, nullptr);
    m_facade.editor->setObjectVisible(cylinder->id(), false);
    EXPECT_FALSE(segment->IsVisible());
    EXPECT_FALSE(m_facade.editor->isObjectVisible(cylinder->id()));
    // An id that belongs to no object counts as visible, has no object and yields an empty
    // material set.
    EXPECT_TRUE(m_facade.editor->isObjectVisible(999999));
    EXPECT_EQ(m_facade.editor->findObjectById(999999), nullptr);
    EXPECT_TRUE(m_facade.editor->objectMaterialById(999999).empty());
}

TEST_F(EditorDocumentGLTest, ColourGoesOnlyToASegmentWithOneMaterial)
{
    m_facade.build();
    GrObject* cylinder = m_facade.cylinder();
    const std::set<LYR::Material*> materials = m_facade.editor->objectMaterialById(cylinder->id());
    ASSERT_EQ(materials.size(), 1u);
    m_facade.editor->setObjectColor(cylinder->id(), LYR::Color(255, 0, 0, 128));
    LYR::Material* material = *materials.begin();
    EXPECT_EQ(material->GetDiffuse().GetRed(), 255);
    EXPECT_EQ(material->GetDiffuse().GetGreen(), 0);
    // The alpha byte ends up as a fraction: 128 / 255 is about 0.502, hence the tolerance.
    EXPECT_NEAR(material->GetOpacity(), 128.0 / 255.0, 1e-6);


    // An assembly of a red box and a blue cylinder has two materials: nothing changes.
    Facade two(false, true);
    auto* box = zyn::detail::MakeSolid(zyn::testkit::MakeBox());
    // Item colours keep red in the lowest byte, so 0x0000FF is red and 0xFF0000 is blue.
    box->SetColor(0x0000FFu);
    auto* cylinder2 = zyn::detail::MakeSolid(zyn::testkit::MakeCylinder());
    cylinder2->SetColor(0xFF0000u);
    auto* assembly = new MbAssembly();
    assembly->AddItem(*box);
    assembly->AddItem(*cylinder2);
    auto* model = new MbModel();
    // The assembly is the model's only item, so two.assembly() finds it as child 0. It holds the
    // solids directly, so the fixture's instance(), boxOf() and cylinder() do not fit this model.
    model->AddItem(*assembly, SimpleName(7));
    two.fill(model);
    two.build();
    const unsigned id = two.assembly()->id();
    const std::set<LYR::Material*> several = two.editor->objectMaterialById(id);
    ASSERT_EQ(several.size(), 2u);
    // Both loops walk the same set, so the values before and after line up material by material.
    std::vector<unsigned> before;
    for (LYR::Material* m : several)
        before.push_back(m->GetDiffuse().GetRgba());
    two.editor->setObjectColor(id, LYR::Color(0, 255, 0, 255));
    std::vector<unsigned> after;
    for (LYR::Material* m : several)
        after.push_back(m->GetDiffuse().GetRgba());
    EXPECT_EQ(before, after);
}

TEST_F(EditorDocumentGLTest, SavedModelKeepsDeletionVisibilityAndColour)
{
    Facade& f = m_facade;
    f.build();
    // Fetched before the deletion, because the indices shift: once the first instance is gone,
    // this box is found as boxOf(0).
    GrObject* box = f.boxOf(1);
    // The box stands for its instance, so the whole first instance leaves the assembly.
    f.editor->deleteManager()->deleteNodes({f.boxOf(0)}, true);
    f.editor->setObjectVisible(box->id(), false);
    f.editor->setObjectColor(f.cylinder()->id(), LYR::Color(255, 0, 0, 255));

    const std::string path = ::testing::TempDir() + "facade_round_trip.zyn";
    ASSERT_EQ(zyn::ExportIntoFile(*f.root()->model(), std::wstring(path.begin(), path.end())), cnv_Success);
    // This facade is not shown and only filled, so the checks below read what the file brought
    // back and not the state of any segment.
    Facade g;
    SPtr<MbModel> read(new MbModel());
    ASSERT_EQ(zyn::ImportFromFile(*read, std::wstring(path.begin(), path.end())), cnv_Success);
    g.fill(read.get());
    ASSERT_EQ(g.root()->childCount(), 2);
    ASSERT_EQ(g.assembly()->childCount(), 1);
    EXPECT_FALSE(g.boxOf(0)->isVisible());
    EXPECT_TRUE(g.cylinder()->isVisible());
    // Red sits in the low byte, so opaque red reads back as 255.
    EXPECT_EQ(g.cylinder()->mathItem()->GetColor(), 255u);
}

// No recorder is registered here, so the units the facade was set up with do the work.
TEST_F(EditorDocumentGLTest, TheSceneUnitDropsTheSegmentsOfDeletedObjects)
{
    Facade& f = m_facade;
    f.build();
    ISceneContainers* containers = f.scene->GetSceneContainers();
    // The ids are copied out first, since the cylinder must not be touched after its deletion.
    const LYR::NodeKey cylinder = dynamic_cast<GrCompositeObject*>(f.cylinder())->repId();
    const LYR::NodeKey assembly = dynamic_cast<GrCompositeObject*>(f.assembly())->repId();
    ASSERT_NE(containers->segment(cylinder), nullptr);
    f.editor->deleteManager()->deleteNodes({f.cylinder()}, true);
    EXPECT_EQ(containers->segment(cylinder), nullptr);
    EXPECT_NE(containers->segment(assembly), nullptr);

    LYR::SceneSegment* root = f.scene->GetSceneContent()->GetRootSegment();
    // An empty segment left behind is cleaned away; one with content stays.
    root->AddSegment(new LYR::SceneSegment(LYR::NodeKey(0x7E0000FFull), nullptr));
    // Counted with the empty segment already added, so one less means that only this segment was
    // removed.
    const int before = root->GetCountOfSegment();
    f.scene->cleanPresentation();
    EXPECT_EQ(root->GetCountOfSegment(), before - 1);
    EXPECT_NE(containers->segment(assembly), nullptr);

    // Clears the segments and the objects, but the root segment and the root object stay and can
    // still be asked for their counts.
    f.editor->deleteAllNodes();
    EXPECT_EQ(root->GetCountOfSegment(), 0);
    EXPECT_EQ(f.root()->childCount(), 0);
}
