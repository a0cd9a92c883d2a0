// Stands in for the monitor calls of the window manager: enumeration and monitor records, over a
// table of headless monitors (see system-services.md, W32_MONITORS).
#pragma once

#include <w32/windef.h>

#define CCHDEVICENAME 32
#define MONITORINFOF_PRIMARY 0x00000001u

// 40 bytes.
struct MONITORINFO {
    DWORD cbSize;
    RECT rcMonitor;
    RECT rcWork;
    DWORD dwFlags;
};
using LPMONITORINFO = MONITORINFO*;

// 104 bytes: the record with the monitor's device name.
struct MONITORINFOEXW : MONITORINFO {
    WCHAR szDevice[CCHDEVICENAME];
};
using LPMONITORINFOEXW = MONITORINFOEXW*;

using MONITORENUMPROC = BOOL(CALLBACK*)(HMONITOR, HDC, LPRECT, LPARAM);

extern "C" {
// Calls `proc` for each monitor (primary first only if the table lists it first) that meets the
// clip rectangle (all when null); a FALSE from `proc` ends the enumeration. `hdc` must be null.
BOOL WINAPI EnumDisplayMonitors(HDC hdc, LPCRECT lprcClip, MONITORENUMPROC lpfnEnum, LPARAM dwData);
// `lpmi->cbSize` must be sizeof(MONITORINFO) or sizeof(MONITORINFOEXW) (else ERROR_INVALID_PARAMETER);
// a handle the current table does not have fails with ERROR_INVALID_HANDLE.
BOOL WINAPI GetMonitorInfoW(HMONITOR hMonitor, LPMONITORINFO lpmi);
}
