/*
 * Looks a command up in the registry index and copies its versions and extension list to the
 * caller, with FALSE for null arguments or unknown names.
 */
#include <w32/glcommands.h>

#include "gl/glnames.h"

extern "C" BOOL WINAPI w32GetGLCommandInfo(LPCSTR name, W32GLCOMMANDINFO* info)
{
    if (!name || !info)
        return FALSE;
    const w32::detail::GLNameSlot* slot = w32::detail::findGLNameSlot(name);
    if (!slot)
        return FALSE;
    info->desktopVersion = slot->m_desktop;
    info->removedFromCoreVersion = slot->m_removedFromCore;
    info->esVersion = slot->m_es;
    info->extensions = slot->m_extensions;
    return TRUE;
}
