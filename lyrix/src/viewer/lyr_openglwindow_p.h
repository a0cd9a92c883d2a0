#pragma once

// Private part of LYR::OpenGLWindow. Internal to the library and its tests; subclasses extend it.

#include "viewer/lyr_drawdevicewindow_p.h"
#include "viewer/lyr_openglwindow.h"

#include <memory>

namespace LYR {

class LYR_API OpenGLWindowPrivate : public DrawDeviceWindowPrivate
{
public:
    OpenGLWindowPrivate();
    ~OpenGLWindowPrivate() override;

    // Makes the context at the first call and calls InitOpenGL once it is valid and current;
    // a failed creation is tried again at the next call. True when the context is current here.
    bool Initialize();

    void BeginDraw(const Region& region) override;
    void Flush(const Region& region) override;

    [[nodiscard]] OpenGLWindow* GetOpenGLWindow() const { return static_cast<OpenGLWindow*>(m_pObject); }

    std::shared_ptr<OpenGLContext> m_context;
    OpenGLContext* m_shareContext = nullptr;
    bool m_initialized = false;   // InitOpenGL has run
    bool m_drawing = false;       // the current draw has its context current
    bool m_resizeSkipped = false; // a resize came while the context was unusable
};

} // namespace LYR
