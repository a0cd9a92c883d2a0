#include "viewdocument/gr_graphicsloader.h"

#include "viewdocument/gr_document.h"
#include "viewdocument/gr_instanceobject.h"
#include "viewdocument/gr_model.h"
#include "viewdocument/gr_objectid.h"
#include "viewdocument/gr_readerthread.h"

#include "zyn/exchange.h"
#include "zyn/mesh.h"
#include "zyn/model.h"
#include "zyn/stream.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

void deliverQueued()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

struct ReadResult {
    int code = -1;
    QString reported;
    int finishedReads = 0;
    bool good = false;
};

// Runs the document's loader to its end; the queued signals reach the document afterwards.
ReadResult runLoader(GrDocument& document)
{
    ReadResult r;
    BaseGraphicsReaderWriter* loader = document.GetLoaderOrWriterDocument();
    EXPECT_TRUE(loader && loader->isReader());
    QSignalSpy finished(loader, &BaseGraphicsReaderWriter::finishFileOperation);
    QSignalSpy read(&document, &GrDocument::loadedModel);
    QSignalSpy rebuild(&document, &GrDocument::rebuildAllReps);
    loader->start(QThread::LowPriority);
    loader->wait();
    document.DeleteLoaderOrWriterDocument();
    deliverQueued();
    if (finished.count() == 1) {
        r.reported = finished.at(0).at(0).toString();
        EXPECT_FALSE(finished.at(0).at(1).toBool());
        r.code = finished.at(0).at(2).toInt();
    }
    r.finishedReads = rebuild.count();
    r.good = read.count() == 1;
    return r;
}

ReadResult readFiles(GrDocument& document, const QStringList& files)
{
    if (!document.readFile(files))
        return {};
    return runLoader(document);
}

ReadResult readBuffer(GrDocument& document, const QByteArray& data, int format)
{
    if (!document.readFromMemory(data, static_cast<ZynViewer::EModelExchangeFormat>(format)))
        return {};
    return runLoader(document);
}

class Files
{
public:
    Files() { EXPECT_TRUE(m_dir.isValid()); }
    QString path(const char* name) const { return m_dir.path() + QLatin1Char('/') + QLatin1String(name); }

    // A native file of one instance of a mesh; answers the two item names.
    std::vector<std::uint32_t> writeModel(const char* name, VERSION version = 0)
    {
        SPtr<MbModel> model(new MbModel());
        auto* mesh = new MbMesh();
        auto* instance = new MbInstance(*mesh, MbPlacement3D());
        model->AddItem(*instance);
        const VersionContainer saved = VersionContainer::GetDefaultVersion();
        if (version)
            VersionContainer::SetDefaultVersion(VersionContainer(version));
        EXPECT_EQ(zyn::ExportIntoFile(*model, path(name).toStdWString()), cnv_Success);
        VersionContainer::SetDefaultVersion(saved);
        return {instance->GetItemName(), mesh->GetItemName()};
    }
    void writeBytes(const char* name, const QByteArray& bytes)
    {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

private:
    QTemporaryDir m_dir;
};

TEST(GraphicsLoaderTest, ANativeFileBuildsTheTreeWithItsIds)
{
    Files files;
    const std::vector<std::uint32_t> names = files.writeModel("one.zyn");
    GrDocument document;
    QSignalSpy appended(&document, &GrDocument::signalAppendObject);
    QSignalSpy ranges(&document, &GrDocument::signalCountObjects);
    const ReadResult r = readFiles(document, {files.path("one.zyn")});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.reported, files.path("one.zyn"));
    EXPECT_TRUE(r.good);
    EXPECT_EQ(r.finishedReads, 1);

    GrModel* root = document.graphicsModel();
    ASSERT_NE(root->model(), nullptr);
    ASSERT_EQ(root->childCount(), 1);
    GrObject* instance = root->firstChild();
    EXPECT_EQ(instance->type(), GrInstanceType);
    EXPECT_EQ(instance->id(), objectIdOfPath(std::vector<std::uint32_t>{names[0]}));
    ASSERT_EQ(instance->childCount(), 1);
    EXPECT_EQ(instance->firstChild()->id(), objectIdOfPath(names));
    EXPECT_EQ(appended.count(), 3) << "the root, the instance, the mesh";
    ASSERT_GE(ranges.count(), 1);
    EXPECT_EQ(ranges.last().at(1).toInt(), 2) << "the build's range comes last";
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "the busy cursor goes with the loader";
}

struct CodeCase {
    const char* name;
    std::function<QStringList(Files&)> files;
    int code;
    int children; // of the root afterwards
};

void PrintTo(const CodeCase& c, std::ostream* os)
{
    *os << c.name;
}

class LoaderCodeTest : public ::testing::TestWithParam<CodeCase>
{};

TEST_P(LoaderCodeTest, ReportsItsCode)
{
    Files files;
    const QStringList list = GetParam().files(files);
    GrDocument document;
    const ReadResult r = readFiles(document, list);
    EXPECT_EQ(r.code, GetParam().code);
    EXPECT_EQ(r.reported, list.isEmpty() ? QString() : list.first());
    EXPECT_EQ(r.good, GetParam().code == 0);
    EXPECT_EQ(r.finishedReads, 1) << "the scene is asked to rebuild whatever the outcome";
    EXPECT_EQ(document.graphicsModel()->childCount(), GetParam().children);
}

const CodeCase kCodeCases[] = {
    {"EmptyList", [](Files&) { return QStringList(); }, 0, 0},
    {"EmptyName", [](Files&) { return QStringList{QString()}; }, 5, 0},
    {"GarbageNative",
     [](Files& f) {
         f.writeBytes("junk.zyn", QByteArray(200, 'x'));
         return QStringList{f.path("junk.zyn")};
     },
     3, 0},
    {"NewerNative",
     [](Files& f) {
         f.writeModel("newer.zyn", GetCurrentMathFileVersion() + 1);
         return QStringList{f.path("newer.zyn")};
     },
     4, 0},
    {"MissingNative", [](Files& f) { return QStringList{f.path("missing.zyn")}; }, 3, 0},
    {"Acis",
     [](Files& f) {
         f.writeBytes("part.sat", QByteArray("700 0 1 0\n"));
         return QStringList{f.path("part.sat")};
     },
     1, 0},
    {"Directory", [](Files& f) { return QStringList{f.path("")}; }, 1, 0},
    {"ThreeFiles",
     [](Files& f) {
         f.writeModel("a.zyn");
         f.writeModel("b.zyn");
         f.writeModel("c.zyn");
         return QStringList{f.path("a.zyn"), f.path("b.zyn"), f.path("c.zyn")};
     },
     0, 3},
    {"FailingSecondFile",
     [](Files& f) {
         f.writeModel("a.zyn");
         f.writeModel("c.zyn");
         return QStringList{f.path("a.zyn"), QString(), f.path("c.zyn")};
     },
     5, 0},
};

INSTANTIATE_TEST_SUITE_P(Files, LoaderCodeTest, ::testing::ValuesIn(kCodeCases),
                         [](const ::testing::TestParamInfo<CodeCase>& info) { return info.param.name; });

TEST(GraphicsLoaderTest, ThreeFilesKeepTheirOrder)
{
    Files files;
    const auto a = files.writeModel("a.zyn");
    const auto b = files.writeModel("b.zyn");
    GrDocument document;
    ASSERT_EQ(readFiles(document, {files.path("a.zyn"), files.path("b.zyn")}).code, 0);
    GrModel* root = document.graphicsModel();
    ASSERT_EQ(root->childCount(), 2);
    EXPECT_EQ(root->model()->ItemsCount(), 2u) << "the second model's items join the first";
    EXPECT_EQ(root->firstChild()->mathItem()->GetItemName(), a[0]);
    EXPECT_EQ(root->lastChild()->mathItem()->GetItemName(), b[0]);
}

TEST(GraphicsLoaderTest, BuffersByFormat)
{
    Files files;
    files.writeModel("m.zyn");
    QFile file(files.path("m.zyn"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray native = file.readAll();

    GrDocument document;
    const ReadResult ok = readBuffer(document, native, ZynViewer::MEF_Native);
    EXPECT_EQ(ok.code, 0);
    EXPECT_TRUE(ok.reported.isEmpty());
    EXPECT_EQ(document.graphicsModel()->childCount(), 1);

    for (int format : {0, 2, 3, 99}) {
        GrDocument other;
        EXPECT_EQ(readBuffer(other, native, format).code, 1) << "format " << format;
        EXPECT_EQ(other.graphicsModel()->childCount(), 0);
    }
    GrDocument empty;
    EXPECT_EQ(readBuffer(empty, QByteArray(), ZynViewer::MEF_Native).code, 1);

    EXPECT_EQ(MemoryThread::kernelFormat(0), mxf_ACIS);
    EXPECT_EQ(MemoryThread::kernelFormat(4), mxf_STEP);
    EXPECT_EQ(MemoryThread::kernelFormat(7), mxf_Native);
    EXPECT_EQ(MemoryThread::kernelFormat(8), mxf_None);
    EXPECT_EQ(MemoryThread::kernelFormat(-1), mxf_None);
}

TEST(GraphicsLoaderTest, ACancelBeforeTheStartReadsNothing)
{
    Files files;
    files.writeModel("a.zyn");
    GrDocument document;
    ASSERT_TRUE(document.readFile({files.path("a.zyn")}));
    EXPECT_FALSE(document.readFile({files.path("a.zyn")})) << "one operation at a time";
    EXPECT_FALSE(document.saveFile(files.path("b.zyn")));
    document.GetLoaderOrWriterDocument()->breakOperation();
    const ReadResult r = runLoader(document);
    EXPECT_EQ(r.code, 2);
    EXPECT_FALSE(r.good);
    EXPECT_EQ(r.finishedReads, 1);
    EXPECT_EQ(document.graphicsModel()->childCount(), 0);
}

TEST(GraphicsLoaderTest, ADocumentDestroyedMidReadWaitsForItsLoader)
{
    Files files;
    QStringList list;
    for (int k = 0; k < 20; ++k) {
        const std::string name = "f" + std::to_string(k) + ".zyn";
        files.writeModel(name.c_str());
        list << files.path(name.c_str());
    }
    for (int round = 0; round < 3; ++round) {
        auto* document = new GrDocument;
        ASSERT_TRUE(document->readFile(list));
        QPointer<BaseGraphicsReaderWriter> loader = document->GetLoaderOrWriterDocument();
        loader->start(QThread::LowPriority);
        delete document; // cancels, waits, then deletes the tree
        ASSERT_TRUE(loader);
        EXPECT_TRUE(loader->isFinished());
        deliverQueued();
        EXPECT_FALSE(loader) << "the loader deleted itself";
    }
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

} // namespace
