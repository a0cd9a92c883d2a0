// The registry's command table as code outside the layer asks it.
#include <w32/glcommands.h>

#include <gtest/gtest.h>

#include <string>

namespace {

// Looks up OpenGL commands by name with w32GetGLCommandInfo and compares the record filled in for
// known names, then checks that failed lookups return false and write nothing.
TEST(GlCommandsTest, KnownCommandsAnswerTheRegistrysVersionsAndExtensions)
{
    struct Row {
        const char* name;
        int desktop;
        int removed;
        int es;
        const char* extensions;
    };
    // Versions are ten times the major number plus the minor, so 15 is 1.5 and 31 is 3.1, and 0
    // means none. glActiveTextureARB has no version at all and exists only through its extension.
    const Row rows[] = {
        {"glBegin", 10, 32, 0, ""},
        {"glGenBuffers", 15, 0, 20, ""},
        {"glDrawArraysIndirect", 40, 0, 31, "GL_ARB_draw_indirect"},
        {"glActiveTextureARB", 0, 0, 0, "GL_ARB_multitexture"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        W32GLCOMMANDINFO info{};
        ASSERT_TRUE(w32GetGLCommandInfo(row.name, &info));
        EXPECT_EQ(info.desktopVersion, row.desktop);
        EXPECT_EQ(info.removedFromCoreVersion, row.removed);
        EXPECT_EQ(info.esVersion, row.es);
        ASSERT_NE(info.extensions, nullptr);
        EXPECT_EQ(std::string(info.extensions), row.extensions);
    }
}

TEST(GlCommandsTest, UnknownNamesAndNullArgumentsAnswerFalseAndLeaveTheRecord)
{
    // The record starts with recognizable values, so a write by a failed lookup would show.
    W32GLCOMMANDINFO info{7, 7, 7, "kept"};
    // Names must match exactly: a different case or a trailing blank is already unknown.
    for (const char* name : {"glNoSuchCommand", "glbegin", "glBegin ", "", static_cast<const char*>(nullptr)}) {
        SCOPED_TRACE(name ? name : "(null)");
        EXPECT_FALSE(w32GetGLCommandInfo(name, &info));
        EXPECT_EQ(info.desktopVersion, 7);
        EXPECT_STREQ(info.extensions, "kept");
    }
    EXPECT_FALSE(w32GetGLCommandInfo("glBegin", nullptr));
}

} // namespace
