/*
 * Wraps hand-built bodies in a 32-byte header with a checksum, and passes models through the
 * library's own writer and importer using memory buffers in place of files.
 */
#include "stream_support.h"

#include "zyn/exchange.h"

std::uint32_t TestCrc32(const std::vector<char>& data, std::size_t from)
{
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = from; i < data.size(); ++i) {
        crc ^= static_cast<unsigned char>(data[i]);
        // Works bit by bit from the low end, without a table, using the reflected polynomial.
        for (int k = 0; k < 8; ++k)
            crc = (crc & 1) ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
    }
    return crc ^ 0xFFFFFFFFu;
}

std::vector<char> MakeImage(const Bytes& body, std::uint32_t version)
{
    std::vector<char> bodyBytes = body.b;
    Bytes h;
    h.u8('Z').u8('Y').u8('N').u8(0x1A).u32(32).u32(version).u32(0);
    const std::uint64_t total = 32 + bodyBytes.size();
    h.u32(static_cast<std::uint32_t>(total)).u32(static_cast<std::uint32_t>(total >> 32));
    // The checksum covers the body alone, while the total counts the header too: a 10-byte body
    // gives 42.
    h.u32(TestCrc32(bodyBytes, 0)).u32(0);
    std::vector<char> image = h.b;
    image.insert(image.end(), bodyBytes.begin(), bodyBytes.end());
    return image;
}

std::vector<char> SaveToMemory(const MbModel& model)
{
    membuf buffer;
    {
        writer out(buffer, 2);
        WriteModelItems(out, model);
        out.close();
    }
    return buffer.bytes();
}

MbeConvResType LoadFromMemory(const std::vector<char>& image, MbModel& model)
{
    return zyn::ImportFromBuffer(model, image.data(), static_cast<unsigned>(image.size()), mxf_Native);
}
