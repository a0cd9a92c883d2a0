// Frames between the import worker and its caller: what the reader takes and what it refuses.
#include "worker/worker_protocol.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using zyn::detail::AppendFrame;
using zyn::detail::Frame;
using zyn::detail::FrameKind;
using zyn::detail::FrameReader;

// Builds only the kind byte and the length, with no payload behind them, so a row made from it
// shows that the reader refuses on the head alone instead of waiting for the announced bytes.
std::string Head(char kind, std::uint32_t length)
{
    std::string out(1, kind);
    zyn::detail::PutU32(out, length);
    return out;
}

struct StreamRow {
    const char* name;
    std::string bytes;
    std::vector<FrameKind> frames; // taken before the stream stops
    // What the final Next call returned. A stream that ends cleanly also leaves `more`, since the
    // end frame is handed out like the others.
    FrameReader::Status last;
};

void PrintTo(const StreamRow& row, std::ostream* os)
{
    *os << row.name;
}

class WorkerFrames : public testing::TestWithParam<StreamRow>
{};

TEST_P(WorkerFrames, ReaderTakesWholeFramesAndRefusesTheRest)
{
    const StreamRow& row = GetParam();
    FrameReader reader;
    // Fed a byte at a time: frames may arrive in any pieces.
    std::vector<FrameKind> got;
    FrameReader::Status s = FrameReader::Status::more;
    for (char c : row.bytes) {
        reader.Feed(&c, 1);
        Frame f;
        // One byte can complete a frame, so Next is drained until it stops giving frames; s then
        // holds the reason it stopped.
        while ((s = reader.Next(f)) == FrameReader::Status::frame)
            got.push_back(f.kind);
        if (s == FrameReader::Status::malformed)
            break;
    }
    EXPECT_EQ(got, row.frames);
    EXPECT_EQ(s, row.last);
}

std::vector<StreamRow> Rows()
{
    // The payload is 4 + 4 = 8 bytes. With the kind byte and the four length bytes the first frame
    // takes 13, which is where the garbage row cuts the stream. The three frames take 13 + 3005 +
    // 5 = 3023 bytes, so dropping 1000 cuts into the model payload.
    std::string result;
    zyn::detail::PutU32(result, 0);
    result += "fine";
    std::string whole;
    AppendFrame(whole, FrameKind::result, result);
    AppendFrame(whole, FrameKind::model, std::string(3000, 'x'));
    AppendFrame(whole, FrameKind::end, std::string());
    return {
        {"whole_answer", whole, {FrameKind::result, FrameKind::model, FrameKind::end}, FrameReader::Status::more},
        {"cut_in_a_payload", whole.substr(0, whole.size() - 1000), {FrameKind::result}, FrameReader::Status::more},
        {"unknown_kind", Head('Q', 0), {}, FrameReader::Status::malformed},
        {"oversized_small_frame", Head('R', (1u << 16) + 1), {}, FrameReader::Status::malformed},
        {"oversized_model_piece", Head('M', (1u << 20) + 1), {}, FrameReader::Status::malformed},
        {"garbage_after_a_frame",
         whole.substr(0, 13) + "\xff\xff\xff\xff\xff",
         {FrameKind::result},
         FrameReader::Status::malformed},
    };
}

// GoogleTest builds test names from the row names, so these must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(, WorkerFrames, testing::ValuesIn(Rows()),
                         [](const testing::TestParamInfo<StreamRow>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
