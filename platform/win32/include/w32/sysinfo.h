// Stands in for the kernel's thread services: TLS slots, sleeping and yielding, the performance
// counter and the tick counts.
#pragma once

#include <w32/windef.h>

#define TLS_OUT_OF_INDEXES 0xFFFFFFFFu

extern "C" {
// Thread-local slots. A freed slot reads as null in every thread once reused.
DWORD WINAPI TlsAlloc();
BOOL WINAPI TlsFree(DWORD dwTlsIndex);
LPVOID WINAPI TlsGetValue(DWORD dwTlsIndex);
BOOL WINAPI TlsSetValue(DWORD dwTlsIndex, LPVOID lpTlsValue);

// Sleeping and yielding.
void WINAPI Sleep(DWORD dwMilliseconds);
BOOL WINAPI SwitchToThread();

// Clocks: the performance counter counts nanoseconds of CLOCK_MONOTONIC (frequency 1e9);
// the tick counts are milliseconds of the same clock.
BOOL WINAPI QueryPerformanceCounter(LARGE_INTEGER* lpPerformanceCount);
BOOL WINAPI QueryPerformanceFrequency(LARGE_INTEGER* lpFrequency);
DWORD WINAPI GetTickCount();
ULONGLONG WINAPI GetTickCount64();
}
