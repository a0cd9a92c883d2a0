#pragma once

// The keyboard as an input device, and the feature that names the keyboard a node listens to.
// Keyboard events do not reach the engine yet: both carry only what their twins read.

#include "corelib/nodes/lyr_feature.h"
#include "interaction/frontend/lyr_absinputdevice.h"

namespace LYR {

class KeyboardHandlerPrivate;

class LYR_API KeyboardDevice : public AbsInputDevice
{
    LYR_OBJECT(KeyboardDevice, AbsInputDevice)

public:
    explicit KeyboardDevice(Node* parent = nullptr);
    ~KeyboardDevice() override;
};

// The payload of a keyboard handler's created record.
struct KeyboardHandlerData {
    NodeKey m_sourceDevice;
    bool m_focus = false;
};

class LYR_API KeyboardHandler : public Feature
{
    LYR_OBJECT(KeyboardHandler, Feature)
    LYR_PROPERTY("sourceDevice", GetSourceDevice, SetSourceDevice, SourceDeviceModified)
    LYR_PROPERTY("focus", HasFocus, SetFocus, FocusModified)

public:
    LYR_SLOT("void SetSourceDevice(KeyboardDevice* pKeyboardDevice)", SetSourceDevice)
    LYR_SLOT("void SetFocus(bool focus)", SetFocus)
    LYR_SIGNAL("void SourceDeviceModified(KeyboardDevice* pKeyboardDevice)", SourceDeviceModified)
    LYR_SIGNAL("void FocusModified(bool focus)", FocusModified)

public:
    explicit KeyboardHandler(Node* parent = nullptr);
    ~KeyboardHandler() override;

    [[nodiscard]] KeyboardDevice* GetSourceDevice() const;
    // A destroyed device is cleared (SourceDeviceModified with null).
    void SetSourceDevice(KeyboardDevice* pKeyboardDevice);
    [[nodiscard]] bool HasFocus() const;
    void SetFocus(bool focus);

    void SourceDeviceModified(KeyboardDevice* pKeyboardDevice);
    void FocusModified(bool focus);

    [[nodiscard]] KeyboardHandlerPrivate& lyr_d();
    [[nodiscard]] const KeyboardHandlerPrivate& lyr_d() const;

private:
    [[nodiscard]] std::shared_ptr<NCreatedModificationBasic> CreateNodeModification() const override;
};

} // namespace LYR
