// Ray picking: the ray through a window pixel, the triangles a run finds against a
// double-precision brute force, and what pickers hear on a running engine when mouse events
// reach the scene and the work runs.

#include "../../corelib/engine/engine_test_support.h"
#include "../../corelib/thread/thread_test_util.h"
#include "corelib/engine/lyr_abslyrixcomponent.h"
#include "corelib/kernel/lyr_event.h"
#include "corelib/nodes/lyr_essence.h"
#include "corelib/nodes/lyr_scenemodification.h"
#include "corelib/nodes/lyr_transform.h"
#include "corelib/services/lyr_eventfilterservice.h"
#include "corelib/services/lyr_servicelocator.h"
#include "corelib/thread/lyr_threadpool.h"
#include "corelib/visual/lyr_lyrixengine.h"
#include "corelib/visual/lyr_objectpickerfeature.h"
#include "corelib/visual/lyr_pickeventobject.h"
#include "graphics/lyr_camera.h"
#include "graphics/lyr_viewport.h"
#include "render/backend/lyr_internalessence.h"
#include "render/backend/lyr_nodemanagers.h"
#include "render/backend/lyr_nodemanagers_p.h"
#include "render/backend/lyr_rendersettingsimpl.h"
#include "render/backend/lyr_renderworks.h"
#include "render/frontend/lyr_graphicsrenderer.h"
#include "render/geometry/lyr_geometry.h"
#include "render/geometry/lyr_geometrybuffer.h"
#include "render/geometry/lyr_geometryfunctors_p.h"
#include "render/geometry/lyr_geometryrep.h"
#include "render/geometry/lyr_internalgeometrybuffer.h"
#include "render/picking/lyr_collisiongatherer.h"
#include "render/picking/lyr_internalobjectpicker.h"
#include "render/picking/lyr_objectpickermanager_p.h"
#include "viewer/lyr_base_application.h"

#include <zyn/matrix.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <future>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

namespace {

using namespace LYR;

// ---- The ray through a pixel -------------------------------------------------------------------

// The projections as glOrtho and glFrustum build them, in the row-vector layout.
MbMatrix3D Ortho(double l, double r, double b, double t, double n, double f)
{
    // Only the scale and the bottom row are set, which relies on a new matrix being the identity.
    // With n 1 and f 100, a point at z -1 gives 2/99 - 101/99 = -1, and one at z -100 gives 200/99
    // - 101/99 = 1.
    MbMatrix3D m;
    m.SetEl(0, 0, 2.0 / (r - l));
    m.SetEl(1, 1, 2.0 / (t - b));
    m.SetEl(2, 2, -2.0 / (f - n));
    m.SetEl(3, 0, -(r + l) / (r - l));
    m.SetEl(3, 1, -(t + b) / (t - b));
    m.SetEl(3, 2, -(f + n) / (f - n));
    return m;
}

MbMatrix3D Frustum(double l, double r, double b, double t, double n, double f)
{
    MbMatrix3D m;
    m.SetEl(0, 0, 2.0 * n / (r - l));
    m.SetEl(1, 1, 2.0 * n / (t - b));
    m.SetEl(2, 0, (r + l) / (r - l));
    m.SetEl(2, 1, (t + b) / (t - b));
    m.SetEl(2, 2, -(f + n) / (f - n));
    // This makes w equal to -z, the distance ahead of the eye, and the zero at (3, 3) takes out
    // the identity's 1. With n 1 and f 100, z -100 gives (10100 - 200) / 99 = 100 over w 100,
    // which is depth 1.
    m.SetEl(2, 3, -1.0);
    m.SetEl(3, 2, -2.0 * f * n / (f - n));
    m.SetEl(3, 3, 0.0);
    return m;
}

void ExpectPoint(const MbCartPoint3D& p, double x, double y, double z, double tolerance = 1e-9)
{
    EXPECT_NEAR(p.x, x, tolerance);
    EXPECT_NEAR(p.y, y, tolerance);
    EXPECT_NEAR(p.z, z, tolerance);
}

TEST(WindowRayTest, PixelsOfAKnownCamera)
{
    // The eye at (0, 0, 10) looking at the origin; a 400 x 300 window shows x in [-2, 2] and
    // y in [-1.5, 1.5], from 1 to 100 ahead of the eye.
    const Camera camera(MbCartPoint3D(0, 0, 10), MbCartPoint3D(0, 0, 0), MbVector3D(0, 1, 0));
    const MbMatrix3D ortho = Ortho(-2, 2, -1.5, 1.5, 1, 100);
    struct Row {
        const char* m_what;
        double m_px, m_py;
        double m_x, m_y;
    };
    // Pixel y runs downwards and view y upwards. For pixel (100, 75), x is 2 * 100 / 400 - 1 =
    // -0.5 of the half width 2, so -1, and y is 1 - 2 * 75 / 300 = 0.5 of the half height 1.5, so
    // 0.75.
    const std::vector<Row> rows = {
        {"centre: straight at the target", 200, 150, 0, 0},  {"top left corner (y flipped)", 0, 0, -2, 1.5},
        {"bottom right corner", 400, 300, 2, -1.5},          {"top right corner", 400, 0, 2, 1.5},
        {"a quarter in, a quarter down", 100, 75, -1, 0.75},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.m_what);
        Ray3D ray;
        ASSERT_TRUE(lyr_WindowRay(camera.GetModelViewMatrix(), ortho, 400, 300, row.m_px, row.m_py, ray));
        // The eye is at z 10 and the near plane 1 ahead of it, so rays start at z 9. The far plane
        // lies at z -90, which makes the length 99.
        ExpectPoint(ray.GetOrigin(), row.m_x, row.m_y, 9);
        const MbVector3D d = ray.GetDirection();
        ExpectPoint(MbCartPoint3D(d.x, d.y, d.z), 0, 0, -1);
        EXPECT_NEAR(ray.GetDistance(), 99, 1e-9);
    }

    // In perspective every ray leaves the near plane and heads away from the eye.
    const MbMatrix3D perspective = Frustum(-0.4, 0.4, -0.3, 0.3, 1, 100);
    Ray3D centre;
    ASSERT_TRUE(lyr_WindowRay(camera.GetModelViewMatrix(), perspective, 400, 300, 200, 150, centre));
    ExpectPoint(centre.GetOrigin(), 0, 0, 9);
    EXPECT_NEAR(centre.GetDirection().z, -1, 1e-9);
    EXPECT_NEAR(centre.GetDistance(), 99, 1e-6);
    Ray3D corner;
    ASSERT_TRUE(lyr_WindowRay(camera.GetModelViewMatrix(), perspective, 400, 300, 0, 0, corner));
    // The window's corner on the near plane is (-0.4, 0.3) at distance 1 from the eye, so the
    // offset from the eye, (-0.4, 0.3, -1), is also the ray's direction before it is scaled to
    // length 1.
    ExpectPoint(corner.GetOrigin(), -0.4, 0.3, 9);
    const MbVector3D towards(-0.4, 0.3, -1);
    const MbVector3D d = corner.GetDirection();
    ExpectPoint(MbCartPoint3D(d.x, d.y, d.z), towards.x / towards.Length(), towards.y / towards.Length(),
                towards.z / towards.Length());
    EXPECT_NEAR(d.Length(), 1, 1e-12);
}

TEST(WindowRayTest, NoRayFromAWindowWithoutPixelsOrASingularView)
{
    const Camera camera(MbCartPoint3D(0, 0, 10), MbCartPoint3D(0, 0, 0), MbVector3D(0, 1, 0));
    const MbMatrix3D ortho = Ortho(-2, 2, -1.5, 1.5, 1, 100);
    MbMatrix3D flat = ortho;
    flat.SetEl(2, 2, 0.0); // every depth the same: no inverse
    flat.SetEl(3, 2, 0.0);
    MbMatrix3D zero = ortho;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            zero.SetEl(i, j, 0.0);
    struct Row {
        const char* m_what;
        MbMatrix3D m_projection;
        int m_width, m_height;
    };
    // The negative size has both sides below zero, so their product is a positive 12, and a check
    // of the area alone would let it through.
    const std::vector<Row> rows = {
        {"no width", ortho, 0, 300},         {"no height", ortho, 400, 0},        {"negative size", ortho, -4, -3},
        {"flat projection", flat, 400, 300}, {"zero projection", zero, 400, 300},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.m_what);
        // The ray starts with recognisable values, because a failed call must leave the caller's
        // ray as it was and not half written.
        const Ray3D untouched(MbCartPoint3D(1, 2, 3), MbVector3D(0, 1, 0), 7);
        Ray3D ray = untouched;
        EXPECT_FALSE(
            lyr_WindowRay(camera.GetModelViewMatrix(), row.m_projection, row.m_width, row.m_height, 10, 10, ray));
        ExpectPoint(ray.GetOrigin(), 1, 2, 3);
        EXPECT_EQ(ray.GetDistance(), 7);
    }
}

TEST(WindowRayTest, APointWithNoWeightIsTakenAsItIs)
{
    // An inverse whose fourth column gives w = (z + 1) / 2: the near point comes out with w 0
    // and keeps its coordinates, the far one is divided by 1.
    MbMatrix3D inverse;
    inverse.SetEl(2, 3, 0.5);
    inverse.SetEl(3, 3, 0.5);
    MbMatrix3D projection;
    // The projection is obtained by inverting the wanted inverse. With the identity as view,
    // inverting the product inside lyr_WindowRay leads back to the matrix set up above.
    ASSERT_TRUE(inverse.Div(projection));
    Ray3D ray;
    // Pixel (300, 75) is (0.5, 0.5) in the unit view. At z -1 the weight is (-1 + 1) / 2 = 0 and
    // the point stays (0.5, 0.5, -1). At z 1 the weight is 1, so the far point is (0.5, 0.5, 1)
    // and the length 2.
    ASSERT_TRUE(lyr_WindowRay(MbMatrix3D(), projection, 400, 300, 300, 75, ray));
    ExpectPoint(ray.GetOrigin(), 0.5, 0.5, -1, 1e-12);
    const MbVector3D d = ray.GetDirection();
    ExpectPoint(MbCartPoint3D(d.x, d.y, d.z), 0, 0, 1, 1e-12);
    EXPECT_NEAR(ray.GetDistance(), 2, 1e-12);
}

// ---- A running engine ----------------------------------------------------------------------

// The kinds the graphics scene installs for essences, placements and pickers, with the
// renderer's pick filter on the engine's event filters. Ticks render nothing, so the filter
// keeps what it collects until the work runs.
class PickingComponent : public AbsLyrixComponent
{
public:
    // All four are kept by reference and used again while the engine is taken down, so they must
    // outlive it.
    PickingComponent(lyr_test::GatedFrames& frames, GraphicsRenderer& renderer, NodeManagers& managers,
                     Object& source)
        : m_frames(frames), m_renderer(renderer), m_managers(managers), m_source(source)
    {
    }
    void OnInstalled() override
    {
        ServiceLocator* locator = GetServiceLocator();
        locator->RegisterService(ServiceLocator::FrameAdvanceService, &m_frames);
        InstallInternalKind(Essence::GetStaticMetaObject(),
                            std::make_shared<RenderEntityFunctor>(&m_renderer, &m_managers));
        InstallInternalKind(Transform::GetStaticMetaObject(),
                            std::make_shared<NodeFunctor<InternalTransform, TransformManager>>(
                                m_managers.GetTransformManager(), &m_renderer));
        InstallInternalKind(ObjectPickerFeature::GetStaticMetaObject(),
                            std::make_shared<NodeFunctor<InternalObjectPicker, ObjectPickerManager>>(
                                m_managers.GetObjectPickerManager(), &m_renderer));
        // The service watches the source object, and the renderer's pick filter hangs on the
        // service. This is how a mouse event sent to m_source ends up waiting for the pick work.
        locator->GetEventFilterService()->Initialize(&m_source);
        m_renderer.RegisterPickEventFilter(locator->GetEventFilterService());
    }
    void OnUninstalled() override
    {
        ServiceLocator* locator = GetServiceLocator();
        // Taken down in the reverse order of OnInstalled: the renderer's filter leaves the service
        // before the service lets go of the source.
        m_renderer.UnregisterPickEventFilter(locator->GetEventFilterService());
        locator->GetEventFilterService()->ShutDown(&m_source);
    }
    // Only what RunOnce asked for, in the next frame.
    std::vector<std::shared_ptr<LyrixWork>> WorksToExecute(std::int64_t) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The exchange empties the list while handing it over, so a work asked for once runs in
        // one frame and not in every later one.
        return std::exchange(m_once, {});
    }
    void RunOnce(const std::shared_ptr<LyrixWork>& work)
    {
        // The lock keeps a work added by the test apart from the engine's taking of the list.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_once.push_back(work);
    }

private:
    std::mutex m_mutex;
    std::vector<std::shared_ptr<LyrixWork>> m_once;
    lyr_test::GatedFrames& m_frames;
    GraphicsRenderer& m_renderer;
    NodeManagers& m_managers;
    Object& m_source;
};

// What the picker features emitted, in order ("A pressed"), and copies of the events they carried.
struct Heard {
    // A name is stored for each signal but an event only when the signal carried one, so m_events
    // can be shorter than m_names.
    std::vector<std::string> m_names;
    std::vector<std::shared_ptr<PickEventObject>> m_events;
};

class RayPickingTest : public ::testing::Test
{
protected:
    // Without a context the viewport's projection is the identity: the default camera (eye at
    // z 1 looking down -z) sees x and y in [-1, 1], and rays run from z 0 to z 2.
    static constexpr int kWidth = 400;
    // With a view two units wide and high, one pixel covers 2 / 400 = 0.005 in x and 2 / 300,
    // about 0.0067, in y.
    static constexpr int kHeight = 300;

    void SetUp() override
    {
        // The renderer must use the same managers that the installed functors fill. Otherwise the
        // pick work would search tables without the scene's twins.
        m_renderer.SetNodeManagers(&m_managers);
        m_renderer.GetViewport()->SetSizeViewport(kWidth, kHeight, false);
        // The work is the renderer's own, so it sees the events the renderer's filter collects. It
        // is kept by its concrete type because the tests set its root and ask for its current
        // picker.
        m_work = std::dynamic_pointer_cast<PickLimitingVolumeWork>(m_renderer.GetRayPickWork());
        ASSERT_NE(m_work, nullptr);
        m_engine = std::make_unique<LyrixEngine>();
        m_component = new PickingComponent(m_frames, m_renderer, m_managers, m_source);
        m_engine->ComponentInstallation(m_component);
        // The root is not handed to the engine yet. Tests first hang their essences under it and
        // then call Start.
        m_root = std::make_shared<Essence>();
    }
    void TearDown() override { m_engine.reset(); }

    // The order is fixed: the twins exist only after the Tick, the pick work needs the root's
    // twin, and the world matrices are written into twins. Essences must be added before this
    // call, and triangles given after it.
    void Start()
    {
        m_engine->SetTopEssence(m_root);
        Tick();
        m_work->SetRoot(Twin(m_root.get()));
        PlaceWorld();
    }
    void Tick()
    {
        BaseApplication::OnProcessSendPostedEvents();
        m_frames.Step();
        BaseApplication::OnProcessSendPostedEvents();
    }
    // World matrices from the placements, as the world-transform work would make them in a
    // rendering tick (the engine is parked between ticks).
    void PlaceWorld()
    {
        UpdateWorldTransformWork world;
        world.SetRoot(Twin(m_root.get()));
        world.Run();
    }
    // This finds nothing for an essence the engine has not yet taken up in a Tick.
    InternalEssence* Twin(const Essence* essence) const
    {
        return m_managers.GetEntityManager()->Lookup(essence->GetUniqueKey());
    }
    // The work remembers its current picker as a handle and not as a key, so the tests compare
    // handles. No current picker is the handle 0.
    Handle PickerHandle(const ObjectPickerFeature* picker) const
    {
        return m_managers.GetObjectPickerManager()->LookupHandle(picker->GetUniqueKey());
    }

    // An essence under `parent` with an optional placement and picker; its triangles are given
    // to its twin after the next tick.
    Essence* AddEssence(Essence* parent, ObjectPickerFeature** picker, const MbMatrix3D* placement = nullptr)
    {
        auto* essence = new Essence(parent);
        if (placement) {
            auto* transform = new Transform();
            transform->SetMatrix(*placement);
            essence->AddFeature(transform);
        }
        // A null picker argument means that the essence gets none. Otherwise the new feature is
        // handed back through it for listening and for its switches.
        if (picker) {
            *picker = new ObjectPickerFeature();
            essence->AddFeature(*picker);
        }
        return essence;
    }

    // Non-indexed float triangles as the back end keeps a mesh, attached to the essence's twin.
    void GiveTriangles(const Essence* essence, const std::vector<float>& xyz)
    {
        // The mesh is built from the bottom up, because each record names the key of the part
        // below it: buffer, position attribute, geometry, representation. Only the
        // representation's key is attached to the essence's twin, and the rest is found from
        // there.
        GeometryBufferData buffer;
        buffer.m_data = xyz;
        const NodeKey bufferKey = AddGeometryTwin(*m_managers.GetGeometryBufferManager(), buffer, true);
        GeometryTraitsData positions;
        positions.m_bufferKey = bufferKey;
        positions.m_name = GeometryTraits::GetDefaultPositionName();
        positions.m_vertexSize = 3;
        // The stride is given in floats: tightly packed corners lie 3 apart. A quad has 18 floats,
        // hence 6 vertices and 2 triangles.
        positions.m_byteStride = 3;
        positions.m_count = static_cast<unsigned>(xyz.size() / 3);
        BasicGeometryData geometry;
        geometry.m_attributeKeys = {AddGeometryTwin(*m_managers.GetAttributeManager(), positions)};
        GeometryRepData rep;
        rep.m_geometryKey = AddGeometryTwin(*m_managers.GetBasicGeometryManager(), geometry);
        const NodeKey repKey = AddGeometryTwin(*m_managers.GetGeometryRepManager(), rep, true);
        InternalEssence* twin = Twin(essence);
        // A failed assertion here leaves only this helper and not the test that called it, so the
        // test would go on with an essence that has no mesh.
        ASSERT_NE(twin, nullptr);
        twin->AddComponent(repKey, &GeometryRep::GetStaticMetaObject());
    }
    // Two triangles over [x0, x1] x [y0, y1] at height z, split along the rising diagonal.
    static std::vector<float> Quad(float x0, float y0, float x1, float y1, float z)
    {
        // The first triangle lies below the diagonal and the second above it. A ray exactly on the
        // diagonal could meet both and be reported twice, so tests aim away from it.
        return {x0, y0, z, x1, y0, z, x1, y1, z, x0, y0, z, x1, y1, z, x0, y1, z};
    }

    // The window pixel over the point (x, y) of the view.
    static IntPoint Pixel(double x, double y)
    {
        // Rounded to the nearest pixel, with y turned over: the point (-0.75, 0.5) becomes 0.25 *
        // 200 = 50 and 300 - 1.5 * 150 = 75. A point between pixels is therefore picked slightly
        // off its place.
        return IntPoint(static_cast<int>(std::lround((x + 1) * kWidth / 2)),
                        static_cast<int>(std::lround(kHeight - (y + 1) * kHeight / 2)));
    }
    void Send(ProcessEvent::EventType type, double x, double y)
    {
        MouseEvent event(type);
        event.SetWindowPos(Pixel(x, y));
        // The event passes through the source's filters during this call, but no ray is cast for
        // it until the work runs.
        BaseApplication::OnProcessSendEvent(&m_source, &event);
    }
    // Runs the work, then lets the reports reach the features.
    void RunAndDeliver()
    {
        // The run makes its reports in the back end, and the features emit nothing before the
        // Tick, so expectations on signals belong after both.
        m_work->Run();
        Tick();
    }

    void Listen(ObjectPickerFeature* picker, const std::string& name, Heard& heard)
    {
        // The names are captured by value and heard by reference. A test may therefore assign a
        // fresh Heard between steps and keep the connections, but the object itself must outlive
        // every delivery.
        const auto record = [name, &heard](const char* what) {
            return [name, what, &heard](PickEventObject* e) {
                heard.m_names.push_back(name + " " + what);
                // The derived type has to be tried first. Copying a polygon event as a plain one
                // would cut off its triangle and vertex numbers and give it the wrong type for the
                // typeid check.
                if (const auto* polygon = dynamic_cast<const PickPoligonEvent*>(e))
                    heard.m_events.push_back(std::make_shared<PickPoligonEvent>(*polygon));
                else if (e)
                    heard.m_events.push_back(std::make_shared<PickEventObject>(*e));
            };
        };
        Object::Connect(picker, &ObjectPickerFeature::Pressed, picker, record("pressed"));
        Object::Connect(picker, &ObjectPickerFeature::Released, picker, record("released"));
        Object::Connect(picker, &ObjectPickerFeature::Clicked, picker, record("clicked"));
        Object::Connect(picker, &ObjectPickerFeature::Moved, picker, record("moved"));
    }

    BaseApplication m_application;
    lyr_test::GatedFrames m_frames;
    GraphicsRenderer m_renderer;
    NodeManagers m_managers;
    Object m_source;
    // Shared with the renderer, so running it here uses the same work and the same collected
    // events.
    std::shared_ptr<PickLimitingVolumeWork> m_work;
    std::unique_ptr<LyrixEngine> m_engine;
    PickingComponent* m_component = nullptr; // the engine's
    std::shared_ptr<Essence> m_root;

private:
    // Builds a back-end geometry object without any front-end node: it is entered in its table
    // under a fresh key and then filled from a created record, as a scene's twin would be. The
    // returned key is what the next record up refers to.
    template <class Table, class Data>
    NodeKey AddGeometryTwin(Table& table, const Data& data, bool managed = false)
    {
        const NodeKey key = NodeKey::GenerationKey();
        auto* twin = table.GetOrCreate(key);
        // The branch is settled at compile time, since SetManager is needed only for twins of
        // tables derived from GeometryResourceManager. For other tables the managed argument has
        // no effect.
        if constexpr (std::is_base_of_v<GeometryResourceManager, Table>) {
            if (managed)
                twin->SetManager(&table);
        }
        twin->SetRenderer(&m_renderer);
        // The twin gets the generated key explicitly. The record is made from m_recordNode, which
        // is shared by all these records and so cannot tell the twins apart.
        twin->SetNodeKey(key);
        twin->SetEnabled(true);
        auto record = std::make_shared<NCreatedModification<Data>>(&m_recordNode);
        record->m_data = data;
        twin->InitFromCreatedRecord(record);
        return key;
    }
    Node m_recordNode;
};

TEST_F(RayPickingTest, PressesReleasesClicksAndDragsReachThePickersHit)
{
    // A on the left, B in the middle, both at z 1; nothing on the right. A drags.
    ObjectPickerFeature* a = nullptr;
    ObjectPickerFeature* b = nullptr;
    Essence* ea = AddEssence(m_root.get(), &a);
    Essence* eb = AddEssence(m_root.get(), &b);
    // Only A may report moves. B keeps the default, which the steps with moves over B depend on.
    a->SetDragEnabled(true);
    Start();
    GiveTriangles(ea, Quad(-1, -1, -0.5f, 1, 1));
    GiveTriangles(eb, Quad(-0.5f, -1, 0, 1, 1));
    Heard heard;
    Listen(a, "A", heard);
    Listen(b, "B", heard);
    // Points clear of the quads' diagonals.
    const double ax = -0.75, bx = -0.25, emptyX = 0.5, y = 0.5;

    // The steps are one continuing story: each starts with the current picker and the pressed
    // states that the one before left behind, so they can't be reordered or run alone.
    struct Step {
        const char* m_what;
        std::vector<std::pair<ProcessEvent::EventType, double>> m_events; // type and x (y fixed)
        std::vector<std::string> m_heard;
        const ObjectPickerFeature* m_current;
    };
    // A release is reported only by a picker that is pressed, as Clicked and then Released, and it
    // clears the current picker only if that is the one released. In the last step B is still
    // pressed from the right press earlier, so it reports, while A, pressed last, stays current.
    const std::vector<Step> steps = {
        {"press on A", {{ProcessEvent::LeftButtonPress, ax}}, {"A pressed"}, a},
        {"drag over A, then over B",
         {{ProcessEvent::MouseMove, ax}, {ProcessEvent::MouseMove, bx}},
         {"A moved"},
         a},
        {"release on empty space: nothing, A stays current", {{ProcessEvent::LeftButtonRelease, emptyX}}, {}, a},
        {"release over B, not pressed: nothing, A stays current", {{ProcessEvent::LeftButtonRelease, bx}}, {}, a},
        {"release over A, the current picker",
         {{ProcessEvent::LeftButtonRelease, ax}},
         {"A clicked", "A released"},
         nullptr},
        {"middle button",
         {{ProcessEvent::MiddleButtonPress, ax}, {ProcessEvent::MiddleButtonRelease, ax}},
         {},
         nullptr},
        {"double click",
         {{ProcessEvent::LeftButtonDblClick, ax}, {ProcessEvent::RightButtonDblClick, bx}},
         {},
         nullptr},
        {"right press on B", {{ProcessEvent::RightButtonPress, bx}}, {"B pressed"}, b},
        {"a move without drag", {{ProcessEvent::MouseMove, bx}}, {}, b},
        {"press A, release over B, still pressed from before: B is told, A stays current",
         {{ProcessEvent::LeftButtonPress, ax}, {ProcessEvent::LeftButtonRelease, bx}},
         {"A pressed", "B clicked", "B released"},
         a},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.m_what);
        heard = Heard();
        // A step's events are all collected before the one run, which has to work through them in
        // the order they were sent.
        for (const auto& [type, x] : step.m_events)
            Send(type, x, y);
        RunAndDeliver();
        EXPECT_EQ(heard.m_names, step.m_heard);
        EXPECT_EQ(m_work->GetCurrentPicker(), step.m_current ? PickerHandle(step.m_current) : 0u);
    }
    // Only the last step's events are left in heard at this point, because each step started with
    // a new one.
    for (const auto& event : heard.m_events)
        EXPECT_EQ(typeid(*event), typeid(PickEventObject)) << "no render settings: plain pick events";

    // Events are taken once: a run without new ones reports nothing.
    heard = Heard();
    RunAndDeliver();
    EXPECT_TRUE(heard.m_names.empty());
}

TEST_F(RayPickingTest, AChildWithoutAPickerReportsToItsAncestorInTheAncestorsCoordinates)
{
    // The holder is placed at (0.5, 0, 0.5); its child's quad lies 0.5 above it, at world z 1.
    ObjectPickerFeature* holder = nullptr;
    MbMatrix3D placement;
    // World x of the quad runs from 0.25 to 0.75, so the press at 0.55 falls on it, and in the
    // quad's own coordinates it lies at (0.05, -0.2), below the diagonal.
    placement.Move(0.5, 0, 0.5);
    Essence* eh = AddEssence(m_root.get(), &holder, &placement);
    Essence* child = AddEssence(eh, nullptr);
    Start();
    GiveTriangles(child, Quad(-0.25f, -0.5f, 0.25f, 0.5f, 0.5f));
    Heard heard;
    Listen(holder, "holder", heard);

    Send(ProcessEvent::LeftButtonPress, 0.55, -0.2);
    RunAndDeliver();
    ASSERT_EQ(heard.m_names, std::vector<std::string>{"holder pressed"}) << "one triangle, tested once";
    const PickEventObject& event = *heard.m_events.front();
    const MbVector3D world = event.GetWorldIntersection();
    const MbVector3D local = event.GetLocalIntersection();
    const IntPoint pixel = Pixel(0.55, -0.2);
    // The expected point is worked back from the pixel and not taken from 0.55 and -0.2, so that
    // rounding to whole pixels could not spoil the comparison. Here pixel (310, 180) gives 0.55
    // and -0.2 again.
    const double x = 2.0 * pixel.GetX() / kWidth - 1;
    const double y = 2.0 * (kHeight - pixel.GetY()) / kHeight - 1;
    ExpectPoint(MbCartPoint3D(world.x, world.y, world.z), x, y, 1, 1e-6);
    // The local point is relative to the holder and not to the child whose triangle was hit: the
    // holder's shift of (0.5, 0, 0.5) is taken off the world point.
    ExpectPoint(MbCartPoint3D(local.x, local.y, local.z), x - 0.5, y, 0.5, 1e-6);
    EXPECT_NEAR(event.GetDistance(), 1.0f, 1e-6f) << "from z 0 to the quad";
    EXPECT_EQ(event.GetPosition().x, pixel.GetX()) << "the window position as given";
    EXPECT_EQ(event.GetPosition().y, pixel.GetY());
}

TEST_F(RayPickingTest, PickingByPolygonsNamesTheTriangleHit)
{
    ObjectPickerFeature* picker = nullptr;
    Essence* essence = AddEssence(m_root.get(), &picker);
    Start();
    // Three triangles: the quad's two, then one more off to the side.
    std::vector<float> xyz = Quad(-1, -1, 0, 1, 1);
    // At x 0.8 the slanted side of this triangle is at y 0.375, so the press at (0.8, 0.2) falls
    // inside it and clear of the quad.
    for (float v : {0.5f, 0.0f, 1.0f, 0.9f, 0.0f, 1.0f, 0.9f, 0.5f, 1.0f})
        xyz.push_back(v);
    GiveTriangles(essence, xyz);
    RenderSettingsImpl settings; // picking method 1
    ASSERT_EQ(settings.GetPickMethod(), 1);
    // The settings are what make the run send polygon events. They live on this test's stack, so
    // the renderer has to be given null again before the test ends.
    m_renderer.SetRenderSettings(&settings);
    Heard heard;
    Listen(picker, "P", heard);

    Send(ProcessEvent::LeftButtonPress, -0.75, 0.5);    // above the diagonal: the second triangle
    Send(ProcessEvent::LeftButtonRelease, -0.25, -0.5); // below it: the first
    Send(ProcessEvent::LeftButtonPress, 0.8, 0.2);      // the third
    RunAndDeliver();
    m_renderer.SetRenderSettings(nullptr);
    // Three mouse events make four reports, because the release is heard as both Clicked and
    // Released, each carrying the same triangle.
    ASSERT_EQ(heard.m_events.size(), 4u);
    struct Expected {
        unsigned m_triangle;
        unsigned m_v1, m_v2, m_v3;
    };
    // Vertex numbers times the stride of 3, last corner first.
    const std::vector<Expected> expected = {{1, 15, 12, 9}, {0, 6, 3, 0}, {0, 6, 3, 0}, {2, 24, 21, 18}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        const auto* polygon = dynamic_cast<const PickPoligonEvent*>(heard.m_events[i].get());
        ASSERT_NE(polygon, nullptr);
        EXPECT_EQ(polygon->GetPoligonIndex(), expected[i].m_triangle);
        EXPECT_EQ(polygon->GetVertex1Index(), expected[i].m_v1);
        EXPECT_EQ(polygon->GetVertex2Index(), expected[i].m_v2);
        EXPECT_EQ(polygon->GetVertex3Index(), expected[i].m_v3);
    }
}

TEST_F(RayPickingTest, ARefusedPressBubblesToTheAncestorsPicker)
{
    ObjectPickerFeature* parent = nullptr;
    ObjectPickerFeature* child = nullptr;
    Essence* ep = AddEssence(m_root.get(), &parent);
    Essence* ec = AddEssence(ep, &child);
    Start();
    GiveTriangles(ec, Quad(-1, -1, 0, 1, 1));
    Heard heard;
    Listen(parent, "parent", heard);
    Listen(child, "child", heard);
    // The child refuses the press; the parent takes it.
    Object::Connect(child, &ObjectPickerFeature::Pressed, child, [](PickEventObject* e) { e->SetAccepted(false); });
    Object::Connect(parent, &ObjectPickerFeature::Pressed, parent,
                    [](PickEventObject* e) { e->SetAccepted(true); });

    Send(ProcessEvent::LeftButtonPress, -0.75, 0.5);
    RunAndDeliver();
    EXPECT_EQ(heard.m_names, (std::vector<std::string>{"child pressed", "parent pressed"}));
    EXPECT_FALSE(child->IsPressed());
    EXPECT_TRUE(parent->IsPressed());
    // The child was the picker under the ray, and its later refusal does not travel back, so the
    // work's current picker and the pressed feature differ here.
    EXPECT_EQ(m_work->GetCurrentPicker(), PickerHandle(child)) << "the back end only knows the picker hit";
}

TEST_F(RayPickingTest, NoRayNoReportAndTheEventsAreGone)
{
    ObjectPickerFeature* picker = nullptr;
    Essence* essence = AddEssence(m_root.get(), &picker);
    Start();
    GiveTriangles(essence, Quad(-1, -1, 1, 1, 1));
    Heard heard;
    Listen(picker, "P", heard);

    // With no width lyr_WindowRay fails, so the press that follows has no ray to be tested with.
    m_renderer.GetViewport()->SetSizeViewport(0, kHeight, false);
    Send(ProcessEvent::LeftButtonPress, -0.5, 0.5);
    RunAndDeliver();
    EXPECT_TRUE(heard.m_names.empty());
    EXPECT_EQ(m_work->GetCurrentPicker(), 0u);

    m_renderer.GetViewport()->SetSizeViewport(kWidth, kHeight, false);
    // The viewport is whole again but no new event is sent. Had the failed run kept its press, it
    // would be reported now.
    RunAndDeliver();
    EXPECT_TRUE(heard.m_names.empty()) << "the event was consumed by the run that had no ray";
    // A fresh press shows that picker, mesh and viewport do work, so the silence before was due to
    // the lost ray and not to a broken setup.
    Send(ProcessEvent::LeftButtonPress, -0.5, 0.5);
    RunAndDeliver();
    EXPECT_EQ(heard.m_names, std::vector<std::string>{"P pressed"});
}

TEST_F(RayPickingTest, EntitiesWithoutTrianglesPickersOrVolumesGiveNoHitsAndNothingBreaks)
{
    // A picker without a mesh, a mesh without a picker anywhere above, a mesh of one vertex,
    // and a mesh whose world sphere was never computed (it is still hit).
    ObjectPickerFeature* bare = nullptr;
    ObjectPickerFeature* broken = nullptr;
    ObjectPickerFeature* fresh = nullptr;
    AddEssence(m_root.get(), &bare);
    Essence* orphan = AddEssence(m_root.get(), nullptr);
    Essence* eb = AddEssence(m_root.get(), &broken);
    Essence* ef = AddEssence(m_root.get(), &fresh);
    Start();
    // The orphan fills the whole view, so the ray does meet it, and only the lack of a picker on
    // it and above it keeps it silent.
    GiveTriangles(orphan, Quad(-1, -1, 1, 1, 1.5f));
    // A single vertex makes no complete triangle, so the walk over this mesh must end without
    // reading past its three floats.
    GiveTriangles(eb, {0, 0, 1});
    GiveTriangles(ef, Quad(-1, -1, 1, 1, 1));
    InternalEssence* freshTwin = Twin(ef);
    ASSERT_NE(freshTwin->GetWorldBoundingVolume(), nullptr);
    // Radius 0 is the state of a sphere that nobody has computed. It must not count as a miss, or
    // meshes would be unpickable until the bounding work had run.
    EXPECT_EQ(freshTwin->GetWorldBoundingVolume()->GetRadius(), 0.0f) << "no bounding work ran";
    Heard heard;
    Listen(bare, "bare", heard);
    Listen(broken, "broken", heard);
    Listen(fresh, "fresh", heard);

    Send(ProcessEvent::LeftButtonPress, -0.5, 0.5);
    RunAndDeliver();
    EXPECT_EQ(heard.m_names, std::vector<std::string>{"fresh pressed"});

    // A sphere that has been computed and misses the ray spares the walk.
    *freshTwin->GetWorldBoundingVolume() = Sphere(MbCartPoint3D(5, 5, 1), 0.5f, freshTwin->GetNodeKey());
    Send(ProcessEvent::LeftButtonPress, -0.5, 0.5);
    RunAndDeliver();
    // The list was not cleared, so the single name is the one from the first press and the second
    // press has added nothing.
    EXPECT_EQ(heard.m_names, std::vector<std::string>{"fresh pressed"});
}

TEST(CollisionHitsTest, HitsThatAreNotFiniteAreDroppedBeforeTheOrdering)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const double dnan = std::numeric_limits<double>::quiet_NaN();
    CollisionHits hits;
    // The point is finite unless x says otherwise, which lets a case spoil the distance or the
    // point alone.
    const auto add = [&hits](unsigned triangle, float distance, double x = 0) {
        DetectionResult::Hit hit;
        hit.triangle = triangle;
        hit.distance = distance;
        hit.point = MbCartPoint3D(x, 0, 0);
        hits.push_back(hit);
    };
    // Enough NaNs among the finite ones that an ordering without the drop goes astray.
    for (unsigned i = 0; i < 40; ++i) {
        add(100 + i, nan);
        add(i, 40.0f - static_cast<float>(i));
    }
    add(200, inf);
    add(201, -inf);
    // These two have good distances and bad points. At distance 0.5 the last one would even come
    // first if only distances were checked.
    add(202, 1.0f, dnan);
    add(203, 0.5f, std::numeric_limits<double>::infinity());
    const CollisionHits sorted = lyr_NearestFirst(hits);
    // Of 84 hits only the 40 finite ones may remain, and nearest first means triangle 39, then 38,
    // and so on down to 0.
    ASSERT_EQ(sorted.size(), 40u);
    for (std::size_t i = 0; i < sorted.size(); ++i)
        EXPECT_EQ(sorted[i].triangle, 39 - i);
    EXPECT_TRUE(lyr_NearestFirst({}).empty());
}

TEST_F(RayPickingTest, BrokenTrianglesGiveNoHitsAndTheRestComeNearestFirst)
{
    ObjectPickerFeature* picker = nullptr;
    Essence* essence = AddEssence(m_root.get(), &picker);
    Start();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const float big = std::numeric_limits<float>::max();
    std::vector<float> xyz;
    for (const auto& triangle : std::vector<std::vector<float>>{
             {-1, -1, nan, 1, -1, 1, 0, 1, 1},         // 0: a NaN corner
             {-1, -1, 1, inf, -1, 1, 0, inf, 1},       // 1: infinite corners
             {-1, -1, 1.5f, 1, -1, 1.5f, 0, 1, 1.5f},  // 2: the far one
             {-big, -big, 1, big, -big, 1, 0, big, 2}, // 3: so large its maths overflows
             {-1, -1, 0.5f, 1, -1, 0.5f, 0, 1, 0.5f},  // 4: the near one
             {-1, -1, 1, 0, 0, 1, 1, 1, 1},            // 5: degenerate, along a line
         })
        xyz.insert(xyz.end(), triangle.begin(), triangle.end());
    GiveTriangles(essence, xyz);
    Ray3D ray;
    const Viewport& viewport = *m_renderer.GetViewport();
    // The pixel is (203, 157), a little off the centre, at about x 0.015 and y -0.047. That is
    // inside the near and the far triangle but not on the line y = x along which the degenerate
    // one lies.
    ASSERT_TRUE(lyr_WindowRay(viewport.GetCamera()->GetModelViewMatrix(), viewport.GetProjectionMatrix(), kWidth,
                              kHeight, kWidth / 2.0 + 3, kHeight / 2.0 + 7, ray));
    // The gatherer is called directly on the twin, so this sees the raw hits in their order,
    // without events, pickers or reports in between.
    const CollisionHits hits = TriangleCollisionGathererFunctor(&m_renderer, ray)(Twin(essence));
    // Only a lower bound is asked for. The sound triangles must both be found, and any other hit
    // is tolerated as long as it is finite and in its place.
    ASSERT_GE(hits.size(), 2u);
    for (const DetectionResult::Hit& hit : hits) {
        EXPECT_TRUE(std::isfinite(hit.distance));
        EXPECT_TRUE(std::isfinite(hit.point.x) && std::isfinite(hit.point.y) && std::isfinite(hit.point.z));
    }
    for (std::size_t i = 1; i < hits.size(); ++i)
        EXPECT_LE(hits[i - 1].distance, hits[i].distance);
    // Just the two sound triangles are compared, and the near one has to come first although it
    // stands later in the mesh.
    std::vector<unsigned> triangles;
    for (const DetectionResult::Hit& hit : hits)
        if (hit.triangle == 2 || hit.triangle == 4)
            triangles.push_back(hit.triangle);
    EXPECT_EQ(triangles, (std::vector<unsigned>{4, 2}));
    // Rays start at z 0 and triangle 4 lies at z 0.5, so the nearest hit is 0.5 away.
    EXPECT_NEAR(hits.front().distance, 0.5f, 1e-6f);
}

// ---- Against a brute force -----------------------------------------------------------------

struct BruteHit {
    // In units of the direction's length. The rays used here have unit directions, so it can be
    // compared with a reported distance.
    double m_t;
    bool m_nearEdge;
};

// Möller-Trumbore in double precision over the whole line; the hit's parameter along the ray
// and whether it lies so near an edge that single precision may decide otherwise.
bool MollerTrumbore(const MbCartPoint3D& o, const MbVector3D& d, const MbCartPoint3D& a, const MbCartPoint3D& b,
                    const MbCartPoint3D& c, BruteHit& hit)
{
    // Between vectors, | is the cross product and * the dot product.
    const MbVector3D e1 = b - a;
    const MbVector3D e2 = c - a;
    const MbVector3D p = d | e2;
    const double det = e1 * p;
    // A determinant near zero means that the ray runs along the triangle's plane or that the
    // triangle has no area. Dividing by it would give meaningless coordinates.
    if (std::fabs(det) < 1e-12)
        return false;
    const double inv = 1.0 / det;
    const MbVector3D s = o - a;
    const double u = (s * p) * inv;
    const MbVector3D q = s | e1;
    const double v = (d * q) * inv;
    const double margin = 1e-4;
    // The edges are u = 0, v = 0 and u + v = 1, and a hit within 1e-4 of one of them is doubtful.
    // The flag is written even when the function then returns false, so it counts only after true.
    hit.m_nearEdge = std::fabs(u) < margin || std::fabs(v) < margin || std::fabs(1 - u - v) < margin;
    // The bounds are widened by the same margin, so a point just outside, such as u = -0.00005,
    // still returns true with m_nearEdge set and is treated as a possible hit.
    if (u < -margin || v < -margin || u + v > 1 + margin)
        return false;
    // The parameter may be negative, for a triangle behind the origin. Leaving those out is up to
    // the caller.
    hit.m_t = (e2 * q) * inv;
    return true;
}

TEST_F(RayPickingTest, TheTrianglesARunReportsAreThoseABruteForceFinds)
{
    // 300 random triangles in the view's box, under a turn, a stretch and a shift.
    std::mt19937 random(20261217);
    std::uniform_real_distribution<float> corner(-0.8f, 0.8f);
    std::uniform_real_distribution<float> depth(0.3f, 1.2f);
    std::vector<float> xyz;
    for (int i = 0; i < 300; ++i) {
        const float cx = corner(random), cy = corner(random), cz = depth(random);
        for (int k = 0; k < 3; ++k) {
            // Corners stray at most 0.8 * 0.25 = 0.2 sideways and 0.08 in depth from their centre,
            // which keeps the triangles small. After the shift of 0.1 the depths lie between 0.32
            // and 1.38, well within the ray's 0 to 2.
            xyz.push_back(cx + corner(random) * 0.25f);
            xyz.push_back(cy + corner(random) * 0.25f);
            xyz.push_back(cz + corner(random) * 0.1f);
        }
    }
    MbMatrix3D placement;
    placement.RotateAbout(MbVector3D(0, 0, 1), 0.3);
    placement.Scale(1.1, 0.9, 1.0);
    placement.Move(0.05, -0.03, 0.1);
    ObjectPickerFeature* picker = nullptr;
    Essence* essence = AddEssence(m_root.get(), &picker, &placement);
    Start();
    GiveTriangles(essence, xyz);
    const MbMatrix3D world = *Twin(essence)->GetWorldTransform();
    // The root has no placement, so the essence's world matrix must equal its own. The brute force
    // uses this matrix, and an error in it would show up as false differences later.
    ASSERT_TRUE(world.IsSame(placement, 1e-12));
    RenderSettingsImpl settings;
    m_renderer.SetRenderSettings(&settings);
    // Per pixel: the triangles reported, with their distances.
    std::map<std::pair<int, int>, std::multimap<unsigned, float>> reported;
    Object::Connect(picker, &ObjectPickerFeature::Pressed, picker, [&](PickEventObject* e) {
        const auto* polygon = dynamic_cast<PickPoligonEvent*>(e);
        ASSERT_NE(polygon, nullptr);
        // The event carries the window position it was sent with, and this is the only way to tell
        // which of the many presses a report belongs to.
        const MbCartPoint p = polygon->GetPosition();
        reported[{static_cast<int>(p.x), static_cast<int>(p.y)}].emplace(polygon->GetPoligonIndex(),
                                                                         polygon->GetDistance());
    });

    const Viewport& viewport = *m_renderer.GetViewport();
    const MbMatrix3D modelView = viewport.GetCamera()->GetModelViewMatrix();
    const MbMatrix3D projection = viewport.GetProjectionMatrix();
    int clear = 0;
    // Per pixel: the triangles surely hit with their distances, and those hit near an edge.
    std::map<std::pair<int, int>, std::pair<std::map<unsigned, double>, std::set<unsigned>>> expected;
    // Both loops start at 5 and step by 14, which gives 22 rows of 29 pixels, or 638 presses. They
    // are all collected for the single run after the loops.
    for (int py = 5; py < kHeight; py += 14) {
        for (int px = 5; px < kWidth; px += 14) {
            MouseEvent event(ProcessEvent::LeftButtonPress);
            event.SetWindowPos(IntPoint(px, py));
            BaseApplication::OnProcessSendEvent(&m_source, &event);
            Ray3D ray;
            ASSERT_TRUE(lyr_WindowRay(modelView, projection, kWidth, kHeight, px, py, ray));
            // The entry is made even for a pixel whose ray meets nothing, so that a report there
            // is still compared and counted as wrong.
            auto& [sure, maybe] = expected[{px, py}];
            for (unsigned t = 0; t < 300; ++t) {
                MbCartPoint3D corners[3];
                for (int k = 0; k < 3; ++k) {
                    // Each triangle takes 9 floats and each corner 3: corner 1 of triangle 2
                    // starts at 9 * 2 + 3 = 21. The corners are moved into the world because the
                    // ray is given there.
                    corners[k] = MbCartPoint3D(xyz[9 * t + 3 * k], xyz[9 * t + 3 * k + 1], xyz[9 * t + 3 * k + 2]);
                    corners[k].Transform(world);
                }
                BruteHit hit{};
                // Hits at or behind the ray's origin are no hits for a pick, although the brute
                // force tests the whole line.
                if (!MollerTrumbore(ray.GetOrigin(), ray.GetDirection(), corners[0], corners[1], corners[2], hit) ||
                    hit.m_t <= 1e-6)
                    continue;
                if (hit.m_nearEdge)
                    maybe.insert(t);
                else
                    sure.emplace(t, hit.m_t);
                clear += hit.m_nearEdge ? 0 : 1;
            }
        }
    }
    RunAndDeliver();
    m_renderer.SetRenderSettings(nullptr);
    // Without enough clear hits the comparisons below would pass while checking next to nothing.
    ASSERT_GT(clear, 200) << "the rays meet many triangles";
    int misses = 0;
    for (const auto& [pixel, sets] : expected) {
        const auto& [sure, maybe] = sets;
        // A pixel without reports gets an empty entry here, so a missing report fails on the count
        // below.
        const std::multimap<unsigned, float>& got = reported[pixel];
        for (const auto& [t, distance] : sure) {
            SCOPED_TRACE(::testing::Message() << "triangle " << t << " at " << pixel.first << "," << pixel.second);
            // Each triangle clearly in the ray's way must be reported exactly once, not just the
            // nearest one. This has to be fatal, because the next line uses the found entry.
            ASSERT_EQ(got.count(t), 1u);
            EXPECT_NEAR(got.find(t)->second, distance, 1e-5);
        }
        for (const auto& [t, distance] : got) {
            // Doubtful triangles may be reported or not, since single precision can decide either
            // way. A report counts as wrong only if the brute force found neither a clear nor a
            // doubtful hit.
            if (!sure.count(t) && !maybe.count(t))
                ++misses;
        }
    }
    EXPECT_EQ(misses, 0) << "reported triangles the brute force does not find";
}

// ---- Threads ---------------------------------------------------------------------------

TEST_F(RayPickingTest, ARunOnAnEnginePoolWorkerWithMoreEntitiesThanThreadsFinishes)
{
    // 64 pickers over the same spot; the work runs as a work of a frame, on an engine worker,
    // once with the process-wide pool cut to one thread that is kept busy, so nobody helps.
    std::vector<ObjectPickerFeature*> pickers(64);
    std::vector<Essence*> essences;
    // The loop variable is a reference, so AddEssence writes each new picker straight into its
    // place in the vector.
    for (ObjectPickerFeature*& picker : pickers)
        essences.push_back(AddEssence(m_root.get(), &picker));
    Start();
    for (Essence* essence : essences)
        GiveTriangles(essence, Quad(-1, -1, 1, 1, 1));
    int pressed = 0;
    for (ObjectPickerFeature* picker : pickers)
        Object::Connect(picker, &ObjectPickerFeature::Pressed, picker, [&pressed](PickEventObject*) { ++pressed; });

    ThreadPool* pool = ThreadPool::GlobalInstance();
    const int threads = pool->GetMaxThreadCount();
    // The first round starves the process-wide pool and the second uses its usual thread count.
    // The result must be the same with helpers and without.
    for (const int limit : {1, threads}) {
        SCOPED_TRACE(limit);
        pressed = 0;
        pool->SetMaxThreadCount(limit);
        std::promise<void> release;
        std::shared_future<void> released = release.get_future().share();
        if (limit == 1)
            pool->Start(new LYR::test::FnTask([released] { released.wait(); }));
        // Both points are clear of the diagonal y = x, so each press meets one triangle of each
        // quad.
        Send(ProcessEvent::LeftButtonPress, 0.3, 0.6);
        Send(ProcessEvent::LeftButtonPress, -0.3, -0.6);
        // Handed to the engine instead of being run directly, so it runs on an engine worker,
        // where waiting on other threads can block.
        m_component->RunOnce(m_work);
        Tick(); // the run
        // The reports made during the first frame need another round of delivery before the
        // features count them.
        Tick(); // its reports
        // The blocking task must be let go before the wait below, which could not succeed while it
        // still holds its thread.
        release.set_value();
        EXPECT_TRUE(pool->WaitForDone(10000));
        // The pool is shared by the whole process, so its thread count is put back for the next
        // round and for other tests.
        pool->SetMaxThreadCount(threads);
        // Two presses on 64 pickers make 128 reports. No release is sent between them, so a picker
        // that is already pressed still has to report the next press.
        EXPECT_EQ(pressed, 128);
    }
}

} // namespace
