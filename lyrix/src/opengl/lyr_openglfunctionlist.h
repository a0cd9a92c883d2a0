#pragma once

// The portable function list: the OpenGL ES 2.0 entry points over one function table per sharing
// group. Entries start as resolver stubs that look the entry point up on first use.
//
// Calling order: a list is bound (constructed with a context of the current sharing group, or
// InitGLFunctionList called with a context current) before its first gl* call, and a context of
// its group is current whenever a gl* operation runs; the gl* operations check nothing.

#include "corelib/lyr_export.h"
#include "opengl/lyr_openglfunctionlistinterface.h"
#include "opengl/lyr_openglfunctiontypes.h"

#include <atomic>

namespace LYR {

class OpenGLContextInterface;

namespace detail {

class OpenGLFunctionsPrivateEx;

// Asks for a list bound to the context's own sharing group, whether or not it is current.
struct BindToGroupTag {
    OpenGLContextInterface* m_context;
};
[[nodiscard]] inline BindToGroupTag lyr_BindToGroupOf(OpenGLContextInterface* context)
{
    return BindToGroupTag{context};
}

} // namespace detail

// The portable part of a sharing group's table, in the table's own order.
struct OpenGLFunctionListPrivate {
    std::atomic<GLFunctionPointer> m_entries[detail::kPortableEntryCount];
    detail::OpenGLFunctionsPrivateEx* m_owner = nullptr;
};

class LYR_API OpenGLFunctionList : public OpenGLFunctionListInterface
{
public:
    // Unbound.
    OpenGLFunctionList() = default;
    // Bound when `context` belongs to the current context's sharing group; unbound otherwise.
    explicit OpenGLFunctionList(OpenGLContextInterface* context);
    explicit OpenGLFunctionList(detail::BindToGroupTag group);
    OpenGLFunctionList(const OpenGLFunctionList& other) = default;
    OpenGLFunctionList& operator=(const OpenGLFunctionList& other) = default;
    ~OpenGLFunctionList() = default;

    // Binds to the current context's group; fails lyr_Assert ("pContext != nullptr") without one.
    void InitGLFunctionList() override;
    // 0 for an unbound list; computed once per group on the current context.
    [[nodiscard]] GLProperties GetGLProperies() const;
    // Whether any of the bits is set.
    [[nodiscard]] bool HasGLProperty(GLProperties properties) const;
    [[nodiscard]] bool IsBound() const { return d != nullptr; }

#include "lyr_openglfunctionlist_members.inc" // beside this header

protected:
    [[nodiscard]] static bool isInitialized(const OpenGLFunctionListPrivate* d)
    {
        return d != nullptr;
    }
    OpenGLFunctionListPrivate& lyr_d()
    {
        return *d;
    }
    const OpenGLFunctionListPrivate& lyr_d() const
    {
        return *d;
    }

    OpenGLFunctionListPrivate* d = nullptr;
};

} // namespace LYR
