/*
 * Turns a requested rendering format into the attribute lists and descriptors WGL and GDI take,
 * picks a pixel format index with them, and translates a format obtained back into the library's
 * own records. The ARB path builds a key-value list and loosens its multisample request until the
 * driver answers. The GDI path asks with a descriptor and, when the answer does not fit, scores
 * every acceptable format itself. Both judge candidates by the same acceptance test. The driver is
 * reached through functions passed in, and nothing is kept between calls, so results depend on the
 * arguments and on what those functions answer.
 */
#include "plugins/platforms/windows/lyr_wglattributes_p.h"

#include <algorithm>
#include <cstring>
#include <ostream>

namespace LYR {

namespace {

// Enough for the longest list: 17 key-value pairs and the terminator make 35 ints, so the vector
// does not grow while it is filled.
constexpr int kWglAttributeCapacity = 40;
constexpr int kWglResetStrategy = WGL_CONTEXT_RESET_NOTIFICATION_STRATEGY_ARB;
constexpr int kWglLoseContextOnReset = WGL_LOSE_CONTEXT_ON_RESET_ARB;

// Clears the whole structure, so that a field nobody fills, or a describe call that fails, leaves
// zeros and not stack garbage.
PIXELFORMATDESCRIPTOR lyr_WglZeroDescriptor()
{
    PIXELFORMATDESCRIPTOR descriptor;
    std::memset(&descriptor, 0, sizeof descriptor);
    return descriptor;
}

// A format counts as direct unless it is generic without acceleration: PFD_GENERIC_FORMAT alone
// gives false, together with PFD_GENERIC_ACCELERATED it gives true.
bool lyr_WglIsDirect(const PIXELFORMATDESCRIPTOR& descriptor)
{
    return (descriptor.dwFlags & PFD_GENERIC_ACCELERATED) != 0 || (descriptor.dwFlags & PFD_GENERIC_FORMAT) == 0;
}

// The low four bits of bReserved count overlay planes and the high four underlay planes, so 0x10
// (one underlay) gives false and 0x01 gives true.
bool lyr_WglHasOverlay(const PIXELFORMATDESCRIPTOR& descriptor)
{
    return (descriptor.bReserved & 0x0F) != 0;
}

// Descriptor sizes are single bytes. Clamping keeps 300 at 255, where a bare cast would wrap it to
// 44, and turns a negative size into 0.
BYTE lyr_WglBits(int size)
{
    return static_cast<BYTE>(std::clamp(size, 0, 255));
}

} // namespace

// The stream is put back to decimal after the flags, because std::hex would otherwise stick and
// change the depth and whatever the caller prints next.
void PrintTo(const WglAdditionalFormat& additional, std::ostream* os)
{
    *os << "{flags 0x" << std::hex << additional.formatFlags << std::dec << ", pixmap depth "
        << additional.pixmapDepth << "}";
}

// Each key is followed by its value, and a size the format leaves negative is mostly skipped, so
// the driver is not constrained by it. Colour and alpha get fallback values instead.
std::vector<int> lyr_WglPixelFormatAttributes(const RenderingAreaFormat& format,
                                              const WglAdditionalFormat& additional, bool sampleBuffers)
{
    std::vector<int> list;
    list.reserve(kWglAttributeCapacity);
    const auto add = [&list](int key, int value) {
        list.push_back(key);
        list.push_back(value);
    };
    add(WGL_ACCELERATION_ARB,
        additional.Has(WglAdditionalFormat::DirectRendering) ? WGL_FULL_ACCELERATION_ARB : WGL_NO_ACCELERATION_ARB);
    add(WGL_SUPPORT_OPENGL_ARB, 1);
    add(WGL_DRAW_TO_WINDOW_ARB, 1);
    const int red = format.GetRedBufferSize();
    const int green = format.GetGreenBufferSize();
    const int blue = format.GetBlueBufferSize();
    // The sum is used only when all three channels are positive: 5, 6 and 5 ask for 16 bits, while
    // 8, 8 and 0 fall back to 24.
    add(WGL_COLOR_BITS_ARB, red > 0 && green > 0 && blue > 0 ? red + green + blue : 24);
    const RenderingAreaFormat::SwapBehavior swap = format.GetSwapBehavior();
    // SwapSingleBuffer asks for no double buffer and the rest of the range, the default included,
    // asks for one. A value outside the range adds no key.
    if (swap >= RenderingAreaFormat::SwapDefault && swap <= RenderingAreaFormat::SwapTripleBuffer)
        add(WGL_DOUBLE_BUFFER_ARB, swap == RenderingAreaFormat::SwapSingleBuffer ? 0 : 1);
    if (format.IsEnabledStereo())
        add(WGL_STEREO_ARB, 1);
    // Zero is passed on as a real request for no depth minimum; only a negative size omits the
    // key.
    if (format.GetDepthBufferSize() >= 0)
        add(WGL_DEPTH_BITS_ARB, format.GetDepthBufferSize());
    add(WGL_PIXEL_TYPE_ARB, WGL_TYPE_RGBA_ARB);
    if (red >= 0)
        add(WGL_RED_BITS_ARB, red);
    if (green >= 0)
        add(WGL_GREEN_BITS_ARB, green);
    if (blue >= 0)
        add(WGL_BLUE_BITS_ARB, blue);
    // Unset alpha asks for 8 bits, but an explicit 0 stays 0.
    add(WGL_ALPHA_BITS_ARB, format.GetAlphaBufferSize() < 0 ? 8 : format.GetAlphaBufferSize());
    if (additional.Has(WglAdditionalFormat::AccumulationBuffer))
        add(WGL_ACCUM_BITS_ARB, 16);
    // Always 8, whatever stencil size the format asks for.
    add(WGL_STENCIL_BITS_ARB, 8);
    if (additional.Has(WglAdditionalFormat::Overlay))
        add(WGL_NUMBER_OVERLAYS_ARB, 1);
    if (format.GetSamples() > 1 && sampleBuffers) {
        // These two stay last: the retries shorten the list from its end.
        add(WGL_SAMPLE_BUFFERS_ARB, 1);
        add(WGL_SAMPLES_ARB, format.GetSamples());
    } else {
        add(WGL_SAMPLE_BUFFERS_ARB, 0);
    }
    // The driver reads keys until it meets a zero one, so this must remain the last entry.
    list.push_back(0);
    return list;
}

// Works on its own copy of the list, rewriting it in place between calls. With 8 samples and a
// driver that finds nothing, it asks for 8, 4 and 2 samples, then for sample buffers alone, then
// for none, and returns 0 after the fifth call.
int lyr_WglChooseWithRetries(std::vector<int> attributes,
                             const std::function<bool(const int* attributes, int* format, UINT* count)>& chooseArb)
{
    if (attributes.empty() || attributes.back() != 0)
        attributes.push_back(0);
    // Where the sample keys sit; the list builder puts them last.
    std::size_t samplesAt = attributes.size();
    std::size_t buffersAt = attributes.size();
    // Steps over whole pairs so that a value equal to one of the keys is not mistaken for it. The
    // bound keeps the final terminator from being read as a key.
    for (std::size_t i = 0; i + 1 < attributes.size(); i += 2) {
        if (attributes[i] == WGL_SAMPLES_ARB)
            samplesAt = i;
        else if (attributes[i] == WGL_SAMPLE_BUFFERS_ARB)
            buffersAt = i;
    }
    // Both positions start at the list's size, meaning not found. Unless both keys are present
    // there is nothing to loosen, and the first failure is final.
    const bool samplesAsked = samplesAt < attributes.size() && buffersAt < attributes.size();
    enum class Stage { Samples, BuffersOnly, NoBuffers } stage = Stage::Samples;

    for (;;) {
        int format = 0;
        UINT count = 0;
        const bool ok = chooseArb(attributes.data(), &format, &count);
        // A call can succeed and still match nothing, so the count is checked as well before the
        // format is used.
        if (ok && count > 0)
            return format;
        if (!samplesAsked)
            return 0;
        if (stage == Stage::Samples) {
            // Integer division decides when halving ends: 6 gives 3, and 3 gives 1, which moves on
            // to the next stage instead of asking for one sample.
            const int samples = attributes[samplesAt + 1] / 2;
            if (samples > 1) {
                attributes[samplesAt + 1] = samples;
            } else {
                // Sample buffers alone: the list ends after them.
                std::fill(attributes.begin() + static_cast<std::ptrdiff_t>(samplesAt), attributes.end(), 0);
                stage = Stage::BuffersOnly;
            }
        } else if (stage == Stage::BuffersOnly) {
            // Last try without multisampling, or a driver without such formats gives no context.
            attributes[buffersAt + 1] = 0;
            stage = Stage::NoBuffers;
        } else {
            return 0;
        }
    }
}

// The description is handed out before the acceptance test, so `descriptor` is written even when a
// found format is then refused and 0 returned. It is left untouched only by the early return for
// bitmaps and missing extensions.
int ChoosePixelFormatArb(const WglPixelFormatCalls& calls, bool hasExtensions, bool sampleBuffers,
                         const RenderingAreaFormat& format, const WglAdditionalFormat& additional,
                         PIXELFORMATDESCRIPTOR* descriptor)
{
    if (additional.Has(WglAdditionalFormat::RenderToBitmap) || !hasExtensions || !calls.chooseArb)
        return 0;
    const int found =
        lyr_WglChooseWithRetries(lyr_WglPixelFormatAttributes(format, additional, sampleBuffers), calls.chooseArb);
    // Stays zeroed when nothing was found or there is no describe call. A zeroed description shows
    // no overlay, so it passes the test below unless an overlay was asked for.
    PIXELFORMATDESCRIPTOR described = lyr_WglZeroDescriptor();
    if (found > 0 && calls.describe)
        calls.describe(found, &described);
    if (descriptor)
        *descriptor = described;
    if (found <= 0 || !IsAcceptablePixelFormat(additional, described, true))
        return 0;
    return found;
}

// Matching properties outweigh bit counts. Without accumulation the three byte-sized counts add up
// to 765 at most, less than the smallest bonus, and each bonus exceeds the lower ones and the
// counts together (1000 + 765 < 2000). A format with 32 colour, 8 alpha and 8 stencil bits that
// matches everything scores 48 + 15000 = 15048.
int lyr_WglGdiScore(const RenderingAreaFormat& format, const WglAdditionalFormat& additional,
                    const PIXELFORMATDESCRIPTOR& descriptor)
{
    int score = descriptor.cColorBits + descriptor.cAlphaBits + descriptor.cStencilBits;
    if (additional.Has(WglAdditionalFormat::AccumulationBuffer))
        score += descriptor.cAccumBits;
    const bool doubleAsked = format.GetSwapBehavior() == RenderingAreaFormat::SwapDoubleBuffer;
    if (doubleAsked == ((descriptor.dwFlags & PFD_DOUBLEBUFFER) != 0))
        score += 1000;
    if (format.IsEnabledStereo() == ((descriptor.dwFlags & PFD_STEREO) != 0))
        score += 2000;
    if (additional.Has(WglAdditionalFormat::DirectRendering) == lyr_WglIsDirect(descriptor))
        score += 4000;
    if (descriptor.iPixelType == PFD_TYPE_RGBA)
        score += 8000;
    return score;
}

int ChoosePixelFormatGdi(const WglPixelFormatCalls& calls, bool softwareLibrary, const RenderingAreaFormat& format,
                         const WglAdditionalFormat& additional, PIXELFORMATDESCRIPTOR* descriptor,
                         unsigned windowsVersion)
{
    if (softwareLibrary || !calls.describe)
        return 0;
    PIXELFORMATDESCRIPTOR described = lyr_WglZeroDescriptor();
    int chosen = 0;
    if (calls.chooseGdi) {
        const PIXELFORMATDESCRIPTOR asked =
            PixelFormatDescriptorFromFormat(format, {WglAdditionalFormat::DirectRendering, 0}, windowsVersion);
        chosen = calls.chooseGdi(asked);
    }
    // The order matters: index 0 would make the describe call a query for the number of formats,
    // and the acceptance test needs the description that call fills in.
    if (chosen > 0 && calls.describe(chosen, &described) && IsAcceptablePixelFormat(additional, described, false)) {
        if (descriptor)
            *descriptor = described;
        return chosen;
    }
    // Stored before the scan so that, if no format is acceptable, the description still belongs to
    // the GDI answer returned at the end. The scan overwrites it whenever it finds a better
    // candidate.
    if (descriptor)
        *descriptor = described;

    const int count = calls.describe(0, nullptr);
    int best = 0;
    // Below any possible score, so the first acceptable format is taken even if it scores 0.
    int bestScore = -1;
    // Pixel format indices start at 1 and run up to and including the count.
    for (int index = 1; index <= count; ++index) {
        PIXELFORMATDESCRIPTOR candidate = lyr_WglZeroDescriptor();
        if (!calls.describe(index, &candidate) || !IsAcceptablePixelFormat(additional, candidate, false))
            continue;
        const int score = lyr_WglGdiScore(format, additional, candidate);
        if (score > bestScore) {
            bestScore = score;
            best = index;
            if (descriptor)
                *descriptor = candidate;
        }
    }
    // A negative GDI answer is turned into 0, so callers see a single failure value.
    return best > 0 ? best : std::max(chosen, 0);
}

PIXELFORMATDESCRIPTOR PixelFormatDescriptorFromFormat(const RenderingAreaFormat& format,
                                                      const WglAdditionalFormat& additional,
                                                      unsigned windowsVersion)
{
    PIXELFORMATDESCRIPTOR descriptor = lyr_WglZeroDescriptor();
    // Windows expects the structure's size and version 1 in these two fields.
    descriptor.nSize = sizeof descriptor;
    descriptor.nVersion = 1;
    descriptor.iPixelType = PFD_TYPE_RGBA;
    descriptor.iLayerType = PFD_MAIN_PLANE;
    const bool toBitmap = additional.Has(WglAdditionalFormat::RenderToBitmap);
    DWORD flags = windowsVersion >= kWinVersionVista ? PFD_SUPPORT_COMPOSITION : PFD_SUPPORT_OPENGL;
    flags |= toBitmap ? PFD_DRAW_TO_BITMAP : PFD_DRAW_TO_WINDOW;
    if (!additional.Has(WglAdditionalFormat::DirectRendering))
        flags |= PFD_GENERIC_FORMAT;
    if (format.IsEnabledStereo())
        flags |= PFD_STEREO;
    // Everything but an explicit single buffer asks for double buffering. Bitmap targets are left
    // out because GDI does not combine PFD_DRAW_TO_BITMAP with PFD_DOUBLEBUFFER.
    if (format.GetSwapBehavior() != RenderingAreaFormat::SwapSingleBuffer && !toBitmap)
        flags |= PFD_DOUBLEBUFFER;
    descriptor.dwFlags = flags;
    // Unset depth asks for 32 bits and an explicit 0 stays 0. Alpha and stencil below differ: for
    // them 0 also falls back to 8.
    descriptor.cDepthBits = lyr_WglBits(format.GetDepthBufferSize() < 0 ? 32 : format.GetDepthBufferSize());
    descriptor.cAlphaBits = lyr_WglBits(format.GetAlphaBufferSize() > 0 ? format.GetAlphaBufferSize() : 8);
    descriptor.cStencilBits = lyr_WglBits(format.GetStencilBufferSize() > 0 ? format.GetStencilBufferSize() : 8);
    if (additional.Has(WglAdditionalFormat::AccumulationBuffer)) {
        descriptor.cAccumRedBits = 16;
        descriptor.cAccumGreenBits = 16;
        descriptor.cAccumBlueBits = 16;
        descriptor.cAccumAlphaBits = 16;
    }
    return descriptor;
}

// For a bitmap target the colour depth must equal the pixmap's exactly; a deeper format is refused
// too. `ignoreGlSupport` skips just the OpenGL flag, the other conditions still hold.
bool IsAcceptablePixelFormat(const WglAdditionalFormat& additional, const PIXELFORMATDESCRIPTOR& descriptor,
                             bool ignoreGlSupport)
{
    if (additional.Has(WglAdditionalFormat::RenderToBitmap)) {
        if ((descriptor.dwFlags & PFD_DRAW_TO_BITMAP) == 0)
            return false;
        if (descriptor.cColorBits != additional.pixmapDepth)
            return false;
    }
    if (!ignoreGlSupport && (descriptor.dwFlags & PFD_SUPPORT_OPENGL) == 0)
        return false;
    // The overlay must match in both directions: a format that has one is refused when none was
    // asked for, just as one without it is when it was.
    return lyr_WglHasOverlay(descriptor) == additional.Has(WglAdditionalFormat::Overlay);
}

RenderingAreaFormat FormatFromPixelFormatDescriptor(const PIXELFORMATDESCRIPTOR& descriptor,
                                                    WglAdditionalFormat* additional)
{
    RenderingAreaFormat format;
    format.SetRenderableType(RenderingAreaFormat::RenderableOpenGL);
    // A format without double buffering leaves the swap behaviour at the record's default, whereas
    // the ARB reading below sets single buffering explicitly.
    if (descriptor.dwFlags & PFD_DOUBLEBUFFER)
        format.SetSwapBehavior(RenderingAreaFormat::SwapDoubleBuffer);
    format.SetDepthBufferSize(descriptor.cDepthBits);
    if (descriptor.iPixelType == PFD_TYPE_RGBA)
        format.SetAlphaBufferSize(descriptor.cAlphaBits);
    format.SetRedBufferSize(descriptor.cRedBits);
    format.SetGreenBufferSize(descriptor.cGreenBits);
    format.SetBlueBufferSize(descriptor.cBlueBits);
    format.SetStencilBufferSize(descriptor.cStencilBits);
    format.SetEnabledStereo((descriptor.dwFlags & PFD_STEREO) != 0);
    // The caller's record is reset first, so flags and depth from an earlier use do not survive.
    // The depth is then filled in for bitmap formats alone and is otherwise 0.
    if (additional) {
        *additional = WglAdditionalFormat{};
        if (lyr_WglIsDirect(descriptor))
            additional->formatFlags |= WglAdditionalFormat::DirectRendering;
        if (lyr_WglHasOverlay(descriptor))
            additional->formatFlags |= WglAdditionalFormat::Overlay;
        if (descriptor.cAccumRedBits != 0)
            additional->formatFlags |= WglAdditionalFormat::AccumulationBuffer;
        if (descriptor.dwFlags & PFD_DRAW_TO_BITMAP) {
            additional->formatFlags |= WglAdditionalFormat::RenderToBitmap;
            additional->pixmapDepth = descriptor.cColorBits;
        }
    }
    return format;
}

RenderingAreaFormat
FormatFromPixelFormatArb(const std::function<bool(UINT count, const int* attributes, int* values)>& query,
                         bool hasExtensions, bool sampleBuffers, WglAdditionalFormat* additional)
{
    RenderingAreaFormat format;
    format.SetRenderableType(RenderingAreaFormat::RenderableOpenGL);
    // Reset ahead of the early returns, so the caller gets an empty record and not stale flags
    // when the query cannot run or fails.
    if (additional)
        *additional = WglAdditionalFormat{};
    if (!hasExtensions || !query)
        return format;
    // Indices shared by the key and value arrays, so the keys below must keep this order. The two
    // multisample entries have to stay last, because the query drops them by shortening the count.
    enum {
        kDouble,
        kDepth,
        kPixelType,
        kRed,
        kGreen,
        kBlue,
        kAlpha,
        kAccum,
        kStencil,
        kStereo,
        kAcceleration,
        kOverlays,
        kSampleBuffers,
        kSamples,
        kCount
    };
    const int keys[kCount] = {WGL_DOUBLE_BUFFER_ARB,  WGL_DEPTH_BITS_ARB,   WGL_PIXEL_TYPE_ARB,
                              WGL_RED_BITS_ARB,       WGL_GREEN_BITS_ARB,   WGL_BLUE_BITS_ARB,
                              WGL_ALPHA_BITS_ARB,     WGL_ACCUM_BITS_ARB,   WGL_STENCIL_BITS_ARB,
                              WGL_STEREO_ARB,         WGL_ACCELERATION_ARB, WGL_NUMBER_OVERLAYS_ARB,
                              WGL_SAMPLE_BUFFERS_ARB, WGL_SAMPLES_ARB};
    int values[kCount] = {};
    // Asks for 14 attributes with multisample support and for the first 12 without it, so a driver
    // that does not know the multisample keys is not sent them.
    const UINT count = sampleBuffers ? kCount : kSampleBuffers;
    if (!query(count, keys, values))
        return format;
    format.SetSwapBehavior(values[kDouble] ? RenderingAreaFormat::SwapDoubleBuffer
                                           : RenderingAreaFormat::SwapSingleBuffer);
    format.SetDepthBufferSize(values[kDepth]);
    format.SetRedBufferSize(values[kRed]);
    format.SetGreenBufferSize(values[kGreen]);
    format.SetBlueBufferSize(values[kBlue]);
    format.SetAlphaBufferSize(values[kAlpha]);
    format.SetStencilBufferSize(values[kStencil]);
    if (values[kStereo])
        format.SetOption(RenderingAreaFormat::OptionStereo);
    // Without multisample support the value was not queried, so the format keeps its default
    // sample count instead of receiving 0.
    if (sampleBuffers)
        format.SetSamples(values[kSamples]);
    if (additional) {
        if (values[kAccum] != 0)
            additional->formatFlags |= WglAdditionalFormat::AccumulationBuffer;
        if (values[kAcceleration] == WGL_FULL_ACCELERATION_ARB)
            additional->formatFlags |= WglAdditionalFormat::DirectRendering;
        if (values[kOverlays] != 0)
            additional->formatFlags |= WglAdditionalFormat::Overlay;
    }
    return format;
}

std::vector<int> lyr_WglContextAttributes(const RenderingAreaFormat& format, const WglContextFormat& defaultFormat)
{
    // Uses the same major * 256 + minor encoding as the default format, so versions compare as
    // plain integers. A request for 4.6 (0x406) with a default of 3.3 (0x303) gives 0x303, written
    // out as major 3 and minor 3.
    const int requested = format.GetMajorVersion() * 256 + format.GetMinorVersion();
    const int version = std::min(requested, defaultFormat.version);
    std::vector<int> list;
    // Versions up to 1.1 are not written; the list then carries no version keys.
    if (version > 0x101) {
        list.insert(list.end(),
                    {WGL_CONTEXT_MAJOR_VERSION_ARB, version / 256, WGL_CONTEXT_MINOR_VERSION_ARB, version % 256});
    }
    int flags = 0;
    if (format.CheckOption(RenderingAreaFormat::OptionDebugContext))
        flags |= WGL_CONTEXT_DEBUG_BIT_ARB;
    if (version >= 0x300 && !format.CheckOption(RenderingAreaFormat::OptionDeprecatedFunctions))
        flags |= WGL_CONTEXT_FORWARD_COMPATIBLE_BIT_ARB;
    // Present even when no flag is set; the value is then 0.
    list.insert(list.end(), {WGL_CONTEXT_FLAGS_ARB, flags});
    // Profiles exist from OpenGL 3.2 on, so the key is left out for lower versions. It is the
    // capped version that counts: a core request for 4.6 capped at 3.1 gets no profile key.
    // Neither does a format with no profile set.
    if (version >= 0x302) {
        if (format.GetProfile() == RenderingAreaFormat::ProfileCore)
            list.insert(list.end(), {WGL_CONTEXT_PROFILE_MASK_ARB, WGL_CONTEXT_CORE_PROFILE_BIT_ARB});
        else if (format.GetProfile() == RenderingAreaFormat::ProfileCompatibility)
            list.insert(list.end(), {WGL_CONTEXT_PROFILE_MASK_ARB, WGL_CONTEXT_COMPATIBILITY_PROFILE_BIT_ARB});
    }
    if (format.CheckOption(RenderingAreaFormat::OptionResetNotification))
        list.insert(list.end(), {kWglResetStrategy, kWglLoseContextOnReset});
    list.push_back(0);
    return list;
}

} // namespace LYR
