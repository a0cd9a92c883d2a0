/*
 * Reads the picking values from the private data object that the base Node keeps. Both lyr_d
 * overloads narrow that object with a static_cast, which holds because the constructor hands Node
 * a PickingSettingsPrivate.
 */
#include "render/internal/lyr_pickingsettings.h"

#include "render/internal/lyr_pickingsettings_p.h"

namespace LYR {

LYR_OBJECT_IMPL(PickingSettings)

PickingSettings::PickingSettings(Node* parent) : Node(*new PickingSettingsPrivate, parent)
{
    lyr_d().JoinOnConstruction();
}

PickingSettings::~PickingSettings() = default;

int PickingSettings::GetPickMethod() const
{
    return lyr_d().m_pickMethod;
}

int PickingSettings::GetPickResultMode() const
{
    return lyr_d().m_pickResultMode;
}

PickingSettingsPrivate& PickingSettings::lyr_d()
{
    return static_cast<PickingSettingsPrivate&>(Node::lyr_d());
}

const PickingSettingsPrivate& PickingSettings::lyr_d() const
{
    return static_cast<const PickingSettingsPrivate&>(Node::lyr_d());
}

} // namespace LYR
