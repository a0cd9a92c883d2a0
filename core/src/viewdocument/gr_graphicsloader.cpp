/*
 * Reads the sources into kernel models and turns them into the document's tree. run() drives the
 * work: readAll(), supplied by the subclass, calls readOne() for each source, which starts a
 * reader thread and waits for it. The models gather in m_models, and build() hands them to the
 * builder only when the reading ended with code 0. Codes travel up as return values: 0 is success,
 * 2 a cancel, others a failure. A cancel is polled through isBreakOperation() between the steps.
 */
#include "viewdocument/gr_graphicsloader.h"

#include "services/gr_memoryrelease.h"
#include "services/vlog.h"
#include "viewdocument/gr_mathprogressindicator.h"
#include "viewdocument/gr_objectbuilder.h"
#include "viewdocument/gr_readerthread.h"

#include <QCursor>
#include <QGuiApplication>

#include <exception>

namespace {

// The cast gives null both without an application object and under a plain QCoreApplication.
bool isGuiApplication()
{
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

} // namespace

// --- GraphicsLoader ---

GraphicsLoader::GraphicsLoader(GrDocument* document)
    : BaseGraphicsReaderWriter(document), m_builder(new GrObjectBuilder(document))
{
    connect(m_builder, &GrObjectBuilder::signalCurrentIndexObject, this, &GraphicsLoader::signalCurrentIndexObject);
    connect(m_builder, &GrObjectBuilder::signalAppendObject, this, &GraphicsLoader::signalAppendObject);
    // The builder reports a bare count; the minimum of 0 is added to fit countObjects.
    connect(m_builder, &GrObjectBuilder::signalCalcCountObjects, this,
            [this](int count) { emit countObjects(0, count); });
    m_busy = std::make_shared<CursorBusySetter>();
    // An override cursor needs a GUI application. m_cursorPushed records the push, so that the
    // destructor pops only what was pushed here.
    if (isGuiApplication()) {
        QGuiApplication::setOverrideCursor(Qt::BusyCursor);
        m_cursorPushed = true;
    }
}

GraphicsLoader::~GraphicsLoader()
{
    // Override cursors form a stack, so one push takes exactly one pop. The application is asked
    // for again because it may be gone by now.
    if (m_cursorPushed && isGuiApplication())
        QGuiApplication::restoreOverrideCursor();
    m_busy.reset();
    delete m_builder;
    // A cancelled read leaves its partial model freed but held by the heap.
    if (isBreakOperation())
        GrMemoryRelease::requestSoon();
}

void GraphicsLoader::breakOperation()
{
    BaseGraphicsReaderWriter::breakOperation();
    m_builder->breakOperation();
    // The kernel sees the stop at once, not at the next wait step.
    if (const std::shared_ptr<MathProgressIndicator> indicator = progressIndicator())
        indicator->Stop();
}

void GraphicsLoader::run()
{
    const QString name = sourceName();
    emit startFileOperation(name, false);
    int code = 1;
    try {
        code = readAll();
        // The cancel is tested before the code, because readAll() answers 0 when it was cancelled
        // before its first read.
        if (isBreakOperation())
            code = 2;
        else if (code == 0)
            code = build();
    } catch (const std::exception& e) {
        VLOG_HERE().level1(QStringLiteral("Reading %1 failed: %2").arg(name, QString::fromUtf8(e.what())));
        // An exception is held here so that the finish signals below are still sent; after a
        // cancel it counts as the cancel.
        code = isBreakOperation() ? 2 : 3;
    } catch (...) {
        VLOG_HERE().level1(QStringLiteral("Reading %1 failed").arg(name));
        code = isBreakOperation() ? 2 : 3;
    }
    // From here on a late breakOperation() finds no indicator to stop.
    setProgressIndicator(nullptr);
    // Code 0 with notes means that some files were read in part; their notes join into one text. A
    // cancel sets no note at all.
    if (code == 0 && !m_partNotes.isEmpty()) {
        setResultNote(m_partNotes.join(QStringLiteral("; ")));
        VLOG_HERE().warning(resultNote());
    } else if (code != 0 && code != 2) {
        setResultNote(m_failure);
    }
    emit finishReadFile(code == 0);
    emit finishFileOperation(name, false, code);
}

int GraphicsLoader::build()
{
    const std::uint64_t count = m_builder->calcCountObjects(m_models);
    // Exactly kMaxObjects still passes. One more is refused before buildGrModel() creates
    // anything.
    if (count > GrObjectBuilder::kMaxObjects || !m_builder->buildGrModel(m_models)) {
        VLOG_HERE().level1(QStringLiteral("%1: the model holds more than %2 objects")
                               .arg(sourceName())
                               .arg(qulonglong(GrObjectBuilder::kMaxObjects)));
        m_failure = QStringLiteral("The model holds more than %1 objects.").arg(qulonglong(GrObjectBuilder::kMaxObjects));
        return 1;
    }
    // A cancel that arrived during the build turns a good result into 2.
    return isBreakOperation() ? 2 : 0;
}

int GraphicsLoader::readOne()
{
    const std::shared_ptr<MathProgressIndicator> indicator = startIndicator();
    // A cancel that came before the indicator existed.
    if (isBreakOperation())
        indicator->Stop();
    const std::shared_ptr<ReaderThread> thread = createReaderThread(indicator);
    // Stays a failure unless the handler below stores the reader's own code.
    int result = 1;
    // Runs on the reader thread as it ends; wait() below orders it before the reads here.
    const QMetaObject::Connection done = connect(
        thread.get(), &QThread::finished, thread.get(),
        [this, &result, reader = thread.get()] {
            // A cancelled import adds neither models nor notes. The direct connection is needed
            // because a queued call would wait for an event loop, and this thread is blocked in
            // wait().
            if (isBreakOperation())
                return;
            result = reader->error();
            // Models are kept even beside an error code, but run() does not build them then.
            m_models.insert(m_models.end(), reader->models().begin(), reader->models().end());
            if (result != 0)
                m_failure = reader->note();
            else if (!reader->note().isEmpty())
                m_partNotes << reader->note();
        },
        Qt::DirectConnection);
    thread->start(QThread::NormalPriority);
    // wait() answers false each time kWaitStepMs runs out, so a cancel is noticed here within
    // about one second.
    while (!thread->wait(kWaitStepMs)) {
        if (!isBreakOperation())
            continue;
        if (const std::shared_ptr<MathProgressIndicator> running = thread->progressIndicator())
            running->Stop();
        disconnect(done);
        // This wait has no limit: the reader thread must have ended before its object and the
        // captured `result` go out of scope.
        thread->wait();
        break;
    }
    disconnect(done);
    return isBreakOperation() ? 2 : result;
}

// --- FileLoader ---

FileLoader::FileLoader(GrDocument* document, const QStringList& fileNames)
    : GraphicsLoader(document), m_fileNames(fileNames)
{
}

QString FileLoader::sourceName() const
{
    // The first file stands for the whole list in signals and messages.
    return m_fileNames.isEmpty() ? QString() : m_fileNames.first();
}

std::shared_ptr<ReaderThread> FileLoader::createReaderThread(std::shared_ptr<MathProgressIndicator> indicator)
{
    return std::make_shared<FileReadThread>(m_currentFileName, std::move(indicator));
}

int FileLoader::readAll()
{
    int result = 0;
    for (const QString& name : m_fileNames) {
        if (isBreakOperation())
            break;
        // createReaderThread() takes the name from this member, so it must be set before
        // readOne().
        m_currentFileName = name;
        result = readOne();
        // The first failure ends the list: if the second of three files fails, the third is not
        // read and the models of the first are not built.
        if (result != 0)
            break;
    }
    return result;
}

// --- MemoryLoader ---

MemoryLoader::MemoryLoader(GrDocument* document, const QByteArray& data, ZynViewer::EModelExchangeFormat format)
    : GraphicsLoader(document), m_data(data), m_format(format)
{
}

QString MemoryLoader::sourceName() const
{
    return QString();
}

std::shared_ptr<ReaderThread> MemoryLoader::createReaderThread(std::shared_ptr<MathProgressIndicator> indicator)
{
    return std::make_shared<MemoryThread>(m_data, m_format, std::move(indicator));
}

int MemoryLoader::readAll()
{
    // The 0 does not pass for success, as run() looks for the cancel first and makes it 2.
    return isBreakOperation() ? 0 : readOne();
}
