/*
 * Asks Windows for its system directory, appends the name and extension, and loads that full path.
 */
#include "corelib/plugin/lyr_syslibrary.h"

#include "corelib/lyr_global.h"

#include <w32/libloader.h>

#include <string>

namespace LYR {

void* SysLibrary::Load(const WString& name, bool systemOnly)
{
    if (!systemOnly)
        lyr_Assert("0", __FILE__, __LINE__);
    WCHAR directory[260];
    const UINT length = GetSystemDirectoryW(directory, 260);
    // Zero means failure; 260 or more means the buffer was too small and holds no path.
    if (length == 0 || length >= 260)
        return nullptr;
    std::u16string path(directory, length);
    if (path.back() != u'\\')
        path += u'\\';
    if (name.c_str())
        path += name.c_str();
    path += u".dll";
    return LoadLibraryW(path.c_str());
}

} // namespace LYR
