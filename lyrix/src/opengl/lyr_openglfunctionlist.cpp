/*
 * Keeps one table of OpenGL entry points per sharing group and fills its portable part on demand.
 * Those entries start as stubs; resolving one looks the function up in the current context and
 * stores its address over the stub, so later calls go straight to it. An OpenGLFunctionList only
 * points into its group's table, so lists bound to one group share the resolved entries and the
 * cached property flags. The tables are found through a process-wide registry, whose mutex covers
 * both lookup and creation.
 */
#include "opengl/lyr_openglfunctionlist.h"
#include "opengl/lyr_openglfunctionlist_p.h"

#include "corelib/lyr_global.h"
#include "opengl/lyr_openglcontextinterface_p.h"

#include <cstring>
#include <string>

namespace LYR {
namespace detail {

namespace {

// The registry of function tables; lookups after its destruction at exit answer null.
std::atomic<int> g_registryState{0}; // 0 not made, -1 made, -2 destroyed

// The destructor body runs before m_registry is destroyed, so the state already reads -2 while the
// registry is being taken down.
struct RegistryHolder {
    RegistryHolder() { g_registryState.store(-1); }
    ~RegistryHolder() { g_registryState.store(-2); }
    MultiGroupResourceRegistry m_registry;
};

const char* const kArbSuffix[] = {"ARB", nullptr};

OpenGLContextInterface* lyr_RequireCurrentContext()
{
    OpenGLContextInterface* pContext = OpenGLContextInterface::GetCurrentContext();
    LYR_ASSERT(pContext != nullptr);
    return pContext;
}

} // namespace

// The state is tested before the static is touched, because after exit-time destruction the static
// would still be reachable but dead. Callers have to handle null.
MultiGroupResourceRegistry* lyr_FunctionsRegistry()
{
    if (g_registryState.load() == -2)
        return nullptr;
    static RegistryHolder holder;
    return &holder.m_registry;
}

// Tries the plain name, then each suffix in order until one is found: "glClearDepth" with
// kArbSuffix gives glClearDepth, then glClearDepthARB. The suffix list may be null and otherwise
// must end with a null pointer.
GLFunctionPointer lyr_LookUp(const OpenGLContextInterface* context, const char* name, const char* const* suffixes)
{
    const std::string base(name);
    GLFunctionPointer f = context->GetProcAddress(base);
    for (const char* const* s = suffixes; !f && s && *s; ++s)
        f = context->GetProcAddress(base + *s);
    return f;
}

// Portable entries get stubs, while the extra ones are looked up now through the given context and
// stay null when not found. Relaxed stores are enough, since lyr_FunctionsOfGroup registers the
// table only after this returns.
OpenGLFunctionsPrivateEx::OpenGLFunctionsPrivateEx(OpenGLContextContainer* group, OpenGLContextInterface* context)
    : GLSharedResource(group)
{
    // The way back from a bound list to the whole table, which GetGLProperies uses to reach the
    // cached flags.
    m_functions.m_owner = this;
    for (int i = 0; i < kPortableEntryCount; ++i)
        m_functions.m_entries[i].store(kPortableEntries[i].m_stub, std::memory_order_relaxed);
    for (int i = 0; i < kExtraEntryCount; ++i) {
        const char* name = kExtraEntryNames[i];
        GLFunctionPointer f = context->GetProcAddress(name);
        if (!f) {
            const std::size_t size = std::strlen(name);
            LYR_ASSERT(size < 500);
            // The order is a preference: an ARB form is taken before an NV one.
            static const char* const kExtraSuffixes[] = {"ARB", "OES", "EXT", "ANGLE", "NV", nullptr};
            f = lyr_LookUp(context, name, kExtraSuffixes);
        }
        m_extra.m_entries[i] = f;
    }
    lyr_InitExtensionStubs(m_extensions);
}

void OpenGLFunctionsPrivateEx::InvalidateResource()
{
    // GetGLProperies computes only when it finds -1, so after this it answers with no properties
    // instead of asking a context again.
    m_properties.store(0);
    m_extensionByte.store(0xFF);
}

void OpenGLFunctionsPrivateEx::FreeResource(OpenGLContextInterface*) {}

// Finds the group's table or makes it on first use. Null comes back for a null context, a context
// without a group, or a registry already destroyed.
OpenGLFunctionsPrivateEx* lyr_FunctionsOfGroup(OpenGLContextInterface* context)
{
    MultiGroupResourceRegistry* registry = context ? lyr_FunctionsRegistry() : nullptr;
    OpenGLContextContainer* group = context ? context->GetContextContainer() : nullptr;
    if (!registry || !group)
        return nullptr;
    // Held from the lookup to the registration, so two threads cannot each make a table for the
    // same group.
    std::lock_guard<std::recursive_mutex> lock(registry->GetMutex());
    if (GLSharedResource* existing = registry->Lookup(group))
        return static_cast<OpenGLFunctionsPrivateEx*>(existing);
    auto* table = new OpenGLFunctionsPrivateEx(group, context);
    registry->Register(context, table);
    return table;
}

// Tries the name with its suffixes, then the alternate name with the same suffixes, then the
// built-in fallback. A fallback is stored like a found function, so the search is not repeated for
// it.
GLFunctionPointer lyr_ResolvePortableEntry(PortableEntry entry)
{
    OpenGLContextInterface* context = lyr_RequireCurrentContext();
    OpenGLFunctionsPrivateEx* table = lyr_FunctionsOfGroup(context);
    if (!table)
        return nullptr;
    const PortableEntryInfo& info = kPortableEntries[entry];
    GLFunctionPointer f = lyr_LookUp(context, info.m_name, info.m_suffixes);
    if (!f && info.m_alternate)
        f = lyr_LookUp(context, info.m_alternate, info.m_suffixes);
    if (!f)
        f = info.m_fallback;
    if (!f)
        return nullptr; // the stub stays: the next call looks again
    // Threads may race here, each storing an address it looked up itself; the pointer publishes no
    // other data, so relaxed order is enough.
    table->m_functions.m_entries[entry].store(f, std::memory_order_relaxed);
    return f;
}

void lyr_CheckExtraBound(const OpenGLFunctionListPrivate* d)
{
    if (!d)
        lyr_Assert("OpenGLExtraFunctionList::isInitialized(&d)", __FILE__, __LINE__);
}

// The float depth calls: OpenGL ES has them; desktop contexts get the double forms, looked up
// again on every call, since the float entries keep their stubs there.
void APIENTRY lyr_Stub_glClearDepthf(GLfloat depth)
{
    OpenGLContextInterface* context = lyr_RequireCurrentContext();
    OpenGLFunctionsPrivateEx* table = lyr_FunctionsOfGroup(context);
    if (!table)
        return;
    // On OpenGL ES the address replaces this stub, so later calls skip it. If nothing is found,
    // the call has no effect and the stub remains.
    if (context->IsOpenGLES()) {
        if (GLFunctionPointer f = lyr_LookUp(context, "glClearDepthf", kArbSuffix)) {
            table->m_functions.m_entries[kEntry_glClearDepthf].store(f, std::memory_order_relaxed);
            reinterpret_cast<PFN_glClearDepthf>(f)(depth);
        }
        return;
    }
    if (GLFunctionPointer f = lyr_LookUp(context, "glClearDepth", kArbSuffix)) {
        // Goes into the entry of the double form, whose signature it has; stored in the float
        // entry, it would be called with the wrong argument type.
        table->m_functions.m_entries[kEntry_glClearDepth].store(f, std::memory_order_relaxed);
        reinterpret_cast<PFN_glClearDepth>(f)(static_cast<GLdouble>(depth));
    }
}

// Works as lyr_Stub_glClearDepthf does, with both bounds widened to double on desktop contexts.
// The looked-up pointer is p because f is already the far bound.
void APIENTRY lyr_Stub_glDepthRangef(GLfloat n, GLfloat f)
{
    OpenGLContextInterface* context = lyr_RequireCurrentContext();
    OpenGLFunctionsPrivateEx* table = lyr_FunctionsOfGroup(context);
    if (!table)
        return;
    if (context->IsOpenGLES()) {
        if (GLFunctionPointer p = lyr_LookUp(context, "glDepthRangef", kArbSuffix)) {
            table->m_functions.m_entries[kEntry_glDepthRangef].store(p, std::memory_order_relaxed);
            reinterpret_cast<PFN_glDepthRangef>(p)(n, f);
        }
        return;
    }
    if (GLFunctionPointer p = lyr_LookUp(context, "glDepthRange", kArbSuffix)) {
        table->m_functions.m_entries[kEntry_glDepthRange].store(p, std::memory_order_relaxed);
        reinterpret_cast<PFN_glDepthRange>(p)(static_cast<GLdouble>(n), static_cast<GLdouble>(f));
    }
}

// Writes zeros so that the caller does not read unset values; either output pointer may be null.
void APIENTRY lyr_Fallback_glGetShaderPrecisionFormat(GLenum, GLenum, GLint* range, GLint* precision)
{
    if (range) {
        range[0] = 0;
        range[1] = 0;
    }
    if (precision)
        *precision = 0;
}

// Judges by the number alone: 0 is no program, and any other value, such as 7, counts as one
// without asking OpenGL.
GLboolean APIENTRY lyr_Fallback_glIsProgram(GLuint program)
{
    return program != 0 ? GL_TRUE : GL_FALSE;
}

GLboolean APIENTRY lyr_Fallback_glIsShader(GLuint shader)
{
    return shader != 0 ? GL_TRUE : GL_FALSE;
}

void APIENTRY lyr_Fallback_glReleaseShaderCompiler() {}

namespace {

// Builds the flags from the version, profile and extension names of the context. OpenGL ES and
// desktop contexts take separate paths, and the ES path returns early.
int lyr_ComputeProperties(OpenGLContextInterface* context)
{
    using P = OpenGLFunctionListInterface;
    const std::set<String> names = lyr_ReadExtensionNames(context);
    const auto has = [&names](const char* name) { return names.count(String(name)) != 0; };
    const RenderingAreaFormat format = context->GetFormat();
    int flags = 0;
    if (context->IsOpenGLES()) {
        flags = 0x0FFF;
        // This extension adds the textures without repeat wrapping, whereas the OES one below adds
        // both flags.
        if (has("GL_IMG_texture_npot"))
            flags |= P::NPOTTextures;
        if (has("GL_OES_texture_npot"))
            flags |= P::NPOTTextures | P::NPOTTextureRepeat;
        if (format.GetMajorVersion() >= 3 || has("GL_EXT_texture_rg")) {
            OpenGLFunctionListInterface* functions = context->GetFunctionList();
            const GLubyte* renderer = functions ? functions->glGetString(GL_RENDERER) : nullptr;
            // A missing renderer string counts as not Mesa, so the flag is set then too.
            if (!renderer || !std::strstr(reinterpret_cast<const char*>(renderer), "Mesa"))
                flags |= P::TextureRGFormats;
        }
        return flags;
    }
    const int major = format.GetMajorVersion();
    const int minor = format.GetMinorVersion();
    flags = P::TextureRGFormats;
    if (major >= 3 || has("GL_EXT_framebuffer_object") || has("GL_ARB_framebuffer_object"))
        flags |= P::Framebuffers;
    if (major >= 2) {
        // From version 2 on a fixed set is granted without looking at names; only older contexts
        // go through the table below.
        flags |= 0x3FF7;
    } else {
        // A 1.5 context with just GL_ARB_multitexture and GL_EXT_blend_color gets those two flags,
        // besides TextureRGFormats from above and FixedFunctionPipeline from below.
        const struct {
            const char* m_name;
            int m_flags;
        } kLegacy[] = {
            {"GL_ARB_multitexture", P::Multitexture},
            {"GL_ARB_shader_objects", P::Shaders},
            {"GL_EXT_blend_color", P::BlendColor},
            {"GL_EXT_blend_equation_separate", P::BlendEquationSeparate},
            {"GL_EXT_blend_subtract", P::BlendSubtract},
            {"GL_EXT_blend_func_separate", P::BlendFuncSeparate},
            {"GL_ARB_texture_compression", P::CompressedTextures},
            {"GL_ARB_multisample", P::Multisample},
            {"GL_ARB_texture_non_power_of_two", P::NPOTTextures | P::NPOTTextureRepeat},
        };
        for (const auto& row : kLegacy) {
            if (has(row.m_name))
                flags |= row.m_flags;
        }
    }
    // The four version ranges do not overlap, and each has its own test for the fixed pipeline. A
    // 2.1 context has it outright, 3.1 needs GL_ARB_compatibility, and 4.6 needs the compatibility
    // profile.
    const bool below30 = major < 3;
    const bool is30 = major == 3 && minor == 0;
    const bool is31 = major == 3 && minor == 1;
    const bool from32 = major > 3 || (major == 3 && minor >= 2);
    if (below30 || (is30 && format.CheckOption(RenderingAreaFormat::OptionDeprecatedFunctions)) ||
        (is31 && has("GL_ARB_compatibility")) ||
        (from32 && format.GetProfile() == RenderingAreaFormat::ProfileCompatibility))
        flags |= P::FixedFunctionPipeline;
    return flags;
}

} // namespace
} // namespace detail

using namespace detail;

// Binds only when the context's group is the current one; otherwise the list stays unbound.
OpenGLFunctionList::OpenGLFunctionList(OpenGLContextInterface* context)
{
    if (context && context->GetContextContainer() &&
        context->GetContextContainer() == OpenGLContextContainer::GetCurrentContextContainer()) {
        if (OpenGLFunctionsPrivateEx* table = lyr_FunctionsOfGroup(context))
            d = &table->m_functions;
    }
}

// Unlike the constructor above, this does not ask for the group to be current.
OpenGLFunctionList::OpenGLFunctionList(BindToGroupTag group)
{
    if (OpenGLFunctionsPrivateEx* table = lyr_FunctionsOfGroup(group.m_context))
        d = &table->m_functions;
}

// Binds to the current context's group, which must exist. If the registry is already destroyed,
// the earlier binding is kept.
void OpenGLFunctionList::InitGLFunctionList()
{
    OpenGLContextInterface* context = lyr_RequireCurrentContext();
    if (OpenGLFunctionsPrivateEx* table = lyr_FunctionsOfGroup(context))
        d = &table->m_functions;
}

OpenGLFunctionList::GLProperties OpenGLFunctionList::GetGLProperies() const
{
    if (!d)
        return GLProperties();
    OpenGLFunctionsPrivateEx* table = d->m_owner;
    int value = table->m_properties.load(std::memory_order_relaxed);
    // -1 means not computed yet. The result is kept for the whole group, so a context of that
    // group should be current; with none current, nothing is stored and a later call can still
    // compute it.
    if (value == -1) {
        OpenGLContextInterface* context = OpenGLContextInterface::GetCurrentContext();
        if (!context)
            return GLProperties();
        value = lyr_ComputeProperties(context);
        table->m_properties.store(value, std::memory_order_relaxed);
    }
    return GLProperties(value);
}

// True if at least one of the given flags is set, not only when all are: NPOTTextures |
// NPOTTextureRepeat succeeds with NPOTTextures alone.
bool OpenGLFunctionList::HasGLProperty(GLProperties properties) const
{
    if (!d)
        return false;
    return (static_cast<int>(GetGLProperies()) & static_cast<int>(properties)) != 0;
}

void OpenGLFunctionList::glBindFramebuffer(GLenum target, GLuint framebuffer)
{
    // 0 stands for the context's own default framebuffer, whose name need not be 0, so it is
    // translated here. The list has to be bound before this call.
    if (framebuffer == 0) {
        if (OpenGLContextInterface* context = OpenGLContextInterface::GetCurrentContext())
            framebuffer = context->GetDefaultFrameBufferObject();
    }
    reinterpret_cast<PFN_glBindFramebuffer>(d->m_entries[kEntry_glBindFramebuffer].load(std::memory_order_relaxed))(
        target, framebuffer);
}

} // namespace LYR
