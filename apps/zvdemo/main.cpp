// zvdemo: a short tour of what the libraries can do so far. It prints what it does and exits
// with a non-zero status when something goes wrong.

#include <cstdio>
#include <exception>

#include "corelib/kernel/lyr_color.h"
#include "corelib/kernel/lyr_exception.h"
#include "corelib/kernel/lyr_region.h"
#include "corelib/lyr_string.h"

namespace {

void showText()
{
    const LYR::String text(u"Привет, ZynViewer — 3D 🧊");
    std::printf("text: \"%s\" is %u bytes of UTF-8\n", text.c_str(), text.Length());
    LYR::String line;
    line.AppendWithFormat("formatted in the C locale: %f and %d%%", 1234.5678, 50);
    std::printf("%s\n", line.c_str());
}

void showRegion()
{
    LYR::Region damaged(0, 0, 100, 50);
    damaged += LYR::IntRect(60, 20, 100, 100);
    const LYR::Region visible = damaged - LYR::Region(40, 10, 40, 20);
    std::printf("region: %d rectangles after union and cut\n", visible.GetRectCount());
    for (const LYR::IntRect& r : visible.GetRects())
        std::printf("  [%d,%d .. %d,%d]\n", r.GetLeft(), r.GetTop(), r.GetRight(), r.GetBottom());
}

void showColour()
{
    const LYR::Color steel(70, 130, 180, 255);
    const LYR::Color lighter = steel.GetLighter(150);
    std::printf("colour: steel blue (%d,%d,%d) lighter (%d,%d,%d)\n", steel.GetRed(), steel.GetGreen(),
                steel.GetBlue(), lighter.GetRed(), lighter.GetGreen(), lighter.GetBlue());
}

} // namespace

int main()
{
    try {
        showText();
        showRegion();
        showColour();
    } catch (const LYR::Exception& e) {
        std::fprintf(stderr, "zvdemo: %s\n", e.displayText().c_str());
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zvdemo: %s\n", e.what());
        return 1;
    }
    return 0;
}
