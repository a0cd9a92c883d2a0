// The other direction of queuepump.h: a host that waits in GetMessageW on the GUI thread (the
// loop of a Win32 program embedding a Qt control) keeps Qt's events, timers, sockets, window
// system input and deferred deletes running. While GetMessageW has nothing to hand out, the wait
// runs Qt's event dispatcher, which also watches the queue's descriptor, and returns as soon as a
// message waits.
#pragma once

namespace w32 {

// For the calling thread, which must be the Qt application's thread; again on the same thread it
// does nothing. False without a Qt application, on another thread, or when the thread's queue
// descriptor could not be made. The wait goes when the Qt application does.
bool InstallQtQueueWait();
// Back to GetMessageW's own wait on the calling thread.
void RemoveQtQueueWait();

} // namespace w32
