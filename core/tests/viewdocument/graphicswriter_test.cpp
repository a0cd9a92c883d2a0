/*
 * Saves documents through the writer thread that a GrDocument makes, then checks the reported
 * code, the file on disk and the process-wide default version. A typical test fills a model, asks
 * saveFile for a writer, starts it and drops it with DeleteLoaderOrWriterDocument. The dropped
 * thread object goes away through a deferred delete, so the events are pumped by hand before the
 * test goes on. The default version and descriptor 2 are shared by the whole process, so a test
 * that changes one puts it back at its end.
 */
#include "viewdocument/gr_graphicswriter.h"

#include "viewdocument/gr_document.h"
#include "viewdocument/gr_model.h"
#include "viewdocument/mb_comment3d.h"

#include "zyn/exchange.h"
#include "zyn/mesh.h"
#include "zyn/model.h"
#include "zyn/stream.h"

#include <QFile>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <thread>

namespace {

// Finished threads delete themselves through the event loop.
void deleteFinishedThreads()
{
    QCoreApplication::sendPostedEvents(); // the queued calls of deleteLater
    // No event loop runs here, so deferred deletes must be asked for by their type. This pass
    // comes second because the first one may post them.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Runs the document's writer to its end on this thread's watch; answers the reported code.
int save(GrDocument& document, const QString& file)
{
    // Negative results come from this helper, not from the writer: -1 when no writer was made, -2
    // when the finish signal did not come exactly once.
    if (!document.saveFile(file))
        return -1;
    BaseGraphicsReaderWriter* writer = document.GetLoaderOrWriterDocument();
    EXPECT_FALSE(writer->isReader());
    // The spies must be connected before start, or an early signal would be missed.
    QSignalSpy started(writer, &BaseGraphicsReaderWriter::startFileOperation);
    QSignalSpy finished(writer, &BaseGraphicsReaderWriter::finishFileOperation);
    writer->start(QThread::LowPriority);
    // After wait the thread emits nothing more, so the counts read below are final.
    writer->wait();
    document.DeleteLoaderOrWriterDocument();
    deleteFinishedThreads();
    EXPECT_EQ(started.count(), 1);
    if (finished.count() != 1)
        return -2;
    // The spy holds copies of the arguments, so they can be read although the writer has been
    // dropped. Their order is file name, writer flag, result code.
    EXPECT_EQ(finished.at(0).at(0).toString(), file);
    EXPECT_TRUE(finished.at(0).at(1).toBool()) << "a writer";
    return finished.at(0).at(2).toInt();
}

// Item 0 is a hidden, coloured mesh without triangles and item 1 is a comment. Tests rely on this
// order and on there being exactly one comment.
void fill(GrDocument& document)
{
    auto* model = new MbModel();
    auto* mesh = new MbMesh();
    mesh->SetVisible(false);
    mesh->SetColor(0x123456);
    model->AddItem(*mesh);
    auto* comment = new MbComment3D(MbCartPoint3D(1, 2, 3), MbCartPoint3D(4, 5, 6), L"Зазор");
    comment->SetUser(L"ivan");
    model->AddItem(*comment);
    document.graphicsModel()->setModel(model);
}

// Opening the reader is enough to learn the version; no item is read. A file that cannot be opened
// gives 0, which never equals the version the tests expect.
VERSION fileVersion(const QString& file)
{
    auto buffer = createiobuf(file.toStdWString());
    reader_ex in(*buffer);
    return in.good() ? in.MathVersion() : 0;
}

TEST(GraphicsWriterTest, SavesTheModelWithTheFixedVersionAndRestoresTheDefault)
{
    QTemporaryDir dir;
    const QString file = dir.path() + QStringLiteral("/saved.zyn");
    GrDocument document;
    fill(document);
    const VersionContainer before = VersionContainer::GetDefaultVersion();
    // This default differs from the 0x12000010 expected in the file, so the checks tell a fixed
    // version from one taken from the default, and show that the default survives the save.
    VersionContainer::SetDefaultVersion(VersionContainer(0x11000000));

    EXPECT_EQ(save(document, file), 0);
    EXPECT_TRUE(VersionContainer::GetDefaultVersion() == VersionContainer(0x11000000));
    EXPECT_EQ(fileVersion(file), 0x12000010u);
    EXPECT_TRUE(document.GetLoaderOrWriterDocument() == nullptr);

    SPtr<MbModel> read(new MbModel());
    ASSERT_EQ(zyn::ImportFromFile(*read, file.toStdWString()), cnv_Success);
    const MbModel* saved = document.graphicsModel()->model();
    // Equal counts are required before the loop, which indexes both models with the same i.
    ASSERT_EQ(read->ItemsCount(), saved->ItemsCount());
    for (std::size_t i = 0; i < saved->ItemsCount(); ++i) {
        EXPECT_EQ(read->GetItem(i)->IsA(), saved->GetItem(i)->IsA());
        EXPECT_EQ(read->GetItem(i)->GetItemName(), saved->GetItem(i)->GetItemName());
        EXPECT_EQ(read->GetItem(i)->IsVisible(), saved->GetItem(i)->IsVisible());
        EXPECT_EQ(read->GetItem(i)->GetColor(), saved->GetItem(i)->GetColor());
    }
    // Tolerance 0.0 asks for the comment's points to come back exactly.
    EXPECT_TRUE(read->GetItem(1)->IsSame(*saved->GetItem(1), 0.0)) << "the comment";
    VersionContainer::SetDefaultVersion(before);
}

TEST(GraphicsWriterTest, FailuresReportOneAndRestoreTheDefault)
{
    QTemporaryDir dir;
    const VersionContainer before = VersionContainer::GetDefaultVersion();
    // This document gets no model, so its writer starts but has nothing to save.
    GrDocument empty;
    EXPECT_EQ(save(empty, dir.path() + QStringLiteral("/empty.zyn")), 1);
    EXPECT_FALSE(QFile::exists(dir.path() + QStringLiteral("/empty.zyn"))) << "nothing written";

    GrDocument document;
    fill(document);
    // A missing folder and an unknown extension are found by the running writer, so both end with
    // code 1. The empty name below is refused earlier, by saveFile itself.
    EXPECT_EQ(save(document, dir.path() + QStringLiteral("/missing/folder/x.zyn")), 1);
    EXPECT_EQ(save(document, dir.path() + QStringLiteral("/x.unknown")), 1);
    EXPECT_TRUE(VersionContainer::GetDefaultVersion() == before);
    EXPECT_FALSE(document.saveFile(QString())) << "an empty name makes nothing";
    EXPECT_TRUE(document.GetLoaderOrWriterDocument() == nullptr);
}

TEST(GraphicsWriterTest, ASecondOperationIsRefusedWhileOneExists)
{
    QTemporaryDir dir;
    GrDocument document;
    fill(document);
    ASSERT_TRUE(document.saveFile(dir.path() + QStringLiteral("/a.zyn")));
    BaseGraphicsReaderWriter* first = document.GetLoaderOrWriterDocument();
    // The first writer has not been started yet: its existence alone blocks another operation, and
    // the refusal must leave it in place.
    EXPECT_FALSE(document.saveFile(dir.path() + QStringLiteral("/b.zyn")));
    EXPECT_EQ(document.GetLoaderOrWriterDocument(), first);
    // Unlike in save, nothing waits here between start and the drop. The pointer must not be used
    // after the events are pumped.
    first->start();
    document.DeleteLoaderOrWriterDocument();
    deleteFinishedThreads();
    EXPECT_TRUE(document.saveFile(dir.path() + QStringLiteral("/b.zyn")));
    // The document's end waits for its writer.
    document.GetLoaderOrWriterDocument()->start();
}

TEST(GraphicsWriterTest, ConcurrentSavesLeaveTheDefaultAsItWas)
{
    QTemporaryDir dir;
    const VersionContainer before = VersionContainer::GetDefaultVersion();
    GrDocument first;
    GrDocument second;
    fill(first);
    fill(second);
    // The danger is an interleaving: if one writer remembered the other's temporary version as the
    // default, it would put that back last. Threads overlap differently from run to run, hence
    // several rounds.
    for (int round = 0; round < 5; ++round) {
        ASSERT_TRUE(first.saveFile(dir.path() + QStringLiteral("/1.zyn")));
        ASSERT_TRUE(second.saveFile(dir.path() + QStringLiteral("/2.zyn")));
        // Both writers are started before either is dropped, so that the two saves can overlap.
        first.GetLoaderOrWriterDocument()->start();
        second.GetLoaderOrWriterDocument()->start();
        first.DeleteLoaderOrWriterDocument();
        second.DeleteLoaderOrWriterDocument();
        deleteFinishedThreads();
        EXPECT_TRUE(VersionContainer::GetDefaultVersion() == before) << "round " << round;
    }
    EXPECT_EQ(fileVersion(dir.path() + QStringLiteral("/2.zyn")), 0x12000010u);
}

TEST(GraphicsWriterTest, TheBusyCursorLastsAsLongAsTheWriter)
{
    // A writer left over from an earlier test could still hold the cursor, so pending deletes are
    // carried out first.
    deleteFinishedThreads();
    ASSERT_EQ(QGuiApplication::overrideCursor(), nullptr);
    GrDocument document;
    // The writer is never started, so the cursor has to come from its creation and not from its
    // run.
    ASSERT_TRUE(document.saveFile(QStringLiteral("/tmp/never-started.zyn")));
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::BusyCursor);
    // Deleted directly, not through the document, whose own end must then cope with a writer
    // already gone.
    delete document.GetLoaderOrWriterDocument();
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

} // namespace

// A host saves through the document without a question: a foreign format is written, and the log
// says what it could not keep.
TEST(GraphicsWriterTest, AForeignFormatIsWrittenAndTheLogNamesWhatItDropped)
{
    QTemporaryDir dir;
    const QString file = dir.path() + QStringLiteral("/saved.stl");
    const QString errors = dir.path() + QStringLiteral("/stderr.txt");
    GrDocument document;
    fill(document);
    // Text buffered so far must go to the old stderr, not into the captured file.
    std::fflush(stderr);
    // The copy keeps the original stderr for restoring. Swapping descriptor 2 itself also catches
    // what the writer's thread prints.
    const int saved = ::dup(2);
    const int redirected = ::open(errors.toLocal8Bit().constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(redirected, 0);
    ::dup2(redirected, 2);
    const int code = save(document, file);
    // Flushed while descriptor 2 still leads to the file; later the text would land in the
    // restored stderr.
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    ::close(redirected);
    (void)code; // a mesh without triangles may or may not make a file; the log line comes first
    QFile log(errors);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(log.readAll());
    // The numbers follow from fill: one comment and no section plane.
    EXPECT_TRUE(text.contains(QStringLiteral("1 comment(s) and 0 section plane(s) are not written")))
        << text.toStdString();
    EXPECT_EQ(document.nativeOnlyContent().comments, 1) << "the document keeps its comment";
}
