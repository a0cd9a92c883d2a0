#pragma once

// The application object programs instantiate. WinApplication adds the Windows integration
// (made before the application thread's dispatcher, removed after it) and the process's lists of
// windows and screens; Application is the one class programs create, one at a time.

#include "corelib/lyr_export.h"
#include "viewer/lyr_base_application.h"

#include <vector>

namespace LYR {

class ApplicationPrivate;
class Screen;
class Window;
class WinApplicationPrivate;

class LYR_API WinApplication : public BaseApplication
{
    LYR_OBJECT(WinApplication, BaseApplication)

public:
    // Installs the Windows integration, which announces the monitors as screens.
    WinApplication();
    // Closes down and deletes the dispatcher; the integration goes with the private part.
    ~WinApplication() override;

    // Windows in creation order (a copy).
    [[nodiscard]] static std::vector<Window*> GetAllWindows();
    // Of those, the parentless ones that are not the desktop and not embedded, in list order.
    [[nodiscard]] static std::vector<Window*> GetTopLevelWindows();
    // The screens, primary first (a copy).
    [[nodiscard]] static std::vector<Screen*> GetScreens();
    // Null when there is no screen.
    [[nodiscard]] static Screen* GetFirstScreen();
    // The largest screen ratio, at least 1, computed once.
    [[nodiscard]] double GetDevicePixelRatio() const;
    [[nodiscard]] static bool GetQuitOnLastWindowClosed();
    static void SetQuitOnLastWindowClosed(bool on);

    WinApplicationPrivate& lyr_d();
    const WinApplicationPrivate& lyr_d() const;

protected:
    explicit WinApplication(WinApplicationPrivate& d);
};

class LYR_API Application : public WinApplication
{
    LYR_OBJECT(Application, WinApplication)

public:
    Application();
    ~Application() override;

protected:
    // A null receiver is swallowed without a report.
    bool OnProcessNotify(Object* receiver, ProcessEvent* event) override;
};

} // namespace LYR
