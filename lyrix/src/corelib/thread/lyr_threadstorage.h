#pragma once

// Values of one slot kept per thread: up to MAX_THREAD_STORAGE slots in the process, each
// with a destructor that runs on a thread's values when that thread ends.

#include "corelib/lyr_export.h"

namespace LYR {

class LYR_API ThreadStorageData
{
public:
    static constexpr int MAX_THREAD_STORAGE = 257;

    // Takes the lowest free slot; asserts when all are in use. `destructor` may be null.
    explicit ThreadStorageData(void (*destructor)(void*));
    // Frees the slot; values still held by threads are no longer destroyed by it.
    ~ThreadStorageData();
    ThreadStorageData(const ThreadStorageData&) = delete;
    ThreadStorageData& operator=(const ThreadStorageData&) = delete;

    [[nodiscard]] int GetId() const { return m_id; }
    // The calling thread's value's place, or null (no value, or a thread that is not a
    // Thread's: reported).
    [[nodiscard]] void** Get() const;
    // Stores the calling thread's value, destroying the one it replaces; the value's place,
    // or null for a thread that is not a Thread's (reported).
    void** Set(void* value);

    // The end of a thread: destroys the values of `table` and frees it.
    static void Finish(void** table);

private:
    int m_id;
};

} // namespace LYR
