// Materials, the shader registry and textures of lyrix, in one run, on compatibility contexts
// over GLX (Mesa under Xvfb):
//  - both material glPerform variants against the same OpenGL calls made by hand, error drains
//    included (target: at most 1.1, so no verdict is printed for it);
//  - activating a registered program by id (bind and upload of three matrices and the lighting
//    switch) and deactivating it, against QOpenGLShaderProgram bind, three matrix uploads, an
//    integer and release;
//  - a 2048 x 2048 RGBA upload with its first, mipmapped bind, against QOpenGLTexture.
//
// Figures are medians of the per-round ratio (lyrix / reference) over rounds alternating which
// side goes first.
//
//   xvfb-run -a lyr_rendering_bench [rounds]

#include "bench_support.h"
#include "gltest_platform.h"

#include "corelib/common/lyr_globalflags.h"
#include "opengl/lyr_openglcontext.h"
#include "opengl/lyr_openglfunctionlistinterface.h"
#include "opengl/lyr_openglshaderprogram.h"
#include "rendering/lyr_material.h"
#include "rendering/lyr_shader.h"
#include "rendering/lyr_texture2d.h"

#include <QGuiApplication>
#include <QMatrix3x3>
#include <QMatrix4x4>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QOpenGLShaderProgram>
#include <QOpenGLTexture>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <vector>

namespace {

using zv::bench::Clock;

// Source for both the lyrix and the Qt program, so the two upload to the same uniforms. Each
// uniform contributes to an output; a linker may drop one that does not, and its location would
// then be -1 and its upload do nothing.
constexpr char kVertex[] = "uniform mat4 modelview_matrix;\n"
                           "uniform mat4 mvp_matrix;\n"
                           "uniform mat3 inv_modelview_matrix;\n"
                           "uniform int enable_lighting;\n"
                           "varying vec3 n;\n"
                           "void main() {\n"
                           "    gl_Position = mvp_matrix * modelview_matrix * gl_Vertex;\n"
                           "    n = inv_modelview_matrix * gl_Normal * float(enable_lighting);\n"
                           "}\n";
// Reads n, which keeps the varying, and with it the normal matrix and the lighting switch, in use
// across the link.
constexpr char kFragment[] = "varying vec3 n;\nvoid main() { gl_FragColor = vec4(n, 1.0); }\n";
// Repetitions inside one timed call. The printed milliseconds cover the whole loop, so one
// material perform takes a 20,000th of the figure.
constexpr int kPerforms = 20000;
constexpr int kActivations = 2000;
constexpr int kTextureSide = 2048;

// The compatibility profile is needed because the shaders use gl_Vertex and gl_Normal, which the
// core profile lacks.
QSurfaceFormat lyr_QtFormat()
{
    QSurfaceFormat f;
    f.setVersion(4, 5);
    f.setProfile(QSurfaceFormat::CompatibilityProfile);
    f.setOption(QSurfaceFormat::DeprecatedFunctions);
    return f;
}

[[noreturn]] void lyr_Fail(const char* what)
{
    std::fprintf(stderr, "%s (run under Xvfb)\n", what);
    std::exit(1);
}

// The calls of Material::glPerform() for a material without texture and without a program.
void lyr_RawPerformList(LYR::OpenGLFunctionListInterface* f, const float (&c)[4][4], float shininess)
{
    (void)f->glGetError();
    // The state is read into a variable first because an error drain follows every call here, the
    // query included.
    const bool enabled = f->glIsEnabled(GL_TEXTURE_2D) == GL_TRUE;
    (void)f->glGetError();
    // Nothing in the loop turns texturing on again, so the disable and its drain run at most once
    // per timed loop; later passes pay for the query alone.
    if (enabled) {
        f->glDisable(GL_TEXTURE_2D);
        (void)f->glGetError();
    }
    ::glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, c[0]);
    (void)f->glGetError();
    ::glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, c[1]);
    (void)f->glGetError();
    ::glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, c[2]);
    (void)f->glGetError();
    ::glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, c[3]);
    (void)f->glGetError();
    ::glMaterialfv(GL_FRONT_AND_BACK, GL_SHININESS, &shininess);
    (void)f->glGetError();
    ::glColor4fv(c[1]);
    (void)f->glGetError();
}

// The calls of Material::glPerform(alpha).
void lyr_RawPerformDirect(const float (&c)[4][4], float shininess)
{
    // Unlike the list variant this one drains errors once, at the very end, and calls OpenGL
    // directly and not through the function list.
    if (::glIsEnabled(GL_TEXTURE_2D))
        ::glDisable(GL_TEXTURE_2D);
    ::glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, c[0]);
    ::glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, c[1]);
    ::glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, c[2]);
    ::glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, c[3]);
    ::glMaterialfv(GL_FRONT_AND_BACK, GL_SHININESS, &shininess);
    ::glColor4fv(c[1]);
    (void)::glGetError();
}

} // namespace

int main(int argc, char** argv)
{
    // At least three rounds, also when the argument is not a number, since atoi then gives 0.
    const int rounds = argc > 1 ? std::max(3, std::atoi(argv[1])) : 15;
    QGuiApplication app(argc, argv);
    QOffscreenSurface qtSurface;
    qtSurface.setFormat(lyr_QtFormat());
    qtSurface.create();
    QOpenGLContext qtContext;
    qtContext.setFormat(lyr_QtFormat());
    if (!qtContext.create() || !qtContext.makeCurrent(&qtSurface))
        lyr_Fail("no Qt OpenGL context");
    QOpenGLShaderProgram qtProgram;
    qtProgram.addShaderFromSourceCode(QOpenGLShader::Vertex, kVertex);
    qtProgram.addShaderFromSourceCode(QOpenGLShader::Fragment, kFragment);
    if (!qtProgram.link())
        lyr_Fail("Qt program does not link");
    // Locations are looked up once here, so the timed loop holds only the bind, the uploads and
    // the release, with no search by name.
    const int qtModelView = qtProgram.uniformLocation("modelview_matrix");
    const int qtMvp = qtProgram.uniformLocation("mvp_matrix");
    const int qtNormal = qtProgram.uniformLocation("inv_modelview_matrix");
    const int qtLighting = qtProgram.uniformLocation("enable_lighting");
    // A thread has one current context at a time. Qt's is released here, and from now on each
    // timing helper makes its own current and releases it again.
    qtContext.doneCurrent();

    lyr_test::AdoptedThread thread;
    lyr_test::ScopedIntegration integration;
    lyr_test::OffscreenArea area;
    LYR::OpenGLContext context;
    context.SetFormat(lyr_test::lyr_CompatibilityFormat());
    if (!context.Create() || !context.MakeCurrent(&area))
        lyr_Fail("no lyrix OpenGL context");
    LYR::GlobalFlags::Initialize();
    // The lyrix shader reads its sources from streams, so the shared strings are wrapped.
    std::istringstream vertex(kVertex);
    std::istringstream fragment(kFragment);
    LYR::Shader shader(vertex, fragment);
    shader.CreateLinkProgrammShader();
    // Serves as the check that linking worked; without a usable program the activation figure
    // would mean nothing.
    if (!shader.IsShaderUsed())
        lyr_Fail("lyrix program does not link");
    const unsigned shaderId = shader.GetId();
    LYR::Material material(LYR::Color(200, 100, 50, 255));
    // Set before the colours are read below, so the raw side copies the values the material
    // reports after the change.
    material.SetOpacity(0.75);
    LYR::OpenGLFunctionListInterface* functions = context.GetFunctionList();
    // Rows are ambient, diffuse, specular and emission, in that order. Both raw functions index
    // them by position and use row 1 for glColor4fv too, so the order here must match theirs.
    float colours[4][4];
    for (int i = 0; i < 4; ++i) {
        const LYR::Color c = i == 0   ? material.GetAmbient()
                             : i == 1 ? material.GetDiffuse()
                             : i == 2 ? material.GetSpecular()
                                      : material.GetEmission();
        colours[i][0] = static_cast<float>(c.GetRedF());
        colours[i][1] = static_cast<float>(c.GetGreenF());
        colours[i][2] = static_cast<float>(c.GetBlueF());
        colours[i][3] = static_cast<float>(c.GetAlphaF());
    }
    const float shininess = material.GetShininess();
    // Released so that the first timing helper, whichever side it serves, starts with no context
    // current.
    context.DoneCurrent();

    std::vector<unsigned char> pixels(std::size_t(kTextureSide) * kTextureSide * 4);
    // The cast keeps the low eight bits: byte 40 holds 280 - 256 = 24. As 7 is odd, all 256 values
    // occur before the pattern repeats, every 64 pixels.
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<unsigned char>(i * 7);
    QMatrix4x4 qtMatrix16;
    QMatrix3x3 qtMatrix9;

    // Runs the work on the lyrix context. Switching contexts stays outside the clock, while
    // glFinish is inside so that queued commands count. The raw material loops go through here as
    // well, so both sides of those pairs share one context.
    const auto timeLyrix = [&](auto&& work) {
        context.MakeCurrent(&area);
        const auto start = Clock::now();
        work();
        ::glFinish();
        const double ms = zv::bench::Ms(start, Clock::now());
        context.DoneCurrent();
        return ms;
    };
    // The same frame around the work on Qt's context, used by the program and texture references.
    const auto timeQt = [&](auto&& work) {
        qtContext.makeCurrent(&qtSurface);
        const auto start = Clock::now();
        work();
        ::glFinish();
        const double ms = zv::bench::Ms(start, Clock::now());
        qtContext.doneCurrent();
        return ms;
    };

    std::vector<zv::bench::Pair> pairs = {
        {"material_perform_list_ms",
         [&] {
             return timeLyrix([&] {
                 for (int i = 0; i < kPerforms; ++i)
                     material.glPerform();
             });
         },
         [&] {
             return timeLyrix([&] {
                 for (int i = 0; i < kPerforms; ++i)
                     lyr_RawPerformList(functions, colours, shininess);
             });
         },
         false},
        {"material_perform_alpha_ms",
         [&] {
             return timeLyrix([&] {
                 for (int i = 0; i < kPerforms; ++i)
                     material.glPerform(0.5f);
             });
         },
         [&] {
             // Takes red, green and blue from the material and puts 0.5 in place of each alpha, to
             // match the argument of glPerform(0.5f). It is filled before the timed call, so the
             // copying does not burden the raw side.
             float half[4][4];
             for (int i = 0; i < 4; ++i) {
                 std::copy(colours[i], colours[i] + 3, half[i]);
                 half[i][3] = 0.5f;
             }
             return timeLyrix([&] {
                 for (int i = 0; i < kPerforms; ++i)
                     lyr_RawPerformDirect(half, shininess);
             });
         },
         false},
        {"activate_program_by_id_ms",
         [&] {
             return timeLyrix([&] {
                 for (int i = 0; i < kActivations; ++i) {
                     // Ends the run if activation fails, because a loop of failed activations
                     // would look fast and compare nothing.
                     if (!LYR::Shader::ActivateProgram(shaderId))
                         lyr_Fail("activation");
                     // Paired with each activation, as the Qt loop pairs bind with release, so
                     // every pass starts without a program.
                     LYR::Shader::DeactivateProgram();
                 }
             });
         },
         [&] {
             return timeQt([&] {
                 for (int i = 0; i < kActivations; ++i) {
                     // Changes the x translation on each pass, so the two 4 x 4 uploads carry new
                     // values every time and not a repeat of the last ones.
                     qtMatrix16(0, 3) = static_cast<float>(i);
                     qtProgram.bind();
                     qtProgram.setUniformValue(qtModelView, qtMatrix16);
                     qtProgram.setUniformValue(qtMvp, qtMatrix16);
                     qtProgram.setUniformValue(qtNormal, qtMatrix9);
                     // Alternates between 0 and 1, so this uniform changes on each pass too.
                     qtProgram.setUniformValue(qtLighting, i & 1);
                     qtProgram.release();
                 }
             });
         }},
        {"texture_2048_rgba_mipmapped_ms",
         [&] {
             return timeLyrix([&] {
                 // Local to the timed work, so creating and destroying the texture both count, as
                 // they do for the Qt texture below.
                 LYR::Texture2D texture;
                 texture.Init(LYR::Texture2D::RGBA, LYR::Size(kTextureSide, kTextureSide), pixels.data());
                 texture.SetFilters(5, 1);
                 // The loaded state is checked only after this bind, which is the step that
                 // completes the upload.
                 texture.OGLBindTexture();
                 if (!texture.IsLoaded())
                     lyr_Fail("lyrix texture");
                 ::glFinish();
             });
         },
         [&] {
             return timeQt([&] {
                 QOpenGLTexture texture(QOpenGLTexture::Target2D);
                 texture.setSize(kTextureSide, kTextureSide);
                 texture.setFormat(QOpenGLTexture::RGBA8_UNorm);
                 // Size and format have to be set first, as the maximum follows from the size:
                 // 2048 is 2 to the 11th, which gives 12 levels. The level count in turn must be
                 // fixed before allocateStorage.
                 texture.setMipLevels(texture.maximumMipLevels());
                 texture.allocateStorage(QOpenGLTexture::BGRA, QOpenGLTexture::UInt8);
                 // Fills level 0; QOpenGLTexture generates the smaller levels from it by default,
                 // so the mipmaps fall inside the timed span.
                 texture.setData(QOpenGLTexture::BGRA, QOpenGLTexture::UInt8,
                                 static_cast<const void*>(pixels.data()));
                 texture.setMinMagFilters(QOpenGLTexture::LinearMipMapLinear, QOpenGLTexture::Linear);
                 texture.bind();
                 ::glFinish();
             });
         }},
    };
    zv::bench::PairTable table;
    // One label serves the whole table: the material pairs run against raw OpenGL, the program and
    // texture pairs against Qt.
    table.reference = "raw GL | Qt";
    table.prefix = "lyr_rendering_";
    zv::bench::RunPairs(pairs, rounds, table);

    // The shader and the material were declared after the context, so they are destroyed before
    // it. Making it current here lets their destructors run with the context they were used in.
    context.MakeCurrent(&area);
    return 0;
}
