// Results of a server's self-registration entry points.
#pragma once

#include <com/combase.h>

#define SELFREG_E_TYPELIB W32_HR(0x80040200)
#define SELFREG_E_CLASS W32_HR(0x80040201)

// The entry points an in-process server exports.
using LPFNDLLREGISTERSERVER = HRESULT(WINAPI*)();
using LPFNDLLUNREGISTERSERVER = HRESULT(WINAPI*)();
// Writes the server's type library as IDL text to outfile (UTF-8 path); version null: "1.0".
using LPFNDUMPIDL = HRESULT(WINAPI*)(const char* outfile, const char* version);
