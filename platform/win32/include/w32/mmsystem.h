// Stands in for the multimedia timers of "winmm": callbacks run on one timer thread.
#pragma once

#include <w32/windef.h>

using MMRESULT = UINT;
using LPTIMECALLBACK = void(CALLBACK*)(UINT uTimerID, UINT uMsg, DWORD_PTR dwUser, DWORD_PTR dw1, DWORD_PTR dw2);

#define TIMERR_NOERROR 0
#define MMSYSERR_INVALPARAM 11

#define TIME_ONESHOT 0x0000
#define TIME_PERIODIC 0x0001
#define TIME_CALLBACK_FUNCTION 0x0000

extern "C" {
// Returns the timer id, or 0 when the timer cannot be set (delay 0 or above 1000000 ms, no callback).
MMRESULT WINAPI timeSetEvent(UINT uDelay, UINT uResolution, LPTIMECALLBACK lpTimeProc, DWORD_PTR dwUser,
                             UINT fuEvent);
// Once it returns, the callback of that timer no longer runs (unless called from that callback).
MMRESULT WINAPI timeKillEvent(UINT uTimerID);
}
