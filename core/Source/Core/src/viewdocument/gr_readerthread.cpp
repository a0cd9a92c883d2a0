/*
 * Reads models on worker threads, either from a named file or from bytes in memory. Both run()
 * methods take the import options, hand a new model to the exchange library through importModel()
 * and leave the outcome in m_models and m_error. After construction the shared progress indicator
 * is reached only through atomic loads and stores, and every way out of run() drops this thread's
 * share of it.
 */
#include "viewdocument/gr_readerthread.h"

#include "shell/gr_options.h"
#include "shell/vlog.h"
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
    // Autostitch with a precision of 0.3 stays in force when no ImportSettings option is
    // registered; a registered one replaces both values.
    properties.enableAutostitch = true;
    properties.autostitchPrecision = 0.3;
    if (auto* settings =
            dynamic_cast<ImportSettings*>(ContainerOptions::instanceOpt().option(ImportSettings::nameOption()))) {
        properties.enableAutostitch = settings->isEnableAutostitch();
        properties.autostitchPrecision = settings->autostitchPrecision();
    }
    return properties;
}

// A partial result counts as success too: a model with some objects not converted, or with open
// shells left, is kept and reported as error 0.
bool isImportSuccess(MbeConvResType result)
{
    return result == cnv_Success || result == cnv_NotAllConverted || result == cnv_OpenShellsLeft;
}

} // namespace

ReaderThread::ReaderThread(std::shared_ptr<MathProgressIndicator> indicator) : m_indicator(std::move(indicator)) {}

ReaderThread::~ReaderThread() = default;

// The caller gets a share of its own, so the indicator stays alive for it even if run() releases
// the thread's share meanwhile. Null once it has been released.
std::shared_ptr<MathProgressIndicator> ReaderThread::progressIndicator() const
{
    return std::atomic_load(&m_indicator);
}

void ReaderThread::releaseIndicator()
{
    std::atomic_store(&m_indicator, std::shared_ptr<MathProgressIndicator>());
}

// Runs import on an empty model and publishes that model only after a success; otherwise it is
// dropped and m_error becomes 1. Exceptions pass through to the calling run().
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

// Leaves in m_error 0 for a kept model, 1 for a failed conversion, 3 for an unreadable stream or
// an exception, 4 for a file of a newer version and 5 for an empty name.
void FileReadThread::run()
{
    if (m_fileName.isEmpty()) {
        m_error = 5;
        releaseIndicator();
        return;
    }
    try {
        const std::wstring name = m_fileName.toStdWString();
        // This local share keeps the indicator alive while the import works with its raw pointer.
        const std::shared_ptr<MathProgressIndicator> indicator = progressIndicator();
        // Native files are checked before the import, to tell unreadable ones from those that are
        // too new. The stream and its buffer live only in this block, so they are gone when the
        // import is given the same name.
        if (FileExtension(name.c_str(), ZynViewer::CF_Native)) {
            std::unique_ptr<iobuf> buffer = createiobuf(name);
            reader_ex stream(*buffer, 1);
            if (!stream.good()) {
                m_error = 3;
                VLOG_HERE().level1(QStringLiteral("File %1 is not a readable model stream").arg(m_fileName));
                releaseIndicator();
                return;
            }
            if (stream.MathVersion() > GetCurrentMathFileVersion()) {
                m_error = 4;
                // The version is logged as eight hexadecimal digits: 26 would show as 0000001a.
                VLOG_HERE().level1(QStringLiteral("File %1 has the newer version %2")
                                       .arg(m_fileName)
                                       .arg(stream.MathVersion(), 8, 16, QLatin1Char('0')));
                releaseIndicator();
                return;
            }
        } else if (indicator) {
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
            if (indicator)
                indicator->finishStages();
            return result;
        });
    } catch (const std::exception& e) {
        VLOG_HERE().level1(QStringLiteral("File %1: %2").arg(m_fileName, QString::fromUtf8(e.what())));
        m_models.clear();
        m_error = 3;
    } catch (...) {
        VLOG_HERE().level1(QStringLiteral("File %1: unknown exception").arg(m_fileName));
        m_models.clear();
        m_error = 3;
    }
    releaseIndicator();
}

// --- MemoryThread ---

MemoryThread::MemoryThread(const QByteArray& data, ZynViewer::EModelExchangeFormat format,
                           std::shared_ptr<MathProgressIndicator> indicator)
    : ReaderThread(std::move(indicator)), m_data(data), m_format(format)
{
}

// A format outside this list becomes mxf_None, which is passed on to the import rather than
// refused here.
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

// Works like the file import but without a check of the stream or its version beforehand, so
// m_error ends as 0, 1 or 3.
void MemoryThread::run()
{
    try {
        const std::shared_ptr<MathProgressIndicator> indicator = progressIndicator();
        ConvConvertorProperty3D properties = importProperties(std::wstring());
        importModel([&](MbModel& model) {
            const MbeConvResType result =
                zyn::ImportFromBuffer(model, m_data.constData(), static_cast<unsigned>(m_data.size()),
                                      kernelFormat(m_format), &properties, indicator.get());
            if (!isImportSuccess(result))
                VLOG_HERE().level1(QStringLiteral("Buffer end reading res %1: %2")
                                       .arg(int(result))
                                       .arg(QString::fromStdString(zyn::LastExchangeMessage())));
            return result;
        });
    } catch (...) {
        m_models.clear();
        m_error = 3;
    }
    releaseIndicator();
}
