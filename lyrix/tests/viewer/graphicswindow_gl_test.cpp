// The graphics window on the X server (Xvfb): its scene drawn in the window's own context and
// read back from the server, X input driving the scene's processes, the one InitializeGL before
// the frames, and the repaint a render-mode change asks for. Waits are bounded loops on what the
// window reports (swaps, handled events), never bare sleeps.

#include "corelib/kernel/lyr_event.h"
#include "corelib/kernel/lyr_eventloop.h"
#include "corelib/nodes/lyr_progressbuild.h"
#include "corelib/nodes/lyr_scenegenerator.h"
#include "corelib/nodes/lyr_scenesegment.h"
#include "corelib/visual/lyr_lyrixengine.h"
#include "graphics/lyr_camera.h"
#include "graphics/lyr_viewport.h"
#include "interaction/lyr_processmanager.h"
#include "plugins/platforms/windows/lyr_windowswindow_p.h"
#include "render/frontend/lyr_graphicsscene.h"
#include "render/frontend/lyr_graphicsscene_p.h"
#include "render/frontend/lyr_rendersettings.h"
#include "rendering/lyr_absrenderer.h"
#include "rendering/lyr_renderstate.h"
#include "rendering/lyr_scenecontent.h"
#include "viewer/lyr_application.h"
#include "viewer/lyr_graphicswindow.h"
#include "viewer/lyr_graphicswindow_p.h"

#include "occ/solid_impl.h"
#include "zyn_testkit.h"

#include <w32/windowsystem.h>
#include <zyn/model.h>
#include <zyn/solid.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

// Last: Xlib's macros would rename what comes after them.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#undef Expose
#undef None

namespace {

using LYR::GraphicsScene;
using LYR::GraphicsWindow;
using LYR::ProcessManager;

struct Rgb {
    int r = 0;
    int g = 0;
    int b = 0;
    bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
    bool Near(const Rgb& o, int tolerance) const
    {
        return std::abs(r - o.r) <= tolerance && std::abs(g - o.g) <= tolerance && std::abs(b - o.b) <= tolerance;
    }
};

void PrintTo(const Rgb& p, std::ostream* os)
{
    *os << "(" << p.r << ", " << p.g << ", " << p.b << ")";
}

constexpr Rgb kRed{255, 0, 0};

// Runs the application thread's events until `done` holds or the time is up.
bool PumpUntil(const std::function<bool()>& done, int milliseconds = 5000)
{
    LYR::EventLoop loop;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
        loop.ProcessEvents(LYR::EventLoop::AllEvents, 10);
        if (done())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

void PumpFor(int milliseconds)
{
    (void)PumpUntil([] { return false; }, milliseconds);
}

// A graphics window that counts its swaps and the mouse events it handled, and what the scene's
// process manager held right after each middle press.
class ProbeWindow : public GraphicsWindow
{
public:
    ProbeWindow()
    {
        LYR::Object::Connect(this, &LYR::OpenGLWindow::sigOpenGLSwapped, this, [this] { ++m_swaps; });
    }

    int m_swaps = 0;
    int m_leftPresses = 0;
    int m_leftReleases = 0;
    int m_middlePresses = 0;
    int m_middleReleases = 0;
    int m_activeAfterMiddlePress = -1;
    // Where the last mouse move the window handled was.
    int m_moveX = -1;
    int m_moveY = -1;

protected:
    void OnMouseLButtonDownEvent(LYR::MouseEvent* event) override
    {
        GraphicsWindow::OnMouseLButtonDownEvent(event);
        ++m_leftPresses;
    }
    void OnMouseLButtonUpEvent(LYR::MouseEvent* event) override
    {
        GraphicsWindow::OnMouseLButtonUpEvent(event);
        ++m_leftReleases;
    }
    void OnMouseMButtonDownEvent(LYR::MouseEvent* event) override
    {
        GraphicsWindow::OnMouseMButtonDownEvent(event);
        if (GraphicsScene* scene = GetGraphicsScene())
            m_activeAfterMiddlePress = scene->GetProcessManager()->GetActiveProcessId();
        ++m_middlePresses;
    }
    void OnMouseMButtonUpEvent(LYR::MouseEvent* event) override
    {
        GraphicsWindow::OnMouseMButtonUpEvent(event);
        ++m_middleReleases;
    }
    void OnMouseMoveEvent(LYR::MouseEvent* event) override
    {
        GraphicsWindow::OnMouseMoveEvent(event);
        m_moveX = event->GetWindowPos().GetX();
        m_moveY = event->GetWindowPos().GetY();
    }
};

class GraphicsWindowGLTest : public ::testing::Test
{
protected:
    static constexpr int kLeft = 880;
    static constexpr int kTop = 600;
    static constexpr int kWidth = 640;
    static constexpr int kHeight = 480;

    void SetUp() override
    {
        ASSERT_EQ(w32WindowSystem(), W32_WINDOW_SYSTEM_X11) << "these tests need an X display (run under Xvfb)";
        m_display = XOpenDisplay(nullptr);
        ASSERT_TRUE(m_display);
        m_application = std::make_unique<LYR::Application>();
    }
    void TearDown() override
    {
        m_application.reset();
        if (m_display)
            XCloseDisplay(m_display);
    }

    static ::Window XWindowOf(const LYR::Window& window)
    {
        auto* native = static_cast<LYR::WindowsWindow*>(window.GetHandle());
        return static_cast<::Window>(w32NativeWindow(native->GetHWND()));
    }
    // Placed away from the screen's origin, shown, raised, and drawn once.
    void ShowAndWaitForAFrame(ProbeWindow& window)
    {
        window.SetGeometry(kLeft, kTop, kWidth, kHeight);
        window.SetVisible(true);
        ASSERT_TRUE(PumpUntil([&] { return window.m_swaps > 0; })) << "no frame after the first expose";
        XRaiseWindow(m_display, XWindowOf(window));
        XSync(m_display, False);
    }
    // The window's pixels as the X server has them (the client area, origin at the top left).
    std::vector<Rgb> ReadWindow(const LYR::Window& window)
    {
        XSync(m_display, False);
        XImage* image = XGetImage(m_display, XWindowOf(window), 0, 0, kWidth, kHeight, AllPlanes, ZPixmap);
        std::vector<Rgb> pixels;
        if (!image)
            return pixels;
        pixels.reserve(static_cast<std::size_t>(kWidth) * kHeight);
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                const unsigned long v = XGetPixel(image, x, y);
                pixels.push_back({int((v & image->red_mask) >> 16), int((v & image->green_mask) >> 8),
                                  int(v & image->blue_mask)});
            }
        }
        XDestroyImage(image);
        return pixels;
    }
    static Rgb At(const std::vector<Rgb>& pixels, int x, int y)
    {
        return pixels.empty() ? Rgb{-1, -1, -1} : pixels[static_cast<std::size_t>(y) * kWidth + x];
    }
    // The client point (x, y) in root coordinates.
    void MovePointer(const LYR::Window& window, int x, int y)
    {
        int rootX = 0;
        int rootY = 0;
        ::Window child = 0;
        XTranslateCoordinates(m_display, XWindowOf(window), DefaultRootWindow(m_display), x, y, &rootX, &rootY,
                              &child);
        XTestFakeMotionEvent(m_display, DefaultScreen(m_display), rootX, rootY, 0);
        XSync(m_display, False);
    }
    void Button(unsigned button, bool press)
    {
        XTestFakeButtonEvent(m_display, button, press ? True : False, 0);
        XSync(m_display, False);
    }
    void Shift(bool press)
    {
        XTestFakeKeyEvent(m_display, XKeysymToKeycode(m_display, XK_Shift_L), press ? True : False, 0);
        XSync(m_display, False);
    }

    Display* m_display = nullptr;
    std::unique_ptr<LYR::Application> m_application;
};

// The window's scene run by an engine as a program sets it up: the scene taken out of the window
// and installed, a root carrying the render settings; torn down in the reverse order.
class SceneEngine
{
public:
    explicit SceneEngine(GraphicsScene* scene) : m_scene(scene)
    {
        static_cast<LYR::Object*>(scene)->SetParent(nullptr);
        m_engine.ComponentInstallation(scene);
    }
    ~SceneEngine()
    {
        if (m_root) {
            m_engine.SetTopEssence(nullptr);
            m_root->RemoveFeature(m_settings);
            m_root.reset();
        }
        delete m_settings;
        if (m_scene && m_scene->GetSceneContent()->IsRootSegmentLent())
            m_scene->GetSceneContent()->ReturnRootSegment();
    }
    // The engine waits in its start for the window's first InitializeGL.
    void Start()
    {
        LYR::SceneSegment* root = m_scene->GetSceneContent()->LendRootSegment();
        root->AddFeature(m_settings);
        m_root = std::shared_ptr<LYR::Essence>(root, [](LYR::Essence*) {});
        m_engine.SetTopEssence(m_root);
    }

    GraphicsScene* m_scene;
    LYR::LyrixEngine m_engine;
    LYR::RenderSettings* m_settings = new LYR::RenderSettings(nullptr);
    std::shared_ptr<LYR::Essence> m_root;
};

// The test kit's 10 x 20 x 30 box as a one-item model, centred on the origin: the window's left
// drag turns about the origin (its events carry no box).
SPtr<MbModel> BoxModel()
{
    SPtr<MbSolid> solid(zyn::detail::MakeSolid(zyn::testkit::MakeBox()));
    solid->Move(MbVector3D(-5.0, -10.0, -15.0));
    SPtr<MbModel> model(new MbModel);
    (void)model->AddItem(*solid, SimpleName(1));
    return model;
}

// The mean position of the pixels that are not the red background: in an orthographic view the
// box's outline is symmetric about its centre, so this is where the centre shows.
struct ModelCentre {
    double x = 0.0;
    double y = 0.0;
    int pixels = 0;
};

// Centre of the pixels off the background, top-down rows, leaving out the orientation marker's
// square in the bottom right corner: the triad turns with the camera and is not the model.
ModelCentre ModelCentreOf(const std::vector<Rgb>& pixels, int width)
{
    constexpr std::size_t kMarkerSquare = 130;
    const std::size_t w = static_cast<std::size_t>(width);
    const std::size_t h = pixels.size() / w;
    ModelCentre centre;
    double sx = 0.0;
    double sy = 0.0;
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        const std::size_t x = i % w;
        const std::size_t y = i / w;
        if (pixels[i].Near(kRed, 40) || (x + kMarkerSquare >= w && y + kMarkerSquare >= h))
            continue;
        sx += static_cast<double>(x);
        sy += static_cast<double>(y);
        ++centre.pixels;
    }
    if (centre.pixels > 0) {
        centre.x = sx / centre.pixels;
        centre.y = sy / centre.pixels;
    }
    return centre;
}

int CountDifferent(const std::vector<Rgb>& a, const std::vector<Rgb>& b)
{
    if (a.size() != b.size())
        return -1;
    int different = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!a[i].Near(b[i], 3))
            ++different;
    return different;
}

} // namespace

TEST_F(GraphicsWindowGLTest, AModelOnRedAndADragThatOrbitsTheCamera)
{
    ProbeWindow window;
    GraphicsScene* scene = window.GetGraphicsScene();
    ASSERT_NE(scene, nullptr);
    auto engine = std::make_unique<SceneEngine>(scene);
    LYR::Viewport* viewport = window.GetViewport();
    ASSERT_NE(viewport, nullptr);
    viewport->SetBackgroundColour(LYR::Color(255, 0, 0, 255));
    scene->SetSmoothTransition(false);
    window.AddProcess(ProcessManager::PanProcess);
    window.AddProcess(ProcessManager::RotateProcess);
    engine->Start();

    ShowAndWaitForAFrame(window);
    // The engine has started (the first frame initialised the renderer): the model's build.
    LYR::SceneGenerator* generator = LYR::SceneGenerator::Instance();
    LYR::ProgressBuild* build = generator->CreateProgressBuild();
    bool built = false;
    LYR::Object::Connect(build, &LYR::ProgressBuild::BuildAllCompleted, &window, [&built] { built = true; });
    const SPtr<MbModel> model = BoxModel();
    generator->CreateSceneSegment(model.get(), scene->GetSceneContent()->GetRootSegment());
    ASSERT_TRUE(PumpUntil([&] { return built; }, 30000)) << "the tessellation did not finish";
    scene->GetSceneContent()->RebuildFrustumTree();
    scene->SetOrientationCamera(LYR::FrontView, nullptr, true);
    // Half the fitted size: the drags below turn and move the box without it leaving the view.
    viewport->ZoomToFit(scene->GetSceneContent()->GetBoundingBox(), 3.6);

    // Frames until the engine has carried the meshes to the renderer and the box shows.
    std::vector<Rgb> pixels;
    const int cx = kWidth / 2;
    const int cy = kHeight / 2;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    do {
        const int swaps = window.m_swaps;
        window.UpdateWindow();
        ASSERT_TRUE(PumpUntil([&] { return window.m_swaps > swaps; }));
        pixels = ReadWindow(window);
    } while (At(pixels, cx, cy).Near(kRed, 3) && std::chrono::steady_clock::now() < deadline);
    ASSERT_FALSE(pixels.empty());
    EXPECT_FALSE(At(pixels, cx, cy).Near(kRed, 3))
        << "the model at the centre: " << ::testing::PrintToString(At(pixels, cx, cy));
    for (const auto& [x, y] : {std::pair{1, 1}, {kWidth - 2, 1}, {1, kHeight - 2}, {kWidth - 2, kHeight - 2}})
        EXPECT_TRUE(At(pixels, x, y).Near(kRed, 3))
            << x << ", " << y << ": " << ::testing::PrintToString(At(pixels, x, y));

    // A left drag runs the rotation (process 3): the box turns about its centre, which stays where
    // it was on the screen, and the next frame shows it.
    const ModelCentre shown = ModelCentreOf(pixels, kWidth);
    ASSERT_GT(shown.pixels, 1000);
    const LYR::Camera before(*viewport->GetCamera());
    MovePointer(window, cx, cy);
    PumpFor(30);
    Button(1, true);
    ASSERT_TRUE(PumpUntil([&] { return window.m_leftPresses == 1; }));
    EXPECT_EQ(scene->GetProcessManager()->GetActiveProcessId(), ProcessManager::RotateProcess);
    for (int step = 1; step <= 8; ++step) {
        MovePointer(window, cx + 4 * step, cy + 2 * step);
        PumpFor(15);
    }
    ASSERT_TRUE(PumpUntil([&] { return window.m_moveX == cx + 32 && window.m_moveY == cy + 16; }));
    EXPECT_TRUE(*viewport->GetCamera() != before) << "the camera turned";
    Button(1, false);
    ASSERT_TRUE(PumpUntil([&] { return window.m_leftReleases == 1; }));
    EXPECT_EQ(scene->GetProcessManager()->GetActiveProcessId(), 0);
    int swaps = window.m_swaps;
    window.UpdateWindow();
    ASSERT_TRUE(PumpUntil([&] { return window.m_swaps > swaps; }));
    const std::vector<Rgb> turned = ReadWindow(window);
    EXPECT_GT(CountDifferent(pixels, turned), 100) << "the next frame shows the turned model";
    const ModelCentre turnedCentre = ModelCentreOf(turned, kWidth);
    EXPECT_NEAR(turnedCentre.x, shown.x, 2.0);
    EXPECT_NEAR(turnedCentre.y, shown.y, 2.0);

    // A middle press starts the pan process only with Shift held.
    MovePointer(window, cx, cy);
    Button(2, true);
    ASSERT_TRUE(PumpUntil([&] { return window.m_middlePresses == 1; }));
    EXPECT_EQ(window.m_activeAfterMiddlePress, 0);
    Button(2, false);
    ASSERT_TRUE(PumpUntil([&] { return window.m_middleReleases == 1; }));

    // A Shift+middle drag pans: the model's centre follows the cursor.
    const LYR::Camera beforePan(*viewport->GetCamera());
    Shift(true);
    Button(2, true);
    const bool pressed = PumpUntil([&] { return window.m_middlePresses == 2; });
    for (int step = 1; step <= 6 && pressed; ++step) {
        MovePointer(window, cx - 7 * step, cy - step);
        PumpFor(15);
    }
    // The whole drag handled before the release.
    const bool dragged = PumpUntil([&] { return window.m_moveX == cx - 42 && window.m_moveY == cy - 6; });
    Button(2, false);
    Shift(false);
    ASSERT_TRUE(pressed);
    EXPECT_EQ(window.m_activeAfterMiddlePress, ProcessManager::PanProcess);
    ASSERT_TRUE(dragged);
    EXPECT_TRUE(*viewport->GetCamera() != beforePan) << "the camera moved";
    ASSERT_TRUE(PumpUntil([&] { return window.m_middleReleases == 2; }));
    EXPECT_EQ(scene->GetProcessManager()->GetActiveProcessId(), 0);
    swaps = window.m_swaps;
    window.UpdateWindow();
    ASSERT_TRUE(PumpUntil([&] { return window.m_swaps > swaps; }));
    const std::vector<Rgb> moved = ReadWindow(window);
    const ModelCentre movedCentre = ModelCentreOf(moved, kWidth);
    EXPECT_NEAR(movedCentre.x, turnedCentre.x - 42.0, 2.0);
    EXPECT_NEAR(movedCentre.y, turnedCentre.y - 6.0, 2.0);
    EXPECT_NEAR(movedCentre.pixels, turnedCentre.pixels, turnedCentre.pixels / 50) << "a pan keeps the scale";

    // The engine goes first and takes the scene with it; the window lets go of it.
    window.MakeCurrent();
    engine.reset();
    EXPECT_EQ(window.GetGraphicsScene(), nullptr);
    window.UpdateWindow();
    PumpFor(50);
}

namespace {

// Stands in for the scene's renderer: remembers the order of initialisation and frames.
class RecordingRenderer final : public LYR::AbsRenderer
{
public:
    LYR::NodeManagers* GetNodeManagers() override { return nullptr; }
    void SetNodeManagers(LYR::NodeManagers*) override {}
    LYR::ServiceLocator* GetServiceLocator() override { return nullptr; }
    void SetServiceLocator(LYR::ServiceLocator*) override {}
    std::int64_t GetTime() override { return 0; }
    void SetTime(std::int64_t) override {}
    bool IsRunning() override { return true; }
    void Initialize() override { m_log.emplace_back("init"); }
    void Shutdown() override {}
    bool ShouldRender() override { return true; }
    void SkipNextFrame() override {}
    void MarkDirty(unsigned, LYR::InternalNode*) override {}
    unsigned GetDirtyBits() override { return 0; }
    std::vector<std::shared_ptr<LYR::LyrixWork>> RenderBinJobs() override { return {}; }
    LYR::FrameGraphNodeImpl* GetFrameGraphRoot() override { return nullptr; }
    void SetSceneRoot(LYR::QBackendNodeFactory*, LYR::InternalEssence*) override {}
    LYR::InternalEssence* GetSceneRoot() override { return nullptr; }
    void SetRenderSettings(LYR::RenderSettingsImpl*) override {}
    LYR::RenderSettingsImpl* GetRenderSettings() override { return nullptr; }
    LYR::AbstractFrameAdvanceService* GetFrameAdvanceService() override { return nullptr; }
    void RegisterPickEventFilter(LYR::EventFilterService*) override {}
    void UnregisterPickEventFilter(LYR::EventFilterService*) override {}
    std::shared_ptr<LYR::LyrixWork> GetRayPickWork() override { return nullptr; }
    std::shared_ptr<LYR::LyrixWork> GetColorPickWork() override { return nullptr; }
    void Render() override {}
    void DoRender() override
    {
        m_log.emplace_back("frame");
        ++m_frames;
    }
    LYR::CuttingTool* GetCuttingTool() override { return nullptr; }
    LYR::RenderMode GetRenderMode() override { return m_mode; }
    void SetRenderMode(LYR::RenderMode mode) override { m_mode = mode; }
    LYR::OrientationMarkerWidget* GetOrientationMarker() override { return nullptr; }

    std::vector<std::string> m_log;
    int m_frames = 0;
    LYR::RenderMode m_mode = LYR::ModeShadedWithEdges;
};

} // namespace

TEST_F(GraphicsWindowGLTest, InitializeOnceBeforeTheFramesAndOneRepaintPerRenderModeChange)
{
    ProbeWindow window;
    ShowAndWaitForAFrame(window);
    // Frames before the scene has a renderer draw nothing and keep its initialisation for later.
    auto* renderer = new RecordingRenderer;
    window.GetGraphicsScene()->lyr_d().m_pRenderer = renderer; // the scene deletes it
    for (int frame = 0; frame < 2; ++frame) {
        const int swaps = window.m_swaps;
        window.UpdateWindow();
        ASSERT_TRUE(PumpUntil([&] { return window.m_swaps > swaps; }));
    }
    // A paint the window system still had queued from the show may add a frame on a busy machine.
    ASSERT_GE(renderer->m_log.size(), 3u);
    EXPECT_EQ(renderer->m_log.front(), "init");
    EXPECT_EQ(std::count(renderer->m_log.begin(), renderer->m_log.end(), "init"), 1);
    EXPECT_GE(renderer->m_frames, 2);

    // Settled, a change of mode repaints the whole window once; the same mode again does not.
    PumpFor(200);
    const int frames = renderer->m_frames;
    window.GetGraphicsScene()->SetRenderMode(LYR::ModeWireframe);
    ASSERT_TRUE(PumpUntil([&] { return renderer->m_frames > frames; }));
    PumpFor(200);
    EXPECT_EQ(renderer->m_frames, frames + 1);
    window.GetGraphicsScene()->SetRenderMode(LYR::ModeWireframe);
    PumpFor(200);
    EXPECT_EQ(renderer->m_frames, frames + 1);
    EXPECT_EQ(renderer->m_log.front(), "init");
    EXPECT_EQ(std::count(renderer->m_log.begin(), renderer->m_log.end(), "init"), 1);
}
