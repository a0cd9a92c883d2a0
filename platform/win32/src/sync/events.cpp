// Events and single-handle waits.
#include "sync/handles.h"

#include <w32/error.h>
#include <w32/synchapi.h>

#include <sys/eventfd.h>

using namespace w32::detail;

// SetEvent, ResetEvent and the wait look the handle up in the handle table and then work on the
// shared EventObject, so an unknown handle or one of another kind ends in ERROR_INVALID_HANDLE.
// Setting an event makes its eventfd readable, which wakes the threads polling it in
// WaitForSingleObject.
extern "C" HANDLE WINAPI CreateEventW(LPSECURITY_ATTRIBUTES, BOOL bManualReset, BOOL bInitialState, LPCWSTR lpName)
{
    if (lpName) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return nullptr;
    }
    // Non-blocking matters: a reset reads the descriptor until a read fails, and would otherwise
    // hang with the event's lock held.
    const int fd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (fd < 0) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    auto event = std::make_shared<EventObject>(bManualReset != FALSE, bInitialState != FALSE, fd);
    return insertHandle(HandleKind::Event, std::move(event));
}

extern "C" BOOL WINAPI SetEvent(HANDLE hEvent)
{
    auto event = lookupHandleAs<EventObject>(hEvent, HandleKind::Event);
    if (!event) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    event->set();
    return TRUE;
}

extern "C" BOOL WINAPI ResetEvent(HANDLE hEvent)
{
    auto event = lookupHandleAs<EventObject>(hEvent, HandleKind::Event);
    if (!event) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    event->reset();
    return TRUE;
}

extern "C" DWORD WINAPI WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds)
{
    // The wait keeps the object alive even when another thread closes the handle meanwhile.
    auto event = lookupHandleAs<EventObject>(hHandle, HandleKind::Event);
    if (!event) {
        SetLastError(ERROR_INVALID_HANDLE);
        return WAIT_FAILED;
    }
    const Deadline deadline(dwMilliseconds);
    // A wake-up is only a hint, since another waiter may take an auto-reset signal first, so each
    // round tries again. Trying before checking the deadline lets a timeout of 0 still take a
    // signal that is already set.
    for (;;) {
        if (event->tryAcquire())
            return WAIT_OBJECT_0;
        if (deadline.passed())
            return WAIT_TIMEOUT;
        if (!pollReadable(&event->fd, 1, deadline)) {
            SetLastError(ERROR_INVALID_HANDLE);
            return WAIT_FAILED;
        }
    }
}
