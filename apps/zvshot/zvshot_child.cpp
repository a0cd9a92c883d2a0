/*
 * Draws a shot in a forked child and brings its report back to the caller through a pipe, so a
 * crash while drawing becomes an error text instead of ending the caller. The child runs RunShot,
 * flattens the report into one byte string and writes it; the parent reads to the end of the pipe,
 * reaps the child and decodes. Encoder and decoder share an unmarked layout, so their fields must
 * keep the same order and types.
 */
#include "zvshot_child.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace zvshot {

namespace {

// Copies the object's raw bytes, so T must be trivially copyable. Byte order and sizes need no
// care, as both ends are the same program on the same machine.
template <typename T>
void ChildPut(std::string& out, const T& value)
{
    out.append(reinterpret_cast<const char*>(&value), sizeof(T));
}

// An eight-byte length goes first, which lets the data hold any byte, zeros included; an empty
// string is just the length 0.
void ChildPutBytes(std::string& out, const void* data, std::size_t size)
{
    ChildPut(out, std::uint64_t(size));
    out.append(static_cast<const char*>(data), size);
}

// Reads values back in the order they were put. It keeps a reference to the bytes, so the string
// must outlive the reader.
class ChildReader
{
public:
    explicit ChildReader(const std::string& bytes) : m_bytes(bytes) {}
    template <typename T>
    bool Get(T& value)
    {
        // `m_at` never passes the end, so the subtraction cannot wrap; adding to `m_at` instead
        // could overflow with a huge length in GetBytes.
        if (m_bytes.size() - m_at < sizeof(T))
            return false;
        std::memcpy(&value, m_bytes.data() + m_at, sizeof(T));
        m_at += sizeof(T);
        return true;
    }
    bool GetBytes(std::string& text)
    {
        std::uint64_t size = 0;
        if (!Get(size) || m_bytes.size() - m_at < size)
            return false;
        text.assign(m_bytes.data() + m_at, std::size_t(size));
        m_at += std::size_t(size);
        return true;
    }

private:
    const std::string& m_bytes;
    std::size_t m_at = 0;
};

std::string ChildEncode(const ShotReport& r, long peakKb)
{
    std::string out;
    ChildPut(out, std::uint8_t(r.ok));
    ChildPutBytes(out, r.error.data(), r.error.size());
    ChildPutBytes(out, r.itemKinds.data(), r.itemKinds.size());
    ChildPutBytes(out, r.loadNote.data(), r.loadNote.size());
    for (double d :
         {r.applicationMs, r.loadMs, r.viewMs, r.sceneBuildMs, r.tessellationMs, r.firstFrameMs, r.totalMs, r.sag})
        ChildPut(out, d);
    // The list needs one element type, so `buildMaximum` travels as a long and is narrowed again
    // in ChildDecode.
    for (long n : {r.items, r.segments, r.leaves, r.representations, r.triangles, long(r.buildMaximum), peakKb,
                   r.coveredPixels})
        ChildPut(out, n);
    for (double m : r.matrix)
        ChildPut(out, m);
    for (int c : {r.background.r, r.background.g, r.background.b, r.image.width, r.image.height, r.marker.x0,
                  r.marker.y0, r.marker.x1, r.marker.y1})
        ChildPut(out, c);
    ChildPutBytes(out, r.image.rgba.data(), r.image.rgba.size());
    return out;
}

bool ChildDecode(const std::string& bytes, ShotReport& r, long& peakKb)
{
    ChildReader in(bytes);
    std::uint8_t ok = 0;
    long buildMaximum = 0;
    std::string pixels;
    // After the first short read `good` stays false and the loops below read nothing more. `r` may
    // then be partly filled, which is why the caller resets it.
    bool good = in.Get(ok) && in.GetBytes(r.error) && in.GetBytes(r.itemKinds) && in.GetBytes(r.loadNote);
    for (double* d : {&r.applicationMs, &r.loadMs, &r.viewMs, &r.sceneBuildMs, &r.tessellationMs, &r.firstFrameMs,
                      &r.totalMs, &r.sag})
        good = good && in.Get(*d);
    for (long* n : {&r.items, &r.segments, &r.leaves, &r.representations, &r.triangles, &buildMaximum, &peakKb,
                    &r.coveredPixels})
        good = good && in.Get(*n);
    for (double& m : r.matrix)
        good = good && in.Get(m);
    for (int* c : {&r.background.r, &r.background.g, &r.background.b, &r.image.width, &r.image.height, &r.marker.x0,
                   &r.marker.y0, &r.marker.x1, &r.marker.y1})
        good = good && in.Get(*c);
    good = good && in.GetBytes(pixels);
    if (!good)
        return false;
    r.ok = ok != 0;
    r.buildMaximum = int(buildMaximum);
    r.image.rgba.assign(pixels.begin(), pixels.end());
    return true;
}

} // namespace

ShotReport RunShotInChild(const ShotOptions& options, long* peakKb)
{
    ShotReport report;
    int fds[2];
    if (::pipe(fds) != 0) {
        report.error = std::string("cannot make a pipe: ") + std::strerror(errno);
        return report;
    }
    // Text still buffered would be copied into the child and printed twice.
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        report.error = std::string("cannot start the drawing process: ") + std::strerror(errno);
        return report;
    }
    if (pid == 0) {
        ::close(fds[0]);
        const ShotReport result = RunShot(options);
        const std::string bytes = ChildEncode(result, PeakMemoryKb());
        std::size_t written = 0;
        // One write to a pipe may take only part of the data, so the rest is offered again until
        // all is gone or an error comes.
        while (written < bytes.size()) {
            const ssize_t n = ::write(fds[1], bytes.data() + written, bytes.size() - written);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            written += std::size_t(n);
        }
        ::close(fds[1]);
        // _exit does not flush the stdio buffers, so messages printed while drawing would be lost
        // without this.
        std::fflush(nullptr);
        ::_exit(written == bytes.size() ? 0 : 1);
    }
    ::close(fds[1]);
    std::string bytes;
    char buffer[65536];
    // Reads to the end before waiting: an 800 x 600 picture at four bytes a pixel is 1920000
    // bytes, more than a pipe usually holds, so a child that nobody reads from would block and
    // never exit. The end is seen only because the parent closed its own write end above.
    for (;;) {
        const ssize_t n = ::read(fds[0], buffer, sizeof(buffer));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        bytes.append(buffer, std::size_t(n));
    }
    ::close(fds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    long childPeak = 0;
    // A complete report decides, not the exit status; the status serves only to explain a missing
    // one.
    if (!ChildDecode(bytes, report, childPeak)) {
        report = ShotReport();
        if (WIFSIGNALED(status))
            report.error = "the drawing process died of signal " + std::to_string(WTERMSIG(status));
        else
            report.error = "the drawing process ended without a report";
        return report;
    }
    // Set only on success; after a failure the caller's value is left as it was.
    if (peakKb)
        *peakKb = childPeak;
    return report;
}

} // namespace zvshot
