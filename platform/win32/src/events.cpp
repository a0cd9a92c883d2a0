// Events and single-handle waits.
#include "handles.h"

#include <w32/error.h>
#include <w32/synchapi.h>

#include <sys/eventfd.h>

// Backs each event with an eventfd, which lets a wait sleep in a poll on the descriptor. Named
// events are refused, since nothing here shares them by name.
extern "C" HANDLE WINAPI CreateEventW(LPSECURITY_ATTRIBUTES, BOOL bManualReset, BOOL bInitialState, LPCWSTR lpName)
{
    if (lpName) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return nullptr;
    }
    const int fd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (fd < 0) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // Any nonzero BOOL counts as true, hence the comparisons with FALSE.
    auto event = std::make_shared<w32h::EventObject>(bManualReset != FALSE, bInitialState != FALSE, fd);
    return w32h::insert(w32h::Kind::Event, std::move(event));
}

extern "C" BOOL WINAPI SetEvent(HANDLE hEvent)
{
    auto event = w32h::lookupAs<w32h::EventObject>(hEvent, w32h::Kind::Event);
    if (!event) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    event->set();
    return TRUE;
}

extern "C" BOOL WINAPI ResetEvent(HANDLE hEvent)
{
    auto event = w32h::lookupAs<w32h::EventObject>(hEvent, w32h::Kind::Event);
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
    auto event = w32h::lookupAs<w32h::EventObject>(hHandle, w32h::Kind::Event);
    if (!event) {
        SetLastError(ERROR_INVALID_HANDLE);
        return WAIT_FAILED;
    }
    // Fixed once before the loop, so repeated rounds do not lengthen the timeout.
    const w32h::Deadline deadline(dwMilliseconds);
    for (;;) {
        // Trying before looking at the deadline lets a zero timeout still take an event that is
        // already set. A readable descriptor is only a hint: another thread may take the event
        // first, so the loop tries again after each poll.
        if (event->tryAcquire())
            return WAIT_OBJECT_0;
        if (deadline.passed())
            return WAIT_TIMEOUT;
        if (!w32h::pollReadable(&event->fd, 1, deadline)) {
            SetLastError(ERROR_INVALID_HANDLE);
            return WAIT_FAILED;
        }
    }
}
