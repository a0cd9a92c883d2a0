#pragma once

// The thread that runs one kernel import for a loader: a file, or a buffer in memory.

#include "services/gr_fileformats.h"
#include "zyn/model.h"
#include "zyn/refcount.h"

#include <QByteArray>
#include <QString>
#include <QThread>

#include <memory>
#include <vector>

class MathProgressIndicator;

class ReaderThread : public QThread
{
public:
    explicit ReaderThread(std::shared_ptr<MathProgressIndicator> indicator);
    ~ReaderThread() override;

    // Read after the thread has ended.
    [[nodiscard]] const std::vector<SPtr<MbModel>>& models() const { return m_models; }
    [[nodiscard]] int error() const { return m_error; }
    // After a failure, why, in plain words ("No such file."); after a read in part, the kernel's
    // warning naming the file; otherwise empty.
    [[nodiscard]] const QString& note() const { return m_note; }
    // The indicator while the import runs; null once it has ended.
    [[nodiscard]] std::shared_ptr<MathProgressIndicator> progressIndicator() const;

protected:
    // One import into a new model; `import` answers the kernel's result.
    template <class Import>
    void importModel(Import&& import);
    void setError(int error) { m_error = error; }
    void releaseIndicator();

    std::vector<SPtr<MbModel>> m_models;
    int m_error = 1;
    QString m_note;
    std::shared_ptr<MathProgressIndicator> m_indicator;
};

class FileReadThread : public ReaderThread
{
public:
    FileReadThread(const QString& fileName, std::shared_ptr<MathProgressIndicator> indicator);

protected:
    void run() override;

private:
    QString m_fileName;
};

class MemoryThread : public ReaderThread
{
public:
    MemoryThread(const QByteArray& data, ZynViewer::EModelExchangeFormat format,
                 std::shared_ptr<MathProgressIndicator> indicator);

    // The kernel's format of a buffer format; an unknown value gives none, which the kernel refuses.
    [[nodiscard]] static MbeModelExchangeFormat kernelFormat(int format);

protected:
    void run() override;

private:
    QByteArray m_data;
    ZynViewer::EModelExchangeFormat m_format;
};
