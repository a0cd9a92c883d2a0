#pragma once

// What a host creates to run one scene: the engine thread, the scene node tables, the
// Messenger, the installed components and the top essence. Every call belongs to the
// creating thread.

#include "corelib/kernel/lyr_object.h"
#include "corelib/lyr_export.h"

#include <memory>
#include <vector>

namespace LYR {

class AbsLyrixComponent;
class Essence;
class LyrixEnginePrivate;

class LYR_API LyrixEngine : public Object
{
    LYR_OBJECT(LyrixEngine, Object)

public:
    // Returns once the engine thread has built its manager and every pool thread has its
    // change queue.
    explicit LyrixEngine(Object* parent = nullptr);
    // Stops the simulation, uninstalls every component, stops and joins the engine thread.
    ~LyrixEngine() override;

    // Only while no top essence is set. `component` has no parent and belongs to the
    // calling thread; from now on its events and timers belong to the engine thread, and
    // the engine deletes it when it uninstalls it.
    void ComponentInstallation(AbsLyrixComponent* component);
    // An unknown component is only reported.
    void ComponentUninstallation(AbsLyrixComponent* component);
    [[nodiscard]] std::vector<AbsLyrixComponent*> GetComponents() const;

    // Builds the twins of the whole tree on the calling thread, then simulates. The same
    // pointer (or empty when none is set) changes nothing; a replacement passes through
    // idle: closing, one more distribution, starting.
    void SetTopEssence(std::shared_ptr<Essence> essence);
    [[nodiscard]] std::shared_ptr<Essence> GetTopEssence() const;

    [[nodiscard]] bool IsSimulationStopped() const;

    [[nodiscard]] LyrixEnginePrivate& lyr_d();
    [[nodiscard]] const LyrixEnginePrivate& lyr_d() const;
};

} // namespace LYR
