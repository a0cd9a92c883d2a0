// A module that links the library and reports what the library's load left behind, for a
// program that opens and closes it with dlopen and dlclose.

#include "corelib/global/lyr_libraryload_p.h"

#include "corelib/io/lyr_resource.h"
#include "corelib/kernel/lyr_color.h"

// 0 when the library is loaded with its white and its bundles; otherwise a bit per failure.
extern "C" __attribute__((visibility("default"))) int lyr_test_LoadProbe()
{
    using namespace LYR;
    int failures = 0;
    if (!detail::lyr_IsLibraryLoaded())
        failures |= 1;
    const Color& white = Color::DEFINE_WHITE;
    if (white.GetRed() != 255 || white.GetGreen() != 255 || white.GetBlue() != 255 || white.GetAlpha() != 255)
        failures |= 2;
    if (!Resource(":/orvane/shaders/outline.vert").IsValid())
        failures |= 4;
    return failures;
}
