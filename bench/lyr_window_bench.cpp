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
#include <functional>
#include <memory>

#include <algorithm>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

constexpr int kRecords = 100000;

double MsSince(zv::bench::Clock::time_point start)
{
    return zv::bench::Ms(start, zv::bench::Clock::now());
}

class LyrMouseWindow : public LYR::Window
{
public:
    int m_moves = 0;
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
    const auto start = zv::bench::Clock::now();
    std::thread worker([&window] {
        // Each record at a new position: every one is a move.
        for (int i = 0; i < kRecords; ++i)
            LYR::WindowSystemInterface::HandleMouseEvent(&window, LYR::IntPoint(i % 640, i / 640),
                                                         LYR::IntPoint(i % 640, i / 640), 0, 0, 0);
    });
    loop.exec();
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
            const QPointF at(i % 640, i / 640);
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
    glBegin(GL_TRIANGLES);
    glColor3f(1.0f, 0.0f, 0.0f);
    glVertex2f(-0.5f, -0.5f);
    glColor3f(0.0f, 1.0f, 0.0f);
    glVertex2f(0.5f, -0.5f);
    glColor3f(0.0f, 0.0f, 1.0f);
    glVertex2f(0.0f, 0.5f);
    glEnd();
}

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

std::unique_ptr<LyrTriangleWindow> g_lyrWindow;
std::unique_ptr<QtTriangleWindow> g_qtWindow;

bool MakeGLWindows()
{
    g_lyrWindow = std::make_unique<LyrTriangleWindow>();
    g_lyrWindow->SetVisible(true);
    QSurfaceFormat format;
    format.setSamples(4);
    format.setDepthBufferSize(24);
    format.setStencilBufferSize(8);
    format.setSwapInterval(0);
    g_qtWindow = std::make_unique<QtTriangleWindow>();
    g_qtWindow->setFormat(format);
    g_qtWindow->setGeometry(700, 10, 640, 480);
    g_qtWindow->show();
    const bool ready = PumpQtUntil([] {
        return g_lyrWindow->IsExposed() && g_lyrWindow->m_frames > 0 && g_qtWindow->isExposed() &&
               g_qtWindow->m_frames > 0;
    });
    if (!ready || !g_lyrWindow->IsValid() || !g_qtWindow->isValid()) {
        std::fprintf(stderr, "OpenGL windows not ready: skipping the expose figure\n");
        return false;
    }
    return true;
}

double LyrExposes()
{
    const LYR::Region whole(0, 0, 640, 480);
    const int before = g_lyrWindow->m_frames;
    const auto start = zv::bench::Clock::now();
    for (int i = 0; i < kExposes; ++i) {
        LYR::ExposeEvent expose(whole);
        LYR::BaseApplication::OnProcessSendEvent(g_lyrWindow.get(), &expose);
    }
    g_lyrWindow->MakeCurrent();
    glFinish();
    const double ms = MsSince(start);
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
    const int rounds = argc > 1 ? std::max(3, std::atoi(argv[1])) : 9;
    // With a display the OpenGL windows are real X windows on both sides; without one only the
    // mouse figure runs and no window is shown.
    const bool display = std::getenv("DISPLAY") != nullptr;
    if (!std::getenv("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", display ? "xcb" : "offscreen");
    if (display && !std::getenv("W32_WINDOW_SYSTEM"))
        setenv("W32_WINDOW_SYSTEM", "x11", 1);
    QGuiApplication qt(argc, argv);
    LYR::Application lyrix;
    w32::QtQueuePump pump;

    std::vector<zv::bench::Pair> shapes = {
        {"mouse_100k_from_worker", LyrMouseFromWorker, QtMouseFromWorker},
    };
    if (display && MakeGLWindows())
        shapes.push_back({"opengl_1000_sync_exposes_640x480", LyrExposes, QtExposes});
    zv::bench::RunPairs(shapes, rounds, {"lyrix", "Qt", "ms", "window_", 2});
    g_lyrWindow.reset();
    g_qtWindow.reset();
    return 0;
}
