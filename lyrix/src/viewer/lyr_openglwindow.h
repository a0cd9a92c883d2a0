#pragma once

// A draw-device window that draws with its own OpenGL context. The context is made at the first
// draw or resize (4 samples, depth 24, stencil 8, swap interval 0); each draw calls DrawOpenGL with
// it current and swaps afterwards. While the context cannot be made or made current the hooks and
// the swap are skipped and the next draw tries again. Application thread only.

#include "corelib/lyr_export.h"
#include "viewer/lyr_drawdevicewindow.h"

namespace LYR {

class OpenGLContext;
class OpenGLWindowPrivate;

class LYR_API OpenGLWindow : public DrawDeviceWindow
{
    LYR_OBJECT(OpenGLWindow, DrawDeviceWindow)
    LYR_SIGNAL("void sigOpenGLSwapped()", sigOpenGLSwapped)

public:
    // Geometry (10, 10)-(650, 490); the native window is made before the constructor returns.
    explicit OpenGLWindow(Window* parent = nullptr);
    // Releases the context (made current once more when valid, then not current).
    ~OpenGLWindow() override;

    // Make the context current on this window, or release it; nothing without a valid context
    // (MakeCurrent also needs the native window).
    void MakeCurrent();
    void DoneCurrent();
    // The context exists and is valid.
    [[nodiscard]] bool IsValid() const;
    // Null before the first draw or resize.
    [[nodiscard]] OpenGLContext* GetContext() const;

    // Signal: emitted after each swap.
    void sigOpenGLSwapped();

    OpenGLWindowPrivate& lyr_d();
    const OpenGLWindowPrivate& lyr_d() const;

protected:
    // Makes no native window.
    OpenGLWindow(OpenGLWindowPrivate& d, Window* parent);

    // Called with the context current: once after it is made, for each draw, for each resize.
    virtual void InitOpenGL();
    virtual void DrawOpenGL();
    virtual void ResizeOpenGL(const Size& size);

    void OnResizeEvent(ResizeEvent* event) override;
    void OnDrawEvent(DrawEvent* event) override;

    friend class OpenGLWindowPrivate;
};

} // namespace LYR
