#pragma once

// Filling and reading back the buffers of geometries (private).

#include "corelib/kernel/lyr_exception.h"
#include "opengl/lyr_openglbuffer.h"

#include <cstring>
#include <vector>

namespace LYR::detail {

[[noreturn]] inline void lyr_ThrowBind(const char* what)
{
    throw Exception(String(what), 0);
}

// Expects the buffer bound.
template <class T>
void lyr_Fill(OpenGLBuffer& buffer, const std::vector<T>& data)
{
    buffer.Allocate(data.data(), static_cast<int>(data.size() * sizeof(T)));
}

// `count` elements read back from a bound buffer; empty when it cannot be mapped.
template <class T>
std::vector<T> lyr_ReadBack(OpenGLBuffer& buffer, int count)
{
    std::vector<T> data;
    if (count <= 0)
        return data;
    const void* p = buffer.Map(OpenGLBuffer::ReadOnly);
    if (p) {
        data.resize(static_cast<std::size_t>(count));
        std::memcpy(data.data(), p, data.size() * sizeof(T));
        buffer.Unmap();
    }
    return data;
}

} // namespace LYR::detail
