// The caller's side of the import worker: keep one started ahead, relay its progress, kill it on
// a stop request, judge how it ended, and read the model it hands back.
#include "worker/import_worker.h"

#include "import_limits.h"
#include "worker/worker_protocol.h"

#include "zyn/exchange.h"
#include "zyn/model.h"
#include "zyn/progress.h"
#include "zyn/stream.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace zyn::detail {

bool ReadModelRecord(reader& in, MbModel& model, IProgressIndicator* indicator, bool& cancelled);

namespace {

// How often a waiting caller looks at the stop flag.
constexpr int kPollMs = 5;

class Fd
{
public:
    explicit Fd(int fd = -1) : m_fd(fd) {}
    ~Fd() { Reset(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int Get() const { return m_fd; }
    // Gives the descriptor up without closing it.
    int Release()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }
    void Reset(int fd = -1)
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }

private:
    int m_fd;
};

// Moves a descriptor above the numbers the worker is given, so that no dup2 onto them is a no-op
// that would keep close-on-exec.
int Lift(int fd)
{
    if (fd < 0 || fd > kWorkerAnswerFd)
        return fd;
    const int lifted = ::fcntl(fd, F_DUPFD_CLOEXEC, kWorkerAnswerFd + 1);
    ::close(fd);
    return lifted;
}

bool WriteAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, std::min<std::size_t>(size, std::size_t(1) << 30));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// The buffer as an anonymous file the worker reads: it never has a name on disk.
int BufferFile(const char* data, std::size_t size, std::string& why)
{
    int fd = static_cast<int>(::memfd_create("zyn-import-data", MFD_CLOEXEC));
    if (fd < 0) {
        // An unlinked private temporary file instead.
        const char* dir = std::getenv("TMPDIR");
        fd = ::open(dir && *dir == '/' ? dir : "/tmp", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    }
    if (fd < 0) {
        why = std::strerror(errno);
        return -1;
    }
    if (!WriteAll(fd, data, size) || ::lseek(fd, 0, SEEK_SET) != 0) {
        why = "the data could not be handed over";
        ::close(fd);
        return -1;
    }
    return fd;
}

// Only what the worker needs from the caller's environment: library paths, OpenCASCADE's own
// settings, the temporary folder and sanitizer options. The locale stays "C".
std::vector<std::string> WorkerEnvironment()
{
    static const char* const kNames[] = {"LD_LIBRARY_PATH", "TMPDIR",       "ASAN_OPTIONS", "UBSAN_OPTIONS",
                                         "LSAN_OPTIONS",    "TSAN_OPTIONS", "MSAN_OPTIONS"};
    static const char* const kPrefixes[] = {"CSF_", "MMGT_"};
    std::vector<std::string> out;
    for (char** e = environ; e && *e; ++e) {
        const std::string entry = *e;
        const std::size_t eq = entry.find('=');
        if (eq == std::string::npos)
            continue;
        const std::string name = entry.substr(0, eq);
        bool keep = std::any_of(std::begin(kNames), std::end(kNames), [&](const char* n) { return name == n; });
        for (const char* p : kPrefixes)
            keep = keep || name.compare(0, std::strlen(p), p) == 0;
        if (keep)
            out.push_back(entry);
    }
    return out;
}

std::vector<char*> Pointers(std::vector<std::string>& strings)
{
    std::vector<char*> out;
    for (std::string& s : strings)
        out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

std::string SignalName(int sig)
{
    switch (sig) {
    case SIGSEGV:
        return "SIGSEGV";
    case SIGBUS:
        return "SIGBUS";
    case SIGILL:
        return "SIGILL";
    case SIGFPE:
        return "SIGFPE";
    case SIGABRT:
        return "SIGABRT";
    case SIGKILL:
        return "SIGKILL";
    case SIGTERM:
        return "SIGTERM";
    default:
        return "signal " + std::to_string(sig);
    }
}

std::string MemoryText(std::uint64_t limit)
{
    return limit ? "the reader exceeded its memory limit of " + std::to_string(limit / kMiB) + " MB"
                 : "the reader ran out of memory";
}

// A reader over an image already in memory, taken over without a copy.
class ImageReader : public reader
{
public:
    explicit ImageReader(std::vector<char>&& image) { Open(std::move(image)); }
};

// Passes a stop request through to the native reader without its stage.
class CancelOnly : public IProgressIndicator
{
public:
    explicit CancelOnly(IProgressIndicator* outer) : m_outer(outer) {}
    bool Query(int) override { return false; }
    bool Initialize(std::size_t, std::size_t, const IProgressMsg&) override { return true; }
    bool Progress(std::size_t) override { return true; }
    void Success() override {}
    bool IsCancel() override { return m_outer && m_outer->IsCancel(); }
    void SetCancel(bool) override {}
    void Stop() override {}

private:
    IProgressIndicator* m_outer;
};

// One worker process: its pid (our child), its control socket and how many imports it ran.
struct Worker {
    pid_t pid = -1;
    int control = -1;
    int served = 0;
};

// A worker is retired after this many imports: what OpenCASCADE leaks, and whatever state an
// import leaves behind, goes with it.
constexpr int kMaxServed = 16;

// Sends a request with its descriptors.
bool SendRequest(int control, const std::vector<std::string>& words, const std::vector<int>& fds)
{
    std::string packet;
    for (const std::string& w : words)
        packet.append(w).push_back('\0');
    if (packet.size() > kMaxRequest || fds.size() > std::size_t(kMaxRequestFds))
        return false;
    iovec iov{packet.data(), packet.size()};
    msghdr msg{};
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    alignas(cmsghdr) char space[CMSG_SPACE(sizeof(int) * kMaxRequestFds)] = {};
    if (!fds.empty()) {
        msg.msg_control = space;
        msg.msg_controllen = CMSG_SPACE(sizeof(int) * fds.size());
        cmsghdr* c = CMSG_FIRSTHDR(&msg);
        c->cmsg_level = SOL_SOCKET;
        c->cmsg_type = SCM_RIGHTS;
        c->cmsg_len = CMSG_LEN(sizeof(int) * fds.size());
        std::memcpy(CMSG_DATA(c), fds.data(), sizeof(int) * fds.size());
    }
    ssize_t n;
    do {
        n = ::sendmsg(control, &msg, MSG_NOSIGNAL);
    } while (n < 0 && errno == EINTR);
    return n == static_cast<ssize_t>(packet.size());
}

// Waits for a worker until it ends and returns its wait status (0 when it cannot be had: the
// host reaps children itself).
int Reap(pid_t pid)
{
    int status = 0;
    pid_t r;
    do {
        r = ::waitpid(pid, &status, 0);
    } while (r < 0 && errno == EINTR);
    return r == pid ? status : 0;
}

// The workers of this process: one kept started and set up ahead of the next import, and the
// finished ones still to be reaped.
class Pool
{
public:
    // A worker for one import: the one started ahead when there is one, else a new one.
    bool Take(Worker& worker, std::string& why)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        ReapFinishedLocked();
        AdoptLocked();
        if (m_spare.pid > 0) {
            worker = m_spare;
            m_spare = Worker();
            return true;
        }
        return SpawnLocked(worker, why);
    }

    // Starts the next import's worker, unless one is waiting already.
    void Replenish()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        AdoptLocked();
        std::string why;
        if (m_spare.pid <= 0)
            SpawnLocked(m_spare, why);
    }

    // A worker that answered in full: kept for the next import, or retired (it ends when its
    // control socket closes, and is reaped later, off any import's path).
    void Return(Worker worker)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        ReapFinishedLocked();
        if (m_owner == ::getpid() && m_spare.pid <= 0 && worker.served < kMaxServed) {
            m_spare = worker;
            m_spareReady = true;
            return;
        }
        ::close(worker.control);
        m_finished.push_back(worker.pid);
    }

    // A killed worker, reaped once it is gone.
    void Discard(pid_t pid)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_finished.push_back(pid);
        ReapFinishedLocked();
    }

    // At the process's exit: the kept worker is told to end (its control socket closes) and every
    // worker of this process is waited for, so none is left behind as a zombie. One that does not
    // end within a few seconds is killed.
    void EndAll()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_owner != ::getpid())
            return; // a forked child: the workers are its parent's
        if (m_spare.pid > 0) {
            ::close(m_spare.control);
            m_finished.push_back(m_spare.pid);
            m_spare = Worker();
        }
        constexpr int kGraceMs = 3000;
        for (int waited = 0; !m_finished.empty(); waited += kPollMs) {
            ReapFinishedLocked();
            if (m_finished.empty())
                break;
            if (waited >= kGraceMs) {
                for (const pid_t pid : m_finished) {
                    ::kill(pid, SIGKILL);
                    Reap(pid);
                }
                m_finished.clear();
                break;
            }
            ::poll(nullptr, 0, kPollMs);
        }
    }

    // Starts a worker ahead of need and, when asked, waits until it is set up.
    bool Prepare(bool waitReady, std::string& why)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        AdoptLocked();
        if (m_spare.pid <= 0 && !SpawnLocked(m_spare, why))
            return false;
        if (!waitReady || m_spareReady)
            return true;
        // The worker says "ready" once its readers are set up.
        pollfd p{m_spare.control, POLLIN, 0};
        char word[16];
        if (::poll(&p, 1, 60000) != 1 || ::recv(m_spare.control, word, sizeof word, MSG_DONTWAIT) <= 0) {
            why = "the import worker did not get ready";
            return false;
        }
        m_spareReady = true;
        return true;
    }

private:
    // After a fork the children of the parent are not ours: forget them and start afresh.
    void AdoptLocked()
    {
        if (m_owner == ::getpid())
            return;
        if (m_spare.control >= 0)
            ::close(m_spare.control);
        m_spare = Worker();
        m_spareReady = false;
        m_finished.clear();
        m_owner = ::getpid();
    }

    void ReapFinishedLocked()
    {
        for (std::size_t i = 0; i < m_finished.size();) {
            const pid_t r = ::waitpid(m_finished[i], nullptr, WNOHANG);
            if (r == 0) {
                ++i;
                continue;
            }
            m_finished.erase(m_finished.begin() + static_cast<std::ptrdiff_t>(i)); // reaped, or not ours
        }
    }

    bool SpawnLocked(Worker& worker, std::string& why)
    {
        const std::string program = WorkerProgramPath(why);
        if (program.empty())
            return false;
        int pair[2];
        if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0) {
            why = std::strerror(errno);
            return false;
        }
        Fd mine(Lift(pair[0]));
        Fd theirs(Lift(pair[1]));
        if (mine.Get() < 0 || theirs.Get() < 0) {
            why = "no descriptors left";
            return false;
        }
        std::vector<std::string> args = {program, "--serve"};
        std::vector<std::string> env = WorkerEnvironment();
        std::vector<char*> argv = Pointers(args);
        std::vector<char*> envp = Pointers(env);
        posix_spawn_file_actions_t actions;
        posix_spawnattr_t attr;
        ::posix_spawn_file_actions_init(&actions);
        ::posix_spawnattr_init(&attr);
        ::posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        ::posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        ::posix_spawn_file_actions_adddup2(&actions, theirs.Get(), kWorkerControlFd);
        // Whatever else the host left open (without close-on-exec) stays out of the worker.
        ::posix_spawn_file_actions_addclosefrom_np(&actions, kWorkerControlFd + 1);
        // Default dispositions and an empty mask, whatever the host ignores or blocks.
        sigset_t all, none;
        sigfillset(&all);
        sigemptyset(&none);
        ::posix_spawnattr_setsigdefault(&attr, &all);
        ::posix_spawnattr_setsigmask(&attr, &none);
        ::posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
        pid_t pid = -1;
        const int spawned = ::posix_spawn(&pid, program.c_str(), &actions, &attr, argv.data(), envp.data());
        ::posix_spawn_file_actions_destroy(&actions);
        ::posix_spawnattr_destroy(&attr);
        if (spawned != 0) {
            why = program + ": " + std::strerror(spawned);
            return false;
        }
        worker.pid = pid;
        worker.control = mine.Release();
        if (&worker == &m_spare)
            m_spareReady = false;
        return true;
    }

    std::mutex m_lock;
    pid_t m_owner = ::getpid();
    Worker m_spare;
    bool m_spareReady = false;
    std::vector<pid_t> m_finished;
};

Pool& ThePool()
{
    // Lives as long as the process; its workers are ended and waited for at exit.
    static Pool* pool = [] {
        auto* made = new Pool();
        std::atexit([] { ThePool().EndAll(); });
        return made;
    }();
    return *pool;
}

// What the worker sent.
struct Answer {
    bool haveResult = false;
    bool complete = false;
    bool malformed = false; // it sent something the protocol does not allow (and was killed)
    MbeConvResType code = cnv_Error;
    std::string message;
    std::vector<char> image;
    bool fault = false;
    std::uint32_t faultSignal = 0;
    FaultKind faultKind = FaultKind::crash;
    bool ended = false; // the worker was reaped
    int status = 0;     // its wait status
};

// Takes one frame; false when it makes the answer malformed.
bool TakeFrame(const Frame& f, Answer& a, IProgressIndicator* indicator)
{
    if (a.complete)
        return false; // nothing may follow the end mark
    switch (f.kind) {
    case FrameKind::stage: {
        std::uint32_t stage = 0;
        std::uint64_t range = 0;
        if (a.haveResult || f.payload.size() != 12 || !GetU32(f.payload, 0, stage) || !GetU64(f.payload, 4, range))
            return false;
        if (indicator)
            indicator->Initialize(static_cast<std::size_t>(range), 1,
                                  StageMsg<MbeProgBarId_Converters>(static_cast<MbeProgBarId_Converters>(stage)));
        return true;
    }
    case FrameKind::advance: {
        std::uint64_t n = 0;
        if (a.haveResult || f.payload.size() != 8 || !GetU64(f.payload, 0, n))
            return false;
        if (indicator)
            indicator->Progress(static_cast<std::size_t>(n));
        return true;
    }
    case FrameKind::result: {
        std::uint32_t code = 0;
        if (a.haveResult || !GetU32(f.payload, 0, code) || code > cnv_StreamNotGood)
            return false;
        a.haveResult = true;
        a.code = static_cast<MbeConvResType>(code);
        a.message = f.payload.substr(4);
        return true;
    }
    case FrameKind::model:
        if (!a.haveResult || a.image.size() + f.payload.size() > reader::maxImageSize)
            return false;
        a.image.insert(a.image.end(), f.payload.begin(), f.payload.end());
        return true;
    case FrameKind::end:
        if (!a.haveResult || !f.payload.empty())
            return false;
        a.complete = true;
        return true;
    case FrameKind::fault: {
        std::uint32_t sig = 0;
        if (f.payload.size() != 5 || !GetU32(f.payload, 0, sig) || static_cast<unsigned char>(f.payload[4]) > 2)
            return false;
        a.fault = true;
        a.faultSignal = sig;
        a.faultKind = static_cast<FaultKind>(f.payload[4]);
        return true;
    }
    }
    return false;
}

// Why a child that gave no complete answer ended.
std::string Cause(const Answer& a, std::uint64_t limit)
{
    if (a.malformed)
        return "the reader's answer was malformed";
    if (a.fault && a.faultKind == FaultKind::memory)
        return MemoryText(limit);
    if (a.fault && a.faultKind == FaultKind::stack)
        return "the reader ran out of stack (the file nests too deeply or refers to itself)";
    if (a.ended && WIFEXITED(a.status) && WEXITSTATUS(a.status) == kWorkerExitNoMemory)
        return MemoryText(limit);
    if (a.fault)
        return "the reader crashed (" + SignalName(static_cast<int>(a.faultSignal)) + ")";
    if (a.ended && WIFSIGNALED(a.status))
        return "the reader crashed (" + SignalName(WTERMSIG(a.status)) + ")";
    if (a.ended && WIFEXITED(a.status))
        return "the reader crashed (it stopped with status " + std::to_string(WEXITSTATUS(a.status)) +
               " without an answer)";
    return "the reader crashed (it stopped without an answer)";
}

std::string Obituary(const Answer& a, std::uint64_t limit)
{
    return "the file could not be read: " + Cause(a, limit);
}

} // namespace

std::size_t WorkerStackSize(std::uint64_t memoryLimit)
{
    // Deep but valid assemblies recurse far in OpenCASCADE's transfer.
    constexpr std::size_t kStack = 64 * kMiB;
    constexpr std::size_t kFloor = 8 * kMiB;
    if (memoryLimit == 0)
        return kStack;
    return static_cast<std::size_t>(std::clamp<std::uint64_t>(memoryLimit / 4, kFloor, kStack));
}

std::string WorkerProgramPath(std::string& why)
{
    Dl_info info{};
    if (::dladdr(reinterpret_cast<void*>(&WorkerProgramPath), &info) == 0 || !info.dli_fname || !*info.dli_fname) {
        why = "the kernel library's location is unknown";
        return std::string();
    }
    std::string library = info.dli_fname;
    if (library[0] != '/') {
        char* resolved = ::realpath(library.c_str(), nullptr);
        if (!resolved) {
            why = "the kernel library's location is unknown";
            return std::string();
        }
        library = resolved;
        std::free(resolved);
    }
    const std::string program = library.substr(0, library.find_last_of('/') + 1) + kWorkerProgram;
    struct stat st {};
    if (::stat(program.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || ::access(program.c_str(), X_OK) != 0) {
        why = program + " is missing";
        return std::string();
    }
    return program;
}

bool StartImportWorker(std::string& why, bool waitReady)
{
    return ThePool().Prepare(waitReady, why);
}

MbeConvResType ImportInWorker(MbModel& target, MbeModelExchangeFormat format, const std::string* path,
                              const char* data, std::size_t size, IConvertorProperty3D* props,
                              IProgressIndicator* indicator, ImportReport& report)
{
    std::string why;
    const std::uint64_t limit = ImportMemoryLimit();
    Fd dataFd;
    if (!path) {
        dataFd.Reset(BufferFile(data, size, why));
        if (dataFd.Get() < 0) {
            report.message = "the import worker could not be started: " + why;
            return cnv_Error;
        }
    }
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        report.message = "the import worker could not be started: " + std::string(std::strerror(errno));
        return cnv_Error;
    }
    Fd answer(ends[0]);
    Fd answerWrite(ends[1]);
    // Room for a model piece at a time: fewer wake-ups of this thread and the worker.
    ::fcntl(answer.Get(), F_SETPIPE_SZ, static_cast<int>(kMaxModelPiece));

    std::vector<std::string> words = {"import", "--format", std::to_string(int(format))};
    if (path) {
        // The worker's working folder need not be this thread's idea of it: give it the whole path.
        std::string full = *path;
        if (full.empty() || full[0] != '/') {
            char* cwd = ::getcwd(nullptr, 0);
            full = std::string(cwd ? cwd : "") + "/" + full;
            std::free(cwd);
        }
        words.insert(words.end(), {"--file", full});
    } else {
        words.insert(words.end(), {"--data-fd", std::to_string(kWorkerDataFd)});
    }
    if (props && props->EnableAutostitch()) {
        char precision[64];
        std::snprintf(precision, sizeof precision, "%.17g", props->GetAutostitchPrecision());
        words.insert(words.end(), {"--stitch", precision});
    }
    words.insert(words.end(),
                 {"--memory-limit", std::to_string(limit), "--stack", std::to_string(WorkerStackSize(limit))});
    std::vector<int> fds = {answerWrite.Get()};
    if (dataFd.Get() >= 0)
        fds.push_back(dataFd.Get());

    Worker worker;
    bool sent = false;
    // A kept worker may have died since (or been retired by a limit): a fresh one then.
    for (int attempt = 0; attempt < 2 && !sent; ++attempt) {
        if (!ThePool().Take(worker, why))
            break;
        sent = SendRequest(worker.control, words, fds);
        if (!sent) {
            ::kill(worker.pid, SIGKILL);
            Reap(worker.pid);
            ::close(worker.control);
            worker = Worker();
        }
    }
    if (!sent) {
        report.message = "the import worker could not be started: " + (why.empty() ? "it does not answer" : why);
        return cnv_Error;
    }
    ++worker.served;
    // The control socket stays open while the worker runs: closed with the worker's "ready"
    // unread, it would reset the connection before the worker has read its request.
    Fd control(worker.control);
    answerWrite.Reset();
    dataFd.Reset();

    Answer a;
    FrameReader frames;
    std::vector<char> chunk(kMaxModelPiece + kFrameHead);
    while (!a.complete) {
        if (indicator && indicator->IsCancel()) {
            // Killed at once; reaped later, so that tearing a large process down does not
            // delay the return.
            ::kill(worker.pid, SIGKILL);
            ThePool().Discard(worker.pid);
            report.message = "cancelled";
            return cnv_Cancelled;
        }
        pollfd p{answer.Get(), POLLIN, 0};
        const int ready = ::poll(&p, 1, kPollMs);
        if (ready < 0 && errno != EINTR)
            break;
        if (ready <= 0)
            continue;
        const ssize_t n = ::read(answer.Get(), chunk.data(), chunk.size());
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n <= 0)
            break; // the worker's end of the pipe closed: it died
        frames.Feed(chunk.data(), static_cast<std::size_t>(n));
        Frame f;
        FrameReader::Status s;
        while ((s = frames.Next(f)) == FrameReader::Status::frame) {
            if (!TakeFrame(f, a, indicator)) {
                s = FrameReader::Status::malformed;
                break;
            }
        }
        if (s == FrameReader::Status::malformed) {
            a.malformed = true;
            ::kill(worker.pid, SIGKILL);
            break;
        }
    }
    if (a.complete && !a.malformed) {
        ThePool().Return(worker);
        control.Release();
    } else {
        // Dead, or killed for talking nonsense: how it ended says why. The next import's
        // worker starts now, off that import's path.
        a.status = Reap(worker.pid);
        a.ended = true;
        ThePool().Replenish();
    }
    if (indicator && indicator->IsCancel()) {
        report.message = "cancelled";
        return cnv_Cancelled;
    }
    if (!a.complete || a.malformed) {
        report.message = Obituary(a, limit);
        return cnv_Error;
    }
    report.message = a.message;
    const bool success = a.code == cnv_Success || a.code == cnv_NotAllConverted || a.code == cnv_OpenShellsLeft;
    if (!success)
        return a.code;

    ImageReader in(std::move(a.image));
    MbModel fresh(0);
    CancelOnly cancel(indicator);
    bool cancelled = false;
    const bool ok = in.good() && in.MathVersion() <= GetCurrentMathFileVersion() &&
                    ReadModelRecord(in, fresh, &cancel, cancelled) && in.good() && !in.IsPartlyRead();
    if (cancelled) {
        report.message = "cancelled";
        return cnv_Cancelled;
    }
    if (!ok) {
        report.message = "the file could not be read: the reader's answer was malformed";
        return cnv_Error;
    }
    for (std::size_t i = 0; i < fresh.AttributesCount(); ++i)
        target.AddAttribute(fresh.GetAttribute(i), false);
    target.AddItems(std::vector<MbItem*>(fresh.CBegin(), fresh.CEnd()));
    fresh.DeleteItems();
    fresh.RemoveAllAttributes();
    return a.code;
}

} // namespace zyn::detail
