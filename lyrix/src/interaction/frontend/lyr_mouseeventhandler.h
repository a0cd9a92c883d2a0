#pragma once

// A feature that turns the mouse events of one mouse device into signals on the application
// thread.

#include "corelib/nodes/lyr_feature.h"
#include "interaction/frontend/lyr_mousedevice.h"

#include <memory>

namespace LYR {

class MouseEventHandlerPrivate;
class MouseEventObject;
class WheelEventObject;

// The payload of a handler's created record.
struct MouseEventHandlerData {
    NodeKey m_sourceDevice;
};

class LYR_API MouseEventHandler : public Feature
{
    LYR_OBJECT(MouseEventHandler, Feature)
    LYR_PROPERTY("sourceDevice", GetSourceDevice, SetSourceDevice, SourceDeviceModified)
    LYR_PROPERTY_READ_NOTIFY("includesMouse", IsIncludesMouse, IncludesMouseModified)

public:
    LYR_SLOT("void SetSourceDevice(MouseDevice* pMouseDevice)", SetSourceDevice)
    LYR_SIGNAL("void SourceDeviceModified(MouseDevice* pMouseDevice)", SourceDeviceModified)
    LYR_SIGNAL("void IncludesMouseModified(bool includesMouse)", IncludesMouseModified)
    LYR_SIGNAL("void MouseDown(MouseEventObject* pMouse)", MouseDown)
    LYR_SIGNAL("void MouseMove(MouseEventObject* pMouse)", MouseMove)
    LYR_SIGNAL("void MouseUp(MouseEventObject* pMouse)", MouseUp)
    LYR_SIGNAL("void Wheel(WheelEventObject* pWheel)", Wheel)
    LYR_SIGNAL("void MouseDblClicked(MouseEventObject* pMouse)", MouseDblClicked)

public:
    // Not shareable.
    explicit MouseEventHandler(Node* parent = nullptr);
    ~MouseEventHandler() override;

    [[nodiscard]] MouseDevice* GetSourceDevice() const;
    // A parentless device becomes the handler's child; a destroyed one is cleared
    // (SourceDeviceModified with null).
    void SetSourceDevice(MouseDevice* pMouseDevice);
    [[nodiscard]] bool IsIncludesMouse() const;
    // The press event last signalled, kept until the next press.
    [[nodiscard]] std::shared_ptr<MouseEventObject> GetLastPress() const;

    void SourceDeviceModified(MouseDevice* pMouseDevice);
    void IncludesMouseModified(bool includesMouse);
    void MouseDown(MouseEventObject* pMouse);
    void MouseMove(MouseEventObject* pMouse);
    void MouseUp(MouseEventObject* pMouse);
    void Wheel(WheelEventObject* pWheel);
    void MouseDblClicked(MouseEventObject* pMouse);

    [[nodiscard]] MouseEventHandlerPrivate& lyr_d();
    [[nodiscard]] const MouseEventHandlerPrivate& lyr_d() const;

protected:
    void SetIncludesMouse(bool includesMouse);
    // "mouse" records become MouseDown, MouseUp, MouseDblClicked or MouseMove; "wheel"
    // records become Wheel; anything else is ignored.
    void SceneModificationEvent(const std::shared_ptr<SceneModification>& record) override;

private:
    [[nodiscard]] std::shared_ptr<NCreatedModificationBasic> CreateNodeModification() const override;
};

} // namespace LYR
