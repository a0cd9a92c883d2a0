#pragma once

// A pan process that pans as PrCameraPan and also wires the input system by hand: a mouse, a
// command active while its left button is held, and coordinates for its X and Y motion, read
// once per frame.

#include "corelib/lyr_export.h"
#include "interaction/lyr_processmanager.h"

namespace LYR {

class Command;
class CommandContainer;
class Coordinate;
class FrameAction;
class MouseDevice;
class PrCameraPanV2Private;
class Viewport;

class LYR_API PrCameraPanV2 : public Process
{
    LYR_OBJECT(PrCameraPanV2, Process)
    LYR_PRIVATE_SLOT("void lyr_OnProcessed(float dValue)", lyr_OnProcessed)

public:
    // The viewport is not owned; the input nodes belong to the process's tree.
    PrCameraPanV2(Viewport* viewport, Node* parent = nullptr);
    ~PrCameraPanV2() override;

    // As PrCameraPan.
    void Activate(ProcessEvent* event) override;
    bool Motion(ProcessEvent* event) override;

    [[nodiscard]] MouseDevice* GetMouseDevice() const;
    [[nodiscard]] FrameAction* GetFrameAction() const;
    [[nodiscard]] CommandContainer* GetCommandContainer() const;
    [[nodiscard]] Command* GetCommand() const;
    [[nodiscard]] Coordinate* GetCoordinateX() const;
    [[nodiscard]] Coordinate* GetCoordinateY() const;

    [[nodiscard]] PrCameraPanV2Private& lyr_d();
    [[nodiscard]] const PrCameraPanV2Private& lyr_d() const;

private:
    // Once per frame: reads the command and, while it is active, the two coordinates. Panning
    // happens through Activate and Motion only.
    void lyr_OnProcessed(float dValue);
};

} // namespace LYR
