/*
 * Keeps a copy of the model-view and projection stacks and of the lighting switch beside OpenGL's
 * own, and feeds the active shader from that copy. oglMatrixMode picks the stack; a change to its
 * top is followed by an upload of the derived matrices when a shader is active, then by the
 * matching fixed-function call, so both sides stay in step. The derived matrices sit in a cache
 * per context, and its fill number lets UpdateVariables skip a program that already holds the same
 * values. Also here are the calling thread's current-context pointer, two readers of extension
 * names and the process-wide share context.
 */
#include "opengl/lyr_openglcontextinterface.h"
#include "opengl/lyr_openglcontextinterface_p.h"

#include "corelib/lyr_global.h"
#include "opengl/lyr_openglcontext.h"
#include "opengl/lyr_openglcontextcontainer.h"
#include "opengl/lyr_openglfunctionlistinterface.h"
#include "opengl/lyr_openglshaderprogram.h"
#include "opengl/lyr_openglshaderprogram_p.h"
#include "rendering/lyr_shader.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>

namespace LYR {

// Read through the thread pointer here: lyrix is loaded with the program (or into the spare static
// TLS when opened later), so the dynamic lookup is not needed.
thread_local OpenGLContextInterface* OpenGLContextInterface::m_pContextInterface
    __attribute__((tls_model("initial-exec"))) = nullptr;

namespace {

OpenGLContext* g_globalShareContext = nullptr;

// The extension names of the first context that reported any.
struct ExtensionSet {
    std::mutex m_mutex;
    // Set with release order once m_names is complete. A reader that sees true uses m_names
    // without the lock, so the set must not change after that.
    std::atomic<bool> m_filled{false};
    std::set<std::string> m_names;
};

ExtensionSet& lyr_ProcessExtensions()
{
    static ExtensionSet* set = new ExtensionSet(); // outlives every static destructor
    return *set;
}

using PfnGetStringi = const GLubyte*(APIENTRY*)(GLenum, GLuint);

// Adds the space-separated names in text to names, which keeps what it already holds. Runs of
// spaces and spaces at either end give no empty name: " A  B " yields A and B. The text must be
// non-null and end in a zero.
void lyr_SplitNames(const char* text, std::set<std::string>& names)
{
    const char* p = text;
    while (*p) {
        while (*p == ' ')
            ++p;
        const char* start = p;
        while (*p && *p != ' ')
            ++p;
        // p equals start when the text ended in spaces; without the test an empty name would be
        // added.
        if (p != start)
            names.emplace(start, p);
    }
}

} // namespace

OpenGLContextInterfacePrivate::OpenGLContextInterfacePrivate(OpenGLContextInterface* owner) : m_owner(owner)
{
    // Each stack starts with one matrix and oglPopMatrix never removes the last, so back() can be
    // called on them without an emptiness test.
    m_stacks[GL_MODELVIEW] = std::make_unique<std::deque<MbMatrix3D>>(1, MbMatrix3D());
    m_stacks[GL_PROJECTION] = std::make_unique<std::deque<MbMatrix3D>>(1, MbMatrix3D());
    m_modelViewStack = m_stacks[GL_MODELVIEW].get();
    m_projectionStack = m_stacks[GL_PROJECTION].get();
}

std::deque<MbMatrix3D>* OpenGLContextInterfacePrivate::CurrentStack()
{
    // Uses find because operator[] would insert a null entry for a mode such as GL_TEXTURE, and
    // IsExistMatrix would then report a stack that is not there.
    const auto it = m_stacks.find(m_mode);
    return it == m_stacks.end() ? nullptr : it->second.get();
}

bool detail::lyr_IsExistActiveShader()
{
    return Shader::IsExistActiveShader();
}

// Works as a cache of one entry keyed by the two input matrices. A hit leaves m_fill as it was,
// and UpdateVariables relies on that to recognise unchanged values.
void DerivedMatrices::Update(const MbMatrix3D& modelView, const MbMatrix3D& projection)
{
    // Bits, not values: a NaN or a -0 that came back must still give the same floats.
    if (m_valid && std::memcmp(m_modelView, modelView.GetData(), sizeof m_modelView) == 0 &&
        std::memcmp(m_projection, projection.GetData(), sizeof m_projection) == 0)
        return;
    std::memcpy(m_modelView, modelView.GetData(), sizeof m_modelView);
    std::memcpy(m_projection, projection.GetData(), sizeof m_projection);
    // With row vectors (A*B applies A first) the model-view-projection is MV*P; OpenGL reads the
    // same sixteen numbers column by column as P*MV.
    const MbMatrix3D product = modelView * projection;
    // The product is taken in double and narrowed last; multiplying the floats would lose digits
    // where large translations cancel out.
    for (int i = 0; i < 16; ++i) {
        m_mv[i] = static_cast<float>(modelView.GetData()[i]);
        m_mvp[i] = static_cast<float>(product.GetData()[i]);
    }
    // The normal matrix: the inverse of MV transposed, its upper-left 3x3.
    MbMatrix3D inverse;
    inverse.SetStatus(MbMatrix3D::notClassified);
    // The inverse of modelView lands in the argument, and Adj transposes it in place. If MV
    // doubles x, the first element becomes 0.5, which keeps normals perpendicular to the stretched
    // surface. The translation ends up in the fourth column, outside the 3x3 part copied below.
    modelView.Div(inverse);
    inverse.Adj();
    for (std::size_t r = 0; r < 3; ++r)
        for (std::size_t c = 0; c < 3; ++c)
            m_normal[3 * r + c] = static_cast<float>(inverse.El(r, c));
    // One counter serves the caches of all contexts, so a number recorded in a program cannot
    // match another context's different floats. Adding 1 keeps 0 for a cache that was never
    // filled. Relaxed order is enough because only uniqueness matters.
    static std::atomic<std::uint64_t> s_fills{0};
    m_fill = s_fills.fetch_add(1, std::memory_order_relaxed) + 1;
    m_valid = true;
}

// Brings the cache up to date, then writes its three matrices to the active shader's program.
// Having an active shader and getting a non-null pointer to it are separate conditions: the first
// is asserted, the second just ends the upload.
void detail::lyr_UploadMatrices(DerivedMatrices& cache, const MbMatrix3D& modelView, const MbMatrix3D& projection)
{
    if (!Shader::IsExistActiveShader())
        lyr_Assert("Shader::IsExistActiveShader()", __FILE__, __LINE__);
    Shader* shader = Shader::GetActiveShader();
    if (!shader)
        return; // the active shader was deleted while active: nothing to feed
    cache.Update(modelView, projection);
    OpenGLShaderProgram* program = shader->GetProgramShader();
    program->setUniformValue(shader->GetModelViewMatrixId(), cache.m_mv);
    program->setUniformValue(shader->GetModelViewProjMatrixId(), cache.m_mvp);
    program->setUniformValue(shader->GetModelViewInverseMatrixId(), cache.m_normal);
}

void detail::lyr_UploadMatrices(const MbMatrix3D& modelView, const MbMatrix3D& projection)
{
    // A new cache is not valid, so this overload computes the product and the inverse on each
    // call.
    DerivedMatrices fresh;
    lyr_UploadMatrices(fresh, modelView, projection);
}

namespace {

// Uploads the emulated tops when a shader is active.
void lyr_UploadIfActive(OpenGLContextInterfacePrivate& d)
{
    // Fixed-function drawing has no shader; without this test its matrix operations would fail the
    // assertion in lyr_UploadMatrices.
    if (Shader::IsExistActiveShader())
        detail::lyr_UploadMatrices(d.m_derived, d.m_modelViewStack->back(), d.m_projectionStack->back());
}

// Does nothing without a shader, unlike the matrix upload, because the switch may be changed in
// plain fixed-function drawing.
void lyr_SetLightingUniform(bool on)
{
    if (!Shader::IsExistActiveShader())
        return;
    if (Shader* shader = Shader::GetActiveShader())
        shader->GetProgramShader()->setUniformValue(shader->GetEnableLightingId(), on ? 1 : 0);
}

} // namespace

std::set<String> detail::lyr_ReadExtensionNames(OpenGLContextInterface* context)
{
    std::set<String> result;
    if (!context)
        return result;
    OpenGLFunctionListInterface* functions = context->GetFunctionList();
    if (!functions)
        return result;
    // Desktop contexts from 3.0 on skip glGetString, which is an error for GL_EXTENSIONS in a core
    // profile. If the old query is tried and returns null, control falls through to glGetStringi.
    const bool oldQuery = context->IsOpenGLES() || context->GetFormat().GetMajorVersion() < 3;
    if (oldQuery) {
        if (const GLubyte* text = functions->glGetString(GL_EXTENSIONS)) {
            std::set<std::string> names;
            lyr_SplitNames(reinterpret_cast<const char*>(text), names);
            for (const std::string& name : names)
                result.insert(String(name.c_str()));
            return result;
        }
    }
    // glGetError hands back one recorded error per call, hence the loop. Errors raised by earlier
    // code are discarded here and can't be read afterwards.
    while (functions->glGetError() != GL_NO_ERROR) {
    }
    const auto getStringi = reinterpret_cast<PfnGetStringi>(context->GetProcAddress("glGetStringi"));
    if (!getStringi)
        return result;
    // A failing glGetIntegerv leaves its argument alone, so starting from 0 gives an empty result.
    GLint count = 0;
    functions->glGetIntegerv(GL_NUM_EXTENSIONS, &count);
    for (GLint i = 0; i < count; ++i) {
        if (const GLubyte* name = getStringi(GL_EXTENSIONS, static_cast<GLuint>(i)))
            result.insert(String(reinterpret_cast<const char*>(name)));
    }
    return result;
}

OpenGLContextInterface::OpenGLContextInterface() : d(new OpenGLContextInterfacePrivate(this)) {}

OpenGLContextInterface::~OpenGLContextInterface()
{
    // Only this thread's pointer can name it; another context current here stays current.
    if (m_pContextInterface == this)
        m_pContextInterface = nullptr;
    delete d;
}

bool OpenGLContextInterface::MakeCurrent(RenderingArea*)
{
    lyr_Assert("false", __FILE__, __LINE__);
}

bool OpenGLContextInterface::MakeCurrent()
{
    lyr_Assert("false", __FILE__, __LINE__);
}

void OpenGLContextInterface::DoneCurrent()
{
    lyr_Assert("false", __FILE__, __LINE__);
}

void OpenGLContextInterface::SwapBuffers(RenderingArea*)
{
    lyr_Assert("false", __FILE__, __LINE__);
}

void OpenGLContextInterface::SwapBuffers()
{
    lyr_Assert("false", __FILE__, __LINE__);
}

RenderingAreaFormat OpenGLContextInterface::GetFormat()
{
    return RenderingAreaFormat();
}

void OpenGLContextInterface::SetFormat(const RenderingAreaFormat&) {}

RenderingArea* OpenGLContextInterface::GetSurface() const
{
    return nullptr;
}

bool OpenGLContextInterface::IsSharing() const
{
    // A context without a group counts as not sharing, and so does one that is alone in its group,
    // since the list includes the context itself.
    const OpenGLContextContainer* group = GetContextContainer();
    return group && group->GetContextList().size() > 1;
}

void OpenGLContextInterface::oglMatrixMode(unsigned mode)
{
    LYR_ASSERT(IsValid());
    d->m_mode = mode;
    glMatrixMode(mode);
}

void OpenGLContextInterface::oglLoadIdentity()
{
    if (d->m_mode == 0)
        return;
    if (std::deque<MbMatrix3D>* stack = d->CurrentStack()) {
        stack->back().Init();
        lyr_UploadIfActive(*d);
    }
    glLoadIdentity();
}

void OpenGLContextInterface::oglPushMatrix()
{
    if (d->m_mode == 0)
        return;
    // The new top equals the old one, so the shader's matrices are still right and no upload
    // follows.
    if (std::deque<MbMatrix3D>* stack = d->CurrentStack())
        stack->push_back(stack->back());
    glPushMatrix();
}

void OpenGLContextInterface::oglPopMatrix()
{
    if (d->m_mode == 0)
        return;
    if (std::deque<MbMatrix3D>* stack = d->CurrentStack()) {
        // Two are needed because one matrix must remain for back(). The early return also skips
        // glPopMatrix, keeping both stacks at the same depth.
        if (stack->size() < 2) {
            // OpenGL answers GL_STACK_UNDERFLOW and keeps its matrix; so does the emulation.
            Bugcheck::debugger("oglPopMatrix: matrix stack underflow", __FILE__, __LINE__);
            return;
        }
        stack->pop_back();
        if (Shader::IsExistActiveShader()) {
            // Uploads the restored top (and issues glLoadMatrixd, which the pop then overrides).
            const MbMatrix3D top = stack->back();
            // OpenGL has not popped yet, so this load overwrites the level that glPopMatrix is
            // about to drop. The argument is a copy because oglLoadMatrix assigns to the very top
            // it was taken from.
            oglLoadMatrix(top);
        }
    }
    glPopMatrix();
}

void OpenGLContextInterface::oglLoadMatrix(const MbMatrix3D& m)
{
    if (d->m_mode == 0)
        return;
    if (std::deque<MbMatrix3D>* stack = d->CurrentStack()) {
        stack->back() = m;
        lyr_UploadIfActive(*d);
    }
    glLoadMatrixd(m.GetData());
}

void OpenGLContextInterface::oglMultMatrix(const MbMatrix3D& m)
{
    if (d->m_mode == 0)
        return;
    // glMultMatrixd makes the new matrix apply m first; in the kernel's convention (A*B applies A
    // first) that is m * top.
    if (std::deque<MbMatrix3D>* stack = d->CurrentStack()) {
        // With a translation on top and a scaling as m, a point is scaled first and then
        // translated.
        stack->back() = m * stack->back();
        lyr_UploadIfActive(*d);
    }
    glMultMatrixd(m.GetData());
}

namespace {

void lyr_SetElement(MbMatrix3D& m, int index, double value)
{
    // Index 14 becomes row 3, column 2; OpenGL, reading by columns, finds the z translation there.
    m.SetEl(static_cast<std::size_t>(index / 4), static_cast<std::size_t>(index % 4), value);
}

} // namespace

// Maps the box to -1..1 on each axis. With l = 0 and r = 800, element 0 is 0.0025 and element 12
// is -1, so x = 800 lands on 1. The bounds of each pair must differ, as their difference is a
// divisor. Elements not set keep the constructor's values, so m has to start as the identity.
void OpenGLContextInterface::oglOrtho(double l, double r, double b, double t, double n, double f)
{
    MbMatrix3D m;
    m.SetStatus(MbMatrix3D::notClassified);
    lyr_SetElement(m, 0, 2.0 / (r - l));
    lyr_SetElement(m, 5, 2.0 / (t - b));
    lyr_SetElement(m, 10, -2.0 / (f - n));
    lyr_SetElement(m, 12, -(r + l) / (r - l));
    lyr_SetElement(m, 13, -(t + b) / (t - b));
    lyr_SetElement(m, 14, -(f + n) / (f - n));
    // Going through oglMultMatrix instead of glOrtho changes the copy, the shader and OpenGL
    // together.
    oglMultMatrix(m);
}

// With n = 1 and f = 3, element 10 is -2 and element 14 is -3. A point at z = -1 gets depth -1
// with w = 1, and one at z = -3 gets 3 with w = 3, which is 1 after the division.
void OpenGLContextInterface::oglFrustum(double l, double r, double b, double t, double n, double f)
{
    MbMatrix3D m;
    m.SetStatus(MbMatrix3D::notClassified);
    lyr_SetElement(m, 0, 2.0 * n / (r - l));
    lyr_SetElement(m, 5, 2.0 * n / (t - b));
    lyr_SetElement(m, 8, (r + l) / (r - l));
    lyr_SetElement(m, 9, (t + b) / (t - b));
    lyr_SetElement(m, 10, -(f + n) / (f - n));
    // This makes w equal to -z; element 15 must be cleared below, or w would be 1 - z.
    lyr_SetElement(m, 11, -1.0);
    lyr_SetElement(m, 14, -2.0 * f * n / (f - n));
    lyr_SetElement(m, 15, 0.0);
    oglMultMatrix(m);
}

bool OpenGLContextInterface::oglAllowLighting(bool allow)
{
    const bool previous = d->m_lighting.back();
    // An unchanged switch issues no OpenGL call, so code that toggles GL_LIGHTING directly makes
    // the copy and OpenGL disagree.
    if (previous == allow)
        return previous;
    d->m_lighting.back() = allow;
    lyr_SetLightingUniform(allow);
    if (allow)
        glEnable(GL_LIGHTING);
    else
        glDisable(GL_LIGHTING);
    return previous;
}

void OpenGLContextInterface::UpdateVariables()
{
    if (!Shader::IsExistActiveShader())
        lyr_Assert("Shader::IsExistActiveShader()", __FILE__, __LINE__);
    Shader* shader = Shader::GetActiveShader();
    if (!shader)
        return; // the active shader was deleted while active: nothing to feed
    // The tops are read in place: the upload issues no matrix operation that could change them.
    DerivedMatrices& m = d->m_derived;
    // Must precede the comparison below, since a refill changes m_fill.
    m.Update(d->m_modelViewStack->back(), d->m_projectionStack->back());
    OpenGLShaderProgram* program = shader->GetProgramShader();
    OpenGLShaderProgramPrivate& p = program->lyr_d();
    const int lighting = d->m_lighting.back() ? 1 : 0;
    const int locations[4] = {shader->GetModelViewMatrixId(), shader->GetModelViewProjMatrixId(),
                              shader->GetModelViewInverseMatrixId(), shader->GetEnableLightingId()};
    // Comparing one fill number stands in for comparing 41 floats. The locations are compared too,
    // because the same values at other locations would still need an upload.
    OpenGLShaderProgramPrivate::UploadRecord& record = p.m_upload;
    // Right after its bind the program is known to be the bound one: when its record shows these
    // very values at these locations, the upload would change nothing.
    if (p.m_justBound && record.m_valid && record.m_matrices == m.m_fill && record.m_lighting == lighting &&
        std::equal(locations, locations + 4, record.m_locations))
        return;
    program->setUniformValue(locations[0], m.m_mv);
    program->setUniformValue(locations[1], m.m_mvp);
    program->setUniformValue(locations[2], m.m_normal);
    program->setUniformValue(locations[3], lighting);
    if (p.m_justBound) {
        record.m_valid = true;
        record.m_matrices = m.m_fill;
        record.m_lighting = lighting;
        std::copy(locations, locations + 4, record.m_locations);
    }
}

OpenGLContextInterface* OpenGLContextInterface::CreateOpenGLContext(const RenderingAreaFormat& format)
{
    auto* context = new OpenGLContext();
    // The format has to be in place before Create, which makes the context.
    context->SetFormat(format);
    if (context->Create())
        return context;
    delete context;
    return nullptr;
}

OpenGLContextInterface* OpenGLContextInterface::GetCurrentContext()
{
    return m_pContextInterface;
}

OpenGLContextInterface* detail::lyr_CurrentContext()
{
    return OpenGLContextInterface::m_pContextInterface;
}

bool OpenGLContextInterface::IsSame(const OpenGLContextInterface* a, const OpenGLContextInterface* b)
{
    return a->GetContextContainer() == b->GetContextContainer();
}

// The names come from the calling thread's current context; this object only supplies
// GetProcAddress. Once a list is stored it answers for all contexts in the process.
bool OpenGLContextInterface::IsSupportExtansion(const std::string& name) const
{
    ExtensionSet& set = lyr_ProcessExtensions();
    if (!set.m_filled.load(std::memory_order_acquire)) {
        std::lock_guard<std::mutex> lock(set.m_mutex);
        // Another thread may have filled the set while this one waited for the lock.
        if (!set.m_filled.load(std::memory_order_relaxed)) {
            // Core profiles answer no list to glGetString; they have glGetStringi instead.
            if (const GLubyte* text = glGetString(GL_EXTENSIONS)) {
                lyr_SplitNames(reinterpret_cast<const char*>(text), set.m_names);
            } else if (const auto getStringi = reinterpret_cast<PfnGetStringi>(GetProcAddress("glGetStringi"))) {
                // Drops the error that glGetString raised on a core profile, along with older
                // ones.
                while (glGetError() != GL_NO_ERROR) {
                }
                GLint count = 0;
                glGetIntegerv(GL_NUM_EXTENSIONS, &count);
                for (GLint i = 0; i < count; ++i) {
                    if (const GLubyte* ext = getStringi(GL_EXTENSIONS, static_cast<GLuint>(i)))
                        set.m_names.emplace(reinterpret_cast<const char*>(ext));
                }
            }
            // An empty list is not taken as final: the flag stays false, this call answers false
            // and the next one queries again.
            if (!set.m_names.empty())
                set.m_filled.store(true, std::memory_order_release);
        }
        if (!set.m_filled.load(std::memory_order_relaxed))
            return false;
    }
    return set.m_names.count(name) != 0;
}

MbMatrix3D OpenGLContextInterface::GetModelViewMatrix()
{
    OpenGLContextInterfacePrivate& d = *this->d;
    LYR_ASSERT(d.IsExistMatrix(GL_MODELVIEW));
    // Returns a copy of the model-view top, whatever mode is selected. The assertion matters
    // because operator[] would create a null entry for a missing stack.
    return d.m_stacks[GL_MODELVIEW]->back();
}

MbMatrix3D OpenGLContextInterface::GetProjectionMatrix()
{
    return d->m_stacks[GL_PROJECTION]->back();
}

bool OpenGLContextInterface::IsAllowLighting() const
{
    return d->m_lighting.back();
}

OpenGLContext* lyr_gl_global_share_context()
{
    return g_globalShareContext;
}

void lyr_gl_set_global_share_context(OpenGLContext* context)
{
    // Only the pointer is replaced: the previous context is not deleted, and null clears the
    // setting.
    g_globalShareContext = context;
}

} // namespace LYR
