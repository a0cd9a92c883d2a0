#pragma once

// A version of dot-separated integers ("10.18.10.3277"), read from text and compared segment by
// segment.

#include "corelib/lyr_export.h"

#include <iosfwd>
#include <vector>

namespace LYR {

class String;
class VersionNumberPrivate;

class LYR_API VersionNumber
{
public:
    // No segments.
    VersionNumber();
    explicit VersionNumber(const std::vector<int>& segments);
    VersionNumber(const VersionNumber& other);
    VersionNumber& operator=(const VersionNumber& other);
    ~VersionNumber();

    [[nodiscard]] bool IsNull() const noexcept { return GetSegmentCount() == 0; }
    [[nodiscard]] int GetSegmentCount() const noexcept;
    // The segment at `index`; 0 for an index at or beyond the count (or negative).
    [[nodiscard]] int SegmentAt(int index) const noexcept;
    // The segments joined by ".".
    [[nodiscard]] String ToString() const;

    // < 0, 0 or > 0: the first differing segment's difference; else the longer one is greater
    // (1.2 < 1.2.0).
    [[nodiscard]] static int Compare(const VersionNumber& a, const VersionNumber& b) noexcept;
    // Reads dot-separated decimal numbers (each up to 2147483647; leading blanks and "+" as
    // strtoull takes them, "-" stops). Never fails: `suffixIndex` (may be null) receives the
    // byte offset where the last number read ended.
    [[nodiscard]] static VersionNumber FromString(const String& text, int* suffixIndex = nullptr);

private:
    friend class VersionNumberPrivate;

    [[nodiscard]] VersionNumberPrivate* lyr_d() noexcept { return m_d; }
    [[nodiscard]] const VersionNumberPrivate* lyr_d() const noexcept { return m_d; }

    VersionNumberPrivate* m_d;
};

LYR_API void PrintTo(const VersionNumber& version, std::ostream* os);

} // namespace LYR
