/*
 * Binds versioned OpenGL function tables to a context and shares their backends, the blocks of
 * resolved functions, between tables of the same context. Initialising a table checks the current
 * context, then fills each slot from the context's cache or with a newly created backend that is
 * put in that cache. Each filled slot holds one reference, and the last release takes the backend
 * out of the cache and deletes it. A table also registers with the context it finds current, and
 * its destructor removes it there.
 */
#include "opengl/lyr_absglfunctionlist.h"

#include "opengl/lyr_openglcontext_p.h"
#include "viewer/lyr_renderingareaformat.h"

#include <memory>

namespace LYR {

namespace detail {
void* lyr_SystemOpenGLModule();
GLFunctionPointer lyr_SystemOpenGLProc(void* module, const char* name);
} // namespace detail

class AbsGLFunctionListPrivate
{
public:
    OpenGLContext* m_owner = nullptr;
    bool m_initialized = false;
    // The derived table's backend slots, known from its first initialisation on, so that a
    // context tearing down can release them.
    GLFunctionsBackend** m_slots = nullptr;
    int m_slotCount = 0;
};

namespace detail {

// Takes one of two routes: the system module's exports or the context's own lookup. A missing
// module or context gives null. The context route writes to m_name even though the call is const,
// so threads must not share one resolver.
GLFunctionPointer GLBackendResolver::operator()(const char* name) const
{
    if (m_system) {
        if (!m_module)
            return nullptr;
        return lyr_SystemOpenGLProc(m_module, name);
    }
    if (!m_context)
        return nullptr;
    m_name.assign(name);
    return m_context->GetProcAddress(m_name);
}

GLBackendResolver lyr_SystemResolver()
{
    GLBackendResolver r;
    r.m_system = true;
    r.m_module = OpenGLContext::GetOpenGLHModule();
    // The module the context class already knows comes first; the system lookup is only the
    // fallback.
    if (!r.m_module)
        r.m_module = lyr_SystemOpenGLModule();
    return r;
}

GLBackendResolver lyr_ContextResolver(OpenGLContext* context)
{
    GLBackendResolver r;
    r.m_context = context;
    r.m_name.reserve(48);
    return r;
}

// The minor version counts only when the majors are equal: for a request of 3.2, a 3.1 context
// fails and a 4.0 context passes.
bool lyr_IsContextCompatible(OpenGLContext* context, int major, int minor, bool refuseCore)
{
    const RenderingAreaFormat format = context->GetFormat();
    const int fmtMinor = format.GetMinorVersion();
    const int fmtMajor = format.GetMajorVersion();
    if (fmtMajor < major || (fmtMajor == major && fmtMinor < minor))
        return false;
    if (refuseCore && format.GetProfile() == RenderingAreaFormat::ProfileCore)
        return false;
    return true;
}

void lyr_ReleaseBackend(GLFunctionsBackend* backend)
{
    // fetch_sub returns the count before the subtraction, so 1 means this was the last reference.
    if (backend->m_refCount.fetch_sub(1) != 1)
        return;
    // A backend whose context was torn down is no longer in any cache.
    if (backend->m_context)
        removeGLFunctionsBackend(backend->m_context, backend->m_key);
    backend->m_delete(backend);
}

} // namespace detail

GLFunctionsBackend* findGLFunctionsBackend(OpenGLContext* context, const OpenGLVersionStatus& key)
{
    return OpenGLContextPrivate::Get(context)->GetFunctionsBackend(key);
}

void insertGLFunctionsBackend(OpenGLContext* context, const OpenGLVersionStatus& key, GLFunctionsBackend* backend)
{
    OpenGLContextPrivate::Get(context)->InsertFunctionsBackend(key, backend);
}

void removeGLFunctionsBackend(OpenGLContext* context, const OpenGLVersionStatus& key)
{
    OpenGLContextPrivate::Get(context)->RemoveFunctionsBackend(key);
}

AbsGLFunctionList::AbsGLFunctionList() : m_d(new AbsGLFunctionListPrivate) {}

AbsGLFunctionList::~AbsGLFunctionList()
{
    // After lyr_Reset the owner is null, so a table that outlives its context does not touch it
    // here.
    if (m_d->m_owner)
        OpenGLContextPrivate::Get(m_d->m_owner)->RemoveExternalFunctionList(this);
    delete m_d;
}

bool AbsGLFunctionList::InitGLFunctionList()
{
    m_d->m_initialized = true;
    // Only a table that takes its owner here enters the context's external list; an owner set
    // beforehand is kept and nothing is registered.
    if (!m_d->m_owner) {
        m_d->m_owner = OpenGLContext::GetInternalCurrentContext();
        if (m_d->m_owner)
            OpenGLContextPrivate::Get(m_d->m_owner)->InsertExternalFunctionList(this);
    }
    return true;
}

bool AbsGLFunctionList::isInitialized() const
{
    return m_d->m_initialized;
}

OpenGLContext* AbsGLFunctionList::owningContext() const
{
    return m_d->m_owner;
}

void AbsGLFunctionList::setOwningContext(const OpenGLContext* context)
{
    m_d->m_owner = const_cast<OpenGLContext*>(context);
}

// Returns true at once when already initialised; otherwise it needs a compatible current context
// that does not conflict with an owner already set. `entries` and `slots` run in parallel, `count`
// long.
bool AbsGLFunctionList::lyr_InitBackends(bool (*compatible)(OpenGLContext*), const detail::GLBackendEntry* entries,
                                         GLFunctionsBackend** slots, int count)
{
    if (m_d->m_initialized)
        return true;
    OpenGLContext* current = OpenGLContext::GetInternalCurrentContext();
    // Without a current context there is no format to check, so nothing to bind to.
    if (!current || (m_d->m_owner && m_d->m_owner != current))
        return false;
    if (!compatible(current))
        return false;
    // Recorded before the loop, so that lyr_Reset can release the slots already filled if creating
    // a later backend throws.
    m_d->m_slots = slots;
    m_d->m_slotCount = count;
    for (int i = 0; i < count; ++i) {
        // A slot still set holds a reference from an attempt that ran out of memory half-way.
        if (slots[i] && slots[i]->m_context == current)
            continue;
        if (slots[i]) {
            detail::lyr_ReleaseBackend(slots[i]);
            slots[i] = nullptr;
        }
        GLFunctionsBackend* backend = findGLFunctionsBackend(current, entries[i].m_key);
        if (!backend) {
            // The guard deletes the new backend if the insertion throws; ownership is let go only
            // once the cache knows it.
            std::unique_ptr<GLFunctionsBackend, void (*)(GLFunctionsBackend*)> made(
                entries[i].m_create(current), [](GLFunctionsBackend* b) { b->m_delete(b); });
            insertGLFunctionsBackend(current, entries[i].m_key, made.get());
            backend = made.release();
        }
        backend->m_refCount.fetch_add(1);
        slots[i] = backend;
    }
    return AbsGLFunctionList::InitGLFunctionList();
}

void AbsGLFunctionList::lyr_ReleaseBackends(GLFunctionsBackend** slots, int count)
{
    for (int i = 0; i < count; ++i) {
        if (slots[i]) {
            detail::lyr_ReleaseBackend(slots[i]);
            slots[i] = nullptr;
        }
    }
}

void AbsGLFunctionList::lyr_Reset()
{
    if (m_d->m_slots)
        lyr_ReleaseBackends(m_d->m_slots, m_d->m_slotCount);
    m_d->m_owner = nullptr;
    m_d->m_initialized = false;
}

} // namespace LYR
