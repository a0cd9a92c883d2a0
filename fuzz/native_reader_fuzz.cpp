// Feeds arbitrary bytes to the native reader: as given, and with the header's length and
// checksum made to agree with the bytes so that mutations reach the records behind them.
#include "zyn/exchange.h"
#include "zyn/model.h"
#include "zyn/stream.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

std::uint32_t Crc32(const unsigned char* p, std::size_t n)
{
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < n; ++i) {
        crc ^= p[i];
        for (int k = 0; k < 8; ++k) crc = (crc & 1) ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
    }
    return crc ^ 0xFFFFFFFFu;
}

void Put32(std::vector<char>& v, std::size_t at, std::uint32_t x)
{
    for (int i = 0; i < 4; ++i) v[at + i] = static_cast<char>((x >> (8 * i)) & 0xFF);
}

void Import(const std::vector<char>& bytes)
{
    MbModel model(0);
    zyn::ImportFromBuffer(model, bytes.data(), static_cast<unsigned>(bytes.size()), mxf_Native);

    // The size-less form may only be given a complete image: check it the way a caller would.
    membuf sized;
    if (sized.fromMemory(bytes.data(), bytes.size())) {
        std::vector<char> exact(sized.bytes());
        membuf unsized;
        unsized.fromMemory(exact.data());
        reader in(unsized, 1);
        MbModel other(0);
        ReadModelItems(in, other);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<char> bytes(reinterpret_cast<const char*>(data), reinterpret_cast<const char*>(data) + size);
    Import(bytes);
    if (size >= 32) {
        const std::uint32_t header = std::uint32_t(data[4]) | std::uint32_t(data[5]) << 8 |
                                     std::uint32_t(data[6]) << 16 | std::uint32_t(data[7]) << 24;
        if (header <= size) {
            Put32(bytes, 16, static_cast<std::uint32_t>(size));
            Put32(bytes, 20, 0);
            Put32(bytes, 24, Crc32(data + header, size - header));
            Import(bytes);
        }
    }
    return 0;
}
