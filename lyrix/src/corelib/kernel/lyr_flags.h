/*
 * Lets enumerators be combined as bits without casts at the call site. An enumerator converts
 * implicitly to a set, the operators work on the plain int and wrap it again, and the set converts
 * back to int, so a result can be used directly as a condition.
 */
#pragma once

// A set of flag bits of one enumeration, held in a plain int.

namespace LYR {

template <typename Enum>
class Flags
{
public:
    using Int = int;

    constexpr Flags() noexcept = default;
    constexpr Flags(Enum flag) noexcept : m_value(static_cast<Int>(flag)) {}
    // Explicit, so a bare number does not turn into a set unnoticed.
    constexpr explicit Flags(Int value) noexcept : m_value(value) {}

    constexpr operator Int() const noexcept { return m_value; }

    // A zero flag tests for an empty set.
    [[nodiscard]] constexpr bool TestFlag(Enum flag) const noexcept
    {
        const Int bits = static_cast<Int>(flag);
        // A flag of several bits needs them all: 2 tested against 6 gives false. Without the zero
        // case, a zero flag would match any set.
        return bits == 0 ? m_value == 0 : (m_value & bits) == bits;
    }
    Flags& SetFlag(Enum flag, bool on = true) noexcept
    {
        const Int bits = static_cast<Int>(flag);
        m_value = on ? (m_value | bits) : (m_value & ~bits);
        return *this;
    }

    [[nodiscard]] constexpr Flags operator|(Flags other) const noexcept { return Flags(m_value | other.m_value); }
    [[nodiscard]] constexpr Flags operator|(Enum flag) const noexcept { return *this | Flags(flag); }
    [[nodiscard]] constexpr Flags operator&(Flags other) const noexcept { return Flags(m_value & other.m_value); }
    [[nodiscard]] constexpr Flags operator&(Enum flag) const noexcept { return *this & Flags(flag); }
    // Also flips bits that no enumerator names, so use it as a mask: 7 & ~2 gives 5.
    [[nodiscard]] constexpr Flags operator~() const noexcept { return Flags(~m_value); }
    Flags& operator|=(Flags other) noexcept
    {
        m_value |= other.m_value;
        return *this;
    }
    Flags& operator|=(Enum flag) noexcept { return *this |= Flags(flag); }
    Flags& operator&=(Flags other) noexcept
    {
        m_value &= other.m_value;
        return *this;
    }
    Flags& operator&=(Enum flag) noexcept { return *this &= Flags(flag); }

private:
    Int m_value = 0;
};

} // namespace LYR
