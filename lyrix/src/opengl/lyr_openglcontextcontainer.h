#pragma once

// Sharing groups: the contexts that share OpenGL objects, and the objects (shared resources)
// that live in a group and are freed on whichever member context is current.

#include "corelib/lyr_export.h"

#include <list>

namespace LYR {

class GLSharedResource;
class OpenGLContextContainerPrivate;
class OpenGLContextInterface;
class OpenGLFunctionList;

class LYR_API OpenGLContextContainer
{
public:
    OpenGLContextContainer();
    // Runs the group's clean-up: every resource is invalidated, pending ones are deleted.
    ~OpenGLContextContainer();
    OpenGLContextContainer(const OpenGLContextContainer&) = delete;
    OpenGLContextContainer& operator=(const OpenGLContextContainer&) = delete;

    void AddContext(OpenGLContextInterface* context);
    // The removal that matches the last AddContext cleans the group up and deletes it.
    void RemoveContext(OpenGLContextInterface* context);
    [[nodiscard]] std::list<OpenGLContextInterface*> GetContextList() const;
    // Frees the resources released while no context of the group was current; `context` is a
    // member current on the calling thread. Host contexts call it when they are made current.
    void RunPendingDeletions(OpenGLContextInterface* context);

    // The group of the calling thread's current context, or null.
    [[nodiscard]] static OpenGLContextContainer* GetCurrentContextContainer();

    OpenGLContextContainerPrivate& lyr_d() { return *d; }

private:
    friend class OpenGLContextContainerPrivate;
    OpenGLContextContainerPrivate* d;
};

class LYR_API GLSharedResource
{
public:
    // Joins the group's live resources (a null group: the resource belongs to none).
    explicit GLSharedResource(OpenGLContextContainer* group);
    virtual ~GLSharedResource();
    GLSharedResource(const GLSharedResource&) = delete;
    GLSharedResource& operator=(const GLSharedResource&) = delete;

    // Forgets the OpenGL object without touching OpenGL: the group is gone.
    virtual void InvalidateResource() = 0;
    // Deletes the OpenGL object; `context` is a member of the group, current on this thread.
    virtual void FreeResource(OpenGLContextInterface* context) = 0;

    // Releases the resource: freed (and deleted) at once when a context of its group is current on
    // this thread, else at the group's next make-current, done-current or clean-up.
    void Free();

    [[nodiscard]] OpenGLContextContainer* GetContextContainer() const { return m_group; }

private:
    friend class OpenGLContextContainerPrivate;
    OpenGLContextContainer* m_group;
};

// A shared resource for one plain object name, deleted by a function given at construction.
class LYR_API GLSharedResourceGuard : public GLSharedResource
{
public:
    using FreeResourceFunc = void (*)(OpenGLFunctionList* functions, unsigned id);

    GLSharedResourceGuard(OpenGLContextContainer* group, unsigned id, FreeResourceFunc freeFunc)
        : GLSharedResource(group), m_id(id), m_freeFunc(freeFunc)
    {
    }

    [[nodiscard]] unsigned GetId() const { return m_id; }

    void InvalidateResource() override;
    void FreeResource(OpenGLContextInterface* context) override;

private:
    unsigned m_id;
    FreeResourceFunc m_freeFunc;
};

} // namespace LYR
