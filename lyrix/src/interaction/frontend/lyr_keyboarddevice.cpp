/*
 * Implements a keyboard device that adds no state to the common input device, and a feature that
 * points to one such keyboard and holds a focus flag. The handler's setters compare, store and
 * then emit, so a slot that calls the getter already sees the new value. Its created record passes
 * both values on, with the keyboard as a node key instead of a pointer.
 */
#include "interaction/frontend/lyr_keyboarddevice.h"

#include "corelib/nodes/lyr_feature_p.h"
#include "corelib/nodes/lyr_scenemodification.h"
#include "interaction/frontend/lyr_absinputdevice_p.h"
#include "interaction/frontend/lyr_inputdeviceintegration.h"

namespace LYR {

LYR_OBJECT_IMPL(KeyboardDevice)

KeyboardDevice::KeyboardDevice(Node* parent) : AbsInputDevice(*new AbsInputDevicePrivate, parent)
{
    lyr_d().JoinOnConstruction();
}

KeyboardDevice::~KeyboardDevice() = default;

class KeyboardHandlerPrivate : public FeaturePrivate
{
public:
    KeyboardDevice* m_pSourceDevice = nullptr;
    bool m_focus = false;
};

LYR_OBJECT_IMPL(KeyboardHandler)

KeyboardHandler::KeyboardHandler(Node* parent) : Feature(*new KeyboardHandlerPrivate, parent)
{
    lyr_d().JoinOnConstruction();
}

KeyboardHandler::~KeyboardHandler() = default;

KeyboardDevice* KeyboardHandler::GetSourceDevice() const
{
    return lyr_d().m_pSourceDevice;
}

void KeyboardHandler::SetSourceDevice(KeyboardDevice* pKeyboardDevice)
{
    KeyboardHandlerPrivate& d = lyr_d();
    if (pKeyboardDevice == d.m_pSourceDevice)
        return;
    // The hook is removed by node, so the old keyboard must be unhooked before its pointer is
    // overwritten. Otherwise its later destruction would run the hook and clear the new keyboard.
    if (d.m_pSourceDevice)
        d.RemoveNodeDestroyedHook(d.m_pSourceDevice);
    d.m_pSourceDevice = pKeyboardDevice;
    // When the keyboard is destroyed, the hook enters this setter again with null, which unhooks,
    // stores null and emits. A parentless keyboard is not adopted here.
    if (pKeyboardDevice)
        d.AddNodeDestroyedHook(pKeyboardDevice, [this] { SetSourceDevice(nullptr); });
    SourceDeviceModified(pKeyboardDevice);
}

bool KeyboardHandler::HasFocus() const
{
    return lyr_d().m_focus;
}

void KeyboardHandler::SetFocus(bool focus)
{
    KeyboardHandlerPrivate& d = lyr_d();
    if (focus == d.m_focus)
        return;
    d.m_focus = focus;
    FocusModified(focus);
}

void KeyboardHandler::SourceDeviceModified(KeyboardDevice* pKeyboardDevice)
{
    lyr_Emit(&KeyboardHandler::SourceDeviceModified, pKeyboardDevice);
}

void KeyboardHandler::FocusModified(bool focus)
{
    lyr_Emit(&KeyboardHandler::FocusModified, focus);
}

std::shared_ptr<NCreatedModificationBasic> KeyboardHandler::CreateNodeModification() const
{
    auto record = std::make_shared<NCreatedModification<KeyboardHandlerData>>(const_cast<KeyboardHandler*>(this));
    const KeyboardHandlerPrivate& d = lyr_d();
    // NodeKey::ZERO stands for "no keyboard" in the record.
    record->m_data.m_sourceDevice = d.m_pSourceDevice ? d.m_pSourceDevice->GetUniqueKey() : NodeKey::ZERO;
    record->m_data.m_focus = d.m_focus;
    return record;
}

KeyboardHandlerPrivate& KeyboardHandler::lyr_d()
{
    return static_cast<KeyboardHandlerPrivate&>(Feature::lyr_d());
}

const KeyboardHandlerPrivate& KeyboardHandler::lyr_d() const
{
    return static_cast<const KeyboardHandlerPrivate&>(Feature::lyr_d());
}

} // namespace LYR
