#pragma once

// A feature that runs code once per engine frame: while the engine simulates, the logic
// component makes it emit `triggered` with the frame's length in seconds, on the application
// thread. It holds no state; user code connects to `triggered`. Slots must not wait for the
// engine: the engine's frame waits for them.

#include "corelib/lyr_export.h"
#include "corelib/nodes/lyr_feature.h"

namespace LYR {

class FrameActionPrivate;

class LYR_API FrameAction : public Feature
{
    LYR_OBJECT(FrameAction, Feature)

public:
    LYR_SIGNAL("void triggered(float dt)", triggered)

public:
    explicit FrameAction(Node* parent = nullptr);
    ~FrameAction() override;

    void triggered(float dt);

    [[nodiscard]] FrameActionPrivate& lyr_d();
    [[nodiscard]] const FrameActionPrivate& lyr_d() const;

protected:
    FrameAction(FrameActionPrivate& d, Node* parent);
};

} // namespace LYR
