// The portable and extra function lists: lookup rules through a fake resolver, GL properties
// through the fake and on the three real contexts, the extension entries.

#include "fake_context.h"
#include "gltest_fixture.h"

#include "opengl/lyr_openglextrafunctionlist.h"
#include "opengl/lyr_openglfunctionlist.h"

#include <gmock/gmock.h>

#include <cstring>
#include <functional>

namespace {

using LYR::GLFunctionPointer;
using LYR::OpenGLFunctionListInterface;
using LYR::RenderingAreaFormat;
using lyr_test::FakeContext;
using lyr_test::lyr_Entry;

// What the fake entry points saw.
std::string g_log;

// Checks how OpenGL entry points are found by name and which properties a context reports. Most of
// it runs on a fake context that offers just the exports a test gives it: the test calls a method
// of the function list, the list looks a name up, and the fake function reached writes its own
// name to g_log. Log and return value together tell which spelling was chosen. The string queries
// answer from globals that a test sets before the list asks for them. The last tests repeat the
// property and lookup checks on real contexts.
void APIENTRY fakeGenBuffersOES(GLsizei, GLuint* ids)
{
    ids[0] = 1;
    g_log += "GenBuffersOES ";
}
// Writes 2 where the OES form writes 1, so the id alone already shows which of the two was called.
void APIENTRY fakeGenBuffersARB(GLsizei, GLuint* ids)
{
    ids[0] = 2;
    g_log += "GenBuffersARB ";
}
// The calling convention has to match the pointer type the list calls through; where APIENTRY is
// not the default convention, a mismatch would corrupt the stack.
void APIENTRY fakeUseProgramARB(GLuint p)
{
    g_log += "UseProgramARB(" + std::to_string(p) + ") ";
}
void APIENTRY fakeStencilFuncSeparateEXT(GLenum, GLenum, GLint, GLuint)
{
    g_log += "StencilFuncSeparateEXT ";
}
GLuint APIENTRY fakeCreateProgramObjectARB()
{
    g_log += "CreateProgramObjectARB ";
    return 33;
}
GLuint APIENTRY fakeCreateProgramObject()
{
    g_log += "CreateProgramObject ";
    return 44;
}
void APIENTRY fakeAttachObject(GLuint, GLuint)
{
    g_log += "AttachObject ";
}
GLuint APIENTRY fakeCreateShader(GLenum)
{
    g_log += "CreateShader ";
    return 55;
}
// Takes a double where the next fake takes a float. to_string prints six decimals, and 0.5 and
// 0.25 are exact in both types, so the logged text is the same on each platform.
void APIENTRY fakeClearDepth(GLdouble d)
{
    g_log += "ClearDepth(" + std::to_string(d) + ") ";
}
void APIENTRY fakeClearDepthf(GLfloat d)
{
    g_log += "ClearDepthf(" + std::to_string(d) + ") ";
}
void APIENTRY fakeBindFramebuffer(GLenum, GLuint fb)
{
    g_log += "BindFramebuffer(" + std::to_string(fb) + ") ";
}
void APIENTRY fakeBlitFramebufferEXT(GLint, GLint, GLint, GLint, GLint, GLint, GLint, GLint, GLbitfield, GLenum)
{
    g_log += "BlitFramebufferEXT ";
}
void APIENTRY fakeFlush()
{
    g_log += "Flush ";
}
void APIENTRY fakeFinish()
{
    g_log += "Finish ";
}

// What the fake string queries answer from. Extensions are held twice, as one space-separated
// string and as single names, because contexts from 3.0 on can be asked by index while older ones
// give only the whole string.
std::string g_vendor;
std::string g_renderer;
std::string g_extensionList;
std::vector<std::string> g_extensionNames;
const GLubyte* APIENTRY fakeGetString(GLenum name)
{
    const std::string* text = name == GL_VENDOR       ? &g_vendor
                              : name == GL_RENDERER   ? &g_renderer
                              : name == GL_EXTENSIONS ? &g_extensionList
                                                      : nullptr;
    // Empty text is answered with null, as a failed glGetString would be, so a row with "" tests
    // the null case. The pointer goes into the global string and holds only until that string is
    // changed.
    return text && !text->empty() ? reinterpret_cast<const GLubyte*>(text->c_str()) : nullptr;
}
const GLubyte* APIENTRY fakeGetStringi(GLenum, GLuint i)
{
    // An index past the end gives null instead of reading beyond the vector.
    return i < g_extensionNames.size() ? reinterpret_cast<const GLubyte*>(g_extensionNames[i].c_str()) : nullptr;
}
void APIENTRY fakeGetIntegerv(GLenum name, GLint* value)
{
    // Other names leave the caller's variable as it was, so code under test sees its own starting
    // value for them.
    if (name == GL_NUM_EXTENSIONS)
        *value = static_cast<GLint>(g_extensionNames.size());
}
GLenum APIENTRY fakeGetError()
{
    // Reporting no error lets a loop that drains the error queue end at once.
    return GL_NO_ERROR;
}

class FunctionListTest : public ::testing::Test
{
protected:
    void SetUp() override { g_log.clear(); }
    // The fakes are locals of the tests, so a pointer left here would reach into a destroyed
    // context when the next test runs.
    void TearDown() override { LYR::OpenGLContextInterface::m_pContextInterface = nullptr; }
};

// One call through the list and what must come of it. The exports are the names the fake can
// resolve, so an empty log with a result means that the list answered by itself, without reaching
// a driver function.
struct ResolverCase {
    const char* m_name;
    std::map<std::string, GLFunctionPointer> m_exports;
    bool m_es;
    std::function<std::string(LYR::OpenGLExtensions&)> m_call; // what the call returned
    const char* m_log;                                         // what the fakes saw
    const char* m_result;
};

TEST_F(FunctionListTest, EntriesResolveByNameSuffixAlternateOrFallback)
{
    // Each row leaves out the plain name and exports only what the search should get to, so the
    // order can be read off the rows: with both forms of glCreateProgramObject present the bare
    // one wins and returns 44, with only the ARB form the call falls through to it and returns 33.
    const ResolverCase cases[] = {
        {"OES before ARB",
         {{"glGenBuffersOES", lyr_Entry(fakeGenBuffersOES)}, {"glGenBuffersARB", lyr_Entry(fakeGenBuffersARB)}},
         false,
         [](LYR::OpenGLExtensions& l) {
             // Both suffixed forms are exported, so the id 1 proves that OES is tried before ARB.
             GLuint id = 0;
             l.glGenBuffers(1, &id);
             return std::to_string(id);
         },
         "GenBuffersOES ",
         "1"},
        {"default suffix ARB",
         {{"glUseProgramARB", lyr_Entry(fakeUseProgramARB)}},
         false,
         [](LYR::OpenGLExtensions& l) {
             l.glUseProgram(7);
             return std::string();
         },
         "UseProgramARB(7) ",
         ""},
        {"stencil separate takes EXT",
         {{"glStencilFuncSeparateEXT", lyr_Entry(fakeStencilFuncSeparateEXT)}},
         false,
         [](LYR::OpenGLExtensions& l) {
             l.glStencilFuncSeparate(0, 0, 0, 0);
             return std::string();
         },
         "StencilFuncSeparateEXT ",
         ""},
        {"alternate name with ARB after the bare alternate",
         {{"glCreateProgramObjectARB", lyr_Entry(fakeCreateProgramObjectARB)}},
         false,
         [](LYR::OpenGLExtensions& l) { return std::to_string(l.glCreateProgram()); },
         "CreateProgramObjectARB ",
         "33"},
        {"bare alternate first",
         {{"glCreateProgramObject", lyr_Entry(fakeCreateProgramObject)},
          {"glCreateProgramObjectARB", lyr_Entry(fakeCreateProgramObjectARB)}},
         false,
         [](LYR::OpenGLExtensions& l) { return std::to_string(l.glCreateProgram()); },
         "CreateProgramObject ",
         "44"},
        {"alternate of attach",
         {{"glAttachObject", lyr_Entry(fakeAttachObject)}},
         false,
         [](LYR::OpenGLExtensions& l) {
             l.glAttachShader(1, 2);
             return std::string();
         },
         "AttachObject ",
         ""},
        {"glIsProgram falls back to a name test",
         {},
         false,
         [](LYR::OpenGLExtensions& l) {
             // Without a driver function the answer depends on the number alone: 0 is no program
             // and 5 counts as one, which puts together "01".
             return std::to_string(l.glIsProgram(0)) + std::to_string(l.glIsProgram(5));
         },
         "",
         "01"},
        {"glIsShader falls back too",
         {},
         false,
         [](LYR::OpenGLExtensions& l) { return std::to_string(l.glIsShader(9)); },
         "",
         "1"},
        {"precision format falls back to zeros",
         {},
         false,
         [](LYR::OpenGLExtensions& l) {
             // The sevens must all be overwritten: "000" shows that the fallback writes both range
             // values and the precision instead of leaving the caller's memory as it was.
             GLint range[2] = {7, 7};
             GLint precision = 7;
             l.glGetShaderPrecisionFormat(GL_VERTEX_SHADER, GL_HIGH_FLOAT, range, &precision);
             return std::to_string(range[0]) + std::to_string(range[1]) + std::to_string(precision);
         },
         "",
         "000"},
        {"release shader compiler falls back to nothing",
         {},
         false,
         [](LYR::OpenGLExtensions& l) {
             l.glReleaseShaderCompiler();
             // The call has nothing to return or log, so reaching this line is the whole check.
             return std::string("ok");
         },
         "",
         "ok"},
        {"missing entry answers 0",
         {},
         false,
         [](LYR::OpenGLExtensions& l) { return std::to_string(l.glCreateShader(GL_VERTEX_SHADER)); },
         "",
         "0"},
        {"desktop clear depth widens to double",
         {{"glClearDepth", lyr_Entry(fakeClearDepth)}, {"glClearDepthf", lyr_Entry(fakeClearDepthf)}},
         false,
         [](LYR::OpenGLExtensions& l) {
             // Both depth functions are exported, so the choice comes from the kind of context and
             // not from what is available: desktop goes to the double form although the float form
             // exists.
             l.glClearDepthf(0.5f);
             return std::string();
         },
         "ClearDepth(0.500000) ",
         ""},
        {"es clear depth keeps float",
         {{"glClearDepth", lyr_Entry(fakeClearDepth)}, {"glClearDepthf", lyr_Entry(fakeClearDepthf)}},
         true,
         [](LYR::OpenGLExtensions& l) {
             l.glClearDepthf(0.25f);
             return std::string();
         },
         "ClearDepthf(0.250000) ",
         ""},
        {"blit found in its EXT form",
         {{"glBlitFramebufferEXT", lyr_Entry(fakeBlitFramebufferEXT)}},
         false,
         [](LYR::OpenGLExtensions& l) {
             l.glBlitFramebuffer(0, 0, 1, 1, 0, 0, 1, 1, GL_COLOR_BUFFER_BIT, GL_NEAREST);
             return std::string();
         },
         "BlitFramebufferEXT ",
         ""},
        {"map buffer on OpenGL ES 3 answers null",
         {},
         true,
         [](LYR::OpenGLExtensions& l) {
             // The comparison turns the pointer into "1" for null, since the result is compared as
             // text.
             return std::to_string(l.glMapBuffer(GL_ARRAY_BUFFER, GL_READ_ONLY) == nullptr);
         },
         "",
         "1"},
    };
    for (const ResolverCase& c : cases) {
        // SetUp runs once for the whole test, so the log has to be emptied for each row as well.
        g_log.clear();
        // A new context for each row gives a new list; entries resolved for one row would
        // otherwise still be in place for the next.
        FakeContext fake(c.m_exports);
        // Desktop rows run as 4.5 and ES rows as 3.0. The format is complete before the context is
        // made current and its list is used, because the list chooses its behaviour by it.
        fake.m_format.SetVersion(c.m_es ? 3 : 4, c.m_es ? 0 : 5);
        if (c.m_es)
            fake.m_format.SetRenderableType(RenderingAreaFormat::RenderableOpenGLES);
        fake.MakeCurrent();
        // This has to come before the log check, as it is the call that fills the log.
        EXPECT_EQ(c.m_call(*fake.List()), c.m_result) << c.m_name;
        EXPECT_EQ(g_log, c.m_log) << c.m_name;
    }
}

TEST_F(FunctionListTest, AMissingEntryKeepsItsStubAndAFoundOneIsKept)
{
    FakeContext fake;
    fake.MakeCurrent();
    // With no export the stub answers 0 and stays in place, so a failed lookup is not remembered
    // and the next call searches again.
    EXPECT_EQ(fake.List()->glCreateShader(GL_VERTEX_SHADER), 0u);
    fake.m_exports["glCreateShader"] = lyr_Entry(fakeCreateShader); // the driver has it now
    EXPECT_EQ(fake.List()->glCreateShader(GL_VERTEX_SHADER), 55u);
    // Forgets the lookups made so far, so that the next call alone is measured.
    fake.m_lookups.clear();
    EXPECT_EQ(fake.List()->glCreateShader(GL_VERTEX_SHADER), 55u);
    EXPECT_TRUE(fake.m_lookups.empty()); // resolved once, called directly since
}

TEST_F(FunctionListTest, DesktopDepthCallsLookTheDoubleFormUpOnEveryCall)
{
    FakeContext fake({{"glDepthRange", lyr_Entry(+[](GLdouble, GLdouble) { g_log += "DepthRange "; })}});
    fake.MakeCurrent();
    fake.List()->glDepthRangef(0.f, 1.f);
    // The first call has found the function by now, yet the second still records one lookup:
    // unlike ordinary entries, the desktop depth functions are not kept. The cost is a name search
    // for each call.
    fake.m_lookups.clear();
    fake.List()->glDepthRangef(0.f, 1.f);
    EXPECT_EQ(g_log, "DepthRange DepthRange ");
    EXPECT_THAT(fake.m_lookups, ::testing::ElementsAre("glDepthRange"));
}

TEST_F(FunctionListTest, BindingFramebufferZeroBindsTheCurrentContextsDefaultFramebuffer)
{
    FakeContext fake({{"glBindFramebuffer", lyr_Entry(fakeBindFramebuffer)}});
    fake.m_defaultFramebuffer = 7;
    fake.MakeCurrent();
    // A context's default framebuffer need not be number 0. Here it is 7, so 0 is translated to 7,
    // while 3 is passed on as it is.
    fake.List()->glBindFramebuffer(GL_FRAMEBUFFER, 0);
    fake.List()->glBindFramebuffer(GL_FRAMEBUFFER, 3);
    EXPECT_EQ(g_log, "BindFramebuffer(7) BindFramebuffer(3) ");
}

TEST_F(FunctionListTest, StubsAndBindingNeedACurrentContext)
{
    FakeContext fake;
    auto* list = fake.List(); // bound to the fake's group without it being current
    // The message starts with the text of the failed condition, so StartsWith pins down which
    // assertion fired without depending on the file or line after it.
    EXPECT_THAT(lyr_test::lyr_AssertionMessage([&] { list->glCreateShader(GL_VERTEX_SHADER); }),
                ::testing::StartsWith("pContext != nullptr"));
    LYR::OpenGLFunctionList unbound;
    EXPECT_THAT(lyr_test::lyr_AssertionMessage([&] { unbound.InitGLFunctionList(); }),
                ::testing::StartsWith("pContext != nullptr"));
    // A binding constructor with a context of another group than the current one stays unbound.
    FakeContext other;
    other.MakeCurrent();
    LYR::OpenGLFunctionList notBound(&fake);
    // An unbound list reports no properties at all instead of asserting, so callers can query it
    // without a context of its group being current.
    EXPECT_EQ(notBound.GetGLProperies(), 0);
    EXPECT_FALSE(notBound.HasGLProperty(OpenGLFunctionListInterface::Buffers));
    LYR::OpenGLExtraFunctionList extra;
    // Nothing has initialised this list, so the call stops at its own check rather than going
    // through an entry that was not set.
    EXPECT_THAT(lyr_test::lyr_AssertionMessage([&] { extra.glReadBuffer(GL_BACK); }),
                ::testing::StartsWith("OpenGLExtraFunctionList::isInitialized(&d)"));
}

// A context described by kind, version, profile, options and extensions, with the exact property
// mask expected from it. The whole mask is compared, so a bit too many fails just like a missing
// one.
struct PropertyCase {
    const char* m_name;
    bool m_es;
    int m_major;
    int m_minor;
    RenderingAreaFormat::OpenGLContextProfile m_profile;
    bool m_keepDeprecated;
    std::vector<std::string> m_extensions;
    const char* m_renderer;
    int m_expected;
};

TEST_F(FunctionListTest, PropertiesFollowVersionProfileAndExtensions)
{
    // Neighbouring rows differ in one thing, so the mask shows its effect. Desktop 2.1 gives
    // 0xFFF7 and GL_ARB_framebuffer_object adds the missing 0x0008. Version 3.0 loses 0x4000
    // unless deprecated functions are kept, and GL_ARB_compatibility or the compatibility profile
    // keeps it later on. On ES 3.0, 0x8000 is there unless the renderer is Mesa, and the npot
    // extension adds 0x3000: 0x8FFF becomes 0xBFFF.
    const PropertyCase cases[] = {
        {"desktop 1.5 without extensions", false, 1, 5, RenderingAreaFormat::ProfileNone, false, {}, "", 0xC000},
        {"desktop 2.1", false, 2, 1, RenderingAreaFormat::ProfileNone, false, {}, "", 0xFFF7},
        {"desktop 2.1 with framebuffer objects",
         false,
         2,
         1,
         RenderingAreaFormat::ProfileNone,
         false,
         {"GL_ARB_framebuffer_object"},
         "",
         0xFFFF},
        {"desktop 3.0 forward-compatible", false, 3, 0, RenderingAreaFormat::ProfileNone, false, {}, "", 0xBFFF},
        {"desktop 3.0 keeping deprecated functions",
         false,
         3,
         0,
         RenderingAreaFormat::ProfileNone,
         true,
         {},
         "",
         0xFFFF},
        {"desktop 3.1 with compatibility",
         false,
         3,
         1,
         RenderingAreaFormat::ProfileNone,
         false,
         {"GL_ARB_compatibility"},
         "",
         0xFFFF},
        {"desktop 3.2 core", false, 3, 2, RenderingAreaFormat::ProfileCore, false, {}, "", 0xBFFF},
        {"desktop 3.2 compatibility",
         false,
         3,
         2,
         RenderingAreaFormat::ProfileCompatibility,
         false,
         {},
         "",
         0xFFFF},
        {"desktop 1.5 with some extensions",
         false,
         1,
         5,
         RenderingAreaFormat::ProfileNone,
         false,
         {"GL_ARB_multitexture", "GL_ARB_texture_non_power_of_two"},
         "",
         0xC000 | 0x0001 | 0x3000},
        {"es 2.0", true, 2, 0, RenderingAreaFormat::ProfileNone, false, {}, "", 0x0FFF},
        {"es 3.0 not Mesa", true, 3, 0, RenderingAreaFormat::ProfileNone, false, {}, "Adreno", 0x8FFF},
        {"es 3.0 not Mesa with npot",
         true,
         3,
         0,
         RenderingAreaFormat::ProfileNone,
         false,
         {"GL_OES_texture_npot"},
         "Adreno",
         0xBFFF},
        {"es 3.0 on Mesa", true, 3, 0, RenderingAreaFormat::ProfileNone, false, {}, "Mesa llvmpipe", 0x0FFF},
        {"es 3.0 null renderer", true, 3, 0, RenderingAreaFormat::ProfileNone, false, {}, "", 0x8FFF},
    };
    for (const PropertyCase& c : cases) {
        // The globals are filled before the list is asked, since the properties are worked out
        // from them.
        g_renderer = c.m_renderer;
        g_extensionNames = c.m_extensions;
        g_extensionList.clear();
        // The same names go into both forms, so the row gives one answer whether the list reads
        // the whole string or asks by index.
        for (const std::string& e : c.m_extensions)
            g_extensionList += e + " ";
        FakeContext fake({{"glGetString", lyr_Entry(fakeGetString)},
                          {"glGetStringi", lyr_Entry(fakeGetStringi)},
                          {"glGetIntegerv", lyr_Entry(fakeGetIntegerv)},
                          {"glGetError", lyr_Entry(fakeGetError)}});
        fake.m_format.SetVersion(c.m_major, c.m_minor);
        fake.m_format.SetProfile(c.m_profile);
        fake.m_format.SetOption(RenderingAreaFormat::OptionDeprecatedFunctions, c.m_keepDeprecated);
        if (c.m_es)
            fake.m_format.SetRenderableType(RenderingAreaFormat::RenderableOpenGLES);
        fake.MakeCurrent();
        EXPECT_EQ(static_cast<int>(fake.List()->GetGLProperies()), c.m_expected) << c.m_name;
    }
}

TEST_F(FunctionListTest, HasGLPropertyAnswersForAnyOfTheBits)
{
    FakeContext fake({{"glGetString", lyr_Entry(fakeGetString)}});
    fake.m_format.SetVersion(1, 5);
    // The single name has no space after it, so this also covers a match that ends with the
    // string.
    g_extensionList = "GL_ARB_multitexture";
    fake.MakeCurrent();
    const LYR::OpenGLFunctionList list(&fake);
    // Version 1.5 with this extension has Multitexture but not Shaders. Asking for both still
    // gives true, so a caller that needs several properties together must ask for them one at a
    // time.
    EXPECT_TRUE(
        list.HasGLProperty(LYR::OpenGLFunctionList::GLProperties(OpenGLFunctionListInterface::Multitexture) |
                           OpenGLFunctionListInterface::Shaders));
    EXPECT_FALSE(list.HasGLProperty(OpenGLFunctionListInterface::Shaders));
}

TEST_F(FunctionListTest, FlushSharedChoosesByVendorOncePerGroup)
{
    // The vendor is compared with regard to case: "NVIDIA Corporation" leads to a flush and
    // "nvidia" to a finish. The empty vendor reaches the list as null and also takes the finish.
    const struct {
        const char* m_vendor;
        const char* m_log;
    } cases[] = {{"NVIDIA Corporation", "Flush Flush "},
                 {"Intel Open Source", "Flush Flush "},
                 {"Mesa/X.org", "Finish Finish "},
                 {"nvidia", "Finish Finish "},
                 {"", "Finish Finish "},
                 {"ATI Technologies", "Flush Flush "}};
    for (const auto& c : cases) {
        g_log.clear();
        g_vendor = c.m_vendor;
        FakeContext fake({{"glGetString", lyr_Entry(fakeGetString)},
                          {"glFlush", lyr_Entry(fakeFlush)},
                          {"glFinish", lyr_Entry(fakeFinish)}});
        fake.MakeCurrent();
        fake.List()->flushShared();
        // A second look at the vendor would now see another name. For Mesa the log must still read
        // "Finish Finish ", so the choice was stored by the first call; the new context in each
        // row starts a group that has not chosen yet.
        g_vendor = "NVIDIA"; // decided already
        fake.List()->flushShared();
        EXPECT_EQ(g_log, c.m_log) << c.m_vendor;
    }
}

TEST_F(FunctionListTest, TheExtensionByteIsAllOnesOnABoundList)
{
    FakeContext fake;
    fake.MakeCurrent();
    EXPECT_TRUE(fake.List()->hasOpenGLExtension(1));
    // Bits are tested against the mask, and 0 asks for none of them, so the answer is false even
    // on a list whose mask is 0xFF.
    EXPECT_FALSE(fake.List()->hasOpenGLExtension(0));
    EXPECT_EQ(fake.List()->openGLExtensions(), 0xFF);
    const LYR::OpenGLExtensions unbound;
    EXPECT_FALSE(unbound.hasOpenGLExtension(1));
    EXPECT_EQ(unbound.openGLExtensions(), 0);
}

// The real contexts, each in its own process run.
class RealPropertiesTest : public lyr_test::GLTest
{
protected:
    RealPropertiesTest() : GLTest(lyr_test::Backend::Glx) {}
    int Properties(const RenderingAreaFormat& format)
    {
        auto c = MakeCurrentContext(format);
        // The property query is called on the concrete list, while the context hands out the
        // interface, hence the cast.
        auto* list = static_cast<LYR::OpenGLFunctionList*>(c->m_context->GetFunctionList());
        const int value = list->GetGLProperies();
        // The value is read while the context is current, and the context is released before the
        // local that owns it is destroyed on return.
        c->m_context->DoneCurrent();
        return value;
    }
};

TEST_F(RealPropertiesTest, Compatibility45)
{
    EXPECT_EQ(Properties(lyr_test::lyr_CompatibilityFormat()), 0xFFFF);
}

TEST_F(RealPropertiesTest, Core45)
{
    // Bit 0x4000 is missing compared with the compatibility context, just as in the 3.2 core row
    // that runs on the fake.
    EXPECT_EQ(Properties(lyr_test::lyr_CoreFormat()), 0xBFFF);
}

TEST_F(RealPropertiesTest, ES32)
{
    EXPECT_EQ(Properties(lyr_test::lyr_ESFormat()), 0xBFFF);
}

// The registry filter: the resolvers answer null for what a context does not offer.
TEST_F(RealPropertiesTest, ResolversAnswerNullForWhatTheContextLacks)
{
    auto core = MakeCurrentContext(lyr_test::lyr_CoreFormat());
    // A command the context does have comes first; without it, a resolver that answered null to
    // everything would pass the checks below.
    EXPECT_NE(core->m_context->GetProcAddress("glDispatchCompute"), nullptr);
    EXPECT_EQ(core->m_context->GetProcAddress("glBegin"), nullptr);                 // not in core profiles
    EXPECT_EQ(core->m_context->GetProcAddress("glNoSuchThing"), nullptr);           // not a command at all
    EXPECT_EQ(core->m_context->GetProcAddress("glDiscardFramebufferEXT"), nullptr); // OpenGL ES only
    // The core context is let go before the ES one is made current, so the lookups that follow
    // concern the ES context alone.
    core->m_context->DoneCurrent();
    auto es = MakeCurrentContext(lyr_test::lyr_ESFormat());
    EXPECT_NE(es->m_context->GetProcAddress("glMapBufferRange"), nullptr);
    EXPECT_EQ(es->m_context->GetProcAddress("glMapBuffer"), nullptr); // desktop only, unless OES listed
    es->m_context->DoneCurrent();
}

} // namespace
