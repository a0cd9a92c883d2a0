// Imports that crash, recurse without end, hang or run out of memory inside a reader end in the
// worker process: the caller gets a code and a message naming the file, and lives on.
#include "foreign_formats.h"
#include "worker/import_worker.h"

#include "zyn/exchange.h"
#include "zyn/model.h"
#include "zyn/progress.h"
#include "zyn_progress_stage.h"
#include "zyn_testkit.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// Set for GCC's macros here and for Clang's feature test below; the memory limit test skips itself
// when it is defined.
#define ZYN_TEST_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
// The feature test sits in an #if of its own because a preprocessor without __has_feature could
// not parse the call, even behind a defined() check.
#define ZYN_TEST_SANITIZED 1
#endif
#endif

namespace {

namespace tk = zyn::testkit;
using Clock = std::chrono::steady_clock;

// Widens byte by byte, which is right for ASCII paths only; a UTF-8 name would come out as
// separate bytes.
std::wstring Wide(const std::string& s)
{
    return std::wstring(s.begin(), s.end());
}

bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// A fixture made in the test's folder; returns the file to import (empty: could not be made).
using Maker = std::function<std::string(const tk::TempDir& dir)>;

// One broken input and what its import must report. The name becomes part of the test's name, so
// it must be unique and hold only letters, digits and underscores. The item count is what the
// model holds afterwards: zero unless part of the file can be kept.
struct FaultRow {
    const char* name;
    Maker make;
    MbeConvResType code;
    const char* message; // part of the message after "<file>: "
    std::size_t items = 0;
};

void PrintTo(const FaultRow& row, std::ostream* os)
{
    *os << row.name;
}

// Turns a failed fixture into an empty path, which the test asserts on, so a file that was never
// written is not mistaken for an import error.
std::string Made(bool ok, const std::string& path)
{
    return ok ? path : std::string();
}

// Opening a pipe for reading blocks until someone opens it for writing, and nobody does here. The
// import must therefore refuse it by its file type, or the test hangs.
std::string Fifo(const tk::TempDir& dir, const char* name)
{
    const std::string path = dir.File(name);
    return Made(::mkfifo(path.c_str(), 0600) == 0, path);
}

// The rows cover three outcomes: the reader dies and the import gives cnv_Error, the path is
// refused with cnv_FileOpenError, or the file is read in part with cnv_NotAllConverted. The
// missing file's row returns a path without creating anything, so it passes the fixture check and
// fails in the import.
std::vector<FaultRow> FaultRows()
{
    const char* crashed = "the file could not be read: the reader crashed (SIGSEGV)";
    const char* noStack = "the file could not be read: the reader ran out of stack";
    return {
        {"truncated_iges",
         [](const tk::TempDir& d) { return Made(tk::WriteTruncatedIges(d.File("cut.igs")), d.File("cut.igs")); },
         cnv_Error, crashed},
        {"step_product_inside_itself",
         [](const tk::TempDir& d) {
             return Made(tk::WriteSelfUsingStep(d.File("self.step")), d.File("self.step"));
         },
         cnv_Error, noStack},
        {"vrml_use_cycle",
         [](const tk::TempDir& d) {
             const std::string p = d.File("cycle.wrl");
             // Only the inner USE A is dropped. The Box beside it is still read, hence one item
             // and cnv_NotAllConverted rather than an error.
             return Made(tk::WriteBytes(p,
                                        "#VRML V2.0 utf8\nDEF A Transform { children [ Shape { geometry Box { } } "
                                        "USE A ] }\n"),
                         p);
         },
         cnv_NotAllConverted, "USE 'A' inside the node it names would make a cycle; ignored", 1},
        {"fifo_step", [](const tk::TempDir& d) { return Fifo(d, "pipe.step"); }, cnv_FileOpenError,
         "not a regular file"},
        {"fifo_iges", [](const tk::TempDir& d) { return Fifo(d, "pipe.igs"); }, cnv_FileOpenError,
         "not a regular file"},
        {"fifo_vrml", [](const tk::TempDir& d) { return Fifo(d, "pipe.wrl"); }, cnv_FileOpenError,
         "not a regular file"},
        {"fifo_stl", [](const tk::TempDir& d) { return Fifo(d, "pipe.stl"); }, cnv_FileOpenError,
         "not a regular file"},
        {"fifo_native", [](const tk::TempDir& d) { return Fifo(d, "pipe.zyn"); }, cnv_FileOpenError,
         "not a regular file"},
        {"zero_device_as_iges",
         [](const tk::TempDir& d) {
             // The device never reaches an end of file, so a reader that tried to load it whole
             // would not finish. The link gives it the .igs ending.
             const std::string p = d.File("zero.igs");
             return Made(::symlink("/dev/zero", p.c_str()) == 0, p);
         },
         cnv_FileOpenError, "not a regular file"},
        {"missing_file", [](const tk::TempDir& d) { return d.File("missing.step"); }, cnv_FileOpenError,
         "no such file"},
    };
}

class WorkerFaults : public testing::TestWithParam<FaultRow>
{};

// Runs each row in two steps: the broken import must give its code, message and item count, then a
// sound STEP file must import in the same process.
TEST_P(WorkerFaults, FailWithCodeAndMessageAndTheCallerLivesOn)
{
    const FaultRow& row = GetParam();
    tk::TempDir dir;
    const std::string path = row.make(dir);
    ASSERT_FALSE(path.empty());
    MbModel model;
    EXPECT_EQ(zyn::ImportFromFile(model, Wide(path)), row.code);
    // Copied now, because the second import below replaces the message.
    const std::string message = zyn::LastExchangeMessage();
    // Searching backwards from position 0 can match only at the start, so this checks that the
    // message begins with the path.
    EXPECT_EQ(message.rfind(path + ": ", 0), 0u) << message;
    EXPECT_TRUE(Contains(message, row.message)) << message;
    EXPECT_EQ(model.ItemsCount(), row.items);

    // The same process imports a good file straight after.
    const std::string good = dir.File("good.step");
    ASSERT_TRUE(tk::WriteShape(tk::MakeBox(), mxf_STEP, good));
    MbModel next;
    EXPECT_EQ(zyn::ImportFromFile(next, Wide(good)), cnv_Success) << zyn::LastExchangeMessage();
    EXPECT_EQ(next.ItemsCount(), 1u);
    // A successful import must also clear the message the failed one left.
    EXPECT_EQ(zyn::LastExchangeMessage(), "");
}

// The empty prefix and the name generator give names such as
// WorkerFaults.FailWithCodeAndMessageAndTheCallerLivesOn/fifo_stl.
INSTANTIATE_TEST_SUITE_P(, WorkerFaults, testing::ValuesIn(FaultRows()),
                         [](const testing::TestParamInfo<FaultRow>& info) { return std::string(info.param.name); });

// A crash inside the reader of a buffer names the data in memory.
TEST(WorkerImport, BufferThatCrashesTheReaderFailsWithItsMessage)
{
    tk::TempDir dir;
    ASSERT_TRUE(tk::WriteTruncatedIges(dir.File("cut.igs")));
    const std::string bytes = tk::ReadBytes(dir.File("cut.igs"));
    MbModel model;
    // A buffer has no file name to tell the format by, so the format is passed along, and the
    // message starts with "IGES data in memory" where a path would stand.
    EXPECT_EQ(zyn::ImportFromBuffer(model, bytes.data(), unsigned(bytes.size()), mxf_IGES), cnv_Error);
    EXPECT_EQ(zyn::LastExchangeMessage(),
              "IGES data in memory: the file could not be read: the reader crashed (SIGSEGV)");
}

// A record nested 200,000 deep fits the worker's stack or overflows it; either way no crash here.
TEST(WorkerImport, DeeplyNestedRecordNeverTakesTheCallerDown)
{
    tk::TempDir dir;
    const std::string path = dir.File("deep.step");
    ASSERT_TRUE(tk::WriteDeepNestedStep(path));
    MbModel model;
    const MbeConvResType r = zyn::ImportFromFile(model, Wide(path));
    // Which branch runs depends on the stack the worker gets, so both are accepted, but each is
    // checked: a success must bring the item, a failure must name the stack.
    if (r == cnv_Success) {
        EXPECT_EQ(model.ItemsCount(), 1u);
    } else {
        EXPECT_EQ(r, cnv_Error);
        EXPECT_TRUE(Contains(zyn::LastExchangeMessage(), "ran out of stack")) << zyn::LastExchangeMessage();
    }
}

// Cancels when told, from another thread, and counts the time from the request to the return.
class StopWatchIndicator : public IProgressIndicator
{
public:
    bool Query(int) override { return false; }
    bool Initialize(std::size_t, std::size_t, const IProgressMsg&) override
    {
        // Tells the stopper thread that the import is under way; returning true lets it go on.
        started = true;
        return true;
    }
    bool Progress(std::size_t) override { return true; }
    void Success() override {}
    bool IsCancel() override { return cancel.load(); }
    void SetCancel(bool c) override
    {
        // The time is taken before the flag is raised, so the measured span covers the whole
        // reaction to the request.
        requested = Clock::now();
        cancel = c;
    }
    void Stop() override { SetCancel(true); }

    std::atomic<bool> started{false};
    std::atomic<bool> cancel{false};
    // Not atomic: the stopper thread writes it, and the test reads it only after joining that
    // thread.
    Clock::time_point requested;
};

TEST(WorkerImport, StopRequestEndsABusyWorkerAtOnce)
{
    tk::TempDir dir;
    const std::string path = dir.File("self.step");
    ASSERT_TRUE(tk::WriteSelfUsingStep(path)); // keeps the reader busy for a second or more
    StopWatchIndicator indicator;
    std::thread stopper([&] {
        while (!indicator.started)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Lets the worker get well into the file, so the request interrupts running work and not
        // the start.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        indicator.SetCancel(true);
    });
    MbModel model;
    const MbeConvResType r = zyn::ImportFromFile(model, Wide(path), nullptr, &indicator);
    // Taken before the join, so waiting for the stopper thread does not count as import time.
    const auto returned = Clock::now();
    stopper.join();
    EXPECT_EQ(r, cnv_Cancelled);
    EXPECT_EQ(model.ItemsCount(), 0u);
    using Ms = std::chrono::duration<double, std::milli>;
    // The file keeps the reader busy far longer than 100 ms, so an import that waited for the
    // reader to finish would miss this bound.
    EXPECT_LT(Ms(returned - indicator.requested).count(), 100.0);
}

TEST(WorkerImport, MemoryLimitFromTheEnvironmentIsAppliedAndNamed)
{
#ifdef ZYN_TEST_SANITIZED
    GTEST_SKIP() << "the sanitizer's shadow memory needs more address space than any limit allows";
#else
    tk::TempDir dir;
    const std::string path = dir.File("box.step");
    // Written before the limit is set, so the limit can affect only the import under test.
    ASSERT_TRUE(tk::WriteShape(tk::MakeBox(), mxf_STEP, path));
    ::setenv("ZYN_IMPORT_MEMORY_LIMIT_MB", "16", 1);
    MbModel model;
    const MbeConvResType r = zyn::ImportFromFile(model, Wide(path));
    // Kept before the variable is removed and the second import runs. The checks come after the
    // removal, so a failing one cannot leave the limit set for later tests.
    const std::string message = zyn::LastExchangeMessage();
    ::unsetenv("ZYN_IMPORT_MEMORY_LIMIT_MB");
    EXPECT_EQ(r, cnv_Error);
    EXPECT_EQ(message, path + ": the file could not be read: the reader exceeded its memory limit of 16 MB");
    MbModel again;
    // The same file imports without the limit, which shows that the limit caused the failure and
    // not the file.
    EXPECT_EQ(zyn::ImportFromFile(again, Wide(path)), cnv_Success) << zyn::LastExchangeMessage();
#endif
}

// OpenCASCADE leaks on IGES transformations that name themselves; the leak stays in the worker,
// and this process's leak report (AddressSanitizer builds) stays clean.
TEST(WorkerImport, SelfReferencingIgesTransformImportsAndItsLeakStaysInTheWorker)
{
    tk::TempDir dir;
    const std::string path = dir.File("selftrsf.igs");
    ASSERT_TRUE(tk::WriteSelfTransformIges(path));
    MbModel model;
    const MbeConvResType r = zyn::ImportFromFile(model, Wide(path));
    // Either code will do, as the test is about the item arriving and the leak staying out of this
    // process.
    EXPECT_TRUE(r == cnv_Success || r == cnv_NotAllConverted) << r << " " << zyn::LastExchangeMessage();
    EXPECT_EQ(model.ItemsCount(), 1u);
}

// The worker is found beside the library, and several threads may import at once.
TEST(WorkerImport, ConcurrentImportsEachGetTheirOwnAnswer)
{
    std::string why;
    const std::string program = zyn::detail::WorkerProgramPath(why);
    // An empty path means the worker was not found, and why then holds the reason.
    ASSERT_FALSE(program.empty()) << why;
    EXPECT_EQ(program.substr(program.find_last_of('/') + 1), "zyn_import_worker");

    tk::TempDir dir;
    // Both files are made before any thread starts; the threads only read them.
    ASSERT_TRUE(tk::WriteShape(tk::MakeBox(), mxf_STEP, dir.File("box.step")));
    ASSERT_TRUE(tk::WriteTruncatedIges(dir.File("cut.igs")));
    std::atomic<int> good{0}, crashed{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 3; ++i) {
                MbModel model;
                // Neighbouring threads start on different files and each alternates. Threads 0 and
                // 2 read the box twice and the cut file once, threads 1 and 3 the reverse, so each
                // file is imported 2+1+2+1 = 6 times.
                if ((t + i) % 2 == 0) {
                    good += zyn::ImportFromFile(model, Wide(dir.File("box.step"))) == cnv_Success;
                } else if (zyn::ImportFromFile(model, Wide(dir.File("cut.igs"))) == cnv_Error &&
                           Contains(zyn::LastExchangeMessage(),
                                    "cut.igs: the file could not be read: the reader crashed")) {
                    // Counted only if the message also names the cut file, so an answer mixed up
                    // with another thread's import lowers the total.
                    ++crashed;
                }
            }
        });
    }
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(good.load(), 6);
    EXPECT_EQ(crashed.load(), 6);
}

} // namespace
