#pragma once

// Identity of a scene node: a 64-bit unsigned value, 0 being the null key.

#include "corelib/lyr_export.h"

#include <iosfwd>

namespace LYR {

class String;

class LYR_API NodeKey
{
public:
    static const NodeKey ZERO;

    constexpr NodeKey() noexcept = default;
    // Explicit so that a stray integer never passes for a key.
    constexpr explicit NodeKey(unsigned long long key) noexcept : m_key(key) {}

    // A new key from the process-wide counter (lyr_GenerateUniqueKey): never null, never repeated.
    [[nodiscard]] static NodeKey GenerationKey();

    [[nodiscard]] constexpr unsigned long long GetKey() const noexcept { return m_key; }
    [[nodiscard]] constexpr bool IsNull() const noexcept { return m_key == 0; }
    // The key in decimal.
    [[nodiscard]] String ToString() const;
    // String::ToHash of the decimal text.
    [[nodiscard]] unsigned ToHash() const;

    constexpr bool operator==(NodeKey o) const noexcept { return m_key == o.m_key; }
    constexpr bool operator!=(NodeKey o) const noexcept { return m_key != o.m_key; }
    constexpr bool operator<(NodeKey o) const noexcept { return m_key < o.m_key; }
    constexpr bool operator>(NodeKey o) const noexcept { return m_key > o.m_key; }

private:
    unsigned long long m_key = 0;
};

inline constexpr NodeKey NodeKey::ZERO{};

// The key in decimal, for test failure messages.
LYR_API void PrintTo(NodeKey key, std::ostream* os);

static_assert(sizeof(NodeKey) == 8, "a node key is 64 bits");

} // namespace LYR
