#pragma once

// Internal to lyrix and its tests: the emulated matrix stacks and the extension reader.

#include "corelib/lyr_string.h"
#include "opengl/lyr_openglcontextinterface.h"

#include <deque>
#include <map>
#include <memory>
#include <set>

namespace LYR {

class OpenGLContextInterfacePrivate
{
public:
    explicit OpenGLContextInterfacePrivate(OpenGLContextInterface* owner);

    [[nodiscard]] bool IsExistMatrix(unsigned mode) const { return m_stacks.find(mode) != m_stacks.end(); }
    // The stack of the current mode, or null when the mode has none.
    std::deque<MbMatrix3D>* CurrentStack();

    OpenGLContextInterface* m_owner;
    std::map<unsigned, std::unique_ptr<std::deque<MbMatrix3D>>> m_stacks;
    std::deque<bool> m_lighting{false};
    unsigned m_mode = 0;
};

namespace detail {

// The extension names of a context that is current on the calling thread: the old
// glGetString(GL_EXTENSIONS) list on OpenGL ES and desktop before 3.0 (or when it answers), else
// glGetStringi over GL_NUM_EXTENSIONS. Empty when neither answers.
[[nodiscard]] LYR_API std::set<String> lyr_ReadExtensionNames(OpenGLContextInterface* context);

// Whether a shader program is active; the matrix upload needs one.
[[nodiscard]] bool lyr_IsExistActiveShader();
// Writes MV, MV*P and the normal matrix into the active shader's uniforms; fails lyr_Assert
// ("Shader::IsExistActiveShader()") without an active shader.
LYR_API void lyr_UploadMatrices(const MbMatrix3D& modelView, const MbMatrix3D& projection);

} // namespace detail
} // namespace LYR
