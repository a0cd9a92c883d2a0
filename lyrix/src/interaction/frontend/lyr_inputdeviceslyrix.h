#pragma once

// The input component of an engine: it keeps the twins of the input nodes, filters the events
// of the scene's event translator (named by the top essence's InputInstallation) through the
// engine's event-filter service and turns them into works every tick.

#include "corelib/engine/lyr_abslyrixcomponent.h"
#include "corelib/lyr_export.h"

namespace LYR {

class InputDevicesLyrixPrivate;
class InputHandler;

class LYR_API InputDevicesLyrix : public AbsLyrixComponent
{
    LYR_OBJECT(InputDevicesLyrix, AbsLyrixComponent)

public:
    static constexpr int kEventFilterPriority = 513;

    explicit InputDevicesLyrix(Object* parent = nullptr);
    ~InputDevicesLyrix() override;

    // Hands the engine's event-filter service to the input handler's setter. A second
    // installation is refused with a warning.
    void OnInstalled() override;
    // Stops listening, unregisters the mouse filter and deletes the handler with every twin.
    void OnUninstalled() override;
    // Engine thread: first the installation's event translator is offered to the setter,
    // which puts the service's listener on it (on the translator's own thread: an event
    // posted there when that is another thread) and the mouse filter in the service. Then the
    // mouse works, the integrations' works and one update work per live command container,
    // each depending on all the works before it. None once uninstalled.
    std::vector<std::shared_ptr<LyrixWork>> WorksToExecute(std::int64_t time) override;
    void OnEngineStarting() override;
    // Engine thread: stops listening (also when the attach has not run yet).
    void OnEngineClosing() override;

    // The object listened to once the listener is on it; null before and when none. Any thread.
    [[nodiscard]] Object* GetEventSource() const;
    // The back end's hub; null from uninstallation on.
    [[nodiscard]] InputHandler* GetInputHandler() const;

    [[nodiscard]] InputDevicesLyrixPrivate& lyr_d();
    [[nodiscard]] const InputDevicesLyrixPrivate& lyr_d() const;
};

} // namespace LYR
