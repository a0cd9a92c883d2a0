/*
 * Describes commands and the inputs that trigger them on the front end. An input command pairs a
 * device with a list of button ids, and a command gathers several inputs. Setters store a change
 * before they announce it, and creation records carry the starting state with nodes given as keys.
 * The active flag travels the other way: it arrives in a property record, and
 * SceneModificationEvent stores it and emits the signal if it differs.
 */
#include "interaction/frontend/lyr_command.h"

#include "corelib/nodes/lyr_node_p.h"
#include "corelib/nodes/lyr_scenemodification.h"
#include "interaction/frontend/lyr_inputlist_p.h"

#include <cstring>

namespace LYR {

class AbsInputCommandPrivate : public NodePrivate
{
};

class InputCommandPrivate : public AbsInputCommandPrivate
{
public:
    std::vector<int> m_buttons;
    // Goes back to null through a destroy hook when the device is destroyed.
    AbsInputDevice* m_pDevice = nullptr;
};

class CommandPrivate : public NodePrivate
{
public:
    std::vector<AbsInputCommand*> m_inputs;
    // Written in SceneModificationEvent alone; the command has no setter for it.
    bool m_active = false;
};

LYR_OBJECT_IMPL(AbsInputCommand)

AbsInputCommand::AbsInputCommand(AbsInputCommandPrivate& d, Node* parent) : Node(d, parent) {}

AbsInputCommand::~AbsInputCommand() = default;

AbsInputCommandPrivate& AbsInputCommand::lyr_d()
{
    return static_cast<AbsInputCommandPrivate&>(Node::lyr_d());
}

const AbsInputCommandPrivate& AbsInputCommand::lyr_d() const
{
    return static_cast<const AbsInputCommandPrivate&>(Node::lyr_d());
}

LYR_OBJECT_IMPL(InputCommand)

InputCommand::InputCommand(Node* parent) : AbsInputCommand(*new InputCommandPrivate, parent)
{
    lyr_d().JoinOnConstruction();
}

// The hook on the device captures this command, so it must go before the command does.
InputCommand::~InputCommand()
{
    InputCommandPrivate& d = lyr_d();
    if (d.m_pDevice)
        d.RemoveNodeDestroyedHook(d.m_pDevice);
}

AbsInputDevice* InputCommand::GetInteractionDevice() const
{
    return lyr_d().m_pDevice;
}

// The old device's hook goes first, so its later destruction can't clear the new device. When the
// current device is destroyed, its hook calls this with null, which also emits the signal with
// null.
void InputCommand::SetInteractionDevice(AbsInputDevice* pDevice)
{
    InputCommandPrivate& d = lyr_d();
    if (pDevice == d.m_pDevice)
        return;
    if (d.m_pDevice)
        d.RemoveNodeDestroyedHook(d.m_pDevice);
    // A device without a parent is adopted by the command; one that already has a parent stays
    // where it is.
    if (pDevice && !pDevice->GetParent())
        pDevice->SetParent(this);
    d.m_pDevice = pDevice;
    if (pDevice)
        d.AddNodeDestroyedHook(pDevice, [this] { SetInteractionDevice(nullptr); });
    OnInteractionDeviceModified(pDevice);
}

std::vector<int> InputCommand::GetButtons() const
{
    return lyr_d().m_buttons;
}

void InputCommand::SetButtons(const std::vector<int>& buttons)
{
    InputCommandPrivate& d = lyr_d();
    // The comparison includes the order, so changing {1, 2} to {2, 1} counts as a change and is
    // sent.
    if (buttons == d.m_buttons)
        return;
    d.m_buttons = buttons;
    // The property value is a list of Variants, so the ids are wrapped one by one; an empty list
    // is sent as such.
    std::vector<Variant> list;
    list.reserve(buttons.size());
    for (const int button : buttons)
        list.emplace_back(button);
    d.NotifyPropertyChange("buttons", Variant(list));
    OnButtonsModified(d.m_buttons);
}

// The method is itself the signal: calling it emits under its own member pointer.
void InputCommand::OnInteractionDeviceModified(AbsInputDevice* pDevice)
{
    lyr_Emit(&InputCommand::OnInteractionDeviceModified, pDevice);
}

void InputCommand::OnButtonsModified(const std::vector<int>& buttons)
{
    lyr_Emit(&InputCommand::OnButtonsModified, buttons);
}

std::shared_ptr<NCreatedModificationBasic> InputCommand::CreateNodeModification() const
{
    auto record = std::make_shared<NCreatedModification<InputCommandData>>(const_cast<InputCommand*>(this));
    const InputCommandPrivate& d = lyr_d();
    // Without a device the zero key is sent.
    record->m_data.m_sourceDevice = d.m_pDevice ? d.m_pDevice->GetUniqueKey() : NodeKey::ZERO;
    record->m_data.m_buttons = d.m_buttons;
    return record;
}

InputCommandPrivate& InputCommand::lyr_d()
{
    return static_cast<InputCommandPrivate&>(Node::lyr_d());
}

const InputCommandPrivate& InputCommand::lyr_d() const
{
    return static_cast<const InputCommandPrivate&>(Node::lyr_d());
}

LYR_OBJECT_IMPL(Command)

Command::Command(Node* parent) : Node(*new CommandPrivate, parent)
{
    lyr_d().JoinOnConstruction();
}

Command::~Command()
{
    CommandPrivate& d = lyr_d();
    detail::lyr_UnhookListed(d, d.m_inputs);
}

// The callback passed along takes the input off this same list through RemoveInput.
void Command::AddInput(AbsInputCommand* input)
{
    detail::lyr_AddListed(lyr_d(), lyr_d().m_inputs, input, "input", [this, input] { RemoveInput(input); });
}

void Command::RemoveInput(AbsInputCommand* input)
{
    detail::lyr_RemoveListed(lyr_d(), lyr_d().m_inputs, input, "input");
}

std::vector<AbsInputCommand*> Command::GetInputs() const
{
    return lyr_d().m_inputs;
}

bool Command::IsActive() const
{
    return lyr_d().m_active;
}

void Command::SceneModificationEvent(const std::shared_ptr<SceneModification>& record)
{
    const auto updated = lyr_RecordCast<PropUpdatedModification>(record);
    if (!updated || std::strcmp(updated->GetPropertyName().c_str(), "active") != 0)
        return;
    const Variant& value = updated->PeekValue();
    // A value that isn't a Bool counts as inactive.
    const bool active = value.GetType() == VariantType::Bool && value.GetBool();
    CommandPrivate& d = lyr_d();
    if (active == d.m_active)
        return;
    // Stored before the signal, so a receiver that calls IsActive sees the new value. No property
    // change is sent from here, so the update isn't echoed back.
    d.m_active = active;
    OnActiveModified(active);
}

void Command::OnActiveModified(bool bIsActive)
{
    lyr_Emit(&Command::OnActiveModified, bIsActive);
}

std::shared_ptr<NCreatedModificationBasic> Command::CreateNodeModification() const
{
    auto record = std::make_shared<NCreatedModification<CommandData>>(const_cast<Command*>(this));
    // The inputs are recorded as node keys, not pointers, as they stand when the record is made.
    record->m_data.m_inputKeys = detail::lyr_KeysOf(lyr_d().m_inputs);
    return record;
}

CommandPrivate& Command::lyr_d()
{
    return static_cast<CommandPrivate&>(Node::lyr_d());
}

const CommandPrivate& Command::lyr_d() const
{
    return static_cast<const CommandPrivate&>(Node::lyr_d());
}

} // namespace LYR
