#pragma once

// The input component of an engine: it filters the events of the scene's event translator
// (named by the top essence's InputInstallation) through the engine's event-filter service.

#include "corelib/engine/lyr_abslyrixcomponent.h"
#include "corelib/lyr_export.h"

namespace LYR {

class InputDevicesLyrixPrivate;

class LYR_API InputDevicesLyrix : public AbsLyrixComponent
{
    LYR_OBJECT(InputDevicesLyrix, AbsLyrixComponent)

public:
    static constexpr int kEventFilterPriority = 513;

    explicit InputDevicesLyrix(Object* parent = nullptr);
    ~InputDevicesLyrix() override;

    // Registers the component's event filter with the engine's event-filter service.
    void OnInstalled() override;
    // Stops listening and unregisters the filter.
    void OnUninstalled() override;
    // Engine thread: listens to the event translator of the top essence's InputInstallation.
    // The listener joins the translator on the translator's own thread: an event posted there
    // when that is another thread, so events delivered before that thread runs its events
    // pass unfiltered.
    void OnEngineStarting() override;
    // Engine thread: stops listening (also when the attach has not run yet).
    void OnEngineClosing() override;

    // The object listened to once the listener is on it; null before and when none. Any thread.
    [[nodiscard]] Object* GetEventSource() const;

    [[nodiscard]] InputDevicesLyrixPrivate& lyr_d();
    [[nodiscard]] const InputDevicesLyrixPrivate& lyr_d() const;
};

} // namespace LYR
