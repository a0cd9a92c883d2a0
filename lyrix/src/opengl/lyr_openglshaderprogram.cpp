/*
 * Compiles, links and binds shader programs through the function table of a GL sharing group.
 * Source text passes through compileSourceCode, which splits off a leading version directive,
 * slips in lines that depend on the context and hands the pieces to the driver. addShader attaches
 * the result to a program and clears m_linked, so that bind() links again before use. Shader and
 * program ids sit in guards that remember their sharing group, which is compared before attaching
 * or binding. A context must be current when a shader is constructed and when addShader first runs
 * on a program.
 */
#include "opengl/lyr_openglshaderprogram.h"
#include "opengl/lyr_openglshaderprogram_p.h"

#include "corelib/kernel/lyr_color.h"
#include "corelib/lyr_global.h"
#include "opengl/lyr_openglcontextinterface.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace LYR {

namespace {

// Turns the three precision qualifiers into nothing, so shader text written for OpenGL ES also
// compiles on desktop GL versions that don't know them.
constexpr char kPrecisionDefines[] = "#define lowp\n#define mediump\n#define highp\n";
constexpr char kIntelVersion[] = "#version 110\n";
constexpr char kLineDirective[] = "#line 2\n";
// "OpenGLShader::Сompile": the C is the Cyrillic Es of the original text, kept in UTF-8.
constexpr char kCompileReport[] = "OpenGLShader::\xD0\xA1ompile(%s): %s";
constexpr char kCompileReportNamed[] = "OpenGLShader::\xD0\xA1ompile(%s)[%s]: %s";

// ECMAScript's \s for narrow text in the C locale.
bool lyr_IsSpace(char c)
{
    // Unlike std::isspace this doesn't depend on the locale, and it takes negative char values,
    // which bytes of UTF-8 text can be.
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Has the signature the guard expects for its callback; Create() hands it over together with the
// id.
void lyr_DeleteShader(OpenGLFunctionList* functions, unsigned id)
{
    functions->glDeleteShader(id);
}

void lyr_DeleteProgram(OpenGLFunctionList* functions, unsigned id)
{
    functions->glDeleteProgram(id);
}

// The driver's text of the current context; "" when there is none.
std::string lyr_CurrentGLString(OpenGLContextInterface* context, GLenum name, bool* isNull = nullptr)
{
    OpenGLFunctionListInterface* functions = context ? context->GetFunctionList() : nullptr;
    const GLubyte* text = functions ? functions->glGetString(name) : nullptr;
    // Tells a missing string from an empty one, which the returned std::string can't do.
    if (isNull)
        *isNull = text == nullptr;
    return text ? std::string(reinterpret_cast<const char*>(text)) : std::string();
}

// A shader's or program's info log or source, read with the length query first.
template <typename LengthQuery, typename TextQuery>
std::string lyr_ReadText(LengthQuery length, TextQuery text)
{
    GLint size = 0;
    length(&size);
    // GL counts the terminating null in the length, so 1 means empty text and 0 means none at all.
    if (size <= 1)
        return std::string();
    std::vector<char> buffer(static_cast<std::size_t>(size) + 1, '\0');
    GLsizei written = 0;
    text(size, &written, buffer.data());
    // The written count leaves out the null: a log of "abc" reports size 4 and written 3. Clamping
    // keeps the string inside the buffer whatever the driver stores there.
    written = std::clamp<GLsizei>(written, 0, size);
    return std::string(buffer.data(), static_cast<std::size_t>(written));
}

// Geometry and tessellation types become GL_FRAGMENT_SHADER when the matching support flag is off.
// Compute has no flag and is passed on as it is.
GLenum lyr_GLShaderType(const OpenGLShaderPrivate& d)
{
    switch (d.m_shaderType) {
    case OpenGLShader::VertexShader:
        return GL_VERTEX_SHADER;
    case OpenGLShader::GeometryShader:
        return d.m_supportsGeometryShaders ? GL_GEOMETRY_SHADER : GL_FRAGMENT_SHADER;
    case OpenGLShader::TessellationControl:
        return d.m_supportsTessellationShaders ? GL_TESS_CONTROL_SHADER : GL_FRAGMENT_SHADER;
    case OpenGLShader::TessellationEvaluation:
        return d.m_supportsTessellationShaders ? GL_TESS_EVALUATION_SHADER : GL_FRAGMENT_SHADER;
    case OpenGLShader::Compute:
        return GL_COMPUTE_SHADER;
    default:
        return GL_FRAGMENT_SHADER;
    }
}

} // namespace

// Returns how many leading bytes belong to the version directive, line end included, or 0 when the
// text doesn't start with one. Only whitespace may come before the '#', so a comment ahead of the
// directive also gives 0. For "#version 120\nvoid" the scan passes '#' at 0, "version" at 1 to 7
// and the digits at 9 to 11, stops at the newline at 12 and returns 13; with a CRLF line end it
// returns 14.
std::size_t detail::lyr_VersionDirectiveLength(const char* source, std::size_t length)
{
    std::size_t i = 0;
    const auto skipSpace = [&] {
        while (i < length && lyr_IsSpace(source[i]))
            ++i;
    };
    skipSpace();
    if (i >= length || source[i] != '#')
        return 0;
    ++i;
    skipSpace();
    static constexpr char kVersion[] = "version";
    constexpr std::size_t kVersionLength = sizeof kVersion - 1;
    // The remaining length is tested first, so memcmp can't read past the end of a short source.
    if (length - i < kVersionLength || std::memcmp(source + i, kVersion, kVersionLength) != 0)
        return 0;
    i += kVersionLength;
    skipSpace();
    // The directive needs a number: "#version" followed by anything but a digit is treated as
    // ordinary text.
    if (i >= length || source[i] < '0' || source[i] > '9')
        return 0;
    while (i < length && source[i] != '\n' && source[i] != '\r')
        ++i;
    // A CRLF line end belongs to the directive, so the fix-ups start a line of their own.
    if (i + 1 < length && source[i] == '\r' && source[i + 1] == '\n')
        i += 2;
    else if (i < length && source[i] == '\n')
        ++i;
    return i;
}

// ---------------------------------------------------------------------------------------------
// OpenGLShader

OpenGLShaderPrivate::OpenGLShaderPrivate(OpenGLContextInterface* context, OpenGLShader::ShaderType type)
    : m_glfuncs(context ? std::make_unique<OpenGLFunctionList>(context) : std::make_unique<OpenGLFunctionList>()),
      m_shaderType(type)
{
    // Only desktop contexts are examined, and only the flag for this shader's own type can be set;
    // lyr_GLShaderType reads it when Create() runs.
    if (context && !context->IsOpenGLES()) {
        const auto version = context->GetFormat().GetVersion();
        // Pairs compare major first, then minor: 3.1 fails the geometry test, while 3.2 and 4.0
        // pass.
        if (type == OpenGLShader::GeometryShader)
            m_supportsGeometryShaders = version >= std::make_pair(3, 2);
        else if (type == OpenGLShader::TessellationControl || type == OpenGLShader::TessellationEvaluation)
            m_supportsTessellationShaders = version >= std::make_pair(4, 0);
    }
}

OpenGLShaderPrivate::~OpenGLShaderPrivate()
{
    if (m_shaderGuard)
        m_shaderGuard->Free();
}

// Makes the GL shader object. An early return leaves m_shaderGuard as it was, and in this class
// only the constructor calls Create(), so a shader made without a current context is not given an
// id later.
void OpenGLShaderPrivate::Create()
{
    OpenGLContextInterface* context = OpenGLContextInterface::GetCurrentContext();
    if (!context || !m_glfuncs->IsBound())
        return;
    const GLuint id = m_glfuncs->glCreateShader(lyr_GLShaderType(*this));
    if (id == 0) {
        Bugcheck::debugger("OpenGLShader: could not Create shader", __FILE__, __LINE__);
        return;
    }
    // The guard is tied to the sharing group, not the single context, because shader ids are valid
    // across the whole group. addShader later compares this group with the program's.
    m_shaderGuard = new GLSharedResourceGuard(context->GetContextContainer(), id, &lyr_DeleteShader);
}

// Compiles whatever source the shader object already holds, so glShaderSource must have run first.
bool OpenGLShaderPrivate::Compile()
{
    const GLuint id = GetId();
    if (id == 0)
        return false;
    OpenGLFunctionList& f = *m_glfuncs;
    f.glCompileShader(id);
    GLint status = 0;
    f.glGetShaderiv(id, GL_COMPILE_STATUS, &status);
    m_compiled = status != 0;
    if (!m_compiled) {
        const std::string log =
            lyr_ReadText([&](GLint* n) { f.glGetShaderiv(id, GL_INFO_LOG_LENGTH, n); },
                         [&](GLint n, GLsizei* w, char* b) { f.glGetShaderInfoLog(id, n, w, b); });
        // Read back from the driver, so the report shows the joined text with the inserted lines,
        // which is what the compiler really saw.
        const std::string source =
            lyr_ReadText([&](GLint* n) { f.glGetShaderiv(id, GL_SHADER_SOURCE_LENGTH, n); },
                         [&](GLint n, GLsizei* w, char* b) { f.glGetShaderSource(id, n, w, b); });
        // The log is stored only on a failed compile; "failed" stands in when the driver gives no
        // text, so log() has something to return.
        m_log = log.empty() ? String("failed") : String(log.c_str(), static_cast<unsigned>(log.size()));
        // The hook takes plain text: the placeholders stay as written.
        Bugcheck::debugger(m_objectName.IsEmpty() ? kCompileReport : kCompileReportNamed, __FILE__, __LINE__);
        if (!source.empty()) {
            Bugcheck::debugger("*** Problematic %s shader source code ***", __FILE__, __LINE__);
            Bugcheck::debugger(source.c_str(), __FILE__, __LINE__);
            Bugcheck::debugger("***", __FILE__, __LINE__);
        }
    }
    return m_compiled;
}

OpenGLShader::OpenGLShader(ShaderType type, Object* parent)
    : Object(*new OpenGLShaderPrivate(OpenGLContextInterface::GetCurrentContext(), type), parent)
{
    // The GL object is made during construction, so the right context has to be current by now.
    lyr_d().Create();
}

OpenGLShader::~OpenGLShader() = default;

OpenGLShaderPrivate& OpenGLShader::lyr_d()
{
    // The cast is unchecked; it holds because the constructor gives Object an OpenGLShaderPrivate.
    return static_cast<OpenGLShaderPrivate&>(Object::lyr_d());
}

const OpenGLShaderPrivate& OpenGLShader::lyr_d() const
{
    return static_cast<const OpenGLShaderPrivate&>(Object::lyr_d());
}

bool OpenGLShader::compileSourceCode(const char* source)
{
    OpenGLShaderPrivate& d = lyr_d();
    const GLuint id = d.GetId();
    if (id == 0 || !source)
        return false;
    OpenGLContextInterface* context = OpenGLContextInterface::GetCurrentContext();
    if (!context)
        return false; // the fix-ups need to ask the driver
    const std::size_t length = std::strlen(source);
    const std::size_t split = detail::lyr_VersionDirectiveLength(source, length);
    const RenderingAreaFormat format = context->GetFormat();

    std::vector<const GLchar*> pieces;
    std::vector<GLint> lengths;
    // Each piece carries its own length, because the directive and the remainder are slices of one
    // string and the directive slice has no null at its end.
    const auto add = [&](const char* text, std::size_t size) {
        pieces.push_back(text);
        lengths.push_back(static_cast<GLint>(size));
    };
    // GLSL wants the version directive ahead of everything but comments and whitespace, so it goes
    // in before any inserted text.
    if (split > 0) {
        add(source, split);
    } else if (format.GetProfile() == RenderingAreaFormat::ProfileCompatibility &&
               lyr_CurrentGLString(context, GL_VENDOR) == "Intel") {
        add(kIntelVersion, sizeof kIntelVersion - 1);
    }
    // Skipped for ES contexts, where the precision qualifiers carry meaning and must stay.
    if (format.GetRenderableType() == RenderingAreaFormat::RenderableOpenGL)
        add(kPrecisionDefines, sizeof kPrecisionDefines - 1);
    bool versionIsNull = false;
    const std::string version = lyr_CurrentGLString(context, GL_VERSION, &versionIsNull);
    // Resets the compiler's line count after the inserted text, so the defines don't push up the
    // line numbers in its messages. Drivers whose version string contains "2.1 Mesa 8" don't get
    // the directive.
    if (versionIsNull || version.find("2.1 Mesa 8") == std::string::npos)
        add(kLineDirective, sizeof kLineDirective - 1);
    add(source + split, length - split);

    d.m_glfuncs->glShaderSource(id, static_cast<GLsizei>(pieces.size()), pieces.data(), lengths.data());
    return d.Compile();
}

bool OpenGLShader::compileSourceCode(const String& source)
{
    // A String without a buffer is compiled as empty source, whereas a null char pointer is
    // refused.
    return compileSourceCode(source.c_str() ? source.c_str() : "");
}

bool OpenGLShader::compileSourceFile(std::istream& in)
{
    std::string text;
    char buffer[256];
    while (in.good()) {
        in.read(buffer, sizeof buffer);
        // The last short read puts the stream in a failed state but still delivers bytes, so
        // gcount() decides and not the stream's state. A stream of 600 bytes arrives as 256, 256
        // and 88.
        const std::streamsize got = in.gcount();
        if (got <= 0)
            break;
        text.append(buffer, static_cast<std::size_t>(got));
    }
    // Passed on as a C string, so the text ends at the first null byte. A stream that can't be
    // read from the start leads to compiling empty source.
    return compileSourceCode(text.c_str());
}

// Returns the driver's copy, which includes the lines compileSourceCode put in, so it can differ
// from the text the caller passed.
String OpenGLShader::sourceCode() const
{
    const OpenGLShaderPrivate& d = lyr_d();
    const GLuint id = d.GetId();
    if (id == 0)
        return String();
    OpenGLFunctionList& f = *d.m_glfuncs;
    GLint size = 0;
    f.glGetShaderiv(id, GL_SHADER_SOURCE_LENGTH, &size);
    if (size < 1)
        return String();
    std::vector<char> buffer(static_cast<std::size_t>(size) + 1, '\0');
    GLsizei written = 0;
    f.glGetShaderSource(id, size, &written, buffer.data());
    written = std::clamp<GLsizei>(written, 0, size);
    return String(buffer.data(), static_cast<unsigned>(written));
}

bool OpenGLShader::isCompiled() const
{
    return lyr_d().m_compiled;
}

String OpenGLShader::log() const
{
    return lyr_d().m_log;
}

OpenGLShader::ShaderType OpenGLShader::GetShaderType() const
{
    return lyr_d().m_shaderType;
}

unsigned OpenGLShader::GetShaderId() const
{
    return lyr_d().GetId();
}

LYR_OBJECT_IMPL(OpenGLShader)

// ---------------------------------------------------------------------------------------------
// OpenGLShaderProgram

OpenGLShaderProgramPrivate::OpenGLShaderProgramPrivate() : m_glfuncs(std::make_unique<OpenGLFunctionList>()) {}

// The guard is let go through Free(), and the lists are only emptied: no shader is deleted here.
OpenGLShaderProgramPrivate::~OpenGLShaderProgramPrivate()
{
    if (m_programGuard)
        m_programGuard->Free();
    m_programGuard = nullptr;
    m_shaders.clear();
    m_anonShaders.clear();
}

bool OpenGLShaderProgramPrivate::Create()
{
    // One attempt only; a failed one keeps failing.
    if (HasName() || m_inited)
        return HasName();
    // Set before the context test, so a call without a current context uses up the one attempt.
    m_inited = true;
    OpenGLContextInterface* context = OpenGLContextInterface::GetCurrentContext();
    if (!context)
        return false;
    // The constructor leaves the list unbound, so it must be bound here, before the first gl call
    // and after the context test, since binding asserts that a context is current.
    m_glfuncs->InitGLFunctionList();
    const GLuint id = m_glfuncs->glCreateProgram();
    if (id == 0) {
        Bugcheck::debugger("OpenGLShaderProgram: could not Create shader program", __FILE__, __LINE__);
        return false;
    }
    if (m_programGuard)
        m_programGuard->Free();
    m_upload = UploadRecord();
    m_programGuard = new GLSharedResourceGuard(context->GetContextContainer(), id, &lyr_DeleteProgram);
    return true;
}

OpenGLShaderProgram::OpenGLShaderProgram(Object* parent) : Object(*new OpenGLShaderProgramPrivate(), parent) {}

OpenGLShaderProgram::~OpenGLShaderProgram() = default;

OpenGLShaderProgramPrivate& OpenGLShaderProgram::lyr_d()
{
    return static_cast<OpenGLShaderProgramPrivate&>(Object::lyr_d());
}

const OpenGLShaderProgramPrivate& OpenGLShaderProgram::lyr_d() const
{
    return static_cast<const OpenGLShaderProgramPrivate&>(Object::lyr_d());
}

bool OpenGLShaderProgram::addShader(OpenGLShader* shader)
{
    OpenGLShaderProgramPrivate& d = lyr_d();
    if (!d.Create())
        return false;
    // Adding the same shader twice succeeds without a second glAttachShader, which GL would answer
    // with an error.
    if (std::find(d.m_shaders.begin(), d.m_shaders.end(), shader) != d.m_shaders.end())
        return true;
    if (!d.HasName() || !shader || shader->GetShaderId() == 0)
        return false;
    // An id means something only inside its own sharing group; in another group the same number
    // could name a different object.
    if (d.m_programGuard->GetContextContainer() != shader->lyr_d().m_shaderGuard->GetContextContainer()) {
        Bugcheck::debugger(
            "OpenGLShaderProgram::addShader: Program and shader are not associated with same context.", __FILE__,
            __LINE__);
        return false;
    }
    d.m_glfuncs->glAttachShader(d.GetId(), shader->GetShaderId());
    // An attached shader takes effect only at the next link, so clearing the flag makes bind()
    // link again.
    d.m_linked = false;
    d.m_shaders.push_back(shader);
    return true;
}

bool OpenGLShaderProgram::addShaderFromSourceCode(OpenGLShader::ShaderType type, const char* source)
{
    OpenGLShaderProgramPrivate& d = lyr_d();
    if (!d.Create())
        return false;
    // The program is the parent of the shader, which also goes into m_anonShaders so that
    // removeAllShaders knows it may delete it. Shaders passed to addShader by a caller are not in
    // that list.
    auto* shader = new OpenGLShader(type, this);
    if (!shader->compileSourceCode(source)) {
        // The compile log goes away with the shader; a caller who needs it has to compile an
        // OpenGLShader separately and use addShader.
        delete shader;
        return false;
    }
    d.m_anonShaders.push_back(shader);
    return addShader(shader);
}

void OpenGLShaderProgram::removeAllShaders()
{
    OpenGLShaderProgramPrivate& d = lyr_d();
    // Detaching needs the shader ids, so this loop has to finish before the anonymous shaders,
    // which are in both lists, are deleted below.
    for (OpenGLShader* shader : d.m_shaders) {
        if (d.HasName() && shader && shader->lyr_d().m_shaderGuard)
            d.m_glfuncs->glDetachShader(d.GetId(), shader->GetShaderId());
    }
    for (OpenGLShader* shader : d.m_anonShaders)
        delete shader;
    d.m_shaders.clear();
    d.m_anonShaders.clear();
    d.m_linked = false;
}

// Doesn't create the program: without an id from an earlier Create() it returns false.
bool OpenGLShaderProgram::link()
{
    OpenGLShaderProgramPrivate& d = lyr_d();
    const GLuint id = d.GetId();
    if (id == 0)
        return false;
    OpenGLFunctionList& f = *d.m_glfuncs;
    GLint status = 0;
    // Linking resets the uniforms.
    d.m_upload = OpenGLShaderProgramPrivate::UploadRecord();
    if (d.m_shaders.empty()) {
        // Shaders supplied some other way: it may be linked already.
        f.glGetProgramiv(id, GL_LINK_STATUS, &status);
        d.m_linked = status != 0;
        // Returning here keeps a program that was linked from outside as it is; if it isn't linked
        // yet, control falls through to a normal link.
        if (d.m_linked)
            return true;
    }
    f.glLinkProgram(id);
    f.glGetProgramiv(id, GL_LINK_STATUS, &status);
    d.m_linked = status != 0;
    const std::string log = lyr_ReadText([&](GLint* n) { f.glGetProgramiv(id, GL_INFO_LOG_LENGTH, n); },
                                         [&](GLint n, GLsizei* w, char* b) { f.glGetProgramInfoLog(id, n, w, b); });
    if (!log.empty() && !d.m_linked) {
        Bugcheck::debugger(d.m_objectName.IsEmpty() ? "OpenGLShader::link: %ls" : "OpenGLShader::link[%ls]: %ls",
                           __FILE__, __LINE__);
    }
    return d.m_linked;
}

bool OpenGLShaderProgram::isLinked() const
{
    return lyr_d().m_linked;
}

bool OpenGLShaderProgram::bind()
{
    OpenGLShaderProgramPrivate& d = lyr_d();
    const GLuint id = d.GetId();
    if (id == 0)
        return false;
    // Links on demand, so a caller may go straight from addShader to bind(). A failed link leaves
    // m_linked false, and the next bind() tries again.
    if (!d.m_linked && !link())
        return false;
    if (d.m_programGuard->GetContextContainer() != OpenGLContextContainer::GetCurrentContextContainer()) {
        Bugcheck::debugger("OpenGLShaderProgram::bind: program is not valid in the current context.", __FILE__,
                           __LINE__);
        return false;
    }
    d.m_glfuncs->glUseProgram(id);
    return true;
}

void OpenGLShaderProgram::release()
{
    OpenGLShaderProgramPrivate& d = lyr_d();
    // A wrong group is only reported here, not refused as in bind(); glUseProgram(0) names no
    // program and still runs.
    if (d.m_programGuard &&
        d.m_programGuard->GetContextContainer() != OpenGLContextContainer::GetCurrentContextContainer()) {
        Bugcheck::debugger("OpenGLShaderProgram::release: program is not valid in the current context.", __FILE__,
                           __LINE__);
    }
    // The list stays unbound until Create() binds it, and calling through an unbound list would
    // follow a null table.
    if (d.m_glfuncs->IsBound())
        d.m_glfuncs->glUseProgram(0);
}

unsigned OpenGLShaderProgram::GetProgramId() const
{
    return lyr_d().GetId();
}

// Needs a linked program. Both an unmet condition and a name GL doesn't know give -1, but only the
// first is reported.
int OpenGLShaderProgram::GetAttribLocation(const char* name) const
{
    const OpenGLShaderProgramPrivate& d = lyr_d();
    if (d.m_linked && d.HasName() && name)
        return d.m_glfuncs->glGetAttribLocation(d.GetId(), name);
    Bugcheck::debugger("OpenGLShaderProgram::GetAttribLocation(", __FILE__, __LINE__);
    return -1;
}

int OpenGLShaderProgram::uniformLocation(const char* name) const
{
    const OpenGLShaderProgramPrivate& d = lyr_d();
    if (d.m_linked && d.HasName() && name)
        return d.m_glfuncs->glGetUniformLocation(d.GetId(), name);
    // Silent, unlike GetAttribLocation; the setters that take a name treat -1 as nothing to write.
    return -1;
}

int OpenGLShaderProgram::uniformLocation(const String& name) const
{
    return uniformLocation(name.c_str() ? name.c_str() : "");
}

// As in all the setters, glUniform writes to the program in use, not to the one this object holds,
// so bind() must come first. ForgetUploadAt runs before the test for -1 in each of them.
void OpenGLShaderProgram::setUniformValue(int location, int value)
{
    OpenGLShaderProgramPrivate& d = lyr_d();
    d.ForgetUploadAt(location);
    if (location != -1)
        d.m_glfuncs->glUniform1i(location, value);
}

void OpenGLShaderProgram::setUniformValue(int location, const float (&value)[9])
{
    OpenGLShaderProgramPrivate& d = lyr_d();
    d.ForgetUploadAt(location);
    // GL_FALSE means the values are taken column by column: value[3] is the top of the second
    // column.
    if (location != -1)
        d.m_glfuncs->glUniformMatrix3fv(location, 1, GL_FALSE, value);
}

void OpenGLShaderProgram::setUniformValue(int location, const float (&value)[16])
{
    OpenGLShaderProgramPrivate& d = lyr_d();
    d.ForgetUploadAt(location);
    // Also column by column, so a translation sits in value[12], value[13] and value[14].
    if (location != -1)
        d.m_glfuncs->glUniformMatrix4fv(location, 1, GL_FALSE, value);
}

void OpenGLShaderProgram::setUniformValue(const char* name, const Color& color)
{
    const int location = uniformLocation(name);
    lyr_d().ForgetUploadAt(location);
    if (location == -1)
        return;
    // Sent as red, green, blue, alpha for a vec4; the colour isn't multiplied by alpha here.
    const GLfloat values[4] = {static_cast<GLfloat>(color.GetRedF()), static_cast<GLfloat>(color.GetGreenF()),
                               static_cast<GLfloat>(color.GetBlueF()), static_cast<GLfloat>(color.GetAlphaF())};
    lyr_d().m_glfuncs->glUniform4fv(location, 1, values);
}

// The C++ type of the argument picks the GL call: 1 ends in glUniform1i and 1.0f in glUniform1fv.
// GL rejects the integer call on a float uniform, while samplers need it.
void OpenGLShaderProgram::setUniformValue(const char* name, int value)
{
    const int location = uniformLocation(name);
    lyr_d().ForgetUploadAt(location);
    // uniformLocation gives -1 for an unlinked program, so past this test the function list is
    // already bound.
    if (location != -1)
        lyr_d().m_glfuncs->glUniform1i(location, value);
}

void OpenGLShaderProgram::setUniformValue(const char* name, float value)
{
    const int location = uniformLocation(name);
    lyr_d().ForgetUploadAt(location);
    if (location != -1)
        lyr_d().m_glfuncs->glUniform1fv(location, 1, &value);
}

void OpenGLShaderProgram::setUniformValue(const char* name, float x, float y)
{
    const int location = uniformLocation(name);
    lyr_d().ForgetUploadAt(location);
    if (location == -1)
        return;
    const GLfloat values[2] = {x, y};
    lyr_d().m_glfuncs->glUniform2fv(location, 1, values);
}

LYR_OBJECT_IMPL(OpenGLShaderProgram)

} // namespace LYR
