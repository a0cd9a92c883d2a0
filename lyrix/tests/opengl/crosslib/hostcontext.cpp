/*
 * Builds a context over an off-screen platform context and hands it out as the plain interface.
 * The constructor joins a sharing group made for it, MakeCurrent() publishes the object through
 * the shared current-context pointer and then lets the group run its pending deletions, and one
 * function table, made on first request, serves both list getters. The destructor takes these down
 * in turn and leaves the group last.
 */
#include "crosslib/hostcontext.h"

#include "gltest_platform.h"

#include "opengl/lyr_openglcontextcontainer.h"
#include "opengl/lyr_openglextrafunctionlist.h"

#include <memory>

namespace crosslib {

namespace {

class HostContext : public LYR::OpenGLContextInterface
{
public:
    HostContext()
        : m_platform(lyr_test::lyr_CompatibilityFormat(), nullptr), m_group(new LYR::OpenGLContextContainer())
    {
        m_group->AddContext(this);
    }
    ~HostContext() override
    {
        DoneCurrent();
        m_functions.reset();
        m_group->RemoveContext(this);
    }

    bool MakeCurrent() override
    {
        if (!m_platform.MakeCurrent(nullptr))
            return false;
        // Set only once the platform call has succeeded, so a failed switch leaves the pointer as
        // it was. The deletions come after it because they need a current context.
        m_pContextInterface = this;
        m_group->RunPendingDeletions(this);
        return true;
    }
    void DoneCurrent() override
    {
        // If another context has become current since, neither the pointer nor the platform
        // binding is touched.
        if (m_pContextInterface == this) {
            m_pContextInterface = nullptr;
            m_platform.DoneCurrent();
        }
    }
    void SwapBuffers() override {}
    LYR::RenderingAreaFormat GetFormat() override { return m_platform.GetFormat(); }
    LYR::OpenGLFunctionListInterface* GetFunctionList() const override { return Functions(); }
    LYR::OpenGLExtraFunctionListInterface* GetExtraFunctionList() const override { return Functions(); }
    LYR::GLFunctionPointer GetProcAddress(const std::string& name) const override
    {
        return m_platform.GetProcAddress(name);
    }
    bool IsValid() const override { return m_platform.IsValid(); }
    unsigned GetDefaultFrameBufferObject() const override { return 0; }
    LYR::OpenGLContextContainer* GetContextContainer() const override { return m_group; }
    bool IsOpenGLES() const override { return false; }

private:
    LYR::OpenGLExtensions* Functions() const
    {
        if (!m_functions)
            m_functions = std::make_unique<LYR::OpenGLExtensions>(
                LYR::detail::lyr_BindToGroupOf(const_cast<HostContext*>(this)));
        return m_functions.get();
    }

    lyr_test::GlxPlatformContext m_platform;
    LYR::OpenGLContextContainer* m_group;
    mutable std::unique_ptr<LYR::OpenGLExtensions> m_functions;
};

} // namespace

LYR::OpenGLContextInterface* lyr_CreateHostContext()
{
    auto* context = new HostContext();
    // A constructor cannot return failure, so validity is tested here; the caller owns the
    // returned object.
    if (context->IsValid())
        return context;
    delete context;
    return nullptr;
}

LYR::OpenGLContextInterface* lyr_HostSeenCurrentContext()
{
    return LYR::OpenGLContextInterface::GetCurrentContext();
}

} // namespace crosslib
