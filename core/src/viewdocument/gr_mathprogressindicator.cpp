/*
 * Turns the kernel's progress callbacks into Qt signals in one of two modes. Normally Initialize()
 * announces a range and Progress() adds up the steps; with stage counting, Initialize() counts new
 * stages and Progress() stays silent. The stop flag is atomic, so it can be set from another
 * thread than the one that polls it.
 */
#include "viewdocument/gr_mathprogressindicator.h"

#include <climits>

namespace {

int clampToInt(std::size_t value)
{
    return value > static_cast<std::size_t>(INT_MAX) ? INT_MAX : static_cast<int>(value);
}

} // namespace

MathProgressIndicator::MathProgressIndicator() = default;
MathProgressIndicator::~MathProgressIndicator() = default;

bool MathProgressIndicator::Query(int)
{
    return false;
}

bool MathProgressIndicator::Initialize(std::size_t range, std::size_t, const IProgressMsg& msg)
{
    m_total = 0;
    if (!m_stageCounting) {
        emit countObjects(0, clampToInt(range));
        return true;
    }
    if (m_stageCount == 0)
        emit countObjects(0, kStageScale);
    DataExtractor extractor;
    // The extractor keeps pbarId_None unless the message visits it with a stage.
    msg.Accept(extractor);
    const int stage = extractor.value();
    if (stage == pbarId_None)
        return true;
    // A repeated stage does not count: stages A, B, A send only position 1, when B arrives.
    if (m_stages.insert(stage).second) {
        ++m_stageCount;
        if (m_stageCount != 1)
            emit currentIndexObject(m_stageCount - 1);
    }
    return true;
}

bool MathProgressIndicator::Progress(std::size_t n)
{
    if (m_stageCounting)
        return true;
    // Added up in long long, so a sum past INT_MAX is capped instead of overflowing.
    const long long total = static_cast<long long>(m_total) + static_cast<long long>(clampToInt(n));
    m_total = total > INT_MAX ? INT_MAX : static_cast<int>(total);
    emit currentIndexObject(m_total);
    return true;
}

void MathProgressIndicator::Success() {}

bool MathProgressIndicator::IsCancel()
{
    return m_stop.load(std::memory_order_acquire);
}

void MathProgressIndicator::SetCancel(bool cancel)
{
    m_stop.store(cancel, std::memory_order_release);
}

void MathProgressIndicator::Stop()
{
    m_stop.store(true, std::memory_order_release);
}

void MathProgressIndicator::finishStages()
{
    if (m_stageCounting)
        emit currentIndexObject(kStageScale);
}
