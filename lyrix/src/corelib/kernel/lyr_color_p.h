#pragma once

// Private part of LYR::Color. Internal to the library and its tests.

#include "corelib/kernel/lyr_color.h"

namespace LYR {

class ColorPrivate
{
public:
    explicit ColorPrivate(Color* owner) : m_owner(owner) {}

    Color* m_owner; // set once, never reassigned
    Color::ColorType m_type = Color::Invalid;
    unsigned short m_alpha = 65535;
    unsigned short m_c[4] = {0, 0, 0, 0}; // meaning follows m_type
};

} // namespace LYR
