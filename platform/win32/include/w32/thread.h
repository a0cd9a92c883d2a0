// Stands in for the kernel's thread identity: the id that message queues, hooks and windows key on.
#pragma once

#include <w32/windef.h>

extern "C" {
// Nonzero, stable for the thread's life and never handed to another thread of the process.
DWORD WINAPI GetCurrentThreadId();
}
