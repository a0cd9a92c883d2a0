/*
 * Checks that SysLibrary::Load takes a library by its bare name from the system folder alone. The
 * fixture moves each test into a temporary folder with a planted file, so a search of the working
 * directory would have something to find, and moves back afterwards.
 */
#include "corelib/kernel/lyr_exception.h"
#include "corelib/plugin/lyr_syslibrary.h"

#include <w32/libloader.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

using namespace LYR;

namespace {

void* Load(const char* name)
{
    return SysLibrary::Load(WString(String(name)), true);
}

// Runs the test in a fresh working directory that holds a planted "d3d9.dll".
class SysLibraryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/lyr_syslibrary_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_folder = pattern;
        std::ofstream(m_folder + "/d3d9.dll") << "not a library";
        char previous[4096];
        ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
        m_previous = previous;
        ASSERT_EQ(chdir(m_folder.c_str()), 0);
    }
    void TearDown() override
    {
        // Empty when SetUp stopped before it knew the old directory; TearDown runs even then.
        if (!m_previous.empty()) {
            EXPECT_EQ(chdir(m_previous.c_str()), 0);
        }
        // rmdir removes only an empty folder, so the planted file goes first.
        std::remove((m_folder + "/d3d9.dll").c_str());
        rmdir(m_folder.c_str());
    }

    std::string m_folder;
    std::string m_previous;
};

} // namespace

TEST_F(SysLibraryTest, OpenGLComesFromTheSystemFolder)
{
    HMODULE module = static_cast<HMODULE>(Load("opengl32"));
    ASSERT_NE(module, nullptr);
    // A symbol lookup shows that the handle is a usable module, not just non-null.
    EXPECT_NE(GetProcAddress(module, "glGetString"), nullptr);
    FreeLibrary(module);
}

// Names that must not load: one only planted in the working directory, one with its extension.
TEST_F(SysLibraryTest, NothingOutsideTheSystemFolder)
{
    for (const char* name : {"d3d9", "opengl32.dll", "../d3d9", ""}) {
        void* module = Load(name);
        EXPECT_EQ(module, nullptr) << name;
        if (module)
            FreeLibrary(static_cast<HMODULE>(module));
    }
}

TEST_F(SysLibraryTest, OnlyTheSystemFolderModeExists)
{
    try {
        (void)SysLibrary::Load(WString(String("opengl32")), false);
        ADD_FAILURE() << "false must assert";
    } catch (const AssertionViolationException& e) {
        // rfind with position 0 matches only at the start, so the message must begin with the
        // failed condition "0".
        EXPECT_EQ(std::string(e.message().c_str()).rfind("0 ", 0), 0u) << e.message().c_str();
    }
}
