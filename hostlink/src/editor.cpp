/*
 * Carries out a host's calls on one control's model and turns the document's and scene's signals
 * into signals for that host. A read or write begins in the document, which makes an operation
 * object; startOperation() connects and starts it, and finishFileOperation() later receives its
 * result through the event loop. The end of a read is announced once its result code and a rebuild
 * have both come in, and raiseFinishedReads() does the pairing. The counters behind this have no
 * lock, so the slots must run on the editor's thread. Objects are named by decimal id text, which
 * objectIdFromText() checks before a lookup.
 */
#include "editor.h"

#include "guard.h"

#include "services/vlog.h"
#include "viewdocument/gr_basegraphicsreaderwriter.h"
#include "viewdocument/gr_document.h"
#include "viewdocument/gr_object.h"
#include "vieweditor/gr_editordocument.h"
#include "viewscene/gr_scene.h"

#include "corelib/kernel/lyr_color.h"
#include "rendering/lyr_material.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFileInfo>
#include <QPointer>
#include <QThread>

#include <set>
#include <vector>

namespace Ax {

namespace {

// The text for a null object is the largest 32-bit unsigned number, so an object without a parent
// is announced with parent "4294967295". objectIdFromText() accepts that text as a number like any
// other.
QString idText(const GrObject* object)
{
    return object ? QString::number(object->id()) : QStringLiteral("4294967295");
}

// Why a host's file name cannot be saved to, or empty when it can. The writer takes the name as a
// C string: a NUL would cut it to a file the host never named, and unpaired surrogates would be
// replaced. A folder that is missing or closed to writing would fail only later, on the writer's
// thread, where the host no longer hears of it.
QString unsavableReason(const QString& fileName)
{
    if (fileName.isEmpty())
        return QStringLiteral("the file name is empty");
    if (fileName.contains(QChar(0)))
        return QStringLiteral("the file name holds a NUL character");
    // Two round trips, because a 16-bit wchar_t carries an unpaired surrogate through unchanged.
    // The UTF-8 conversion replaces it, so the text that comes back differs and the name is
    // refused.
    if (QString::fromStdWString(fileName.toStdWString()) != fileName || QString::fromUtf8(fileName.toUtf8()) != fileName)
        return QStringLiteral("the file name is not valid text");
    const QFileInfo file(fileName);
    if (file.isDir())
        return QStringLiteral("%1 is a folder").arg(fileName);
    const QFileInfo folder(file.absolutePath());
    // An existing file must itself be writable, while a new one needs a writable folder. A
    // read-only file is therefore refused even where its folder would accept new files.
    if (!folder.isDir() || (file.exists() ? !file.isWritable() : !folder.isWritable()))
        return QStringLiteral("%1 cannot be written").arg(fileName);
    return {};
}

bool inByteRange(int value)
{
    return value >= 0 && value <= 255;
}

} // namespace

// Leaves id untouched when the text is empty or holds anything but the digits 0 to 9.
bool objectIdFromText(const QString& text, unsigned int& id)
{
    if (text.isEmpty())
        return false;
    // toUInt() alone would also take a sign or surrounding spaces, such as "+7" or " 7 ". Leading
    // zeros still pass, so "007" and "7" name the same object.
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    bool ok = false;
    // Digits alone can still overflow: "4294967295" fits, while "4294967296" makes ok false and
    // sets id to 0.
    id = text.toUInt(&ok, 10);
    return ok;
}

Editor::Editor(EditorDocument* editor, QObject* parent) : QObject(parent), m_editor(editor)
{
    m_deleteManager = new DeleteManager(editor);
    GrDocument* document = editor ? editor->getDocument() : nullptr;
    GrGraphicsScene* scene = editor ? editor->scene() : nullptr;
    m_deleteManager->registrate(IUnitDeletion::DeleteSceneSegments, scene);
    m_deleteManager->registrate(IUnitDeletion::DeleteDocumentItems, document);
    m_deleteManager->registrate(IUnitDeletion::DeleteTreeItems, scene);
    if (document) {
        // Queued, so finishModelLoading() runs from the event loop after the document's emit has
        // returned, and a read's end is not announced in the middle of the document's own work.
        connect(document, &GrDocument::rebuildAllReps, this, &Editor::finishModelLoading, Qt::QueuedConnection);
        connect(document, &GrDocument::signalAppendObject, this, &Editor::appendObject);
    }
    if (scene) {
        // Passed straight on to the host. The control's init() connects the document's counts to
        // these same scene signals, so progress from the document arrives here as well.
        connect(scene, &GrGraphicsScene::signalCountObjects, this, &Editor::signalCountObjects);
        connect(scene, &GrGraphicsScene::signalCurrentIndexObject, this, &Editor::signalCurrentIndexObject);
    }
}

Editor::~Editor()
{
    // The delete manager is the one thing owned here by plain pointer; the editor document, its
    // scene and its document are only borrowed.
    delete m_deleteManager;
}

Editor::ObjectType Editor::objectType(int grObjectType)
{
    switch (grObjectType) {
    case GrModelType:
        return ot_model;
    case GrAssemblyType:
        return ot_assembly;
    case GrInstanceType:
        return ot_instance;
    case GrSolidType:
        return ot_solid;
    case GrMeshType:
        return ot_mesh;
    case GrComment3DType:
        return ot_comment;
    // A kind without a case reaches the host as ot_unknown, so a new kind needs both an enumerator
    // and a case here.
    default:
        return ot_unknown;
    }
}

int Editor::exchangeFormat(int openType)
{
    // The result is later cast to the document's own format type, so the numbers pass through
    // unchanged: 4 stays 4, while 7, -1 and 99 all give 7, the native format.
    return openType >= opt_ACIS && openType <= opt_VRML ? openType : int(opt_Zyn);
}

bool Editor::startOperation()
{
    GrDocument* document = m_editor ? m_editor->getDocument() : nullptr;
    BaseGraphicsReaderWriter* operation = document ? document->GetLoaderOrWriterDocument() : nullptr;
    // Call this right after the document has accepted a read or write. An operation that already
    // runs or has finished is not connected a second time, which would report its end twice.
    if (!operation || operation->isRunning() || operation->isFinished())
        return false;
    // Connected before the start so that a quick finish is not missed. Queued, because the slot
    // asks the document to delete the very operation that emitted the signal.
    connect(operation, &BaseGraphicsReaderWriter::finishFileOperation, this, &Editor::finishFileOperation,
            Qt::QueuedConnection);
    operation->start(QThread::LowPriority);
    return true;
}

void Editor::openFiles(const QStringList& fileNames, bool clear)
{
    VLOG_HERE().trace(QString());
    try {
        // Clearing comes before the names are checked, so an empty list with clear set empties the
        // model and starts no read.
        if (clear)
            clearModel();
        if (fileNames.isEmpty()) {
            VLOG_HERE().info(QStringLiteral("FileNames are empty"));
            return;
        }
        // A null string is told apart from an empty one just for the log; either way nothing is
        // read.
        if (fileNames.first().isNull()) {
            VLOG_HERE().info(QStringLiteral("Delphi trick with empty string"));
            return;
        }
        // One empty name refuses the whole list, so a host does not get part of what it asked for.
        for (const QString& name : fileNames) {
            if (name.isEmpty()) {
                VLOG_HERE().info(QStringLiteral("Array file names have empty value string"));
                return;
            }
        }
        GrDocument* document = m_editor ? m_editor->getDocument() : nullptr;
        if (!document || !document->readFile(fileNames)) {
            VLOG_HERE().info(QStringLiteral("A read or write of the model is running"));
            return;
        }
        // The whole list is one read: one count, one begin signal and later one end signal. The
        // count goes up before the signal, so a handler that calls deleteObject() already finds
        // the read running.
        if (startOperation()) {
            ++m_readsRunning;
            emit signalBeginModelLoading();
        }
    } catch (const std::exception& e) {
        VLOG_HERE().error(QString::fromUtf8(e.what()));
    } catch (...) {
        VLOG_HERE().error(QStringLiteral("unknown exception"));
    }
}

void Editor::openFromMemory(const QByteArray& bytes, Ax::Editor::OpenType type, bool clear)
{
    VLOG_HERE().trace(QString());
    try {
        // As in openFiles(), the model is cleared before it is known whether the new read can
        // start.
        if (clear)
            clearModel();
        GrDocument* document = m_editor ? m_editor->getDocument() : nullptr;
        const auto format = static_cast<ZynViewer::EModelExchangeFormat>(exchangeFormat(type));
        if (!document || !document->readFromMemory(bytes, format)) {
            VLOG_HERE().info(QStringLiteral("A read or write of the model is running"));
            return;
        }
        if (startOperation()) {
            ++m_readsRunning;
            emit signalBeginModelLoading();
        }
    } catch (const std::exception& e) {
        VLOG_HERE().error(QString::fromUtf8(e.what()));
    } catch (...) {
        VLOG_HERE().error(QStringLiteral("unknown exception"));
    }
}

bool Editor::saveAsFile(const QString& fileName)
{
    VLOG_HERE().trace(QString());
    try {
        const QString why = unsavableReason(fileName);
        if (!why.isEmpty()) {
            VLOG_HERE().info(QStringLiteral("The model is not saved: %1").arg(why));
            return false;
        }
        GrDocument* document = m_editor ? m_editor->getDocument() : nullptr;
        if (!document || !document->saveFile(fileName)) {
            VLOG_HERE().info(QStringLiteral("A read or write of the model is running"));
            return false;
        }
        // True means the write has started, not that it succeeded. Writes are not counted in
        // m_readsRunning and raise no begin or end signal; a later failure is logged in
        // finishFileOperation().
        return startOperation();
    } catch (const std::exception& e) {
        VLOG_HERE().error(QString::fromUtf8(e.what()));
    } catch (...) {
        VLOG_HERE().error(QStringLiteral("unknown exception"));
    }
    return false;
}

void Editor::clearModel()
{
    VLOG_HERE().trace(QString());
    try {
        GrDocument* document = m_editor ? m_editor->getDocument() : nullptr;
        if (BaseGraphicsReaderWriter* operation = document ? document->GetLoaderOrWriterDocument() : nullptr) {
            // Only an unfinished write stops the clearing, and signalModelCleared is not emitted
            // then. A finished write that is still held by the document goes on to be removed
            // below.
            if (!operation->isReader() && !operation->isFinished()) {
                // Waiting for a write would hold the host for as long as the write takes.
                VLOG_HERE().info(QStringLiteral("The model is being written: it is not cleared"));
                return;
            }
            // The running read builds the tree that is about to go: stop it, wait for it, and let
            // what it already posted about its objects arrive while they still exist (through the
            // loader, which outlives the wait until its deferred deletion, to the document).
            const QPointer<BaseGraphicsReaderWriter> loader(operation);
            document->DeleteLoaderOrWriterDocument();
            // Limited to queued slot calls, so the loader's deferred deletion is not carried out
            // here. Calls queued for this editor are not delivered either: they arrive later and
            // settle the read counters as usual.
            if (loader)
                QCoreApplication::sendPostedEvents(loader, QEvent::MetaCall);
            QCoreApplication::sendPostedEvents(document, QEvent::MetaCall);
        }
        m_deleteManager->deleteAllNodes();
        emit signalModelCleared();
    } catch (const std::exception& e) {
        VLOG_HERE().error(QString::fromUtf8(e.what()));
    } catch (...) {
        VLOG_HERE().error(QStringLiteral("unknown exception"));
    }
}

void Editor::breakReadWrite()
{
    VLOG_HERE().trace(QString());
    // The counters are left alone here; they change when the finish slots run.
    guarded(Q_FUNC_INFO, [&] {
        if (GrGraphicsScene* scene = m_editor ? m_editor->scene() : nullptr)
            scene->breakReadWrite();
    });
}

bool Editor::getObjectColour(const QString& objId, int& alpha, int& red, int& green, int& blue)
{
    try {
        unsigned int id = 0;
        if (!m_editor || !objectIdFromText(objId, id))
            return false;
        const std::set<LYR::Material*> materials = m_editor->objectMaterialById(id);
        // An object has one colour to report only if it has exactly one material. With none or
        // several the answer is false and the four outputs keep their values.
        if (materials.size() != 1 || !*materials.begin())
            return false;
        const LYR::Color colour = (*materials.begin())->GetDiffuse();
        alpha = colour.GetAlpha();
        red = colour.GetRed();
        green = colour.GetGreen();
        blue = colour.GetBlue();
        return true;
    } catch (const std::exception& e) {
        VLOG_HERE().error(QString::fromUtf8(e.what()));
        return false;
    } catch (...) {
        VLOG_HERE().error(QStringLiteral("unknown exception"));
        return false;
    }
}

void Editor::setObjectColour(const QString& objId, int alpha, int red, int green, int blue)
{
    try {
        // All four components are checked before anything changes, so one bad value leaves the
        // whole colour as it was.
        if (!inByteRange(alpha) || !inByteRange(red) || !inByteRange(green) || !inByteRange(blue)) {
            VLOG_HERE().info(QStringLiteral("Colour components out of 0 to 255: %1, %2, %3, %4")
                                 .arg(alpha)
                                 .arg(red)
                                 .arg(green)
                                 .arg(blue));
            return;
        }
        unsigned int id = 0;
        if (!m_editor || !objectIdFromText(objId, id))
            return;
        const std::set<LYR::Material*> materials = m_editor->objectMaterialById(id);
        if (materials.size() != 1 || !*materials.begin())
            return;
        LYR::Material* material = *materials.begin();
        // The host's order is alpha first, while this constructor takes alpha last.
        const LYR::Color colour(red, green, blue, alpha);
        material->SetDiffuse(colour);
        // Opacity is set along with the colour's alpha so the two agree: 255 gives 1.0, 128 about
        // 0.502 and 0 gives 0.0. The divisor is floating point because integer division would give
        // 0 for every alpha below 255.
        material->SetOpacity(alpha / 255.0);
        repaint();
    } catch (const std::exception& e) {
        VLOG_HERE().error(QString::fromUtf8(e.what()));
    } catch (...) {
        VLOG_HERE().error(QStringLiteral("unknown exception"));
    }
}

bool Editor::isObjectVisible(const QString& objId)
{
    // Text that is not an id, or a missing editor, answers true; false as the fallback is the
    // answer when the lookup throws.
    return guarded(Q_FUNC_INFO, false, [&]() -> bool {
        unsigned int id = 0;
        if (!m_editor || !objectIdFromText(objId, id))
            return true;
        return m_editor->isObjectVisible(id);
    });
}

void Editor::setObjectVisible(const QString& objId, bool visible)
{
    VLOG_HERE().trace(QString());
    try {
        unsigned int id = 0;
        if (!m_editor || !objectIdFromText(objId, id))
            return;
        m_editor->setObjectVisible(id, visible);
        repaint();
    } catch (const std::exception& e) {
        VLOG_HERE().error(QString::fromUtf8(e.what()));
    } catch (...) {
        VLOG_HERE().error(QStringLiteral("unknown exception"));
    }
}

void Editor::deleteObject(const QStringList& id)
{
    VLOG_HERE().trace(QString());
    try {
        if (!m_editor)
            return;
        if (m_readsRunning > 0) {
            // The read's queued notifications still name its objects: a deleted one would be
            // read after it is freed.
            VLOG_HERE().info(QStringLiteral("Objects are not deleted while a read is running"));
            return;
        }
        std::vector<GrObject*> objects;
        // The set drops repeats while the vector keeps the host's order: "7", "7" and "007" leave
        // one object. Texts that are not ids, and ids without an object, are skipped and the rest
        // still go.
        std::set<GrObject*> seen;
        for (const QString& text : id) {
            unsigned int number = 0;
            if (!objectIdFromText(text, number))
                continue;
            GrObject* object = m_editor->findObjectById(number);
            if (object && seen.insert(object).second)
                objects.push_back(object);
        }
        // An object whose ancestor is listed goes with that ancestor.
        std::vector<GrObject*> roots;
        // If A holds B and B holds C, and the host lists C and A, the walk up from C passes B and
        // finds A, so only A is kept. Passing both would name C again after it went with A.
        for (GrObject* object : objects) {
            bool ancestorListed = false;
            for (GrObject* up = object->parent(); up && !ancestorListed; up = up->parent())
                ancestorListed = seen.count(up) != 0;
            if (!ancestorListed)
                roots.push_back(object);
        }
        if (!roots.empty())
            m_deleteManager->deleteNodes(roots, true);
        repaint();
    } catch (const std::exception& e) {
        VLOG_HERE().error(QString::fromUtf8(e.what()));
    } catch (...) {
        VLOG_HERE().error(QStringLiteral("unknown exception"));
    }
}

void Editor::finishFileOperation(const QString& fileName, bool bWriter, int error)
{
    try {
        GrDocument* document = m_editor ? m_editor->getDocument() : nullptr;
        // Only the operation that reported: a read started after a cancelled one is not waited for.
        if (document && document->GetLoaderOrWriterDocument() == sender())
            document->DeleteLoaderOrWriterDocument();
        // A write ends here: it has no rebuild to wait for, and its failure goes to the log rather
        // than to the host.
        if (bWriter) {
            if (error != 0)
                VLOG_HERE().warning(QStringLiteral("Writing %1 failed with code %2").arg(fileName).arg(error));
            return;
        }
        // Holds no more codes than there are reads running, so a surplus one cannot be taken for
        // the result of a later read.
        if (static_cast<int>(m_readCodes.size()) < m_readsRunning)
            m_readCodes.push_back(error);
        raiseFinishedReads();
    } catch (const std::exception& e) {
        VLOG_HERE().error(QString::fromUtf8(e.what()));
    } catch (...) {
        VLOG_HERE().error(QStringLiteral("unknown exception"));
    }
}

void Editor::appendObject(GrObject* pObject, GrObject* pParent)
{
    guarded(Q_FUNC_INFO, [&] {
        if (!pObject)
            return;
        // A null parent is sent as the text "4294967295". The guard keeps an exception from
        // travelling back into the document's emit.
        emit signalAppendObject(idText(pObject), idText(pParent), pObject->name(), objectType(pObject->type()));
    });
}

void Editor::finishModelLoading(GrObject*)
{
    try {
        if (GrGraphicsScene* scene = m_editor ? m_editor->scene() : nullptr)
            scene->UpdateWindow(true);
        // A rebuild can also come without a read. With m_readsRunning at 0 it still updates the
        // window but is not counted, otherwise the next read would seem finished before its own
        // rebuild.
        if (m_rebuilds < m_readsRunning)
            ++m_rebuilds;
        raiseFinishedReads();
    } catch (const std::exception& e) {
        VLOG_HERE().error(QString::fromUtf8(e.what()));
    } catch (...) {
        VLOG_HERE().error(QStringLiteral("unknown exception"));
    }
}

void Editor::raiseFinishedReads()
{
    // Pairs codes with rebuilds, oldest code first. With two reads running, codes 0 and 5 and one
    // rebuild, it announces 0 and keeps 5 until the second rebuild comes.
    while (!m_readCodes.empty() && m_rebuilds > 0) {
        const int code = m_readCodes.front();
        m_readCodes.pop_front();
        --m_rebuilds;
        --m_readsRunning;
        // Emitted after the counters are settled, since a handler may open another model or delete
        // objects at once, and deleteObject() refuses while m_readsRunning is above 0.
        emit signalEndModelLoading(static_cast<unsigned int>(code));
    }
}

void Editor::repaint()
{
    if (GrGraphicsScene* scene = m_editor ? m_editor->scene() : nullptr)
        scene->update();
}

} // namespace Ax
