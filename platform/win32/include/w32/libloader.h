// Stands in for the module loader. Built-in modules "kernel32", "ntdll" and "winmm" answer from
// this library; "opengl32.dll", "opengl32sw.dll" and "libEGL.dll" are partly this library's own
// (WGL, EGL) over Mesa's libraries; other Windows library names with a Linux counterpart
// ("hostlink.dll", ...) load that shared object by soname. A name is otherwise loaded only as an absolute path or a
// soname ("lib*.so*"); no folder is searched for a bare name. The system directory is a fixed
// virtual folder whose files are exactly the built-in and mapped names.
#pragma once

#include <w32/windef.h>

#define LOAD_LIBRARY_SEARCH_SYSTEM32 0x00000800

extern "C" {
HMODULE WINAPI LoadLibraryA(LPCSTR lpLibFileName);
HMODULE WINAPI LoadLibraryW(LPCWSTR lpLibFileName);
HMODULE WINAPI LoadLibraryExA(LPCSTR lpLibFileName, HANDLE hFile, DWORD dwFlags);
HMODULE WINAPI LoadLibraryExW(LPCWSTR lpLibFileName, HANDLE hFile, DWORD dwFlags);
BOOL WINAPI FreeLibrary(HMODULE hLibModule);

// Null gives the main program's module; otherwise the module only when it is already loaded.
HMODULE WINAPI GetModuleHandleA(LPCSTR lpModuleName);
HMODULE WINAPI GetModuleHandleW(LPCWSTR lpModuleName);

FARPROC WINAPI GetProcAddress(HMODULE hModule, LPCSTR lpProcName);

// Length written without the terminator, the size needed (with it) when the buffer is short.
UINT WINAPI GetSystemDirectoryW(LPWSTR lpBuffer, UINT uSize);
}
