// Shader programs and framebuffer objects of lyrix beside Qt 5's, in one run, each on
// compatibility contexts over GLX (Mesa under Xvfb):
//  - the per-draw shader path: bind, three uniform uploads by location (a 4x4 and a 3x3 matrix,
//    an integer), release; against QOpenGLShaderProgram;
//  - an 800 x 600 off-screen frame: bind, clear, release, read back as an image; against
//    QOpenGLFramebufferObject with toImage.
//
// Figures are medians of the per-round ratio (lyrix / Qt) over rounds alternating which side goes
// first. Target: at most 1.0.
//
//   xvfb-run -a opengl_shader_fbo_bench [rounds]

#include "bench_support.h"
#include "gltest_platform.h"

#include "corelib/lyr_image.h"
#include "opengl/lyr_openglcontext.h"
#include "opengl/lyr_openglfbo.h"
#include "opengl/lyr_openglfunctionlistinterface.h"
#include "opengl/lyr_openglshaderprogram.h"

#include <QGuiApplication>
#include <QImage>
#include <QMatrix3x3>
#include <QMatrix4x4>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QOpenGLShaderProgram>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

using zv::bench::Clock;

// All three uniforms feed `n`, which the fragment shader writes out, so the linker has to keep
// them and their locations are real ones. Without a #version line this is GLSL 1.10: gl_Vertex and
// gl_Normal need a compatibility context, and the integer needs the explicit float().
constexpr char kVertex[] = "uniform mat4 mvp_matrix;\n"
                           "uniform mat3 inv_modelview_matrix;\n"
                           "uniform int enable_lighting;\n"
                           "varying vec3 n;\n"
                           "void main() {\n"
                           "    gl_Position = mvp_matrix * gl_Vertex;\n"
                           "    n = inv_modelview_matrix * gl_Normal * float(enable_lighting);\n"
                           "}\n";
constexpr char kFragment[] = "varying vec3 n;\nvoid main() { gl_FragColor = vec4(n, 1.0); }\n";
constexpr int kDraws = 2000;

// Used for both the surface and the context, because Qt expects the two to have compatible
// formats.
QSurfaceFormat lyr_QtFormat()
{
    QSurfaceFormat f;
    f.setVersion(4, 5);
    f.setProfile(QSurfaceFormat::CompatibilityProfile);
    f.setOption(QSurfaceFormat::DeprecatedFunctions);
    return f;
}

// std::exit does not unwind main, so the contexts and GL objects living there are not destroyed on
// this path. That lets it be called from inside a timed lambda too.
[[noreturn]] void lyr_Fail(const char* what)
{
    std::fprintf(stderr, "%s (run under Xvfb)\n", what);
    std::exit(1);
}

} // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(3, std::atoi(argv[1])) : 15;
    // Must exist before the surface and the context, which rely on the platform plugin it loads.
    QGuiApplication app(argc, argv);
    QOffscreenSurface qtSurface;
    qtSurface.setFormat(lyr_QtFormat());
    qtSurface.create();
    QOpenGLContext qtContext;
    qtContext.setFormat(lyr_QtFormat());
    if (!qtContext.create() || !qtContext.makeCurrent(&qtSurface))
        lyr_Fail("no Qt OpenGL context");
    // The program and the framebuffer below are created while the Qt context is current, and they
    // belong to that context.
    QOpenGLShaderProgram qtProgram;
    qtProgram.addShaderFromSourceCode(QOpenGLShader::Vertex, kVertex);
    qtProgram.addShaderFromSourceCode(QOpenGLShader::Fragment, kFragment);
    if (!qtProgram.link())
        lyr_Fail("Qt program does not link");
    // Locations are looked up once, outside the timing, so the loop measures uploads by number and
    // not searches by name.
    const int qtMvp = qtProgram.uniformLocation("mvp_matrix");
    const int qtNormal = qtProgram.uniformLocation("inv_modelview_matrix");
    const int qtLighting = qtProgram.uniformLocation("enable_lighting");
    // Gives the timed glClear real depth and stencil buffers to clear besides the colour.
    QOpenGLFramebufferObjectFormat qtFboFormat;
    qtFboFormat.setAttachment(QOpenGLFramebufferObject::CombinedDepthStencil);
    QOpenGLFramebufferObject qtFbo(800, 600, qtFboFormat);
    qtContext.doneCurrent();

    // Declared ahead of the context, so these three are destroyed after it.
    lyr_test::AdoptedThread thread;
    lyr_test::ScopedIntegration integration;
    lyr_test::OffscreenArea area;
    LYR::OpenGLContext context;
    context.SetFormat(lyr_test::lyr_CompatibilityFormat());
    if (!context.Create() || !context.MakeCurrent(&area))
        lyr_Fail("no lyrix OpenGL context");
    LYR::OpenGLShaderProgram program;
    program.addShaderFromSourceCode(LYR::OpenGLShader::VertexShader, kVertex);
    program.addShaderFromSourceCode(LYR::OpenGLShader::FragmentShader, kFragment);
    if (!program.link())
        lyr_Fail("lyrix program does not link");
    const int mvp = program.uniformLocation("mvp_matrix");
    const int normal = program.uniformLocation("inv_modelview_matrix");
    const int lighting = program.uniformLocation("enable_lighting");
    LYR::OpenGLFramebufferObject fbo(800, 600, 0, true, true);
    // Fetched once while the context is current and reused in each timed frame.
    LYR::OpenGLFunctionListInterface* functions = context.GetFunctionList();
    context.DoneCurrent();

    // Identity matrices in the column-major order OpenGL reads. The Qt matrices below start as
    // identity through their default constructors.
    float matrix16[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float matrix9[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    QMatrix4x4 qtMatrix16;
    QMatrix3x3 qtMatrix9;

    // The lambdas capture main's locals by reference, so the pairs must not outlive this function.
    const std::vector<zv::bench::Pair> pairs = {
        {"shader_draw_path_ns",
         [&] {
             // Made current before the clock starts and released after it stops, so the switch
             // between the two libraries' contexts is not measured.
             context.MakeCurrent(&area);
             const auto start = Clock::now();
             for (int i = 0; i < kDraws; ++i) {
                 // Changes the matrix on each pass, so no upload within a run repeats the one
                 // before. Index 12 is column 3, row 0 in column-major order, the element the Qt
                 // side writes as (0, 3).
                 matrix16[12] = static_cast<float>(i);
                 program.bind();
                 program.setUniformValue(mvp, matrix16);
                 program.setUniformValue(normal, matrix9);
                 // Alternates 0 and 1, while the 3x3 matrix stays the same throughout.
                 program.setUniformValue(lighting, i & 1);
                 program.release();
             }
             // One figure covers the whole bind, upload and release sequence: 3 ms for 2,000
             // passes is 1,500 ns.
             const double ns = zv::bench::Ms(start, Clock::now()) * 1e6 / kDraws;
             context.DoneCurrent();
             return ns;
         },
         [&] {
             qtContext.makeCurrent(&qtSurface);
             const auto start = Clock::now();
             for (int i = 0; i < kDraws; ++i) {
                 qtMatrix16(0, 3) = static_cast<float>(i);
                 qtProgram.bind();
                 qtProgram.setUniformValue(qtMvp, qtMatrix16);
                 qtProgram.setUniformValue(qtNormal, qtMatrix9);
                 qtProgram.setUniformValue(qtLighting, i & 1);
                 qtProgram.release();
             }
             const double ns = zv::bench::Ms(start, Clock::now()) * 1e6 / kDraws;
             qtContext.doneCurrent();
             return ns;
         }},
        {"fbo_frame_800x600_ms",
         [&] {
             context.MakeCurrent(&area);
             const auto start = Clock::now();
             fbo.Bind();
             functions->glClearColor(0.2f, 0.4f, 0.6f, 1.0f);
             functions->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
             fbo.Release();
             // The read-back belongs to the timed part. It has to wait for the clear to be carried
             // out, so no glFinish is needed before the clock is read.
             const LYR::Image image = fbo.MakeImage();
             const double ms = zv::bench::Ms(start, Clock::now());
             context.DoneCurrent();
             // Checked after the clock has stopped: a failed read-back ends the program instead of
             // giving a fast but empty figure.
             if (image.GetWidth() != 800)
                 lyr_Fail("lyrix image");
             return ms;
         },
         [&] {
             qtContext.makeCurrent(&qtSurface);
             // Looked up before the clock starts, to match the list the lyrix side already holds.
             QOpenGLFunctions* f = qtContext.functions();
             const auto start = Clock::now();
             qtFbo.bind();
             f->glClearColor(0.2f, 0.4f, 0.6f, 1.0f);
             f->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
             qtFbo.release();
             const QImage image = qtFbo.toImage();
             const double ms = zv::bench::Ms(start, Clock::now());
             qtContext.doneCurrent();
             if (image.width() != 800)
                 lyr_Fail("Qt image");
             return ms;
         }},
    };
    zv::bench::PairTable table;
    // The two rows have different units, so the table names both, and the ending of each figure's
    // name tells which applies.
    table.unit = "ns | ms";
    table.prefix = "opengl_shader_fbo_";
    zv::bench::RunPairs(pairs, rounds, table);

    // The framebuffer and the program are destroyed before the context when main returns, and
    // freeing their GL objects needs that context current.
    context.MakeCurrent(&area);
    return 0;
}
