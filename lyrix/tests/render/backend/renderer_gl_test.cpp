// The threaded renderer on the X server: a render window's render thread draws its container
// (corners show the background, the middle the boxes; a screenshot is kept for the developer),
// makes each surface current and swaps it once per frame, and stops drawing into a window whose
// surface goes while frames run.

#include "corelib/kernel/lyr_eventloop.h"
#include "corelib/visual/lyr_renderlyrix.h"
#include "graphics/lyr_rendercontainer.h"
#include "graphics/lyr_renderobject.h"
#include "plugins/platforms/windows/lyr_windowswindow_p.h"
#include "render/backend/lyr_renderer.h"
#include "render/framegraph/lyr_forwardrenderer.h"
#include "render/framegraph/lyr_forwardrenderer_p.h"
#include "render/framegraph/lyr_rendersurfaceselector.h"
#include "render/geometry/lyr_geometryrep.h"
#include "render/geometry/lyr_meshgeometry.h"
#include "rendering/lyr_material.h"
#include "viewer/lyr_application.h"
#include "viewer/lyr_offrenderingarea.h"
#include "viewer/lyr_renderwindow.h"
#include "viewer/lyr_renderwindow_p.h"

#include <w32/windowsystem.h>

#include <FreeImage.h>
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

using namespace LYR;

constexpr int kWidth = 640;
constexpr int kHeight = 480;

struct Rgb {
    int r, g, b;
};

// Runs the event loop on the calling thread until the condition holds or the time is up, and
// returns whether it held. The condition is tried at least once, and before the deadline is looked
// at, so success in the last round still counts. With a condition that is never true it serves as
// a timed wait.
bool PumpUntil(const std::function<bool()>& done, int milliseconds = 10000)
{
    EventLoop loop;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
        loop.ProcessEvents(EventLoop::AllEvents, 10);
        if (done())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// A 2 x 2 x 2 box mesh centred at the origin, faces only, of a matt orange.
MeshGeometry* MakeBox()
{
    auto* material = new Material(Color(200, 120, 40, 255));
    // With ambient, specular and emission black, the look of the box rests on the colour given
    // above.
    material->SetAmbient(Color(0, 0, 0, 255));
    material->SetSpecular(Color(0, 0, 0, 255));
    material->SetEmission(Color(0, 0, 0, 255));
    auto* box = new MeshGeometry;
    std::vector<float> vertices;
    std::vector<float> normals;
    // The six outward unit normals. As the box reaches 1 from the origin, each is also the centre
    // of its face.
    const float n[6][3] = {{0, 0, 1}, {0, 0, -1}, {1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}};
    for (const auto& f : n) {
        // Picks a unit axis in the plane of the face: x for the faces along y and z, y for those
        // along x. Just one component of a normal is non-zero, so the sum f[1] + f[2] cannot
        // cancel out.
        const float u[3] = {f[1] + f[2] != 0.0f ? 1.0f : 0.0f, f[0] != 0.0f ? 1.0f : 0.0f, 0.0f};
        // The cross product of normal and u gives the second axis. For normal (0, 0, 1) u is (1,
        // 0, 0) and v becomes (0, 1, 0).
        const float v[3] = {f[1] * u[2] - f[2] * u[1], f[2] * u[0] - f[0] * u[2], f[0] * u[1] - f[1] * u[0]};
        // Goes round the face counter-clockwise as seen from outside; the triangles below keep
        // that winding.
        for (const auto& c : {std::array<float, 2>{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}) {
            for (int k = 0; k < 3; ++k) {
                vertices.push_back(f[k] + c[0] * u[k] + c[1] * v[k]);
                // Corners are repeated per face, 4 * 6 = 24 in all, because a shared corner could
                // carry just one normal.
                normals.push_back(f[k]);
            }
        }
    }
    box->AddVertices(vertices);
    box->AddNormals(normals);
    for (unsigned face = 0; face < 6; ++face) {
        // Index of the face's first corner. Face 2 starts at 8 and gets the triangles 8, 9, 10 and
        // 8, 10, 11.
        const unsigned b = 4 * face;
        (void)box->AddTriangles(Triangles, material, std::list<unsigned>{b, b + 1, b + 2, b, b + 2, b + 3}, 0, 0.0);
    }
    // Closed after the last triangles have been added, and before the mesh is handed to a
    // representation.
    box->CloseMesh();
    return box;
}

// The render objects of two boxes, at x = -2 and x = 2.
std::shared_ptr<RenderContainer> TwoBoxes(std::vector<std::unique_ptr<GeometryRep>>& reps)
{
    auto container = std::make_shared<RenderContainer>();
    for (int i = 0; i < 2; ++i) {
        // The caller's vector owns the representations and must outlive the drawing. Held by
        // pointer, they stay where they are when the vector grows.
        reps.push_back(std::make_unique<GeometryRep>());
        reps.back()->AddGeometry(MakeBox());
        RenderObject object(*reps.back(), NodeKey(0x7000 + i));
        MbMatrix3D placement;
        // Row 3 of the matrix holds the translation. With a half width of 1 the boxes cover x from
        // -3 to -1 and from 1 to 3, which leaves a gap in the middle.
        placement.SetEl(3, 0, i == 0 ? -2.0 : 2.0);
        object.SetMatrix(placement);
        container->AddObject(object, 0);
    }
    return container;
}

// Collects frame reports written on the render thread and read on the test's thread; the mutex
// guards the list on both sides. It must outlive the renderer it is attached to, since the
// observer holds a pointer to it.
class Reports
{
public:
    void Attach(Renderer* renderer)
    {
        renderer->SetFrameObserver([this](const Renderer::FrameReport& report) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_reports.push_back(report);
        });
    }
    // Returns a copy and leaves the list as it is, so counts grow from call to call and an index
    // stays valid for the same report.
    std::vector<Renderer::FrameReport> Take()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_reports;
    }
    // Counts frames that drew at least one view, not the views: a frame with m_drawn of 3 adds 1.
    std::size_t Drawn()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::size_t count = 0;
        for (const auto& report : m_reports)
            count += report.m_drawn > 0 ? 1 : 0;
        return count;
    }

private:
    std::mutex m_mutex;
    std::vector<Renderer::FrameReport> m_reports;
};

class RendererGLTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(w32WindowSystem(), W32_WINDOW_SYSTEM_X11) << "these tests need an X display (run under Xvfb)";
        // The tests' own connection, used to read pixels back from the X server independently of
        // the application's drawing.
        m_display = XOpenDisplay(nullptr);
        ASSERT_TRUE(m_display);
        m_application = std::make_unique<Application>();
    }
    void TearDown() override
    {
        // The input back end hands its last calls to this thread while the window's engine goes.
        (void)PumpUntil([] { return false; }, 50);
        // The application goes after its events were pumped and before the tests' connection is
        // closed.
        m_application.reset();
        if (m_display)
            XCloseDisplay(m_display);
    }

    static Renderer* RendererOf(RenderWindow& window) { return window.lyr_d().m_pRenderLyrix->GetRenderer(); }
    static RenderSurfaceSelector* SelectorOf(RenderWindow& window)
    {
        // The selector of the window's default frame graph; nodes added below it become views
        // drawn into that window.
        return window.GetDefaultForwardRenderer()->lyr_d().m_surfaceSelector;
    }
    ::Window XWindowOf(const LYR::Window& window)
    {
        // Valid once the window has a native handle, so a window must be shown before it is read.
        // The native handle is then turned into the X window id.
        auto* native = static_cast<WindowsWindow*>(window.GetHandle());
        return static_cast<::Window>(w32NativeWindow(native->GetHWND()));
    }
    std::vector<Rgb> ReadWindow(const LYR::Window& window)
    {
        // Waits until the server has handled this connection's requests; False keeps queued
        // events.
        XSync(m_display, False);
        XImage* image = XGetImage(m_display, XWindowOf(window), 0, 0, kWidth, kHeight, AllPlanes, ZPixmap);
        std::vector<Rgb> pixels;
        // A failed read gives an empty vector, so callers check the size before they index into
        // it.
        if (!image)
            return pixels;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const unsigned long v = XGetPixel(image, x, y);
                // The shifts fit masks of eight bits per channel with red on top: 0x00B4FF becomes
                // 0, 180, 255, the background colour.
                pixels.push_back({int((v & image->red_mask) >> 16), int((v & image->green_mask) >> 8),
                                  int(v & image->blue_mask)});
            }
        XDestroyImage(image);
        return pixels;
    }
    // Expects a full kWidth * kHeight set of pixels. A bitmap that cannot be allocated is passed
    // over, as the picture is an aid and not part of the checks.
    static void SaveScreenshot(const std::vector<Rgb>& pixels, const std::string& path)
    {
        FIBITMAP* bitmap = FreeImage_Allocate(kWidth, kHeight, 24);
        if (!bitmap)
            return;
        for (int y = 0; y < kHeight; ++y) {
            BYTE* line = FreeImage_GetScanLine(bitmap, kHeight - 1 - y);
            for (int x = 0; x < kWidth; ++x) {
                const Rgb& p = pixels[static_cast<std::size_t>(y) * kWidth + x];
                // The channel offsets come from FreeImage, because the byte order within a pixel
                // depends on the platform.
                line[x * 3 + FI_RGBA_RED] = static_cast<BYTE>(p.r);
                line[x * 3 + FI_RGBA_GREEN] = static_cast<BYTE>(p.g);
                line[x * 3 + FI_RGBA_BLUE] = static_cast<BYTE>(p.b);
            }
        }
        FreeImage_Save(FIF_PNG, bitmap, path.c_str(), 0);
        FreeImage_Unload(bitmap);
    }
    void Show(RenderWindow& window)
    {
        window.SetGeometry(200, 150, kWidth, kHeight);
        window.SetVisible(true);
    }

    Display* m_display = nullptr;
    std::unique_ptr<Application> m_application;
};

// Compares with 0, 180, 255 and lets each channel differ by up to 3, which absorbs rounding on the
// way to the screen.
bool IsBackground(const Rgb& p)
{
    return std::abs(p.r - 0) <= 3 && std::abs(p.g - 180) <= 3 && std::abs(p.b - 255) <= 3;
}

TEST_F(RendererGLTest, ARenderWindowShowsTheBoxesOfItsContainer)
{
    // The geometries outlive the window, whose render thread draws them to its end.
    std::vector<std::unique_ptr<GeometryRep>> reps;
    Reports reports; // the render thread reports to it until the window goes
    RenderWindow window;
    // The container is set and the observer attached before the window is shown, so the counted
    // frames already have the boxes to draw.
    window.lyr_d().m_pRenderLyrix->SetRenderContainer(TwoBoxes(reps));
    reports.Attach(RendererOf(window));
    Show(window);
    ASSERT_TRUE(PumpUntil([&] { return reports.Drawn() >= 5; })) << "the render thread draws frames";
    // On a busy machine the window can reach its size after the first frames, which leaves black
    // where it grew until the next frame: read until the opposite corners show a whole frame.
    std::vector<Rgb> pixels;
    const auto wholeFrame = [&] {
        pixels = ReadWindow(window);
        // The size test comes first and guards the indexing. 2 * 640 + 2 is the point 2, 2; 477 *
        // 640 + 637 is the point 637, 477.
        return pixels.size() == static_cast<std::size_t>(kWidth) * kHeight && IsBackground(pixels[2 * kWidth + 2]) &&
               IsBackground(pixels[static_cast<std::size_t>(kHeight - 3) * kWidth + kWidth - 3]);
    };
    (void)PumpUntil(wholeFrame);
    // The result of the wait is not checked, so a window that never showed a whole frame is
    // reported here or by the corner checks, after the screenshot has been saved.
    ASSERT_EQ(pixels.size(), static_cast<std::size_t>(kWidth) * kHeight);
    const char* dir = std::getenv("LYR_TEST_SCREENSHOT_DIR");
    SaveScreenshot(pixels, std::string(dir ? dir : ".") + "/renderer_gl_two_boxes.png");
    for (const auto& [x, y] : {std::pair{2, 2}, {kWidth - 3, 2}, {2, kHeight - 3}, {kWidth - 3, kHeight - 3}}) {
        const Rgb& p = pixels[static_cast<std::size_t>(y) * kWidth + x];
        EXPECT_TRUE(IsBackground(p)) << "corner " << x << "," << y << ": " << p.r << " " << p.g << " " << p.b;
    }
    int boxPixels = 0;
    // Rows 160 to 319, the middle third of the height.
    for (int y = kHeight / 3; y < 2 * kHeight / 3; ++y)
        for (int x = 0; x < kWidth; ++x)
            if (!IsBackground(pixels[static_cast<std::size_t>(y) * kWidth + x]))
                ++boxPixels;
    // At least 6145 of the band's 102400 pixels must differ from the background: enough to prove
    // that something was drawn, without fixing the exact size of the boxes.
    EXPECT_GT(boxPixels, kWidth * kHeight / 50) << "the boxes fill part of the middle band";
    EXPECT_TRUE(RendererOf(window)->IsLastFrameCorrect());
    const auto frames = reports.Take();
    for (const auto& report : frames) {
        // Frames that were not prepared touch no surface, so the counts of one would not hold for
        // them.
        if (!report.m_prepared)
            continue;
        EXPECT_EQ(report.m_madeCurrent.size(), 1u);
        EXPECT_EQ(report.m_swapped.size(), 1u);
    }
}

TEST_F(RendererGLTest, EachSurfaceIsMadeCurrentAndSwappedOncePerFrame)
{
    std::vector<std::unique_ptr<GeometryRep>> reps;
    Reports reports;
    OffRenderingArea area;
    area.Create();
    RenderWindow window;
    // Two leaves on the window, and a third selector that draws into the off-screen area.
    RenderSurfaceSelector* selector = SelectorOf(window);
    // Two children make two views on the same surface, which is the case where a surface could be
    // made current or swapped twice.
    new FrameGraphNode(selector);
    new FrameGraphNode(selector);
    auto* other = new RenderSurfaceSelector(window.GetDefaultForwardRenderer());
    other->SetSurface(&area);
    window.lyr_d().m_pRenderLyrix->SetRenderContainer(TwoBoxes(reps));
    reports.Attach(RendererOf(window));
    Show(window);
    ASSERT_TRUE(PumpUntil([&] { return reports.Drawn() >= 5; }));
    // Pointers to the base type, as the reports hold them, so that the lists below compare like
    // with like.
    RenderingArea* windowSurface = &window;
    RenderingArea* areaSurface = &area;
    int checked = 0;
    for (const auto& report : reports.Take()) {
        if (!report.m_prepared)
            continue;
        ++checked;
        // Two leaves under the window's selector, plus the second selector, which is a leaf
        // itself.
        EXPECT_EQ(report.m_viewCount, 3);
        EXPECT_EQ(report.m_drawn, 3);
        // Three views but two entries: the window is listed once for both its leaves, and the
        // surfaces come in the order of the frame graph.
        EXPECT_EQ(report.m_madeCurrent, (std::vector<RenderingArea*>{windowSurface, areaSurface}));
        EXPECT_EQ(report.m_swapped, (std::vector<RenderingArea*>{windowSurface, areaSurface}));
    }
    // Unprepared frames are skipped above; this keeps the test from passing without having checked
    // any.
    EXPECT_GE(checked, 5);
    area.Destroy();
}

TEST_F(RendererGLTest, AWindowDestroyedWhileFramesRunIsNoLongerDrawnInto)
{
    // The geometries outlive the window, whose render thread draws them to its end.
    std::vector<std::unique_ptr<GeometryRep>> reps;
    Reports reports; // the render thread reports to it until the window goes
    RenderWindow window;
    window.lyr_d().m_pRenderLyrix->SetRenderContainer(TwoBoxes(reps));
    Renderer* renderer = RendererOf(window);
    reports.Attach(renderer);
    Show(window);
    ASSERT_TRUE(PumpUntil([&] { return reports.Drawn() >= 3; }));
    window.Destroy(); // waits for a frame still drawing into it
    // A frame that held the window while it went reports after Destroy returns: skip that one.
    const std::size_t before = reports.Take().size() + 1;
    // Waits for five more reports, so the loop below has at least five frames to check. The render
    // thread goes on reporting although it has no surface to draw into.
    ASSERT_TRUE(PumpUntil([&] { return reports.Take().size() >= before + 5; })) << "the engine keeps ticking";
    const auto frames = reports.Take();
    for (std::size_t i = before; i < frames.size(); ++i) {
        // Without a surface a frame must not even be prepared, and no surface may be made current
        // or swapped.
        EXPECT_FALSE(frames[i].m_prepared);
        EXPECT_TRUE(frames[i].m_madeCurrent.empty());
        EXPECT_TRUE(frames[i].m_swapped.empty());
    }
}

} // namespace
