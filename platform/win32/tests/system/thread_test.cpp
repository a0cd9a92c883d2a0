/*
 * Checks thread-local slots, the performance and tick counters, multimedia timers and debug
 * output. The clock test compares each reading with CLOCK_MONOTONIC taken before and after it. The
 * timer tests share onTimer, which fills a TimerLog from another thread while the test waits on
 * it. That log lives on the test's stack, so a timer must be killed or have fired its single shot
 * before the test ends.
 */
#include <w32/debugapi.h>
#include <w32/error.h>
#include <w32/mmsystem.h>
#include <w32/sysinfo.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <ctime>
#include <mutex>
#include <thread>

namespace {

TEST(TlsTest, SlotsArePerThreadAndClearedOnReuse)
{
    const DWORD slot = TlsAlloc();
    ASSERT_NE(slot, TLS_OUT_OF_INDEXES);
    int mine = 1;
    int theirs = 2;
    ASSERT_TRUE(TlsSetValue(slot, &mine));
    std::thread other([&] {
        EXPECT_EQ(TlsGetValue(slot), nullptr);
        // Null is also a valid stored value, so the last error is what tells an empty slot from a
        // bad index.
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
        EXPECT_TRUE(TlsSetValue(slot, &theirs));
        EXPECT_EQ(TlsGetValue(slot), &theirs);
    });
    other.join();
    EXPECT_EQ(TlsGetValue(slot), &mine);

    // A freed index handed out again starts empty in every thread.
    ASSERT_TRUE(TlsFree(slot));
    EXPECT_FALSE(TlsFree(slot));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    const DWORD again = TlsAlloc();
    // The emptiness check below means something only if the same index came back, hence the
    // ASSERT.
    ASSERT_EQ(again, slot);
    EXPECT_EQ(TlsGetValue(again), nullptr);
    TlsFree(again);

    // A freed index, one expected to be out of range, and the value TlsAlloc returns on failure.
    for (DWORD bad : {slot, 5000u, TLS_OUT_OF_INDEXES}) {
        EXPECT_EQ(TlsGetValue(bad), nullptr);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
        EXPECT_FALSE(TlsSetValue(bad, &mine));
    }
}

// Reads the slot from a thread_local destructor, that is, while its thread is exiting. With seen
// left null it does nothing.
struct ReadsSlotAtExit {
    DWORD slot = TLS_OUT_OF_INDEXES;
    void** seen = nullptr;
    ~ReadsSlotAtExit()
    {
        if (seen)
            *seen = TlsGetValue(slot);
    }
};
thread_local ReadsSlotAtExit t_readsAtExit;

TEST(TlsTest, SlotsStayReadableWhileThreadLocalsAreDestroyed)
{
    const DWORD slot = TlsAlloc();
    ASSERT_NE(slot, TLS_OUT_OF_INDEXES);
    int marker = 0;
    void* seen = nullptr;
    std::thread([&] {
        TlsSetValue(slot, &marker);
        // First use in this thread constructs the object, which registers its destructor to run at
        // thread exit. join() returns after that, so seen can then be read.
        t_readsAtExit.slot = slot;
        t_readsAtExit.seen = &seen;
    }).join();
    EXPECT_EQ(seen, &marker);
    TlsFree(slot);
}

std::int64_t monotonicNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

TEST(ClockTest, CountersReadTheMonotonicClock)
{
    LARGE_INTEGER freq{};
    ASSERT_TRUE(QueryPerformanceFrequency(&freq));
    ASSERT_GT(freq.QuadPart, 0);
    // Every reading, converted at the frequency reported, lies between two readings of the clock
    // it stands for; no reading goes back.
    LARGE_INTEGER previous{};
    ULONGLONG previousTicks = 0;
    for (int i = 0; i < 2000; ++i) {
        // The two clock readings enclose all three counters. If the thread is preempted in
        // between, the interval only widens, so the checks need no tolerance.
        const std::int64_t before = monotonicNs();
        LARGE_INTEGER count{};
        ASSERT_TRUE(QueryPerformanceCounter(&count));
        const ULONGLONG ticks = GetTickCount64();
        // Compared below by its unsigned distance from before, which survives a wrap: 0x00000001 -
        // 0xFFFFFFFF gives 2.
        const DWORD low = GetTickCount();
        const std::int64_t after = monotonicNs();
        // The product needs 128 bits: at a frequency of 1 GHz, a count of about 9.2 seconds times
        // 1000000000 already exceeds a signed 64-bit value.
        const auto ns =
            static_cast<std::int64_t>(static_cast<__int128>(count.QuadPart) * 1000000000 / freq.QuadPart);
        ASSERT_GE(ns, before);
        ASSERT_LE(ns, after);
        ASSERT_GE(count.QuadPart, previous.QuadPart);
        ASSERT_GE(ticks, static_cast<ULONGLONG>(before / 1000000));
        ASSERT_LE(ticks, static_cast<ULONGLONG>(after / 1000000));
        ASSERT_GE(ticks, previousTicks);
        // The low 32 bits of the same millisecond clock (which wraps every 49.7 days).
        ASSERT_LE(static_cast<DWORD>(low - static_cast<DWORD>(before / 1000000)),
                  static_cast<DWORD>(after / 1000000 - before / 1000000));
        previous = count;
        previousTicks = ticks;
    }
    EXPECT_FALSE(QueryPerformanceCounter(nullptr));
    EXPECT_FALSE(QueryPerformanceFrequency(nullptr));
    EXPECT_TRUE(SwitchToThread());
}

// The mutex guards fired and thread. inside is atomic because it is read without the lock, and
// sleepMs is set before the timer starts.
struct TimerLog {
    std::mutex mutex;
    std::condition_variable changed;
    int fired = 0;
    std::thread::id thread;
    std::atomic<bool> inside{false};
    int sleepMs = 0;

    bool waitFor(int count)
    {
        std::unique_lock<std::mutex> lock(mutex);
        // The predicate covers callbacks that fired before the wait began as well as spurious
        // wakeups; the result is false if 5 seconds pass first.
        return changed.wait_for(lock, std::chrono::seconds(5), [&] { return fired >= count; });
    }
    int count()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return fired;
    }
};

void CALLBACK onTimer(UINT, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR)
{
    auto* log = reinterpret_cast<TimerLog*>(user);
    log->inside = true;
    {
        std::lock_guard<std::mutex> lock(log->mutex);
        ++log->fired;
        log->thread = std::this_thread::get_id();
    }
    // Notifies before sleeping and with the lock released, so a waiting test can go on while this
    // callback is still inside.
    log->changed.notify_all();
    if (log->sleepMs)
        std::this_thread::sleep_for(std::chrono::milliseconds(log->sleepMs));
    log->inside = false;
}

TEST(MultimediaTimerTest, PeriodicFiresUntilKilled)
{
    TimerLog log;
    const MMRESULT id = timeSetEvent(5, 1, onTimer, reinterpret_cast<DWORD_PTR>(&log), TIME_PERIODIC);
    ASSERT_NE(id, 0u);
    ASSERT_TRUE(log.waitFor(3));
    EXPECT_EQ(timeKillEvent(id), static_cast<MMRESULT>(TIMERR_NOERROR));
    const int after = log.count();
    // Six periods of 5 ms, time enough for a timer that was not stopped to fire again.
    Sleep(30);
    EXPECT_EQ(log.count(), after);
    EXPECT_NE(log.thread, std::this_thread::get_id());
    EXPECT_EQ(timeKillEvent(id), static_cast<MMRESULT>(MMSYSERR_INVALPARAM));
}

TEST(MultimediaTimerTest, OneShotFiresOnce)
{
    TimerLog log;
    const MMRESULT id = timeSetEvent(2, 0, onTimer, reinterpret_cast<DWORD_PTR>(&log), TIME_ONESHOT);
    ASSERT_NE(id, 0u);
    ASSERT_TRUE(log.waitFor(1));
    Sleep(20);
    EXPECT_EQ(log.count(), 1);
    // The id expired with the single shot, so there is nothing left to kill.
    EXPECT_EQ(timeKillEvent(id), static_cast<MMRESULT>(MMSYSERR_INVALPARAM));
}

TEST(MultimediaTimerTest, KillWaitsForARunningCallback)
{
    TimerLog log;
    log.sleepMs = 50;
    const MMRESULT id = timeSetEvent(1, 0, onTimer, reinterpret_cast<DWORD_PTR>(&log), TIME_PERIODIC);
    ASSERT_NE(id, 0u);
    // fired goes up before the 50 ms sleep, so the kill below normally arrives in the middle of a
    // callback. If it returned without waiting, inside would still be true.
    ASSERT_TRUE(log.waitFor(1));
    EXPECT_EQ(timeKillEvent(id), static_cast<MMRESULT>(TIMERR_NOERROR));
    EXPECT_FALSE(log.inside);
}

TEST(MultimediaTimerTest, RefusesBadArguments)
{
    TimerLog log;
    const auto user = reinterpret_cast<DWORD_PTR>(&log);
    EXPECT_EQ(timeSetEvent(0, 0, onTimer, user, TIME_ONESHOT), 0u);
    EXPECT_EQ(timeSetEvent(1000001, 0, onTimer, user, TIME_ONESHOT), 0u);
    EXPECT_EQ(timeSetEvent(5, 0, nullptr, user, TIME_ONESHOT), 0u);
    EXPECT_EQ(timeSetEvent(5, 0, onTimer, user, 0x10 /* event handle instead of a callback */), 0u);
    EXPECT_EQ(timeKillEvent(0), static_cast<MMRESULT>(MMSYSERR_INVALPARAM));
}

TEST(DebugOutputTest, WritesUtf8ToStandardError)
{
    testing::internal::CaptureStderr();
    // The emoji is a surrogate pair in UTF-16 and must come out as one four-byte sequence, not as
    // two separate halves.
    OutputDebugStringW(u"lyr_file.cpp(12) : Fn ZynViewer: \u043f\u0440\u0438\u0432\u0435\u0442 \U0001F600\n");
    OutputDebugStringW(nullptr);
    // A high surrogate with no low one after it becomes U+FFFD (EF BF BD), and the space that
    // follows is kept. The null call above adds nothing to the expected text.
    OutputDebugStringW(u"bad \xD800 half\n");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "lyr_file.cpp(12) : Fn ZynViewer: \xD0\xBF\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 \xF0\x9F\x98\x80\n"
              "bad \xEF\xBF\xBD half\n");
}

} // namespace
