#pragma once

// The calls of OpenGL 3 and 4 a renderer needs beyond the portable function list: framebuffer
// objects, indexed blending, instanced and base-vertex draws, clip distances, primitive restart,
// compute dispatch and the like. The slot order is fixed: never reorder.

#include "corelib/lyr_export.h"
#include "corelib/lyr_string.h"

#include <map>

namespace LYR {

class AbsGLFunctionList;
class OpenGLContext;

class LYR_API GrAssistantInterface
{
public:
    virtual ~GrAssistantInterface() = default;

    // Not supported by any assistant: fails lyr_Assert ("0").
    virtual void UnsupportedOperation(int first, int second) = 0;
    virtual void BindBufferBase(unsigned target, unsigned index, unsigned buffer) = 0;
    // Binds each fragment output name to its colour number.
    virtual void BindFragDataLocations(unsigned program, const std::map<String, int>& outputs) = 0;
    virtual void BindDrawFramebuffer(unsigned framebuffer) = 0;
    virtual void ShaderStorageBlockBinding(unsigned program, unsigned blockIndex, unsigned binding) = 0;
    virtual void UniformBlockBinding(unsigned program, unsigned blockIndex, unsigned binding) = 0;
    virtual void BlendEquation(unsigned mode) = 0;
    virtual void BlendFunci(unsigned buffer, unsigned source, unsigned destination) = 0;
    virtual void BlendFuncSeparatei(unsigned buffer, unsigned sourceRGB, unsigned destinationRGB,
                                    unsigned sourceAlpha, unsigned destinationAlpha) = 0;
    [[nodiscard]] virtual unsigned GetDrawFramebuffer() = 0;
    [[nodiscard]] virtual bool IsFramebufferComplete() = 0;
    virtual void ClearColorBuffer(int drawBuffer, double red, double green, double blue, double alpha) = 0;
    [[nodiscard]] virtual unsigned CreateFramebuffer() = 0;
    virtual void DepthMask(bool flag) = 0;
    // Enables the depth test with that function.
    virtual void DepthTest(unsigned function) = 0;
    virtual void DisableClipPlane(unsigned plane) = 0;
    virtual void Disablei(unsigned capability, unsigned index) = 0;
    virtual void DisablePrimitiveRestart() = 0;
    virtual void DispatchCompute(unsigned x, unsigned y, unsigned z) = 0;
    virtual void DrawArrays(unsigned mode, int first, int count) = 0;
    virtual void DrawArraysInstanced(unsigned mode, int first, int count, int instances) = 0;
    virtual void DrawArraysInstancedBaseInstance(unsigned mode, int first, int count, int instances,
                                                 unsigned baseInstance) = 0;
    // Draws into the colour attachments numbered by `attachments`. At most 16: a 17th throws
    // std::out_of_range ("invalid array<T, N> subscript") before anything is drawn.
    virtual void DrawBuffers(int count, const int* attachments) = 0;
    virtual void DrawElementsBaseVertex(unsigned mode, int count, unsigned type, const void* indices,
                                        int baseVertex) = 0;
    virtual void DrawElementsInstancedBaseVertex(unsigned mode, int count, unsigned type, const void* indices,
                                                 int instances, int baseVertex, unsigned baseInstance) = 0;
    virtual void EnableClipPlane(unsigned plane) = 0;
    virtual void Enablei(unsigned capability, unsigned index) = 0;
    virtual void EnablePrimitiveRestart(unsigned restartIndex) = 0;
    virtual void FrontFace(unsigned mode) = 0;
    // 0 for what cannot be read.
    virtual void GetRenderbufferSize(unsigned renderbuffer, int& width, int& height) = 0;
    virtual void GetTextureSize(unsigned texture, unsigned target, int level, int& width, int& height) = 0;
    // Takes the versioned table and initialises it; a failure fails lyr_Assert ("ok").
    virtual void Initialize(OpenGLContext* context, AbsGLFunctionList* functions) = 0;
    [[nodiscard]] virtual int GetMaxClipDistances() = 0;
    // Programmable: the shader sets the point size; otherwise `size`.
    virtual void SetProgramPointSize(bool programmable, float size) = 0;
    virtual void DeleteFramebuffer(unsigned framebuffer) = 0;
    virtual void SetSampleAlphaToCoverage(bool on) = 0;
    // Has no effect.
    virtual void NoOperation(int first, int second, int third) = 0;
    virtual void SetMultisample(bool on) = 0;
    virtual void SetSeamlessCubeMap(bool on) = 0;
    virtual void SetPatchVertices(int count) = 0;
    // Features 0, 1, 2 and 5 to 9 are there; 3, 4 and every code above 9 are not.
    [[nodiscard]] virtual bool IsFeatureSupported(int feature) = 0;
    virtual void UseProgram(unsigned program) = 0;
    virtual void VertexAttribDivisor(unsigned index, unsigned divisor) = 0;
};

} // namespace LYR
