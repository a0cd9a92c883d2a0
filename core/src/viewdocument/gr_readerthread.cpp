/*
 * Runs one kernel import on its own thread and leaves the models, an error code and a note for the
 * loader to read after the thread has ended. Both run() methods take the import options, hand a
 * lambda with the kernel call to importModel, and let importNote turn the kernel's last message
 * into the note. A file with a native extension is first opened as a stream, so that an unreadable
 * or too new one ends early with its own error code. The progress indicator is the one member
 * meant to be asked for while the import runs, and it is dropped on each way out.
 */
#include "viewdocument/gr_readerthread.h"

#include "services/gr_options.h"
#include "services/vlog.h"
#include "viewdocument/gr_mathprogressindicator.h"
#include "zyn/exchange.h"
#include "zyn/stream.h"

#include <exception>

namespace {

// The "Import" options as converter properties.
ConvConvertorProperty3D importProperties(const std::wstring& fileName)
{
    ConvConvertorProperty3D properties;
    properties.fileName = fileName;
    properties.enableAutostitch = true;
    properties.autostitchPrecision = 0.3;
    // If the option is missing or of another type the cast gives null, and the defaults set above
    // stand.
    if (auto* settings =
            dynamic_cast<ImportSettings*>(ContainerOptions::instanceOpt().option(ImportSettings::nameOption()))) {
        properties.enableAutostitch = settings->isEnableAutostitch();
        properties.autostitchPrecision = settings->autostitchPrecision();
    }
    return properties;
}

bool isImportSuccess(MbeConvResType result)
{
    // A partial conversion and open shells count as success: the model is kept, and importNote
    // passes the kernel's message on as a warning.
    return result == cnv_Success || result == cnv_NotAllConverted || result == cnv_OpenShellsLeft;
}

// The kernel's message as the second line of a read error: without the name of what was read
// (the first line names it) and without the kernel's "could not be read" lead, as a sentence.
QString plainCause(QString message, const QString& subject)
{
    const QString named = subject + QStringLiteral(": ");
    if (!subject.isEmpty() && message.startsWith(named))
        message.remove(0, named.size());
    // At most one lead is cut. With the subject "a.stp", "a.stp: the file could not be read: no
    // such file" becomes "No such file."
    for (const QLatin1String lead :
         {QLatin1String("the file could not be read: "), QLatin1String("the data could not be read: ")}) {
        if (message.startsWith(lead)) {
            message.remove(0, lead.size());
            break;
        }
    }
    message = message.trimmed();
    // Has to come before the first character is touched, as an empty string has none.
    if (message.isEmpty())
        return message;
    message[0] = message.at(0).toUpper();
    if (!message.endsWith(QLatin1Char('.')))
        message += QLatin1Char('.');
    return message;
}

// What a finished import leaves to say: the cause of a failure, or the warning of a read in part.
QString importNote(MbeConvResType result, const QString& subject)
{
    // This is the message of the latest exchange, so the call belongs right after the import whose
    // result is passed in.
    const QString message = QString::fromStdString(zyn::LastExchangeMessage());
    if (!isImportSuccess(result))
        return plainCause(message, subject);
    return result == cnv_Success ? QString() : message;
}

} // namespace

ReaderThread::ReaderThread(std::shared_ptr<MathProgressIndicator> indicator) : m_indicator(std::move(indicator)) {}

ReaderThread::~ReaderThread() = default;

std::shared_ptr<MathProgressIndicator> ReaderThread::progressIndicator() const
{
    // Atomic, because another thread may ask while run() drops the indicator. The caller gets a
    // share of its own, which keeps the object alive after that.
    return std::atomic_load(&m_indicator);
}

void ReaderThread::releaseIndicator()
{
    std::atomic_store(&m_indicator, std::shared_ptr<MathProgressIndicator>());
}

// Sets m_error to 0 and keeps the model on success, or sets 1 and lets the model go. The import
// runs inside this call, so its lambda may capture the caller's locals by reference.
template <class Import>
void ReaderThread::importModel(Import&& import)
{
    SPtr<MbModel> model(new MbModel(0));
    const MbeConvResType result = import(*model);
    if (isImportSuccess(result)) {
        m_error = 0;
        m_models.push_back(model);
    } else {
        m_error = 1;
    }
}

// --- FileReadThread ---

FileReadThread::FileReadThread(const QString& fileName, std::shared_ptr<MathProgressIndicator> indicator)
    : ReaderThread(std::move(indicator)), m_fileName(fileName)
{
}

// Leaves 0 for a model read, 1 for a failed read, 3 for an unknown format or an exception, 4 for a
// file newer than the kernel and 5 for an empty name.
void FileReadThread::run()
{
    if (m_fileName.isEmpty()) {
        m_error = 5;
        releaseIndicator();
        return;
    }
    try {
        const std::wstring name = m_fileName.toStdWString();
        // The kernel gets a bare pointer from this copy, which holds the indicator for the whole
        // import.
        const std::shared_ptr<MathProgressIndicator> indicator = progressIndicator();
        if (FileExtension(name.c_str(), ZynViewer::CF_Native)) {
            std::unique_ptr<iobuf> buffer = createiobuf(name);
            reader_ex stream(*buffer, 1);
            if (!stream.good()) {
                // Not a native file at all is an unknown format; a native one that cannot be read
                // (damaged, cut short, or not readable at all) is a read error with its cause.
                MbModel probe(0);
                // The import into a throwaway model is made for its result and message, which tell
                // the cause; the probe never reaches m_models.
                const MbeConvResType result = zyn::ImportFromFile(probe, name);
                m_note = importNote(result, m_fileName);
                m_error = (result == cnv_StreamNotGood && !zyn::HasNativeSignature(name)) ? 3 : 1;
                if (m_error == 3)
                    m_note.clear();
                VLOG_HERE().level1(QStringLiteral("File %1 is not a readable model stream: %2")
                                       .arg(m_fileName, QString::fromStdString(zyn::LastExchangeMessage())));
                releaseIndicator();
                return;
            }
            // An equal version passes; only a greater one is turned away, before any model is
            // made. The log shows the version as eight hex digits, so 0x0A001000 reads 0a001000.
            if (stream.MathVersion() > GetCurrentMathFileVersion()) {
                m_error = 4;
                VLOG_HERE().level1(QStringLiteral("File %1 has the newer version %2")
                                       .arg(m_fileName)
                                       .arg(stream.MathVersion(), 8, 16, QLatin1Char('0')));
                releaseIndicator();
                return;
            }
        } else if (indicator) {
            // Switched on only for files without the native extension, and before the import
            // starts to report progress.
            indicator->setStageCounting(true);
        }
        ConvConvertorProperty3D properties = importProperties(name);
        importModel([&](MbModel& model) {
            const MbeConvResType result = zyn::ImportFromFile(model, name, &properties, indicator.get());
            const QString line = QStringLiteral("File %1 end reading res %2").arg(m_fileName).arg(int(result));
            const QString reason = QString::fromStdString(zyn::LastExchangeMessage());
            if (isImportSuccess(result))
                VLOG_HERE().level0(reason.isEmpty() ? line : line + QStringLiteral(": ") + reason);
            else
                VLOG_HERE().level1(reason.isEmpty() ? line : line + QStringLiteral(": ") + reason);
            // Done after a failed import as well, so the stages do not stay open.
            if (indicator)
                indicator->finishStages();
            // Taken here, while the kernel's last message still belongs to this import;
            // importModel sets the error code only after the lambda returns.
            m_note = importNote(result, m_fileName);
            return result;
        });
    } catch (const std::exception& e) {
        VLOG_HERE().level1(QStringLiteral("File %1: %2").arg(m_fileName, QString::fromUtf8(e.what())));
        // An exception must not leave run(), which is the thread's entry. The models are dropped
        // so that none stands beside an error code.
        m_models.clear();
        m_error = 3;
        m_note.clear();
    } catch (...) {
        VLOG_HERE().level1(QStringLiteral("File %1: unknown exception").arg(m_fileName));
        m_models.clear();
        m_error = 3;
    }
    // Reached after a finished import and after an exception; the early returns above have
    // released the indicator themselves.
    releaseIndicator();
}

// --- MemoryThread ---

MemoryThread::MemoryThread(const QByteArray& data, ZynViewer::EModelExchangeFormat format,
                           std::shared_ptr<MathProgressIndicator> indicator)
    : ReaderThread(std::move(indicator)), m_data(data), m_format(format)
{
}

MbeModelExchangeFormat MemoryThread::kernelFormat(int format)
{
    switch (format) {
    case ZynViewer::MEF_ACIS:
        return mxf_ACIS;
    case ZynViewer::MEF_IGES:
        return mxf_IGES;
    case ZynViewer::MEF_JT:
        return mxf_JT;
    case ZynViewer::MEF_Parasolid:
        return mxf_Parasolid;
    case ZynViewer::MEF_STEP:
        return mxf_STEP;
    case ZynViewer::MEF_STL:
        return mxf_STL;
    case ZynViewer::MEF_VRML:
        return mxf_VRML;
    case ZynViewer::MEF_Native:
        return mxf_Native;
    default:
        return mxf_None;
    }
}

void MemoryThread::run()
{
    try {
        const std::shared_ptr<MathProgressIndicator> indicator = progressIndicator();
        // A buffer has no file name, but the stitching options apply to it as to a file.
        ConvConvertorProperty3D properties = importProperties(std::wstring());
        importModel([&](MbModel& model) {
            const MbeConvResType result =
                zyn::ImportFromBuffer(model, m_data.constData(), static_cast<unsigned>(m_data.size()),
                                      kernelFormat(m_format), &properties, indicator.get());
            if (!isImportSuccess(result))
                VLOG_HERE().level1(QStringLiteral("Buffer end reading res %1: %2")
                                       .arg(int(result))
                                       .arg(QString::fromStdString(zyn::LastExchangeMessage())));
            const std::string message = zyn::LastExchangeMessage();
            // The text before the colon is the subject that plainCause strips. In "STEP data in
            // memory: the data could not be read: bad header" the match is at 4, the subject is
            // the first 4 + 15 = 19 characters, "STEP data in memory", and the note becomes "Bad
            // header."
            const std::size_t colon = message.find(" data in memory: ");
            m_note = importNote(result, colon == std::string::npos
                                            ? QString()
                                            : QString::fromStdString(message.substr(0, colon + 15)));
            return result;
        });
    } catch (...) {
        m_models.clear();
        m_error = 3;
    }
    releaseIndicator();
}
