#pragma once

// What the versioned-table tests reach behind the tables' public interface.

#include "opengl/lyr_glfunctionlists.h"
#include "opengl/lyr_openglcontext_p.h"

namespace LYR {
namespace detail {

struct GLFunctionListAccess {
    template <typename T>
    static bool IsContextCompatible(OpenGLContext* context)
    {
        return T::isContextCompatible(context);
    }
    template <typename T>
    static OpenGLVersionProfile VersionProfile()
    {
        return T::versionProfile();
    }
    static bool IsInitialized(const AbsGLFunctionList& table) { return table.isInitialized(); }
    static OpenGLContext* Owner(const AbsGLFunctionList& table) { return table.owningContext(); }
};

} // namespace detail
} // namespace LYR

namespace lyr_test {

using Access = LYR::detail::GLFunctionListAccess;

// The backend cache of a context.
inline const auto& lyr_Backends(LYR::OpenGLContext* context)
{
    return LYR::OpenGLContextPrivate::Get(context)->m_backends;
}

// The reference count of the context's backend of that key; -1 when not cached.
inline int lyr_RefCount(LYR::OpenGLContext* context, int major, int minor, int status)
{
    LYR::GLFunctionsBackend* b = LYR::findGLFunctionsBackend(context, {major, minor, status});
    return b ? b->m_refCount.load() : -1;
}

} // namespace lyr_test
