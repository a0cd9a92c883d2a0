// Pixel formats over the GLX configurations: their description, the GDI and ARB choosers, setting
// a window's format and swapping its buffers.
#include "gl/wgl/glx.h"
#include "gl/wgl/surfaces.h"

#include <w32/error.h>
#include <w32/wgl.h>
#include <w32/winuser.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace w32::detail {

namespace {

constexpr int kGlxWindowBit = 0x1;
constexpr int kGlxPbufferBit = 0x4;
constexpr int kPreferredColorBits = 24; // the screen's depth under Xvfb and on any desktop

// Translates a configuration into the descriptor GDI callers read. Fields not assigned here stay 0
// through the value initialisation. The sizes are narrowed to BYTE, the width of the descriptor's
// fields.
PIXELFORMATDESCRIPTOR describeConfig(const FbConfig& c)
{
    PIXELFORMATDESCRIPTOR pfd{};
    pfd.nSize = sizeof(PIXELFORMATDESCRIPTOR);
    pfd.nVersion = 1;
    // Every configuration is described as accelerated: neither generic flag.
    pfd.dwFlags = PFD_SUPPORT_OPENGL | PFD_SUPPORT_COMPOSITION;
    if (c.drawableTypes & kGlxWindowBit)
        pfd.dwFlags |= PFD_DRAW_TO_WINDOW;
    if (c.doubleBuffer)
        pfd.dwFlags |= PFD_DOUBLEBUFFER;
    if (c.stereo)
        pfd.dwFlags |= PFD_STEREO;
    pfd.iPixelType = c.rgba ? PFD_TYPE_RGBA : PFD_TYPE_COLORINDEX;
    // Alpha is left out of the colour depth: a configuration with 8 bits in each of four channels
    // reports 24 colour bits and 8 alpha bits.
    pfd.cColorBits = static_cast<BYTE>(c.red + c.green + c.blue);
    pfd.cRedBits = static_cast<BYTE>(c.red);
    pfd.cRedShift = static_cast<BYTE>(c.redShift);
    pfd.cGreenBits = static_cast<BYTE>(c.green);
    pfd.cGreenShift = static_cast<BYTE>(c.greenShift);
    pfd.cBlueBits = static_cast<BYTE>(c.blue);
    pfd.cBlueShift = static_cast<BYTE>(c.blueShift);
    pfd.cAlphaBits = static_cast<BYTE>(c.alpha);
    // A configuration without alpha still has a computed alphaShift, 24 for 8/8/8, so it is masked
    // to 0 here, as formatAttribute does.
    pfd.cAlphaShift = static_cast<BYTE>(c.alpha ? c.alphaShift : 0);
    pfd.cAccumRedBits = static_cast<BYTE>(c.accumRed);
    pfd.cAccumGreenBits = static_cast<BYTE>(c.accumGreen);
    pfd.cAccumBlueBits = static_cast<BYTE>(c.accumBlue);
    pfd.cAccumAlphaBits = static_cast<BYTE>(c.accumAlpha);
    pfd.cAccumBits = static_cast<BYTE>(c.accumRed + c.accumGreen + c.accumBlue + c.accumAlpha);
    pfd.cDepthBits = static_cast<BYTE>(c.depth);
    pfd.cStencilBits = static_cast<BYTE>(c.stencil);
    pfd.cAuxBuffers = static_cast<BYTE>(c.aux);
    pfd.iLayerType = PFD_MAIN_PLANE;
    return pfd;
}

int colorBits(const FbConfig& c)
{
    return c.red + c.green + c.blue;
}

int accumBits(const FbConfig& c)
{
    return c.accumRed + c.accumGreen + c.accumBlue + c.accumAlpha;
}

// How far a value is above what was asked (0 when it is not).
int surplus(int value, int wanted)
{
    return value > wanted ? value - wanted : 0;
}

// The counterpart of surplus: 16 bits where 24 are wanted give 8, and 24 or more give 0.
// ChoosePixelFormat adds these up to rank formats that do not meet the request.
int deficit(int value, int wanted)
{
    return value < wanted ? wanted - value : 0;
}

// The order of matching formats, lowest first: no caveat, then no samples beyond those asked,
// then colour bits nearest the request (24 when less is asked), then the least surplus alpha,
// depth, stencil, accumulation and auxiliary buffers, then
// the screen's own visual (drawn without a child window), then the lower index.
using FormatKey = std::array<int, 11>;

// The amounts asked for, which formatKey measures a configuration against. A field left at 0 means
// that less is better, except for colour, which is then ranked against 24 bits.
struct Wanted {
    int color = 0, alpha = 0, depth = 0, stencil = 0, accum = 0, aux = 0, samples = 0;
};

// std::array compares element by element, so an earlier entry outweighs all later ones together: a
// slow format loses to one without the caveat however well its buffers fit. `missing` leads the
// key and is 0 when the caller has already rejected formats that fall short.
FormatKey formatKey(const FbConfig& c, const Wanted& w, int index, int missing)
{
    // With no colour request the target is 24, so a 24-bit format scores 0, a 30-bit one 6 and a
    // 16-bit one 8. When 30 is asked, the 30-bit format scores 0 and the 24-bit one 6. The index
    // at the end makes every key distinct, so the order never depends on the sort algorithm.
    return FormatKey{missing,
                     c.slow ? 1 : 0,
                     surplus(c.sampleBuffers ? c.samples : 0, w.samples),
                     std::abs(colorBits(c) - std::max(w.color, kPreferredColorBits)),
                     surplus(c.alpha, w.alpha),
                     surplus(c.depth, w.depth),
                     surplus(c.stencil, w.stencil),
                     surplus(accumBits(c), w.accum),
                     surplus(c.aux, w.aux),
                     c.visualId == defaultVisualId() ? 0 : 1,
                     index};
}

// Tests only for null; a non-null handle passes whether or not it belongs to a window. The calls
// that need a window go through WindowFromDC instead.
bool validDc(HDC hdc)
{
    if (!hdc) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    return true;
}

// The value of one WGL attribute of a format; false for an attribute that is not known.
bool formatAttribute(const FbConfig& c, int attribute, int* value)
{
    switch (attribute) {
    // The one attribute that does not depend on `c`; wglGetPixelFormatAttribivARB answers it
    // before it has a valid format.
    case WGL_NUMBER_PIXEL_FORMATS_ARB:
        *value = static_cast<int>(fbConfigs().size());
        return true;
    case WGL_DRAW_TO_WINDOW_ARB:
        *value = (c.drawableTypes & kGlxWindowBit) ? 1 : 0;
        return true;
    case WGL_DRAW_TO_PBUFFER_ARB:
        *value = (c.drawableTypes & kGlxPbufferBit) ? 1 : 0;
        return true;
    // The same for every format, to agree with describeConfig, which sets neither generic flag.
    // Asking the ARB chooser for another acceleration therefore matches nothing.
    case WGL_ACCELERATION_ARB:
        *value = WGL_FULL_ACCELERATION_ARB;
        return true;
    case WGL_SWAP_METHOD_ARB:
        *value = WGL_SWAP_UNDEFINED_ARB;
        return true;
    // Known attributes that no format here supports. They answer 0 with success, so a request for
    // 0 matches, while a query for them is not refused as unknown.
    case WGL_DRAW_TO_BITMAP_ARB:
    case WGL_NEED_PALETTE_ARB:
    case WGL_NEED_SYSTEM_PALETTE_ARB:
    case WGL_SWAP_LAYER_BUFFERS_ARB:
    case WGL_NUMBER_OVERLAYS_ARB:
    case WGL_NUMBER_UNDERLAYS_ARB:
    case WGL_SUPPORT_GDI_ARB:
        *value = 0;
        return true;
    case WGL_SUPPORT_OPENGL_ARB:
        *value = 1;
        return true;
    case WGL_DOUBLE_BUFFER_ARB:
        *value = c.doubleBuffer ? 1 : 0;
        return true;
    case WGL_STEREO_ARB:
        *value = c.stereo ? 1 : 0;
        return true;
    case WGL_PIXEL_TYPE_ARB:
        *value = c.rgba ? WGL_TYPE_RGBA_ARB : WGL_TYPE_COLORINDEX_ARB;
        return true;
    case WGL_COLOR_BITS_ARB:
        *value = colorBits(c);
        return true;
    case WGL_RED_BITS_ARB:
        *value = c.red;
        return true;
    case WGL_RED_SHIFT_ARB:
        *value = c.redShift;
        return true;
    case WGL_GREEN_BITS_ARB:
        *value = c.green;
        return true;
    case WGL_GREEN_SHIFT_ARB:
        *value = c.greenShift;
        return true;
    case WGL_BLUE_BITS_ARB:
        *value = c.blue;
        return true;
    case WGL_BLUE_SHIFT_ARB:
        *value = c.blueShift;
        return true;
    case WGL_ALPHA_BITS_ARB:
        *value = c.alpha;
        return true;
    case WGL_ALPHA_SHIFT_ARB:
        *value = c.alpha ? c.alphaShift : 0;
        return true;
    case WGL_ACCUM_BITS_ARB:
        *value = accumBits(c);
        return true;
    case WGL_ACCUM_RED_BITS_ARB:
        *value = c.accumRed;
        return true;
    case WGL_ACCUM_GREEN_BITS_ARB:
        *value = c.accumGreen;
        return true;
    case WGL_ACCUM_BLUE_BITS_ARB:
        *value = c.accumBlue;
        return true;
    case WGL_ACCUM_ALPHA_BITS_ARB:
        *value = c.accumAlpha;
        return true;
    case WGL_DEPTH_BITS_ARB:
        *value = c.depth;
        return true;
    case WGL_STENCIL_BITS_ARB:
        *value = c.stencil;
        return true;
    case WGL_AUX_BUFFERS_ARB:
        *value = c.aux;
        return true;
    case WGL_SAMPLE_BUFFERS_ARB:
        *value = c.sampleBuffers;
        return true;
    // The sample count means something only with a sample buffer; formatKey applies the same rule.
    case WGL_SAMPLES_ARB:
        *value = c.sampleBuffers ? c.samples : 0;
        return true;
    // `*value` is left untouched, so a caller must test the result before using it.
    default:
        return false;
    }
}

// Attributes a format must match exactly, as WGL_ARB_pixel_format has it; every other known one
// is a minimum.
bool isExactAttribute(int attribute)
{
    // An exact attribute can also be used to exclude: asking WGL_DOUBLE_BUFFER_ARB for 0 rejects
    // double-buffered formats. Under the minimum rule a request for 0 accepts everything, and a
    // request for 16 depth bits accepts 24.
    switch (attribute) {
    case WGL_DRAW_TO_WINDOW_ARB:
    case WGL_DRAW_TO_BITMAP_ARB:
    case WGL_DRAW_TO_PBUFFER_ARB:
    case WGL_ACCELERATION_ARB:
    case WGL_NEED_PALETTE_ARB:
    case WGL_NEED_SYSTEM_PALETTE_ARB:
    case WGL_SWAP_LAYER_BUFFERS_ARB:
    case WGL_SWAP_METHOD_ARB:
    case WGL_SUPPORT_GDI_ARB:
    case WGL_SUPPORT_OPENGL_ARB:
    case WGL_DOUBLE_BUFFER_ARB:
    case WGL_STEREO_ARB:
    case WGL_PIXEL_TYPE_ARB:
        return true;
    default:
        return false;
    }
}

} // namespace

} // namespace w32::detail

using namespace w32::detail;

extern "C" int WINAPI DescribePixelFormat(HDC hdc, int iPixelFormat, UINT nBytes, LPPIXELFORMATDESCRIPTOR ppfd)
{
    if (!validDc(hdc))
        return 0;
    // The count doubles as the highest valid format number, which is how callers know where to
    // stop enumerating. With a null descriptor it is returned without looking at iPixelFormat.
    const int count = static_cast<int>(fbConfigs().size());
    if (!ppfd)
        return count;
    const FbConfig* c = fbConfig(iPixelFormat);
    if (!c) {
        SetLastError(ERROR_INVALID_PIXEL_FORMAT);
        return 0;
    }
    const PIXELFORMATDESCRIPTOR pfd = describeConfig(*c);
    // A caller with a smaller structure gets only the leading nBytes, and one with a larger buffer
    // keeps its remaining bytes unchanged.
    std::memcpy(ppfd, &pfd, std::min<std::size_t>(nBytes, sizeof pfd));
    return count;
}

// Picks the nearest format instead of demanding a full match. Pixel type, window drawing, double
// buffering and stereo are hard filters; shortfalls in bit counts only worsen the rank. It
// therefore fails only when no configuration passes the filters.
extern "C" int WINAPI ChoosePixelFormat(HDC hdc, const PIXELFORMATDESCRIPTOR* ppfd)
{
    if (!validDc(hdc))
        return 0;
    if (!ppfd) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    Wanted w;
    // Ranking aims at 24 bits or more, while `missing` below uses the caller's own number. A
    // request for 16 bits thus does not count a 16-bit format as short, yet still prefers a 24-bit
    // one.
    w.color = std::max<int>(ppfd->cColorBits, kPreferredColorBits);
    w.alpha = ppfd->cAlphaBits;
    // With "don't care" the depth wanted becomes 0, so no format falls short and the one with the
    // smallest depth buffer ranks best.
    w.depth = (ppfd->dwFlags & PFD_DEPTH_DONTCARE) ? 0 : ppfd->cDepthBits;
    w.stencil = ppfd->cStencilBits;
    w.accum = ppfd->cAccumBits;
    w.aux = ppfd->cAuxBuffers;
    const bool rgba = ppfd->iPixelType == PFD_TYPE_RGBA;
    // Holds a pixel format number, counted from 1, so 0 can mean that nothing has been found yet.
    int best = 0;
    FormatKey bestKey{};
    const auto& configs = fbConfigs();
    for (std::size_t i = 0; i < configs.size(); ++i) {
        const FbConfig& c = configs[i];
        // A configuration with no drawable types can be used for neither windows, pixmaps nor
        // pbuffers.
        if (!c.drawableTypes || c.rgba != rgba)
            continue;
        // One-sided: a caller that leaves the flag out also gets formats that can draw to windows.
        if ((ppfd->dwFlags & PFD_DRAW_TO_WINDOW) && !(c.drawableTypes & kGlxWindowBit))
            continue;
        // Two-sided, unlike the window flag: without PFD_DOUBLEBUFFER only single-buffered formats
        // pass, unless the caller says it does not care. Stereo follows the same pattern.
        if (!(ppfd->dwFlags & PFD_DOUBLEBUFFER_DONTCARE) &&
            c.doubleBuffer != ((ppfd->dwFlags & PFD_DOUBLEBUFFER) != 0))
            continue;
        if (!(ppfd->dwFlags & PFD_STEREO_DONTCARE) && c.stereo != ((ppfd->dwFlags & PFD_STEREO) != 0))
            continue;
        // What falls short of the request counts first; the rest as for the ARB chooser.
        const int missing = deficit(colorBits(c), ppfd->cColorBits) + deficit(c.alpha, w.alpha) +
                            deficit(c.depth, w.depth) + deficit(c.stencil, w.stencil) +
                            deficit(accumBits(c), w.accum) + deficit(c.aux, w.aux);
        // For 32 depth and 8 stencil bits, a 24/8 format is short by 8 and a 24/0 format by 8 + 8
        // = 16, so the first wins before slowness or surplus is looked at.
        const FormatKey key = formatKey(c, w, static_cast<int>(i), missing);
        if (!best || key < bestKey) {
            best = static_cast<int>(i) + 1;
            bestKey = key;
        }
    }
    if (!best)
        SetLastError(ERROR_INVALID_PIXEL_FORMAT);
    return best;
}

extern "C" int WINAPI GetPixelFormat(HDC hdc)
{
    const HWND hwnd = WindowFromDC(hdc);
    const int format = hwnd ? surfaceFormat(hwnd) : 0;
    // Two failures are told apart: a device context without a window is a bad handle, while a
    // window whose format was never set has an invalid pixel format.
    if (!format)
        SetLastError(hwnd ? ERROR_INVALID_PIXEL_FORMAT : ERROR_INVALID_HANDLE);
    return format;
}

// The descriptor is ignored, since the number alone identifies the configuration. The format
// belongs to the window, not to the device context, so GetPixelFormat sees it through any context
// of the same window.
extern "C" BOOL WINAPI SetPixelFormat(HDC hdc, int format, const PIXELFORMATDESCRIPTOR*)
{
    const HWND hwnd = WindowFromDC(hdc);
    if (!hwnd) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return setSurfaceFormat(hwnd, format) ? TRUE : FALSE;
}

extern "C" BOOL WINAPI SwapBuffers(HDC hdc)
{
    const HWND hwnd = WindowFromDC(hdc);
    GlxDrawable drawable = 0;
    int format = 0;
    // The window is tested first so that surfaceDrawable never receives a null one; the error
    // below depends on which of the two tests failed.
    if (!hwnd || !surfaceDrawable(hwnd, &drawable, &format)) {
        SetLastError(hwnd ? ERROR_INVALID_PIXEL_FORMAT : ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // glXSwapBuffers returns nothing, so TRUE means that the swap was requested, not that it has
    // been shown.
    glxApi()->swapBuffers(glxDisplay(), drawable);
    return TRUE;
}

// This and the wgl functions after it forward to their GDI counterparts, so both spellings share
// one behaviour and set the same last errors. The glmodule.cpp export table hands out the wgl
// names.
extern "C" BOOL WINAPI wglSetPixelFormat(HDC hdc, int format, const PIXELFORMATDESCRIPTOR* ppfd)
{
    return SetPixelFormat(hdc, format, ppfd);
}

extern "C" int WINAPI wglGetPixelFormat(HDC hdc)
{
    return GetPixelFormat(hdc);
}

extern "C" int WINAPI wglDescribePixelFormat(HDC hdc, int iPixelFormat, UINT nBytes, LPPIXELFORMATDESCRIPTOR ppfd)
{
    return DescribePixelFormat(hdc, iPixelFormat, nBytes, ppfd);
}

extern "C" int WINAPI wglChoosePixelFormat(HDC hdc, const PIXELFORMATDESCRIPTOR* ppfd)
{
    return ChoosePixelFormat(hdc, ppfd);
}

extern "C" BOOL WINAPI wglSwapBuffers(HDC hdc)
{
    return SwapBuffers(hdc);
}

extern "C" BOOL WINAPI wglGetPixelFormatAttribivARB(HDC hdc, int iPixelFormat, int iLayerPlane, UINT nAttributes,
                                                    const int* piAttributes, int* piValues)
{
    if (!validDc(hdc))
        return FALSE;
    // Only the main plane, 0, exists. The arrays may be null when nAttributes is 0, and the call
    // then succeeds without touching them.
    if (iLayerPlane != 0 || (nAttributes && (!piAttributes || !piValues))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The count needs no format; everything else needs a valid one.
    const FbConfig* c = fbConfig(iPixelFormat);
    for (UINT i = 0; i < nAttributes; ++i) {
        if (piAttributes[i] == WGL_NUMBER_PIXEL_FORMATS_ARB) {
            piValues[i] = static_cast<int>(fbConfigs().size());
            continue;
        }
        if (!c) {
            SetLastError(ERROR_INVALID_PIXEL_FORMAT);
            return FALSE;
        }
        // Values are written as the loop goes, so a failure at the third attribute leaves the
        // first two already stored. Callers should use the array only after TRUE.
        if (!formatAttribute(*c, piAttributes[i], &piValues[i])) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
    }
    return TRUE;
}

// Works in three passes: gather both lists into one, check the attributes and note the amounts
// used for ranking, then filter the configurations and sort the survivors. Unlike
// ChoosePixelFormat it never returns a format that falls short of a criterion.
extern "C" BOOL WINAPI wglChoosePixelFormatARB(HDC hdc, const int* piAttribIList, const FLOAT* pfAttribFList,
                                               UINT nMaxFormats, int* piFormats, UINT* nNumFormats)
{
    if (!validDc(hdc))
        return FALSE;
    // A null piFormats is accepted when nMaxFormats is 0; the reported count is then 0 as well.
    if (!nNumFormats || (nMaxFormats && !piFormats)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::vector<std::pair<int, int>> asked;
    // The list holds attribute and value pairs and ends at a 0 in attribute position. Stepping by
    // two means that a value of 0 does not end it. A null list counts as empty.
    for (const int* p = piAttribIList; p && *p; p += 2)
        asked.emplace_back(p[0], p[1]);
    // Float values are rounded to the nearest integer, so 23.6 becomes 24, and are then matched
    // like those of the integer list.
    for (const FLOAT* p = pfAttribFList; p && *p != 0.0f; p += 2)
        asked.emplace_back(static_cast<int>(p[0]), static_cast<int>(p[1] + 0.5f));
    Wanted w;
    int probe = 0;
    for (const auto& [attribute, value] : asked) {
        // The first configuration serves only to learn whether an attribute is known; the value it
        // puts in `probe` is not used. An unknown attribute makes the whole call fail, where
        // ignoring it would return formats that do not meet the request.
        if (attribute != WGL_NUMBER_PIXEL_FORMATS_ARB && !fbConfigs().empty() &&
            !formatAttribute(fbConfigs().front(), attribute, &probe)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        // Only the attributes that formatKey ranks by are noted. Others, such as WGL_RED_BITS_ARB,
        // still filter below but do not affect the order. If an attribute is repeated, the last
        // value steers the ranking, while the filter applies every one of them.
        switch (attribute) {
        case WGL_COLOR_BITS_ARB:
            w.color = value;
            break;
        case WGL_ALPHA_BITS_ARB:
            w.alpha = value;
            break;
        case WGL_DEPTH_BITS_ARB:
            w.depth = value;
            break;
        case WGL_STENCIL_BITS_ARB:
            w.stencil = value;
            break;
        case WGL_ACCUM_BITS_ARB:
            w.accum = value;
            break;
        case WGL_AUX_BUFFERS_ARB:
            w.aux = value;
            break;
        case WGL_SAMPLES_ARB:
            w.samples = value;
            break;
        default:
            break;
        }
    }
    // Pairs each sort key with its format number. The key comes first, so the pair's built-in
    // comparison sorts by rank.
    std::vector<std::pair<FormatKey, int>> matches;
    const auto& configs = fbConfigs();
    for (std::size_t i = 0; i < configs.size(); ++i) {
        const FbConfig& c = configs[i];
        if (!c.drawableTypes)
            continue;
        bool match = true;
        for (const auto& [attribute, value] : asked) {
            // Stays 0 for nothing in practice, since the first pass has already refused attributes
            // that formatAttribute does not know.
            int have = 0;
            if (attribute == WGL_NUMBER_PIXEL_FORMATS_ARB || attribute == WGL_RED_SHIFT_ARB ||
                attribute == WGL_GREEN_SHIFT_ARB || attribute == WGL_BLUE_SHIFT_ARB ||
                attribute == WGL_ALPHA_SHIFT_ARB)
                continue; // not selection criteria
            (void)formatAttribute(c, attribute, &have);
            // Asking for double buffering 1 and depth 24 keeps a double-buffered format with 32
            // depth bits, but drops one with 16, as well as any single-buffered one.
            match = isExactAttribute(attribute) ? have == value : have >= value;
            if (!match)
                break;
        }
        // `missing` is 0 because every format that gets here meets all the minimums.
        if (match)
            matches.emplace_back(formatKey(c, w, static_cast<int>(i), 0), static_cast<int>(i) + 1);
    }
    // If only 24 colour and 24 depth bits are asked, a 24/24 format with 8 stencil bits sorts
    // after an otherwise equal one without stencil, as its stencil surplus is 8 and not 0.
    std::sort(matches.begin(), matches.end());
    // Cuts the list after sorting, so a caller with room for one format gets the best. The count
    // reported is the number written, not the number that matched.
    const UINT n = std::min<UINT>(nMaxFormats, static_cast<UINT>(matches.size()));
    for (UINT i = 0; i < n; ++i)
        piFormats[i] = matches[i].second;
    *nNumFormats = n;
    // Finding no match is still a success; callers must look at the count to notice it.
    return TRUE;
}
