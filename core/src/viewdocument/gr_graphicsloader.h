#pragma once

// Loaders: read files (or a buffer) into kernel models on their own thread, one reader thread per
// import, then have the builder make the document's tree. A cancel reaches the kernel at once
// through the running import's progress indicator.

#include "services/gr_cursorbusysetter.h"
#include "services/gr_fileformats.h"
#include "viewdocument/gr_basegraphicsreaderwriter.h"
#include "zyn/model.h"
#include "zyn/refcount.h"

#include <QByteArray>
#include <QStringList>

#include <memory>
#include <vector>

class GrObject;
class GrObjectBuilder;
class ReaderThread;

class GraphicsLoader : public BaseGraphicsReaderWriter
{
    Q_OBJECT

public:
    static constexpr unsigned long kWaitStepMs = 1000;

    // Shows the busy cursor until it is destroyed (on the GUI thread).
    explicit GraphicsLoader(GrDocument* document);
    ~GraphicsLoader() override;

    // Stops the running import, the reading of further files and the build.
    void breakOperation() override;
    [[nodiscard]] bool isReader() const override { return true; }
    [[nodiscard]] virtual QString sourceName() const = 0;
    [[nodiscard]] GrObjectBuilder* builder() const { return m_builder; }

signals:
    void signalAppendObject(GrObject* pObject, GrObject* pParent);
    void finishReadFile(bool isGoodRead);

protected:
    void run() override;
    virtual std::shared_ptr<ReaderThread> createReaderThread(std::shared_ptr<MathProgressIndicator> indicator) = 0;
    virtual int readAll() = 0;
    // One kernel import; answers its result code.
    int readOne();

private:
    int build();

    std::vector<SPtr<MbModel>> m_models;
    // The last failed import's cause, and the warnings of the reads in part, one a file.
    QString m_failure;
    QStringList m_partNotes;
    GrObjectBuilder* m_builder = nullptr;
    std::shared_ptr<CursorBusySetter> m_busy;
    bool m_cursorPushed = false;
};

class FileLoader : public GraphicsLoader
{
    Q_OBJECT

public:
    FileLoader(GrDocument* document, const QStringList& fileNames);
    [[nodiscard]] QString sourceName() const override;

protected:
    std::shared_ptr<ReaderThread> createReaderThread(std::shared_ptr<MathProgressIndicator> indicator) override;
    int readAll() override;

private:
    QStringList m_fileNames;
    QString m_currentFileName;
};

class MemoryLoader : public GraphicsLoader
{
    Q_OBJECT

public:
    MemoryLoader(GrDocument* document, const QByteArray& data, ZynViewer::EModelExchangeFormat format);
    [[nodiscard]] QString sourceName() const override;

protected:
    std::shared_ptr<ReaderThread> createReaderThread(std::shared_ptr<MathProgressIndicator> indicator) override;
    int readAll() override;

private:
    QByteArray m_data;
    ZynViewer::EModelExchangeFormat m_format;
};
