// The surface format: defaults, options, copy on write and the process-wide default.

#include "viewer/lyr_renderingareaformat.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

using LYR::RenderingAreaFormat;

// Treats the format as a value type: the tests build formats on the stack, change one through its
// setters and check that copies taken earlier keep their values. Two tests also replace the
// process-wide default. They save it first and put it back at the end, so the remaining tests
// still meet an untouched default in whatever order they run.
TEST(RenderingAreaFormat, ADefaultFormatAsksForOpenGL20AndNothingElse)
{
    const RenderingAreaFormat f;
    EXPECT_EQ(f.GetDepthBufferSize(), -1);
    EXPECT_EQ(f.GetSamples(), -1);
    EXPECT_EQ(f.GetSwapBehavior(), RenderingAreaFormat::SwapDefault);
    EXPECT_EQ(f.GetSwapInterval(), 1);
    EXPECT_EQ(f.GetVersion(), std::make_pair(2, 0));
    EXPECT_EQ(f.GetProfile(), RenderingAreaFormat::ProfileNone);
    EXPECT_EQ(f.GetRenderableType(), RenderingAreaFormat::RenderableDefault);
    EXPECT_EQ(f.GetOptions(), 0);
    EXPECT_FALSE(f.IsAlpha());
}

TEST(RenderingAreaFormat, OptionsAreBitsTestedByIntersection)
{
    // The argument is the raw option set. Bit 1 is the stereo flag, so the stereo checks intersect
    // it and the debug check gives zero.
    RenderingAreaFormat f(1);
    EXPECT_TRUE(f.IsEnabledStereo());
    EXPECT_TRUE(f.CheckOption(RenderingAreaFormat::OptionStereo));
    EXPECT_FALSE(f.CheckOption(RenderingAreaFormat::OptionDebugContext));
    f.SetOption(RenderingAreaFormat::OptionDeprecatedFunctions);
    // Clears the stereo bit alone. The flag set one step earlier has to survive, so the options
    // equal exactly that flag.
    f.SetEnabledStereo(false);
    EXPECT_EQ(f.GetOptions(), RenderingAreaFormat::OptionDeprecatedFunctions);
}

TEST(RenderingAreaFormat, CopiesShareUntilOneChanges)
{
    RenderingAreaFormat a;
    RenderingAreaFormat b = a;
    b.SetDepthBufferSize(24);
    EXPECT_EQ(a.GetDepthBufferSize(), -1);
    EXPECT_EQ(b.GetDepthBufferSize(), 24);
    EXPECT_NE(a, b);
    // Equality goes by values and not by shared storage: b has been changed separately from a, yet
    // equals it again once the depth is back at -1.
    b.SetDepthBufferSize(-1);
    EXPECT_EQ(a, b);
    b.SetRenderableType(RenderingAreaFormat::RenderableOpenGLES); // not compared
    EXPECT_EQ(a, b);
    b.SetVersion(4, 5);
    EXPECT_EQ(b.GetMajorVersion(), 4);
    EXPECT_EQ(b.GetMinorVersion(), 5);
    EXPECT_EQ(a.GetMajorVersion(), 2);
}

TEST(RenderingAreaFormat, TheDefaultFormatIsSharedAndReplaceable)
{
    const RenderingAreaFormat before = RenderingAreaFormat::GetDefaultFormat();
    RenderingAreaFormat wanted;
    wanted.SetVersion(4, 5);
    wanted.SetProfile(RenderingAreaFormat::ProfileCompatibility);
    RenderingAreaFormat::SetDefaultFormat(wanted);
    EXPECT_EQ(RenderingAreaFormat::GetDefaultFormat(), wanted);
    wanted.SetVersion(3, 3); // the default keeps its own copy of the values
    EXPECT_EQ(RenderingAreaFormat::GetDefaultFormat().GetMajorVersion(), 4);
    RenderingAreaFormat::SetDefaultFormat(before);
    EXPECT_EQ(RenderingAreaFormat::GetDefaultFormat(), before);
}

} // namespace

namespace {

// Copies share records across threads while one thread replaces the default: counts stay exact
// (ThreadSanitizer and the leak checker watch).
TEST(RenderingAreaFormat, ThreadsCopyAndChangeFormatsAtOnce)
{
    // Source of the copies in all eight threads and also the value restored at the end. Its depth
    // has to be -1 on entry for the closing check to hold.
    const RenderingAreaFormat shared = RenderingAreaFormat::GetDefaultFormat();
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([t, &shared] {
            for (int i = 0; i < 2000; ++i) {
                RenderingAreaFormat copy = shared;
                // May be the entry default or a copy that thread 0 has installed meanwhile, so
                // nothing is asserted about it until it is overwritten.
                RenderingAreaFormat fromDefault = RenderingAreaFormat::GetDefaultFormat();
                // The values run from 0 to 31 and never hit -1, so every pass really changes the
                // copy.
                copy.SetDepthBufferSize(i % 32); // detaches
                EXPECT_EQ(copy.GetDepthBufferSize(), i % 32);
                fromDefault = copy;
                EXPECT_EQ(fromDefault, copy);
                // Thread 0 replaces the default at i = 0, 100, up to 1900, which is 20 times,
                // while the other threads read it.
                if (t == 0 && i % 100 == 0)
                    RenderingAreaFormat::SetDefaultFormat(copy);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    // After 16000 changed copies the source must still hold its own value.
    EXPECT_EQ(shared.GetDepthBufferSize(), -1);
    RenderingAreaFormat::SetDefaultFormat(shared);
}

} // namespace
