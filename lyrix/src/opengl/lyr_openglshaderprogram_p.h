#pragma once

// Internal to lyrix and its tests: the private parts of shaders and programs, and the search for
// a source's version directive.

#include "corelib/kernel/lyr_object_p.h"
#include "opengl/lyr_openglcontextcontainer.h"
#include "opengl/lyr_openglfunctionlist.h"
#include "opengl/lyr_openglshaderprogram.h"

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>

namespace LYR {

class OpenGLShaderPrivate : public ObjectPrivate
{
public:
    OpenGLShaderPrivate(OpenGLContextInterface* context, OpenGLShader::ShaderType type);
    ~OpenGLShaderPrivate() override;

    [[nodiscard]] unsigned GetId() const { return m_shaderGuard ? m_shaderGuard->GetId() : 0u; }
    void Create();
    bool Compile();

    std::unique_ptr<OpenGLFunctionList> m_glfuncs;
    GLSharedResourceGuard* m_shaderGuard = nullptr;
    OpenGLShader::ShaderType m_shaderType;
    bool m_compiled = false;
    String m_log;
    bool m_supportsGeometryShaders = false;
    bool m_supportsTessellationShaders = false;
};

class OpenGLShaderProgramPrivate : public ObjectPrivate
{
public:
    OpenGLShaderProgramPrivate();
    ~OpenGLShaderProgramPrivate() override;

    [[nodiscard]] unsigned GetId() const { return m_programGuard ? m_programGuard->GetId() : 0u; }
    [[nodiscard]] bool HasName() const { return GetId() != 0; }
    bool Create();

    // What the emulated state's upload made right after a successful bind left in the program's
    // uniforms, so that an activation under the same state can skip it. Written only by that
    // upload; forgotten on link, on a new name and on any other write to one of its locations
    // through this object. Writes that bypass the object (raw glUniform*) are not seen. Drawing
    // thread only.
    struct UploadRecord {
        bool m_valid = false;
        std::uint64_t m_matrices = 0; // the fill of the derived matrices (DerivedMatrices::m_fill)
        int m_lighting = 0;
        int m_locations[4] = {-1, -1, -1, -1}; // model-view, MV*P, normal matrix, lighting

        [[nodiscard]] bool Covers(int location) const
        {
            return m_valid && location != -1 &&
                   (location == m_locations[0] || location == m_locations[1] || location == m_locations[2] ||
                    location == m_locations[3]);
        }
    };

    // Forgets the record when `location` is one of its locations.
    void ForgetUploadAt(int location)
    {
        if (m_upload.Covers(location))
            m_upload.m_valid = false;
    }

    GLSharedResourceGuard* m_programGuard = nullptr;
    UploadRecord m_upload;
    // Set by the shader activation between its successful bind and its upload: only then is this
    // program known to be the bound one.
    bool m_justBound = false;
    bool m_linked = false;
    bool m_inited = false;
    std::unique_ptr<OpenGLFunctionList> m_glfuncs;
    std::list<OpenGLShader*> m_shaders;
    std::list<OpenGLShader*> m_anonShaders;
};

namespace detail {

// The length of the version directive that opens `source` (with any white space before it and
// the line break after it), or 0. It matches what the expression
// "^\s*#\s*version\s*[0-9].*(\r?\n)?" (ECMAScript) matches, without the expression's recursion,
// which overflows the stack on long lines.
[[nodiscard]] LYR_API std::size_t lyr_VersionDirectiveLength(const char* source, std::size_t length);

} // namespace detail
} // namespace LYR
