// Stands in for the kernel's timer queues: timers whose callbacks run on a thread of their queue.
#pragma once

#include <w32/windef.h>

using WAITORTIMERCALLBACK = void(CALLBACK*)(PVOID lpParameter, BOOLEAN TimerOrWaitFired);

#define WT_EXECUTEDEFAULT 0x00000000u

extern "C" {
HANDLE WINAPI CreateTimerQueue();
// A null queue means the process's default queue. Period 0 fires once.
BOOL WINAPI CreateTimerQueueTimer(PHANDLE phNewTimer, HANDLE TimerQueue, WAITORTIMERCALLBACK Callback,
                                  PVOID Parameter, DWORD DueTime, DWORD Period, ULONG Flags);
// CompletionEvent: null = do not wait (ERROR_IO_PENDING while the callback runs), INVALID_HANDLE_VALUE =
// wait for a running callback, an event = signalled once no callback of the timer runs any more.
BOOL WINAPI DeleteTimerQueueTimer(HANDLE TimerQueue, HANDLE Timer, HANDLE CompletionEvent);
BOOL WINAPI DeleteTimerQueueEx(HANDLE TimerQueue, HANDLE CompletionEvent);
BOOL WINAPI DeleteTimerQueue(HANDLE TimerQueue);
}
