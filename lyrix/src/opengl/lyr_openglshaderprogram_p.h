#pragma once

// Internal to lyrix and its tests: the private parts of shaders and programs, and the search for
// a source's version directive.

#include "corelib/kernel/lyr_object_p.h"
#include "opengl/lyr_openglcontextcontainer.h"
#include "opengl/lyr_openglfunctionlist.h"
#include "opengl/lyr_openglshaderprogram.h"

#include <cstddef>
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

    GLSharedResourceGuard* m_programGuard = nullptr;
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
