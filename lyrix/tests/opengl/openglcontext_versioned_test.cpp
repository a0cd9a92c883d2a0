// A context hands out versioned tables from its cache by version profile, and only what its
// format supports.

#include "glfunctionlist_access.h"
#include "gltest_fixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <typeindex>
#include <typeinfo>

namespace {

using namespace LYR;
using lyr_test::Access;
using lyr_test::ContextOnArea;
using lyr_test::GLTest;

// Lets a test context report an older version than Mesa's.
struct ReportedFormat : lyr_test::TestPlatformContext {
    // Overwrites the version and profile in the platform context's stored format. The real context
    // stays what it is, so tables up to the true version could still be resolved, and a refusal
    // comes from the reported format alone.
    static void Set(OpenGLContext* context, int major, int minor, RenderingAreaFormat::OpenGLContextProfile profile)
    {
        // Null when the context was not made by the test platform; the assertion then leaves Set
        // without changing anything.
        auto* platform = dynamic_cast<lyr_test::TestPlatformContext*>(context->GetPlatformOpenGLContext());
        ASSERT_NE(platform, nullptr);
        // Naming the member through the derived struct satisfies the access rule for protected
        // members, while the pointer can be applied to an object that is not a ReportedFormat.
        RenderingAreaFormat lyr_test::TestPlatformContext::*format = &ReportedFormat::m_format;
        (platform->*format).SetVersion(major, minor);
        (platform->*format).SetProfile(profile);
    }
};

// Builds a request without checking it, so rows can ask for impossible versions. In the tables
// below, profile 0 is none, 1 is core, 2 is compatibility, and 9 is no known profile.
OpenGLVersionProfile lyr_Request(int major, int minor, int profile)
{
    OpenGLVersionProfile p;
    p.SetVersion(major, minor);
    p.SetProfile(profile);
    return p;
}

struct LookupCase {
    const char* m_name;
    OpenGLVersionProfile m_request;
    // The exact class expected, not a base of it.
    const std::type_info* m_type; // null: no table
};

class VersionLookupTest : public GLTest
{
protected:
    // Takes each row through one lookup: either no table, or one of the exact type, initialised,
    // owned by this context and handed out again on a second request. The context must be current,
    // as a table is not initialised otherwise. A failed ASSERT ends the remaining rows.
    void Check(OpenGLContext* context, const std::vector<LookupCase>& cases)
    {
        OpenGLContextPrivate* d = OpenGLContextPrivate::Get(context);
        for (const LookupCase& c : cases) {
            AbsGLFunctionList* table = d->GetVersionFunctionList(c.m_request);
            if (!c.m_type) {
                EXPECT_EQ(table, nullptr) << c.m_name;
                continue;
            }
            ASSERT_NE(table, nullptr) << c.m_name;
            // Applied to the object and not to the pointer, typeid gives the dynamic type, so a
            // table of a derived or neighbouring version fails.
            EXPECT_EQ(std::type_index(typeid(*table)), std::type_index(*c.m_type)) << c.m_name;
            EXPECT_TRUE(Access::IsInitialized(*table)) << c.m_name;
            EXPECT_EQ(Access::Owner(*table), context) << c.m_name;
            EXPECT_EQ(d->GetVersionFunctionList(c.m_request), table) << c.m_name << ": cached";
        }
    }
};

TEST_F(VersionLookupTest, ACoreContextHandsOutCoreTablesFrom31Up)
{
    auto c = MakeCurrentContext(lyr_test::lyr_CoreFormat());
    ReportedFormat::Set(c->m_context.get(), 4, 3, RenderingAreaFormat::ProfileCore);
    // With 4.3 core reported, 4.5 is too new, and 2.1 and 3.0 lie below the first core table. 3.1
    // is given without a profile, whereas 4.0 needs one, and it must be core. A request with
    // invalid numbers falls back to the context's own 4.3 before its profile counts, so (4, -1, 2)
    // succeeds. 4.2 is in range and fails for its profile 9 alone.
    Check(c->m_context.get(),
          {
              {"4.5 above the context", lyr_Request(4, 5, 1), nullptr},
              {"3.1", lyr_Request(3, 1, 0), &typeid(GLFunctionList_3_1)},
              {"2.1", lyr_Request(2, 1, 0), nullptr},
              {"3.0 core", lyr_Request(3, 0, 1), nullptr},
              {"4.0 compatibility", lyr_Request(4, 0, 2), nullptr},
              {"4.0 without a profile", lyr_Request(4, 0, 0), nullptr},
              {"4.0 core", lyr_Request(4, 0, 1), &typeid(GLFunctionList_4_0)},
              {"invalid: the context's own", lyr_Request(0, 0, 0), &typeid(GLFunctionList_4_3)},
              {"negative minor: the context's own", lyr_Request(4, -1, 2), &typeid(GLFunctionList_4_3)},
              {"5.0", lyr_Request(5, 0, 1), nullptr},
              {"3.4", lyr_Request(3, 4, 1), nullptr},
              {"4.2 unknown profile", lyr_Request(4, 2, 9), nullptr},
          });
}

TEST_F(VersionLookupTest, ACompatibilityContextHandsOutEveryKind)
{
    auto c = MakeCurrentContext(lyr_test::lyr_CompatibilityFormat());
    ReportedFormat::Set(c->m_context.get(), 4, 3, RenderingAreaFormat::ProfileCompatibility);
    // The context's own table is now the extension variant of 4.3, while an explicit core request
    // gets the plain one. Four of the six rows yield a table; the two refused ones leave nothing
    // in the cache, which gives the count of 4 below.
    Check(c->m_context.get(),
          {
              {"invalid: the context's own", lyr_Request(-1, 0, 0), &typeid(GLFunctionList_4_3_Extension)},
              {"2.1", lyr_Request(2, 1, 0), &typeid(GLFunctionList_2_1)},
              {"1.0 compatibility", lyr_Request(1, 0, 2), &typeid(GLFunctionList_1_0)},
              {"4.3 core", lyr_Request(4, 3, 1), &typeid(GLFunctionList_4_3)},
              {"4.4 above the context", lyr_Request(4, 4, 2), nullptr},
              {"4.0 without a profile", lyr_Request(4, 0, 0), nullptr},
          });
    // 2.1 and 1.0 were asked with other profiles: each request has its own cache entry.
    EXPECT_EQ(OpenGLContextPrivate::Get(c->m_context.get())->m_versionTables.size(), 4u);
}

TEST_F(VersionLookupTest, ATableOfAContextNotCurrentIsInitialisedOnALaterRequest)
{
    ContextOnArea c(lyr_test::lyr_CompatibilityFormat());
    ASSERT_TRUE(c.m_created);
    OpenGLContextPrivate* d = OpenGLContextPrivate::Get(c.m_context.get());
    // The context exists but is not current, so the table is created and cached without being
    // initialised.
    AbsGLFunctionList* table = d->GetVersionFunctionList(lyr_Request(4, 5, 2));
    ASSERT_NE(table, nullptr);
    EXPECT_FALSE(Access::IsInitialized(*table));
    EXPECT_TRUE(d->m_boundTables.empty()); // owned by the cache, not registered
    ASSERT_TRUE(c.MakeCurrent());
    // The same object comes back, now initialised, so a pointer kept from the first request
    // remains the right one.
    EXPECT_EQ(d->GetVersionFunctionList(lyr_Request(4, 5, 2)), table);
    EXPECT_TRUE(Access::IsInitialized(*table));
    EXPECT_TRUE(d->m_boundTables.empty());
}

TEST_F(VersionLookupTest, AnOpenGLESContextFailsTheCheck)
{
    auto c = MakeCurrentContext(lyr_test::lyr_ESFormat());
    // Makes sure that the platform really gave an OpenGL ES context, since the check under test
    // depends on that.
    ASSERT_TRUE(c->m_context->IsOpenGLES());
    EXPECT_THAT(
        lyr_test::lyr_AssertionMessage([&] {
            (void)OpenGLContextPrivate::Get(c->m_context.get())->GetVersionFunctionList(lyr_Request(2, 0, 0));
        }),
        ::testing::StartsWith("false"));
}

} // namespace
