// Shaders and programs on Mesa: the source fix-ups read back from OpenGL (also through a context
// that reports other driver texts), compilation reports, and the program's attach, link, bind
// and uniform rules.

#include "fake_context.h"
#include "gltest_fixture.h"

#include "opengl/lyr_openglshaderprogram.h"
#include "opengl/lyr_openglshaderprogram_p.h"

#include <gmock/gmock.h>

#include <cstring>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <streambuf>
#include <string>

namespace {

using LYR::OpenGLShader;
using LYR::OpenGLShaderProgram;
using lyr_test::GLTest;

// Empty defines that make the precision qualifiers vanish on desktop OpenGL. The expected texts
// below place them straight after the version directive, or at the very front when no directive is
// found.
constexpr char kDefines[] = "#define lowp\n#define mediump\n#define highp\n";
// Relies on a directive that OpenGL accepts: it declares its own fragment output, which the
// default GLSL version does not allow.
constexpr char kBody330[] = "out vec4 colour;\nvoid main() { colour = vec4(1.0); }\n";
constexpr char kVertex[] = "void main() { gl_Position = gl_Vertex; }\n";
constexpr char kFragment[] = "uniform vec4 tint;\nvoid main() { gl_FragColor = tint; }\n";

class ShaderProgramTest : public GLTest
{
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        // A compatibility context is needed because kVertex and kFragment use the old built-ins
        // gl_Vertex and gl_FragColor.
        m_context = MakeCurrentContext(lyr_test::lyr_CompatibilityFormat());
    }

    // Tests that switch contexts make this one current again before they end, so that their
    // shaders and programs are destroyed with it current.
    std::unique_ptr<lyr_test::ContextOnArea> m_context;
};

// A null c_str() becomes an empty string. The length is passed along, so a text with embedded
// zeros would be compared whole.
std::string lyr_Text(const LYR::String& s)
{
    return s.c_str() ? std::string(s.c_str(), s.Length()) : std::string();
}

// The directive scanner against the expression it stands for (with the CRLF mend).
TEST(VersionDirective, MatchesTheExpressionOnATableOfSources)
{
    // \s also crosses line ends, so "#\nversion\n110\nrest" matches 14 characters, up to "rest". A
    // dot stops at \r as well as \n, so the optional \r? is what lets a CRLF ending be counted:
    // "#version 330\r\n" gives 14, while a lone \r leaves 12.
    static const std::regex expression(R"(^\s*#\s*version\s*[0-9].*(\r?\n)?)");
    const char* const sources[] = {
        "#version 330\nvoid main(){}",
        "\n  #version 330\nbody",
        "// comment\n#version 330\n",
        "#version 330\r\nbody",
        "#version 330\rbody",
        "  #  version  120",
        "#\nversion\n110\nrest",
        "#version core\n",
        "#versio 330\n",
        "#version330 core\n",
        "void main(){}",
        "",
        "   \n\t",
        "#",
    };
    for (const char* source : sources) {
        std::cmatch match;
        // The match begins at the start of the text and includes leading white space, so its
        // length is also the offset where the rest of the source begins. No match counts as 0.
        const std::size_t expected = std::regex_search(source, match, expression) ? match.length(0) : 0;
        EXPECT_EQ(LYR::detail::lyr_VersionDirectiveLength(source, std::strlen(source)), expected)
            << '"' << source << '"';
    }
}

TEST(VersionDirective, AMegabyteLineIsScannedWithoutRecursion)
{
    // A backtracking matcher that recurses for each character could exhaust the stack on a line
    // this long, which is why a hand-written scanner is held to the same results.
    std::string source = "#version 330 ";
    source.append(1 << 20, 'x');
    source += "\nrest";
    // The four characters left out are "rest": the newline belongs to the directive, giving 13 +
    // 1048576 + 1 characters.
    EXPECT_EQ(LYR::detail::lyr_VersionDirectiveLength(source.data(), source.size()), source.size() - 4);
    // White space alone makes the scanner run to the end without meeting a '#'. It must then
    // answer 0, not the number of blanks it skipped.
    const std::string spaces(1 << 20, ' ');
    EXPECT_EQ(LYR::detail::lyr_VersionDirectiveLength(spaces.data(), spaces.size()), 0u);
}

struct SourceRow {
    const char* m_name;
    std::string m_source;
    std::string m_expected; // what OpenGL holds afterwards
    // The answer expected from both compileSourceCode() and isCompiled().
    bool m_compiles;
};

TEST_F(ShaderProgramTest, SourcePiecesReadBackFromOpenGL)
{
    const std::string body = kBody330;
    // In the comment-first row the scanner finds nothing, so the defines go in front and the
    // source's own #version ends up after other code, where GLSL rejects it. In the CRLF row both
    // end characters stay with the directive, so the defines start on a line of their own.
    const SourceRow rows[] = {
        {"directive first", "#version 330\n" + body, "#version 330\n" + std::string(kDefines) + "#line 2\n" + body,
         true},
        {"blank lines before the directive", "\n  #version 330\n" + body,
         "\n  #version 330\n" + std::string(kDefines) + "#line 2\n" + body, true},
        {"comment first: no directive found", "// c\n#version 330\n" + body,
         std::string(kDefines) + "#line 2\n// c\n#version 330\n" + body, false},
        {"CRLF directive line", "#version 330\r\n" + body,
         "#version 330\r\n" + std::string(kDefines) + "#line 2\n" + body, true},
        {"no directive", kFragment, std::string(kDefines) + "#line 2\n" + kFragment, true},
    };
    for (const SourceRow& row : rows) {
        SCOPED_TRACE(row.m_name);
        lyr_test::DebuggerCapture capture;
        OpenGLShader shader(OpenGLShader::FragmentShader);
        ASSERT_NE(shader.GetShaderId(), 0u);
        EXPECT_EQ(shader.compileSourceCode(row.m_source.c_str()), row.m_compiles) << lyr_Text(shader.log());
        EXPECT_EQ(shader.isCompiled(), row.m_compiles);
        // Checked for the failing row too: OpenGL keeps the text it was given even when
        // compilation fails.
        EXPECT_EQ(lyr_Text(shader.sourceCode()), row.m_expected);
    }
}

// glGetString answers the texts a test sets; everything else comes from the real context.
const char* g_fakeVendor = nullptr;
// Null, here as for the vendor, lets the driver's own text through.
const char* g_fakeVersion = nullptr;
using PfnGetString = const GLubyte*(APIENTRY*)(GLenum);
// Set by the constructor of DriverTextContext; it has to be filled before lyr_FakeGetString() is
// asked for a text that no test has set.
PfnGetString g_driverGetString = nullptr;

// OpenGL entry points are plain function pointers with no room for an object, so the chosen texts
// travel through globals.
const GLubyte* APIENTRY lyr_FakeGetString(GLenum name)
{
    if (name == GL_VENDOR && g_fakeVendor)
        return reinterpret_cast<const GLubyte*>(g_fakeVendor);
    if (name == GL_VERSION && g_fakeVersion)
        return reinterpret_cast<const GLubyte*>(g_fakeVersion);
    return g_driverGetString(name);
}

// A context of its own group over the real, current driver, reporting chosen driver texts.
class DriverTextContext : public lyr_test::FakeContext
{
public:
    // The real context must not be null and must outlive this object, which keeps a bare pointer
    // to it and forwards every lookup but one.
    explicit DriverTextContext(LYR::OpenGLContextInterface* real) : m_real(real)
    {
        g_driverGetString = reinterpret_cast<PfnGetString>(real->GetProcAddress("glGetString"));
    }
    // With a single function replaced, shaders are still created, compiled and read back by the
    // real driver; only what it says about itself changes.
    LYR::GLFunctionPointer GetProcAddress(const std::string& name) const override
    {
        if (name == "glGetString")
            return reinterpret_cast<LYR::GLFunctionPointer>(&lyr_FakeGetString);
        return m_real->GetProcAddress(name);
    }

private:
    LYR::OpenGLContextInterface* m_real;
};

// One set of driver circumstances with the source handed in and the text OpenGL should then hold.
struct DriverRow {
    const char* m_name;
    LYR::RenderingAreaFormat::RenderableType m_type;
    LYR::RenderingAreaFormat::OpenGLContextProfile m_profile;
    const char* m_vendor;
    const char* m_version;
    std::string m_source;
    std::string m_expected;
};

TEST_F(ShaderProgramTest, SourcePiecesFollowTheDriverTexts)
{
    using F = LYR::RenderingAreaFormat;
    const std::string noDirective = kFragment;
    const std::string directive = "#version 120\n";
    // Version 110 is added when three things hold together: the vendor is exactly "Intel", the
    // profile is compatibility, and the source has no directive. The next three rows each break
    // one of them. The last two rows drop one piece each: the defines on OpenGL ES, the line
    // directive on the old Mesa.
    const DriverRow rows[] = {
        {"Intel on a compatibility context gets version 110", F::RenderableOpenGL, F::ProfileCompatibility, "Intel",
         "4.5 (Compatibility Profile) Mesa 22.3.6", noDirective,
         "#version 110\n" + std::string(kDefines) + "#line 2\n" + noDirective},
        {"a vendor text only beginning with Intel does not", F::RenderableOpenGL, F::ProfileCompatibility,
         "Intel Open Source Technology Center", "4.5 Mesa", noDirective,
         std::string(kDefines) + "#line 2\n" + noDirective},
        {"Intel on a core context does not", F::RenderableOpenGL, F::ProfileCore, "Intel", "4.5 Mesa", noDirective,
         std::string(kDefines) + "#line 2\n" + noDirective},
        {"Intel with a directive keeps it", F::RenderableOpenGL, F::ProfileCompatibility, "Intel", "4.5 Mesa",
         directive + noDirective, directive + kDefines + "#line 2\n" + noDirective},
        {"no defines on OpenGL ES", F::RenderableOpenGLES, F::ProfileNone, "Mesa", "OpenGL ES 3.2 Mesa 22.3.6",
         directive + noDirective, directive + "#line 2\n" + noDirective},
        {"no line directive on Mesa 8's 2.1", F::RenderableOpenGL, F::ProfileCompatibility, "Mesa",
         "2.1 Mesa 8.0.4", directive + noDirective, directive + kDefines + noDirective},
    };
    for (const DriverRow& row : rows) {
        SCOPED_TRACE(row.m_name);
        // A new fake for each row, in a group of its own, keeps what was learned from one row's
        // driver texts from serving the next.
        DriverTextContext fake(m_context->m_context.get());
        fake.m_format.SetRenderableType(row.m_type);
        fake.m_format.SetProfile(row.m_profile);
        // The same for every row, even the one whose text says 2.1, so the missing line directive
        // there must come from the version text and not from the format.
        fake.m_format.SetVersion(4, 5);
        // Both texts are in place before the context becomes current, so whatever is read from
        // then on sees them.
        g_fakeVendor = row.m_vendor;
        g_fakeVersion = row.m_version;
        fake.MakeCurrent();
        {
            // The inner block destroys the shader while the context it was made in is still
            // current.
            OpenGLShader shader(OpenGLShader::FragmentShader);
            // The result is ignored, since this test is about the text and not about whether the
            // real driver accepts it.
            shader.compileSourceCode(row.m_source.c_str());
            EXPECT_EQ(lyr_Text(shader.sourceCode()), row.m_expected);
        }
        fake.DoneCurrent();
        // Left set, these would also answer in later tests that use a DriverTextContext without
        // choosing texts, such as the geometry shader one.
        g_fakeVendor = g_fakeVersion = nullptr;
        ASSERT_TRUE(m_context->MakeCurrent());
    }
}

TEST_F(ShaderProgramTest, AGeometryShaderBelowVersion32IsAFragmentShader)
{
    DriverTextContext fake(m_context->m_context.get());
    fake.m_format = lyr_test::lyr_CompatibilityFormat();
    fake.m_format.SetVersion(3, 1);
    fake.MakeCurrent();
    // Starts at 0, which is no shader type, so a query that writes nothing fails the comparison.
    GLint type31 = 0;
    {
        OpenGLShader shader(OpenGLShader::GeometryShader);
        lyr_test::lyr_CurrentFunctions()->glGetShaderiv(shader.GetShaderId(), GL_SHADER_TYPE, &type31);
    }
    // Raised on the same current context, so the version has to be read afresh for each new
    // shader.
    fake.m_format.SetVersion(3, 2);
    GLint type32 = 0;
    {
        OpenGLShader shader(OpenGLShader::GeometryShader);
        lyr_test::lyr_CurrentFunctions()->glGetShaderiv(shader.GetShaderId(), GL_SHADER_TYPE, &type32);
    }
    fake.DoneCurrent();
    ASSERT_TRUE(m_context->MakeCurrent());
    EXPECT_EQ(type31, GL_FRAGMENT_SHADER);
    EXPECT_EQ(type32, GL_GEOMETRY_SHADER);
}

TEST_F(ShaderProgramTest, ACompileFailureIsReportedWithItsPlaceholdersAndTheSource)
{
    lyr_test::DebuggerCapture capture;
    OpenGLShader shader(OpenGLShader::FragmentShader);
    EXPECT_FALSE(shader.compileSourceCode("void main() { undeclared = 1; }"));
    EXPECT_FALSE(shader.isCompiled());
    EXPECT_FALSE(lyr_Text(shader.log()).empty());
    EXPECT_NE(lyr_Text(shader.log()), "failed");
    const auto messages = capture.Messages();
    // The capture sees the format strings with their placeholders unfilled. The two escaped bytes
    // are the UTF-8 form of a Cyrillic letter that looks like a Latin C; a plain C typed here
    // would not match.
    EXPECT_THAT(messages, ::testing::Contains(::testing::HasSubstr("OpenGLShader::\xD0\xA1ompile(%s): %s")));
    EXPECT_THAT(messages, ::testing::Contains(::testing::HasSubstr("*** Problematic %s shader source code ***")));
    EXPECT_THAT(messages, ::testing::Contains(::testing::HasSubstr("undeclared = 1")));

    lyr_test::DebuggerCapture named;
    // A named object adds its name in brackets to the report, as the last expectation checks.
    shader.SetObjectName("flat");
    EXPECT_FALSE(shader.compileSourceCode("void main() { undeclared = 1; }"));
    EXPECT_THAT(named.Messages(),
                ::testing::Contains(::testing::HasSubstr("OpenGLShader::\xD0\xA1ompile(%s)[%s]: %s")));
}

// Hands out `m_good` bytes, then fails the stream.
class FailingBuffer : public std::streambuf
{
public:
    // The text must not be empty, because underflow() reads its first character without looking at
    // the size.
    explicit FailingBuffer(std::string good) : m_good(std::move(good)) {}

protected:
    // Called when the characters handed out are used up: the first call offers the whole text, the
    // second throws. std::istream catches that and sets its bad bit instead of passing the
    // exception on.
    int_type underflow() override
    {
        if (m_done)
            throw std::runtime_error("disk gone");
        m_done = true;
        setg(m_good.data(), m_good.data(), m_good.data() + m_good.size());
        return traits_type::to_int_type(m_good[0]);
    }

private:
    std::string m_good;
    bool m_done = false;
};

TEST_F(ShaderProgramTest, StreamsThatEndOrFailCompileWhatWasRead)
{
    const std::string prefix = std::string(kDefines) + "#line 2\n";
    {
        std::istringstream empty;
        // Reading from the empty stream sets its end flag beforehand, so the shader gets a stream
        // that has already ended and compiles the fix-ups alone.
        empty.get();
        ASSERT_TRUE(empty.eof());
        OpenGLShader shader(OpenGLShader::FragmentShader);
        shader.compileSourceFile(empty);
        EXPECT_EQ(lyr_Text(shader.sourceCode()), prefix);
    }
    {
        // The 300 blanks push the source past the 256 characters read at a time, so the pieces
        // must be joined without loss.
        const std::string text = std::string(300, ' ') + kFragment;
        std::istringstream whole(text);
        OpenGLShader shader(OpenGLShader::FragmentShader);
        EXPECT_TRUE(shader.compileSourceFile(whole));
        EXPECT_EQ(lyr_Text(shader.sourceCode()), prefix + text);
    }
    {
        // 3 + 297 makes 300 characters: the first piece of 256 is kept, and the 44 read before the
        // failure are dropped.
        const std::string good = std::string("// ") + std::string(297, 'x');
        FailingBuffer buffer(good);
        std::istream failing(&buffer);
        OpenGLShader shader(OpenGLShader::FragmentShader);
        shader.compileSourceFile(failing);
        EXPECT_TRUE(failing.bad());
        // The piece being read when the stream failed is lost with the failure.
        EXPECT_EQ(lyr_Text(shader.sourceCode()), prefix + good.substr(0, 256));
    }
}

TEST_F(ShaderProgramTest, NoSourceNoContextNoCompilation)
{
    OpenGLShader shader(OpenGLShader::FragmentShader);
    // The cast selects the overload taking a character pointer; null is refused there, unlike the
    // empty String below, which still reaches OpenGL.
    EXPECT_FALSE(shader.compileSourceCode(static_cast<const char*>(nullptr)));
    shader.compileSourceCode(LYR::String()); // an empty text: the fix-ups alone
    EXPECT_EQ(lyr_Text(shader.sourceCode()), std::string(kDefines) + "#line 2\n");
    m_context->m_context->DoneCurrent();
    // Created with no current context, the shader has id 0 and stays unusable: compiling answers
    // false and its source reads back empty.
    OpenGLShader nameless(OpenGLShader::VertexShader);
    EXPECT_EQ(nameless.GetShaderId(), 0u);
    EXPECT_FALSE(nameless.compileSourceCode(kVertex));
    EXPECT_EQ(lyr_Text(nameless.sourceCode()), "");
    ASSERT_TRUE(m_context->MakeCurrent());
}

GLint lyr_ProgramValue(const OpenGLShaderProgram& program, GLenum name)
{
    // -1 is no valid count, so a query that fails cannot pass for the 0 expected after the shaders
    // are removed.
    GLint value = -1;
    lyr_test::lyr_CurrentFunctions()->glGetProgramiv(program.GetProgramId(), name, &value);
    return value;
}

TEST_F(ShaderProgramTest, AddingAShaderTwiceAttachesItOnce)
{
    OpenGLShader vertex(OpenGLShader::VertexShader);
    ASSERT_TRUE(vertex.compileSourceCode(kVertex));
    OpenGLShaderProgram program;
    EXPECT_EQ(program.GetProgramId(), 0u); // nothing before the first shader
    EXPECT_TRUE(program.addShader(&vertex));
    // Adding again succeeds without a second attach, which OpenGL would report as an error.
    EXPECT_TRUE(program.addShader(&vertex));
    EXPECT_EQ(lyr_ProgramValue(program, GL_ATTACHED_SHADERS), 1);
    EXPECT_FALSE(program.addShader(nullptr));
}

TEST_F(ShaderProgramTest, BindLinksLazilyAndUniformsGoByLocation)
{
    OpenGLShaderProgram program;
    ASSERT_TRUE(program.addShaderFromSourceCode(OpenGLShader::VertexShader, kVertex));
    ASSERT_TRUE(program.addShaderFromSourceCode(OpenGLShader::FragmentShader, kFragment));
    EXPECT_FALSE(program.isLinked());
    EXPECT_EQ(program.uniformLocation("tint"), -1); // not linked yet: -1 without a report
    // No link() came before, so bind() has to link first and then make the program current.
    ASSERT_TRUE(program.bind());
    EXPECT_TRUE(program.isLinked());
    GLint current = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_EQ(static_cast<unsigned>(current), program.GetProgramId());

    const int tint = program.uniformLocation("tint");
    ASSERT_NE(tint, -1);
    // Colour channels from 0 to 255 arrive as 0 to 1, so 255 reads back as 1.0 and 0 as 0.0.
    program.setUniformValue("tint", LYR::Color(255, 0, 0, 255));
    GLfloat value[4] = {};
    lyr_test::lyr_CurrentFunctions()->glGetUniformfv(program.GetProgramId(), tint, value);
    EXPECT_FLOAT_EQ(value[0], 1.0f);
    EXPECT_FLOAT_EQ(value[1], 0.0f);
    EXPECT_FLOAT_EQ(value[3], 1.0f);

    EXPECT_EQ(program.uniformLocation("unused"), -1);
    // An unknown name resolves to -1, and OpenGL silently ignores a uniform set at -1. The error
    // check below therefore covers these calls by name as well as the one by location.
    program.setUniformValue("unused", 3);
    program.setUniformValue("unused", 1.5f);
    program.setUniformValue("unused", 1.0f, 2.0f);
    program.setUniformValue(-1, 7);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    program.release();
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_EQ(current, 0);
    // Detaching the shaders also drops the linked state, although the program object itself
    // remains and can still be queried.
    program.removeAllShaders();
    EXPECT_FALSE(program.isLinked());
    EXPECT_EQ(lyr_ProgramValue(program, GL_ATTACHED_SHADERS), 0);
}

TEST_F(ShaderProgramTest, AFailedLinkFailsBindAndIsReported)
{
    // The function is declared but has no body, which the compiler accepts and the linker does
    // not; the failure thus falls in bind() and not in the two asserted compilations.
    const char* undefinedCall = "void helper();\nvoid main() { helper(); gl_FragColor = vec4(1.0); }\n";
    for (const bool named : {false, true}) {
        lyr_test::DebuggerCapture capture;
        OpenGLShaderProgram program;
        if (named)
            program.SetObjectName("outline");
        ASSERT_TRUE(program.addShaderFromSourceCode(OpenGLShader::VertexShader, kVertex));
        ASSERT_TRUE(program.addShaderFromSourceCode(OpenGLShader::FragmentShader, undefinedCall));
        EXPECT_FALSE(program.bind());
        EXPECT_FALSE(program.isLinked());
        EXPECT_EQ(program.GetAttribLocation("a_position"), -1);
        EXPECT_TRUE(capture.Contains(named ? "OpenGLShader::link[%ls]: %ls" : "OpenGLShader::link: %ls"));
    }
}

TEST_F(ShaderProgramTest, CreationIsTriedOnceAndAFailureStaysAFailure)
{
    OpenGLShader vertex(OpenGLShader::VertexShader);
    ASSERT_TRUE(vertex.compileSourceCode(kVertex));
    OpenGLShaderProgram program;
    m_context->m_context->DoneCurrent();
    EXPECT_FALSE(program.addShader(&vertex)); // no context: creation fails
    ASSERT_TRUE(m_context->MakeCurrent());
    // A context is current again, yet the answer stays false: the failed creation is remembered
    // and not retried, so the id remains 0 and bind() fails too.
    EXPECT_FALSE(program.addShader(&vertex));
    EXPECT_FALSE(program.addShaderFromSourceCode(OpenGLShader::FragmentShader, kFragment));
    EXPECT_EQ(program.GetProgramId(), 0u);
    EXPECT_FALSE(program.bind());
}

TEST_F(ShaderProgramTest, AProgramRefusesShadersAndContextsOfAnotherGroup)
{
    // Made without reference to the fixture's context, so the two share no shaders or programs.
    lyr_test::ContextOnArea other(lyr_test::lyr_CompatibilityFormat());
    ASSERT_TRUE(other.MakeCurrent());
    OpenGLShader foreign(OpenGLShader::VertexShader);
    ASSERT_TRUE(foreign.compileSourceCode(kVertex));
    ASSERT_TRUE(m_context->MakeCurrent());

    lyr_test::DebuggerCapture capture;
    OpenGLShaderProgram program;
    EXPECT_FALSE(program.addShader(&foreign));
    EXPECT_TRUE(capture.Contains(
        "OpenGLShaderProgram::addShader: Program and shader are not associated with same context."));

    ASSERT_TRUE(program.addShaderFromSourceCode(OpenGLShader::VertexShader, kVertex));
    ASSERT_TRUE(program.addShaderFromSourceCode(OpenGLShader::FragmentShader, kFragment));
    // Linked beforehand, so the refusal in the other context comes from the group check and not
    // from a failed link.
    ASSERT_TRUE(program.link());
    ASSERT_TRUE(other.MakeCurrent());
    EXPECT_FALSE(program.bind());
    EXPECT_TRUE(capture.Contains("OpenGLShaderProgram::bind: program is not valid in the current context."));
    program.release();
    EXPECT_TRUE(capture.Contains("OpenGLShaderProgram::release: program is not valid in the current context."));
    ASSERT_TRUE(m_context->MakeCurrent());
}

} // namespace
