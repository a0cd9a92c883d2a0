// Whole frames of the graphics renderer on a compatibility context, read back as pixels from an
// 800 x 600 target with depth and 8 stencil bits: two box segments of a scene content, lit, one
// selected; hidden-lines mode with its outline, also between boxes whose ids differ by one;
// the id image of selection mode; section-plane caps; the init gate opened by a paint; a frame
// without a context that leaves the next one free to draw.

#include "gltest_fixture.h"

#include "corelib/common/lyr_globalflags.h"
#include "corelib/nodes/lyr_scenesegment.h"
#include "graphics/lyr_camera.h"
#include "graphics/lyr_cuttingtool.h"
#include "graphics/lyr_rendercontainer.h"
#include "graphics/lyr_viewport.h"
#include "opengl/lyr_opengl.h"
#include "render/backend/lyr_internalessence.h"
#include "render/backend/lyr_renderworks.h"
#include "render/frontend/lyr_graphicsrenderer.h"
#include "render/geometry/lyr_geometryrep.h"
#include "render/geometry/lyr_meshgeometry.h"
#include "rendering/lyr_light.h"
#include "rendering/lyr_material.h"
#include "rendering/lyr_renderstate.h"
#include "rendering/lyr_scenecontent.h"

#include <zyn/placement.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <future>
#include <list>
#include <memory>
#include <ostream>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

namespace {

using namespace LYR;

constexpr int kGrWidth = 800;
constexpr int kGrHeight = 600;

struct GrPixel {
    int r = 0;
    int g = 0;
    int b = 0;
    bool operator==(const GrPixel& o) const { return r == o.r && g == o.g && b == o.b; }
    bool operator<(const GrPixel& o) const { return r != o.r ? r < o.r : g != o.g ? g < o.g : b < o.b; }
    [[nodiscard]] bool Near(const GrPixel& o, int tolerance) const
    {
        return std::abs(r - o.r) <= tolerance && std::abs(g - o.g) <= tolerance && std::abs(b - o.b) <= tolerance;
    }
};

void PrintTo(const GrPixel& p, std::ostream* os)
{
    *os << "(" << p.r << ", " << p.g << ", " << p.b << ")";
}

// The identification colour of a key: red from bits 0 to 7, green 8 to 15, blue 16 to 23.
GrPixel lyr_GrIdColour(NodeKey key)
{
    const unsigned long long v = key.GetKey();
    return {static_cast<int>(v & 0xFF), static_cast<int>((v >> 8) & 0xFF), static_cast<int>((v >> 16) & 0xFF)};
}

// Box segments get keys of their own: ids far from the generated ones, one apart.
NodeKey lyr_GrKey(unsigned low)
{
    static std::atomic<unsigned long long> s_series{0x5A7E000000ULL};
    return NodeKey((s_series.fetch_add(0x1000000ULL) & ~0xFFFFFFULL) | low);
}

class GraphicsRendererGLTest : public lyr_test::GLTest
{
protected:
    GraphicsRendererGLTest() : lyr_test::GLTest(lyr_test::Backend::Egl) {}

    void SetUp() override
    {
        lyr_test::GLTest::SetUp();
        m_context = MakeCurrentContext(lyr_test::lyr_CompatibilityFormat());
        m_target = std::make_unique<lyr_test::TestFramebuffer>(kGrWidth, kGrHeight, GL_DEPTH24_STENCIL8);
        ASSERT_TRUE(m_target->IsComplete());
        GLint stencilBits = 0;
        ::glGetIntegerv(GL_STENCIL_BITS, &stencilBits);
        ASSERT_EQ(stencilBits, 8);

        m_content = std::make_unique<SceneContent>();
        m_renderer = std::make_unique<GraphicsRenderer>();
        m_renderer->SetRenderContainer(m_content->GetContainer());
        m_renderer->SetTempObjsContainer(std::make_shared<RenderContainer>());
        m_renderer->Initialize();
        Viewport* viewport = m_renderer->GetViewport();
        viewport->GetCamera()->Init(MbCartPoint3D(0, 0, 10), MbCartPoint3D(0, 0, 0), MbVector3D(0, 1, 0));
        viewport->SetOrthographicProjection(true);
        viewport->SetSizeViewport(kGrWidth, kGrHeight, true);
        viewport->SetBackgroundColour(Color(40, 60, 90, 255));
        // Light alone decides the faces' colour: no ambient or specular share.
        Light* light = m_renderer->GetMainLight();
        light->SetAmbientColor(Color(0, 0, 0, 255));
        light->SetSpecularColor(Color(0, 0, 0, 255));
    }

    void TearDown() override
    {
        GlobalFlags::SetSelectionMode(false);
        m_renderer->Shutdown();
        m_renderer.reset();
        m_content.reset();
        m_target.reset();
    }

    // A matt material of that diffuse colour: light alone decides the faces' colour.
    static Material* MakeMaterial(const Color& diffuse = Color(200, 120, 40, 255))
    {
        auto* material = new Material(diffuse);
        material->SetAmbient(Color(0, 0, 0, 255));
        material->SetSpecular(Color(0, 0, 0, 255));
        material->SetEmission(Color(0, 0, 0, 255));
        return material;
    }

    // A 2 x 2 x 2 box mesh centred at the origin, faces only: every dark line in a frame is then
    // the renderer's own.
    static MeshGeometry* MakeBox(Material* material)
    {
        auto* box = new MeshGeometry;
        std::vector<float> vertices;
        std::vector<float> normals;
        const float n[6][3] = {{0, 0, 1}, {0, 0, -1}, {1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}};
        for (const auto& f : n) {
            // Two axes across the face with u x v = normal, so the corners turn counter-clockwise.
            const float u[3] = {f[1] + f[2] != 0.0f ? 1.0f : 0.0f, f[0] != 0.0f ? 1.0f : 0.0f, 0.0f};
            const float v[3] = {f[1] * u[2] - f[2] * u[1], f[2] * u[0] - f[0] * u[2], f[0] * u[1] - f[1] * u[0]};
            for (const auto& c : {std::array<float, 2>{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}) {
                for (int k = 0; k < 3; ++k) {
                    vertices.push_back(f[k] + c[0] * u[k] + c[1] * v[k]);
                    normals.push_back(f[k]);
                }
            }
        }
        box->AddVertices(vertices);
        box->AddNormals(normals);
        for (unsigned face = 0; face < 6; ++face) {
            const unsigned b = 4 * face;
            (void)box->AddTriangles(Triangles, material, std::list<unsigned>{b, b + 1, b + 2, b, b + 2, b + 3}, 0,
                                    0.0);
        }
        box->CloseMesh();
        return box;
    }

    // A box segment centred at (x, 0, 0).
    SceneSegment* AddBox(double x, NodeKey key, MeshGeometry* box = nullptr)
    {
        auto* rep = new GeometryRep;
        rep->AddGeometry(box ? box : MakeBox(MakeMaterial()));
        auto* segment = new SceneSegment(rep, key, nullptr);
        MbMatrix3D placement;
        placement.SetEl(3, 0, x);
        segment->CreateRelativeMatrix(placement);
        m_content->GetRootSegment()->AddSegment(segment);
        return segment;
    }

    // The code of a mesh's faces in the outline image (geometry and material keys, 23 bits).
    static unsigned OutlineCode(const MeshGeometry& box, const Material& material)
    {
        return static_cast<unsigned>(box.GetUniqueKey().GetKey() * 65536ull + material.GetUniqueKey().GetKey()) &
               0x7FFFFFu;
    }

    void Frame()
    {
        m_target->Bind();
        m_renderer->DoRender();
        ::glFinish();
    }

    // A pixel of the target, (0, 0) at the bottom left.
    static GrPixel At(int x, int y)
    {
        std::array<unsigned char, 4> rgba{};
        ::glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        return {rgba[0], rgba[1], rgba[2]};
    }

    static std::vector<GrPixel> All()
    {
        std::vector<unsigned char> data(static_cast<std::size_t>(kGrWidth) * kGrHeight * 4);
        ::glReadPixels(0, 0, kGrWidth, kGrHeight, GL_RGBA, GL_UNSIGNED_BYTE, data.data());
        std::vector<GrPixel> pixels;
        pixels.reserve(data.size() / 4);
        for (std::size_t i = 0; i < data.size(); i += 4)
            pixels.push_back({data[i], data[i + 1], data[i + 2]});
        return pixels;
    }

    // Where a world point lands in the target.
    [[nodiscard]] std::array<int, 2> PixelOf(double x, double y, double z) const
    {
        MbCartPoint3D screen;
        m_renderer->GetViewport()->WorldPointToScreenPoint(MbCartPoint3D(x, y, z), screen);
        return {static_cast<int>(std::lround(screen.x)), static_cast<int>(std::lround(screen.y))};
    }

    [[nodiscard]] GrPixel AtWorld(double x, double y) const
    {
        const auto p = PixelOf(x, y, 1.0);
        return At(p[0], p[1]);
    }

    // Black pixels along the row through y = 0 between two world x values.
    [[nodiscard]] int BlackBetween(double x0, double x1) const
    {
        const auto a = PixelOf(x0, 0.0, 1.0);
        const auto b = PixelOf(x1, 0.0, 1.0);
        int count = 0;
        for (int x = a[0]; x <= b[0]; ++x)
            if (At(x, a[1]).Near(GrPixel{0, 0, 0}, 8))
                ++count;
        return count;
    }

    static constexpr GrPixel kBackground{40, 60, 90};
    // The +z face: normal (0, 0, 1) towards the eye, the light along (1, 1, 1): n.l = 1/sqrt(3).
    static GrPixel Lit(int r, int g, int b)
    {
        const double k = 1.0 / std::sqrt(3.0);
        return {static_cast<int>(std::lround(r * k)), static_cast<int>(std::lround(g * k)),
                static_cast<int>(std::lround(b * k))};
    }

    std::unique_ptr<lyr_test::ContextOnArea> m_context;
    std::unique_ptr<lyr_test::TestFramebuffer> m_target;
    std::unique_ptr<SceneContent> m_content;
    std::unique_ptr<GraphicsRenderer> m_renderer;
};

TEST_F(GraphicsRendererGLTest, ShadedWithEdgesLightsBothBoxesAndShowsTheSelection)
{
    const NodeKey left = lyr_GrKey(0x102030);
    const NodeKey right = lyr_GrKey(0x405060);
    AddBox(-2.0, left);
    AddBox(2.0, right);
    ASSERT_TRUE(m_content->GetContainer()->IsExistViewObject3D(left));
    ASSERT_TRUE(m_content->GetContainer()->SetSelectObject(right, true));
    // The selection is drawn with the selection program, then overlaid by it once more.
    ASSERT_TRUE(GlobalFlags::HasGlsLanguage());
    std::istringstream vertex("void main() { gl_Position = ftransform(); }");
    std::istringstream fragment("void main() { gl_FragColor = vec4(0.0, 1.0, 0.0, 0.5); }");
    OpenGLContextInterface* context = OpenGLContextInterface::GetCurrentContext();
    SelectionMaterial::SetShadersFromFile(vertex, fragment, context);
    SelectionMaterial::CreateShader(context);
    GlobalFlags::SetGlsLanguage(true);
    GlobalFlags::SetSelectionShader(true);
    Frame();
    GlobalFlags::SetSelectionShader(false);
    GlobalFlags::SetGlsLanguage(false);
    SelectionMaterial::DeleteShader(context);

    EXPECT_EQ(At(2, 2), kBackground) << "corner";
    EXPECT_EQ(At(kGrWidth - 3, kGrHeight - 3), kBackground) << "corner";
    EXPECT_EQ(AtWorld(0.0, 0.0), kBackground) << "between the boxes";
    const GrPixel lit = AtWorld(-2.0, 0.0);
    EXPECT_TRUE(lit.Near(Lit(200, 120, 40), 3)) << ::testing::PrintToString(lit);
    EXPECT_EQ(AtWorld(2.0, 0.0), (GrPixel{0, 255, 0})) << "the selection colour";
}

// Boxes touching at x = 0 seen along z show no edge line there; only the outline marks the
// boundary, and their ids differ by one in the low byte.
TEST_F(GraphicsRendererGLTest, HiddenLinesOutlineSilhouettesAndTheBoundaryOfIdsOneApart)
{
    // Materials one key apart, and geometry keys 128 apart, which the 23-bit code drops.
    Material* leftMaterial = MakeMaterial();
    Material* rightMaterial = MakeMaterial();
    MeshGeometry* leftBox = MakeBox(leftMaterial);
    const unsigned long long leftKey = leftBox->GetUniqueKey().GetKey();
    while ((NodeKey::GenerationKey().GetKey() - leftKey) % 128u != 127u) {
    }
    MeshGeometry* rightBox = MakeBox(rightMaterial);
    ASSERT_EQ(OutlineCode(*rightBox, *rightMaterial), OutlineCode(*leftBox, *leftMaterial) + 1u)
        << "the fixture needs codes one apart";
    AddBox(-1.0, lyr_GrKey(0x000041), leftBox);
    AddBox(1.0, lyr_GrKey(0x000042), rightBox);
    Frame();
    EXPECT_EQ(BlackBetween(-0.1, 0.1), 0) << "shaded with edges: no line between the boxes";

    m_renderer->SetRenderMode(ModeHiddenLinesRemoved);
    Frame();
    EXPECT_EQ(At(2, 2), kBackground);
    EXPECT_GT(BlackBetween(-2.2, -1.8), 0) << "left silhouette";
    EXPECT_GT(BlackBetween(1.8, 2.2), 0) << "right silhouette";
    EXPECT_GT(BlackBetween(-0.1, 0.1), 0) << "the boundary between ids one apart";
    EXPECT_EQ(BlackBetween(-1.5, -0.5), 0) << "inside a box";

    // Resized: the outline target follows the viewport.
    m_renderer->GetViewport()->SetSizeViewport(kGrWidth / 2, kGrHeight / 2, true);
    Frame();
    EXPECT_GT(BlackBetween(-0.1, 0.1), 0);
}

struct GrSelectionCase {
    const char* m_name;
    RenderMode m_mode;
};

// The id image of colour picking: ids exactly, the clear colour elsewhere, never the
// background, never the outline's black.
TEST_F(GraphicsRendererGLTest, SelectionModeDrawsExactIdsOnly)
{
    const NodeKey left = lyr_GrKey(0x0A0B41);
    const NodeKey right = lyr_GrKey(0x0A0B42);
    AddBox(-1.0, left);
    AddBox(1.0, right);
    ASSERT_TRUE(m_content->GetContainer()->SetSelectObject(right, true));
    const std::vector<GrSelectionCase> cases = {
        {"shaded with edges", ModeShadedWithEdges},
        {"hidden lines", ModeHiddenLinesRemoved},
        {"shaded", ModeShaded},
    };
    const GrPixel clear{255, 255, 255};
    for (const GrSelectionCase& c : cases) {
        SCOPED_TRACE(c.m_name);
        m_renderer->SetRenderMode(c.m_mode);
        Frame(); // a normal frame first: it leaves the background as clear colour
        GlobalFlags::SetSelectionMode(true);
        ::glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
        Frame();
        GlobalFlags::SetSelectionMode(false);
        std::set<GrPixel> seen;
        for (const GrPixel& p : All())
            seen.insert(p);
        const std::set<GrPixel> allowed = {clear, lyr_GrIdColour(left), lyr_GrIdColour(right)};
        for (const GrPixel& p : seen)
            EXPECT_EQ(allowed.count(p), 1u) << "unexpected " << ::testing::PrintToString(p);
        EXPECT_EQ(seen.count(lyr_GrIdColour(left)), 1u);
        EXPECT_EQ(seen.count(lyr_GrIdColour(right)), 1u);
    }
}

TEST_F(GraphicsRendererGLTest, ASectionPlaneCapsBothBoxes)
{
    AddBox(-2.0, lyr_GrKey(0x000101));
    AddBox(2.0, lyr_GrKey(0x000102));
    Frame();
    const GrPixel face = AtWorld(-2.0, 0.0);

    CuttingTool* tool = m_renderer->GetCuttingTool();
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(m_renderer->GetCuttingTool(), tool) << "made once";
    const SectionPlaneId id = tool->AddSectionPlane(MbPlacement3D(MbCartPoint3D(0, 0, 0), MbVector3D(0, 0, 1)));
    auto capMaterial = std::make_shared<Material>(Color(20, 40, 230, 255));
    tool->SetSurfaceMaterial(id, capMaterial);
    tool->CloseSectionPlane(id, true);
    tool->Enable(id, true);
    tool->Enable(true);
    Frame();
    GrPixel left = AtWorld(-2.0, 0.0);
    GrPixel right = AtWorld(2.0, 0.0);
    if (left.Near(face, 3)) { // the plane kept the upper halves: look from its other side
        tool->Invert(id, true);
        Frame();
        left = AtWorld(-2.0, 0.0);
        right = AtWorld(2.0, 0.0);
    }
    for (const GrPixel& cap : {left, right}) {
        EXPECT_FALSE(cap.Near(face, 10)) << ::testing::PrintToString(cap);
        EXPECT_GT(cap.b, cap.r) << "the cap's material: " << ::testing::PrintToString(cap);
        EXPECT_GT(cap.b, cap.g) << ::testing::PrintToString(cap);
    }
    EXPECT_EQ(AtWorld(0.0, 0.0), kBackground);
}

TEST_F(GraphicsRendererGLTest, AFrameWithoutAContextAssertsAndTheNextOneDraws)
{
    AddBox(0.0, lyr_GrKey(0x000201));
    m_context->m_context->DoneCurrent();
    EXPECT_EQ(lyr_test::lyr_AssertionMessage([this] { m_renderer->DoRender(); }).find("pContext != nullptr") !=
                  std::string::npos,
              true);
    ASSERT_TRUE(m_context->MakeCurrent());
    Frame();
    EXPECT_EQ(At(2, 2), kBackground);
    EXPECT_TRUE(AtWorld(0.0, 0.0).Near(Lit(200, 120, 40), 3));
}

TEST_F(GraphicsRendererGLTest, InitializeWithoutAContextAssertsAndKeepsTheGateClosed)
{
    GraphicsRenderer renderer;
    m_context->m_context->DoneCurrent();
    EXPECT_NE(lyr_test::lyr_AssertionMessage([&renderer] {
                  renderer.Initialize();
              }).find("pContext != nullptr && pFunc != nullptr"),
              std::string::npos);
    InternalEssence root;
    auto call = std::async(std::launch::async, [&] { renderer.SetSceneRoot(nullptr, &root); });
    EXPECT_EQ(call.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout) << "gate closed";

    ASSERT_TRUE(m_context->MakeCurrent());
    renderer.Initialize(); // the first paint opens the gate
    ASSERT_EQ(call.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(static_cast<UpdateWorldTransformWork*>(renderer.GetUpdateWorldTransformWork().get())->GetRoot(),
              &root);
    EXPECT_EQ(renderer.GetDirtyBits(), 0xFFFFFFu);
    const auto works = renderer.RenderBinJobs();
    ASSERT_EQ(works.size(), 4u) << "after the root, every job and the pick drain";

    // Open stays open: the next simulation's root passes at once.
    auto again = std::async(std::launch::async, [&] { renderer.SetSceneRoot(nullptr, &root); });
    EXPECT_EQ(again.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    renderer.Shutdown();
}

// Back-end nodes mark the renderer dirty from pool threads while frames are drawn and ticks
// take the bits: no bit is lost, none is handed out twice.
TEST_F(GraphicsRendererGLTest, MarkDirtyFromOtherThreadsDuringFrames)
{
    AddBox(0.0, lyr_GrKey(0x000301));
    std::atomic<bool> stop{false};
    std::vector<std::thread> markers;
    constexpr int kMarkers = 4;
    constexpr int kMarks = 2000;
    for (int i = 0; i < kMarkers; ++i)
        markers.emplace_back([this, i] {
            for (int n = 0; n < kMarks; ++n)
                m_renderer->MarkDirty(n % 2 ? 0x1u : 0x4u, nullptr);
            (void)i;
        });
    std::atomic<int> transformTicks{0};
    std::atomic<int> geometryTicks{0};
    std::thread engine([&] {
        while (!stop.load()) {
            for (const auto& work : m_renderer->RenderBinJobs()) {
                if (work == m_renderer->GetUpdateWorldTransformWork())
                    ++transformTicks;
                else if (work == m_renderer->GetComputeBoundingSizeWork())
                    ++geometryTicks;
            }
        }
    });
    for (int frame = 0; frame < 20; ++frame)
        Frame();
    for (std::thread& t : markers)
        t.join();
    stop.store(true);
    engine.join();
    for (const auto& work : m_renderer->RenderBinJobs()) {
        if (work == m_renderer->GetUpdateWorldTransformWork())
            ++transformTicks;
        else if (work == m_renderer->GetComputeBoundingSizeWork())
            ++geometryTicks;
    }
    EXPECT_GE(transformTicks.load(), 1);
    EXPECT_GE(geometryTicks.load(), 1);
    EXPECT_EQ(m_renderer->GetDirtyBits(), 0u);
    EXPECT_TRUE(AtWorld(0.0, 0.0).Near(Lit(200, 120, 40), 3)) << "frames unaffected";
}

} // namespace
