/*
 * Declares the GrAssistantInterface implementation that issues OpenGL 4.3 core calls through a
 * function table taken in Initialize. That call has to come first, because the table pointer
 * starts out null and the other GL calls go through it. State set by one call, such as a bound
 * framebuffer, a program or a divisor, stays in the context and governs the draws and dispatches
 * that follow.
 */
#pragma once

// The assistant over the OpenGL 4.3 core function table of a context. The table belongs to the
// context's table cache; every call is a thin call through it, on the context's thread.

#include "opengl/lyr_grassistantinterface.h"

namespace LYR {

class GLFunctionList_4_3;

class LYR_API GrAssistantOpenGL4 : public GrAssistantInterface
{
public:
    GrAssistantOpenGL4() = default;
    ~GrAssistantOpenGL4() override = default;
    GrAssistantOpenGL4(const GrAssistantOpenGL4&) = delete;
    GrAssistantOpenGL4& operator=(const GrAssistantOpenGL4&) = delete;

    void UnsupportedOperation(int first, int second) override;
    // Works together with the two block binding calls below: they tie a program's block to a
    // binding number, and this puts a buffer at that number. A uniform block given binding 5 reads
    // the uniform buffer bound at index 5.
    void BindBufferBase(unsigned target, unsigned index, unsigned buffer) override;
    // In OpenGL these locations take effect at the next link of the program, so they have to be
    // set before linking.
    void BindFragDataLocations(unsigned program, const std::map<String, int>& outputs) override;
    void BindDrawFramebuffer(unsigned framebuffer) override;
    void ShaderStorageBlockBinding(unsigned program, unsigned blockIndex, unsigned binding) override;
    void UniformBlockBinding(unsigned program, unsigned blockIndex, unsigned binding) override;
    void BlendEquation(unsigned mode) override;
    void BlendFunci(unsigned buffer, unsigned source, unsigned destination) override;
    void BlendFuncSeparatei(unsigned buffer, unsigned sourceRGB, unsigned destinationRGB, unsigned sourceAlpha,
                            unsigned destinationAlpha) override;
    [[nodiscard]] unsigned GetDrawFramebuffer() override;
    [[nodiscard]] bool IsFramebufferComplete() override;
    void ClearColorBuffer(int drawBuffer, double red, double green, double blue, double alpha) override;
    [[nodiscard]] unsigned CreateFramebuffer() override;
    void DepthMask(bool flag) override;
    void DepthTest(unsigned function) override;
    void DisableClipPlane(unsigned plane) override;
    void Disablei(unsigned capability, unsigned index) override;
    void DisablePrimitiveRestart() override;
    void DispatchCompute(unsigned x, unsigned y, unsigned z) override;
    void DrawArrays(unsigned mode, int first, int count) override;
    void DrawArraysInstanced(unsigned mode, int first, int count, int instances) override;
    // The base instance shifts attributes that have a divisor: with divisor 2 and base 10,
    // instance 5 reads element 5 / 2 + 10 = 12. In the shader gl_InstanceID still counts from 0.
    void DrawArraysInstancedBaseInstance(unsigned mode, int first, int count, int instances,
                                         unsigned baseInstance) override;
    void DrawBuffers(int count, const int* attachments) override;
    // The base vertex is added to each index after it is fetched: index 5 with base vertex 100
    // reads vertex 105.
    void DrawElementsBaseVertex(unsigned mode, int count, unsigned type, const void* indices,
                                int baseVertex) override;
    // A non-zero base instance draws with glDrawElementsInstancedBaseVertexBaseInstance.
    void DrawElementsInstancedBaseVertex(unsigned mode, int count, unsigned type, const void* indices,
                                         int instances, int baseVertex, unsigned baseInstance) override;
    void EnableClipPlane(unsigned plane) override;
    void Enablei(unsigned capability, unsigned index) override;
    // OpenGL compares with the restart index before adding the base vertex, so pass the value as
    // stored in the index buffer.
    void EnablePrimitiveRestart(unsigned restartIndex) override;
    void FrontFace(unsigned mode) override;
    void GetRenderbufferSize(unsigned renderbuffer, int& width, int& height) override;
    void GetTextureSize(unsigned texture, unsigned target, int level, int& width, int& height) override;
    void Initialize(OpenGLContext* context, AbsGLFunctionList* functions) override;
    [[nodiscard]] int GetMaxClipDistances() override;
    void SetProgramPointSize(bool programmable, float size) override;
    void DeleteFramebuffer(unsigned framebuffer) override;
    void SetSampleAlphaToCoverage(bool on) override;
    void NoOperation(int first, int second, int third) override;
    void SetMultisample(bool on) override;
    void SetSeamlessCubeMap(bool on) override;
    void SetPatchVertices(int count) override;
    [[nodiscard]] bool IsFeatureSupported(int feature) override;
    void UseProgram(unsigned program) override;
    void VertexAttribDivisor(unsigned index, unsigned divisor) override;

    [[nodiscard]] GLFunctionList_4_3* GetFunctionList() const { return m_functions; }

private:
    // Null until Initialize, and GetFunctionList hands it out unchecked.
    GLFunctionList_4_3* m_functions = nullptr;
};

} // namespace LYR
