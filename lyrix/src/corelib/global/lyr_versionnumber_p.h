#pragma once

// Storage of a version number: up to three segments in -128..127 inline in one word, others in
// a vector on the heap.

#include "corelib/global/lyr_versionnumber.h"

#include <cstdint>
#include <vector>

namespace LYR {

class LYR_API VersionNumberPrivate
{
public:
    explicit VersionNumberPrivate(VersionNumber* q) noexcept : m_q(q) {}
    ~VersionNumberPrivate();
    VersionNumberPrivate(const VersionNumberPrivate&) = delete;
    VersionNumberPrivate& operator=(const VersionNumberPrivate&) = delete;

    void Assign(const std::vector<int>& segments);
    void CopyFrom(const VersionNumberPrivate& other);

    // Inline form: bit 0 set, bits 1-7 the count, bytes 1-3 the segments as signed 8-bit values.
    [[nodiscard]] bool IsInline() const noexcept { return m_word & 1u; }
    [[nodiscard]] int Count() const noexcept;
    [[nodiscard]] int At(int index) const noexcept;

    static VersionNumberPrivate* Of(const VersionNumber& v) noexcept { return v.m_d; }

    VersionNumber* m_q;
    std::uintptr_t m_word = 1; // inline, no segments

private:
    [[nodiscard]] std::vector<int>* Heap() const noexcept { return reinterpret_cast<std::vector<int>*>(m_word); }
    void Release() noexcept;
};

} // namespace LYR
