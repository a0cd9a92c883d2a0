/*
 * Wraps an OpenGL buffer object in a handle whose copies share one counted OpenGLBufferPrivate.
 * CreateBuffer needs a current context; it makes the function list and the GL name and hands the
 * name to a guard tied to the context's container. Bind comes next, because Allocate, GetSize, Map
 * and Unmap act on whatever is bound to the buffer's target. The last handle to go calls Destroy
 * and deletes the shared data.
 */
#include "opengl/lyr_openglbuffer.h"

#include "opengl/lyr_openglcontextcontainer.h"
#include "opengl/lyr_openglcontextinterface.h"
#include "opengl/lyr_openglextrafunctionlist.h"

#include <atomic>

namespace LYR {

class OpenGLBufferPrivate
{
public:
    OpenGLBufferPrivate(OpenGLBuffer* q, OpenGLBuffer::Type type) : m_q(q), m_type(type) {}
    ~OpenGLBufferPrivate() { delete m_funcs; }

    OpenGLBuffer* m_q;
    std::atomic<int> m_ref{1};
    OpenGLBuffer::Type m_type;
    // Given up through Free and not deleted here; null before creation and after Destroy.
    GLSharedResourceGuard* m_guard = nullptr;
    OpenGLBuffer::UsagePattern m_usagePattern = OpenGLBuffer::StaticDraw;
    // The value Allocate passes to OpenGL, while GetUsagePattern returns m_usagePattern.
    // SetUsagePattern keeps the two equal.
    OpenGLBuffer::UsagePattern m_actualUsagePattern = OpenGLBuffer::StaticDraw;
    OpenGLExtensions* m_funcs = nullptr;
};

namespace {

// The guard's deletion callback. It uses the function list it is given, so it does not depend on
// m_funcs, which Destroy deletes right after freeing the guard.
void lyr_FreeBufferName(OpenGLFunctionList* functions, unsigned id)
{
    const GLuint name = id;
    functions->glDeleteBuffers(1, &name);
}

} // namespace

OpenGLBuffer::OpenGLBuffer() : d(new OpenGLBufferPrivate(this, VertexBuffer)) {}
OpenGLBuffer::OpenGLBuffer(Type type) : d(new OpenGLBufferPrivate(this, type)) {}

OpenGLBuffer::OpenGLBuffer(const OpenGLBuffer& other) : d(other.d)
{
    d->m_ref.fetch_add(1, std::memory_order_relaxed);
}

OpenGLBuffer& OpenGLBuffer::operator=(const OpenGLBuffer& other)
{
    if (other.d != d) {
        // The new data is counted before the old is let go. With two handles on the old data its
        // count falls from 2 to 1 and the buffer lives on; from 1 it is destroyed while d still
        // points to it, as Destroy works through d.
        other.d->m_ref.fetch_add(1, std::memory_order_relaxed);
        if (d->m_ref.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            Destroy();
            delete d;
        }
        d = other.d;
    }
    return *this;
}

OpenGLBuffer::~OpenGLBuffer()
{
    if (d->m_ref.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        Destroy();
        delete d;
    }
}

bool OpenGLBuffer::CreateBuffer()
{
    if (IsCreated())
        return true;
    OpenGLContextInterface* context = OpenGLContextInterface::GetCurrentContext();
    if (!context)
        return false;
    // An earlier attempt that failed below leaves its function list behind, so it is deleted
    // first.
    delete d->m_funcs;
    d->m_funcs = new OpenGLExtensions(context);
    if (!d->m_funcs->GetExtensionsPrivate())
        return false; // the context's group has no function table
    GLuint name = 0;
    d->m_funcs->glGenBuffers(1, &name);
    if (name == 0)
        return false;
    // A guard can be present with id 0, which IsCreated reports as not created.
    if (d->m_guard)
        d->m_guard->Free();
    d->m_guard = new GLSharedResourceGuard(context->GetContextContainer(), name, &lyr_FreeBufferName);
    return true;
}

bool OpenGLBuffer::IsCreated() const
{
    return d->m_guard && d->m_guard->GetId() != 0;
}

unsigned OpenGLBuffer::GetBufferId() const
{
    return d->m_guard ? d->m_guard->GetId() : 0;
}

bool OpenGLBuffer::Bind()
{
    if (!IsCreated())
        return false;
    // A buffer name is valid in the contexts that share it, so the containers are compared, not
    // the contexts.
    if (d->m_guard->GetContextContainer() != OpenGLContextContainer::GetCurrentContextContainer())
        return false;
    d->m_funcs->glBindBuffer(d->m_type, d->m_guard->GetId());
    return true;
}

void OpenGLBuffer::Release()
{
    // Clears the target whichever buffer is bound there.
    if (IsCreated())
        d->m_funcs->glBindBuffer(d->m_type, 0);
}

void OpenGLBuffer::Release(Type type)
{
    if (OpenGLContextInterface* context = OpenGLContextInterface::GetCurrentContext()) {
        if (OpenGLFunctionListInterface* functions = context->GetFunctionList())
            functions->glBindBuffer(type, 0);
    }
}

void OpenGLBuffer::Allocate(int size)
{
    Allocate(nullptr, size);
}

void OpenGLBuffer::Allocate(const void* data, int size)
{
    // Null data reserves size bytes with undefined contents. The usage pattern counts at this
    // moment, so set it beforehand.
    if (IsCreated())
        d->m_funcs->glBufferData(d->m_type, size, data, d->m_actualUsagePattern);
}

int OpenGLBuffer::GetSize() const
{
    if (!IsCreated())
        return -1;
    GLint value = -1;
    d->m_funcs->glGetBufferParameteriv(d->m_type, GL_BUFFER_SIZE, &value);
    return value;
}

void* OpenGLBuffer::Map(Access access)
{
    return IsCreated() ? d->m_funcs->glMapBuffer(d->m_type, access) : nullptr;
}

void* OpenGLBuffer::MapRange(int offset, int count, unsigned access)
{
    if (!IsCreated())
        return nullptr;
    OpenGLExtraFunctionListInterface* extra = d->m_funcs;
    return extra->glMapBufferRange(d->m_type, offset, count, access);
}

bool OpenGLBuffer::Unmap()
{
    if (!IsCreated())
        return false;
    OpenGLExtraFunctionListInterface* extra = d->m_funcs;
    // OpenGL returns GL_FALSE when the contents were lost while mapped; the data must then be
    // written again.
    return extra->glUnmapBuffer(d->m_type) == GL_TRUE;
}

void OpenGLBuffer::SetUsagePattern(UsagePattern pattern)
{
    d->m_usagePattern = pattern;
    d->m_actualUsagePattern = pattern;
}

OpenGLBuffer::UsagePattern OpenGLBuffer::GetUsagePattern() const
{
    return d->m_usagePattern;
}

OpenGLBuffer::Type OpenGLBuffer::GetType() const
{
    return d->m_type;
}

// Acts on the shared data, so every copy of the handle becomes uncreated. CreateBuffer can be
// called again afterwards.
void OpenGLBuffer::Destroy()
{
    if (d->m_guard) {
        d->m_guard->Free();
        d->m_guard = nullptr;
    }
    delete d->m_funcs;
    d->m_funcs = nullptr;
}

} // namespace LYR
