#pragma once

// A sliding window of seven samples whose median is recomputed only when a replacement can
// move it.

#include <algorithm>

namespace LYR {
namespace Parallel {

class Median
{
public:
    static constexpr int kBufferSize = 7;

    void AddValue(double value)
    {
        if (++m_currentIndex == kBufferSize) {
            m_currentIndex = 0;
            m_valid = true;
        }
        const double old = m_values[m_currentIndex];
        if ((old > m_currentMedian && m_currentMedian > value) ||
            (m_currentMedian > old && value > m_currentMedian))
            m_dirty = true;
        m_values[m_currentIndex] = value;
    }

    [[nodiscard]] double GetMedian()
    {
        if (m_dirty) {
            m_dirty = false;
            double sorted[kBufferSize];
            std::copy(m_values, m_values + kBufferSize, sorted);
            std::sort(sorted, sorted + kBufferSize);
            m_currentMedian = sorted[kBufferSize / 2];
        }
        return m_currentMedian;
    }

    [[nodiscard]] bool IsMedianValid() const { return m_valid; }

    // The cached median keeps its value until it is next computed.
    void Reset()
    {
        std::fill(m_values, m_values + kBufferSize, 0.0);
        m_currentIndex = 0;
        m_valid = false;
        m_dirty = true;
    }

private:
    double m_values[kBufferSize] = {};
    double m_currentMedian = 0.0;
    int m_currentIndex = 0;
    bool m_valid = false;
    bool m_dirty = true;
};

} // namespace Parallel
} // namespace LYR
