#pragma once

// The kernel's progress indicator of one import or export, as Qt signals: a range and a
// position, or for exchange formats the count of distinct stages on a scale of 5. It also
// carries the stop flag through which a cancellation reaches the kernel.

#include "zyn/codes.h"
#include "zyn/progress.h"

#include <QObject>

#include <atomic>
#include <set>

// Reads the stage out of a kernel progress message.
class DataExtractor : public Visitor, public VisitorImpl<MbeProgBarId_Converters>
{
public:
    void Visit(MbeProgBarId_Converters& value) override { m_value = value; }
    [[nodiscard]] MbeProgBarId_Converters value() const { return m_value; }

private:
    MbeProgBarId_Converters m_value = pbarId_None;
};

class MathProgressIndicator : public QObject, public IProgressIndicator
{
    Q_OBJECT

public:
    static constexpr int kStageScale = 5;

    MathProgressIndicator();
    ~MathProgressIndicator() override;

    bool Query(int what) override;
    bool Initialize(std::size_t range, std::size_t step, const IProgressMsg& msg) override;
    bool Progress(std::size_t n) override;
    void Success() override;
    bool IsCancel() override;
    void SetCancel(bool cancel) override;
    void Stop() override;

    // Counts distinct stages instead of reporting each stage's own range.
    void setStageCounting(bool on) { m_stageCounting = on; }
    [[nodiscard]] bool isStageCounting() const { return m_stageCounting; }
    // The kernel operation has returned: with stage counting the position becomes the scale.
    void finishStages();

signals:
    void countObjects(int minimum, int maximum);
    void currentIndexObject(int currentIndex);

private:
    int m_total = 0;
    std::atomic<bool> m_stop{false};
    int m_stageCount = 0;
    std::set<int> m_stages;
    bool m_stageCounting = false;
};
