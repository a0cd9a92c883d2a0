#include "corelib/global/lyr_libraryload_p.h"

#include "corelib/io/lyr_resource.h"
#include "corelib/kernel/lyr_color.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace LYR;

namespace {

bool AnyBundleRegistered()
{
    return Resource(":/").IsValid() || Resource(":/orvane").IsValid();
}

} // namespace

// The program linked the library, so its load has run before main.
TEST(LibraryLoad, RanBeforeMain)
{
    EXPECT_TRUE(detail::lyr_IsLibraryLoaded());
    const Color& white = Color::DEFINE_WHITE;
    EXPECT_EQ(white.GetRed(), 255);
    EXPECT_EQ(white.GetGreen(), 255);
    EXPECT_EQ(white.GetBlue(), 255);
    EXPECT_EQ(white.GetAlpha(), 255);
    EXPECT_TRUE(Resource(":/orvane/shaders/outline.vert").IsValid());
    EXPECT_TRUE(Resource(":/orvane/windows/openglblacklists/default.json").IsValid());
    EXPECT_TRUE(Resource(":/orvane/text/fonts").IsContainer());
}

// Unload takes every bundle away; a second unload, and the one the module runs as the process
// ends, find nothing left to undo. A fresh process, as this one keeps its library.
TEST(LibraryLoadDeathTest, UnloadLeavesNoBundle)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const bool before = AnyBundleRegistered();
            detail::lyr_LibraryUnload();
            const bool unloaded = !detail::lyr_IsLibraryLoaded() && !AnyBundleRegistered() &&
                                  !Resource(":/orvane/shaders/outline.vert").IsValid();
            detail::lyr_LibraryUnload();
            // The registry went with the bundles: a later load brings none back.
            detail::lyr_LibraryLoad();
            const bool reloaded = detail::lyr_IsLibraryLoaded() && !AnyBundleRegistered();
            std::exit(before && unloaded && reloaded ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
