// Opens and closes the library with dlopen, through a module that links it. This program links
// nothing of the library itself; under AddressSanitizer its exit reports any leak.

#include <gtest/gtest.h>

#include <dlfcn.h>

namespace {

void* OpenProbe()
{
    void* probe = dlopen(LYR_TEST_LOAD_PROBE, RTLD_NOW | RTLD_LOCAL);
    EXPECT_NE(probe, nullptr) << dlerror();
    return probe;
}

int RunProbe(void* probe)
{
    using Probe = int (*)();
    const auto run = reinterpret_cast<Probe>(dlsym(probe, "lyr_test_LoadProbe"));
    EXPECT_NE(run, nullptr) << dlerror();
    return run ? run() : -1;
}

} // namespace

TEST(LibraryDlopen, OpenCloseOpenAgain)
{
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        void* probe = OpenProbe();
        ASSERT_NE(probe, nullptr);
        EXPECT_EQ(RunProbe(probe), 0);
        EXPECT_EQ(dlclose(probe), 0) << dlerror();
    }
}
