/*
 * Carries out a renderer's drawing and state requests as OpenGL 4.3 core calls through one
 * function table. Initialize has to succeed first, because the methods that reach OpenGL use
 * m_functions without a check. The table's context must also be current on the calling thread. No
 * OpenGL state is cached here: setters go straight to the driver and queries read back from it.
 * Many methods only forward their arguments, while others combine calls, convert values or change
 * a binding on the way.
 */
#include "opengl/lyr_grassistantgl4.h"

#include "corelib/lyr_global.h"
#include "opengl/lyr_glfunctionlist_4_3.h"

#include <array>
#include <stdexcept>

namespace LYR {

namespace {

void lyr_Switch(GLFunctionList_4_3& f, GLenum capability, bool on)
{
    if (on)
        f.glEnable(capability);
    else
        f.glDisable(capability);
}

} // namespace

// Fails the assertion whenever it is called, whereas NoOperation accepts its call and does
// nothing.
void GrAssistantOpenGL4::UnsupportedOperation(int, int)
{
    lyr_Assert("0", __FILE__, __LINE__);
}

// OpenGL also replaces the target's general binding here, not just the indexed one.
void GrAssistantOpenGL4::BindBufferBase(unsigned target, unsigned index, unsigned buffer)
{
    m_functions->glBindBufferBase(target, index, buffer);
}

void GrAssistantOpenGL4::BindFragDataLocations(unsigned program, const std::map<String, int>& outputs)
{
    // The locations take effect at the program's next link, so this has to run before linking. A
    // null c_str() is replaced because OpenGL expects a terminated string.
    for (const auto& [name, number] : outputs)
        m_functions->glBindFragDataLocation(program, static_cast<GLuint>(number), name.c_str() ? name.c_str() : "");
}

// Leaves the read framebuffer as it was, so a blit can still read from another one.
void GrAssistantOpenGL4::BindDrawFramebuffer(unsigned framebuffer)
{
    m_functions->glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);
}

// `blockIndex` is the block's position within the program; `binding` is the index that
// BindBufferBase attaches a buffer to.
void GrAssistantOpenGL4::ShaderStorageBlockBinding(unsigned program, unsigned blockIndex, unsigned binding)
{
    m_functions->glShaderStorageBlockBinding(program, blockIndex, binding);
}

void GrAssistantOpenGL4::UniformBlockBinding(unsigned program, unsigned blockIndex, unsigned binding)
{
    m_functions->glUniformBlockBinding(program, blockIndex, binding);
}

// Applies to all draw buffers, unlike the indexed blend functions below, which change one.
void GrAssistantOpenGL4::BlendEquation(unsigned mode)
{
    m_functions->glBlendEquation(mode);
}

void GrAssistantOpenGL4::BlendFunci(unsigned buffer, unsigned source, unsigned destination)
{
    m_functions->glBlendFunci(buffer, source, destination);
}

void GrAssistantOpenGL4::BlendFuncSeparatei(unsigned buffer, unsigned sourceRGB, unsigned destinationRGB,
                                            unsigned sourceAlpha, unsigned destinationAlpha)
{
    m_functions->glBlendFuncSeparatei(buffer, sourceRGB, destinationRGB, sourceAlpha, destinationAlpha);
}

// A result of 0 is the default framebuffer.
unsigned GrAssistantOpenGL4::GetDrawFramebuffer()
{
    GLint framebuffer = 0;
    m_functions->glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &framebuffer);
    return static_cast<unsigned>(framebuffer);
}

bool GrAssistantOpenGL4::IsFramebufferComplete()
{
    // OpenGL takes GL_FRAMEBUFFER as the draw target here, so this tests what BindDrawFramebuffer
    // bound.
    return m_functions->glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

// `drawBuffer` is a position in the list given to DrawBuffers, not an attachment number: after
// attachments {2, 0}, drawBuffer 0 clears attachment 2.
void GrAssistantOpenGL4::ClearColorBuffer(int drawBuffer, double red, double green, double blue, double alpha)
{
    const GLfloat values[4] = {static_cast<GLfloat>(red), static_cast<GLfloat>(green), static_cast<GLfloat>(blue),
                               static_cast<GLfloat>(alpha)};
    m_functions->glClearBufferfv(GL_COLOR, drawBuffer, values);
}

unsigned GrAssistantOpenGL4::CreateFramebuffer()
{
    GLuint framebuffer = 0;
    // This only reserves a name; the framebuffer object comes into being when the name is first
    // bound.
    m_functions->glGenFramebuffers(1, &framebuffer);
    return framebuffer;
}

// The mask also governs depth clears: while it is off, clearing leaves the depth buffer unchanged.
void GrAssistantOpenGL4::DepthMask(bool flag)
{
    m_functions->glDepthMask(flag ? GL_TRUE : GL_FALSE);
}

void GrAssistantOpenGL4::DepthTest(unsigned function)
{
    m_functions->glEnable(GL_DEPTH_TEST);
    m_functions->glDepthFunc(function);
}

void GrAssistantOpenGL4::DisableClipPlane(unsigned plane)
{
    // The clip distance enums are consecutive, so plane 2 is GL_CLIP_DISTANCE2; planes run from 0
    // to GetMaxClipDistances() - 1.
    m_functions->glDisable(GL_CLIP_DISTANCE0 + plane);
}

void GrAssistantOpenGL4::Disablei(unsigned capability, unsigned index)
{
    m_functions->glDisablei(capability, index);
}

void GrAssistantOpenGL4::DisablePrimitiveRestart()
{
    m_functions->glDisable(GL_PRIMITIVE_RESTART);
}

// The sizes count work groups, not invocations: x = 4 with a local size of 8 runs 32 invocations
// along x.
void GrAssistantOpenGL4::DispatchCompute(unsigned x, unsigned y, unsigned z)
{
    m_functions->glDispatchCompute(x, y, z);
}

void GrAssistantOpenGL4::DrawArrays(unsigned mode, int first, int count)
{
    m_functions->glDrawArrays(mode, first, count);
}

void GrAssistantOpenGL4::DrawArraysInstanced(unsigned mode, int first, int count, int instances)
{
    m_functions->glDrawArraysInstanced(mode, first, count, instances);
}

// The base shifts only the fetch of instanced attributes: with base 10 and divisor 1 the first
// instance reads element 10, while gl_InstanceID still starts at 0.
void GrAssistantOpenGL4::DrawArraysInstancedBaseInstance(unsigned mode, int first, int count, int instances,
                                                         unsigned baseInstance)
{
    m_functions->glDrawArraysInstancedBaseInstance(mode, first, count, instances, baseInstance);
}

// Turns attachment numbers into enums: {0, 2} becomes GL_COLOR_ATTACHMENT0 and
// GL_COLOR_ATTACHMENT2. With more than 16 entries it throws at the seventeenth, before OpenGL is
// called, so the old draw buffers stay.
void GrAssistantOpenGL4::DrawBuffers(int count, const int* attachments)
{
    constexpr int kMaxBuffers = 16;
    std::array<GLenum, kMaxBuffers> buffers{};
    for (int i = 0; i < count; ++i) {
        if (i >= kMaxBuffers)
            throw std::out_of_range("invalid array<T, N> subscript");
        buffers[static_cast<std::size_t>(i)] = static_cast<GLenum>(attachments[i]) + GL_COLOR_ATTACHMENT0;
    }
    m_functions->glDrawBuffers(count, buffers.data());
}

// `baseVertex` is added to each index after it is read: index 5 with base 100 fetches vertex 105.
void GrAssistantOpenGL4::DrawElementsBaseVertex(unsigned mode, int count, unsigned type, const void* indices,
                                                int baseVertex)
{
    m_functions->glDrawElementsBaseVertex(mode, count, type, indices, baseVertex);
}

void GrAssistantOpenGL4::DrawElementsInstancedBaseVertex(unsigned mode, int count, unsigned type,
                                                         const void* indices, int instances, int baseVertex,
                                                         unsigned baseInstance)
{
    // The table is 4.3 core, where base instances exist (4.2): dropping one would draw with the
    // wrong instance data.
    if (baseInstance != 0)
        m_functions->glDrawElementsInstancedBaseVertexBaseInstance(mode, count, type, indices, instances,
                                                                   baseVertex, baseInstance);
    else
        m_functions->glDrawElementsInstancedBaseVertex(mode, count, type, indices, instances, baseVertex);
}

void GrAssistantOpenGL4::EnableClipPlane(unsigned plane)
{
    m_functions->glEnable(GL_CLIP_DISTANCE0 + plane);
}

void GrAssistantOpenGL4::Enablei(unsigned capability, unsigned index)
{
    m_functions->glEnablei(capability, index);
}

// The restart index must match the index type in use, such as 0xFFFF for 16-bit indices, or no
// index ever cuts the strip.
void GrAssistantOpenGL4::EnablePrimitiveRestart(unsigned restartIndex)
{
    m_functions->glPrimitiveRestartIndex(restartIndex);
    m_functions->glEnable(GL_PRIMITIVE_RESTART);
}

void GrAssistantOpenGL4::FrontFace(unsigned mode)
{
    m_functions->glFrontFace(mode);
}

void GrAssistantOpenGL4::GetRenderbufferSize(unsigned renderbuffer, int& width, int& height)
{
    GLint w = 0;
    GLint h = 0;
    // The size can only be asked of the bound renderbuffer. The binding ends at 0, so a caller
    // that had one bound must bind it again.
    m_functions->glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
    m_functions->glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &w);
    m_functions->glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_HEIGHT, &h);
    m_functions->glBindRenderbuffer(GL_RENDERBUFFER, 0);
    width = w;
    height = h;
}

void GrAssistantOpenGL4::GetTextureSize(unsigned texture, unsigned target, int level, int& width, int& height)
{
    GLint w = 0;
    GLint h = 0;
    // Works on the active texture unit and leaves the target unbound there. The size is that of
    // `level`: a 256-wide texture reports 64 at level 2.
    m_functions->glBindTexture(target, texture);
    m_functions->glGetTexLevelParameteriv(target, level, GL_TEXTURE_WIDTH, &w);
    m_functions->glGetTexLevelParameteriv(target, level, GL_TEXTURE_HEIGHT, &h);
    m_functions->glBindTexture(target, 0);
    width = w;
    height = h;
}

void GrAssistantOpenGL4::Initialize(OpenGLContext*, AbsGLFunctionList* functions)
{
    // A table of another class gives null and fails like one that cannot be initialised;
    // m_functions is assigned only after the check.
    auto* table = dynamic_cast<GLFunctionList_4_3*>(functions);
    const bool ok = table && table->InitGLFunctionList();
    if (!ok)
        lyr_Assert("ok", __FILE__, __LINE__); // the table in use, if any, stays
    m_functions = table;
}

int GrAssistantOpenGL4::GetMaxClipDistances()
{
    GLint count = 0;
    m_functions->glGetIntegerv(GL_MAX_CLIP_DISTANCES, &count);
    return count;
}

void GrAssistantOpenGL4::SetProgramPointSize(bool programmable, float size)
{
    // With the switch on, the shader's gl_PointSize decides and `size` is ignored.
    if (programmable) {
        m_functions->glEnable(GL_PROGRAM_POINT_SIZE);
    } else {
        m_functions->glDisable(GL_PROGRAM_POINT_SIZE);
        m_functions->glPointSize(size);
    }
}

void GrAssistantOpenGL4::DeleteFramebuffer(unsigned framebuffer)
{
    // OpenGL wants an array of names, here of length one. Deleting the bound framebuffer puts the
    // binding back to 0.
    const GLuint name = framebuffer;
    m_functions->glDeleteFramebuffers(1, &name);
}

void GrAssistantOpenGL4::SetSampleAlphaToCoverage(bool on)
{
    lyr_Switch(*m_functions, GL_SAMPLE_ALPHA_TO_COVERAGE, on);
}

void GrAssistantOpenGL4::NoOperation(int, int, int) {}

void GrAssistantOpenGL4::SetMultisample(bool on)
{
    lyr_Switch(*m_functions, GL_MULTISAMPLE, on);
}

void GrAssistantOpenGL4::SetSeamlessCubeMap(bool on)
{
    lyr_Switch(*m_functions, GL_TEXTURE_CUBE_MAP_SEAMLESS, on);
}

// Matters only to draws in GL_PATCHES mode, where it sets how many vertices form one patch.
void GrAssistantOpenGL4::SetPatchVertices(int count)
{
    m_functions->glPatchParameteri(GL_PATCH_VERTICES, count);
}

bool GrAssistantOpenGL4::IsFeatureSupported(int feature)
{
    // True for 0 to 2 and 5 to 9, false for 3, 4 and all else. No driver is asked, so it works
    // before Initialize.
    return (feature >= 0 && feature <= 2) || (feature >= 5 && feature <= 9);
}

void GrAssistantOpenGL4::UseProgram(unsigned program)
{
    m_functions->glUseProgram(program);
}

// Divisor 0 advances the attribute per vertex; with 3, instances 0 to 2 share one element and 3 to
// 5 the next.
void GrAssistantOpenGL4::VertexAttribDivisor(unsigned index, unsigned divisor)
{
    m_functions->glVertexAttribDivisor(index, divisor);
}

} // namespace LYR
