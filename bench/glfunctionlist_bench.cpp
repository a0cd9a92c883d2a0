// The versioned OpenGL function tables of lyrix beside Qt 5's version functions, in one run, each
// on compatibility contexts over GLX (Mesa under Xvfb):
//  - initialising the 4.5 compatibility table on a fresh context (every backend resolved) against
//    QOpenGLFunctions_4_5_Compatibility::initializeOpenGLFunctions on a fresh QOpenGLContext;
//  - the per-call cost of glIsEnabled and glUniformMatrix4fv through each table.
//
// Each round times both sides, alternating which goes first; a figure is the median of the
// per-round ratios (lyrix time / Qt time) with their range. Target: at most 1.0.
//
//   xvfb-run -a glfunctionlist_bench [rounds]

#include "bench_support.h"
#include "gltest_platform.h"

#include "opengl/lyr_glfunctionlist_4_5_extension.h"
#include "opengl/lyr_openglcontext.h"

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions_4_5_Compatibility>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using zv::bench::Clock;

double NsPer(int count, const std::function<void()>& work)
{
    const auto start = Clock::now();
    for (int i = 0; i < count; ++i)
        work();
    return zv::bench::Ms(start, Clock::now()) * 1e6 / count;
}

QSurfaceFormat lyr_QtFormat()
{
    QSurfaceFormat f;
    f.setVersion(4, 5);
    f.setProfile(QSurfaceFormat::CompatibilityProfile);
    f.setOption(QSurfaceFormat::DeprecatedFunctions);
    return f;
}

struct Figure {
    std::string m_name;
    std::vector<double> m_ours;
    std::vector<double> m_qt;
};

} // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(3, std::atoi(argv[1])) : 15;
    QGuiApplication app(argc, argv);
    QOffscreenSurface qtSurface;
    qtSurface.setFormat(lyr_QtFormat());
    qtSurface.create();

    lyr_test::AdoptedThread thread;
    lyr_test::ScopedIntegration integration;
    lyr_test::OffscreenArea area;

    Figure init{"init_4_5_compatibility_us", {}, {}};
    // Initialisation on a fresh context each time: only the table's own work is timed.
    const auto initOurs = [&] {
        LYR::OpenGLContext context;
        context.SetFormat(lyr_test::lyr_CompatibilityFormat());
        if (!context.Create() || !context.MakeCurrent(&area)) {
            std::fprintf(stderr, "no lyrix OpenGL context (run under Xvfb)\n");
            std::exit(1);
        }
        const auto start = Clock::now();
        auto table = std::make_unique<LYR::GLFunctionList_4_5_Extension>();
        const bool ok = table->InitGLFunctionList();
        init.m_ours.push_back(zv::bench::Ms(start, Clock::now()) * 1e3);
        if (!ok)
            std::exit(1);
        table.reset();
        context.DoneCurrent();
    };
    const auto initQt = [&] {
        QOpenGLContext context;
        context.setFormat(lyr_QtFormat());
        if (!context.create() || !context.makeCurrent(&qtSurface)) {
            std::fprintf(stderr, "no Qt OpenGL context (run under Xvfb)\n");
            std::exit(1);
        }
        const auto start = Clock::now();
        auto functions = std::make_unique<QOpenGLFunctions_4_5_Compatibility>();
        const bool ok = functions->initializeOpenGLFunctions();
        init.m_qt.push_back(zv::bench::Ms(start, Clock::now()) * 1e3);
        if (!ok)
            std::exit(1);
        functions.reset();
        context.doneCurrent();
    };
    for (int round = 0; round < rounds; ++round) {
        if (zv::bench::AFirst(round)) {
            initOurs();
            initQt();
        } else {
            initQt();
            initOurs();
        }
    }

    // Per-call cost on one long-lived context each.
    LYR::OpenGLContext context;
    context.SetFormat(lyr_test::lyr_CompatibilityFormat());
    QOpenGLContext qtContext;
    qtContext.setFormat(lyr_QtFormat());
    if (!context.Create() || !context.MakeCurrent(&area) || !qtContext.create()) {
        std::fprintf(stderr, "no OpenGL context (run under Xvfb)\n");
        return 1;
    }
    LYR::GLFunctionList_4_5_Extension ours;
    ours.InitGLFunctionList();
    context.DoneCurrent();
    qtContext.makeCurrent(&qtSurface);
    QOpenGLFunctions_4_5_Compatibility qt;
    qt.initializeOpenGLFunctions();
    qtContext.doneCurrent();

    const GLfloat matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    struct Call {
        const char* m_name;
        std::function<void()> m_ours;
        std::function<void()> m_qt;
    };
    // Location -1: OpenGL ignores the data, so the figure is the cost of reaching the driver.
    const Call calls[] = {
        {"glIsEnabled_ns", [&] { ours.glIsEnabled(GL_DEPTH_TEST); }, [&] { qt.glIsEnabled(GL_DEPTH_TEST); }},
        {"glUniformMatrix4fv_ns", [&] { ours.glUniformMatrix4fv(-1, 1, GL_FALSE, matrix); },
         [&] { qt.glUniformMatrix4fv(-1, 1, GL_FALSE, matrix); }},
    };
    std::vector<Figure> figures{init};
    for (const Call& call : calls) {
        Figure f{call.m_name, {}, {}};
        const auto runOurs = [&] {
            context.MakeCurrent(&area);
            f.m_ours.push_back(NsPer(200000, call.m_ours));
            context.DoneCurrent();
        };
        const auto runQt = [&] {
            qtContext.makeCurrent(&qtSurface);
            f.m_qt.push_back(NsPer(200000, call.m_qt));
            qtContext.doneCurrent();
        };
        for (int round = 0; round < rounds; ++round) {
            if (zv::bench::AFirst(round)) {
                runOurs();
                runQt();
            } else {
                runQt();
                runOurs();
            }
        }
        figures.push_back(f);
    }

    std::printf("%-30s %12s %12s %8s %8s %8s\n", "figure", "lyrix", "Qt", "ratio", "min", "max");
    for (const Figure& f : figures) {
        const zv::bench::Spread ratio = zv::bench::SpreadOf(zv::bench::Ratios(f.m_ours, f.m_qt));
        std::printf("%-30s %12.2f %12.2f %8.3f %8.3f %8.3f\n", f.m_name.c_str(),
                    zv::bench::SpreadOf(f.m_ours).median, zv::bench::SpreadOf(f.m_qt).median, ratio.median,
                    ratio.min, ratio.max);
    }
    for (const Figure& f : figures)
        zv::bench::PrintRatio("glfunctionlist_" + f.m_name,
                              zv::bench::SpreadOf(zv::bench::Ratios(f.m_ours, f.m_qt)));
    return 0;
}
