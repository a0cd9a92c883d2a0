#pragma once

// A handle to one OpenGL buffer object. The buffer name lives in a shared resource of the
// creating context's sharing group, so any context of the group can delete it; copies of a handle
// share one buffer. Allocate, GetSize, Map, MapRange and Unmap act on the buffer bound to the
// handle's target in the current context, so bind first.

#include "corelib/lyr_export.h"
#include "opengl/lyr_opengl.h"

namespace LYR {

class OpenGLBufferPrivate;

class LYR_API OpenGLBuffer
{
public:
    enum Type { VertexBuffer = GL_ARRAY_BUFFER, IndexBuffer = GL_ELEMENT_ARRAY_BUFFER };
    enum UsagePattern {
        StreamDraw = GL_STREAM_DRAW,
        StreamRead = GL_STREAM_READ,
        StreamCopy = GL_STREAM_COPY,
        StaticDraw = GL_STATIC_DRAW,
        StaticRead = GL_STATIC_READ,
        StaticCopy = GL_STATIC_COPY,
        DynamicDraw = GL_DYNAMIC_DRAW,
        DynamicRead = GL_DYNAMIC_READ,
        DynamicCopy = GL_DYNAMIC_COPY
    };
    enum Access { ReadOnly = GL_READ_ONLY, WriteOnly = GL_WRITE_ONLY, ReadWrite = GL_READ_WRITE };

    OpenGLBuffer();
    explicit OpenGLBuffer(Type type);
    OpenGLBuffer(const OpenGLBuffer& other);
    OpenGLBuffer& operator=(const OpenGLBuffer& other);
    // The last handle destroys the buffer.
    ~OpenGLBuffer();

    // Generates a buffer in the current context; false without one or when OpenGL gives no name.
    bool CreateBuffer();
    [[nodiscard]] bool IsCreated() const;
    [[nodiscard]] unsigned GetBufferId() const;
    // False when not created or when the current sharing group is not the buffer's.
    bool Bind();
    void Release();
    // Unbinds whatever is bound to the target in the current context.
    static void Release(Type type);
    void Allocate(int size);
    void Allocate(const void* data, int size);
    // -1 when not created.
    [[nodiscard]] int GetSize() const;
    [[nodiscard]] void* Map(Access access);
    // `access` holds glMapBufferRange's bits.
    [[nodiscard]] void* MapRange(int offset, int count, unsigned access);
    bool Unmap();
    void SetUsagePattern(UsagePattern pattern);
    [[nodiscard]] UsagePattern GetUsagePattern() const;
    [[nodiscard]] Type GetType() const;
    // Releases the buffer name (freed on a context of its group) and the function list.
    void Destroy();

private:
    OpenGLBufferPrivate* d;
};

} // namespace LYR
