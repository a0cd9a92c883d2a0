#pragma once

// The private part of a tool: its name.

#include "interaction/lyr_actioninterface.h"

#include <string>
#include <utility>

namespace LYR {

class LYR_API ActionInterfacePrivate
{
public:
    ActionInterfacePrivate(ActionInterface* q, std::wstring name) : m_q(q), m_name(std::move(name)) {}

    ActionInterface* m_q;
    std::wstring m_name;
};

} // namespace LYR
