#pragma once

// Internal to lyrix and its tests: the per-group function table and its resolver.

#include "opengl/lyr_openglcontext_p.h"
#include "opengl/lyr_openglextrafunctionlist.h"
#include "opengl/lyr_openglfunctionlist.h"

namespace LYR {
namespace detail {

// How a portable entry is looked up: the name, then each suffix; the alternate name, then each
// suffix; else the fallback. m_suffixes ends with null.
struct PortableEntryInfo {
    const char* m_name;
    const char* const* m_suffixes;
    const char* m_alternate;
    GLFunctionPointer m_fallback;
    GLFunctionPointer m_stub;
};

extern const PortableEntryInfo kPortableEntries[kPortableEntryCount];
extern const char* const kExtraEntryNames[kExtraEntryCount];

// The table of the current context's group, with the entry resolved and stored; null when nothing
// was found (the stub stays). Fails lyr_Assert ("pContext != nullptr") without a current context.
GLFunctionPointer lyr_ResolvePortableEntry(PortableEntry entry);
// Fails lyr_Assert ("OpenGLExtraFunctionList::isInitialized(&d)") for an unbound list.
void lyr_CheckExtraBound(const OpenGLFunctionListPrivate* d);

// One per sharing group: every list of the group points into it.
class LYR_API OpenGLFunctionsPrivateEx : public GLSharedResource
{
public:
    // Stubs in every lazy entry; the extra entries resolved at once against `context`.
    OpenGLFunctionsPrivateEx(OpenGLContextContainer* group, OpenGLContextInterface* context);

    void InvalidateResource() override;
    void FreeResource(OpenGLContextInterface* context) override;

    OpenGLFunctionListPrivate m_functions;
    OpenGLExtraFunctionListPrivate m_extra;
    OpenGLExtensionsPrivate m_extensions;
    std::atomic<int> m_properties{-1};
    std::atomic<unsigned char> m_extensionByte{0xFF};
};

// Puts the resolver stubs into the seven extension entries.
void lyr_InitExtensionStubs(OpenGLExtensionsPrivate& extensions);

// The table of the context's group, made on first use; null without a group or after the
// registry's destruction at exit.
[[nodiscard]] LYR_API OpenGLFunctionsPrivateEx* lyr_FunctionsOfGroup(OpenGLContextInterface* context);
// The process's registry of function tables, or null after its destruction at exit.
[[nodiscard]] LYR_API MultiGroupResourceRegistry* lyr_FunctionsRegistry();

// An entry point by name, then by name + each suffix (null-terminated list).
[[nodiscard]] GLFunctionPointer lyr_LookUp(const OpenGLContextInterface* context, const char* name,
                                           const char* const* suffixes);

} // namespace detail
} // namespace LYR
