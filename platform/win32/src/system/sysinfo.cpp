/*
 * Provides thread-local slots, sleeping and monotonic clock readings on top of POSIX calls. A slot
 * index is claimed in a process-wide table of atomic states, while the values live in a per-thread
 * array that grows on demand. TlsSetValue stamps a value with the slot's state and TlsGetValue
 * returns it only while the stamp still matches, so freeing an index need not touch the arrays of
 * other threads. The tick counts and the performance counter share one nanosecond reading.
 */
#include <w32/error.h>
#include <w32/sysinfo.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <ctime>
#include <mutex>
#include <pthread.h>
#include <sched.h>

namespace {

// Slot state: bit 0 = allocated, the rest a generation that changes on every allocation, so a
// value stored under an earlier owner of the index reads as null.
constexpr DWORD kTlsSlots = 1088;
std::atomic<std::uint64_t> g_slotState[kTlsSlots];
std::mutex g_slotMutex;

struct TlsCell {
    // An allocated state has bit 0 set, so a fresh cell with 0 here never matches and reads as
    // null.
    std::uint64_t generation = 0;
    void* value = nullptr;
};

// Plain thread-locals with no destructor of their own: the cells stay readable while C++
// thread-local destructors run at thread exit, and are freed after them by a key destructor.
thread_local TlsCell* t_cells = nullptr;
thread_local DWORD t_cellCount = 0;
pthread_key_t g_cellsKey;
std::once_flag g_cellsKeyOnce;

// Resetting the pointer and count lets a TlsSetValue from a later key destructor start a new array
// instead of using the freed one.
void freeCells(void* cells)
{
    delete[] static_cast<TlsCell*>(cells);
    t_cells = nullptr;
    t_cellCount = 0;
}

TlsCell* cellFor(DWORD index)
{
    if (index < t_cellCount)
        return &t_cells[index];
    std::call_once(g_cellsKeyOnce, [] { pthread_key_create(&g_cellsKey, freeCells); });
    // Doubles from at least 16 cells, but never less than the index needs: index 20 with 16 cells
    // gives 32. Callers must have checked that the index is below kTlsSlots, or the cap would
    // leave the array too short.
    const DWORD count = std::min(kTlsSlots, std::max<DWORD>(index + 1, std::max<DWORD>(16, t_cellCount * 2)));
    auto* cells = new TlsCell[count];
    std::copy(t_cells, t_cells + t_cellCount, cells);
    delete[] t_cells;
    t_cells = cells;
    t_cellCount = count;
    // Replaces the pointer registered before, which was just deleted; otherwise the key destructor
    // would free it a second time.
    pthread_setspecific(g_cellsKey, cells);
    return &t_cells[index];
}

bool slotAllocated(DWORD index, std::uint64_t& state)
{
    if (index >= kTlsSlots)
        return false;
    state = g_slotState[index].load(std::memory_order_acquire);
    return (state & 1u) != 0;
}

std::int64_t monotonicNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

} // namespace

extern "C" DWORD WINAPI TlsAlloc()
{
    std::lock_guard<std::mutex> lock(g_slotMutex);
    for (DWORD i = 0; i < kTlsSlots; ++i) {
        const std::uint64_t state = g_slotState[i].load(std::memory_order_relaxed);
        if ((state & 1u) == 0) {
            // The first allocation turns 0 into 3, TlsFree makes that 2, and the next allocation
            // gives 5, so values stamped 3 no longer match.
            g_slotState[i].store((state | 1u) + 2u, std::memory_order_release);
            return i;
        }
    }
    SetLastError(ERROR_NO_MORE_ITEMS);
    return TLS_OUT_OF_INDEXES;
}

extern "C" BOOL WINAPI TlsFree(DWORD dwTlsIndex)
{
    std::lock_guard<std::mutex> lock(g_slotMutex);
    std::uint64_t state = 0;
    if (!slotAllocated(dwTlsIndex, state)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Clears only the allocated bit; the generation must survive for the next allocation to move
    // on from it.
    g_slotState[dwTlsIndex].store(state & ~std::uint64_t{1}, std::memory_order_release);
    return TRUE;
}

extern "C" LPVOID WINAPI TlsGetValue(DWORD dwTlsIndex)
{
    std::uint64_t state = 0;
    if (!slotAllocated(dwTlsIndex, state)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Success clears the last error so that a stored null can be told from a failure.
    SetLastError(ERROR_SUCCESS);
    if (dwTlsIndex >= t_cellCount || t_cells[dwTlsIndex].generation != state)
        return nullptr;
    return t_cells[dwTlsIndex].value;
}

extern "C" BOOL WINAPI TlsSetValue(DWORD dwTlsIndex, LPVOID lpTlsValue)
{
    std::uint64_t state = 0;
    if (!slotAllocated(dwTlsIndex, state)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *cellFor(dwTlsIndex) = TlsCell{state, lpTlsValue};
    return TRUE;
}

extern "C" void WINAPI Sleep(DWORD dwMilliseconds)
{
    if (dwMilliseconds == 0) {
        sched_yield();
        return;
    }
    if (dwMilliseconds == INFINITE) {
        for (;;) {
            timespec ts{3600, 0};
            // A signal may cut the nap short, but the loop just starts another.
            nanosleep(&ts, nullptr);
        }
    }
    timespec ts{static_cast<time_t>(dwMilliseconds / 1000), static_cast<long>(dwMilliseconds % 1000) * 1000000L};
    // nanosleep writes the time left back into ts, so an interrupted sleep resumes with the
    // remainder only.
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

extern "C" BOOL WINAPI SwitchToThread()
{
    sched_yield();
    return TRUE;
}

extern "C" BOOL WINAPI QueryPerformanceCounter(LARGE_INTEGER* lpPerformanceCount)
{
    if (!lpPerformanceCount) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    lpPerformanceCount->QuadPart = monotonicNs();
    return TRUE;
}

extern "C" BOOL WINAPI QueryPerformanceFrequency(LARGE_INTEGER* lpFrequency)
{
    if (!lpFrequency) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Matches the nanosecond unit of QueryPerformanceCounter; the two must change together.
    lpFrequency->QuadPart = 1000000000;
    return TRUE;
}

extern "C" ULONGLONG WINAPI GetTickCount64()
{
    return static_cast<ULONGLONG>(monotonicNs() / 1000000);
}

extern "C" DWORD WINAPI GetTickCount()
{
    // The cast keeps the low 32 bits, so the count wraps to 0 after about 49.7 days.
    return static_cast<DWORD>(GetTickCount64());
}
