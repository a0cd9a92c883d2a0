#pragma once

// One logical device: the commands and coordinates that the engine evaluates every tick while
// an essence carries the container.

#include "corelib/lyr_export.h"
#include "corelib/nodes/lyr_feature.h"

#include <memory>
#include <vector>

namespace LYR {

class Command;
class CommandContainerPrivate;
class Coordinate;

// The payload of a container's created record.
struct CommandContainerData {
    std::vector<NodeKey> m_commandKeys;
    std::vector<NodeKey> m_coordinateKeys;
};

class LYR_API CommandContainer : public Feature
{
    LYR_OBJECT(CommandContainer, Feature)

public:
    explicit CommandContainer(Node* parent = nullptr);
    ~CommandContainer() override;

    // A listed or null node changes nothing; a parentless one becomes the container's child;
    // a watched container sends "action" or "axis". Removal keeps the others' order.
    void AddCommand(Command* command);
    void RemoveCommand(Command* command);
    [[nodiscard]] std::vector<Command*> GetCommands() const;
    void AddCoordinate(Coordinate* coordinate);
    void RemoveCoordinate(Coordinate* coordinate);
    [[nodiscard]] std::vector<Coordinate*> GetCoordinates() const;

    [[nodiscard]] CommandContainerPrivate& lyr_d();
    [[nodiscard]] const CommandContainerPrivate& lyr_d() const;

private:
    [[nodiscard]] std::shared_ptr<NCreatedModificationBasic> CreateNodeModification() const override;
};

} // namespace LYR
