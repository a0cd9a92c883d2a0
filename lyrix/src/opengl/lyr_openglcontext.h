#pragma once

// The library's own OpenGL context: a platform context made by the platform integration, made
// current on rendering areas, with its sharing group and its portable function list.
//
// A context is current per thread, and the thread needs a current LYR::Thread (started or
// adopted): without one nothing is recorded and the context does not count as current.

#include "corelib/kernel/lyr_object.h"
#include "corelib/lyr_export.h"
#include "corelib/lyr_string.h"
#include "opengl/lyr_openglcontextinterface.h"

#include <set>
#include <utility>

namespace LYR {

class OpenGLContextPrivate;
class PlatformOpenGLContext;

// A request (major, minor, profile) for a versioned function table; profiles as in
// RenderingAreaFormat: 0 none, 1 core, 2 compatibility.
class LYR_API OpenGLVersionProfile
{
public:
    OpenGLVersionProfile() = default;
    explicit OpenGLVersionProfile(const RenderingAreaFormat& format);

    [[nodiscard]] std::pair<int, int> GetVersion() const { return {m_major, m_minor}; }
    void SetVersion(int major, int minor)
    {
        m_major = major;
        m_minor = minor;
    }
    [[nodiscard]] int GetProfile() const { return m_profile; }
    void SetProfile(int profile) { m_profile = profile; }
    // Above 3.1, where profiles exist.
    [[nodiscard]] bool HasProfiles() const { return m_major > 3 || (m_major == 3 && m_minor > 1); }
    [[nodiscard]] bool IsValid() const { return m_major >= 1 && m_minor >= 0; }
    [[nodiscard]] bool IsLegacyVersion() const { return m_major < 3 || (m_major == 3 && m_minor == 0); }

    friend bool operator==(const OpenGLVersionProfile& a, const OpenGLVersionProfile& b)
    {
        return a.m_major == b.m_major && a.m_minor == b.m_minor && a.m_profile == b.m_profile;
    }

private:
    int m_major = 0;
    int m_minor = 0;
    int m_profile = 0;
};

class LYR_API OpenGLContext : public Object, public OpenGLContextInterface
{
public:
    OpenGLContext();
    ~OpenGLContext() override;

    // Creates (or re-creates) the platform context and joins the share context's group, or a new
    // one. False when the platform integration gives no context.
    bool Create();
    void SetShareContext(OpenGLContext* context);
    [[nodiscard]] OpenGLContext* GetShareContext() const;
    void SetNativeHandle(void* handle);
    [[nodiscard]] void* GetNativeHandle() const;
    void SetQtContextSupport(bool on);
    [[nodiscard]] bool IsSupportsQtContext() const;

    [[nodiscard]] PlatformOpenGLContext* GetPlatformOpenGLContext() const;
    [[nodiscard]] PlatformOpenGLContext* GetSharePlatformOpenGLContext() const;
    // The extension names, read from the calling thread's current context on first use.
    [[nodiscard]] std::set<String> GetExtensions() const;
    [[nodiscard]] bool HasExtension(const String& name) const;

    // The calling thread's current library context, or null.
    [[nodiscard]] static OpenGLContext* GetInternalCurrentContext();
    // Always null: the 1.0 and 1.1 entry points come from the system OpenGL library.
    [[nodiscard]] static void* GetOpenGLHModule();

    using OpenGLContextInterface::MakeCurrent;
    using OpenGLContextInterface::SwapBuffers;
    // A null surface makes the context not current. A surface without OpenGL fails lyr_Assert.
    bool MakeCurrent(RenderingArea* surface) override;
    void DoneCurrent() override;
    void SwapBuffers(RenderingArea* surface) override;
    [[nodiscard]] RenderingAreaFormat GetFormat() override;
    void SetFormat(const RenderingAreaFormat& format) override;
    // The list is bound to this context's sharing group (unbound before Create).
    [[nodiscard]] OpenGLFunctionListInterface* GetFunctionList() const override;
    [[nodiscard]] OpenGLExtraFunctionListInterface* GetExtraFunctionList() const override;
    [[nodiscard]] GLFunctionPointer GetProcAddress(const std::string& name) const override;
    [[nodiscard]] bool IsValid() const override;
    [[nodiscard]] unsigned GetDefaultFrameBufferObject() const override;
    [[nodiscard]] RenderingArea* GetSurface() const override;
    [[nodiscard]] OpenGLContextContainer* GetContextContainer() const override;
    [[nodiscard]] bool IsOpenGLES() const override;

private:
    friend class OpenGLContextPrivate;
    void TearDown();

    OpenGLContextPrivate* m_d;
};

} // namespace LYR
