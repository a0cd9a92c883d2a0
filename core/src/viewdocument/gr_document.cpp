/*
 * Owns one model's object tree and runs its file operations, one at a time. readFile,
 * readFromMemory and saveFile only create and store a thread object; the caller fetches it with
 * GetLoaderOrWriterDocument, connects to it and starts it. A read first takes the section planes
 * out of the cutting tool, and finishReadFile has the representations rebuilt and the planes
 * registered again. Deletion maps graphic objects to the kernel items that hold them and removes
 * those from their assembly or from the model.
 */
#include "viewdocument/gr_document.h"

#include "viewdocument/gr_cuttingvisualmodel.h"

#include "services/gr_icons.h"
#include "services/gr_memoryrelease.h"
#include "services/gr_messageshower.h"
#include "services/if_infobar.h"
#include "services/vlog.h"
#include "viewdocument/gr_graphicsloader.h"
#include "viewdocument/gr_graphicswriter.h"
#include "viewdocument/gr_localeguard_p.h"
#include "viewdocument/gr_model.h"
#include "viewdocument/mb_comment3d.h"
#include "viewdocument/mb_sectionplane.h"
#include "zyn/assembly.h"
#include "zyn/model.h"

#include <QApplication>

#include <algorithm>
#include <exception>
#include <unordered_set>

namespace {

void registerTreeTypes()
{
    // Queued signals can carry only registered types, and the loader's signals with tree objects
    // may cross threads.
    qRegisterMetaType<GrObject*>("GrObject*");
    qRegisterMetaType<const GrObject*>("const GrObject*");
}
Q_CONSTRUCTOR_FUNCTION(registerTreeTypes)

MbAssembly* assemblyOf(const GrObject* object)
{
    MbItem* item = object ? object->mathItem() : nullptr;
    return item && item->IsA() == st_Assembly ? static_cast<MbAssembly*>(item) : nullptr;
}

bool isRoot(const GrObject* object)
{
    return object && !object->parent() && object->type() == GrModelType;
}

} // namespace

GrDocument::GrDocument(QObject* parent)
    : QObject(parent), m_graphicsModel(new GrModel), m_infoBar(new IfInfoBar),
      m_localeGuard(std::make_unique<GrLocaleGuard>())
{
    // Loaders build objects on their own threads, where no pixmap may be made.
    preloadObjectIcons();
}

GrDocument::~GrDocument()
{
    VLOG_HERE().level0(QStringLiteral("~GrDocument"));
    // No thread may outlive the tree it reads or fills.
    DeleteLoaderOrWriterDocument();
    delete m_cuttingModel;
    m_cuttingModel = nullptr;
    delete m_graphicsModel;
    m_graphicsModel = nullptr;
    m_localeGuard.reset();
    delete m_infoBar;
    m_infoBar = nullptr;
    // What the closed model held goes back to the system, not only to the heap.
    GrMemoryRelease::requestSoon();
}

void GrDocument::init()
{
    m_graphicsModel->setObserver(this);
}

void GrDocument::initCuttingModel(LYR::CuttingTool& tool)
{
    // A repeated call replaces the old presentation; the new one lists no planes until
    // registerModelPlanes runs.
    delete m_cuttingModel;
    m_cuttingModel = new GrCuttingVisualModel(tool, this);
}

bool GrDocument::isEmpty() const
{
    return !m_graphicsModel->model();
}

BaseGraphicsReaderWriter* GrDocument::GetLoaderOrWriterDocument() const
{
    // Both members are QPointers, so a thread object that has deleted itself reads as null here
    // without being reset.
    return m_loader ? m_loader.data() : m_writer.data();
}

bool GrDocument::readFile(const QStringList& fileNames)
{
    if (GetLoaderOrWriterDocument())
        return false;
    m_loader = new FileLoader(this, fileNames);
    initLoader();
    return true;
}

bool GrDocument::readFromMemory(const QByteArray& data, ZynViewer::EModelExchangeFormat format)
{
    if (GetLoaderOrWriterDocument())
        return false;
    m_loader = new MemoryLoader(this, data, format);
    initLoader();
    return true;
}

void GrDocument::initLoader()
{
    // The old planes stop cutting before the read begins; finishReadFile brings them back if it
    // fails.
    if (m_cuttingModel)
        m_cuttingModel->clear();
    auto* loader = static_cast<GraphicsLoader*>(m_loader.data());
    connect(loader, &BaseGraphicsReaderWriter::countObjects, this, &GrDocument::signalCountObjects);
    connect(loader, &BaseGraphicsReaderWriter::signalCurrentIndexObject, this,
            &GrDocument::signalCurrentIndexObject);
    connect(loader, &GraphicsLoader::signalAppendObject, this, &GrDocument::signalAppendObject);
    // Queued, so that the slot runs on the document's thread and not on the loader's.
    connect(loader, &GraphicsLoader::finishReadFile, this, &GrDocument::finishReadFile, Qt::QueuedConnection);
    connect(loader, &QThread::finished, loader, &QObject::deleteLater);
}

namespace {

int countComments(const MbItem* item)
{
    if (!item)
        return 0;
    if (dynamic_cast<const MbComment3D*>(item))
        return 1;
    if (const auto* assembly = dynamic_cast<const MbAssembly*>(item)) {
        // Nested assemblies are counted through: one holding two comments and an inner assembly
        // with a third gives 3.
        int count = 0;
        for (std::size_t i = 0; i < assembly->ItemsCount(); ++i)
            count += countComments(assembly->GetItem(i));
        return count;
    }
    return 0;
}

} // namespace

GrDocument::NativeOnlyContent GrDocument::nativeOnlyContent() const
{
    NativeOnlyContent content;
    const MbModel* model = m_graphicsModel ? m_graphicsModel->model() : nullptr;
    if (!model)
        return content;
    for (std::size_t i = 0; i < model->ItemsCount(); ++i)
        content.comments += countComments(model->GetItem(i));
    // Counted from the kernel model rather than the cutting tool, so planes the tool had no room
    // for are included.
    std::vector<MbAttribute*> planes;
    model->GetAttributes(planes, MbSectionPlane::kType, MbSectionPlane::kFamily);
    content.sectionPlanes = static_cast<int>(planes.size());
    return content;
}

bool GrDocument::keepsNativeOnlyContent(const QString& fileName)
{
    return ::FileExtension(fileName.toStdWString().c_str(), ZynViewer::CF_Native);
}

bool GrDocument::saveFile(const QString& fileName)
{
    // One file operation at a time: a second would race the first over the tree.
    if (fileName.isEmpty() || GetLoaderOrWriterDocument())
        return false;
    auto* writer = new GraphicsWriter(this);
    writer->setFileName(fileName.toStdWString());
    connect(writer, &QThread::finished, writer, &QObject::deleteLater);
    m_writer = writer;
    return true;
}

void GrDocument::DeleteLoaderOrWriterDocument()
{
    if (m_loader) {
        m_loader->breakOperation();
        m_loader->wait();
        m_loader = nullptr;
    }
    // The writer is not told to break off: this blocks until its thread has ended.
    if (m_writer) {
        m_writer->wait();
        m_writer = nullptr;
    }
}

void GrDocument::setModified(bool modified)
{
    // Setting the same state again is silent, so modificationChanged marks real transitions only.
    if (modified == m_modified)
        return;
    m_modified = modified;
    emit modificationChanged(modified);
}

void GrDocument::setModified()
{
    setModified(true);
}

void GrDocument::ChangedNameObject(const GrObject* object)
{
    emit signalChangedNameObject(object);
}

GrObject* GrDocument::kernelOwnerOf(GrObject* object)
{
    // Climbs until the parent is a container. With root, assembly A, part P in A and face F of P,
    // F gives P, P gives P and A gives A. The root has no parent, so the loop does not run and the
    // result is null.
    for (GrObject* o = object; o && o->parent(); o = o->parent()) {
        GrObject* parent = o->parent();
        if (isRoot(parent) || assemblyOf(parent))
            return o;
    }
    return nullptr;
}

std::vector<GrObject*> GrDocument::kernelOwners(const std::vector<GrObject*>& objects)
{
    // Listed objects with a listed ancestor drop out first: of a part and its face, only the part
    // counts.
    const std::unordered_set<const GrObject*> listed(objects.begin(), objects.end());
    auto hasAncestorIn = [](const GrObject* object, const std::unordered_set<const GrObject*>& set) {
        for (const GrObject* a = object->parent(); a; a = a->parent())
            if (set.count(a))
                return true;
        return false;
    };
    std::vector<GrObject*> owners;
    std::unordered_set<const GrObject*> seen;
    for (GrObject* object : objects) {
        if (!object || hasAncestorIn(object, listed))
            continue;
        GrObject* owner = kernelOwnerOf(object);
        // Two faces of one part both lead to that part; the set lets it in once, at the place of
        // the first.
        if (owner && seen.insert(owner).second)
            owners.push_back(owner);
    }
    // Removing an owner's item may release the kernel items below it: owners below another
    // owner go with it.
    owners.erase(std::remove_if(owners.begin(), owners.end(),
                                [&](const GrObject* owner) { return hasAncestorIn(owner, seen); }),
                 owners.end());
    return owners;
}

void GrDocument::deleteNodes(IUnitDeletion::WhatDelete kind, const std::vector<GrObject*>& objects)
{
    if (kind != DeleteDocumentItems)
        return;
    MbModel* model = m_graphicsModel->model();
    // Containers and items are taken before anything is released.
    struct Removal {
        MbAssembly* assembly;
        MbItem* item;
    };
    std::vector<Removal> removals;
    for (GrObject* owner : kernelOwners(objects)) {
        MbItem* item = owner->mathItem();
        // Skips owners without a kernel item and those outside this document's tree.
        if (!item || !m_graphicsModel->isSelfOrAncestorOf(owner))
            continue;
        // A null assembly means that the item lies directly in the model.
        removals.push_back({assemblyOf(owner->parent()), item});
    }
    // Works on kernel pointers alone. Since kernelOwners left out owners below other owners,
    // deleting one item does not take away the container of a later one.
    for (const Removal& removal : removals) {
        if (removal.assembly)
            removal.assembly->DeleteItem(removal.item);
        else if (model)
            model->DeleteItem(removal.item);
    }
}

void GrDocument::deleteAllNodes(IUnitDeletion::WhatDelete kind)
{
    if (kind == DeleteDocumentItems)
        m_graphicsModel->deleteAll();
}

void GrDocument::finishReadFile(bool isGoodRead)
{
    try {
        // Emitted after a failed read too. Exceptions from connected slots are caught below, as
        // they must not escape into Qt's event loop.
        emit rebuildAllReps(m_graphicsModel);
        // On success the cutting model registers the planes itself, through its connection to
        // loadedModel. A failed read emits no such signal, hence the explicit call.
        if (isGoodRead)
            emit loadedModel(true);
        else if (m_cuttingModel)
            m_cuttingModel->registerModelPlanes(); // the model held before the read cuts again
    } catch (const std::exception& e) {
        VLOG_HERE().level4(QStringLiteral("finishReadFile: %1").arg(QString::fromUtf8(e.what())));
    } catch (...) {
        VLOG_HERE().level4(QStringLiteral("finishReadFile: unknown exception"));
    }
}

void GrDocument::finishSaveFile(QString fileName, bool isGoodWrite)
{
    try {
        // Forgotten first, on success and failure alike, so that a slot of
        // finishReadOrWriteDocument can already begin another file operation. A failed write emits
        // no signal and only shows the warning.
        m_writer = nullptr;
        if (isGoodWrite) {
            emit finishReadOrWriteDocument();
            return;
        }
        MessageShower::show(MT_Warning, QApplication::activeWindow(), tr("ZynViewer").toStdWString(),
                            tr("Cannot write file %1.").arg(fileName).toStdWString(), {MB_Ok});
    } catch (const std::exception& e) {
        VLOG_HERE().level4(QStringLiteral("finishSaveFile: %1").arg(QString::fromUtf8(e.what())));
    } catch (...) {
        VLOG_HERE().level4(QStringLiteral("finishSaveFile: unknown exception"));
    }
}
