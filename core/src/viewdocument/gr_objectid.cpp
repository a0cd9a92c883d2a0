/*
 * Turns the path of an object into a 32-bit id. The path elements are laid out as bytes and hashed
 * twelve at a time; an MbPath is first copied into a plain vector, so both overloads give one id
 * for the same names. An address can be folded into a path element where there is no name. Nothing
 * here keeps state, and different paths can still collide on one id.
 */
#include "viewdocument/gr_objectid.h"

#include "zyn/naming.h"

namespace {

// clang-format off
inline void mix(std::uint32_t& a, std::uint32_t& b, std::uint32_t& c)
{
    a -= b; a -= c; a ^= (c >> 13);
    b -= c; b -= a; b ^= (a << 8);
    c -= a; c -= b; c ^= (b >> 13);
    a -= b; a -= c; a ^= (c >> 12);
    b -= c; b -= a; b ^= (a << 16);
    c -= a; c -= b; c ^= (b >> 5);
    a -= b; a -= c; a ^= (c >> 3);
    b -= c; b -= a; b ^= (a << 10);
    c -= a; c -= b; c ^= (b >> 15);
}
// clang-format on

inline std::uint32_t le32(const unsigned char* k)
{
    // Built by shifts, so the value depends neither on the host's byte order nor on the alignment
    // of k.
    return std::uint32_t(k[0]) | (std::uint32_t(k[1]) << 8) | (std::uint32_t(k[2]) << 16) |
           (std::uint32_t(k[3]) << 24);
}

} // namespace

std::uint32_t hashLookup2(const unsigned char* k, std::size_t length, std::uint32_t initval)
{
    std::uint32_t a = 0x9E3779B9u;
    std::uint32_t b = 0x9E3779B9u;
    std::uint32_t c = initval;
    std::size_t len = length;
    // A path of four elements is 16 bytes: one round takes 12, and the last 4 go into a through
    // cases 4 to 1.
    while (len >= 12) {
        a += le32(k);
        b += le32(k + 4);
        c += le32(k + 8);
        mix(a, b, c);
        k += 12;
        len -= 12;
    }
    // The full length goes in, not the remainder: the paths {1} and {1, 0} differ only by zero
    // bytes, which add nothing to b, but here c gets 4 or 8.
    c += static_cast<std::uint32_t>(length);
    // The lowest byte of c holds the length, so the tail starts at its second byte.
    switch (len) {
    case 11:
        c += std::uint32_t(k[10]) << 24;
        [[fallthrough]];
    case 10:
        c += std::uint32_t(k[9]) << 16;
        [[fallthrough]];
    case 9:
        c += std::uint32_t(k[8]) << 8;
        [[fallthrough]];
    case 8:
        b += std::uint32_t(k[7]) << 24;
        [[fallthrough]];
    case 7:
        b += std::uint32_t(k[6]) << 16;
        [[fallthrough]];
    case 6:
        b += std::uint32_t(k[5]) << 8;
        [[fallthrough]];
    case 5:
        b += k[4];
        [[fallthrough]];
    case 4:
        a += std::uint32_t(k[3]) << 24;
        [[fallthrough]];
    case 3:
        a += std::uint32_t(k[2]) << 16;
        [[fallthrough]];
    case 2:
        a += std::uint32_t(k[1]) << 8;
        [[fallthrough]];
    case 1:
        a += k[0];
        break;
    default:
        break;
    }
    // Runs for an empty tail too. With length 0 nothing has read k, so the data pointer of an
    // empty vector will do.
    mix(a, b, c);
    return c;
}

std::uint32_t objectIdOfPath(const std::vector<std::uint32_t>& path)
{
    std::vector<unsigned char> bytes;
    bytes.reserve(path.size() * 4);
    // Low byte first, whatever the host: 0x01020304 goes in as 04 03 02 01.
    for (std::uint32_t name : path)
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(static_cast<unsigned char>(name >> shift));
    return hashLookup2(bytes.data(), bytes.size(), kObjectIdSeed);
}

std::uint32_t objectIdOfPath(const MbPath& path)
{
    return objectIdOfPath(std::vector<std::uint32_t>(path.begin(), path.end()));
}

std::uint32_t pathElementOfAddress(const void* object)
{
    const auto address = reinterpret_cast<std::uintptr_t>(object);
    // Widened to 64 bits first, because shifting a 32-bit value by 32 is undefined.
    // 0x00007F1234567890 folds to 0x34567890 ^ 0x00007F12 = 0x34560782.
    return static_cast<std::uint32_t>(address) ^ static_cast<std::uint32_t>(std::uint64_t(address) >> 32);
}
