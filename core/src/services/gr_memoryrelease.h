#pragma once

// Giving memory that was freed back to the system. The C library keeps freed heap for later
// allocations; after a document closes or a read is cancelled that can be hundreds of
// megabytes that the user sees as the viewer's size although nothing holds them.

namespace GrMemoryRelease {

// Asks for a release shortly: requests coalesce into one, made once the objects that go with
// the document (deleted later, some on the engine's queue) are gone. Any thread.
void requestSoon();

// Releases now, on the calling thread.
void releaseNow();

// Releases made so far in this process.
int releaseCount();

} // namespace GrMemoryRelease
