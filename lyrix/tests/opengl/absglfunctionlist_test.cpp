// The versioned function tables: which members each class offers, the context checks and version
// profiles, and on Mesa the shared backends, where entry points come from and how tables outlive
// or refuse contexts.

#include "glfunctionlist_access.h"
#include "gltest_fixture.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <memory>
#include <string>
#include <thread>

namespace {

using namespace LYR;
using lyr_test::Access;
using lyr_test::ContextOnArea;
using lyr_test::GLTest;

// ---------------------------------------------------------------------------------------------
// Which class has which member: the attribute exclusions apply to the core classes only.

#define LYR_TEST_HAS_MEMBER(name)                                                                                  \
    template <typename T, typename = void>                                                                         \
    struct Has_##name : std::false_type {                                                                          \
    };                                                                                                             \
    template <typename T>                                                                                          \
    struct Has_##name<T, std::void_t<decltype(&T::name)>> : std::true_type {                                       \
    };

// Each line makes a trait Has_<name>. When &T::name is ill-formed the specialisation drops out and
// the false primary template remains. An inaccessible member also counts as absent.
LYR_TEST_HAS_MEMBER(glVertexAttrib4f)
LYR_TEST_HAS_MEMBER(glVertexAttribI4ui)
LYR_TEST_HAS_MEMBER(glDebugMessageCallback)
LYR_TEST_HAS_MEMBER(glGetPointerv)
LYR_TEST_HAS_MEMBER(glIndexub)
LYR_TEST_HAS_MEMBER(glColorP3ui)
LYR_TEST_HAS_MEMBER(glBlendColor)
LYR_TEST_HAS_MEMBER(glColorTable)
LYR_TEST_HAS_MEMBER(glBegin)
LYR_TEST_HAS_MEMBER(glGetQueryBufferObjectiv)
LYR_TEST_HAS_MEMBER(glCreateBuffers)

template <typename T>
constexpr bool kHas[] = {Has_glVertexAttrib4f<T>::value, Has_glDebugMessageCallback<T>::value,
                         Has_glGetPointerv<T>::value};

// Rows: glVertexAttrib4f, glDebugMessageCallback, glGetPointerv.
static_assert(!kHas<GLFunctionList_4_3>[0] && !kHas<GLFunctionList_4_3>[1] && kHas<GLFunctionList_4_3>[2]);
// From 4.3 to 4.4 all three answers flip for the core classes: the first two members appear and
// glGetPointerv goes.
static_assert(kHas<GLFunctionList_4_4>[0] && kHas<GLFunctionList_4_4>[1] && !kHas<GLFunctionList_4_4>[2]);
// The extension class keeps the attribute call that 4.3 core leaves out, but it gains no debug
// callback either, since that depends on the version.
static_assert(kHas<GLFunctionList_4_3_Extension>[0] && !kHas<GLFunctionList_4_3_Extension>[1] &&
              kHas<GLFunctionList_4_3_Extension>[2]);
static_assert(kHas<GLFunctionList_4_4_Extension>[0] && kHas<GLFunctionList_4_4_Extension>[1] &&
              kHas<GLFunctionList_4_4_Extension>[2]);
// The attribute calls are still there in 3.0 and missing in 3.1. For glVertexAttrib4f the gap
// closes again by 4.4, as asserted above.
static_assert(kHas<GLFunctionList_3_0>[0] && !kHas<GLFunctionList_3_1>[0] &&
              !Has_glVertexAttribI4ui<GLFunctionList_3_1>::value &&
              Has_glVertexAttribI4ui<GLFunctionList_3_0>::value);
// glIndexub: in every table up to 4.3 (doing nothing in the core ones), not in 4.4 core.
static_assert(Has_glIndexub<GLFunctionList_1_1>::value && Has_glIndexub<GLFunctionList_3_2>::value &&
              !Has_glIndexub<GLFunctionList_4_5>::value && !Has_glIndexub<GLFunctionList_1_0>::value);
// Packed colours start at 3.3. The 4.4 core class has lost them, while the 4.5 extension class
// still offers them.
static_assert(Has_glColorP3ui<GLFunctionList_3_3>::value && !Has_glColorP3ui<GLFunctionList_3_2>::value &&
              !Has_glColorP3ui<GLFunctionList_4_4>::value && Has_glColorP3ui<GLFunctionList_4_5_Extension>::value);
// Blend colour and the imaging subset from 1.2 on; fixed function only where deprecated parts are held.
static_assert(Has_glBlendColor<GLFunctionList_1_2>::value && !Has_glBlendColor<GLFunctionList_1_1>::value &&
              Has_glColorTable<GLFunctionList_1_2>::value && !Has_glColorTable<GLFunctionList_3_1>::value);
// glBegin leaves with 3.1 and is found again in the 3.2 extension class.
static_assert(Has_glBegin<GLFunctionList_3_0>::value && !Has_glBegin<GLFunctionList_3_1>::value &&
              Has_glBegin<GLFunctionList_3_2_Extension>::value);
// Both names belong to OpenGL 4.5, yet only glCreateBuffers is offered; its presence shows that
// the 4.5 members as such are there.
static_assert(!Has_glGetQueryBufferObjectiv<GLFunctionList_4_5>::value &&
              !Has_glGetQueryBufferObjectiv<GLFunctionList_4_5_Extension>::value &&
              Has_glCreateBuffers<GLFunctionList_4_5>::value);
// Tables are never copied: a copy would release its backends twice.
static_assert(!std::is_copy_constructible_v<GLFunctionList_4_5> && !std::is_copy_assignable_v<GLFunctionList_1_0>);

// ---------------------------------------------------------------------------------------------
// Context checks and version profiles (no OpenGL: a context that was never created reports the
// format it was given).

RenderingAreaFormat lyr_Format(int major, int minor, RenderingAreaFormat::OpenGLContextProfile profile)
{
    // Values pass through without a range check, because the cases need odd versions such as 4.-1
    // and 0.0.
    RenderingAreaFormat f;
    f.SetVersion(major, minor);
    f.SetProfile(profile);
    return f;
}

using CheckFn = bool (*)(OpenGLContext*);

// A plain function pointer holds one instance of the check template, so a single table of rows can
// cover many classes.
struct CompatCase {
    const char* m_name;
    CheckFn m_check;
    int m_major;
    int m_minor;
    RenderingAreaFormat::OpenGLContextProfile m_profile;
    bool m_accepted;
};

// Three rules are at work: a higher major version wins whatever the minor, equal majors compare
// minors, and tables with deprecated parts refuse a core profile.
TEST(GLFunctionListCheck, ContextCompatibility)
{
    constexpr auto none = RenderingAreaFormat::ProfileNone;
    constexpr auto core = RenderingAreaFormat::ProfileCore;
    constexpr auto compat = RenderingAreaFormat::ProfileCompatibility;
    // Worked rows: 1.5 on 2.1 passes because 2 > 1, though minor 1 is below 5. On 4.-1 the 4.0
    // table fails because -1 < 0, while the 3.3 table passes on its major alone. A context without
    // a profile is not refused by the 4.5 extension table; only core is.
    const CompatCase cases[] = {
        {"2.0 on 2.0", &Access::IsContextCompatible<GLFunctionList_2_0>, 2, 0, none, true},
        {"2.0 on 4.5 compatibility", &Access::IsContextCompatible<GLFunctionList_2_0>, 4, 5, compat, true},
        {"2.0 on 3.2 core", &Access::IsContextCompatible<GLFunctionList_2_0>, 3, 2, core, false},
        {"2.0 on 1.5", &Access::IsContextCompatible<GLFunctionList_2_0>, 1, 5, none, false},
        {"3.0 on 4.5 core", &Access::IsContextCompatible<GLFunctionList_3_0>, 4, 5, core, false},
        {"3.1 on 3.2 core", &Access::IsContextCompatible<GLFunctionList_3_1>, 3, 2, core, true},
        {"3.2 on 3.2 core", &Access::IsContextCompatible<GLFunctionList_3_2>, 3, 2, core, true},
        {"4.3 on 4.3 compatibility", &Access::IsContextCompatible<GLFunctionList_4_3>, 4, 3, compat, true},
        {"4.3 on 4.6 core", &Access::IsContextCompatible<GLFunctionList_4_3>, 4, 6, core, true},
        {"4.3 on 4.2 core", &Access::IsContextCompatible<GLFunctionList_4_3>, 4, 2, core, false},
        {"4.3 on 4.2 compatibility", &Access::IsContextCompatible<GLFunctionList_4_3>, 4, 2, compat, false},
        {"4.0 on 4.-1", &Access::IsContextCompatible<GLFunctionList_4_0>, 4, -1, none, false},
        {"3.3 on 4.-1", &Access::IsContextCompatible<GLFunctionList_3_3>, 4, -1, none, true},
        {"1.0 on 2.1 (majors first)", &Access::IsContextCompatible<GLFunctionList_1_0>, 2, 1, none, true},
        {"1.5 on 2.1 (majors first)", &Access::IsContextCompatible<GLFunctionList_1_5>, 2, 1, none, true},
        {"1.3 on 1.3", &Access::IsContextCompatible<GLFunctionList_1_3>, 1, 3, none, true},
        {"1.4 on 1.3", &Access::IsContextCompatible<GLFunctionList_1_4>, 1, 3, none, false},
        {"1.1 on 1.0", &Access::IsContextCompatible<GLFunctionList_1_1>, 1, 0, none, false},
        {"1.0 on 4.5 core", &Access::IsContextCompatible<GLFunctionList_1_0>, 4, 5, core, false},
        {"1.2 on 4.5 compatibility", &Access::IsContextCompatible<GLFunctionList_1_2>, 4, 5, compat, true},
        {"3.3 extension on 3.2", &Access::IsContextCompatible<GLFunctionList_3_3_Extension>, 3, 2, compat, false},
        {"4.5 extension on 4.5 core", &Access::IsContextCompatible<GLFunctionList_4_5_Extension>, 4, 5, core,
         false},
        {"4.5 extension on 4.5 no profile", &Access::IsContextCompatible<GLFunctionList_4_5_Extension>, 4, 5, none,
         true},
        {"4.5 core on 4.5 compatibility", &Access::IsContextCompatible<GLFunctionList_4_5>, 4, 5, compat, true},
        {"0.0 format", &Access::IsContextCompatible<GLFunctionList_1_0>, 0, 0, none, false},
    };
    for (const CompatCase& c : cases) {
        // A new context for each row, so no format carries over from the one before.
        OpenGLContext context;
        context.SetFormat(lyr_Format(c.m_major, c.m_minor, c.m_profile));
        EXPECT_EQ(c.m_check(&context), c.m_accepted) << c.m_name;
    }
}

// m_kind is the number given to SetProfile: 0 for the tables up to 3.1, 1 for the core tables from
// 3.2 on, 2 for the extension tables.
struct ProfileCase {
    const char* m_name;
    OpenGLVersionProfile (*m_profile)();
    int m_major;
    int m_minor;
    int m_kind;
};

TEST(GLFunctionListCheck, VersionProfiles)
{
    const ProfileCase cases[] = {
        {"1.0", &Access::VersionProfile<GLFunctionList_1_0>, 1, 0, 0},
        {"1.5", &Access::VersionProfile<GLFunctionList_1_5>, 1, 5, 0},
        {"2.1", &Access::VersionProfile<GLFunctionList_2_1>, 2, 1, 0},
        {"3.0", &Access::VersionProfile<GLFunctionList_3_0>, 3, 0, 0},
        {"3.1", &Access::VersionProfile<GLFunctionList_3_1>, 3, 1, 0},
        {"3.2", &Access::VersionProfile<GLFunctionList_3_2>, 3, 2, 1},
        {"4.3", &Access::VersionProfile<GLFunctionList_4_3>, 4, 3, 1},
        {"4.5", &Access::VersionProfile<GLFunctionList_4_5>, 4, 5, 1},
        {"3.2 extension", &Access::VersionProfile<GLFunctionList_3_2_Extension>, 3, 2, 2},
        {"4.5 extension", &Access::VersionProfile<GLFunctionList_4_5_Extension>, 4, 5, 2},
    };
    for (const ProfileCase& c : cases) {
        // The expected value is built through the setters and compared as a whole. "3.2" and "3.2
        // extension" share their version and differ only in kind, 1 against 2.
        OpenGLVersionProfile expected;
        expected.SetVersion(c.m_major, c.m_minor);
        expected.SetProfile(c.m_kind);
        EXPECT_TRUE(c.m_profile() == expected) << c.m_name;
    }
}

// ---------------------------------------------------------------------------------------------
// On Mesa

class VersionedTableTest : public GLTest
{};

// Follows the reference counts through the life of two tables on one context: both hold a backend,
// one lets go, then the last one does and the backend disappears.
TEST_F(VersionedTableTest, TablesShareTheContextsBackends)
{
    auto c = MakeCurrentContext(lyr_test::lyr_CompatibilityFormat());
    OpenGLContext* ctx = c->m_context.get();
    // Held by pointer so that each table can be released at a chosen point, in the middle of the
    // test.
    auto t43 = std::make_unique<GLFunctionList_4_3>();
    auto t45 = std::make_unique<GLFunctionList_4_5>();
    ASSERT_TRUE(t43->InitGLFunctionList());
    ASSERT_TRUE(t45->InitGLFunctionList());
    // These are the 16 versions up to 4.3 that both tables need, so each backend is counted twice.
    const std::pair<int, int> shared[] = {{1, 0}, {1, 1}, {1, 2}, {1, 3}, {1, 4}, {1, 5}, {2, 0}, {2, 1},
                                          {3, 0}, {3, 1}, {3, 2}, {3, 3}, {4, 0}, {4, 1}, {4, 2}, {4, 3}};
    for (const auto& [major, minor] : shared)
        EXPECT_EQ(lyr_test::lyr_RefCount(ctx, major, minor, 0), 2) << major << '.' << minor;
    // Only the 4.5 table reaches this far, hence a single reference.
    EXPECT_EQ(lyr_test::lyr_RefCount(ctx, 4, 5, 0), 1);
    // 16 shared backends plus 4.4 and 4.5 make 18. Without sharing there would be 34.
    EXPECT_EQ(lyr_test::lyr_Backends(ctx).size(), 18u);

    // A second initialisation takes nothing, whatever context is current.
    auto other = MakeCurrentContext(lyr_test::lyr_CompatibilityFormat());
    // The other context is current now. The table reports success because it is already
    // initialised; the count stays at 2 and the other context receives no backends.
    EXPECT_TRUE(t43->InitGLFunctionList());
    EXPECT_EQ(lyr_test::lyr_RefCount(ctx, 1, 0, 0), 2);
    EXPECT_TRUE(lyr_test::lyr_Backends(other->m_context.get()).empty());
    // OpenGL calls act on the current context, so the first one has to be current again before the
    // remaining table is used.
    ASSERT_TRUE(c->MakeCurrent());

    // Lowers the shared counts from 2 to 1 but removes no backend, as the 4.5 table still holds
    // all 18.
    t43.reset();
    EXPECT_EQ(lyr_test::lyr_RefCount(ctx, 4, 3, 0), 1);
    EXPECT_EQ(lyr_test::lyr_Backends(ctx).size(), 18u);
    // The remaining table still works.
    EXPECT_NE(t45->glGetString(GL_VERSION), nullptr);
    t45.reset();
    EXPECT_TRUE(lyr_test::lyr_Backends(ctx).empty());
}

TEST_F(VersionedTableTest, CallsReachTheDriver)
{
    auto c = MakeCurrentContext(lyr_test::lyr_CompatibilityFormat());
    GLFunctionList_4_5_Extension table;
    ASSERT_TRUE(table.InitGLFunctionList());
    const GLubyte* direct = ::glGetString(GL_VERSION);
    ASSERT_NE(direct, nullptr);
    ASSERT_NE(table.glGetString(GL_VERSION), nullptr);
    // Compared as strings, since equal text is what matters and not equal pointers.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(table.glGetString(GL_VERSION))),
              std::string(reinterpret_cast<const char*>(direct)));
    // A call through a later backend, resolved by the context: a buffer name comes back.
    GLuint buffer = 0;
    // glCreateBuffers makes the buffer object at once, so glIsBuffer is true without a bind. A
    // name from glGenBuffers would not be a buffer object until it is first bound.
    table.glCreateBuffers(1, &buffer);
    EXPECT_NE(buffer, 0u);
    EXPECT_EQ(table.glIsBuffer(buffer), GL_TRUE);
    table.glDeleteBuffers(1, &buffer);
    // OpenGL keeps an error until it is asked for, so this one query covers the calls before it.
    EXPECT_EQ(table.glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    // All 25 backends, 1,072 entry points.
    EXPECT_EQ(lyr_test::lyr_Backends(c->m_context.get()).size(), 25u);
}

TEST_F(VersionedTableTest, OldestEntriesComeFromTheSystemLibraryTheRestFromTheContext)
{
    auto c = MakeCurrentContext(lyr_test::lyr_CompatibilityFormat());
    GLFunctionList_2_0 table;
    ASSERT_TRUE(table.InitGLFunctionList());
    // RTLD_NOLOAD returns a handle only if the library is already in the process, so the test
    // cannot load it by accident. A successful call still takes a reference, which dlclose gives
    // back.
    void* libgl = ::dlopen("libGL.so.1", RTLD_LAZY | RTLD_NOLOAD);
    ASSERT_NE(libgl, nullptr) << "lyrix links libGL.so.1 itself";
    OpenGLContext* ctx = c->m_context.get();
    // The key is major, minor and kind, with 0 for the core and 1 for the deprecated part. The
    // static_cast is unchecked, so key and class must agree.
    auto* core10 = static_cast<GLFunctionsBackend_1_0_Core*>(findGLFunctionsBackend(ctx, {1, 0, 0}));
    auto* dep10 = static_cast<GLFunctionsBackend_1_0_Deprecated*>(findGLFunctionsBackend(ctx, {1, 0, 1}));
    auto* core11 = static_cast<GLFunctionsBackend_1_1_Core*>(findGLFunctionsBackend(ctx, {1, 1, 0}));
    auto* dep11 = static_cast<GLFunctionsBackend_1_1_Deprecated*>(findGLFunctionsBackend(ctx, {1, 1, 1}));
    auto* core12 = static_cast<GLFunctionsBackend_1_2_Core*>(findGLFunctionsBackend(ctx, {1, 2, 0}));
    // The pointers are dereferenced below, so a missing backend must end the test here.
    ASSERT_TRUE(core10 && dep10 && core11 && dep11 && core12);
    const auto sym = [&](const char* name) { return ::dlsym(libgl, name); };
    // Equal addresses show where an entry came from; a call that merely worked would not tell the
    // two sources apart.
    EXPECT_EQ(reinterpret_cast<void*>(core10->glViewport), sym("glViewport"));
    EXPECT_EQ(reinterpret_cast<void*>(core10->glGetString), sym("glGetString"));
    EXPECT_EQ(reinterpret_cast<void*>(dep10->glBegin), sym("glBegin"));
    EXPECT_EQ(reinterpret_cast<void*>(core11->glBindTexture), sym("glBindTexture"));
    EXPECT_EQ(reinterpret_cast<void*>(dep11->glGetPointerv), sym("glGetPointerv"));
    EXPECT_EQ(reinterpret_cast<void*>(dep11->glIndexub), sym("glIndexub"));
    // 1.2 on: the context's filtered resolver.
    EXPECT_EQ(reinterpret_cast<void*>(core12->glBlendColor),
              reinterpret_cast<void*>(ctx->GetProcAddress("glBlendColor")));
    ::dlclose(libgl);
}

// Each silent call is paired with the same call through a table that forwards it. Without that
// second half, a driver that ignored the call would pass as well.
TEST_F(VersionedTableTest, DoNothingMembersLeaveOutputsUntouched)
{
    auto c = MakeCurrentContext(lyr_test::lyr_CompatibilityFormat());
    GLFunctionList_3_2 core32;
    GLFunctionList_4_0 core40;
    GLFunctionList_3_3_Extension ext33;
    ASSERT_TRUE(core32.InitGLFunctionList());
    ASSERT_TRUE(core40.InitGLFunctionList());
    ASSERT_TRUE(ext33.InitGLFunctionList());

    GLfloat vertices[3] = {};
    // Gives the driver a known pointer to report later. Nothing is drawn, so the array is not read
    // as vertices.
    ext33.glVertexPointer(3, GL_FLOAT, 0, vertices);
    // A marker that is compared but never dereferenced. It survives the core call only if nothing
    // is written to the output.
    void* pointer = reinterpret_cast<void*>(0x1234);
    core32.glGetPointerv(GL_VERTEX_ARRAY_POINTER, &pointer);
    EXPECT_EQ(pointer, reinterpret_cast<void*>(0x1234));
    ext33.glGetPointerv(GL_VERTEX_ARRAY_POINTER, &pointer);
    EXPECT_EQ(pointer, vertices); // the driver does answer

    // Red starts at 0, so that a forwarded packed colour would be seen.
    ext33.glColor4f(0.0f, 0.0f, 0.0f, 1.0f);
    // In this format red takes the lowest ten bits: 0x3FF is 1023 of 1023, or 1.0. Red still
    // reading 0 shows that the call did nothing.
    core40.glColorP3ui(GL_UNSIGNED_INT_2_10_10_10_REV, 0x3FFu);
    core40.glIndexub(7);
    GLfloat colour[4] = {};
    ext33.glGetFloatv(GL_CURRENT_COLOR, colour);
    EXPECT_EQ(colour[0], 0.0f);
    ext33.glColorP3ui(GL_UNSIGNED_INT_2_10_10_10_REV, 0x3FFu);
    ext33.glGetFloatv(GL_CURRENT_COLOR, colour);
    EXPECT_EQ(colour[0], 1.0f); // the same call through a table that forwards it
}

TEST_F(VersionedTableTest, CompatibilityTablesRefuseACoreContext)
{
    auto c = MakeCurrentContext(lyr_test::lyr_CoreFormat());
    // The driver must really have given a core profile, or the refusals below would prove nothing.
    ASSERT_EQ(c->m_context->GetFormat().GetProfile(), RenderingAreaFormat::ProfileCore);
    GLFunctionList_4_5_Extension ext;
    GLFunctionList_2_1 legacy;
    EXPECT_FALSE(ext.InitGLFunctionList());
    EXPECT_FALSE(legacy.InitGLFunctionList());
    // A refusal must leave nothing behind: neither failed table has put a backend into the
    // context.
    EXPECT_TRUE(lyr_test::lyr_Backends(c->m_context.get()).empty());
    GLFunctionList_4_5 core;
    // The counter-check on the same context: 4.5 is accepted without the deprecated parts, so the
    // refusals were not about the version.
    EXPECT_TRUE(core.InitGLFunctionList());
    EXPECT_NE(core.glGetString(GL_VERSION), nullptr);
}

// Tries one table with no context current, with another context current and with its own, and then
// a table that has no owner at all.
TEST_F(VersionedTableTest, ATableRefusesAForeignOrAbsentContext)
{
    ContextOnArea owner(lyr_test::lyr_CompatibilityFormat());
    ASSERT_TRUE(owner.m_created);
    OpenGLVersionProfile request;
    request.SetVersion(4, 5);
    request.SetProfile(2);
    // Kind 2 asks for the extension table. It belongs to the context that hands it out, so the
    // test does not delete it.
    AbsGLFunctionList* table = OpenGLContextPrivate::Get(owner.m_context.get())->GetVersionFunctionList(request);
    ASSERT_NE(table, nullptr);
    EXPECT_FALSE(Access::IsInitialized(*table)); // not current: handed out uninitialised

    EXPECT_FALSE(table->InitGLFunctionList()); // none current
    auto foreign = MakeCurrentContext(lyr_test::lyr_CompatibilityFormat());
    // A context of the same format is current, yet it is not the owner. Accepting it would fill
    // the table with entry points of the wrong context.
    EXPECT_FALSE(table->InitGLFunctionList());
    EXPECT_TRUE(lyr_test::lyr_Backends(foreign->m_context.get()).empty());
    // The owner has no backends either, so the failed attempts left no half-finished state.
    EXPECT_TRUE(lyr_test::lyr_Backends(owner.m_context.get()).empty());

    ASSERT_TRUE(owner.MakeCurrent());
    // The earlier refusals are not final: the same table initialises once its owner is current and
    // takes all 25 backends.
    EXPECT_TRUE(table->InitGLFunctionList());
    EXPECT_EQ(lyr_test::lyr_Backends(owner.m_context.get()).size(), 25u);

    // A user's table without owner and without a current context: nothing to bind to.
    owner.m_context->DoneCurrent();
    GLFunctionList_3_3 unbound;
    EXPECT_FALSE(unbound.InitGLFunctionList());
    // The failed attempt must not record an owner, or the table would be tied to a context it
    // never had.
    EXPECT_EQ(Access::Owner(unbound), nullptr);
}

TEST_F(VersionedTableTest, AUserTableOutlivingItsContextBindsToTheNextOne)
{
    // Declared outside the inner scope, so that the context ends first and the table is left
    // without one.
    auto table = std::make_unique<GLFunctionList_4_3_Extension>();
    {
        auto first = MakeCurrentContext(lyr_test::lyr_CompatibilityFormat());
        ASSERT_TRUE(table->InitGLFunctionList());
        EXPECT_EQ(Access::Owner(*table), first->m_context.get());
        // A cached table of the same context shares the backends; the context deletes it.
        OpenGLVersionProfile request;
        request.SetVersion(3, 3);
        request.SetProfile(2);
        ASSERT_NE(OpenGLContextPrivate::Get(first->m_context.get())->GetVersionFunctionList(request), nullptr);
        // One reference from the user's table and one from the cached table, both of which need
        // the 1.0 core backend.
        EXPECT_EQ(lyr_test::lyr_RefCount(first->m_context.get(), 1, 0, 0), 2);
    }
    // The end of the context has reset the table. A stale flag would make the next initialisation
    // return at once, with backends that are gone.
    EXPECT_FALSE(Access::IsInitialized(*table));
    EXPECT_EQ(Access::Owner(*table), nullptr);

    auto second = MakeCurrentContext(lyr_test::lyr_CompatibilityFormat());
    ASSERT_TRUE(table->InitGLFunctionList());
    EXPECT_EQ(Access::Owner(*table), second->m_context.get());
    // A count of 1 shows that the backend was taken anew here and that nothing was carried over
    // from the first context.
    EXPECT_EQ(lyr_test::lyr_RefCount(second->m_context.get(), 4, 3, 0), 1);
    EXPECT_NE(table->glGetString(GL_RENDERER), nullptr);
    // Released while its new context is still alive, so the backends can be seen to go with their
    // last user.
    table.reset();
    EXPECT_TRUE(lyr_test::lyr_Backends(second->m_context.get()).empty());
}

// Backends are kept per context, so two threads with a context each must not disturb one another's
// counts.
TEST_F(VersionedTableTest, TwoThreadsWithTheirOwnContexts)
{
    const auto work = [] {
        // Declared first and so destroyed last, after the context made on this thread.
        lyr_test::AdoptedThread adopted;
        ContextOnArea c(lyr_test::lyr_CompatibilityFormat());
        // A failed ASSERT returns from the lambda only; that thread ends early and the other one
        // carries on.
        ASSERT_TRUE(c.m_created);
        ASSERT_TRUE(c.MakeCurrent());
        // Ten rounds make the two threads more likely to overlap while backends are being created
        // and released.
        for (int i = 0; i < 10; ++i) {
            auto ext = std::make_unique<GLFunctionList_4_5_Extension>();
            auto core = std::make_unique<GLFunctionList_4_3>();
            ASSERT_TRUE(ext->InitGLFunctionList());
            ASSERT_TRUE(core->InitGLFunctionList());
            EXPECT_NE(core->glGetString(GL_VERSION), nullptr);
            // The first table to take the shared backends is the first to go. The 4.3 table keeps
            // its share alive until its own reset, after which the context must be empty.
            ext.reset();
            core.reset();
            EXPECT_TRUE(lyr_test::lyr_Backends(c.m_context.get()).empty());
        }
        // The context is released on the thread that made it current, before it is destroyed
        // there.
        c.m_context->DoneCurrent();
    };
    std::thread a(work);
    std::thread b(work);
    // Both threads must be joined before their objects go out of scope, since destroying a
    // joinable std::thread ends the program.
    a.join();
    b.join();
}

} // namespace
