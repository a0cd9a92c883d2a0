/*
 * Turns messages into length-prefixed frames and cuts a received byte stream back into them.
 * AppendFrame and FrameReader::Next must agree on the head: one kind byte, then the length as
 * PutU32 lays it out. One Feed may complete several frames, so Next is called until it stops
 * returning frame.
 */
#include "worker/worker_protocol.h"

namespace zyn::detail {

void PutU32(std::string& out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

void PutU64(std::string& out, std::uint64_t value)
{
    for (int i = 0; i < 8; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

bool GetU32(const std::string& in, std::size_t at, std::uint32_t& value)
{
    // Testing the size before subtracting avoids the wrap that at + 4 could suffer; on failure
    // value is untouched.
    if (in.size() < at || in.size() - at < 4)
        return false;
    value = 0;
    for (int i = 0; i < 4; ++i)
        value |= std::uint32_t(static_cast<unsigned char>(in[at + i])) << (8 * i);
    return true;
}

bool GetU64(const std::string& in, std::size_t at, std::uint64_t& value)
{
    if (in.size() < at || in.size() - at < 8)
        return false;
    value = 0;
    for (int i = 0; i < 8; ++i)
        value |= std::uint64_t(static_cast<unsigned char>(in[at + i])) << (8 * i);
    return true;
}

void AppendFrame(std::string& out, FrameKind kind, const std::string& payload)
{
    out.push_back(static_cast<char>(kind));
    PutU32(out, static_cast<std::uint32_t>(payload.size()));
    out += payload;
}

// Only a returned frame consumes bytes, so malformed repeats on every later call.
FrameReader::Status FrameReader::Next(Frame& frame)
{
    if (Pending() < kFrameHead)
        return Status::more;
    const auto kind = static_cast<FrameKind>(m_buffer[m_pos]);
    std::size_t limit = kMaxSmallFrame;
    switch (kind) {
    case FrameKind::model:
        limit = kMaxModelPiece;
        break;
    case FrameKind::stage:
    case FrameKind::advance:
    case FrameKind::result:
    case FrameKind::end:
    case FrameKind::fault:
        break;
    default:
        return Status::malformed;
    }
    std::uint32_t length = 0;
    // Judged before the payload arrives, so an oversized length is refused rather than waited for.
    if (!GetU32(m_buffer, m_pos + 1, length) || length > limit)
        return Status::malformed;
    if (Pending() - kFrameHead < length)
        return Status::more;
    frame.kind = kind;
    frame.payload.assign(m_buffer, m_pos + kFrameHead, length);
    // A stage frame with its 12 payload bytes advances m_pos by 17.
    m_pos += kFrameHead + length;
    // Drop what has been taken once it is most of the buffer.
    if (m_pos > (std::size_t(1) << 20) && m_pos * 2 > m_buffer.size()) {
        // The unread tail moved here is shorter than the part dropped, which keeps the copying
        // cheap overall.
        m_buffer.erase(0, m_pos);
        m_pos = 0;
    }
    return Status::frame;
}

} // namespace zyn::detail
