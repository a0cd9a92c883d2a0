// zyn_import_worker: imports STEP, IGES and VRML files and buffers for the kernel layer in a
// process of its own, so that a crash, a stack overflow or runaway memory inside a reader ends
// this process and not the caller's. Started by the layer only, ahead of need, as
//
//   zyn_import_worker --serve        (control socket on descriptor 3)
//
// it loads, sets its readers up, says it is ready, then takes requests one at a time
// (worker_protocol.h) until its control socket closes. A request's words after "import" are
//
//   --format N (--file PATH | --data-fd 3) [--stitch PRECISION] --memory-limit BYTES --stack BYTES
//
// and its answer goes to the pipe that came with it (descriptor 4 while it runs). Nothing is
// tessellated here.
#include "foreign_formats.h"
#include "worker/import_worker.h"
#include "worker/worker_protocol.h"

#include "zyn/exchange.h"
#include "zyn/model.h"
#include "zyn/progress.h"
#include "zyn/stream.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <malloc.h>
#include <new>
#include <poll.h>
#include <pthread.h>
#include <string>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ZYN_WORKER_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define ZYN_WORKER_SANITIZED 1
#endif
#endif

namespace zyn::detail {
bool WriteModelRecord(writer& out, const MbModel& model, IProgressIndicator* indicator, bool& cancelled);
void EnsureExchangeInit();
} // namespace zyn::detail

namespace {

using namespace zyn::detail;

struct Options {
    MbeModelExchangeFormat format = mxf_None;
    std::string file;
    int dataFd = -1;
    bool stitch = false;
    double precision = 0.001;
    std::uint64_t memoryLimit = 0;
    std::size_t stack = 0;
};

// Shared with the fault handler: plain values and lock-free flags only.
std::atomic<bool> gSending{false};        // a frame is being written
std::atomic<bool> gOutOfMemory{false};    // an allocation failed
std::atomic<std::uintptr_t> gStackLow{0}; // the import thread's stack, guard included
std::atomic<std::uintptr_t> gStackHigh{0};

void SendRaw(const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(kWorkerAnswerFd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            ::_exit(kWorkerExitCallerGone); // the caller stopped listening: nothing left to do
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

void Send(FrameKind kind, const std::string& payload)
{
    std::string frame;
    AppendFrame(frame, kind, payload);
    gSending.store(true);
    SendRaw(frame.data(), frame.size());
    gSending.store(false);
}

// Leaves a note on why this process is dying, when no other frame is half written.
void OnFault(int sig, siginfo_t* info, void*)
{
    FaultKind kind = FaultKind::crash;
    const auto at = reinterpret_cast<std::uintptr_t>(info ? info->si_addr : nullptr);
    if (gOutOfMemory.load())
        kind = FaultKind::memory;
    else if ((sig == SIGSEGV || sig == SIGBUS) && at >= gStackLow.load() && at < gStackHigh.load())
        kind = FaultKind::stack;
    if (!gSending.exchange(true)) {
        char frame[kFrameHead + 5];
        frame[0] = static_cast<char>(FrameKind::fault);
        const std::uint32_t length = 5;
        for (int i = 0; i < 4; ++i) {
            frame[1 + i] = static_cast<char>((length >> (8 * i)) & 0xFF);
            frame[kFrameHead + i] = static_cast<char>((static_cast<std::uint32_t>(sig) >> (8 * i)) & 0xFF);
        }
        frame[kFrameHead + 4] = static_cast<char>(kind);
        const ssize_t ignored = ::write(kWorkerAnswerFd, frame, sizeof frame);
        (void)ignored;
    }
    ::signal(sig, SIG_DFL);
    ::raise(sig);
}

void InstallFaultHandlers()
{
    struct sigaction sa {};
    sa.sa_sigaction = &OnFault;
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&sa.sa_mask);
    for (int sig : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT})
        ::sigaction(sig, &sa, nullptr);
    ::signal(SIGPIPE, SIG_IGN);
}

void OnNoMemory()
{
    gOutOfMemory.store(true);
    throw std::bad_alloc();
}

// Ends the process with a fault note built without allocating.
[[noreturn]] void FailWithoutMemory()
{
    char frame[kFrameHead + 5] = {static_cast<char>(FrameKind::fault), 5, 0, 0, 0, 0, 0, 0, 0,
                                  static_cast<char>(FaultKind::memory)};
    SendRaw(frame, sizeof frame);
    ::_exit(kWorkerExitNoMemory);
}

bool ParseNumber(const char* text, std::uint64_t& out)
{
    if (!text || !*text)
        return false;
    out = 0;
    for (const char* p = text; *p; ++p) {
        if (*p < '0' || *p > '9' || out > (UINT64_MAX - 9) / 10)
            return false;
        out = out * 10 + std::uint64_t(*p - '0');
    }
    return true;
}

bool Parse(const std::vector<std::string>& words, Options& o)
{
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& arg = words[i];
        const char* value = i + 1 < words.size() ? words[i + 1].c_str() : nullptr;
        std::uint64_t n = 0;
        if (!value)
            return false;
        ++i;
        if (arg == "--format" && ParseNumber(value, n) && n <= 10) {
            o.format = static_cast<MbeModelExchangeFormat>(n);
        } else if (arg == "--file") {
            o.file = value;
        } else if (arg == "--data-fd" && ParseNumber(value, n) && n == std::uint64_t(kWorkerDataFd)) {
            o.dataFd = kWorkerDataFd;
        } else if (arg == "--stitch") {
            char* end = nullptr;
            o.stitch = true;
            o.precision = std::strtod(value, &end);
            if (!end || *end || !(o.precision > 0.0))
                return false;
        } else if (arg == "--memory-limit" && ParseNumber(value, n)) {
            o.memoryLimit = n;
        } else if (arg == "--stack" && ParseNumber(value, n) && n >= (1u << 20) && n <= (std::uint64_t(1) << 32)) {
            o.stack = static_cast<std::size_t>(n);
        } else {
            return false;
        }
    }
    return o.format != mxf_None && (o.file.empty() != (o.dataFd < 0)) && o.stack > 0;
}

// Reports stages and advances to the caller as they happen.
class AnswerIndicator : public IProgressIndicator
{
    class StageOf : public Visitor, public VisitorImpl<MbeProgBarId_Converters>
    {
    public:
        void Visit(MbeProgBarId_Converters& stage) override { m_stage = stage; }
        MbeProgBarId_Converters m_stage = pbarId_None;
    };

public:
    bool Query(int) override { return false; }
    bool Initialize(std::size_t range, std::size_t, const IProgressMsg& msg) override
    {
        StageOf visitor;
        msg.Accept(visitor);
        std::string payload;
        PutU32(payload, static_cast<std::uint32_t>(visitor.m_stage));
        PutU64(payload, range);
        Send(FrameKind::stage, payload);
        return true;
    }
    bool Progress(std::size_t n) override
    {
        std::string payload;
        PutU64(payload, n);
        Send(FrameKind::advance, payload);
        return true;
    }
    void Success() override {}
    bool IsCancel() override { return false; } // the caller kills this process instead
    void SetCancel(bool) override {}
    void Stop() override {}
};

struct Job {
    const Options* options = nullptr;
    const char* data = nullptr;
    std::size_t size = 0;
};

std::string MemoryText(std::uint64_t limit)
{
    return limit ? "the file could not be read: the reader exceeded its memory limit of " +
                       std::to_string(limit / (1024 * 1024)) + " MB"
                 : "the file could not be read: the reader ran out of memory";
}

void RunImport(const Job& job)
{
    const Options& o = *job.options;
    MbModel model(0);
    ConvConvertorProperty3D props;
    props.enableAutostitch = o.stitch;
    props.autostitchPrecision = o.precision;
    AnswerIndicator indicator;
    ImportReport report;
    MbeConvResType code = cnv_Error;
    std::vector<char> image;
    try {
        code = ImportForeign(model, o.format, o.file.empty() ? nullptr : &o.file, job.data, job.size, &props,
                             &indicator, report);
        if (code == cnv_Success || code == cnv_NotAllConverted || code == cnv_OpenShellsLeft) {
            membuf buffer;
            writer out(buffer, 2);
            bool cancelled = false;
            if (!WriteModelRecord(out, model, nullptr, cancelled) || !out.close()) {
                code = cnv_Error;
                report.message = "the file could not be read: the model could not be handed back";
            } else {
                image.swap(buffer.bytes());
            }
        }
    } catch (const std::bad_alloc&) {
        report.outOfMemory = true;
        code = cnv_Error;
    }
    if (report.outOfMemory || gOutOfMemory.load()) {
        code = cnv_Error;
        report.message = MemoryText(o.memoryLimit);
        image.clear();
    }
    std::string result;
    PutU32(result, static_cast<std::uint32_t>(code));
    result += report.message.substr(0, kMaxSmallFrame - 4);
    Send(FrameKind::result, result);
    for (std::size_t at = 0; at < image.size(); at += kMaxModelPiece)
        Send(FrameKind::model, std::string(image.data() + at, std::min(kMaxModelPiece, image.size() - at)));
    Send(FrameKind::end, std::string());
    // After a failed allocation nothing here can be trusted: end, the answer is out.
    if (report.outOfMemory || gOutOfMemory.load())
        ::_exit(0);
}

void* ImportThread(void* arg)
{
    // The fault handler needs a stack of its own when this one is exhausted.
    static constexpr std::size_t kAltStack = 256 * 1024;
    stack_t alt{};
    alt.ss_sp = std::malloc(kAltStack);
    alt.ss_size = kAltStack;
    if (alt.ss_sp)
        ::sigaltstack(&alt, nullptr);
    pthread_attr_t attr;
    if (::pthread_getattr_np(::pthread_self(), &attr) == 0) {
        void* base = nullptr;
        std::size_t size = 0, guard = 0;
        ::pthread_attr_getstack(&attr, &base, &size);
        ::pthread_attr_getguardsize(&attr, &guard);
        const auto low = reinterpret_cast<std::uintptr_t>(base);
        // A frame larger than the guard may land below it.
        const std::uintptr_t slack = guard + (std::uintptr_t(1) << 20);
        gStackLow.store(low > slack ? low - slack : 0);
        gStackHigh.store(low + 64 * 1024);
        ::pthread_attr_destroy(&attr);
    }
    try {
        RunImport(*static_cast<const Job*>(arg));
    } catch (const std::bad_alloc&) {
        FailWithoutMemory();
    }
    stack_t off{};
    off.ss_flags = SS_DISABLE;
    ::sigaltstack(&off, nullptr);
    std::free(alt.ss_sp);
    return nullptr;
}

// The limit of one import: the soft limit on address space, so that the next may differ.
void ApplyMemoryLimit(std::uint64_t limit)
{
#ifndef ZYN_WORKER_SANITIZED
    struct rlimit rl {};
    if (::getrlimit(RLIMIT_AS, &rl) != 0)
        return;
    rl.rlim_cur = limit ? std::min<rlim_t>(static_cast<rlim_t>(limit), rl.rlim_max) : rl.rlim_max;
    ::setrlimit(RLIMIT_AS, &rl);
#else
    // The sanitizer's shadow memory alone takes terabytes of address space.
    (void)limit;
#endif
}

// One import: `words` are its options; its answer pipe is on descriptor 4, a buffer on 3.
void RunRequest(const std::vector<std::string>& words, bool haveData)
{
    Options options;
    if (!Parse(words, options) || (options.dataFd >= 0) != haveData)
        ::_exit(kWorkerExitUsage);
    ApplyMemoryLimit(options.memoryLimit);

    Job job;
    job.options = &options;
    void* mapped = nullptr;
    if (options.dataFd >= 0) {
        struct stat st {};
        if (::fstat(options.dataFd, &st) != 0 || !S_ISREG(st.st_mode))
            ::_exit(kWorkerExitUsage);
        job.size = static_cast<std::size_t>(st.st_size);
        job.data = "";
        if (job.size > 0) {
            mapped = ::mmap(nullptr, job.size, PROT_READ, MAP_PRIVATE, options.dataFd, 0);
            if (mapped == MAP_FAILED)
                FailWithoutMemory();
            job.data = static_cast<const char*>(mapped);
        }
    }

    pthread_attr_t attr;
    ::pthread_attr_init(&attr);
    ::pthread_attr_setstacksize(&attr, options.stack);
    ::pthread_attr_setguardsize(&attr, 64 * 1024);
    pthread_t thread;
    if (::pthread_create(&thread, &attr, &ImportThread, &job) != 0)
        FailWithoutMemory();
    ::pthread_attr_destroy(&attr);
    ::pthread_join(thread, nullptr);
    if (mapped)
        ::munmap(mapped, job.size);
}

// A request: its words and the descriptors that came with it.
struct Request {
    std::vector<std::string> words;
    std::vector<int> fds;
};

// -1: the caller is gone; 0: nothing usable; 1: a request.
int Receive(int control, Request& request)
{
    char data[kMaxRequest];
    alignas(cmsghdr) char space[CMSG_SPACE(sizeof(int) * kMaxRequestFds)];
    iovec iov{data, sizeof data};
    msghdr msg{};
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    msg.msg_control = space;
    msg.msg_controllen = sizeof space;
    ssize_t n;
    do {
        n = ::recvmsg(control, &msg, MSG_CMSG_CLOEXEC);
    } while (n < 0 && errno == EINTR);
    if (n <= 0)
        return -1;
    for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
        if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS)
            continue;
        const std::size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
        for (std::size_t i = 0; i < count; ++i) {
            int fd;
            std::memcpy(&fd, CMSG_DATA(c) + i * sizeof(int), sizeof fd);
            request.fds.push_back(fd);
        }
    }
    if (msg.msg_flags & (MSG_TRUNC | MSG_CTRUNC))
        return 0;
    std::string word;
    for (ssize_t i = 0; i < n; ++i) {
        if (data[i] == '\0') {
            request.words.push_back(word);
            word.clear();
        } else {
            word += data[i];
        }
    }
    if (!word.empty())
        request.words.push_back(word);
    return 1;
}

// Sets up, says so, then runs requests until the caller closes the control socket.
int Serve(int fd)
{
    // Descriptors 3 and 4 are each request's; the control socket lives elsewhere.
    const int control = ::fcntl(fd, F_DUPFD_CLOEXEC, 10);
    if (control < 0)
        return kWorkerExitUsage;
    ::close(fd);
    InstallFaultHandlers();
    std::set_new_handler(&OnNoMemory);
    // One malloc arena: each thread's own would reserve address space the limit counts.
    ::mallopt(M_ARENA_MAX, 1);
    EnsureExchangeInit();
    // Warming the readers pays their first-use costs ahead of an import still to come. With a
    // request already waiting, its import pays them itself, and only for its own format.
    pollfd waiting{control, POLLIN, 0};
    if (::poll(&waiting, 1, 0) != 1)
        WarmUpReaders();
    static const char kReady[] = "ready";
    const ssize_t said = ::send(control, kReady, sizeof kReady - 1, MSG_NOSIGNAL);
    (void)said;
    for (;;) {
        Request request;
        const int got = Receive(control, request);
        if (got < 0)
            return 0; // the caller is done with this worker
        const std::vector<std::string>& w = request.words;
        if (got == 0 || w.size() < 2 || w[0] != "import" || request.fds.empty() || request.fds.size() > 2)
            return kWorkerExitUsage;
        // Above the numbers they go to first, whatever numbers they came with.
        const int answer = ::fcntl(request.fds[0], F_DUPFD_CLOEXEC, 10);
        const int data = request.fds.size() > 1 ? ::fcntl(request.fds[1], F_DUPFD_CLOEXEC, 10) : -1;
        for (int f : request.fds)
            ::close(f);
        if (answer < 0 || ::dup2(answer, kWorkerAnswerFd) < 0 || (data >= 0 && ::dup2(data, kWorkerDataFd) < 0))
            return kWorkerExitUsage;
        ::close(answer);
        if (data >= 0)
            ::close(data);
        else
            ::close(kWorkerDataFd);
        RunRequest(std::vector<std::string>(w.begin() + 1, w.end()), data >= 0);
        ::close(kWorkerAnswerFd);
        ::close(kWorkerDataFd);
        // Give back what the import freed beyond a warm working set for the next one.
        ::malloc_trim(std::size_t(256) << 20);
    }
}

} // namespace

int main(int argc, char** argv)
{
    struct stat st {};
    if (argc != 2 || std::strcmp(argv[1], "--serve") != 0 || ::fstat(kWorkerControlFd, &st) != 0 ||
        !S_ISSOCK(st.st_mode))
        return kWorkerExitUsage;
    // Without exit handlers: OpenCASCADE's process-wide tables need no tidying, and a leak
    // report about them would only be noise on the caller's standard error.
    ::_exit(Serve(kWorkerControlFd));
}
