/*
 * Keeps the pressed state of the keyboard's keys as a bit set, and settles which handler node has
 * a keyboard's focus. Key codes pass through KeyBit, which both the setter and the reader use, so
 * they agree on the bit. A handler asks for focus when its flag or its source device changes, and
 * the device stores the key of the last one that asked. The factories place these nodes in the
 * input handler's tables, where the device integration at the end finds keyboards and mice by key.
 */
#include "interaction/backend/lyr_keyboarddeviceimpl_p.h"

#include "corelib/nodes/lyr_scenemodification.h"
#include "interaction/backend/lyr_inputhandler_p.h"
#include "interaction/backend/lyr_internalmousedevice_p.h"

#include <cstring>

namespace LYR {

// ---- KeyboardDeviceImpl ----------------------------------------------------------------

KeyboardDeviceImpl::KeyboardDeviceImpl() : AbsPhysicDeviceBackendNode(ReadOnly) {}

KeyboardDeviceImpl::~KeyboardDeviceImpl() = default;

// Maps a key code to its place in m_keyStates through a table of ranges. Code 0x41 falls in 0x38
// to 0x57, which starts at word 3, bit 0, so the result is 3 * 32 + 0 + 9 = 105; readers split it
// again into word 105 / 32 = 3 and bit 105 % 32 = 9.
int KeyboardDeviceImpl::KeyBit(int code)
{
    struct Range {
        int m_first;
        int m_last;
        int m_word;
        int m_firstBit;
    };
    // Within a range codes and bits run up together; the gaps (word 2 bits 0 and 8, word 4
    // bits 18 to 31) have no code.
    static constexpr Range kRanges[] = {
        {0x1000000, 0x100000B, 0, 0},
        {0x1000010, 0x1000017, 0, 12},
        {0x1000020, 0x1000026, 0, 20},
        {0x1000030, 0x1000034, 0, 27},
        {0x1000035, 0x1000054, 1, 0},
        {0x1000055, 0x1000059, 2, 1},
        {0x1000060, 0x1000060, 2, 6},
        {0x20, 0x20, 2, 7},
        {0x21, 0x37, 2, 9},
        {0x38, 0x57, 3, 0},
        {0x58, 0x60, 4, 0},
        {0x7B, 0x7E, 4, 9},
        {0xB1, 0xB1, 4, 13},
        {0xB9, 0xB9, 4, 14},
        {0xD7, 0xD7, 4, 15},
        {0xF7, 0xF7, 4, 16},
        {0xA8, 0xA8, 4, 17},
    };
    // The ranges don't overlap, so their order doesn't affect the result. The highest bit they
    // give is 4 * 32 + 17 = 145, inside the 160 bits of the five words; a new range must stay
    // below that limit and use free bits.
    for (const Range& range : kRanges) {
        if (code >= range.m_first && code <= range.m_last)
            return range.m_word * 32 + range.m_firstBit + (code - range.m_first);
    }
    return -1;
}

void KeyboardDeviceImpl::OnModification(const std::shared_ptr<SceneModification>&) {}

void KeyboardDeviceImpl::Cleanup()
{
    AbsPhysicDeviceBackendNode::Cleanup();
    // Taken only after the base has finished, so the lock covers just the clearing of the keys.
    MutexLocker locker(&GetDeviceMutex());
    m_keyStates.fill(0);
}

float KeyboardDeviceImpl::GetAxisValue(int)
{
    return 0.0f;
}

bool KeyboardDeviceImpl::IsButtonPressed(int keyCode)
{
    const int bit = KeyBit(keyCode);
    // This check must precede the array access, since -1 is no valid position.
    if (bit < 0)
        return false;
    MutexLocker locker(&GetDeviceMutex());
    return (m_keyStates[std::size_t(bit / 32)] >> (bit % 32)) & 1u;
}

void KeyboardDeviceImpl::SetKeyPressed(int keyCode, bool pressed)
{
    const int bit = KeyBit(keyCode);
    if (bit < 0)
        return;
    MutexLocker locker(&GetDeviceMutex());
    const std::uint32_t mask = 1u << (bit % 32);
    std::uint32_t& word = m_keyStates[std::size_t(bit / 32)];
    // Touches one bit and leaves the other 31 keys of the word alone; setting a key to the state
    // it already has changes nothing.
    word = pressed ? (word | mask) : (word & ~mask);
}

// There is room for one key, so a new request replaces the former handler, which isn't told of it
// here.
void KeyboardDeviceImpl::SetFocusHandler(NodeKey handlerKey)
{
    MutexLocker locker(&GetDeviceMutex());
    m_focusHandler = handlerKey;
}

NodeKey KeyboardDeviceImpl::GetFocusHandler()
{
    MutexLocker locker(&GetDeviceMutex());
    return m_focusHandler;
}

void KeyboardDeviceImpl::ResetOwnState()
{
    m_focusHandler = NodeKey::ZERO;
    m_keyStates.fill(0);
}

// ---- KeyboardHandlerImpl ---------------------------------------------------------------

KeyboardHandlerImpl::KeyboardHandlerImpl() : InternalNodeBasic(ReadWrite) {}

KeyboardHandlerImpl::~KeyboardHandlerImpl() = default;

// Drops the input handler pointer as well, so a reset node can't request focus until
// SetInputHandler has run and the node is enabled.
void KeyboardHandlerImpl::Reset()
{
    SetEnabled(false);
    m_pInputHandler = nullptr;
    m_sourceDevice = NodeKey::ZERO;
    m_focus = false;
}

void KeyboardHandlerImpl::InitFromCreatedRecord(const std::shared_ptr<SceneModification>& record)
{
    const auto created = lyr_RecordCast<NCreatedModification<KeyboardHandlerData>>(record);
    if (!created)
        return;
    m_sourceDevice = created->m_data.m_sourceDevice;
    // The flag is kept, so that a handler with focus asks its next source device too.
    m_focus = created->m_data.m_focus;
    if (m_focus)
        RequestFocus();
}

void KeyboardHandlerImpl::OnModification(const std::shared_ptr<SceneModification>& record)
{
    if (const auto updated = lyr_RecordCast<PropUpdatedModification>(record)) {
        const String name = updated->GetPropertyName();
        const Variant& value = updated->PeekValue();
        if (std::strcmp(name.c_str(), "sourceDevice") == 0) {
            const NodeKey key = value.GetType() == VariantType::NodeKey ? value.GetNodeKey() : NodeKey::ZERO;
            // An unchanged key is skipped, so a repeated update doesn't take the focus back from a
            // handler that asked later.
            if (key != m_sourceDevice) {
                m_sourceDevice = key;
                if (m_focus)
                    RequestFocus();
            }
        } else if (std::strcmp(name.c_str(), "focus") == 0) {
            // A value that isn't a Bool counts as false. False is just stored; the device isn't
            // contacted.
            m_focus = value.GetType() == VariantType::Bool && value.GetBool();
            if (m_focus)
                RequestFocus();
        }
    }
    InternalNodeBasic::OnModification(record);
}

// Asks the source device for focus, and quietly does nothing if the node is disabled, has no input
// handler or names a key that isn't in the keyboard table. The device is given this node's key
// rather than a pointer, so it holds no address that could outlive the handler.
void KeyboardHandlerImpl::RequestFocus()
{
    if (!m_pInputHandler || !IsEnabled())
        return;
    if (KeyboardDeviceImpl* device = m_pInputHandler->GetKeyboardDeviceManager().LookupResource(m_sourceDevice))
        device->SetFocusHandler(GetNodeKey());
}

// ---- Factories -------------------------------------------------------------------------

KeyboardDeviceFunctor::KeyboardDeviceFunctor(InputDevicesLyrix* aspect, InputHandler* handler)
    : m_pInputAspect(aspect), m_pInputHandler(handler)
{
}

KeyboardDeviceFunctor::~KeyboardDeviceFunctor() = default;

InternalNodeBasic* KeyboardDeviceFunctor::Create(const std::shared_ptr<SceneModification>& record)
{
    auto& manager = m_pInputHandler->GetKeyboardDeviceManager();
    const Handle handle = manager.GetOrAcquireHandle(record->GetSubjectKey());
    KeyboardDeviceImpl* device = manager.GetData(handle);
    // A reused slot keeps what its last device left.
    device->ResetDeviceState();
    device->SetInputAspect(m_pInputAspect);
    device->SetInputHandler(m_pInputHandler);
    // Registered last, when the device has been reset and has its aspect and handler.
    m_pInputHandler->AddKeyboardDevice(handle);
    return device;
}

InternalNodeBasic* KeyboardDeviceFunctor::Lookup(NodeKey key)
{
    return m_pInputHandler->GetKeyboardDeviceManager().LookupResource(key);
}

void KeyboardDeviceFunctor::Destroy(NodeKey key)
{
    auto& manager = m_pInputHandler->GetKeyboardDeviceManager();
    // The lookup needs the key to be in the table still, so the device is withdrawn before its
    // slot is released.
    m_pInputHandler->RemoveKeyboardDevice(manager.LookupHandle(key));
    manager.ReleaseResource(key);
}

KeyboardHandlerFunctor::KeyboardHandlerFunctor(InputHandler* handler) : m_pInputHandler(handler) {}

KeyboardHandlerFunctor::~KeyboardHandlerFunctor() = default;

InternalNodeBasic* KeyboardHandlerFunctor::Create(const std::shared_ptr<SceneModification>& record)
{
    KeyboardHandlerImpl* handler =
        m_pInputHandler->GetKeyboardHandlerManager().GetOrCreateResource(record->GetSubjectKey());
    // Reset clears the handler pointer, so the order of these two calls matters.
    handler->Reset();
    handler->SetInputHandler(m_pInputHandler);
    return handler;
}

InternalNodeBasic* KeyboardHandlerFunctor::Lookup(NodeKey key)
{
    return m_pInputHandler->GetKeyboardHandlerManager().LookupResource(key);
}

void KeyboardHandlerFunctor::Destroy(NodeKey key)
{
    m_pInputHandler->GetKeyboardHandlerManager().ReleaseResource(key);
}

// ---- KeyboardMouseCommonDeviceUnion ----------------------------------------------------

LYR_OBJECT_IMPL(KeyboardMouseCommonDeviceUnion)

KeyboardMouseCommonDeviceUnion::KeyboardMouseCommonDeviceUnion(InputHandler* handler)
    : InputDeviceIntegration(nullptr), m_pInputHandler(handler)
{
}

KeyboardMouseCommonDeviceUnion::~KeyboardMouseCommonDeviceUnion() = default;

// Schedules no jobs, whatever the time; the key and mouse states are set through the twins' own
// methods.
std::vector<std::shared_ptr<LyrixWork>> KeyboardMouseCommonDeviceUnion::WorksToExecute(std::int64_t)
{
    return {};
}

// Gives null for any name, including the two that GetDeviceNames lists, so callers must check the
// result.
Object* KeyboardMouseCommonDeviceUnion::CreatePhysicDevice(const String&)
{
    return nullptr;
}

std::vector<NodeKey> KeyboardMouseCommonDeviceUnion::GetPhysicDeviceKeys() const
{
    return {};
}

AbsPhysicDeviceBackendNode* KeyboardMouseCommonDeviceUnion::GetPhysicDevice(NodeKey key) const
{
    if (!m_pInputHandler)
        return nullptr;
    // The keyboard table is asked first; the mouse lookup's result is passed on as it is, so a key
    // found in neither table ends there.
    if (KeyboardDeviceImpl* keyboard = m_pInputHandler->GetKeyboardDeviceManager().LookupResource(key))
        return keyboard;
    return m_pInputHandler->GetMouseDeviceManager().LookupResource(key);
}

std::vector<String> KeyboardMouseCommonDeviceUnion::GetDeviceNames() const
{
    return {String("Keyboard"), String("Mouse")};
}

void KeyboardMouseCommonDeviceUnion::OnInitialize() {}

} // namespace LYR
