#pragma once

// The engine component that gives a scene per-frame logic: in every engine frame each frame
// action of the scene emits `triggered` with the frame's length in seconds, on the thread
// that constructed the component (which must pump its posted events), and the frame does
// not end before all of them have been emitted.

#include "corelib/engine/lyr_abslyrixcomponent.h"
#include "corelib/lyr_export.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace LYR {

class Executor;
class LogicLyrixPrivate;
class LogicManager;

class LYR_API LogicLyrix : public AbsLyrixComponent
{
    LYR_OBJECT(LogicLyrix, AbsLyrixComponent)

public:
    // Named "Logic Feature"; serves the records of frame actions.
    explicit LogicLyrix(Object* parent = nullptr);
    ~LogicLyrix() override;

    // Engine thread, once per frame: the one callback work, with the frame's dt taken from
    // `time` (ns) and the previous frame's time.
    std::vector<std::shared_ptr<LyrixWork>> WorksToExecute(std::int64_t time) override;
    // Engine thread, at each start: the executor gets the node table; a new run counts its
    // time from the frame-advance service's start.
    void OnEngineStarting() override;

    [[nodiscard]] LogicManager* GetLogicManager() const;
    [[nodiscard]] Executor* GetExecutor() const;

    [[nodiscard]] LogicLyrixPrivate& lyr_d();
    [[nodiscard]] const LogicLyrixPrivate& lyr_d() const;
};

} // namespace LYR
