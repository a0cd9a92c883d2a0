#pragma once

// GLSL shader objects and the programs linked from them. Their OpenGL names live in shared
// resources of the sharing group they were made in, so they are deleted on whichever context of
// the group is current. Both are used on the thread whose context is current.

#include "corelib/kernel/lyr_object.h"
#include "corelib/lyr_export.h"
#include "corelib/lyr_string.h"

#include <istream>

namespace LYR {

class Color;
class OpenGLShaderPrivate;
class OpenGLShaderProgramPrivate;

class LYR_API OpenGLShader : public Object
{
    LYR_OBJECT(OpenGLShader, Object)

public:
    // Bits; any other value (and a stage the context cannot run) makes a fragment shader.
    enum ShaderTypeBit {
        VertexShader = 0x0001,
        FragmentShader = 0x0002,
        GeometryShader = 0x0004,
        TessellationControl = 0x0008,
        TessellationEvaluation = 0x0010,
        Compute = 0x0020
    };
    using ShaderType = int;

    // Made in the current context's sharing group; without a current context the shader has no
    // name and never compiles.
    explicit OpenGLShader(ShaderType type, Object* parent = nullptr);
    ~OpenGLShader() override;

    // Keeps the source's version directive first and adds the driver's fix-ups after it (precision
    // defines on desktop OpenGL, a line directive). Needs a current context.
    bool compileSourceCode(const char* source);
    bool compileSourceCode(const String& source);
    // Reads the stream until it ends or fails and compiles what it read.
    bool compileSourceFile(std::istream& in);

    // The source text OpenGL holds (with the fix-ups); empty without a name.
    [[nodiscard]] String sourceCode() const;
    [[nodiscard]] bool isCompiled() const;
    // The info log of the last failed compilation ("failed" when the driver gave none).
    [[nodiscard]] String log() const;
    [[nodiscard]] ShaderType GetShaderType() const;
    // The OpenGL name, 0 when there is none.
    [[nodiscard]] unsigned GetShaderId() const;

    OpenGLShaderPrivate& lyr_d();
    const OpenGLShaderPrivate& lyr_d() const;

private:
    friend class OpenGLShaderProgram;
};

class LYR_API OpenGLShaderProgram : public Object
{
    LYR_OBJECT(OpenGLShaderProgram, Object)

public:
    // Touches no OpenGL: the program is made by the first addShader.
    explicit OpenGLShaderProgram(Object* parent = nullptr);
    // Deletes the shaders it made from source; shaders added with addShader stay as they are.
    ~OpenGLShaderProgram() override;

    // Attaches a shader of the program's sharing group (once; a second call answers true).
    bool addShader(OpenGLShader* shader);
    // Compiles a new shader owned by the program and attaches it; false when it does not compile.
    bool addShaderFromSourceCode(OpenGLShader::ShaderType type, const char* source);
    void removeAllShaders();

    virtual bool link();
    [[nodiscard]] bool isLinked() const;
    // Links first when needed; false when that fails or the current context is of another group.
    bool bind();
    void release();
    // The OpenGL name, 0 when there is none.
    [[nodiscard]] unsigned GetProgramId() const;

    // -1 when the program is not linked or does not use the name. Asked of OpenGL on every call.
    [[nodiscard]] int GetAttribLocation(const char* name) const;
    [[nodiscard]] int uniformLocation(const char* name) const;
    [[nodiscard]] int uniformLocation(const String& name) const;

    // Each does nothing for location -1. The program must be bound.
    void setUniformValue(int location, int value);
    void setUniformValue(int location, const float (&value)[9]);
    void setUniformValue(int location, const float (&value)[16]);
    void setUniformValue(const char* name, const Color& color);
    void setUniformValue(const char* name, int value);
    void setUniformValue(const char* name, float value);
    void setUniformValue(const char* name, float x, float y);

    OpenGLShaderProgramPrivate& lyr_d();
    const OpenGLShaderProgramPrivate& lyr_d() const;
};

} // namespace LYR
