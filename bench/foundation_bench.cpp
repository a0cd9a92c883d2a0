// Foundation services of lyrix beside Qt 5 in the same run: JSON parsing (a large generated text
// and the GPU driver blacklist, against QJsonDocument::fromJson) and scaling a 1920 x 1080 32-bit
// image to half and double size (against QImage::scaled with smooth transformation).
//
// Each round times both sides, alternating which goes first; a figure is the median of the
// per-round ratios (lyrix time / Qt time) with their range, and the median times. Target: at most
// 1.0 for the JSON figures and for halving and doubling. Rows marked "reference" have no target:
// Qt's own fast path (premultiplied alpha), and scale factors that are not powers of two.
//
//   foundation_bench [rounds]

#include "bench_support.h"

#include "corelib/json/lyr_jsondocument.h"
#include "corelib/lyr_image.h"
#include "corelib/lyr_string.h"

#include <QByteArray>
#include <QImage>
#include <QJsonDocument>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using zv::bench::Clock;

// Milliseconds per call of `work`, over `count` calls.
double MsPer(int count, const std::function<void()>& work)
{
    const auto start = Clock::now();
    for (int i = 0; i < count; ++i)
        work();
    return zv::bench::Ms(start, Clock::now()) / count;
}

// A few megabytes of objects, arrays, strings (some beyond Latin-1), integers and doubles.
std::string LargeJson()
{
    std::ostringstream s;
    s << "{\"generator\":\"foundation_bench\",\"entries\":[";
    for (int i = 0; i < 20000; ++i) {
        if (i)
            s << ',';
        s << "{\"id\":" << i << ",\"name\":\"entry number " << i << "\",\"description\":\"caf\\u00e9 "
          << (i % 7 == 0 ? "\xE2\x82\xAC" : "e") << " driver\",\"value\":" << i * 0.25
          << ",\"scale\":" << 1.5e-3 * i
          << ",\"flags\":[true,false,null],\"vendor_id\":\"0x10de\",\"device_id\":[\"0x" << std::hex
          << (i * 37 % 65536) << std::dec
          << "\",\"0x0402\"],\"os\":{\"type\":\"win\",\"version\":{\"op\":\">=\",\"value\":\"6." << i % 4
          << "\"}},\"big\":" << 1234567890123LL + i << "}";
    }
    s << "]}";
    return s.str();
}

// The library's own blacklist; a text of the same shape when the file is not there.
std::string BlacklistJson()
{
#ifdef ZV_BENCH_BLACKLIST
    std::ifstream in(ZV_BENCH_BLACKLIST, std::ios::binary);
    if (in) {
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (!text.empty())
            return text;
    }
#endif
    std::ostringstream s;
    s << "\xEF\xBB\xBF{\r\n  \"name\": \"blacklist\",\r\n  \"version\": \"1.0\",\r\n  \"entries\": [";
    for (int i = 1; i <= 12; ++i) {
        s << (i > 1 ? "," : "") << "\r\n    {\"id\": " << i << ", \"description\": \"driver problem " << i
          << "\", \"os\": {\"type\": \"win\", \"version\": {\"op\": \"<\", \"value\": \"6.2\"}}, \"vendor_id\": "
             "\"0x8086\", \"device_id\": [\"0x0102\", \"0x0106\"], \"driver_version\": {\"op\": \"<=\", \"value\": "
             "\"8.15.10.2702\"}, \"features\": [\"disable_desktopgl\"]}";
    }
    s << "\r\n  ]\r\n}\r\n";
    return s.str();
}

using Shape = zv::bench::Pair;

std::vector<Shape> MakeShapes()
{
    std::vector<Shape> shapes;

    for (const auto& [name, text, repeat] :
         {std::make_tuple(std::string("json_parse_large"), LargeJson(), 3),
          std::make_tuple(std::string("json_parse_blacklist"), BlacklistJson(), 2000)}) {
        auto ours = std::make_shared<LYR::String>(text.data(), static_cast<unsigned>(text.size()));
        auto theirs = std::make_shared<QByteArray>(text.data(), static_cast<int>(text.size()));
        if (LYR::JsonDocument::FromJson(*ours).IsNull() || QJsonDocument::fromJson(*theirs).isNull()) {
            std::fprintf(stderr, "%s: a side refuses the text\n", name.c_str());
            std::exit(1);
        }
        std::printf("%s: %zu bytes\n", name.c_str(), text.size());
        const int n = repeat;
        shapes.push_back(
            {name, [ours, n] { return MsPer(n, [&] { (void)LYR::JsonDocument::FromJson(*ours).IsNull(); }); },
             [theirs, n] { return MsPer(n, [&] { (void)QJsonDocument::fromJson(*theirs).isNull(); }); }, true});
    }

    // One 1920 x 1080 picture with straight alpha, the same bytes on both sides (B, G, R, A).
    constexpr int kW = 1920;
    constexpr int kH = 1080;
    std::vector<unsigned char> pixels(static_cast<std::size_t>(kW) * kH * 4);
    std::mt19937 rng(3);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            unsigned char* p = &pixels[(static_cast<std::size_t>(y) * kW + x) * 4];
            p[0] = static_cast<unsigned char>(x * 255 / kW);
            p[1] = static_cast<unsigned char>(y * 255 / kH);
            p[2] = static_cast<unsigned char>((x ^ y) + (rng() & 15));
            p[3] = static_cast<unsigned char>(128 + ((x + y) & 127));
        }
    auto image = std::make_shared<LYR::Image>();
    image->Init(kW, kH, LYR::Image::Bits32, pixels.data());
    auto qimage = std::make_shared<QImage>(kW, kH, QImage::Format_ARGB32);
    for (int y = 0; y < kH; ++y)
        std::copy_n(&pixels[static_cast<std::size_t>(kH - 1 - y) * kW * 4], kW * 4, qimage->scanLine(y));
    auto premultiplied = std::make_shared<QImage>(qimage->convertToFormat(QImage::Format_ARGB32_Premultiplied));

    for (const auto& [name, sw, sh] : {std::make_tuple(std::string("scale_1920x1080_half"), kW / 2, kH / 2),
                                       std::make_tuple(std::string("scale_1920x1080_double"), kW * 2, kH * 2),
                                       std::make_tuple(std::string("scale_1920x1080_to_1366x768"), 1366, 768),
                                       std::make_tuple(std::string("scale_1920x1080_to_2560x1440"), 2560, 1440)}) {
        // Halving and doubling are the figures with a target; other factors take the double
        // kernels everywhere and are shown for reference.
        const bool target = sw == kW / 2 || sw == kW * 2;
        const int w = sw;
        const int h = sh;
        shapes.push_back(
            {name, [image, w, h] { return MsPer(1, [&] { (void)image->Scale(w, h).IsValid(); }); },
             [qimage, w, h] {
                 return MsPer(1, [&] {
                     (void)qimage->scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).isNull();
                 });
             },
             target ? 1.0 : 0.0});
        if (!target)
            continue;
        shapes.push_back(
            {name + "_vs_premultiplied",
             [image, w, h] { return MsPer(1, [&] { (void)image->Scale(w, h).IsValid(); }); },
             [premultiplied, w, h] {
                 return MsPer(1, [&] {
                     (void)premultiplied->scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).isNull();
                 });
             },
             false});
    }
    return shapes;
}

} // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(3, std::atoi(argv[1])) : 15;
    std::vector<Shape> shapes = MakeShapes();
    zv::bench::RunPairs(shapes, rounds, {"lyrix", "Qt", "ms", "foundation_", 4});
    return 0;
}
