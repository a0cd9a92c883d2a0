#pragma once

// Commands: a command is active while one of its inputs is, an input command while one of
// its buttons is held on its device. The engine computes the flags once per tick.

#include "corelib/lyr_export.h"
#include "corelib/nodes/lyr_node.h"
#include "interaction/frontend/lyr_absinputdevice.h"

#include <memory>
#include <vector>

namespace LYR {

class AbsInputCommandPrivate;
class CommandPrivate;
class InputCommandPrivate;

// The payload of a command's created record.
struct CommandData {
    std::vector<NodeKey> m_inputKeys;
};

// The payload of an input command's created record.
struct InputCommandData {
    NodeKey m_sourceDevice;
    std::vector<int> m_buttons;
};

class LYR_API AbsInputCommand : public Node
{
    LYR_OBJECT(AbsInputCommand, Node)

public:
    ~AbsInputCommand() override;

    [[nodiscard]] AbsInputCommandPrivate& lyr_d();
    [[nodiscard]] const AbsInputCommandPrivate& lyr_d() const;

protected:
    AbsInputCommand(AbsInputCommandPrivate& d, Node* parent);
};

class LYR_API InputCommand : public AbsInputCommand
{
    LYR_OBJECT(InputCommand, AbsInputCommand)
    LYR_PROPERTY("buttons", GetButtons, SetButtons, OnButtonsModified)
    LYR_PROPERTY("pDevice", GetInteractionDevice, SetInteractionDevice, OnInteractionDeviceModified)

public:
    LYR_SLOT("void SetInteractionDevice(AbsInputDevice* pDevice)", SetInteractionDevice)
    LYR_SLOT("void SetButtons(const std::vector<int>& buttons)", SetButtons)
    LYR_SIGNAL("void OnInteractionDeviceModified(AbsInputDevice* pDevice)", OnInteractionDeviceModified)
    LYR_SIGNAL("void OnButtonsModified(const std::vector<int>& buttons)", OnButtonsModified)

public:
    // No buttons, no device.
    explicit InputCommand(Node* parent = nullptr);
    ~InputCommand() override;

    [[nodiscard]] AbsInputDevice* GetInteractionDevice() const;
    // A parentless device becomes the input's child; a destroyed one is cleared (the signal
    // then carries null).
    void SetInteractionDevice(AbsInputDevice* pDevice);
    [[nodiscard]] std::vector<int> GetButtons() const;
    // A list equal in length and order changes nothing. A watched input sends the list to
    // its twin as "buttons" (a list of ints), since the property cannot carry it.
    void SetButtons(const std::vector<int>& buttons);

    void OnInteractionDeviceModified(AbsInputDevice* pDevice);
    void OnButtonsModified(const std::vector<int>& buttons);

    [[nodiscard]] InputCommandPrivate& lyr_d();
    [[nodiscard]] const InputCommandPrivate& lyr_d() const;

private:
    [[nodiscard]] std::shared_ptr<NCreatedModificationBasic> CreateNodeModification() const override;
};

class LYR_API Command : public Node
{
    LYR_OBJECT(Command, Node)
    LYR_PROPERTY_READ_NOTIFY("active", IsActive, OnActiveModified)

public:
    LYR_SIGNAL("void OnActiveModified(bool bIsActive)", OnActiveModified)

public:
    // Inactive, no inputs.
    explicit Command(Node* parent = nullptr);
    ~Command() override;

    // A listed or null input changes nothing; a parentless one becomes the command's child;
    // a watched command sends "input".
    void AddInput(AbsInputCommand* input);
    // The others keep their order; the input keeps its parent.
    void RemoveInput(AbsInputCommand* input);
    [[nodiscard]] std::vector<AbsInputCommand*> GetInputs() const;
    [[nodiscard]] bool IsActive() const;

    void OnActiveModified(bool bIsActive);

    [[nodiscard]] CommandPrivate& lyr_d();
    [[nodiscard]] const CommandPrivate& lyr_d() const;

protected:
    // "active" records set the flag (a value that is not a bool counts as false); anything
    // else is ignored.
    void SceneModificationEvent(const std::shared_ptr<SceneModification>& record) override;

private:
    [[nodiscard]] std::shared_ptr<NCreatedModificationBasic> CreateNodeModification() const override;
};

} // namespace LYR
