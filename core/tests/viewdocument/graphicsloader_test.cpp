/*
 * Runs the document's file operations on their real worker threads: reading files and buffers,
 * saving, cancelling, and closing a document in the middle of a read. A test starts an operation
 * with readFile, readFromMemory or saveFile, then starts the loader or writer itself, waits for
 * it, drops it and delivers the queued events. That last step matters, as no event loop runs here
 * and the document would otherwise miss the results. Other tests watch the process's resident
 * memory to see freed heap returned to the system.
 */
#include "viewdocument/gr_graphicsloader.h"

#include "viewdocument/gr_document.h"
#include "viewdocument/gr_instanceobject.h"
#include "viewdocument/gr_model.h"
#include "viewdocument/gr_objectbuilder.h"
#include "viewdocument/gr_objectid.h"
#include "viewdocument/gr_readerthread.h"
#include "viewdocument/gr_solidobject.h"
#include "viewdocument/mb_comment3d.h"

#include "zyn/exchange.h"
#include "zyn/mesh.h"
#include "zyn/model.h"
#include "zyn/stream.h"
#include "zyn_testkit.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <unistd.h>
#include <string>
#include <vector>

namespace {

// The first call delivers queued signals but leaves deleteLater requests pending while no event
// loop runs, so the second asks for that event type by name.
void deliverQueued()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

struct ReadResult {
    // Stays -1 when the operation was refused or did not send its finishing signal exactly once,
    // which keeps that apart from the loader's own codes.
    int code = -1;
    QString reported;
    // Counts the requests to rebuild the scene, which a failed read makes as well; good depends on
    // loadedModel instead.
    int finishedReads = 0;
    bool good = false;
};

// Runs the document's loader to its end; the queued signals reach the document afterwards.
ReadResult runLoader(GrDocument& document)
{
    ReadResult r;
    BaseGraphicsReaderWriter* loader = document.GetLoaderOrWriterDocument();
    EXPECT_TRUE(loader && loader->isReader());
    // The spies are set up before the thread starts, so no signal can be missed. This one records
    // directly, while the two on the document fill up once the queued calls are delivered.
    QSignalSpy finished(loader, &BaseGraphicsReaderWriter::finishFileOperation);
    QSignalSpy read(&document, &GrDocument::loadedModel);
    QSignalSpy rebuild(&document, &GrDocument::rebuildAllReps);
    loader->start(QThread::LowPriority);
    loader->wait();
    // The document lets go of the loader first, and the loader is destroyed while the queue is
    // delivered. The spy keeps its recorded arguments after that.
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
    // A refused call returns the defaults, so the caller sees code -1.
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
    // An empty name gives the directory itself with a trailing slash, which one of the code cases
    // relies on.
    QString path(const char* name) const { return m_dir.path() + QLatin1Char('/') + QLatin1String(name); }

    // A native file of one instance of a mesh; answers the two item names.
    std::vector<std::uint32_t> writeModel(const char* name, VERSION version = 0)
    {
        SPtr<MbModel> model(new MbModel());
        auto* mesh = new MbMesh();
        auto* instance = new MbInstance(*mesh, MbPlacement3D());
        model->AddItem(*instance);
        // The export takes its version from the process-wide default, so that is changed around
        // the call and then restored. A version of 0 leaves it alone.
        const VersionContainer saved = VersionContainer::GetDefaultVersion();
        if (version)
            VersionContainer::SetDefaultVersion(VersionContainer(version));
        EXPECT_EQ(zyn::ExportIntoFile(*model, path(name).toStdWString()), cnv_Success);
        VersionContainer::SetDefaultVersion(saved);
        // The names are read while the model still holds both items. The order, instance and then
        // mesh, is the path from the root downwards, as objectIdOfPath expects it.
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
    // An id is computed from the item names along the path: the instance's from its own name, the
    // mesh's from the instance's name and its own.
    EXPECT_EQ(instance->id(), objectIdOfPath(std::vector<std::uint32_t>{names[0]}));
    ASSERT_EQ(instance->childCount(), 1);
    EXPECT_EQ(instance->firstChild()->id(), objectIdOfPath(names));
    EXPECT_EQ(appended.count(), 3) << "the root, the instance, the mesh";
    ASSERT_GE(ranges.count(), 1);
    // The range counts the objects below the root, here the instance and the mesh.
    EXPECT_EQ(ranges.last().at(1).toInt(), 2) << "the build's range comes last";
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "the busy cursor goes with the loader";
}

struct CodeCase {
    const char* name;
    // A function and not a list, because the files have to be written into the temporary directory
    // of the running test.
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
    // The first file of the list is reported even when a later one failed.
    EXPECT_EQ(r.reported, list.isEmpty() ? QString() : list.first());
    EXPECT_EQ(r.good, GetParam().code == 0);
    EXPECT_EQ(r.finishedReads, 1) << "the scene is asked to rebuild whatever the outcome";
    EXPECT_EQ(document.graphicsModel()->childCount(), GetParam().children);
}

// The rows tie outcomes to codes: 0 for success, 1 for a file that cannot be read, 3 for native
// content that is not recognised, 4 for a file newer than the kernel, 5 for an empty name. An
// empty list counts as success.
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
         // One above the current version is the smallest number that has to be refused as too new.
         f.writeModel("newer.zyn", GetCurrentMathFileVersion() + 1);
         return QStringList{f.path("newer.zyn")};
     },
     4, 0},
    // Not there at all: a read error with its cause, not a file of an unknown format.
    {"MissingNative", [](Files& f) { return QStringList{f.path("missing.zyn")}; }, 1, 0},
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
         // The first file is readable, yet the tree must end up empty: a failure in the list
         // discards what the files before it gave.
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
    // The tree follows the order of the file list, which the item names prove.
    EXPECT_EQ(root->firstChild()->mathItem()->GetItemName(), a[0]);
    EXPECT_EQ(root->lastChild()->mathItem()->GetItemName(), b[0]);
}

TEST(GraphicsLoaderTest, BuffersByFormat)
{
    Files files;
    files.writeModel("m.zyn");
    QFile file(files.path("m.zyn"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The bytes of a good native file are used for the formats below too, so the format number
    // alone makes the difference.
    const QByteArray native = file.readAll();

    GrDocument document;
    const ReadResult ok = readBuffer(document, native, ZynViewer::MEF_Native);
    EXPECT_EQ(ok.code, 0);
    // A buffer has no file name, so the finishing signal carries an empty one.
    EXPECT_TRUE(ok.reported.isEmpty());
    EXPECT_EQ(document.graphicsModel()->childCount(), 1);

    for (int format : {0, 2, 3, 99}) {
        GrDocument other;
        EXPECT_EQ(readBuffer(other, native, format).code, 1) << "format " << format;
        EXPECT_EQ(other.graphicsModel()->childCount(), 0);
    }
    GrDocument empty;
    // An empty buffer is a read error and not an empty model.
    EXPECT_EQ(readBuffer(empty, QByteArray(), ZynViewer::MEF_Native).code, 1);

    EXPECT_EQ(MemoryThread::kernelFormat(0), mxf_ACIS);
    EXPECT_EQ(MemoryThread::kernelFormat(4), mxf_STEP);
    EXPECT_EQ(MemoryThread::kernelFormat(7), mxf_Native);
    // Numbers outside the known range on either side map to no format at all.
    EXPECT_EQ(MemoryThread::kernelFormat(8), mxf_None);
    EXPECT_EQ(MemoryThread::kernelFormat(-1), mxf_None);
}

// Resident size of this process in KiB.
long residentKb()
{
    // The first two fields of statm are the total and the resident size in pages. With pages of
    // 4096 bytes each resident page counts 4 KiB. If the file cannot be read, the result is 0.
    std::ifstream statm("/proc/self/statm");
    long size = 0;
    long resident = 0;
    statm >> size >> resident;
    return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

// Heap that a closed model leaves behind: small blocks, written and freed below one still in
// use, so that the allocator cannot shrink its heap by itself. Freed on destruction.
class FreedHeap
{
public:
    // In KiB, so 200 * 1024 stands for 200 MiB.
    static constexpr long kKb = 200 * 1024;
    FreedHeap()
    {
        // Blocks this small come from the heap and not from mappings of their own, which would go
        // back to the system as soon as they are freed. The division gives 104857 blocks.
        constexpr std::size_t kBlock = 2000;
        std::vector<char*> blocks(static_cast<std::size_t>(kKb) * 1024 / kBlock);
        for (char*& block : blocks) {
            block = static_cast<char*>(std::malloc(kBlock));
            // Writing to a block makes its pages resident; untouched memory would not show in the
            // measurement.
            std::memset(block, 1, kBlock);
        }
        // The last block, taken from the heap's top, stays.
        m_pin = blocks.back();
        blocks.pop_back();
        for (char* block : blocks)
            std::free(block);
        // Measured after the frees: the pinned block keeps the heap from shrinking, so this is the
        // level that has to fall.
        m_freedAt = residentKb();
    }
    ~FreedHeap() { std::free(m_pin); }
    // A copy would free the pinned block twice.
    FreedHeap(const FreedHeap&) = delete;
    FreedHeap& operator=(const FreedHeap&) = delete;

    // True once most of the freed heap has left the resident size, within a few seconds.
    bool givenBack() const
    {
        // Polls for up to five seconds, because the memory may be returned some time after the
        // document is gone.
        const QDeadlineTimer deadline(5000);
        while (!deadline.hasExpired()) {
            // Keeps events moving, so work queued for this thread can run while waiting.
            QCoreApplication::processEvents();
            // Half of 200 MiB has to go, a drop of more than 102400 KiB, which ordinary changes in
            // the process will not reach.
            if (residentKb() < m_freedAt - kKb / 2)
                return true;
            QThread::msleep(10);
        }
        ADD_FAILURE() << "resident " << residentKb() << " KiB, " << m_freedAt << " KiB after the free";
        return false;
    }

private:
    char* m_pin = nullptr;
    long m_freedAt = 0;
};

// The heap tests skip when this is false, since their premise, freed blocks that stay resident, is
// that of one allocator.
bool allocatorKeepsFreedHeap()
{
#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    return true;
#else
    return false; // another allocator (a sanitizer's) decides for itself
#endif
}

TEST(GraphicsLoaderTest, ClosingADocumentGivesFreedHeapBackToTheSystem)
{
    if (!allocatorKeepsFreedHeap())
        GTEST_SKIP() << "not the C library's allocator";
    // Built before the document is closed, so that the closing finds a large freed heap to give
    // back.
    FreedHeap heap;
    auto* document = new GrDocument;
    document->init();
    delete document;
    EXPECT_TRUE(heap.givenBack());
}

TEST(GraphicsLoaderTest, ACancelledReadGivesFreedHeapBackToTheSystem)
{
    if (!allocatorKeepsFreedHeap())
        GTEST_SKIP() << "not the C library's allocator";
    Files files;
    files.writeModel("a.zyn");
    GrDocument document;
    FreedHeap heap;
    ASSERT_TRUE(document.readFile({files.path("a.zyn")}));
    // The break is set before the thread starts, so the run ends with code 2 and the memory has to
    // come back without a finished read.
    document.GetLoaderOrWriterDocument()->breakOperation();
    EXPECT_EQ(runLoader(document).code, 2);
    EXPECT_TRUE(heap.givenBack());
}

TEST(GraphicsLoaderTest, ACancelBeforeTheStartReadsNothing)
{
    Files files;
    files.writeModel("a.zyn");
    GrDocument document;
    ASSERT_TRUE(document.readFile({files.path("a.zyn")}));
    // The first loader has not started yet, but it already occupies the document, so another read
    // or a save is refused.
    EXPECT_FALSE(document.readFile({files.path("a.zyn")})) << "one operation at a time";
    EXPECT_FALSE(document.saveFile(files.path("b.zyn")));
    document.GetLoaderOrWriterDocument()->breakOperation();
    const ReadResult r = runLoader(document);
    EXPECT_EQ(r.code, 2);
    EXPECT_FALSE(r.good);
    // A cancelled read still asks the scene to rebuild, though nothing was loaded.
    EXPECT_EQ(r.finishedReads, 1);
    EXPECT_EQ(document.graphicsModel()->childCount(), 0);
}

TEST(GraphicsLoaderTest, ADocumentDestroyedMidReadWaitsForItsLoader)
{
    Files files;
    QStringList list;
    // Twenty files make it likely that the loader is still at work when the document is deleted,
    // and the rounds below repeat the race.
    for (int k = 0; k < 20; ++k) {
        const std::string name = "f" + std::to_string(k) + ".zyn";
        files.writeModel(name.c_str());
        list << files.path(name.c_str());
    }
    for (int round = 0; round < 3; ++round) {
        auto* document = new GrDocument;
        ASSERT_TRUE(document->readFile(list));
        // The guarded pointer turns null when the loader is destroyed, so the test can tell a
        // living loader from a deleted one.
        QPointer<BaseGraphicsReaderWriter> loader = document->GetLoaderOrWriterDocument();
        loader->start(QThread::LowPriority);
        delete document; // cancels, waits, then deletes the tree
        // The loader outlives its document: it has finished by now but waits for its deferred
        // delete, which deliverQueued carries out.
        ASSERT_TRUE(loader);
        EXPECT_TRUE(loader->isFinished());
        deliverQueued();
        EXPECT_FALSE(loader) << "the loader deleted itself";
    }
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

} // namespace

namespace {

namespace tk = zyn::testkit;

TEST(GraphicsLoaderTest, AStepAssemblyWithSharedBoxes)
{
    tk::TempDir dir;
    const std::string path = dir.File("asm.step");
    ASSERT_TRUE(tk::WriteAssemblyStep(path));
    GrDocument document;
    std::vector<std::pair<int, int>> ranges;
    std::vector<int> positions;
    // Connected directly with lambdas to record the values in the order in which the document
    // sends them.
    QObject::connect(&document, &GrDocument::signalCountObjects,
                     [&](int minimum, int maximum) { ranges.emplace_back(minimum, maximum); });
    QObject::connect(&document, &GrDocument::signalCurrentIndexObject, [&](int i) { positions.push_back(i); });
    const ReadResult r = readFiles(document, {QString::fromStdString(path)});
    ASSERT_EQ(r.code, 0);

    // ASM holding BOX-1 and BOX-2 over one box, and CYL-1.
    GrModel* root = document.graphicsModel();
    ASSERT_EQ(root->childCount(), 1);
    GrObject* assembly = root->firstChild();
    EXPECT_EQ(assembly->type(), GrAssemblyType);
    EXPECT_EQ(assembly->name(), QStringLiteral("ASM"));
    ASSERT_EQ(assembly->childCount(), 3);
    QStringList names;
    for (GrObject* c = assembly->firstChild(); c; c = c->nextSibling()) {
        EXPECT_EQ(c->type(), GrInstanceType);
        names << c->name();
        ASSERT_EQ(c->childCount(), 1);
        GrObject* solid = c->firstChild();
        EXPECT_EQ(solid->type(), GrSolidType);
        const std::vector<std::uint32_t> path{assembly->mathItem()->GetItemName(), c->mathItem()->GetItemName(),
                                              solid->mathItem()->GetItemName()};
        // The path runs through the instance, so one shared solid gets a different id under each
        // instance that refers to it.
        EXPECT_EQ(solid->id(), objectIdOfPath(path));
    }
    EXPECT_EQ(names, (QStringList{QStringLiteral("BOX-1"), QStringLiteral("BOX-2"), QStringLiteral("CYL-1")}));
    EXPECT_EQ(assembly->child(0)->firstChild()->mathItem(), assembly->child(1)->firstChild()->mathItem())
        << "the box is shared";
    EXPECT_NE(assembly->child(0)->firstChild()->id(), assembly->child(1)->firstChild()->id());

    // The import's stages on the scale of 5, then the build's count: each solid before its instance.
    ASSERT_GE(ranges.size(), 2u);
    EXPECT_EQ(ranges.front(), std::make_pair(0, 5));
    // Seven objects: the assembly, three instances and a solid below each of them.
    EXPECT_EQ(ranges.back(), std::make_pair(0, 7));
    ASSERT_GE(positions.size(), 8u);
    // The last eight positions are the end of the import's scale, 5, followed by the build's own
    // count from 1 to 7.
    EXPECT_EQ(std::vector<int>(positions.end() - 8, positions.end()), (std::vector<int>{5, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST(GraphicsLoaderTest, ACancelEndsAWorkerImportAtOnce)
{
    tk::TempDir dir;
    const std::string path = dir.File("big.step");
    // The large assembly makes the read last well beyond the pause below, so the cancel meets an
    // import in progress.
    ASSERT_TRUE(tk::WriteAssemblyStep(path, 3000));
    // Both ways to stop a read must be quick: an explicit break, and the destruction of the
    // document, which has to wait for the thread.
    for (bool destroyDocument : {false, true}) {
        SCOPED_TRACE(destroyDocument ? "document destroyed" : "break");
        auto* document = new GrDocument;
        ASSERT_TRUE(document->readFile({QString::fromStdString(path)}));
        QPointer<BaseGraphicsReaderWriter> loader = document->GetLoaderOrWriterDocument();
        QSignalSpy finished(loader.data(), &BaseGraphicsReaderWriter::finishFileOperation);
        QSignalSpy reads(document, &GrDocument::rebuildAllReps);
        QSignalSpy loaded(document, &GrDocument::loadedModel);
        loader->start(QThread::LowPriority);
        QThread::msleep(300); // the worker is reading by now (the whole read takes seconds)
        // Makes sure that something is left to cancel; a finished loader would let the time check
        // pass without proving anything.
        ASSERT_FALSE(loader->isFinished());
        const auto cancelled = std::chrono::steady_clock::now();
        if (destroyDocument) {
            delete document;
            document = nullptr;
        } else {
            loader->breakOperation();
            loader->wait();
        }
        const auto took = std::chrono::steady_clock::now() - cancelled;
        // Well under the loader's 1000 ms wait step: the stop went to the import at once.
        EXPECT_LT(took, std::chrono::milliseconds(900))
            << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
        // The loader reports its end exactly once, with the code for a cancel, even when the
        // document is gone.
        ASSERT_EQ(finished.count(), 1);
        EXPECT_EQ(finished.at(0).at(2).toInt(), 2);
        // The document's own signals can be checked in the break case alone. It is asked to drop
        // the loader and then gets its queued calls.
        if (document) {
            document->DeleteLoaderOrWriterDocument();
            deliverQueued();
            EXPECT_EQ(reads.count(), 1);
            EXPECT_EQ(loaded.count(), 0);
            EXPECT_EQ(document->graphicsModel()->childCount(), 0);
            delete document;
        }
        deliverQueued();
        EXPECT_FALSE(loader);
    }
}

} // namespace

namespace {

// Writes one line per object, indented by two spaces for each level, with type, name, id, a mark
// if hidden, and the item's colour and comment text if it has them. Two trees with equal text
// agree in all of this and in the order of children.
void describeTree(const GrObject* object, int depth, std::string& out)
{
    out += std::string(depth * 2, ' ') + std::to_string(object->type()) + " " + object->name().toStdString() + " " +
           std::to_string(object->id()) + (object->isVisible() ? "" : " hidden");
    if (const MbItem* item = object->mathItem()) {
        if (item->HasColor())
            out += " colour " + std::to_string(item->GetColor());
        if (const auto* comment = dynamic_cast<const MbComment3D*>(item))
            out += " text " + QString::fromStdWString(comment->GetText()).toStdString();
    }
    out += "\n";
    for (const GrObject* c = object->firstChild(); c; c = c->nextSibling())
        describeTree(c, depth + 1, out);
}

// Returns the writer's code, -1 when the document refused the save, or -2 when the finishing
// signal did not come exactly once.
int saveDocument(GrDocument& document, const QString& file)
{
    if (!document.saveFile(file))
        return -1;
    BaseGraphicsReaderWriter* writer = document.GetLoaderOrWriterDocument();
    QSignalSpy finished(writer, &BaseGraphicsReaderWriter::finishFileOperation);
    writer->start(QThread::LowPriority);
    writer->wait();
    document.DeleteLoaderOrWriterDocument();
    deliverQueued();
    return finished.count() == 1 ? finished.at(0).at(2).toInt() : -2;
}

TEST(GraphicsLoaderTest, ASavedDocumentReadsBackAsTheSameTree)
{
    tk::TempDir dir;
    const std::string step = dir.File("asm.step");
    ASSERT_TRUE(tk::WriteAssemblyStep(step));
    GrDocument document;
    ASSERT_EQ(readFiles(document, {QString::fromStdString(step)}).code, 0);
    GrModel* root = document.graphicsModel();
    // A hidden instance and a comment travel with the model.
    root->firstChild()->child(1)->setVisible(false);
    auto* comment = new MbComment3D(MbCartPoint3D(0, 0, 0), MbCartPoint3D(10, 10, 10), L"Зазор");
    // Adding the item to the model gets it saved, and building its graphic object puts it into the
    // tree that is described below. Both are needed, or the two descriptions would differ.
    root->model()->AddItem(*comment);
    GrObjectBuilder(&document).buildGraphicsAll(comment, nullptr, MbPath());
    std::string before;
    describeTree(root, 0, before);

    const QString native = QString::fromStdString(dir.File("saved.zyn"));
    ASSERT_EQ(saveDocument(document, native), 0);
    GrDocument again;
    ASSERT_EQ(readFiles(again, {native}).code, 0);
    std::string after;
    describeTree(again.graphicsModel(), 0, after);
    // Ids are part of the text, so equality also means that the item names survived the file.
    EXPECT_EQ(after, before);

    // A STEP save reads back with its three instances.
    const QString saved = QString::fromStdString(dir.File("saved.step"));
    ASSERT_EQ(saveDocument(document, saved), 0);
    GrDocument fromStep;
    ASSERT_EQ(readFiles(fromStep, {saved}).code, 0);
    // The saved root had two children, the assembly and the comment. One comes back, so the
    // comment does not return from STEP as an object of its own.
    ASSERT_EQ(fromStep.graphicsModel()->childCount(), 1);
    EXPECT_EQ(fromStep.graphicsModel()->firstChild()->childCount(), 3);
}

} // namespace

namespace {

TEST(GraphicsLoaderTest, AFreeFaceIsASurfaceBelowItsSpaceInstance)
{
    tk::TempDir dir;
    const std::string path = dir.File("face.step");
    ASSERT_TRUE(tk::WriteShape(tk::MakeFreeFace(), mxf_STEP, path));
    GrDocument document;
    std::vector<std::pair<int, int>> ranges;
    std::vector<int> positions;
    QObject::connect(&document, &GrDocument::signalCountObjects,
                     [&](int minimum, int maximum) { ranges.emplace_back(minimum, maximum); });
    QObject::connect(&document, &GrDocument::signalCurrentIndexObject, [&](int i) { positions.push_back(i); });
    ASSERT_EQ(readFiles(document, {QString::fromStdString(path)}).code, 0);

    GrModel* root = document.graphicsModel();
    ASSERT_EQ(root->childCount(), 1);
    GrObject* space = root->firstChild();
    EXPECT_EQ(space->type(), GrSpaceInstanceType);
    // The instance and the surface below it both carry the name Solid.
    EXPECT_EQ(space->name(), QStringLiteral("Solid"));
    ASSERT_EQ(space->childCount(), 1);
    GrObject* surface = space->firstChild();
    EXPECT_EQ(surface->type(), GrSurfaceType);
    EXPECT_EQ(surface->name(), QStringLiteral("Solid"));
    auto* surfaceObject = dynamic_cast<GrSurfaceObject*>(surface);
    ASSERT_NE(surfaceObject, nullptr);
    MbMesh* mesh = surfaceObject->createMesh(0.1);
    ASSERT_NE(mesh, nullptr);
    EXPECT_GT(mesh->GridsCount(), 0u);
    // createMesh hands over one reference, which the caller has to release.
    mesh->Release();
    // The count is the surface's, the progress the space instance's.
    ASSERT_FALSE(ranges.empty());
    // One object is counted, although the tree holds a space instance and a surface.
    EXPECT_EQ(ranges.back(), std::make_pair(0, 1));
    ASSERT_FALSE(positions.empty());
    EXPECT_EQ(positions.back(), 1);
}

} // namespace
