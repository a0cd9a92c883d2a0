// Stands in for the debugger output: the text goes to standard error.
#pragma once

#include <w32/windef.h>

extern "C" {
void WINAPI OutputDebugStringW(LPCWSTR lpOutputString);
}
