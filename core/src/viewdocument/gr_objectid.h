#pragma once

// Object ids: Bob Jenkins' lookup2 hash (1996) over the kernel path of an object, the item
// names from the model's top-level item down, each as 4 little-endian bytes.

#include <cstddef>
#include <cstdint>
#include <vector>

class MbPath;

constexpr std::uint32_t kObjectIdSeed = 31415926u;

[[nodiscard]] std::uint32_t hashLookup2(const unsigned char* bytes, std::size_t length, std::uint32_t initval);

[[nodiscard]] std::uint32_t objectIdOfPath(const std::vector<std::uint32_t>& path);
[[nodiscard]] std::uint32_t objectIdOfPath(const MbPath& path);

// The path element standing for an object without an item name (a surface below a space
// instance): its address folded to 32 bits, so the id holds within one run only.
[[nodiscard]] std::uint32_t pathElementOfAddress(const void* object);
