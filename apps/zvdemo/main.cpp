// zvdemo: a short tour of what the libraries can do so far. It prints what it does and exits
// with a non-zero status when something goes wrong.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <set>
#include <string>

#include "corelib/kernel/lyr_color.h"
#include "corelib/kernel/lyr_exception.h"
#include "corelib/kernel/lyr_region.h"
#include "corelib/lyr_string.h"

#include <zyn/assembly.h>
#include <zyn/box.h>
#include <zyn/constants.h>
#include <zyn/exchange.h>
#include <zyn/mesh.h>
#include <zyn/model.h>
#include <zyn/spaceitem.h>

#include <w32/libloader.h>
#include <w32/version.h>
#include <w32/winuser.h>

namespace {

void showText()
{
    // The literal mixes characters of one to four UTF-8 bytes: its 25 UTF-16 units come to 35
    // bytes, so a length counted in units instead of bytes would show in the output.
    const LYR::String text(u"Привет, ZynViewer — 3D 🧊");
    std::printf("text: \"%s\" is %u bytes of UTF-8\n", text.c_str(), text.Length());
    LYR::String line;
    line.AppendWithFormat("formatted in the C locale: %f and %d%%", 1234.5678, 50);
    std::printf("%s\n", line.c_str());
}

void showRegion()
{
    // The second rectangle starts inside the first and runs past its bottom edge, so the union is
    // not itself a rectangle and has to be held as several.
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

// A message-only window on this thread's queue: posted messages first, the timer when the queue
// is otherwise empty, then quit.
LRESULT CALLBACK demoWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Static, because the count has to last from one WM_TIMER call to the next and the window
    // carries no data of its own.
    static int ticks = 0;
    switch (message) {
    case WM_USER:
        std::printf("queue: posted message %lu\n", static_cast<unsigned long>(wParam));
        return 0;
    case WM_TIMER:
        std::printf("queue: timer tick %d\n", ++ticks);
        // The second tick ends the demonstration. For WM_TIMER, wParam is the timer's identifier,
        // so KillTimer stops the timer that fired; PostQuitMessage then makes GetMessageW in
        // showQueue return 0.
        if (ticks == 2) {
            KillTimer(hwnd, wParam);
            PostQuitMessage(0);
        }
        return 0;
    default:
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

bool showQueue()
{
    WNDCLASSW wc{};
    wc.lpfnWndProc = demoWindowProc;
    wc.lpszClassName = u"ZvDemoWindow";
    if (!RegisterClassW(&wc))
        return false;
    HWND hwnd = CreateWindowExW(0, wc.lpszClassName, u"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    if (!hwnd)
        return false;
    SetTimer(hwnd, 1, 20, nullptr);
    // Posted after the timer is set, yet printed before its first tick, since WM_TIMER is handed
    // out only when no posted message waits.
    for (WPARAM i = 1; i <= 3; ++i)
        PostMessageW(hwnd, WM_USER, i, 0);
    MSG msg;
    // GetMessageW gives 0 for WM_QUIT and -1 on an error, so the comparison with 0 ends the loop
    // in both cases. The null window takes messages for the whole thread, which WM_QUIT needs
    // because it belongs to no window.
    while (GetMessageW(&msg, nullptr, 0, 0) > 0)
        DispatchMessageW(&msg);
    DestroyWindow(hwnd);

    using RtlGetVersionFn = NTSTATUS(WINAPI*)(PRTL_OSVERSIONINFOW);
    // The step through a plain function pointer type keeps compilers from warning about a cast
    // between unrelated function types.
    auto rtlGetVersion = reinterpret_cast<RtlGetVersionFn>(
        reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleW(u"ntdll"), "RtlGetVersion")));
    RTL_OSVERSIONINFOW info{};
    // The caller has to fill in the size before the call; it tells the function which structure it
    // was given.
    info.dwOSVersionInfoSize = sizeof(info);
    // A status of 0 is success. When the function is not found or fails, only this line of output
    // is left out; the queue demonstration still counts as passed.
    if (rtlGetVersion && rtlGetVersion(&info) == 0)
        std::printf("platform: reports Windows %u.%u.%u\n", info.dwMajorVersion, info.dwMinorVersion,
                    info.dwBuildNumber);
    return true;
}

// Model statistics gathered by one walk of the item tree.
struct ModelStats {
    int assemblies = 0;
    int instances = 0;
    int leaves = 0;
    // Pointers into the model, not owned: the set can be used only while the model that was walked
    // is alive.
    std::set<const MbItem*> shapes; // shared parts counted once
};

// Recursive, and adds to `stats` without resetting it, so one object can gather several top-level
// items. A part placed four times through instances gives 4 instances and 4 leaves but 1 entry in
// `shapes`.
void walk(const MbItem* item, ModelStats& stats)
{
    if (!item)
        return;
    switch (item->IsA()) {
    case st_Assembly: {
        ++stats.assemblies;
        const auto* assembly = static_cast<const MbAssembly*>(item);
        for (std::size_t i = 0; i < assembly->ItemsCount(); ++i)
            walk(assembly->GetItem(i), stats);
        break;
    }
    case st_Instance:
        ++stats.instances;
        // Follows the instance to the item it places; a shared item is walked again for each
        // instance, and only the set removes the repetition.
        walk(static_cast<const MbInstance*>(item)->GetItem(), stats);
        break;
    default:
        ++stats.leaves;
        stats.shapes.insert(item);
        break;
    }
}

double millisecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

std::wstring wide(const std::string& text)
{
    return std::wstring(text.begin(), text.end()); // paths here are plain ASCII or UTF-8 bytes
}

// Opens a model, tessellates every distinct shape, saves it in the native format and reads it back.
bool showModel(const std::string& path)
{
    MbModel model;
    auto start = std::chrono::steady_clock::now();
    const MbeConvResType read = zyn::ImportFromFile(model, wide(path));
    std::printf("model: %s read with result %d in %.1f ms\n", path.c_str(), static_cast<int>(read),
                millisecondsSince(start));
    if (read != cnv_Success && read != 3 && read != 4)
        return false;

    // `stats.shapes` points into `model`, which is declared earlier in this function and so
    // outlives it.
    ModelStats stats;
    for (auto it = model.CBegin(); it != model.CEnd(); ++it)
        walk(*it, stats);
    std::printf("model: %d assemblies, %d instances, %d shapes (%zu distinct)\n", stats.assemblies,
                stats.instances, stats.leaves, stats.shapes.size());

    MbCube box;
    model.AddYourGabaritTo(box);
    // A model without geometry leaves the box empty; its corners would mean nothing, so no line is
    // printed.
    if (!box.IsEmpty())
        std::printf("model: bounding box (%.2f %.2f %.2f) .. (%.2f %.2f %.2f)\n", box.pmin.x, box.pmin.y,
                    box.pmin.z, box.pmax.x, box.pmax.y, box.pmax.z);

    start = std::chrono::steady_clock::now();
    std::size_t grids = 0;
    std::size_t triangles = 0;
    // Goes over the distinct shapes, not the leaves, so further placements of a part add neither
    // time nor triangles to the totals.
    for (const MbItem* shape : stats.shapes) {
        MbMesh mesh(false);
        shape->CalculateMesh(MbStepData(1, Math::visualSag), MbFormNote(false, false, true, true), mesh);
        for (std::size_t g = 0; g < mesh.GridsCount(); ++g) {
            ++grids;
            triangles += mesh.GetGrid(g)->TrianglesCount();
        }
    }
    std::printf("model: tessellated into %zu grids, %zu triangles in %.1f ms\n", grids, triangles,
                millisecondsSince(start));

    // TMPDIR is used only when it is an absolute path; unset, empty or relative, it gives way to
    // /tmp.
    const char* tmp = std::getenv("TMPDIR");
    const std::string saved = std::string(tmp && *tmp == '/' ? tmp : "/tmp") + "/zvdemo-model.zyn";
    const MbeConvResType written = zyn::ExportIntoFile(model, wide(saved));
    MbModel reread;
    // After a failed save nothing is read: `again` takes over the code of the save, `reread` stays
    // empty and the function returns false below.
    const MbeConvResType again = written == cnv_Success ? zyn::ImportFromFile(reread, wide(saved)) : written;
    ModelStats rereadStats;
    for (auto it = reread.CBegin(); it != reread.CEnd(); ++it)
        walk(*it, rereadStats);
    // Removed before the results are judged, so a failed comparison leaves no file behind either.
    std::remove(saved.c_str());
    std::printf("model: saved as \".zyn\" (result %d) and read back (result %d) with %zu distinct shapes\n",
                static_cast<int>(written), static_cast<int>(again), rereadStats.shapes.size());
    // Comparing distinct shapes shows whether sharing survived the round trip: one part placed
    // four times and read back as four copies would give 4 against 1.
    return written == cnv_Success && again == cnv_Success && rereadStats.shapes.size() == stats.shapes.size();
}

} // namespace

// Runs the stages in order and stops at the first failure. The first three report trouble only by
// throwing, the last two also by returning false; either way the exit status is 1.
int main(int argc, char** argv)
{
    try {
        showText();
        showRegion();
        showColour();
        if (!showQueue()) {
            std::fprintf(stderr, "zvdemo: the message queue demonstration failed\n");
            return 1;
        }
        // With no file given, a sample model from Debian's OpenCASCADE package.
        const std::string model = argc > 1 ? argv[1] : "/usr/share/opencascade/data/step/screw.step";
        if (!showModel(model)) {
            std::fprintf(stderr, "zvdemo: could not open, tessellate and save %s\n", model.c_str());
            return 1;
        }
    } catch (const LYR::Exception& e) {
        std::fprintf(stderr, "zvdemo: %s\n", e.displayText().c_str());
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zvdemo: %s\n", e.what());
        return 1;
    }
    return 0;
}
