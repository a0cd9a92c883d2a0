/*
 * Gives a tool an identifier that starts as its name or a number and can be replaced later without
 * touching the name held by the base.
 */
#include "viewactions/gr_actioninterfaceex.h"

#include <cstdint>

ActionInterfaceEx::ActionInterfaceEx(const std::wstring& name, LYR::GraphicView* view)
    : LYR::ActionInterface(name, view), m_uniqueId(name)
{
}

ActionInterfaceEx::ActionInterfaceEx(int identifier, const std::wstring& name, LYR::GraphicView* view)
    : LYR::ActionInterface(name, view), m_uniqueId(identifier)
{
}

ActionInterfaceEx::~ActionInterfaceEx() = default;

void ActionInterfaceEx::setUniqueId(const std::wstring& name)
{
    m_uniqueId = Id(name);
}

void ActionInterfaceEx::setUniqueId(int identifier)
{
    m_uniqueId = Id(identifier);
}

// Both bounds are exclusive. As signed numbers the codes are negative, so a positive code such as
// 1 fails the upper bound.
bool ActionInterfaceEx::IsService()
{
    const auto type = static_cast<std::int32_t>(GetTypeAction());
    return type > static_cast<std::int32_t>(0xF0000001u) && type < static_cast<std::int32_t>(0xF000001Bu);
}
