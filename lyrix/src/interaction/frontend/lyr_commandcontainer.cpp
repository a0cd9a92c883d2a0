/*
 * Keeps two lists of node pointers and turns them into keys when a created record is made. Adding
 * and removing go through shared list helpers; the text "action" marks changes to the command list
 * and "axis" those to the coordinate list, so an add and its remove must use the same word. The
 * evaluation itself happens elsewhere, as this code holds no values.
 */
#include "interaction/frontend/lyr_commandcontainer.h"

#include "corelib/nodes/lyr_feature_p.h"
#include "interaction/frontend/lyr_command.h"
#include "interaction/frontend/lyr_coordinate.h"
#include "interaction/frontend/lyr_inputlist_p.h"

namespace LYR {

class CommandContainerPrivate : public FeaturePrivate
{
public:
    std::vector<Command*> m_commands;
    std::vector<Coordinate*> m_coordinates;
};

LYR_OBJECT_IMPL(CommandContainer)

CommandContainer::CommandContainer(Node* parent) : Feature(*new CommandContainerPrivate, parent)
{
    // Called in this constructor's body, where the virtual CreateNodeModification already resolves
    // to the override below; in a base constructor it would not.
    lyr_d().JoinOnConstruction();
}

CommandContainer::~CommandContainer()
{
    // The callbacks handed over in AddCommand and AddCoordinate capture this, so both lists are
    // unhooked before the container goes; a listed node that lives longer must not call back into
    // it.
    CommandContainerPrivate& d = lyr_d();
    detail::lyr_UnhookListed(d, d.m_commands);
    detail::lyr_UnhookListed(d, d.m_coordinates);
}

void CommandContainer::AddCommand(Command* command)
{
    detail::lyr_AddListed(lyr_d(), lyr_d().m_commands, command, "action",
                          [this, command] { RemoveCommand(command); });
}

void CommandContainer::RemoveCommand(Command* command)
{
    detail::lyr_RemoveListed(lyr_d(), lyr_d().m_commands, command, "action");
}

std::vector<Command*> CommandContainer::GetCommands() const
{
    return lyr_d().m_commands;
}

void CommandContainer::AddCoordinate(Coordinate* coordinate)
{
    detail::lyr_AddListed(lyr_d(), lyr_d().m_coordinates, coordinate, "axis",
                          [this, coordinate] { RemoveCoordinate(coordinate); });
}

void CommandContainer::RemoveCoordinate(Coordinate* coordinate)
{
    detail::lyr_RemoveListed(lyr_d(), lyr_d().m_coordinates, coordinate, "axis");
}

std::vector<Coordinate*> CommandContainer::GetCoordinates() const
{
    return lyr_d().m_coordinates;
}

std::shared_ptr<NCreatedModificationBasic> CommandContainer::CreateNodeModification() const
{
    auto record =
        std::make_shared<NCreatedModification<CommandContainerData>>(const_cast<CommandContainer*>(this));
    // The record carries keys, not pointers, so its reader need not touch the frontend nodes.
    record->m_data.m_commandKeys = detail::lyr_KeysOf(lyr_d().m_commands);
    record->m_data.m_coordinateKeys = detail::lyr_KeysOf(lyr_d().m_coordinates);
    return record;
}

CommandContainerPrivate& CommandContainer::lyr_d()
{
    return static_cast<CommandContainerPrivate&>(Feature::lyr_d());
}

const CommandContainerPrivate& CommandContainer::lyr_d() const
{
    return static_cast<const CommandContainerPrivate&>(Feature::lyr_d());
}

} // namespace LYR
