// What the import worker and its caller say to each other (private).
//
// The caller keeps one worker process started ahead of need: it loads, sets its readers up,
// sends "ready" on its control socket (a SOCK_SEQPACKET socket) and waits for one request, a
// packet of NUL-separated words, "import" and the import's options, with the answer pipe and,
// for a buffer, the data file passed along. Each import thus has a fresh process of its own,
// started before it was asked for.
//
// The worker answers on the pipe with frames: one kind byte, a 32-bit little-endian payload
// length, the payload. Stages and advances come while it reads; then the result (code and
// message), the model as a native stream in pieces, and the end mark. A worker that dies first
// leaves a fault note at most; the caller, its parent, learns the rest from its exit status.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zyn::detail {

// File name of the worker program, beside the library.
inline constexpr const char* kWorkerProgram = "zyn_import_worker";

// The worker's control socket, and the descriptors a request gives it.
inline constexpr int kWorkerControlFd = 3;
inline constexpr int kWorkerDataFd = 3;   // the buffer to import, when it is one
inline constexpr int kWorkerAnswerFd = 4; // the answer pipe

enum class FrameKind : unsigned char {
    stage = 'S',   // u32 stage, u64 range
    advance = 'A', // u64 units
    result = 'R',  // i32 code, then the message (UTF-8)
    model = 'M',   // a piece of the native stream
    end = 'E',     // the answer is complete
    fault = 'F',   // u32 signal, u8 FaultKind: the worker is dying
};

// Largest request packet and most descriptors one carries.
inline constexpr std::size_t kMaxRequest = 8192;
inline constexpr int kMaxRequestFds = 2;

enum class FaultKind : unsigned char { crash = 0, stack = 1, memory = 2 };

inline constexpr std::size_t kMaxModelPiece = std::size_t(1) << 20;
inline constexpr std::size_t kMaxSmallFrame = std::size_t(1) << 16;
inline constexpr std::size_t kFrameHead = 5;

struct Frame {
    FrameKind kind = FrameKind::end;
    std::string payload;
};

// Appends one frame. Precondition: the payload fits its kind's limit.
void AppendFrame(std::string& out, FrameKind kind, const std::string& payload);

// Little-endian fields of payloads.
void PutU32(std::string& out, std::uint32_t value);
void PutU64(std::string& out, std::uint64_t value);
[[nodiscard]] bool GetU32(const std::string& in, std::size_t at, std::uint32_t& value);
[[nodiscard]] bool GetU64(const std::string& in, std::size_t at, std::uint64_t& value);

// Splits a byte stream into frames, refusing unknown kinds and oversized payloads.
class FrameReader
{
public:
    enum class Status { frame, more, malformed };

    void Feed(const char* data, std::size_t size) { m_buffer.append(data, size); }
    // The next complete frame, if any.
    Status Next(Frame& frame);
    // Bytes received but not yet a complete frame.
    [[nodiscard]] std::size_t Pending() const { return m_buffer.size() - m_pos; }

private:
    std::string m_buffer;
    std::size_t m_pos = 0;
};

} // namespace zyn::detail
