#pragma once

// The requested or obtained format of a rendering surface and its OpenGL context: buffer sizes,
// swapping, OpenGL version and profile, kind of OpenGL and option bits. Copies share one
// reference-counted record; a setter that changes a value detaches first (copy on write).

#include "corelib/lyr_export.h"

#include <utility>

namespace LYR {

class RenderingAreaFormatPrivate;

class LYR_API RenderingAreaFormat
{
public:
    enum FormatOption {
        OptionStereo = 0x1,
        OptionDebugContext = 0x2,
        // Keeps the deprecated functions; without it a 3.0+ context is forward-compatible.
        OptionDeprecatedFunctions = 0x4,
        OptionResetNotification = 0x8
    };
    enum SwapBehavior { SwapDefault = 0, SwapSingleBuffer = 1, SwapDoubleBuffer = 2, SwapTripleBuffer = 3 };
    enum RenderableType { RenderableDefault = 0, RenderableOpenGL = 1, RenderableOpenGLES = 2 };
    enum OpenGLContextProfile { ProfileNone = 0, ProfileCore = 1, ProfileCompatibility = 2 };

    RenderingAreaFormat();
    explicit RenderingAreaFormat(unsigned char options);
    RenderingAreaFormat(const RenderingAreaFormat& other);
    RenderingAreaFormat& operator=(const RenderingAreaFormat& other);
    ~RenderingAreaFormat();

    [[nodiscard]] int GetRedBufferSize() const;
    [[nodiscard]] int GetGreenBufferSize() const;
    [[nodiscard]] int GetBlueBufferSize() const;
    [[nodiscard]] int GetAlphaBufferSize() const;
    [[nodiscard]] int GetDepthBufferSize() const;
    [[nodiscard]] int GetStencilBufferSize() const;
    [[nodiscard]] int GetSamples() const;
    [[nodiscard]] int GetSwapInterval() const;
    [[nodiscard]] int GetMajorVersion() const;
    [[nodiscard]] int GetMinorVersion() const;
    [[nodiscard]] SwapBehavior GetSwapBehavior() const;
    [[nodiscard]] RenderableType GetRenderableType() const;
    [[nodiscard]] OpenGLContextProfile GetProfile() const;
    [[nodiscard]] unsigned char GetOptions() const;
    [[nodiscard]] std::pair<int, int> GetVersion() const;
    [[nodiscard]] bool IsAlpha() const;
    [[nodiscard]] bool IsEnabledStereo() const;
    // Whether any bit of `option` is set.
    [[nodiscard]] bool CheckOption(FormatOption option) const;

    void SetRedBufferSize(int size);
    void SetGreenBufferSize(int size);
    void SetBlueBufferSize(int size);
    void SetAlphaBufferSize(int size);
    void SetDepthBufferSize(int size);
    void SetStencilBufferSize(int size);
    void SetSamples(int samples);
    void SetSwapInterval(int interval);
    void SetSwapBehavior(SwapBehavior behavior);
    void SetRenderableType(RenderableType type);
    void SetProfile(OpenGLContextProfile profile);
    void SetMajorVersion(int major);
    void SetMinorVersion(int minor);
    void SetVersion(int major, int minor);
    void SetOptions(unsigned char options);
    void SetOption(FormatOption option, bool on = true);
    void SetEnabledStereo(bool on);

    // A format sharing the process-wide default record (OpenGL 2.0, no profile, at first).
    [[nodiscard]] static RenderingAreaFormat GetDefaultFormat();
    // Not serialised against readers: set it before other threads make contexts.
    static void SetDefaultFormat(const RenderingAreaFormat& format);

    // The renderable type is not compared.
    friend LYR_API bool operator==(const RenderingAreaFormat& a, const RenderingAreaFormat& b);
    friend LYR_API bool operator!=(const RenderingAreaFormat& a, const RenderingAreaFormat& b);

private:
    explicit RenderingAreaFormat(RenderingAreaFormatPrivate* shared);
    void Detach();

    RenderingAreaFormatPrivate* d;
};

} // namespace LYR
