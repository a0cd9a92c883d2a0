/*
 * Exports the document's kernel model to a file and reports the outcome through signals. run()
 * checks the preconditions and turns a refusal, an error result or an exception into code 1, while
 * write() does the export. The kernel's default version is shared by the process, so
 * WriteVersionChanger holds a mutex for as long as its own version is installed. The file name
 * must be set before the run, as an empty one is refused.
 */
#include "viewdocument/gr_graphicswriter.h"

#include "services/vlog.h"
#include "viewdocument/gr_document.h"
#include "viewdocument/gr_mathprogressindicator.h"
#include "viewdocument/gr_model.h"
#include "zyn/exchange.h"
#include "zyn/model.h"
#include "zyn/stream.h"

#include <exception>
#include <mutex>

namespace {

std::mutex& versionChangeMutex()
{
    static std::mutex mutex;
    return mutex;
}

} // namespace

// Members are initialised in this order, so the lock is held before `saved` is read. The other way
// round, a waiting changer could save the version forced by the first one and later put that back.
struct WriteVersionChanger::Private {
    std::unique_lock<std::mutex> lock{versionChangeMutex()};
    VersionContainer saved = VersionContainer::GetDefaultVersion();
};

WriteVersionChanger::WriteVersionChanger(unsigned long version) : m_d(std::make_unique<Private>())
{
    // A copy is changed, which leaves `saved` as it was for the destructor.
    VersionContainer changed = m_d->saved;
    changed.SetVersion(0, static_cast<VERSION>(version));
    VersionContainer::SetDefaultVersion(changed);
}

WriteVersionChanger::~WriteVersionChanger()
{
    // This body runs before m_d is destroyed, so the old default is back before the lock is let
    // go.
    VersionContainer::SetDefaultVersion(m_d->saved);
}

GraphicsWriter::GraphicsWriter(GrDocument* document) : BaseGraphicsReaderWriter(document) {}

GraphicsWriter::~GraphicsWriter() = default;

void GraphicsWriter::run()
{
    const QString name = QString::fromStdWString(m_fileName);
    emit startFileOperation(name, true);
    bool success = false;
    try {
        GrModel* root = document() ? document()->graphicsModel() : nullptr;
        // The tests run from left to right, so write() is entered only with a root, a model and a
        // file name; it relies on that and does not test again.
        success = root && root->model() && !m_fileName.empty() && write(m_fileName.c_str());
    } catch (const std::exception& e) {
        VLOG_HERE().level1(QStringLiteral("Writing %1 failed: %2").arg(name, QString::fromUtf8(e.what())));
    } catch (...) {
        VLOG_HERE().level1(QStringLiteral("Writing %1 failed").arg(name));
    }
    setProgressIndicator(nullptr);
    emit finishFileOperation(name, true, success ? 0 : 1);
}

bool GraphicsWriter::write(const wchar_t* fileName)
{
    // Lives until write() is left, by return or by exception, so the version holds through the
    // whole export.
    WriteVersionChanger version(kWriteVersion);
    ConvConvertorProperty3D properties;
    properties.enableAutostitch = false;
    properties.fileName = fileName;
    const std::shared_ptr<MathProgressIndicator> indicator = startIndicator();
    // The model stays alive through the export whatever the tree does.
    SPtr<MbModel> model(document()->graphicsModel()->model());
    // Only the native format keeps comments and section planes; the main window asks first, a
    // host chose its format: say in the log what this write leaves out.
    const QString name = QString::fromWCharArray(fileName);
    if (!GrDocument::keepsNativeOnlyContent(name)) {
        const GrDocument::NativeOnlyContent dropped = document()->nativeOnlyContent();
        if (!dropped.isEmpty())
            VLOG_HERE().level3(QStringLiteral("Writing %1: its format keeps no 3D comments or section planes; "
                                              "%2 comment(s) and %3 section plane(s) are not written")
                                   .arg(name)
                                   .arg(dropped.comments)
                                   .arg(dropped.sectionPlanes));
    }
    const MbeConvResType result = zyn::ExportIntoFile(*model, fileName, &properties, indicator.get());
    if (result != cnv_Success)
        VLOG_HERE().level1(QStringLiteral("File %1 end writing res %2: %3")
                               .arg(QString::fromWCharArray(fileName))
                               .arg(int(result))
                               .arg(QString::fromStdString(zyn::LastExchangeMessage())));
    // Any other kernel result becomes code 1 in run(); its details go to the log only.
    return result == cnv_Success;
}
