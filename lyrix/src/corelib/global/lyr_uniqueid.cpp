/*
 * Hands out process-wide ids from three separately locked counters, and converts between integers
 * and bytes stored lowest first. The generators increment under their lock and return the new
 * value, so concurrent callers get different numbers.
 */
#include "corelib/global/lyr_uniqueid.h"

#include <mutex>

namespace LYR {

namespace {

// Each counter has its own lock; a lock failure raises std::system_error.
std::mutex g_keyMutex;
unsigned long long g_keyCounter = 0;
std::mutex g_polygonGroupMutex;
unsigned g_polygonGroupCounter = 0;
std::mutex g_shaderMutex;
// Starts at 1 because the increment comes before the return, which makes the first id 2.
unsigned g_shaderCounter = 1;

} // namespace

unsigned long long lyr_GenerateUniqueKey()
{
    std::lock_guard<std::mutex> lock(g_keyMutex);
    return ++g_keyCounter;
}

int lyr_NextPolygonGroupId()
{
    std::lock_guard<std::mutex> lock(g_polygonGroupMutex);
    return static_cast<int>(++g_polygonGroupCounter);
}

int lyr_NextShaderId()
{
    std::lock_guard<std::mutex> lock(g_shaderMutex);
    return static_cast<int>(++g_shaderCounter);
}

unsigned lyr_ReadUInt24LE(const unsigned char* bytes) noexcept
{
    // Bytes 1, 2, 3 give 1 + 512 + 196608 = 197121.
    return bytes[0] + 256u * bytes[1] + 65536u * bytes[2];
}

void lyr_WriteUInt32LE(unsigned value, unsigned char* bytes) noexcept
{
    // The casts keep the low eight bits, so 0x01020304 is written as 04 03 02 01 whatever the
    // host's byte order.
    bytes[0] = static_cast<unsigned char>(value);
    bytes[1] = static_cast<unsigned char>(value >> 8);
    bytes[2] = static_cast<unsigned char>(value >> 16);
    bytes[3] = static_cast<unsigned char>(value >> 24);
}

} // namespace LYR
