#pragma once

// Loads operating-system libraries by bare name from the system directory only, so that a
// library of the same name elsewhere is never picked up.

#include "corelib/lyr_export.h"
#include "corelib/lyr_string.h"

namespace LYR {

class LYR_API SysLibrary
{
public:
    SysLibrary() = delete;

    // `name` without extension (".dll" is appended). Only the system-directory mode exists:
    // `systemOnly` false fails lyr_Assert. The module handle (an HMODULE), or null.
    [[nodiscard]] static void* Load(const WString& name, bool systemOnly);
};

} // namespace LYR
