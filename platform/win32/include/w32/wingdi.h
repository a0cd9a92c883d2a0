// Stands in for the device-context calls the monitor code makes: a monitor's device context and
// its capabilities.
#pragma once

#include <w32/windef.h>

#define HORZSIZE 4
#define VERTSIZE 6
#define HORZRES 8
#define VERTRES 10
#define BITSPIXEL 12
#define PLANES 14
#define LOGPIXELSX 88
#define LOGPIXELSY 90
#define VREFRESH 116

struct DEVMODEW;

extern "C" {
// A device context of the monitor whose device name is `pwszDriver` (device, output and mode
// must be null); null with ERROR_INVALID_PARAMETER for an unknown name or a monitor marked
// without a device context.
HDC WINAPI CreateDCW(LPCWSTR pwszDriver, LPCWSTR pwszDevice, LPCWSTR pszPort, const DEVMODEW* pdm);
// The capability `index` of the context; 0 for an unknown index or context.
int WINAPI GetDeviceCaps(HDC hdc, int index);
BOOL WINAPI DeleteDC(HDC hdc);
}
