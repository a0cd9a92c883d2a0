#pragma once

// Internal to lyrix and its tests: the emulated matrix stacks and the extension reader.

#include "corelib/lyr_string.h"
#include "opengl/lyr_openglcontextinterface.h"

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <set>

namespace LYR {

// MV, MV*P and the normal matrix as uploaded, kept with the two matrices they came from: redrawing
// or re-activating under unchanged matrices then skips the product and the inverse.
struct DerivedMatrices {
    // Refills the floats unless mv and p hold the same bits as last time.
    void Update(const MbMatrix3D& modelView, const MbMatrix3D& projection);

    double m_modelView[16];
    double m_projection[16];
    bool m_valid = false;
    // Unique in the process for each refill: equal fills mean equal floats.
    std::uint64_t m_fill = 0;
    float m_mv[16];
    float m_mvp[16];
    float m_normal[9];
};

class OpenGLContextInterfacePrivate
{
public:
    explicit OpenGLContextInterfacePrivate(OpenGLContextInterface* owner);

    [[nodiscard]] bool IsExistMatrix(unsigned mode) const { return m_stacks.find(mode) != m_stacks.end(); }
    // The stack of the current mode, or null when the mode has none.
    std::deque<MbMatrix3D>* CurrentStack();

    OpenGLContextInterface* m_owner;
    std::map<unsigned, std::unique_ptr<std::deque<MbMatrix3D>>> m_stacks;
    // The two stacks of m_stacks, looked up once (their deques never move).
    std::deque<MbMatrix3D>* m_modelViewStack = nullptr;
    std::deque<MbMatrix3D>* m_projectionStack = nullptr;
    DerivedMatrices m_derived;
    std::deque<bool> m_lighting{false};
    unsigned m_mode = 0;
};

namespace detail {

// GetCurrentContext for lyrix's own per-draw paths: a direct call and a thread-pointer read, where
// the exported one goes through the symbol table and the dynamic TLS lookup.
[[nodiscard]] __attribute__((visibility("hidden"))) OpenGLContextInterface* lyr_CurrentContext();

// The extension names of a context that is current on the calling thread: the old
// glGetString(GL_EXTENSIONS) list on OpenGL ES and desktop before 3.0 (or when it answers), else
// glGetStringi over GL_NUM_EXTENSIONS. Empty when neither answers.
[[nodiscard]] LYR_API std::set<String> lyr_ReadExtensionNames(OpenGLContextInterface* context);

// Whether a shader program is active; the matrix upload needs one.
[[nodiscard]] bool lyr_IsExistActiveShader();
// Writes MV, MV*P and the normal matrix into the active shader's uniforms; fails lyr_Assert
// ("Shader::IsExistActiveShader()") without an active shader.
LYR_API void lyr_UploadMatrices(const MbMatrix3D& modelView, const MbMatrix3D& projection);
// The same upload, reusing and refreshing the derived matrices in cache.
void lyr_UploadMatrices(DerivedMatrices& cache, const MbMatrix3D& modelView, const MbMatrix3D& projection);

} // namespace detail
} // namespace LYR
