// Export macro and the few names every kernel header shares.
#pragma once

#include <cstdint>

#define ZYN_API __attribute__((visibility("default")))

// Item and topology names are 32-bit values.
using SimpleName = std::uint32_t;
