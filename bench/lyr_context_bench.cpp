// Library contexts made by the Windows integration (WGL over w32's GLX) beside QOpenGLContext on
// QWindows (GLX through xcb), in the same run under Xvfb: a make-current when already current,
// alternating between two windows, a 640 x 480 clear and swap, and resolving the 1,072 names of the
// 4.5 compatibility tables.
//
// Each round times both sides, alternating which goes first; a figure is the median of the
// per-round ratios (lyrix time / Qt time) with their range. Target: at most 1.0 each.

#include "bench_support.h"

#include "opengl/lyr_openglcontext.h"
#include "opengl/lyr_openglfunctionlistinterface.h"
#include "viewer/lyr_application.h"
#include "viewer/lyr_renderingarea.h"
#include "viewer/lyr_window.h"

#include <w32/winuser.h>

#include <QGuiApplication>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QSurfaceFormat>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace {

// A reported time covers the whole batch, so divide by the count for the cost of one call: 20 ms
// over 200,000 calls is 100 ns each.
constexpr int kMakeCurrentCalls = 200000;
constexpr int kAlternations = 2000;
constexpr int kSwaps = 100;
constexpr int kWidth = 640;
constexpr int kHeight = 480;

double MsSince(zv::bench::Clock::time_point start)
{
    return zv::bench::Ms(start, zv::bench::Clock::now());
}

// The names the versioned tables resolve, read from their generated source.
std::vector<std::string> TableNames()
{
    // The path is a macro that must be defined when compiling. If the file can't be opened,
    // getline fails at once and the list stays empty.
    std::ifstream in(ZV_BENCH_BACKENDS);
    std::vector<std::string> names;
    // The re delimiter is needed because the pattern itself contains a parenthesis followed by a
    // quote, which would end a plain raw string. A line holding lyr_Resolve(a, r, "glClear")
    // yields glClear.
    const std::regex resolve(R"re(lyr_Resolve\([A-Za-z0-9_]+, r, "([A-Za-z0-9_]+)"\))re");
    std::string line;
    while (std::getline(in, line)) {
        std::smatch m;
        // Takes the first match on a line, so the source must keep one resolve call per line.
        // Names are kept in file order and repeats are not dropped.
        if (std::regex_search(line, m, resolve))
            names.push_back(m[1]);
    }
    return names;
}

// Lets the X server finish what the other side left queued (swaps, copies), outside the timing.
void Settle()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
}

void PumpLyrix()
{
    MSG msg;
    // PeekMessageW returns at once when the queue is empty, so this drains what is waiting and
    // comes back, where GetMessageW would block.
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

LYR::RenderingAreaFormat LyrFormat()
{
    LYR::RenderingAreaFormat format;
    format.SetVersion(4, 5);
    format.SetProfile(LYR::RenderingAreaFormat::ProfileCompatibility);
    format.SetOption(LYR::RenderingAreaFormat::OptionDeprecatedFunctions);
    format.SetDepthBufferSize(24);
    format.SetStencilBufferSize(8);
    // Interval 0 keeps swaps from waiting for the display's refresh. At 60 Hz, 100 synchronised
    // swaps would take about 1.7 s and hide the cost being compared.
    format.SetSwapInterval(0);
    return format;
}

// Version, profile, buffer sizes and swap interval must stay equal to those in LyrFormat, or the
// two sides would time different kinds of context.
QSurfaceFormat QtFormat()
{
    QSurfaceFormat format;
    format.setVersion(4, 5);
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    format.setDepthBufferSize(24);
    format.setStencilBufferSize(8);
    format.setSwapInterval(0);
    return format;
}

// Members are destroyed in reverse order, so the context goes before the windows it was made
// current on. Keep m_context declared last.
struct LyrSide {
    std::unique_ptr<LYR::Window> m_windows[2];
    std::unique_ptr<LYR::OpenGLContext> m_context;

    bool Init()
    {
        for (auto& window : m_windows) {
            window = std::make_unique<LYR::Window>();
            window->SetRenderingAreaType(LYR::RenderingArea::OpenGLArea);
            window->SetGeometry(0, 0, kWidth, kHeight);
            window->Create();
            window->SetVisible(true);
        }
        m_context = std::make_unique<LYR::OpenGLContext>();
        m_context->SetFormat(LyrFormat());
        // Handles the messages left by creating and showing the windows before the context is
        // first bound to them.
        PumpLyrix();
        // Succeeds only if the context can be bound to both windows, so the timed methods do not
        // check the result of MakeCurrent again.
        return m_context->Create() && m_context->MakeCurrent(m_windows[0].get()) &&
               m_context->MakeCurrent(m_windows[1].get());
    }
    // The other side's make-current left GLX elsewhere: start from nothing current.
    void Reset()
    {
        m_context->DoneCurrent();
        Settle();
    }

    double MakeCurrentWhenCurrent()
    {
        Reset();
        // This first bind follows Reset and is a real change, so it stays outside the timing. The
        // loop then repeats a request that is already satisfied.
        m_context->MakeCurrent(m_windows[0].get());
        const auto start = zv::bench::Clock::now();
        for (int i = 0; i < kMakeCurrentCalls; ++i)
            m_context->MakeCurrent(m_windows[0].get());
        return MsSince(start);
    }
    double Alternate()
    {
        Reset();
        const auto start = zv::bench::Clock::now();
        // i % 2 gives windows 0, 1, 0, 1, so every call changes the window. The first call, which
        // binds from nothing current, is timed too.
        for (int i = 0; i < kAlternations; ++i)
            m_context->MakeCurrent(m_windows[i % 2].get());
        return MsSince(start);
    }
    double Swap()
    {
        Reset();
        m_context->MakeCurrent(m_windows[0].get());
        // Fetched once the context is current and before the clock starts, so the lookup is not
        // part of the figure.
        LYR::OpenGLFunctionListInterface* f = m_context->GetFunctionList();
        const auto start = zv::bench::Clock::now();
        for (int i = 0; i < kSwaps; ++i) {
            // The red component is 0 for even i and 1 for odd i, so successive frames differ:
            // black, red, black.
            f->glClearColor(static_cast<float>(i % 2), 0.0F, 0.0F, 1.0F);
            f->glClear(GL_COLOR_BUFFER_BIT);
            m_context->SwapBuffers(m_windows[0].get());
        }
        // Inside the timing on purpose: clears and swaps may only be queued when their calls
        // return, and glFinish waits for the GL work to complete.
        f->glFinish();
        return MsSince(start);
    }
    double Resolve(const std::vector<std::string>& names)
    {
        Reset();
        m_context->MakeCurrent(m_windows[0].get());
        std::size_t found = 0;
        const auto start = zv::bench::Clock::now();
        // Each comparison adds 0 or 1, so found counts the names that gave an address.
        for (const std::string& name : names)
            found += m_context->GetProcAddress(name) != nullptr;
        const double ms = MsSince(start);
        // 0.0 means that not one name resolved; a partial result still returns its time.
        return found ? ms : 0.0;
    }
    // The first resolution on a context: no answer from an earlier round can help.
    double ResolveOnFreshContext(const std::vector<std::string>& names)
    {
        Reset();
        LYR::OpenGLContext context;
        context.SetFormat(LyrFormat());
        // Creating and binding the context happen before the clock starts, so only the lookups are
        // timed. A failure of either returns 0.0.
        if (!context.Create() || !context.MakeCurrent(m_windows[0].get()))
            return 0.0;
        std::size_t found = 0;
        const auto start = zv::bench::Clock::now();
        for (const std::string& name : names)
            found += context.GetProcAddress(name) != nullptr;
        const double ms = MsSince(start);
        // The context is local, so it is released before its destructor runs, after the time has
        // been taken.
        context.DoneCurrent();
        return found ? ms : 0.0;
    }
};

// Mirrors LyrSide method by method, with the same order of untimed and timed steps. A change to
// one side's steps has to be made on the other too, or the ratio loses its meaning.
struct QtSide {
    std::unique_ptr<QWindow> m_windows[2];
    std::unique_ptr<QOpenGLContext> m_context;

    bool Init()
    {
        for (auto& window : m_windows) {
            window = std::make_unique<QWindow>();
            // The surface type and format are set before show(), which creates the native window
            // from them.
            window->setSurfaceType(QSurface::OpenGLSurface);
            window->setFormat(QtFormat());
            window->resize(kWidth, kHeight);
            window->show();
        }
        m_context = std::make_unique<QOpenGLContext>();
        m_context->setFormat(QtFormat());
        // Lets Qt handle the events from showing the windows before makeCurrent, as PumpLyrix does
        // for the other side.
        QGuiApplication::processEvents();
        return m_context->create() && m_context->makeCurrent(m_windows[0].get()) &&
               m_context->makeCurrent(m_windows[1].get());
    }
    void Reset()
    {
        m_context->doneCurrent();
        Settle();
    }

    double MakeCurrentWhenCurrent()
    {
        Reset();
        // Untimed first bind, so the loop measures only the calls made when the context is already
        // current.
        m_context->makeCurrent(m_windows[0].get());
        const auto start = zv::bench::Clock::now();
        for (int i = 0; i < kMakeCurrentCalls; ++i)
            m_context->makeCurrent(m_windows[0].get());
        return MsSince(start);
    }
    double Alternate()
    {
        Reset();
        const auto start = zv::bench::Clock::now();
        for (int i = 0; i < kAlternations; ++i)
            m_context->makeCurrent(m_windows[i % 2].get());
        return MsSince(start);
    }
    double Swap()
    {
        Reset();
        m_context->makeCurrent(m_windows[0].get());
        // Obtained before the clock starts, matching the function list in LyrSide::Swap.
        QOpenGLFunctions* f = m_context->functions();
        const auto start = zv::bench::Clock::now();
        for (int i = 0; i < kSwaps; ++i) {
            f->glClearColor(static_cast<float>(i % 2), 0.0F, 0.0F, 1.0F);
            f->glClear(GL_COLOR_BUFFER_BIT);
            m_context->swapBuffers(m_windows[0].get());
        }
        f->glFinish();
        return MsSince(start);
    }
    double Resolve(const std::vector<std::string>& names)
    {
        Reset();
        m_context->makeCurrent(m_windows[0].get());
        std::size_t found = 0;
        const auto start = zv::bench::Clock::now();
        for (const std::string& name : names)
            found += m_context->getProcAddress(name.c_str()) != nullptr;
        const double ms = MsSince(start);
        return found ? ms : 0.0;
    }
    double ResolveOnFreshContext(const std::vector<std::string>& names)
    {
        Reset();
        // Has the same format as m_context but is new in each round, so its lookups start without
        // anything this context object resolved before.
        QOpenGLContext context;
        context.setFormat(QtFormat());
        if (!context.create() || !context.makeCurrent(m_windows[0].get()))
            return 0.0;
        std::size_t found = 0;
        const auto start = zv::bench::Clock::now();
        for (const std::string& name : names)
            found += context.getProcAddress(name.c_str()) != nullptr;
        const double ms = MsSince(start);
        context.doneCurrent();
        return found ? ms : 0.0;
    }
};

} // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(3, std::atoi(argv[1])) : 9;
    // Must precede QGuiApplication, which picks its platform plugin in its constructor. A value
    // already in the environment is left as it is.
    if (!std::getenv("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    if (!std::getenv("W32_WINDOW_SYSTEM"))
        setenv("W32_WINDOW_SYSTEM", "x11", 1);
    QGuiApplication qt(argc, argv);
    LYR::Application lyrix;

    // Read once and shared, so both sides look up the same names in the same order.
    const std::vector<std::string> names = TableNames();
    std::printf("names resolved per round: %zu\n", names.size());
    LyrSide ours;
    QtSide reference;
    // If the first Init fails, the second is not tried. Either failure ends the run with exit code
    // 1 before anything is timed.
    if (!ours.Init() || !reference.Init()) {
        std::fprintf(stderr, "no context on one side (run under Xvfb)\n");
        return 1;
    }

    // The lambdas hold references to ours, reference and names, so those must outlive the run.
    // Both sides keep their windows and main context through all rounds.
    const std::vector<zv::bench::Pair> shapes = {
        {"make_current_when_current_200k", [&] { return ours.MakeCurrentWhenCurrent(); },
         [&] { return reference.MakeCurrentWhenCurrent(); }},
        {"alternate_two_windows_2k", [&] { return ours.Alternate(); }, [&] { return reference.Alternate(); }},
        {"swap_640x480_100", [&] { return ours.Swap(); }, [&] { return reference.Swap(); }},
        {"resolve_4_5_compatibility_names", [&] { return ours.Resolve(names); },
         [&] { return reference.Resolve(names); }},
        {"resolve_names_on_a_fresh_context", [&] { return ours.ResolveOnFreshContext(names); },
         [&] { return reference.ResolveOnFreshContext(names); }},
    };
    zv::bench::RunPairs(shapes, rounds, {"lyrix", "Qt", "ms", "context_", 3});
    // Leaves neither context current before the windows are destroyed. As locals go in reverse
    // order, both sides are gone before the two application objects.
    ours.Reset();
    reference.Reset();
    return 0;
}
