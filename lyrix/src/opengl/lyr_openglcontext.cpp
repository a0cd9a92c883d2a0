/*
 * Tracks which library context is current on each thread, drives platform contexts, and ties
 * contexts that share objects into reference-counted groups that decide when OpenGL names are
 * freed. Create joins or starts a group, MakeCurrent and DoneCurrent update the thread's record
 * and flush the group's pending deletions, and TearDown leaves the group again. A resource given
 * up while no context of its group is current waits in the group's pending list until one is. When
 * the last context leaves, the group invalidates what remains and deletes itself. Locks are taken
 * group first, then the registry's group list.
 */
#include "opengl/lyr_openglcontext.h"
#include "opengl/lyr_openglcontext_p.h"

#include "corelib/lyr_global.h"
#include "corelib/thread/lyr_thread.h"
#include "opengl/lyr_openglcontextinterface_p.h"
#include "opengl/lyr_openglextrafunctionlist.h"
#include "viewer/lyr_platformintegration.h"
#include "viewer/lyr_renderingarea.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

namespace LYR {

// ---------------------------------------------------------------------------------------------
// The calling thread's current library context.

namespace {

// Holds a plain pointer and does not own the context. TearDown clears the entry on the thread that
// runs it, so that thread's exit does not reach a destroyed context.
struct CurrentContextRecord {
    OpenGLContext* m_context = nullptr;
    // A thread that ends with a context current leaves it done.
    ~CurrentContextRecord()
    {
        if (OpenGLContext* context = m_context) {
            // A destructor is noexcept by default, so an exception escaping DoneCurrent here would
            // end the process. It is reported instead.
            try {
                context->DoneCurrent();
            } catch (...) {
                Bugcheck::debugger("OpenGLContext::DoneCurrent failed at thread exit", __FILE__, __LINE__);
            }
        }
    }
};

// Per thread, created on the first make-current of a thread that has a LYR::Thread.
thread_local std::unique_ptr<CurrentContextRecord> t_currentContext;

// Swaps the thread's record and returns the previous entry so that the caller can roll back. A
// null result is ambiguous: either no context was current or nothing could be recorded. `stored`
// tells the two apart, and it is false only when the thread has neither a record nor a
// LYR::Thread.
OpenGLContext* lyr_SetCurrentContext(OpenGLContext* context, bool* stored)
{
    *stored = false;
    if (!t_currentContext) {
        if (!Thread::GetCurrentThreadObject()) {
            Bugcheck::debugger("No TLS available. currentContext won't work", __FILE__, __LINE__);
            return nullptr;
        }
        t_currentContext = std::make_unique<CurrentContextRecord>();
    }
    OpenGLContext* previous = t_currentContext->m_context;
    t_currentContext->m_context = context;
    *stored = true;
    return previous;
}

// OpenGLContext has two bases with Object first, so its interface part can sit at another address
// than the object itself. The implicit conversion adjusts the pointer, which makes comparisons
// with GetCurrentContext() compare like with like.
OpenGLContextInterface* lyr_AsInterface(OpenGLContext* context)
{
    return context;
}

} // namespace

// Only reads: a thread that never made a context current gets null and no record is created for
// it.
OpenGLContext* OpenGLContext::GetInternalCurrentContext()
{
    return t_currentContext ? t_currentContext->m_context : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Platform contexts

class PlatformOpenGLContextPrivate
{
public:
    // Back pointer set through SetContext, not owned: deleting the platform context leaves the
    // OpenGLContext alone, while OpenGLContext::TearDown deletes the platform context.
    OpenGLContext* m_context = nullptr;
};

PlatformOpenGLContext::PlatformOpenGLContext() : d(new PlatformOpenGLContextPrivate()) {}
PlatformOpenGLContext::~PlatformOpenGLContext()
{
    delete d;
}
void PlatformOpenGLContext::Initialize() {}
// Zero is OpenGL's name for the window system's own framebuffer. A platform that renders into a
// framebuffer object has to override this.
unsigned PlatformOpenGLContext::GetDefaultFramebufferObject(PlatformRenderingArea*) const
{
    return 0;
}
// With this default, OpenGLContext::Create drops the share context and starts a new sharing group,
// so a platform that does share must override it.
bool PlatformOpenGLContext::IsSharing() const
{
    return false;
}
bool PlatformOpenGLContext::IsValid() const
{
    return true;
}
OpenGLContext* PlatformOpenGLContext::GetContext() const
{
    return d->m_context;
}
void PlatformOpenGLContext::SetContext(OpenGLContext* context)
{
    d->m_context = context;
}

namespace {

// Accepts text only if strtol consumes all of it: "12" gives 12, while "12a" and "" fail. On
// failure `value` keeps what it had, which is why callers start from 0.
bool lyr_ParseInt(const String& text, int& value)
{
    if (text.IsEmpty())
        return false;
    const char* begin = text.c_str();
    char* end = nullptr;
    const long parsed = std::strtol(begin, &end, 10);
    if (end == begin || *end != '\0')
        return false;
    value = static_cast<int>(parsed);
    return true;
}

} // namespace

// Takes the version from the first word, or from the third when the text starts with "OpenGL ES".
// "4.6.0 Build 1" gives 4 and 6; "OpenGL ES 3.2 Build 1" gives 3 and 2. Parts after the minor are
// ignored. Too few words or no dot returns false with the outputs untouched, but a number that
// fails to parse still writes both: "4.x" returns false with major 4 and minor 0.
bool PlatformOpenGLContext::ParseOpenGLVersion(const String& text, int& major, int& minor)
{
    const std::vector<String> parts = text.Split(' ');
    if (parts.empty())
        return false;
    std::vector<String> pieces;
    if (text.StartsWith("OpenGL ES")) {
        if (parts.size() < 3)
            return false;
        pieces = parts[2].Split('.');
        if (pieces.size() < 2)
            return false;
        int parsedMajor = 0;
        int parsedMinor = 0;
        const bool majorOk = lyr_ParseInt(pieces[0], parsedMajor);
        bool minorOk = lyr_ParseInt(pieces[1], parsedMinor);
        if (!minorOk) {
            // "1V2": the vendor's build marker after the minor version.
            const std::string piece(pieces[1].c_str());
            // For "1V2" the full parse stops at the V and fails, then the prefix "1" is parsed and
            // gives minor 1. A V in first place leaves no digits before it, so the parse stays
            // failed.
            const std::size_t v = piece.find('V');
            if (v != std::string::npos && v != 0)
                minorOk = lyr_ParseInt(String(piece.substr(0, v).c_str()), parsedMinor);
        }
        major = parsedMajor;
        minor = parsedMinor;
        return majorOk && minorOk;
    }
    pieces = parts[0].Split('.');
    if (pieces.size() < 2)
        return false;
    int parsedMajor = 0;
    int parsedMinor = 0;
    const bool majorOk = lyr_ParseInt(pieces[0], parsedMajor);
    const bool minorOk = lyr_ParseInt(pieces[1], parsedMinor);
    major = parsedMajor;
    minor = parsedMinor;
    return majorOk && minorOk;
}

// ---------------------------------------------------------------------------------------------
// Sharing groups and shared resources

OpenGLContextContainer::OpenGLContextContainer() : d(new OpenGLContextContainerPrivate(this)) {}

// For a group that ended through RemoveContext this second CleanUp finds empty lists. It does the
// real work only when a group is destroyed in another way.
OpenGLContextContainer::~OpenGLContextContainer()
{
    d->CleanUp();
    delete d;
}

// Each member context counts as one reference. The count starts at 0, so a new group lives from
// its first AddContext until the matching last RemoveContext.
void OpenGLContextContainer::AddContext(OpenGLContextInterface* context)
{
    std::lock_guard<std::recursive_mutex> lock(d->m_mutex);
    d->m_refCount.fetch_add(1);
    d->m_contexts.push_back(context);
}

// May delete the group, so the caller must not touch it afterwards; TearDown clears its own
// pointer before calling.
void OpenGLContextContainer::RemoveContext(OpenGLContextInterface* context)
{
    bool last = false;
    {
        std::lock_guard<std::recursive_mutex> lock(d->m_mutex);
        d->m_contexts.remove(context);
        if (d->m_refCount.fetch_sub(1) == 1) {
            // CleanUp locks the same mutex again, which works because the mutex is recursive.
            d->CleanUp();
            last = true;
        }
    }
    // Deleted after the lock's scope has closed, because the mutex lives in the private part that
    // the destructor frees. Unlocking it afterwards would touch freed memory.
    if (last)
        delete this;
}

// Returns a copy, so callers can iterate without the lock while contexts join or leave. The
// pointers in it are not kept alive by the copy.
std::list<OpenGLContextInterface*> OpenGLContextContainer::GetContextList() const
{
    std::lock_guard<std::recursive_mutex> lock(d->m_mutex);
    return d->m_contexts;
}

void OpenGLContextContainer::RunPendingDeletions(OpenGLContextInterface* context)
{
    d->RunPendingDeletions(context);
}

OpenGLContextContainer* OpenGLContextContainer::GetCurrentContextContainer()
{
    OpenGLContextInterface* context = OpenGLContextInterface::GetCurrentContext();
    return context ? context->GetContextContainer() : nullptr;
}

// Empties the group in three ways: registry resources are invalidated and deleted, resources still
// held elsewhere are invalidated and detached, and pending ones are deleted without FreeResource.
// Running it again on an emptied group does nothing.
void OpenGLContextContainerPrivate::CleanUp()
{
    std::vector<GLSharedResource*> toDelete;
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        // The registries' resources: invalidated and released; with the group gone nothing
        // can free them on a context, so they are deleted with the pending ones.
        for (const auto& entry : m_resources) {
            MultiGroupResourceRegistry* registry = entry.first;
            GLSharedResource* resource = entry.second;
            if (resource) {
                resource->InvalidateResource();
                m_sharedResources.remove(resource);
                resource->m_group = nullptr;
                toDelete.push_back(resource);
            }
            // Taken while the group's mutex is held, the same order as in Register. Taking the two
            // the other way round on another thread could deadlock.
            std::lock_guard<std::mutex> listLock(registry->m_groupsMutex);
            registry->m_groups.remove(m_owner);
            registry->m_groupCount.fetch_sub(1);
        }
        m_resources.clear();
        // These still have holders, so they are not deleted here. With m_group null, a later
        // Free() deletes the object directly instead of reaching for the destroyed group.
        for (GLSharedResource* resource : m_sharedResources) {
            resource->InvalidateResource();
            resource->m_group = nullptr;
        }
        m_sharedResources.clear();
        toDelete.insert(toDelete.end(), m_pendingDeletion.begin(), m_pendingDeletion.end());
        m_pendingDeletion.clear();
    }
    // Destructors run after the lock is released, on a local list that no other thread can see.
    for (GLSharedResource* resource : toDelete)
        delete resource;
}

// `context` must be current on this thread and belong to this group, since FreeResource calls
// OpenGL through it.
void OpenGLContextContainerPrivate::RunPendingDeletions(OpenGLContextInterface* context)
{
    std::list<GLSharedResource*> taken;
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        // Swapping takes the whole list at once, so two threads never free the same resource.
        // Anything queued during the loop below lands in the emptied member list and waits for the
        // next run.
        taken.swap(m_pendingDeletion);
    }
    // Freed outside the lock: freeing may look up the group's function table.
    for (GLSharedResource* resource : taken) {
        resource->FreeResource(context);
        delete resource;
    }
}

// Registers with the group so that CleanUp can invalidate the resource if the group ends first. A
// null group is allowed; Free() then deletes the object at once.
GLSharedResource::GLSharedResource(OpenGLContextContainer* group) : m_group(group)
{
    if (group) {
        OpenGLContextContainerPrivate* d = OpenGLContextContainerPrivate::Get(group);
        std::lock_guard<std::recursive_mutex> lock(d->m_mutex);
        d->m_sharedResources.push_back(this);
    }
}

GLSharedResource::~GLSharedResource() = default;

// Gives up the resource, which may already be deleted on return, so the caller must drop its
// pointer. With no fitting context current, it stays pending until a context of the group runs
// MakeCurrent or DoneCurrent, or until the group is cleaned up.
void GLSharedResource::Free()
{
    OpenGLContextContainer* group = m_group;
    if (!group) {
        delete this;
        return;
    }
    OpenGLContextContainerPrivate* d = OpenGLContextContainerPrivate::Get(group);
    {
        std::lock_guard<std::recursive_mutex> lock(d->m_mutex);
        // Moved from one list to the other under a single lock. Left in both, CleanUp would write
        // to it as a live resource and delete it as a pending one.
        d->m_sharedResources.remove(this);
        d->m_pendingDeletion.push_back(this);
    }
    // Any context of the group current here frees it now, a host's as well as a library's.
    OpenGLContextInterface* current = OpenGLContextInterface::GetCurrentContext();
    if (current && current->GetContextContainer() == group)
        d->RunPendingDeletions(current);
}

// Forgets the name without any OpenGL call. Id 0 means nothing to free, so a later FreeResource
// returns at once.
void GLSharedResourceGuard::InvalidateResource()
{
    m_id = 0;
}

void GLSharedResourceGuard::FreeResource(OpenGLContextInterface* context)
{
    if (m_id == 0)
        return;
    // The context is current here by contract: bind to its group directly.
    OpenGLFunctionList functions(detail::lyr_BindToGroupOf(context));
    // Without a free function or a bound function list the call is skipped, yet the id is still
    // cleared below, so the free is not tried again.
    if (m_freeFunc && functions.IsBound())
        m_freeFunc(&functions, m_id);
    m_id = 0;
}

// ---------------------------------------------------------------------------------------------
// The multi-group resource registry

GLSharedResource* MultiGroupResourceRegistry::Lookup(OpenGLContextContainer* group)
{
    if (!group)
        return nullptr;
    OpenGLContextContainerPrivate* d = OpenGLContextContainerPrivate::Get(group);
    std::lock_guard<std::recursive_mutex> lock(d->m_mutex);
    const auto it = d->m_resources.find(this);
    return it == d->m_resources.end() ? nullptr : it->second;
}

// The resource must be the first one this registry has for the group. The group's map and the
// registry's list are updated under both locks, so that CleanUp finds this registry and the
// destructor finds the group.
void MultiGroupResourceRegistry::Register(OpenGLContextInterface* context, GLSharedResource* resource)
{
    OpenGLContextContainer* pContextList = context->GetContextContainer();
    OpenGLContextContainerPrivate* group = OpenGLContextContainerPrivate::Get(pContextList);
    std::lock_guard<std::recursive_mutex> lock(group->m_mutex);
    if (group->m_resources.find(this) != group->m_resources.end())
        lyr_Assert("OpenGLContextContainerPrivate::_Get(pContextList)->m_resources.find(this) == "
                   "OpenGLContextContainerPrivate::_Get(pContextList)->m_resources.end()",
                   __FILE__, __LINE__);
    group->m_resources[this] = resource;
    std::lock_guard<std::mutex> listLock(m_groupsMutex);
    m_groups.push_back(pContextList);
    m_groupCount.fetch_add(1);
}

MultiGroupResourceRegistry::~MultiGroupResourceRegistry()
{
    // At process exit: groups whose contexts were never destroyed still hold a resource. Entries
    // that are already gone are skipped; nothing here may throw.
    try {
        // Works on a copy because the loop locks each group's mutex. Holding m_groupsMutex
        // meanwhile would reverse the order used by Register and CleanUp.
        std::list<OpenGLContextContainer*> groups;
        {
            std::lock_guard<std::mutex> listLock(m_groupsMutex);
            groups = m_groups;
        }
        for (OpenGLContextContainer* group : groups) {
            OpenGLContextContainerPrivate* d = OpenGLContextContainerPrivate::Get(group);
            GLSharedResource* resource = nullptr;
            {
                std::lock_guard<std::recursive_mutex> lock(d->m_mutex);
                const auto it = d->m_resources.find(this);
                if (it != d->m_resources.end()) {
                    resource = it->second;
                    // Erased before Free(), so that a later CleanUp of the group neither releases
                    // the resource a second time nor reaches into this registry once it is gone.
                    d->m_resources.erase(it);
                }
            }
            if (resource && !d->m_contexts.empty())
                resource->Free();
            m_groupCount.fetch_sub(1);
        }
        // Register adds one per group and CleanUp takes one off along with the list entry, so the
        // count matches the copied list unless a group was added or removed while the loop ran.
        if (m_groupCount.load() != 0)
            Bugcheck::debugger("MultiGroupResourceRegistry: group count is not 0 at exit", __FILE__, __LINE__);
    } catch (...) {
        Bugcheck::debugger("MultiGroupResourceRegistry: clean-up failed at exit", __FILE__, __LINE__);
    }
}

// ---------------------------------------------------------------------------------------------
// OpenGLVersionProfile

OpenGLVersionProfile::OpenGLVersionProfile(const RenderingAreaFormat& format)
    : m_major(format.GetMajorVersion()), m_minor(format.GetMinorVersion()), m_profile(format.GetProfile())
{
}

// ---------------------------------------------------------------------------------------------
// OpenGLContext

OpenGLContext::OpenGLContext() : Object(String()), m_d(new OpenGLContextPrivate(this)) {}

// An exception leaving a destructor would end the process, so a failed tear-down is reported and
// the private part is still deleted.
OpenGLContext::~OpenGLContext()
{
    try {
        TearDown();
    } catch (...) {
        Bugcheck::debugger("OpenGLContext: tear-down failed", __FILE__, __LINE__);
    }
    delete m_d;
}

// Undoes Create, and also serves the destructor and a repeated Create. The order matters:
// DoneCurrent needs the platform context and the group to flush pending deletions, so both must
// still exist when it runs.
void OpenGLContext::TearDown()
{
    if (GetCurrentContext() == lyr_AsInterface(this))
        DoneCurrent();
    // DoneCurrent returns early for an invalid context and leaves the record as it was, so the
    // entry is cleared here as well to avoid a dangling pointer.
    if (t_currentContext && t_currentContext->m_context == this)
        t_currentContext->m_context = nullptr;
    if (OpenGLContextContainer* group = m_d->m_group) {
        // Cleared first, because RemoveContext deletes the group when this was its last context.
        m_d->m_group = nullptr;
        group->RemoveContext(this);
    }
    delete m_d->m_platform;
    m_d->m_platform = nullptr;
    delete m_d->m_functions;
    m_d->m_functions = nullptr;
    m_d->TearDownVersionFunctions();
    m_d->m_nativeHandle = nullptr;
}

// A repeated call tears the old context down first, so if the platform then gives none, the object
// is left without a context. False can also mean that a platform context exists but is invalid; it
// is then already in a group and stays there until the next TearDown.
bool OpenGLContext::Create()
{
    if (m_d->m_platform)
        TearDown();
    PlatformIntegration* integration = lyr_GetPlatformIntegration();
    PlatformOpenGLContext* platform = integration ? integration->CreatePlatformOpenGLContext(this) : nullptr;
    if (!platform)
        return false;
    m_d->m_platform = platform;
    platform->Initialize();
    platform->SetContext(this);
    // A platform context that does not share must not join the other's group, or names would be
    // freed on a context that does not know them.
    if (!platform->IsSharing())
        m_d->m_shareContext = nullptr;
    // The group is also null when the share context has not been created itself; this context then
    // starts a group of its own.
    OpenGLContextContainer* group = m_d->m_shareContext ? m_d->m_shareContext->GetContextContainer() : nullptr;
    if (!group)
        group = new OpenGLContextContainer();
    m_d->m_group = group;
    group->AddContext(this);
    return IsValid();
}

// Takes effect at the next Create, which resets it to null when the platform does not share. The
// pointer is not owned.
void OpenGLContext::SetShareContext(OpenGLContext* context)
{
    m_d->m_shareContext = context;
}
OpenGLContext* OpenGLContext::GetShareContext() const
{
    return m_d->m_shareContext;
}
void OpenGLContext::SetNativeHandle(void* handle)
{
    m_d->m_nativeHandle = handle;
}
void* OpenGLContext::GetNativeHandle() const
{
    return m_d->m_nativeHandle;
}
void OpenGLContext::SetQtContextSupport(bool on)
{
    m_d->m_qtContextSupport = on;
}
bool OpenGLContext::IsSupportsQtContext() const
{
    return m_d->m_qtContextSupport;
}
PlatformOpenGLContext* OpenGLContext::GetPlatformOpenGLContext() const
{
    return m_d->m_platform;
}
PlatformOpenGLContext* OpenGLContext::GetSharePlatformOpenGLContext() const
{
    return m_d->m_shareContext ? m_d->m_shareContext->GetPlatformOpenGLContext() : nullptr;
}

std::set<String> OpenGLContext::GetExtensions() const
{
    // An empty set counts as not read yet, so a read that finds no names is repeated at the next
    // call.
    if (m_d->m_extensions.empty())
        m_d->m_extensions = detail::lyr_ReadExtensionNames(GetCurrentContext());
    return m_d->m_extensions;
}

bool OpenGLContext::HasExtension(const String& name) const
{
    const std::set<String> names = GetExtensions();
    return names.count(name) != 0;
}

void* OpenGLContext::GetOpenGLHModule()
{
    return nullptr;
}

bool OpenGLContext::MakeCurrent(RenderingArea* surface)
{
    if (!IsValid())
        return false;
    if (GetThread() != Thread::GetCurrentThreadObject())
        Bugcheck::debugger("Cannot make OpenGLContext current in a different thread", __FILE__, __LINE__);
    if (!surface) {
        DoneCurrent();
        return true;
    }
    PlatformRenderingArea* platformSurface = surface->GetRenderingAreaHandle();
    if (!platformSurface)
        return false;
    if (!surface->IsSupportsOpenGL())
        lyr_Assert("false", __FILE__, __LINE__);
    bool stored = false;
    // Recorded before the platform call and put back if that call fails, so a failed switch leaves
    // the thread's previous context on record.
    OpenGLContext* previous = lyr_SetCurrentContext(this, &stored);
    if (!m_d->m_platform->MakeCurrent(platformSurface)) {
        if (stored) {
            bool ignored = false;
            lyr_SetCurrentContext(previous, &ignored);
        }
        m_pContextInterface = GetInternalCurrentContext();
        return false;
    }
    m_d->m_surface = surface;
    // Current first: freeing resolves entry points through the current context.
    m_pContextInterface = GetInternalCurrentContext();
    m_d->m_group->RunPendingDeletions(this);
    return true;
}

void OpenGLContext::DoneCurrent()
{
    if (!IsValid())
        return;
    // Pending names are freed while this context is still current; after the platform call there
    // would be no context here to free them on.
    if (GetCurrentContext() == lyr_AsInterface(this))
        m_d->m_group->RunPendingDeletions(this);
    m_d->m_platform->DoneCurrent();
    if (t_currentContext)
        t_currentContext->m_context = nullptr;
    m_pContextInterface = GetInternalCurrentContext();
    m_d->m_surface = nullptr;
}

void OpenGLContext::SwapBuffers(RenderingArea* surface)
{
    if (!IsValid() || !surface || !surface->IsSupportsOpenGL())
        return;
    PlatformRenderingArea* platformSurface = surface->GetRenderingAreaHandle();
    if (!platformSurface)
        return;
    // A single-buffered surface has no back buffer to present, so glFlush pushes the queued
    // commands out. The platform's SwapBuffers is still called afterwards.
    if (surface->GetFormat().GetSwapBehavior() == RenderingAreaFormat::SwapSingleBuffer)
        GetFunctionList()->glFlush();
    m_d->m_platform->SwapBuffers(platformSurface);
}

// Once a platform context exists its actual format is returned, which may differ from the request;
// before that, the requested one.
RenderingAreaFormat OpenGLContext::GetFormat()
{
    return m_d->m_platform ? m_d->m_platform->GetFormat() : m_d->m_requestedFormat;
}

void OpenGLContext::SetFormat(const RenderingAreaFormat& format)
{
    m_d->m_requestedFormat = format;
}

// Built on first use and kept until TearDown. The context owns the list, so callers must not
// delete it or keep it past a repeated Create.
OpenGLFunctionListInterface* OpenGLContext::GetFunctionList() const
{
    if (!m_d->m_functions) {
        // Bound to this context's own group, whichever context is current.
        auto* self = const_cast<OpenGLContext*>(this);
        m_d->m_functions = new OpenGLExtensions(detail::lyr_BindToGroupOf(self));
    }
    return m_d->m_functions;
}

OpenGLExtraFunctionListInterface* OpenGLContext::GetExtraFunctionList() const
{
    // Called for its effect of filling m_functions. One object serves both the basic and the extra
    // interface.
    GetFunctionList();
    return m_d->m_functions;
}

GLFunctionPointer OpenGLContext::GetProcAddress(const std::string& name) const
{
    return m_d->m_platform ? m_d->m_platform->GetProcAddress(name) : nullptr;
}

bool OpenGLContext::IsValid() const
{
    return m_d->m_platform && m_d->m_platform->IsValid();
}

// Needs the surface set by MakeCurrent. After DoneCurrent, or on a surface without a platform
// handle, the answer is 0.
unsigned OpenGLContext::GetDefaultFrameBufferObject() const
{
    if (!IsValid() || !m_d->m_surface)
        return 0;
    PlatformRenderingArea* platformSurface = m_d->m_surface->GetRenderingAreaHandle();
    return platformSurface ? m_d->m_platform->GetDefaultFramebufferObject(platformSurface) : 0;
}

RenderingArea* OpenGLContext::GetSurface() const
{
    return m_d->m_surface;
}

OpenGLContextContainer* OpenGLContext::GetContextContainer() const
{
    return m_d->m_group;
}

// GetFormat is not const, hence the cast. Before Create the answer comes from the requested
// format.
bool OpenGLContext::IsOpenGLES() const
{
    return const_cast<OpenGLContext*>(this)->GetFormat().GetRenderableType() ==
           RenderingAreaFormat::RenderableOpenGLES;
}

} // namespace LYR
