#pragma once

// Process-wide id counters, and the byte packing of colour-coded ids and vertex data.

#include "corelib/lyr_export.h"

namespace LYR {

// A new 64-bit key, never 0 and never repeated within the process: node keys, section-plane ids
// and bounding-volume nodes all draw from this one counter (first value 1).
[[nodiscard]] LYR_API unsigned long long lyr_GenerateUniqueKey();
// A new polygon-group id of wireframe and mesh geometry (first value 1).
[[nodiscard]] LYR_API int lyr_NextPolygonGroupId();
// A new shader-program id (first value 2; 0 means no program).
[[nodiscard]] LYR_API int lyr_NextShaderId();

// bytes[0] + 256 x bytes[1] + 65536 x bytes[2]: a pick id coded in a pixel's red, green, blue.
[[nodiscard]] LYR_API unsigned lyr_ReadUInt24LE(const unsigned char* bytes) noexcept;
// Writes the value's four bytes, lowest first.
LYR_API void lyr_WriteUInt32LE(unsigned value, unsigned char* bytes) noexcept;

} // namespace LYR
