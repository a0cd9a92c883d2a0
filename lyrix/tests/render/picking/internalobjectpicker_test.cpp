// The object picker's back-end twin on a running engine: made from the feature's created
// record with its switches, following later switch changes, found from its essence's twin,
// reporting to the feature, and its slot freed when the feature goes.

#include "../../corelib/engine/engine_test_support.h"
#include "corelib/engine/lyr_abslyrixcomponent.h"
#include "corelib/nodes/lyr_essence.h"
#include "corelib/services/lyr_servicelocator.h"
#include "corelib/visual/lyr_lyrixengine.h"
#include "corelib/visual/lyr_objectpickerfeature.h"
#include "corelib/visual/lyr_pickeventobject.h"
#include "render/backend/lyr_internalessence.h"
#include "render/backend/lyr_nodemanagers.h"
#include "render/backend/lyr_nodemanagers_p.h"
#include "render/frontend/lyr_graphicsrenderer.h"
#include "render/geometry/lyr_geometryfunctors_p.h"
#include "render/picking/lyr_internalobjectpicker.h"
#include "render/picking/lyr_objectpickermanager_p.h"
#include "viewer/lyr_base_application.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace LYR;

// The essence and object-picker kinds as the graphics scene installs them.
class PickerComponent : public AbsLyrixComponent
{
public:
    // The component keeps references only, so the frames, renderer and managers must outlive the
    // engine that holds it.
    PickerComponent(lyr_test::GatedFrames& frames, AbsRenderer& renderer, NodeManagers& managers)
        : m_frames(frames), m_renderer(renderer), m_managers(managers)
    {
    }
    void OnInstalled() override
    {
        // Frames come from the test's own GatedFrames, so the engine advances only when Tick steps
        // them.
        GetServiceLocator()->RegisterService(ServiceLocator::FrameAdvanceService, &m_frames);
        // Both kinds are needed: the essence twin holds the link to its picker, and the picker
        // twin lands in the manager that Twin() searches.
        InstallInternalKind(Essence::GetStaticMetaObject(),
                            std::make_shared<RenderEntityFunctor>(&m_renderer, &m_managers));
        InstallInternalKind(ObjectPickerFeature::GetStaticMetaObject(),
                            std::make_shared<NodeFunctor<InternalObjectPicker, ObjectPickerManager>>(
                                m_managers.GetObjectPickerManager(), &m_renderer));
    }
    // No work is scheduled, so whatever the twins show comes from the records of the feature's
    // creation, changes and removal, or from direct calls.
    std::vector<std::shared_ptr<LyrixWork>> WorksToExecute(std::int64_t) override { return {}; }

private:
    lyr_test::GatedFrames& m_frames;
    AbsRenderer& m_renderer;
    NodeManagers& m_managers;
};

class InternalObjectPickerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_engine = std::make_unique<LyrixEngine>();
        // The kinds have to be installed before SetTopEssence, because twins are made by the
        // functors registered in OnInstalled.
        m_engine->ComponentInstallation(new PickerComponent(m_frames, m_renderer, m_managers));
        m_root = std::make_shared<Essence>();
        m_child = new Essence(m_root.get());
        m_picker = new ObjectPickerFeature();
        // Hover is switched on before the feature joins the scene, so it reaches the twin with the
        // created record and not as a later change.
        m_picker->SetHoverEnabled(true);
        m_child->AddFeature(m_picker);
        m_engine->SetTopEssence(m_root);
        Tick();
    }
    // The engine goes first, while the essences, managers, renderer and frames it works with still
    // exist.
    void TearDown() override { m_engine.reset(); }

    // The first delivery hands over what the test has posted, the step runs one frame on it, and
    // the second delivery brings the frame's own posts back to the features.
    void Tick()
    {
        BaseApplication::OnProcessSendPostedEvents();
        m_frames.Step();
        BaseApplication::OnProcessSendPostedEvents();
    }
    // The lookup goes by the feature's key, so m_picker must still be alive when this is called.
    // The result is null when no twin has that key.
    InternalObjectPicker* Twin() { return m_managers.GetObjectPickerManager()->Lookup(m_picker->GetUniqueKey()); }

    BaseApplication m_application;
    lyr_test::GatedFrames m_frames;
    GraphicsRenderer m_renderer;
    NodeManagers m_managers;
    std::unique_ptr<LyrixEngine> m_engine;
    std::shared_ptr<Essence> m_root;
    Essence* m_child = nullptr;
    ObjectPickerFeature* m_picker = nullptr;
};

TEST_F(InternalObjectPickerTest, TwinTakesTheSwitchesFollowsThemAndIsFoundFromItsEssence)
{
    InternalObjectPicker* twin = Twin();
    ASSERT_NE(twin, nullptr);
    EXPECT_TRUE(twin->IsHoverEnabled());
    EXPECT_FALSE(twin->IsDragEnabled());
    EXPECT_FALSE(twin->IsPressed());
    // The picker is reached a second way, through the twin of the essence that carries the
    // feature. The root has no picker feature, so its twin must answer null and not its child's
    // picker.
    const InternalEssence* essence = m_managers.GetEntityManager()->Lookup(m_child->GetUniqueKey());
    ASSERT_NE(essence, nullptr);
    EXPECT_EQ(essence->GetObjectPicker(), twin);
    EXPECT_EQ(m_managers.GetEntityManager()->Lookup(m_root->GetUniqueKey())->GetObjectPicker(), nullptr);

    // Two switches change in opposite directions before a single Tick, so both changes have to
    // arrive in the same frame without one hiding the other.
    m_picker->SetDragEnabled(true);
    m_picker->SetHoverEnabled(false);
    Tick();
    EXPECT_TRUE(twin->IsDragEnabled());
    EXPECT_FALSE(twin->IsHoverEnabled());

    m_child->RemoveFeature(m_picker);
    // The key is read before the delete, since afterwards there is no feature left to ask and the
    // lookup still needs it.
    const NodeKey key = m_picker->GetUniqueKey();
    delete m_picker;
    m_picker = nullptr;
    Tick();
    EXPECT_EQ(m_managers.GetObjectPickerManager()->Lookup(key), nullptr) << "the slot is freed";
    EXPECT_EQ(m_managers.GetObjectPickerManager()->GetCount(), 0u);
}

TEST_F(InternalObjectPickerTest, ReportsReachTheFeature)
{
    InternalObjectPicker* twin = Twin();
    ASSERT_NE(twin, nullptr);
    std::vector<std::string> seen;
    Object::Connect(m_picker, &ObjectPickerFeature::Pressed, m_picker,
                    [&](PickEventObject* e) { seen.push_back(e ? "pressed" : "pressed without event"); });
    Object::Connect(m_picker, &ObjectPickerFeature::Released, m_picker,
                    [&](PickEventObject*) { seen.push_back("released"); });
    Object::Connect(m_picker, &ObjectPickerFeature::Clicked, m_picker,
                    [&](PickEventObject*) { seen.push_back("clicked"); });
    Object::Connect(m_picker, &ObjectPickerFeature::Moved, m_picker,
                    [&](PickEventObject*) { seen.push_back("moved"); });
    Object::Connect(m_picker, &ObjectPickerFeature::Entered, m_picker, [&] { seen.push_back("entered"); });
    Object::Connect(m_picker, &ObjectPickerFeature::Exited, m_picker, [&] { seen.push_back("exited"); });
    // Counted apart from the names, because entering twice emits Entered twice but alters the
    // contains-mouse state once.
    int containsChanges = 0;
    Object::Connect(m_picker, &ObjectPickerFeature::ContainsMouseModified, m_picker,
                    [&](bool) { ++containsChanges; });

    // The twin's own pressed state changes within the call, while the feature's state is checked
    // only after a Tick has delivered the report.
    twin->OnPressed(std::make_shared<PickEventObject>());
    EXPECT_TRUE(twin->IsPressed());
    Tick();
    EXPECT_TRUE(m_picker->IsPressed());
    // No Tick separates these calls, so the reports wait together and must reach the feature in
    // the order in which they were made.
    twin->OnMoved(std::make_shared<PickEventObject>());
    twin->OnReleased(std::make_shared<PickEventObject>());
    EXPECT_FALSE(twin->IsPressed());
    twin->OnClicked(std::make_shared<PickEventObject>());
    twin->OnEntered();
    twin->OnEntered();
    twin->OnExited();
    Tick();
    EXPECT_EQ(seen, (std::vector<std::string>{"pressed", "moved", "released", "clicked", "entered", "entered",
                                              "exited"}));
    EXPECT_FALSE(m_picker->IsPressed());
    EXPECT_EQ(containsChanges, 2) << "two entries in a row change it once, the exit once";
}

} // namespace
