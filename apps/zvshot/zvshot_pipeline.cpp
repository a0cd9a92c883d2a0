#include "zvshot_pipeline.h"

#include "gltest_platform.h"

#include "corelib/kernel/lyr_color.h"
#include "corelib/kernel/lyr_eventloop.h"
#include "corelib/kernel/lyr_exception.h"
#include "corelib/kernel/lyr_timer.h"
#include "corelib/nodes/lyr_progressbuild.h"
#include "corelib/nodes/lyr_scenegenerator.h"
#include "corelib/nodes/lyr_scenesegment.h"
#include "corelib/nodes/lyr_scsegmentdata.h"
#include "corelib/visual/lyr_graphicssceneengine.h"
#include "graphics/lyr_camera.h"
#include "graphics/lyr_viewport.h"
#include "interaction/widgets/lyr_orientationmarkerwidget.h"
#include "opengl/lyr_opengl.h"
#include "opengl/lyr_openglcontext.h"
#include "opengl/lyr_openglfunctionlistinterface.h"
#include "render/frontend/lyr_graphicsscene.h"
#include "render/frontend/lyr_graphicsscene_p.h"
#include "render/geometry/lyr_mathgeometry.h"
#include "render/geometry/lyr_mathrepresentation.h"
#include "rendering/lyr_absrenderer.h"
#include "rendering/lyr_renderstate.h"
#include "rendering/lyr_scenecontent.h"
#include "viewer/lyr_application.h"
#include "viewer/lyr_base_application.h"
#include "viewer/lyr_offrenderingarea.h"
#include "viewer/lyr_renderingareaformat.h"

#include <zyn/box.h>
#include <zyn/constants.h>
#include <zyn/exchange.h>
#include <zyn/item.h>
#include <zyn/matrix.h>
#include <zyn/model.h>
#include <zyn/refcount.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cwchar>
#include <exception>
#include <memory>
#include <set>
#include <thread>

namespace zvshot {

namespace {

using ShotClock = std::chrono::steady_clock;

double ShotMs(ShotClock::time_point from, ShotClock::time_point to = ShotClock::now())
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// The viewer's rule: the tessellation sag is this share of the model's largest extent.
constexpr double kSagShare = 0.0001;
// Engine ticks after the camera move, so the filled meshes reach the renderer's buffers: the
// second tick seen began after the first had ended, so after every change made before the wait.
constexpr int kSettleTicks = 2;
// Nothing real takes this long; a build that never ends is reported, not waited for.
constexpr int kBuildTimeoutMs = 10 * 60 * 1000;
constexpr int kSettleTimeoutMs = 5000;

const Rgb kBackground{40, 60, 90};

// Whether the bytes are UTF-8, as names handed to the kernel must be.
bool ShotValidUtf8(const std::string& text)
{
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        std::size_t more = 0;
        std::uint32_t code = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            more = 1;
            code = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            more = 2;
            code = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            more = 3;
            code = c & 0x07;
        } else {
            return false;
        }
        if (i + more >= text.size())
            return false;
        for (std::size_t k = 1; k <= more; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (next & 0x3F);
        }
        // Over-long forms, surrogates and values past Unicode are not UTF-8.
        static const std::uint32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
        if (code < kLeast[more] || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)
            return false;
        i += more + 1;
    }
    return true;
}

// Paths here are UTF-8 bytes; the kernel takes wide names.
std::wstring ShotWide(const std::string& text)
{
    std::wstring wide;
    std::mbstate_t state{};
    const char* in = text.c_str();
    const std::size_t n = std::mbsrtowcs(nullptr, &in, 0, &state);
    if (n == static_cast<std::size_t>(-1))
        return std::wstring(text.begin(), text.end());
    wide.resize(n);
    in = text.c_str();
    state = std::mbstate_t{};
    (void)std::mbsrtowcs(wide.data(), &in, n, &state);
    return wide;
}

// An RGBA8 colour buffer with depth and stencil, made in the current context.
class ShotFramebuffer
{
public:
    ShotFramebuffer(int width, int height)
    {
        LYR::OpenGLFunctionListInterface* f = Functions();
        if (!f)
            return;
        f->glGenFramebuffers(1, &m_fbo);
        f->glGenRenderbuffers(2, m_buffers);
        f->glBindRenderbuffer(GL_RENDERBUFFER, m_buffers[0]);
        f->glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
        f->glBindRenderbuffer(GL_RENDERBUFFER, m_buffers[1]);
        f->glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
        f->glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
        f->glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_buffers[0]);
        f->glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, m_buffers[1]);
        m_complete = f->glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }
    ~ShotFramebuffer()
    {
        LYR::OpenGLFunctionListInterface* f = Functions();
        if (!f || !m_fbo)
            return;
        f->glBindFramebuffer(GL_FRAMEBUFFER, 0);
        f->glDeleteFramebuffers(1, &m_fbo);
        f->glDeleteRenderbuffers(2, m_buffers);
    }
    ShotFramebuffer(const ShotFramebuffer&) = delete;
    ShotFramebuffer& operator=(const ShotFramebuffer&) = delete;

    [[nodiscard]] bool IsComplete() const { return m_complete; }
    void Bind() const
    {
        if (LYR::OpenGLFunctionListInterface* f = Functions())
            f->glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
    }

private:
    static LYR::OpenGLFunctionListInterface* Functions()
    {
        LYR::OpenGLContextInterface* current = LYR::OpenGLContextInterface::GetCurrentContext();
        return current ? current->GetFunctionList() : nullptr;
    }

    GLuint m_fbo = 0;
    GLuint m_buffers[2] = {0, 0};
    bool m_complete = false;
};

// Where the frame is drawn: the application object, a current compatibility context and the
// framebuffer object bound.
class ShotTarget
{
public:
    virtual ~ShotTarget() = default;
    virtual bool Create(int width, int height, std::string& error) = 0;
    void Bind() const { m_framebuffer->Bind(); }

protected:
    // With the context current: the framebuffer the frame goes to.
    bool CreateFramebuffer(int width, int height, std::string& error)
    {
        m_framebuffer = std::make_unique<ShotFramebuffer>(width, height);
        if (m_framebuffer->IsComplete())
            return true;
        error = "the off-screen framebuffer is incomplete";
        return false;
    }

    std::unique_ptr<ShotFramebuffer> m_framebuffer;
};

// The test platform's integration: contexts on EGL's surfaceless platform, no display needed.
// Everything is made in Create, beside the model's reading, as for the native surface.
class TestShotTarget : public ShotTarget
{
public:
    bool Create(int width, int height, std::string& error) override
    {
        m_application = std::make_unique<LYR::BaseApplication>();
        m_integration = std::make_unique<lyr_test::ScopedIntegration>(lyr_test::Backend::Egl);
        m_area = std::make_unique<lyr_test::OffscreenArea>(64, 64);
        m_context = std::make_unique<LYR::OpenGLContext>();
        m_context->SetFormat(lyr_test::lyr_CompatibilityFormat());
        if (!m_context->Create() || !m_context->MakeCurrent(m_area.get())) {
            error = "no OpenGL compatibility context (EGL surfaceless)";
            return false;
        }
        return CreateFramebuffer(width, height, error);
    }
    ~TestShotTarget() override
    {
        if (m_context && m_area && m_context->MakeCurrent(m_area.get()))
            m_framebuffer.reset();
        m_context.reset();
        m_area.reset();
        m_integration.reset();
        m_application.reset();
    }

private:
    std::unique_ptr<LYR::BaseApplication> m_application;
    std::unique_ptr<lyr_test::ScopedIntegration> m_integration;
    std::unique_ptr<lyr_test::OffscreenArea> m_area;
    std::unique_ptr<LYR::OpenGLContext> m_context;
};

// The library's own surface: the application with the platform integration, an off-screen area
// and a compatibility context the integration makes.
class NativeShotTarget : public ShotTarget
{
public:
    bool Create(int width, int height, std::string& error) override
    {
        LYR::RenderingAreaFormat format;
        format.SetVersion(4, 5);
        format.SetProfile(LYR::RenderingAreaFormat::ProfileCompatibility);
        format.SetOption(LYR::RenderingAreaFormat::OptionDeprecatedFunctions);
        format.SetDepthBufferSize(24);
        format.SetStencilBufferSize(8);
        m_application = std::make_unique<LYR::Application>();
        m_area = std::make_unique<LYR::OffRenderingArea>();
        m_area->SetFormat(format);
        m_area->Create();
        if (!m_area->IsValid()) {
            error = "the off-screen rendering area could not be made";
            return false;
        }
        m_context = std::make_unique<LYR::OpenGLContext>();
        m_context->SetFormat(format);
        if (!m_context->Create() || !m_context->MakeCurrent(m_area.get())) {
            error = "no OpenGL compatibility context from the platform integration";
            return false;
        }
        return CreateFramebuffer(width, height, error);
    }
    ~NativeShotTarget() override
    {
        if (m_context && m_area && m_context->MakeCurrent(m_area.get()))
            m_framebuffer.reset();
        if (m_context)
            m_context->DoneCurrent();
        m_context.reset();
        m_area.reset();
        m_application.reset();
    }

private:
    std::unique_ptr<LYR::Application> m_application;
    std::unique_ptr<LYR::OffRenderingArea> m_area;
    std::unique_ptr<LYR::OpenGLContext> m_context;
};

void ShotCountSegments(LYR::SceneSegment* root, ShotReport& report)
{
    std::set<LYR::AbsGeometryRep*> representations;
    for (LYR::SceneSegment* segment : root->GetSubSegmets()) {
        ++report.segments;
        if (!segment->HasRep())
            continue;
        ++report.leaves;
        LYR::SceneSegmentRef* ref = segment->GetSegmentRef();
        LYR::AbsGeometryRep* rep = ref ? ref->GetRepresentation() : nullptr;
        if (!rep || !representations.insert(rep).second)
            continue;
        if (auto* math = dynamic_cast<LYR::MathRepresentation*>(rep))
            if (LYR::MathGeometry* geometry = math->GetMathGeometry())
                report.triangles += long(geometry->GetFaceCount(0));
    }
    report.representations = long(representations.size());
}

// What can be told of the model's file at once, before it is read.
bool ShotCheckModelFile(const std::string& path, std::string& error)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        error = "\"" + path + "\" does not exist";
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        error = "\"" + path + "\" is not a regular file";
        return false;
    }
    // The kernel takes names as Unicode: bytes that are not UTF-8 would name another file.
    if (!ShotValidUtf8(path)) {
        error = "\"" + path + "\" cannot be read: its name is not valid UTF-8";
        return false;
    }
    if (zyn::FormatFromFileName(ShotWide(path)) == mxf_None) {
        error = "\"" + path + "\" is in no format the kernel reads (by its extension)";
        return false;
    }
    return true;
}

// False with `error` when the file cannot be read; a file that holds nothing to draw gives an
// empty model, with the kernel's word in `note`.
bool ShotLoadModel(const std::string& path, SPtr<MbModel>& model, std::string& error, std::string& note)
{
    model = SPtr<MbModel>(new MbModel);
    // The viewer's import settings (autostitch on, precision 0.3); the application's options
    // will hold them.
    ConvConvertorProperty3D props;
    props.fileName = ShotWide(path);
    props.enableAutostitch = kImportAutostitch;
    props.autostitchPrecision = kImportAutostitchPrecision;
    const MbeConvResType result = zyn::ImportFromFile(*model, props.fileName, &props);
    // Nothing imported from a file that holds nothing to show gives a picture of nothing; from a
    // file the kernel could not read (its parts all missing, say) it is a failed read.
    if (result == cnv_NothingImported) {
        note = zyn::LastExchangeMessage();
        if (note.find(": the file could not be read: ") == std::string::npos)
            return true;
        error = note;
        note.clear();
        return false;
    }
    if (result != cnv_Success && result != 3 && result != 4) {
        const std::string message = zyn::LastExchangeMessage();
        error =
            message.empty() ? "cannot read \"" + path + "\" (result " + std::to_string(int(result)) + ")" : message;
        return false;
    }
    if (model->CBegin() == model->CEnd())
        note = "\"" + path + "\" holds no model item";
    return true;
}

// Runs `loop` until `done` or the time is up; false on time-out.
bool ShotRunUntil(LYR::EventLoop& loop, const bool& done, int timeoutMs)
{
    if (done)
        return true;
    bool timedOut = false;
    LYR::Timer deadline;
    LYR::Object::Connect(&deadline, &LYR::Timer::timeout, &loop, [&] {
        timedOut = true;
        loop.Exit(1);
    });
    deadline.startTime(timeoutMs);
    while (!done && !timedOut)
        if (loop.exec() < 0)
            return false;
    deadline.stop();
    return done;
}

ShotReport RunShotOn(ShotTarget& target, const ShotOptions& options, ShotClock::time_point start)
{
    ShotReport report;
    report.background = kBackground;

    // The model is read on a thread of its own while the view is set up, as the viewer reads a
    // file on its loader thread beside a window that is already there.
    auto phase = ShotClock::now();
    report.applicationMs = ShotMs(start, phase);
    if (!ShotCheckModelFile(options.model, report.error))
        return report;
    SPtr<MbModel> model;
    std::string loadError;
    std::thread loader([&model, &loadError, &report, &options, phase] {
        try {
            if (!ShotLoadModel(options.model, model, loadError, report.loadNote))
                model = nullptr;
        } catch (const std::exception& e) {
            model = nullptr;
            loadError = "cannot read \"" + options.model + "\": " + e.what();
        }
        report.loadMs = ShotMs(phase);
    });
    struct Joined {
        std::thread& thread;
        ~Joined()
        {
            if (thread.joinable())
                thread.join();
        }
    } joined{loader};

    // One view, as the viewer sets it up at its first paint.
    std::string viewError;
    std::unique_ptr<LYR::GraphicsSceneEngine> engine;
    LYR::GraphicsScene* scene = nullptr;
    LYR::Viewport* viewport = nullptr;
    if (target.Create(options.width, options.height, viewError)) {
        engine = std::make_unique<LYR::GraphicsSceneEngine>();
        scene = engine->GetGraphicsScene();
        engine->Initialize();
        target.Bind();
        scene->InitializeGL();
        scene->ResizeGL(LYR::Size(options.width, options.height));
        viewport = scene->GetViewport();
        if (viewport) {
            viewport->SetOrthographicProjection(true);
            viewport->SetBackgroundColour(LYR::Color(kBackground.r, kBackground.g, kBackground.b, 255));
            scene->SetSmoothTransition(false);
            if (options.renderMode >= 0)
                scene->SetRenderMode(static_cast<LYR::RenderMode>(options.renderMode));
            LYR::OrientationMarkerWidget* marker = scene->GetOrientationMarker();
            if (marker && options.markerCorner >= 0)
                marker->SetCorner(static_cast<LYR::OrientationMarkerWidget::Corner>(options.markerCorner));
            engine->PreparingToDisplay();
        } else {
            viewError = "the view has no viewport";
        }
    }
    report.viewMs = ShotMs(phase);
    loader.join();
    // A file that cannot be read is the user's first concern.
    if (!model) {
        report.error = loadError;
        return report;
    }
    if (!viewError.empty()) {
        report.error = viewError;
        return report;
    }
    LYR::SceneContent* content = scene->GetSceneContent();
    LYR::SceneSegment* root = content->GetRootSegment();

    // The sag the viewer derives from the model.
    for (auto it = model->CBegin(); it != model->CEnd(); ++it) {
        ++report.items;
        if (report.items <= 8)
            report.itemKinds += (report.itemKinds.empty() ? "" : " ") + std::to_string(int((*it)->IsA()));
    }
    // Before meshing the kernel answers a fast bound of the model, which serves for the sag.
    MbCube box;
    model->AddYourGabaritTo(box);
    const double extent = std::max({box.GetLengthX(), box.GetLengthY(), box.GetLengthZ()});
    if (extent > 0.0)
        Math::visualSag = kSagShare * extent;
    report.sag = Math::visualSag;

    // The walk, in a fresh build.
    phase = ShotClock::now();
    LYR::SceneGenerator* generator = LYR::SceneGenerator::Instance();
    LYR::ProgressBuild* build = generator->CreateProgressBuild();
    bool built = false;
    LYR::EventLoop loop;
    LYR::Object::Connect(build, &LYR::ProgressBuild::BuildAllCompleted, &loop, [&] {
        built = true;
        loop.Exit(0);
    });
    generator->CreateSceneSegment(model.get(), root);
    report.buildMaximum = build->GetMaximum();
    report.sceneBuildMs = ShotMs(phase);

    phase = ShotClock::now();
    if (!ShotRunUntil(loop, built, kBuildTimeoutMs)) {
        report.error = "the tessellation did not finish";
        return report;
    }
    report.tessellationMs = ShotMs(phase);

    // The first frame: isometric, fitted, no animation; a few engine ticks carry the meshes to
    // the renderer first.
    phase = ShotClock::now();
    content->RebuildFrustumTree();
    scene->SetOrientationCamera(LYR::IsoXYZView, nullptr, true);
    LYR::AbsRenderer* renderer = scene->lyr_d().m_pRenderer;
    if (renderer) {
        const auto settleEnd = ShotClock::now() + std::chrono::milliseconds(kSettleTimeoutMs);
        std::int64_t last = renderer->GetTime();
        int ticks = 0;
        while (ticks < kSettleTicks && ShotClock::now() < settleEnd) {
            loop.ProcessEvents(LYR::EventLoop::AllEvents);
            if (renderer->GetTime() != last) {
                last = renderer->GetTime();
                ++ticks;
            } else {
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        }
    }
    target.Bind();
    scene->DrawGL();
    ::glFinish();
    const auto finished = ShotClock::now();
    report.firstFrameMs = ShotMs(phase, finished);
    report.totalMs = ShotMs(start, finished);

    const MbMatrix3D matrix = viewport->GetMultipleMatrix();
    for (std::size_t i = 0; i < 4; ++i)
        for (std::size_t j = 0; j < 4; ++j)
            report.matrix[i * 4 + j] = matrix.El(i, j);
    // Read back after the timing: whether the frame shows the model at all.
    target.Bind();
    if (const LYR::OrientationMarkerWidget* marker = scene->GetOrientationMarker())
        marker->GetCornerRect(report.marker.x0, report.marker.y0, report.marker.x1, report.marker.y1);
    report.coveredPixels =
        CountCoveredPixels(options.width, options.height, kBackground, kBackgroundTolerance, report.marker);
    if (options.keepImage)
        report.image = ReadFramebuffer(options.width, options.height);
    ShotCountSegments(root, report);

    target.Bind();
    engine.reset();
    report.ok = true;
    return report;
}

} // namespace

bool IsSurfaceAvailable(Surface surface, std::string& why)
{
    if (surface == Surface::Test)
        return true;
    // The platform draws through the X server; whether it really opens is the run's to tell.
    const char* display = std::getenv("DISPLAY");
    if (display && *display)
        return true;
    why = "no display (DISPLAY is not set)";
    return false;
}

ShotReport RunShot(const ShotOptions& options)
{
    const auto start = ShotClock::now();
    ShotReport report;
    std::string why;
    if (!IsSurfaceAvailable(options.surface, why)) {
        report.error = why;
        return report;
    }
    try {
        std::unique_ptr<ShotTarget> target;
        if (options.surface == Surface::Native)
            target = std::make_unique<NativeShotTarget>();
        else
            target = std::make_unique<TestShotTarget>();
        report = RunShotOn(*target, options, start);
    } catch (const LYR::AssertionViolationException& e) {
        report = ShotReport();
        report.error = std::string("the library refused: ") + e.message().c_str();
    } catch (const std::exception& e) {
        report = ShotReport();
        report.error = e.what();
    }
    return report;
}

long PeakMemoryKb()
{
    rusage usage{};
    if (::getrusage(RUSAGE_SELF, &usage) != 0)
        return 0;
    return usage.ru_maxrss;
}

} // namespace zvshot
