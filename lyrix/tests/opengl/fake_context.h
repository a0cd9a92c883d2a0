/*
 * Answers name lookups from m_exports and logs each name asked for, so a test can check both the
 * result and the way a function list searched. List() builds one table on demand and serves it as
 * the plain and the extra list alike. The exports, format, default framebuffer and log are public,
 * so tests set or read them directly. Making the context current just writes the shared pointer.
 */
#pragma once

// A context whose resolver answers from a map of exported names, for the lookup rules of the
// function lists without a driver. It is its own sharing group and becomes the calling thread's
// current context with MakeCurrent().

#include "opengl/lyr_openglcontextcontainer.h"
#include "opengl/lyr_openglcontextinterface.h"
#include "opengl/lyr_openglextrafunctionlist.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace lyr_test {

class FakeContext : public LYR::OpenGLContextInterface
{
public:
    explicit FakeContext(std::map<std::string, LYR::GLFunctionPointer> exports = {})
        : m_exports(std::move(exports)), m_group(new LYR::OpenGLContextContainer())
    {
        m_group->AddContext(this);
    }
    ~FakeContext() override
    {
        // The pointer is cleared and the table dropped while this context is still a member of its
        // group.
        DoneCurrent();
        m_list.reset();
        m_group->RemoveContext(this); // the last member: the group goes
    }

    bool MakeCurrent() override
    {
        m_pContextInterface = this;
        return true;
    }
    void DoneCurrent() override
    {
        if (m_pContextInterface == this)
            m_pContextInterface = nullptr;
    }
    LYR::RenderingAreaFormat GetFormat() override { return m_format; }
    LYR::OpenGLFunctionListInterface* GetFunctionList() const override { return List(); }
    LYR::OpenGLExtraFunctionListInterface* GetExtraFunctionList() const override { return List(); }
    LYR::GLFunctionPointer GetProcAddress(const std::string& name) const override
    {
        // Logged before the search, so misses and repeated requests show up too, in the order they
        // were made.
        m_lookups.push_back(name);
        const auto it = m_exports.find(name);
        return it == m_exports.end() ? nullptr : it->second;
    }
    bool IsValid() const override { return true; }
    unsigned GetDefaultFrameBufferObject() const override { return m_defaultFramebuffer; }
    LYR::OpenGLContextContainer* GetContextContainer() const override { return m_group; }
    bool IsOpenGLES() const override
    {
        // Read from m_format at each call, so changing the format's renderable type turns the fake
        // into an OpenGL ES context.
        return m_format.GetRenderableType() == LYR::RenderingAreaFormat::RenderableOpenGLES;
    }

    LYR::OpenGLExtensions* List() const
    {
        if (!m_list)
            m_list = std::make_unique<LYR::OpenGLExtensions>(
                LYR::detail::lyr_BindToGroupOf(const_cast<FakeContext*>(this)));
        return m_list.get();
    }

    std::map<std::string, LYR::GLFunctionPointer> m_exports;
    LYR::RenderingAreaFormat m_format;
    unsigned m_defaultFramebuffer = 0;
    mutable std::vector<std::string> m_lookups;

private:
    LYR::OpenGLContextContainer* m_group;
    mutable std::unique_ptr<LYR::OpenGLExtensions> m_list;
};

// Gives a typed function the generic pointer type that m_exports holds; it must be cast back to
// its real type before it is called.
template <typename F>
LYR::GLFunctionPointer lyr_Entry(F* f)
{
    return reinterpret_cast<LYR::GLFunctionPointer>(f);
}

} // namespace lyr_test
