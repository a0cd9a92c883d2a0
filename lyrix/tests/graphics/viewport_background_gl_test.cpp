// The viewport's background and widgets on a compatibility context, read back as pixels from a
// framebuffer object of our own on a surfaceless EGL context: what one frame's ClearColor, clear
// and OGLDrawBackground leave for each background, the state the views leave behind, and the
// images that are refused.

#include "gltest_fixture.h"

#include "corelib/common/lyr_globalflags.h"
#include "corelib/lyr_image.h"
#include "corelib/nodes/lyr_scenegenerator.h"
#include "graphics/lyr_rendercontainer.h"
#include "graphics/lyr_renderobject.h"
#include "graphics/lyr_viewport.h"
#include "graphics/lyr_viewport_p.h"
#include "opengl/lyr_opengl.h"
#include "render/geometry/lyr_primitiverep.h"
#include "render/geometry/lyr_wireframegeometry.h"
#include "rendering/lyr_material.h"
#include "rendering/lyr_texture2d.h"

#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace LYR;

constexpr int kBgSide = 64;

using Rgb = std::array<int, 3>;

// Quadrants of the test image as they appear on screen.
constexpr Rgb kBottomLeft{255, 0, 0};
constexpr Rgb kBottomRight{0, 255, 0};
constexpr Rgb kTopLeft{0, 0, 255};
constexpr Rgb kTopRight{255, 255, 255};
constexpr Rgb kSentinel{10, 200, 60};

// 4 x 4 pixels, rows bottom-up, blue first: one colour per 2 x 2 quadrant.
Image lyr_QuadrantImage()
{
    std::vector<unsigned char> bits;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            const Rgb& c = y < 2 ? (x < 2 ? kBottomLeft : kBottomRight) : (x < 2 ? kTopLeft : kTopRight);
            bits.push_back(static_cast<unsigned char>(c[2]));
            bits.push_back(static_cast<unsigned char>(c[1]));
            bits.push_back(static_cast<unsigned char>(c[0]));
        }
    Image image;
    EXPECT_TRUE(image.Init(4, 4, Image::Bits24, bits.data()));
    return image;
}

Rgb lyr_Quadrant(int x, int y)
{
    return y < kBgSide / 2 ? (x < kBgSide / 2 ? kBottomLeft : kBottomRight)
                           : (x < kBgSide / 2 ? kTopLeft : kTopRight);
}

// The gradient at a pixel row's centre.
Rgb lyr_GradientAt(const Rgb& top, const Rgb& bottom, int y)
{
    const double t = (y + 0.5) / kBgSide;
    Rgb c{};
    for (std::size_t i = 0; i < 3; ++i)
        c[i] = static_cast<int>(bottom[i] * (1.0 - t) + top[i] * t + 0.5);
    return c;
}

void lyr_SetClearColour(const Rgb& c)
{
    ::glClearColor(c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f, 0.0f);
}

Color lyr_ToColour(const Rgb& c, int alpha = 255)
{
    return Color(c[0], c[1], c[2], alpha);
}

class BackgroundGLTest : public lyr_test::GLTest
{
protected:
    BackgroundGLTest() : lyr_test::GLTest(lyr_test::Backend::Egl) {}

    void SetUp() override
    {
        lyr_test::GLTest::SetUp();
        m_context = MakeCurrentContext(lyr_test::lyr_CompatibilityFormat());
        AttachFramebuffer();
    }
    void TearDown() override
    {
        GlobalFlags::SetSelectionMode(false);
        DetachFramebuffer();
    }

    void AttachFramebuffer()
    {
        GlobalFlags::Initialize();
        auto* f = lyr_test::lyr_CurrentFunctions();
        m_target = std::make_unique<lyr_test::TestFramebuffer>(kBgSide, kBgSide, GL_DEPTH_COMPONENT24);
        ASSERT_TRUE(m_target->IsComplete());
        f->glViewport(0, 0, kBgSide, kBgSide);
        while (::glGetError() != GL_NO_ERROR) {
        }
    }
    void DetachFramebuffer()
    {
        auto* f = lyr_test::lyr_CurrentFunctions();
        f->glBindFramebuffer(GL_FRAMEBUFFER, 0);
        m_target.reset();
    }

    // As the renderer runs a frame up to the scene: the clear colour, the clear, an identity
    // model-view, the background.
    static void Frame(Viewport& viewport)
    {
        viewport.ClearColor();
        ::glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        OpenGLContextInterface* ctx = OpenGLContextInterface::GetCurrentContext();
        ctx->oglMatrixMode(GL_MODELVIEW);
        ctx->oglLoadIdentity();
        viewport.OGLDrawBackground();
        ::glFinish();
    }

    static Rgb Pixel(int x, int y)
    {
        std::array<unsigned char, 4> rgba{};
        ::glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        return {rgba[0], rgba[1], rgba[2]};
    }

    static std::array<float, 4> ClearValue()
    {
        std::array<float, 4> v{};
        ::glGetFloatv(GL_COLOR_CLEAR_VALUE, v.data());
        return v;
    }

    std::unique_ptr<lyr_test::ContextOnArea> m_context;
    std::unique_ptr<lyr_test::TestFramebuffer> m_target;
};

::testing::AssertionResult lyr_Near(const Rgb& actual, const Rgb& expected, int tolerance)
{
    for (std::size_t i = 0; i < 3; ++i)
        if (std::abs(actual[i] - expected[i]) > tolerance)
            return ::testing::AssertionFailure()
                   << "(" << actual[0] << ", " << actual[1] << ", " << actual[2] << ") instead of (" << expected[0]
                   << ", " << expected[1] << ", " << expected[2] << ")";
    return ::testing::AssertionSuccess();
}

constexpr Rgb kTop{255, 40, 0};
constexpr Rgb kBottom{0, 80, 255};
constexpr Rgb kPlain{200, 100, 50};

struct FrameRow {
    const char* name;
    // Given the viewport with the sentinel as the context's clear colour.
    std::function<void(Viewport&)> setup;
    bool selectionMode;
    // What the pixel (x, y) shows after the frame.
    std::function<Rgb(int x, int y)> expected;
};

void PrintTo(const FrameRow& row, std::ostream* os)
{
    *os << row.name;
}

Rgb lyr_ShowsSentinel(int, int)
{
    return kSentinel;
}

Rgb lyr_ShowsPlain(int, int)
{
    return kPlain;
}

Rgb lyr_ShowsGradient(int, int y)
{
    return lyr_GradientAt(kTop, kBottom, y);
}

void lyr_SetGradient(Viewport& v)
{
    v.SetGradientBackgroundColour(lyr_ToColour(kTop), lyr_ToColour(kBottom));
}

void lyr_SetImage(Viewport& v)
{
    ASSERT_TRUE(v.LoadBackgroundImage(lyr_QuadrantImage()));
}

class BackgroundFrameTest : public BackgroundGLTest, public ::testing::WithParamInterface<FrameRow>
{};

TEST_P(BackgroundFrameTest, WhatOneFrameShows)
{
    const FrameRow& row = GetParam();
    Viewport viewport;
    lyr_SetClearColour(kSentinel);
    row.setup(viewport);
    // Lit by a red light, blended and depth-tested as the scene will be; a projection of the
    // scene's.
    const GLfloat red[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    ::glLightfv(GL_LIGHT0, GL_DIFFUSE, red);
    ::glEnable(GL_LIGHTING);
    ::glEnable(GL_LIGHT0);
    ::glEnable(GL_BLEND);
    ::glEnable(GL_DEPTH_TEST);
    OpenGLContextInterface* ctx = OpenGLContextInterface::GetCurrentContext();
    ctx->oglMatrixMode(GL_PROJECTION);
    ctx->oglLoadIdentity();
    ctx->oglFrustum(-1, 1, -1, 1, 1, 100);
    const MbMatrix3D projection = ctx->GetProjectionMatrix();
    GlobalFlags::SetSelectionMode(row.selectionMode);

    Frame(viewport);

    for (const auto& [x, y] : std::vector<std::array<int, 2>>{
             {0, 0}, {kBgSide - 1, 0}, {0, kBgSide - 1}, {kBgSide - 1, kBgSide - 1}, {20, 12}, {40, 50}})
        EXPECT_TRUE(lyr_Near(Pixel(x, y), row.expected(x, y), 2)) << "pixel " << x << ", " << y;
    // Whatever was drawn: depth test back on, the texture modulating again, the scene's
    // projection, no error.
    EXPECT_TRUE(::glIsEnabled(GL_DEPTH_TEST));
    GLint envMode = 0;
    ::glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &envMode);
    EXPECT_EQ(envMode, GL_MODULATE);
    EXPECT_EQ(ctx->GetProjectionMatrix(), projection);
    GLint matrixMode = 0;
    ::glGetIntegerv(GL_MATRIX_MODE, &matrixMode);
    EXPECT_EQ(matrixMode, GL_MODELVIEW);
    EXPECT_EQ(::glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

INSTANTIATE_TEST_SUITE_P(
    Viewport, BackgroundFrameTest,
    ::testing::Values(FrameRow{"none", [](Viewport&) {}, false, lyr_ShowsSentinel},
                      // The colour's alpha plays no part: the clear alpha is always 1.
                      FrameRow{"colour", [](Viewport& v) { v.SetBackgroundColour(lyr_ToColour(kPlain, 10)); },
                               false, lyr_ShowsPlain},
                      FrameRow{"colour, selection mode",
                               [](Viewport& v) {
                                   v.SetBackgroundColour(lyr_ToColour(kPlain));
                                   lyr_SetClearColour(kSentinel);
                               },
                               true, lyr_ShowsSentinel},
                      // The last clear colour stays in the context after the background goes.
                      FrameRow{"colour, then deleted",
                               [](Viewport& v) {
                                   v.SetBackgroundColour(lyr_ToColour(kPlain));
                                   v.DeleteBackgroundImage();
                               },
                               false, lyr_ShowsPlain},
                      FrameRow{"colour, then gradient",
                               [](Viewport& v) {
                                   v.SetBackgroundColour(lyr_ToColour(kSentinel));
                                   lyr_SetGradient(v);
                               },
                               false, lyr_ShowsGradient},
                      FrameRow{"gradient", lyr_SetGradient, false, lyr_ShowsGradient},
                      FrameRow{"gradient, selection mode", lyr_SetGradient, true, lyr_ShowsSentinel},
                      FrameRow{"gradient, then deleted",
                               [](Viewport& v) {
                                   lyr_SetGradient(v);
                                   v.DeleteBackgroundImage();
                               },
                               false, lyr_ShowsSentinel},
                      FrameRow{"gradient with an invalid colour",
                               [](Viewport& v) { v.SetGradientBackgroundColour(Color(), Color(1, 2, 3, 255)); },
                               false, lyr_ShowsSentinel},
                      // Lighting is on: the texture replaces the lit colour.
                      FrameRow{"image", lyr_SetImage, false, lyr_Quadrant},
                      FrameRow{"image, selection mode", lyr_SetImage, true, lyr_ShowsSentinel},
                      FrameRow{"image, then an invalid colour",
                               [](Viewport& v) {
                                   lyr_SetImage(v);
                                   v.SetBackgroundColour(Color());
                               },
                               false, lyr_Quadrant},
                      FrameRow{"image, then a colour",
                               [](Viewport& v) {
                                   lyr_SetImage(v);
                                   v.SetBackgroundColour(lyr_ToColour(kPlain));
                               },
                               false, lyr_ShowsPlain}),
    [](const ::testing::TestParamInfo<FrameRow>& info) {
        std::string name;
        for (const char* p = info.param.name; *p; ++p)
            name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        return name;
    });

TEST_F(BackgroundGLTest, ClearColourIgnoresAlphaAndIsIssuedAtOnce)
{
    Viewport viewport;
    lyr_SetClearColour(kSentinel);
    viewport.SetBackgroundColour(Color(51, 102, 153, 0));
    EXPECT_EQ(ClearValue(), (std::array<float, 4>{0.2f, 0.4f, 0.6f, 1.0f}));
    lyr_SetClearColour(kSentinel);
    viewport.ClearColor();
    EXPECT_EQ(ClearValue(), (std::array<float, 4>{0.2f, 0.4f, 0.6f, 1.0f}));
}

TEST_F(BackgroundGLTest, AColourSetWithoutAContextIsClearedWithInTheNextFrame)
{
    Viewport viewport;
    m_context->m_context->DoneCurrent();
    ASSERT_EQ(OpenGLContextInterface::GetCurrentContext(), nullptr);
    viewport.SetBackgroundColour(lyr_ToColour(kPlain));
    viewport.ClearColor();
    ASSERT_TRUE(m_context->MakeCurrent());
    m_target->Bind();
    lyr_SetClearColour(kSentinel);
    Frame(viewport);
    EXPECT_TRUE(lyr_Near(Pixel(5, 5), kPlain, 0));
}

TEST_F(BackgroundGLTest, AnImageLoadedWithoutAContextIsUploadedAtItsFirstDraw)
{
    Viewport viewport;
    m_context->m_context->DoneCurrent();
    ASSERT_TRUE(viewport.LoadBackgroundImage(lyr_QuadrantImage()));
    auto* view = dynamic_cast<BackgroundView*>(viewport.GetBackgroundView());
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(view->IsTextureLoaded());
    viewport.OGLDrawBackground(); // no context: nothing
    ASSERT_TRUE(m_context->MakeCurrent());
    m_target->Bind();
    Frame(viewport);
    EXPECT_TRUE(view->IsTextureLoaded());
    EXPECT_TRUE(lyr_Near(Pixel(60, 60), kTopRight, 0));
    EXPECT_TRUE(lyr_Near(Pixel(3, 3), kBottomLeft, 0));
}

TEST_F(BackgroundGLTest, TheImageViewLeavesBlendingOffAndTheModelViewAlone)
{
    Viewport viewport;
    ASSERT_TRUE(viewport.LoadBackgroundImage(lyr_QuadrantImage()));
    ::glEnable(GL_BLEND);
    OpenGLContextInterface* ctx = OpenGLContextInterface::GetCurrentContext();
    ctx->oglMatrixMode(GL_MODELVIEW);
    ctx->oglLoadIdentity();
    viewport.OGLDrawBackground();
    EXPECT_FALSE(::glIsEnabled(GL_BLEND));
    EXPECT_TRUE(ctx->GetModelViewMatrix().IsSingle());
    EXPECT_EQ(::glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(BackgroundGLTest, TheGradientProgramIsBuiltOnceWhetherItLinksOrNot)
{
    Viewport viewport;
    lyr_SetGradient(viewport);
    auto* view = dynamic_cast<GradientBackgroundView*>(viewport.GetBackgroundView());
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(view->IsProgramBuilt());
    Frame(viewport);
    EXPECT_TRUE(view->IsProgramBuilt());
    EXPECT_TRUE(view->IsProgramLinked());
    // Mesa's compatibility context takes "#version 330 core" with gl_FragColor.
    EXPECT_TRUE(lyr_Near(Pixel(0, 0), kBottom, 2));
    EXPECT_TRUE(lyr_Near(Pixel(0, kBgSide - 1), kTop, 2));
    GLint program = -1;
    ::glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    EXPECT_EQ(program, 0);
}

// A core profile draws nothing without a vertex array object: the view brings its own.
TEST_F(BackgroundGLTest, TheGradientDrawsOnACoreProfileContext)
{
    DetachFramebuffer();
    m_context = MakeCurrentContext(lyr_test::lyr_CoreFormat());
    ASSERT_EQ(OpenGLContextInterface::GetCurrentContext()->GetFormat().GetProfile(),
              RenderingAreaFormat::ProfileCore);
    AttachFramebuffer();
    GradientBackgroundView view(lyr_ToColour(kTop), lyr_ToColour(kBottom));
    lyr_SetClearColour(kSentinel);
    ::glClear(GL_COLOR_BUFFER_BIT);
    view.OGLDraw();
    ::glFinish();
    if (!view.IsProgramLinked())
        GTEST_SKIP() << "this driver's core profile refuses gl_FragColor";
    EXPECT_TRUE(lyr_Near(Pixel(0, 0), kBottom, 2));
    EXPECT_TRUE(lyr_Near(Pixel(kBgSide - 1, kBgSide - 1), kTop, 2));
    GLint array = -1;
    ::glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &array);
    EXPECT_EQ(array, 0);
    EXPECT_EQ(::glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

struct GLStateSnapshot {
    GLboolean blend = GL_FALSE;
    GLboolean depthTest = GL_FALSE;
    GLboolean depthMask = GL_FALSE;
    GLint depthFunc = 0;
    GLboolean offsetFill = GL_FALSE;
    GLboolean lighting = GL_FALSE;
    GLboolean texture = GL_FALSE;

    static GLStateSnapshot Take()
    {
        GLStateSnapshot s;
        s.blend = ::glIsEnabled(GL_BLEND);
        s.depthTest = ::glIsEnabled(GL_DEPTH_TEST);
        ::glGetBooleanv(GL_DEPTH_WRITEMASK, &s.depthMask);
        ::glGetIntegerv(GL_DEPTH_FUNC, &s.depthFunc);
        s.offsetFill = ::glIsEnabled(GL_POLYGON_OFFSET_FILL);
        s.lighting = ::glIsEnabled(GL_LIGHTING);
        s.texture = ::glIsEnabled(GL_TEXTURE_2D);
        return s;
    }
    bool operator==(const GLStateSnapshot& o) const
    {
        return blend == o.blend && depthTest == o.depthTest && depthMask == o.depthMask &&
               depthFunc == o.depthFunc && offsetFill == o.offsetFill && lighting == o.lighting &&
               texture == o.texture;
    }
};

void PrintTo(const GLStateSnapshot& s, std::ostream* os)
{
    *os << "blend " << int(s.blend) << ", depth test " << int(s.depthTest) << ", depth mask " << int(s.depthMask)
        << ", depth func " << s.depthFunc << ", offset fill " << int(s.offsetFill) << ", lighting "
        << int(s.lighting) << ", texture " << int(s.texture);
}

TEST_F(BackgroundGLTest, WidgetsDrawOverTheBackgroundAndNoneTouchNothing)
{
    Viewport viewport;
    viewport.SetBackgroundColour(lyr_ToColour(kPlain));
    // A sentinel state no pass would leave behind.
    ::glEnable(GL_BLEND);
    ::glDisable(GL_DEPTH_TEST);
    ::glDepthMask(GL_FALSE);
    ::glDepthFunc(GL_GREATER);
    ::glEnable(GL_POLYGON_OFFSET_FILL);
    ::glEnable(GL_TEXTURE_2D);
    ::glEnable(GL_LIGHTING);
    Frame(viewport);
    const GLStateSnapshot before = GLStateSnapshot::Take();
    ASSERT_TRUE(viewport.GetWidgetsContainer()->IsEmpty());
    viewport.OGLDrawWidgets();
    ::glFinish();
    EXPECT_EQ(GLStateSnapshot::Take(), before);
    EXPECT_TRUE(lyr_Near(Pixel(32, 32), kPlain, 0));

    // A 2 x 2 overlay filling the view under identity matrices.
    ::glDisable(GL_BLEND);
    ::glEnable(GL_DEPTH_TEST);
    ::glDepthMask(GL_TRUE);
    ::glDepthFunc(GL_LEQUAL);
    ::glDisable(GL_POLYGON_OFFSET_FILL);
    ::glDisable(GL_TEXTURE_2D);
    std::unique_ptr<RectangleRep> rectangle(SceneGenerator::Instance()->CreateRectangle(2.0, 2.0, nullptr));
    RenderObject widget(*rectangle);
    auto* material = new Material(Color(0, 0, 0, 255));
    material->SetAmbient(Color(0, 0, 0, 255));
    material->SetEmission(Color(0, 255, 0, 255));
    widget.GetGeometryByIndex(0)->ReplaceMainMaterial(material);
    EXPECT_TRUE(viewport.AddWidget(widget));
    EXPECT_FALSE(viewport.AddWidget(widget)) << "the key is there already";
    EXPECT_EQ(viewport.GetWidgetsContainer()->GetSize(), 1u);
    Frame(viewport);
    viewport.OGLDrawWidgets();
    ::glFinish();
    EXPECT_TRUE(lyr_Near(Pixel(32, 32), Rgb{0, 255, 0}, 2));
    EXPECT_EQ(::glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    // The copies in the container refer to the rectangle's geometries: they go first.
    viewport.GetWidgetsContainer()->Clear();
}

struct RefusedRow {
    const char* name;
    // Loads the refused image into the viewport; returns what the load answered.
    std::function<bool(Viewport&, const std::string& folder)> load;
};

void PrintTo(const RefusedRow& row, std::ostream* os)
{
    *os << row.name;
}

// A temporary folder for image files.
class ImageFileTest : public BackgroundGLTest
{
protected:
    void SetUp() override
    {
        BackgroundGLTest::SetUp();
        char pattern[] = "/tmp/lyr_background_XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        m_folder = pattern;
    }
    void TearDown() override
    {
        for (const char* name : {"/broken.png", "/truncated.png", "/whole.png"})
            std::remove((m_folder + name).c_str());
        std::remove(m_folder.c_str());
        BackgroundGLTest::TearDown();
    }

    std::string m_folder;
};

TEST_F(ImageFileTest, AReadableFileBecomesTheBackground)
{
    const std::string path = m_folder + "/whole.png";
    ASSERT_TRUE(lyr_QuadrantImage().SavePNG(path));
    Viewport viewport;
    viewport.SetBackgroundColour(lyr_ToColour(kPlain));
    EXPECT_TRUE(viewport.LoadBackgroundImage(path.c_str()));
    EXPECT_FALSE(viewport.GetBackgroundColour().IsValid());
    ASSERT_NE(dynamic_cast<BackgroundView*>(viewport.GetBackgroundView()), nullptr);
    Frame(viewport);
    for (const auto& [x, y] : std::vector<std::array<int, 2>>{{1, 1}, {62, 1}, {1, 62}, {62, 62}})
        EXPECT_TRUE(lyr_Near(Pixel(x, y), lyr_Quadrant(x, y), 0)) << "pixel " << x << ", " << y;
}

class RefusedImageTest : public ImageFileTest, public ::testing::WithParamInterface<RefusedRow>
{};

TEST_P(RefusedImageTest, LeavesTheBackgroundAsItWas)
{
    for (const bool withGradient : {true, false}) {
        SCOPED_TRACE(withGradient ? "over a gradient" : "over a colour");
        Viewport viewport;
        if (withGradient)
            lyr_SetGradient(viewport);
        else
            viewport.SetBackgroundColour(lyr_ToColour(kPlain));
        AbsBackgroundView* before = viewport.GetBackgroundView();
        const Color colour = viewport.GetBackgroundColour();

        EXPECT_FALSE(GetParam().load(viewport, m_folder));
        EXPECT_EQ(viewport.GetBackgroundView(), before);
        EXPECT_EQ(viewport.GetBackgroundColour(), colour);
        Frame(viewport);
        EXPECT_TRUE(lyr_Near(Pixel(0, 0), withGradient ? kBottom : kPlain, 2));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Viewport, RefusedImageTest,
    ::testing::Values(RefusedRow{"missing",
                                 [](Viewport& v, const std::string& folder) {
                                     return v.LoadBackgroundImage((folder + "/none.png").c_str());
                                 }},
                      RefusedRow{"not an image",
                                 [](Viewport& v, const std::string& folder) {
                                     const std::string path = folder + "/broken.png";
                                     std::ofstream(path, std::ios::binary) << "this is not an image at all";
                                     return v.LoadBackgroundImage(path.c_str());
                                 }},
                      RefusedRow{"truncated",
                                 [](Viewport& v, const std::string& folder) {
                                     // A real PNG cut after its header: the size is known, the pixels are not.
                                     std::ostringstream whole;
                                     EXPECT_TRUE(lyr_QuadrantImage().SavePNG(whole));
                                     const std::string bytes = whole.str();
                                     const std::string path = folder + "/truncated.png";
                                     std::ofstream(path, std::ios::binary) << bytes.substr(0, 40);
                                     return v.LoadBackgroundImage(path.c_str());
                                 }},
                      RefusedRow{"larger than a texture may be",
                                 [](Viewport& v, const std::string&) {
                                     const Size largest = Texture2D::GetMaxTextureSize();
                                     const unsigned width = static_cast<unsigned>(largest.GetWidth()) + 1;
                                     std::vector<unsigned char> bits(width * 3, 128);
                                     Image wide;
                                     EXPECT_TRUE(wide.Init(width, 1, Image::Bits24, bits.data()));
                                     return v.LoadBackgroundImage(wide);
                                 }},
                      RefusedRow{"greyscale",
                                 [](Viewport& v, const std::string&) {
                                     const unsigned char bits[4] = {0, 80, 160, 240};
                                     Image grey;
                                     EXPECT_TRUE(grey.Init(2, 2, Image::Bits8, bits));
                                     return v.LoadBackgroundImage(grey);
                                 }},
                      RefusedRow{"empty",
                                 [](Viewport& v, const std::string&) { return v.LoadBackgroundImage(Image()); }}),
    [](const ::testing::TestParamInfo<RefusedRow>& info) {
        std::string name;
        for (const char* p = info.param.name; *p; ++p)
            name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        return name;
    });

} // namespace
