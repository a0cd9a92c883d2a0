// The point under the cursor on the hovered face: the view line through the screen point meets a
// plane and a cylinder where the line-surface intersection lies; hovers that name no face give
// no object.

#include "vieweditor/gr_selectmanager.h"

#include "selection_fixture.h"

#include "graphics/lyr_camera.h"
#include "graphics/lyr_viewport.h"
#include "occ/solid_impl.h"
#include "viewdocument/gr_model.h"
#include "zyn/model.h"
#include "zyn/placement.h"
#include "zyn/refcount.h"
#include "zyn/solid.h"
#include "zyn/surfaces.h"
#include "zyn/topology.h"
#include "zyn_testkit.h"

#include <cmath>
#include <functional>

using namespace selection_test;
using Type = LYR::PickSelectionEvent::TypeObject;

namespace {

// Sends hand-made picks into the manager and asks findPointOnObject for the point under a given
// pixel. The kernel solids are added to the model under the names 17 and 18; the tests pair scene
// object 1 with item 17 and object 2 with item 18 through the path set on the pick.
class FindPointTest : public SelectionFixture
{
protected:
    void SetUp() override
    {
        // The base set-up has to come first: it creates m_scene, whose viewport is configured
        // below, and objects 1 to 3 that the hovers name.
        SelectionFixture::SetUp();
        m_model = SPtr<MbModel>(new MbModel());
        m_box = SPtr<MbSolid>(zyn::detail::MakeSolid(zyn::testkit::MakeBox()));
        m_cylinder = SPtr<MbSolid>(zyn::detail::MakeSolid(zyn::testkit::MakeCylinder()));
        m_model->AddItem(*m_box, 17);
        m_model->AddItem(*m_cylinder, 18);
        // The document gets a plain pointer while m_model holds this fixture's reference, so
        // TearDown takes the pointer out again before the members are destroyed.
        m_document.graphicsModel()->setModel(m_model.get());
        m_editor.m_document = &m_document;
        m_manager.setEditorDocument(&m_editor);
        LYR::Viewport* viewport = static_cast<LYR::GraphicView*>(m_scene.get())->GetViewPort();
        ASSERT_NE(viewport, nullptr);
        // With an orthographic view the view lines are parallel, so a line keeps its screen offset
        // at any depth. The tests rely on this when they compare a hit with a point taken on
        // another plane.
        viewport->SetOrthographicProjection(true);
        // A fixed size gives the pixel coordinates in the tests a fixed meaning: (160, 120) is the
        // middle of the view and lies on the camera's axis.
        viewport->SetSizeViewport(320, 240, true);
    }
    void TearDown() override
    {
        m_document.graphicsModel()->setModel(nullptr);
        SelectionFixture::TearDown();
    }

    // Places the eye at the first point, looking towards the second. Call it before
    // findPointOnObject, since the view line depends on the camera.
    void look(const MbCartPoint3D& from, const MbCartPoint3D& at, const MbVector3D& up)
    {
        static_cast<LYR::GraphicView*>(m_scene.get())->GetViewPort()->GetCamera()->Init(from, at, up);
    }

    // The first face of the solid that the test accepts.
    static MbFace* face(const MbSolid& solid, const std::function<bool(const MbFace&)>& accept)
    {
        RPArray<MbFace> faces;
        solid.GetFaces(faces);
        for (std::size_t i = 0; i < faces.size(); ++i)
            if (accept(*faces[i]))
                return faces[i];
        // Null when no face is accepted, so the tests assert on the result before they dereference
        // it.
        return nullptr;
    }

    // Builds the pick that a hover over the face would give and passes it straight to the slot, so
    // no mouse event or drawn frame is needed. The type is a parameter so that a test can present
    // the same face as another kind of primitive.
    void hoverFace(unsigned object, SimpleName item, const MbFace& f, Type type = Type::Face)
    {
        auto pick = std::make_shared<LYR::PickSelectionEvent>(Key(object), 0, LYR::NodeKey(), 1);
        pick->SetTypeObject(type);
        pick->SetMathPath(MbPath{item});
        // The path leads to the solid in the model and the name hash to the face within it; the
        // scene key alone says nothing about kernel geometry.
        pick->SetMathPrimitive(f.GetName().Hash());
        m_manager.slotObjectHoverMove(pick);
    }

    GrDocument m_document;
    SPtr<MbModel> m_model;
    SPtr<MbSolid> m_box;
    SPtr<MbSolid> m_cylinder;
    // Declared last and therefore destroyed first, while the document, model and solids above
    // still exist.
    SelectManager m_manager;
};

TEST_F(FindPointTest, OnTheTopPlaneOfTheBox)
{
    // Box 10 x 20 x 30 at the origin; its top face lies in z = 30. Looking straight down.
    MbFace* top = face(*m_box, [](const MbFace& f) {
        MbPlacement3D p;
        // The placement is read only after GetPlacement has succeeded. The axis test leaves out
        // the side faces, and the origin at z = 30 leaves out the bottom one at z = 0.
        return f.GetPlacement(&p) && p.GetAxisZ().z > 0.9 && std::fabs(p.GetOrigin().z - 30.0) < 1e-9;
    });
    ASSERT_NE(top, nullptr);
    look(MbCartPoint3D(5, 10, 200), MbCartPoint3D(5, 10, 0), MbVector3D(0, 1, 0));
    hoverFace(1, 17, *top);
    // The middle of the view and two points off it in opposite directions, by (-10, -20) and (11,
    // 13) pixels, so a mirrored or swapped axis would show up in x or y.
    for (const MbCartPoint& screen : {MbCartPoint(160, 120), MbCartPoint(150, 100), MbCartPoint(171, 133)}) {
        MbCartPoint3D onPlane;
        // Gives the expected x and y independently of the face: the plane through the origin
        // parallel to the screen is z = 0 here, and the vertical view line has the same x and y
        // there as on the top face.
        static_cast<LYR::GraphicView*>(m_scene.get())
            ->GetViewPort()
            ->ConvertScreenPointToParallelScreenPlane(screen, MbCartPoint3D(0, 0, 0), onPlane);
        MbCartPoint3D point;
        GrObject* object = m_manager.findPointOnObject(screen, point);
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->id(), 1u);
        // The vertical line through the screen point meets z = 30 below it.
        EXPECT_NEAR(point.x, onPlane.x, 1e-6);
        EXPECT_NEAR(point.y, onPlane.y, 1e-6);
        EXPECT_NEAR(point.z, 30.0, 1e-6);
    }
}

TEST_F(FindPointTest, OnTheCylinder)
{
    // Cylinder r 5, h 10, axis along z through (30, 0, 0); looking along -y at its side.
    MbFace* side = face(*m_cylinder, [](const MbFace& f) { return !f.IsPlanar(); });
    ASSERT_NE(side, nullptr);
    // The eye is at half the height of the cylinder, so the middle line runs through its axis and
    // the second screen point, a few pixels away, still falls on the side.
    look(MbCartPoint3D(30, 200, 5), MbCartPoint3D(30, 0, 5), MbVector3D(0, 0, 1));
    hoverFace(2, 18, *side);
    for (const MbCartPoint& screen : {MbCartPoint(160, 120), MbCartPoint(163, 118)}) {
        MbCartPoint3D onPlane;
        static_cast<LYR::GraphicView*>(m_scene.get())
            ->GetViewPort()
            ->ConvertScreenPointToParallelScreenPlane(screen, MbCartPoint3D(0, 0, 0), onPlane);
        MbCartPoint3D point;
        ASSERT_NE(m_manager.findPointOnObject(screen, point), nullptr);
        // On the line (x and z of the screen point) and on the cylinder.
        EXPECT_NEAR(point.x, onPlane.x, 1e-6);
        EXPECT_NEAR(point.z, onPlane.z, 1e-6);
        // A view line through the inside crosses the surface twice, at y and at -y. Both crossings
        // have the radius 5, so this check holds for either of them.
        EXPECT_NEAR(std::hypot(point.x - 30.0, point.y), 5.0, 1e-5);
    }
}

TEST_F(FindPointTest, NoFaceOrNoPointGivesNull)
{
    MbFace* top = face(*m_box, [](const MbFace& f) {
        MbPlacement3D p;
        return f.GetPlacement(&p) && p.GetAxisZ().z > 0.9;
    });
    ASSERT_NE(top, nullptr);
    // A value that none of the calls would produce by chance; it shows at the end whether a
    // failing call wrote to its output. The camera and screen point stay the same throughout, so
    // the hover is what decides the result.
    MbCartPoint3D point(7, 7, 7);
    look(MbCartPoint3D(5, 10, 200), MbCartPoint3D(5, 10, 0), MbVector3D(0, 1, 0));
    EXPECT_EQ(m_manager.findPointOnObject(MbCartPoint(160, 120), point), nullptr) << "nothing hovered";
    // Path and name hash are those of a real face and only the type differs, so the kind of the
    // pick alone leads to null.
    hoverFace(1, 17, *top, Type::Edge);
    EXPECT_EQ(m_manager.findPointOnObject(MbCartPoint(160, 120), point), nullptr) << "not a face";
    // The type and hash are right this time, but the model has no item named 99, so there is no
    // solid in which to look for the face.
    hoverFace(1, 99, *top);
    EXPECT_EQ(m_manager.findPointOnObject(MbCartPoint(160, 120), point), nullptr) << "no kernel item";
    // A tolerance of 0 asks for exactly 7.
    EXPECT_NEAR(point.x, 7.0, 0.0) << "the output is untouched";
}

} // namespace
