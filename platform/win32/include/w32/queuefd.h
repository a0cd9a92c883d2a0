// Extension of the message-queue layer for hosts that run their own event loop on a thread
// (Qt's loop on the GUI thread): watch the descriptor with a QSocketNotifier and call the pump
// whenever it is readable.
#pragma once

#include <w32/windef.h>

extern "C" {
// The calling thread's queue descriptor (created on first use, closed when the thread ends).
// Readable whenever a sent or posted message, input, a quit request or a due timer waits. It may
// also wake once with nothing to hand out (a timer killed since was due then); the pump sets it right.
// Never read from it or close it; -1 when the descriptors could not be created.
int WINAPI w32QueueDescriptor();

// Pumps the calling thread's queue once: PeekMessageW(PM_REMOVE) / TranslateMessage /
// DispatchMessageW until nothing that was waiting when the call began is left (messages posted by
// the handlers wait for the next call, so a host loop is never starved). Returns FALSE when it took
// a WM_QUIT off the queue, storing its exit code in *quitCode when given; TRUE otherwise.
BOOL WINAPI w32PumpQueue(int* quitCode);

// A thread's wait procedure: GetMessageW without a filter calls it in place of its own wait
// whenever nothing can be handed out, so that another event loop (Qt's) keeps running while a host
// waits for messages. It must return once `queueFd` (the thread's queue descriptor) is readable,
// and may return earlier; GetMessageW looks at the queue again and calls it again. FALSE makes
// GetMessageW wait by itself this time. Never called from inside itself: a GetMessageW made by
// work the procedure runs waits the plain way.
typedef BOOL(WINAPI* W32QUEUEWAITPROC)(void* context, int queueFd);

// Sets (or, with null, removes) the calling thread's wait procedure; the previous one is replaced.
void WINAPI w32SetQueueWaitProc(W32QUEUEWAITPROC proc, void* context);
}
