// The portable OpenGL function list and buffer objects of lyrix beside Qt 5 in the same run, each
// on its own compatibility context over GLX (Mesa under Xvfb): the per-call cost of glIsEnabled,
// glBindBuffer and glUniformMatrix4fv through lyrix's list (through the interface a context hands
// out, and through the concrete list) against QOpenGLFunctions, and a buffer cycle (create, bind,
// allocate 64 KiB, destroy) of LYR::OpenGLBuffer against QOpenGLBuffer.
//
// Each round times both sides, alternating which goes first; a figure is the median of the
// per-round ratios (lyrix time / Qt time) with their range. Target: at most 1.0.
//
//   xvfb-run -a opengl_bench [rounds]

#include "bench_support.h"
#include "gltest_platform.h"

#include "opengl/lyr_openglbuffer.h"
#include "opengl/lyr_openglcontext.h"
#include "opengl/lyr_openglextrafunctionlist.h"

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLBuffer>
#include <QOpenGLContext>
#include <QOpenGLFunctions>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using zv::bench::Clock;

// Nanoseconds per iteration of `work` over `count` iterations.
double NsPer(int count, const std::function<void()>& work)
{
    const auto start = Clock::now();
    for (int i = 0; i < count; ++i)
        work();
    return zv::bench::Ms(start, Clock::now()) * 1e6 / count;
}

struct Case {
    std::string m_name;
    int m_count;
    std::function<void()> m_ours;
    std::function<void()> m_qt;
};

} // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(3, std::atoi(argv[1])) : 15;
    QGuiApplication app(argc, argv);

    // Qt: a compatibility context, as the viewer's contexts are.
    QSurfaceFormat qtFormat;
    qtFormat.setVersion(4, 5);
    qtFormat.setProfile(QSurfaceFormat::CompatibilityProfile);
    qtFormat.setOption(QSurfaceFormat::DeprecatedFunctions);
    QOffscreenSurface qtSurface;
    qtSurface.setFormat(qtFormat);
    qtSurface.create();
    QOpenGLContext qtContext;
    qtContext.setFormat(qtFormat);
    if (!qtContext.create() || !qtContext.makeCurrent(&qtSurface)) {
        std::fprintf(stderr, "no Qt OpenGL context (run under Xvfb)\n");
        return 1;
    }
    QOpenGLFunctions* qf = qtContext.functions();
    GLuint qtName = 0;
    qf->glGenBuffers(1, &qtName);
    qtContext.doneCurrent();

    // lyrix: a library context on an off-screen area through the Linux test platform.
    lyr_test::AdoptedThread thread;
    lyr_test::ScopedIntegration integration;
    lyr_test::OffscreenArea area;
    LYR::OpenGLContext context;
    context.SetFormat(lyr_test::lyr_CompatibilityFormat());
    if (!context.Create() || !context.MakeCurrent(&area)) {
        std::fprintf(stderr, "no lyrix OpenGL context (run under Xvfb)\n");
        return 1;
    }
    LYR::OpenGLFunctionListInterface* list = context.GetFunctionList();
    auto* concrete = static_cast<LYR::OpenGLExtensions*>(list);
    GLuint ourName = 0;
    list->glGenBuffers(1, &ourName);
    context.DoneCurrent();

    const GLfloat matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    std::vector<char> data(64 * 1024, 7);
    const Case cases[] = {
        {"glIsEnabled_interface", 200000, [&] { list->glIsEnabled(GL_DEPTH_TEST); },
         [&] { qf->glIsEnabled(GL_DEPTH_TEST); }},
        {"glIsEnabled_concrete", 200000, [&] { concrete->glIsEnabled(GL_DEPTH_TEST); },
         [&] { qf->glIsEnabled(GL_DEPTH_TEST); }},
        {"glBindBuffer_interface", 200000, [&] { list->glBindBuffer(GL_ARRAY_BUFFER, ourName); },
         [&] { qf->glBindBuffer(GL_ARRAY_BUFFER, qtName); }},
        {"glBindBuffer_concrete", 200000, [&] { concrete->glBindBuffer(GL_ARRAY_BUFFER, ourName); },
         [&] { qf->glBindBuffer(GL_ARRAY_BUFFER, qtName); }},
        // Location -1: OpenGL ignores the data, so the figure is the cost of reaching the driver.
        {"glUniformMatrix4fv_interface", 200000, [&] { list->glUniformMatrix4fv(-1, 1, GL_FALSE, matrix); },
         [&] { qf->glUniformMatrix4fv(-1, 1, GL_FALSE, matrix); }},
        {"glUniformMatrix4fv_concrete", 200000, [&] { concrete->glUniformMatrix4fv(-1, 1, GL_FALSE, matrix); },
         [&] { qf->glUniformMatrix4fv(-1, 1, GL_FALSE, matrix); }},
        {"buffer_cycle_64KiB", 2000,
         [&] {
             LYR::OpenGLBuffer b;
             b.CreateBuffer();
             b.Bind();
             b.Allocate(data.data(), static_cast<int>(data.size()));
             b.Destroy();
         },
         [&] {
             QOpenGLBuffer b;
             b.create();
             b.bind();
             b.allocate(data.data(), static_cast<int>(data.size()));
             b.destroy();
         }},
    };

    std::printf("%-30s %12s %12s %8s %8s %8s\n", "figure", "lyrix ns", "Qt ns", "ratio", "min", "max");
    std::vector<zv::bench::Spread> ratios;
    for (const Case& c : cases) {
        std::vector<double> ours;
        std::vector<double> theirs;
        const auto runOurs = [&] {
            context.MakeCurrent(&area);
            c.m_ours(); // warm: resolves the entry on first use
            ours.push_back(NsPer(c.m_count, c.m_ours));
            context.DoneCurrent();
        };
        const auto runQt = [&] {
            qtContext.makeCurrent(&qtSurface);
            c.m_qt();
            theirs.push_back(NsPer(c.m_count, c.m_qt));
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
        const zv::bench::Spread ratio = zv::bench::SpreadOf(zv::bench::Ratios(ours, theirs));
        std::printf("%-30s %12.2f %12.2f %8.3f %8.3f %8.3f\n", c.m_name.c_str(), zv::bench::SpreadOf(ours).median,
                    zv::bench::SpreadOf(theirs).median, ratio.median, ratio.min, ratio.max);
        ratios.push_back(ratio);
    }
    for (std::size_t i = 0; i < ratios.size(); ++i)
        zv::bench::PrintRatio("opengl_" + cases[i].m_name, ratios[i]);

    context.MakeCurrent(&area);
    list->glDeleteBuffers(1, &ourName);
    context.DoneCurrent();
    qtContext.makeCurrent(&qtSurface);
    qf->glDeleteBuffers(1, &qtName);
    qtContext.doneCurrent();
    return 0;
}
