// Window-system input with the application thread in Qt's loop (the queue bridge pumps lyrix),
// beside Qt with the same shape in the same run: 100,000 mouse records queued from a worker until
// a library window's handler has had them all, against QMouseEvents posted from a worker to a
// QWindow. With a display (W32_WINDOW_SYSTEM=x11, Qt on xcb): 1,000 synchronous exposes of a
// 640 x 480 OpenGLWindow that clears and draws one triangle, against a QOpenGLWindow doing the same
// in paintGL with the same format (4 samples, depth 24, stencil 8, swap interval 0).
//
// Each round times both sides, alternating which goes first; a figure is the median of the
// per-round ratios (lyrix time / Qt time) with their range. Target: at most 1.0.

#include "bench_support.h"

#include <w32qt/queuepump.h>

#include "corelib/kernel/lyr_event.h"
#include "viewer/lyr_application.h"
#include "viewer/lyr_base_application.h"
#include "viewer/lyr_openglwindow.h"
#include "viewer/lyr_window.h"
#include "viewer/lyr_windowsysteminterface.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QExposeEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QOpenGLWindow>
#include <QSurfaceFormat>
#include <QWindow>

#include <GL/gl.h>

#include <cstdio>
#include <dlfcn.h>
#include <functional>
#include <memory>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace {

// Both mouse windows stop their loop on exactly this many moves, so the events must arrive one by
// one: a merged or dropped one would leave exec running.
constexpr int kRecords = 100000;

double MsSince(zv::bench::Clock::time_point start)
{
    return zv::bench::Ms(start, zv::bench::Clock::now());
}

class LyrMouseWindow : public LYR::Window
{
public:
    int m_moves = 0;
    // Not owned. It is set before the worker starts; while null, the handler just counts.
    QEventLoop* m_loop = nullptr;

    void OnMouseMoveEvent(LYR::MouseEvent* event) override
    {
        event->SetApply();
        if (++m_moves == kRecords && m_loop)
            m_loop->exit(0);
    }
};

double LyrMouseFromWorker()
{
    LyrMouseWindow window;
    QEventLoop loop;
    window.m_loop = &loop;
    // The clock starts before the thread does, so the figure covers starting the worker, queueing,
    // delivery and the final join.
    const auto start = zv::bench::Clock::now();
    std::thread worker([&window] {
        // Each record at a new position: every one is a move.
        for (int i = 0; i < kRecords; ++i)
            LYR::WindowSystemInterface::HandleMouseEvent(&window, LYR::IntPoint(i % 640, i / 640),
                                                         LYR::IntPoint(i % 640, i / 640), 0, 0, 0);
    });
    loop.exec();
    // The worker holds a reference to the window, so it must end before the window goes out of
    // scope. Destroying a std::thread that is still joinable would also terminate the program.
    worker.join();
    return MsSince(start);
}

class QtMouseWindow : public QWindow
{
public:
    int m_moves = 0;
    QEventLoop* m_loop = nullptr;

protected:
    void mouseMoveEvent(QMouseEvent* event) override
    {
        event->accept();
        if (++m_moves == kRecords && m_loop)
            m_loop->exit(0);
    }
};

double QtMouseFromWorker()
{
    QtMouseWindow window;
    QEventLoop loop;
    window.m_loop = &loop;
    const auto start = zv::bench::Clock::now();
    std::thread worker([&window] {
        for (int i = 0; i < kRecords; ++i) {
            // The same path as on the lyrix side: event 641 is at (1, 1) and the last one, 99999,
            // at (159, 156).
            const QPointF at(i % 640, i / 640);
            // postEvent may be called from another thread and takes ownership of the
            // heap-allocated event, which Qt deletes after delivery. Delivery waits for the
            // window's own thread, so events posted before exec starts are kept until it runs.
            QCoreApplication::postEvent(&window, new QMouseEvent(QEvent::MouseMove, at, at, at, Qt::NoButton,
                                                                 Qt::NoButton, Qt::NoModifier));
        }
    });
    loop.exec();
    worker.join();
    return MsSince(start);
}

constexpr int kExposes = 1000;

// The same frame on both sides: a cleared window and one triangle.
void DrawTriangleFrame()
{
    glViewport(0, 0, 640, 480);
    glClearColor(0.2f, 0.3f, 0.4f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // Immediate mode needs a compatibility context. No matrix is set, so with the default identity
    // matrices the vertices are clip coordinates: (-0.5, -0.5) lands on pixel (160, 120) and (0,
    // 0.5) on (320, 360).
    glBegin(GL_TRIANGLES);
    glColor3f(1.0f, 0.0f, 0.0f);
    glVertex2f(-0.5f, -0.5f);
    glColor3f(0.0f, 1.0f, 0.0f);
    glVertex2f(0.5f, -0.5f);
    glColor3f(0.0f, 0.0f, 1.0f);
    glVertex2f(0.0f, 0.5f);
    glEnd();
}

// Polls until the condition holds or the time runs out. The condition is tested before the clock,
// so one that already holds returns true without processing events. Without WaitForMoreEvents,
// processEvents returns at once when nothing is pending; the 10 ms cap lets the condition be
// tested again during a flood of events.
bool PumpQtUntil(const std::function<bool()>& done, int milliseconds = 5000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > milliseconds)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

class LyrTriangleWindow : public LYR::OpenGLWindow
{
public:
    // Counts finished draws. MakeGLWindows waits for the first one, and LyrExposes takes the
    // difference to check that each expose drew a frame.
    int m_frames = 0;

protected:
    void DrawOpenGL() override
    {
        DrawTriangleFrame();
        ++m_frames;
    }
};

class QtTriangleWindow : public QOpenGLWindow
{
public:
    int m_frames = 0;

protected:
    void paintGL() override
    {
        DrawTriangleFrame();
        ++m_frames;
    }
};

// The two expose functions take no arguments, so the windows they share live here, from
// MakeGLWindows until main resets them.
std::unique_ptr<LyrTriangleWindow> g_lyrWindow;
std::unique_ptr<QtTriangleWindow> g_qtWindow;

// What each side really draws with, asked of GLX for the current context: the figure means
// nothing unless both sides get the same samples, buffering, visual and swap interval.
void DescribeCurrentSurface(const char* side)
{
    using GetCurrentFn = void* (*)();
    using GetDrawableFn = unsigned long (*)();
    using QueryContextFn = int (*)(void*, void*, int, int*);
    using QueryDrawableFn = void (*)(void*, unsigned long, int, unsigned int*);
    using ChooseFn = void** (*)(void*, int, const int*, int*);
    using ConfigAttribFn = int (*)(void*, void*, int, int*);
    using GetProcFn = void* (*)(const unsigned char*);
    using ExtensionsFn = const char* (*)(void*, int);
    using XFreeFn = int (*)(void*);
    // RTLD_NOLOAD yields a handle only if libGL is already in the process, so asking does not pull
    // it in. Without it the lookups give null, which is why the pointers are tested before they
    // are called.
    void* gl = ::dlopen("libGL.so.1", RTLD_NOW | RTLD_NOLOAD);
    auto resolve = [gl](const char* name) { return gl ? ::dlsym(gl, name) : nullptr; };
    const auto currentDisplay = reinterpret_cast<GetCurrentFn>(resolve("glXGetCurrentDisplay"));
    const auto currentContext = reinterpret_cast<GetCurrentFn>(resolve("glXGetCurrentContext"));
    const auto currentDrawable = reinterpret_cast<GetDrawableFn>(resolve("glXGetCurrentDrawable"));
    const auto queryContext = reinterpret_cast<QueryContextFn>(resolve("glXQueryContext"));
    const auto queryDrawable = reinterpret_cast<QueryDrawableFn>(resolve("glXQueryDrawable"));
    const auto choose = reinterpret_cast<ChooseFn>(resolve("glXChooseFBConfig"));
    const auto attrib = reinterpret_cast<ConfigAttribFn>(resolve("glXGetFBConfigAttrib"));
    const auto getProc = reinterpret_cast<GetProcFn>(resolve("glXGetProcAddressARB"));
    const auto extensions = reinterpret_cast<ExtensionsFn>(resolve("glXQueryExtensionsString"));
    const auto xFree = reinterpret_cast<XFreeFn>(::dlsym(RTLD_DEFAULT, "XFree"));
    // Stays -1 if GL rejects the query, because a failed glGetIntegerv leaves its output
    // untouched.
    GLint samples = -1;
    GLboolean doubleBuffered = GL_FALSE;
    glGetIntegerv(0x80A9 /* GL_SAMPLES */, &samples);
    glGetBooleanv(GL_DOUBLEBUFFER, &doubleBuffered);
    std::fprintf(stderr, "%s: GL_SAMPLES %d, GL_DOUBLEBUFFER %d, renderer %s", side, samples,
                 doubleBuffered ? 1 : 0, reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    void* display = currentDisplay ? currentDisplay() : nullptr;
    void* context = currentContext ? currentContext() : nullptr;
    if (!display || !context || !queryContext || !choose || !attrib) {
        std::fprintf(stderr, ", no GLX context current\n");
        return;
    }
    int configId = 0;
    int screen = 0;
    queryContext(display, context, 0x8013 /* GLX_FBCONFIG_ID */, &configId);
    queryContext(display, context, 0x800C /* GLX_SCREEN */, &screen);
    const unsigned long drawable = currentDrawable ? currentDrawable() : 0;
    std::fprintf(stderr, ", display %p, context %p, drawable 0x%lx, fbconfig 0x%x", display, context, drawable,
                 configId);
    // A zero-terminated list of attribute and value pairs. When an fbconfig ID is given, GLX
    // ignores other criteria, so the match is the context's own config and not merely a similar
    // one.
    const int wanted[] = {0x8013, configId, 0};
    int count = 0;
    void** configs = choose(display, screen, wanted, &count);
    if (configs && count > 0) {
        int visual = 0, configSamples = 0, buffers = 0, depth = 0, stencil = 0;
        attrib(display, configs[0], 0x800B /* GLX_VISUAL_ID */, &visual);
        attrib(display, configs[0], 100001 /* GLX_SAMPLES */, &configSamples);
        attrib(display, configs[0], 5 /* GLX_DOUBLEBUFFER */, &buffers);
        attrib(display, configs[0], 12 /* GLX_DEPTH_SIZE */, &depth);
        attrib(display, configs[0], 13 /* GLX_STENCIL_SIZE */, &stencil);
        int alpha = 0, accum = 0, caveat = 0, bufferSize = 0, srgb = 0;
        attrib(display, configs[0], 11 /* GLX_ALPHA_SIZE */, &alpha);
        attrib(display, configs[0], 14 /* GLX_ACCUM_RED_SIZE */, &accum);
        attrib(display, configs[0], 0x20 /* GLX_CONFIG_CAVEAT */, &caveat);
        attrib(display, configs[0], 2 /* GLX_BUFFER_SIZE */, &bufferSize);
        attrib(display, configs[0], 0x20B2 /* GLX_FRAMEBUFFER_SRGB_CAPABLE_ARB */, &srgb);
        std::fprintf(stderr,
                     " (visual 0x%x, samples %d, double %d, depth %d, stencil %d, alpha %d, accum red %d, "
                     "caveat 0x%x, buffer %d, srgb %d)",
                     visual, configSamples, buffers, depth, stencil, alpha, accum, caveat, bufferSize, srgb);
    }
    // The array returned by glXChooseFBConfig belongs to the caller and is released with XFree;
    // the configs it points to are not freed.
    if (configs && xFree)
        xFree(configs);
    const char* names = extensions ? extensions(display, screen) : nullptr;
    // The EXT extension keeps the interval per drawable, so it needs a current one. The MESA query
    // below takes no argument, and its entry point is fetched through glXGetProcAddressARB; -1 is
    // printed if that yields null.
    if (names && std::strstr(names, "GLX_EXT_swap_control") && queryDrawable && drawable) {
        unsigned int interval = 0;
        queryDrawable(display, drawable, 0x20F1 /* GLX_SWAP_INTERVAL_EXT */, &interval);
        std::fprintf(stderr, ", swap interval %u (EXT)", interval);
    } else if (names && std::strstr(names, "GLX_MESA_swap_control") && getProc) {
        using GetIntervalFn = int (*)();
        const auto get = reinterpret_cast<GetIntervalFn>(
            getProc(reinterpret_cast<const unsigned char*>("glXGetSwapIntervalMESA")));
        std::fprintf(stderr, ", swap interval %d (MESA)", get ? get() : -1);
    } else {
        std::fprintf(stderr, ", swap interval not queryable");
    }
    std::fprintf(stderr, "\n");
}

bool MakeGLWindows()
{
    g_lyrWindow = std::make_unique<LyrTriangleWindow>();
    g_lyrWindow->SetVisible(true);
    // Only the Qt window is given a format here; the lyrix window keeps its own. The surface
    // descriptions printed below show whether the two really match.
    QSurfaceFormat format;
    format.setSamples(4);
    format.setDepthBufferSize(24);
    format.setStencilBufferSize(8);
    format.setSwapInterval(0);
    g_qtWindow = std::make_unique<QtTriangleWindow>();
    // The format has to be set before show, which creates the native window; a later change would
    // not reach the existing surface.
    g_qtWindow->setFormat(format);
    g_qtWindow->setGeometry(700, 10, 640, 480);
    g_qtWindow->show();
    // Waiting for a drawn frame, not just for exposure, keeps context creation and the first paint
    // out of the timed rounds.
    const bool ready = PumpQtUntil([] {
        return g_lyrWindow->IsExposed() && g_lyrWindow->m_frames > 0 && g_qtWindow->isExposed() &&
               g_qtWindow->m_frames > 0;
    });
    if (!ready || !g_lyrWindow->IsValid() || !g_qtWindow->isValid()) {
        std::fprintf(stderr, "OpenGL windows not ready: skipping the expose figure\n");
        return false;
    }
    // DescribeCurrentSurface reads whatever context is current, so each window is made current
    // just before its own description.
    g_lyrWindow->MakeCurrent();
    DescribeCurrentSurface("lyrix");
    g_qtWindow->makeCurrent();
    DescribeCurrentSurface("Qt");
    std::fprintf(stderr, "Qt window 0x%llx\n", static_cast<unsigned long long>(g_qtWindow->winId()));
    return true;
}

// The layer's count of glXMakeContextCurrent calls, when the program has the layer.
unsigned long long GlxMakeCurrentCalls()
{
    using CountFn = unsigned long long (*)();
    // Looked up once, on the first call. When the symbol is absent the count is 0 both before and
    // after, so a printed 0 can also mean that there is no counter.
    static const auto count = reinterpret_cast<CountFn>(::dlsym(RTLD_DEFAULT, "w32GlxMakeCurrentCalls"));
    return count ? count() : 0;
}

double LyrExposes()
{
    static bool s_told = false;
    const LYR::Region whole(0, 0, 640, 480);
    const int before = g_lyrWindow->m_frames;
    const unsigned long long calls = GlxMakeCurrentCalls();
    const auto start = zv::bench::Clock::now();
    for (int i = 0; i < kExposes; ++i) {
        LYR::ExposeEvent expose(whole);
        // The event lives on the stack of this iteration, so it has to be handled before the call
        // returns.
        LYR::BaseApplication::OnProcessSendEvent(g_lyrWindow.get(), &expose);
    }
    // glFinish waits for the commands of the current context, so the window's own context is made
    // current first. Without the wait the clock could stop while frames are still being rendered.
    g_lyrWindow->MakeCurrent();
    glFinish();
    const double ms = MsSince(start);
    // The call count is printed on the first round only, and after the time has been taken, so the
    // output does not enter the figure.
    if (!s_told) {
        s_told = true;
        std::fprintf(stderr, "lyrix: %llu glXMakeContextCurrent calls for %d exposes\n",
                     GlxMakeCurrentCalls() - calls, kExposes);
    }
    // A different count means the time covers another amount of work than kExposes frames. It is
    // reported, but the round's time is still returned.
    if (g_lyrWindow->m_frames - before != kExposes)
        std::fprintf(stderr, "lyrix drew %d frames\n", g_lyrWindow->m_frames - before);
    return ms;
}

double QtExposes()
{
    const QRegion whole(0, 0, 640, 480);
    const int before = g_qtWindow->m_frames;
    const auto start = zv::bench::Clock::now();
    for (int i = 0; i < kExposes; ++i) {
        QExposeEvent expose(whole);
        // sendEvent delivers directly and does not take ownership, so a stack event is fine here,
        // and nothing is queued that could be merged.
        QCoreApplication::sendEvent(g_qtWindow.get(), &expose);
    }
    g_qtWindow->makeCurrent();
    glFinish();
    const double ms = MsSince(start);
    if (g_qtWindow->m_frames - before != kExposes)
        std::fprintf(stderr, "Qt drew %d frames\n", g_qtWindow->m_frames - before);
    return ms;
}

} // namespace

int main(int argc, char** argv)
{
    // At least three rounds are run: "5" gives 5, while "1" or text that atoi reads as 0 gives 3.
    // Without an argument there are 9.
    const int rounds = argc > 1 ? std::max(3, std::atoi(argv[1])) : 9;
    // With a display the OpenGL windows are real X windows on both sides; without one only the
    // mouse figure runs and no window is shown.
    const bool display = std::getenv("DISPLAY") != nullptr;
    // Qt picks its platform plugin while QGuiApplication is constructed, so this has to come
    // first. A value already in the environment is kept.
    if (!std::getenv("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", display ? "xcb" : "offscreen");
    if (display && !std::getenv("W32_WINDOW_SYSTEM"))
        setenv("W32_WINDOW_SYSTEM", "x11", 1);
    QGuiApplication qt(argc, argv);
    LYR::Application lyrix;
    // Declared last and so destroyed first, while both application objects still exist.
    w32::QtQueuePump pump;

    std::vector<zv::bench::Pair> shapes = {
        {"mouse_100k_from_worker", LyrMouseFromWorker, QtMouseFromWorker},
    };
    // Without a display the test stops before MakeGLWindows, so no OpenGL window is created. If
    // the windows do not become ready, the mouse figure still runs.
    if (display && MakeGLWindows())
        shapes.push_back({"opengl_1000_sync_exposes_640x480", LyrExposes, QtExposes});
    zv::bench::RunPairs(shapes, rounds, {"lyrix", "Qt", "ms", "window_", 2});
    // As globals the windows would outlive main's locals. Resetting them here destroys them while
    // the pump and both application objects are still alive.
    g_lyrWindow.reset();
    g_qtWindow.reset();
    return 0;
}
