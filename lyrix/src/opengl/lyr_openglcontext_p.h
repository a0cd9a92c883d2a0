#pragma once

// Internal to lyrix and its tests: the private parts of contexts and sharing groups, and the
// registry that keeps one resource per sharing group.

#include "corelib/lyr_string.h"
#include "opengl/lyr_absglfunctionlist.h"
#include "opengl/lyr_openglcontext.h"
#include "opengl/lyr_openglcontextcontainer.h"
#include "opengl/lyr_platformopenglcontext.h"

#include <atomic>
#include <list>
#include <map>
#include <mutex>
#include <set>
#include <unordered_map>

namespace LYR {

// Both versioned caches hash third * 1000 + major * 100 + minor * 10 (third: profile or status).
struct OpenGLVersionProfileHash {
    std::size_t operator()(const OpenGLVersionProfile& p) const
    {
        const auto [major, minor] = p.GetVersion();
        return static_cast<std::size_t>(p.GetProfile() * 1000 + major * 100 + minor * 10);
    }
};
struct OpenGLVersionStatusHash {
    std::size_t operator()(const OpenGLVersionStatus& k) const
    {
        return static_cast<std::size_t>(k.status * 1000 + k.major * 100 + k.minor * 10);
    }
};

class OpenGLExtensions;
class MultiGroupResourceRegistry;

class OpenGLContextPrivate
{
public:
    explicit OpenGLContextPrivate(OpenGLContext* owner) : m_owner(owner) {}
    virtual ~OpenGLContextPrivate() = default;

    [[nodiscard]] static OpenGLContextPrivate* Get(OpenGLContext* context) { return context->m_d; }

    // The versioned table of the request from this context's cache, made by the factory when
    // absent and initialised when this context is current; null when the context's format cannot
    // serve the request. An OpenGL ES context fails lyr_Assert.
    [[nodiscard]] AbsGLFunctionList* GetVersionFunctionList(const OpenGLVersionProfile& request);
    [[nodiscard]] GLFunctionsBackend* GetFunctionsBackend(const OpenGLVersionStatus& key) const;
    void InsertFunctionsBackend(const OpenGLVersionStatus& key, GLFunctionsBackend* backend);
    void RemoveFunctionsBackend(const OpenGLVersionStatus& key);
    void InsertExternalFunctionList(AbsGLFunctionList* table);
    void RemoveExternalFunctionList(AbsGLFunctionList* table);
    // Tear-down of the versioned half: deletes the cached tables, resets the registered ones
    // (releasing their backends) and detaches any backend still cached, so no release reaches
    // the destroyed context later.
    void TearDownVersionFunctions();

    OpenGLContext* m_owner;
    RenderingAreaFormat m_requestedFormat = RenderingAreaFormat::GetDefaultFormat();
    PlatformOpenGLContext* m_platform = nullptr;
    OpenGLContext* m_shareContext = nullptr;
    OpenGLContextContainer* m_group = nullptr;
    RenderingArea* m_surface = nullptr;
    mutable OpenGLExtensions* m_functions = nullptr;
    mutable std::set<String> m_extensions;
    bool m_qtContextSupport = false;
    void* m_nativeHandle = nullptr;
    std::unordered_map<OpenGLVersionProfile, AbsGLFunctionList*, OpenGLVersionProfileHash> m_versionTables;
    std::unordered_map<OpenGLVersionStatus, GLFunctionsBackend*, OpenGLVersionStatusHash> m_backends;
    std::set<AbsGLFunctionList*> m_boundTables;
};

class OpenGLContextContainerPrivate
{
public:
    explicit OpenGLContextContainerPrivate(OpenGLContextContainer* owner) : m_owner(owner) {}

    [[nodiscard]] static OpenGLContextContainerPrivate* Get(OpenGLContextContainer* group) { return group->d; }

    void CleanUp();
    void RunPendingDeletions(OpenGLContextInterface* context);

    OpenGLContextContainer* m_owner;
    std::list<OpenGLContextInterface*> m_contexts;
    mutable std::recursive_mutex m_mutex;
    std::map<MultiGroupResourceRegistry*, GLSharedResource*> m_resources;
    std::atomic<int> m_refCount{0};
    std::list<GLSharedResource*> m_sharedResources;
    std::list<GLSharedResource*> m_pendingDeletion;
};

// Keeps one resource per sharing group (the portable function table of each group). Its users lock
// GetMutex() around look-up and insertion.
class LYR_API MultiGroupResourceRegistry
{
public:
    MultiGroupResourceRegistry() = default;
    // Releases the resource of every group that still has members; never throws.
    ~MultiGroupResourceRegistry();
    MultiGroupResourceRegistry(const MultiGroupResourceRegistry&) = delete;
    MultiGroupResourceRegistry& operator=(const MultiGroupResourceRegistry&) = delete;

    // The resource of the group, or null.
    [[nodiscard]] GLSharedResource* Lookup(OpenGLContextContainer* group);
    // Stores the resource for the context's group; the group must have none yet (lyr_Assert).
    void Register(OpenGLContextInterface* context, GLSharedResource* resource);
    [[nodiscard]] std::recursive_mutex& GetMutex() { return m_mutex; }
    [[nodiscard]] int GetGroupCount() const { return m_groupCount.load(); }

private:
    friend class OpenGLContextContainerPrivate;
    std::atomic<int> m_groupCount{0};
    std::list<OpenGLContextContainer*> m_groups; // under m_groupsMutex, a leaf lock
    std::mutex m_groupsMutex;
    std::recursive_mutex m_mutex;
};

} // namespace LYR
