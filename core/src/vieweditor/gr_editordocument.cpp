/*
 * Ties one view and its document to the selection, deletion, addition and visibility of objects.
 * EditorDocument creates the managers and registers the scene and the document with them as units,
 * which are called in the order of their kinds. Deletion lets the units drop the objects before
 * the tree frees them; addition changes the kernel model first, then builds the graphics, then
 * tells the units. Deleting, adding and the edits by id first check that no reader or writer is
 * still running on the document. Visibility is set on the objects and copied from there to the
 * scene segments.
 */
#include "vieweditor/gr_editordocument.h"

#include "services/vlog.h"
#include "viewdocument/gr_basegraphicsreaderwriter.h"
#include "viewdocument/gr_document.h"
#include "viewdocument/gr_graphicsloader.h"
#include "viewdocument/gr_model.h"
#include "viewdocument/gr_objectbuilder.h"
#include "vieweditor/gr_objectmapper.h"
#include "vieweditor/gr_selectmanager.h"
#include "viewscene/gr_graphicsview.h"
#include "viewscene/gr_scene.h"
#include "viewscene/gr_scenecontainers.h"

#include "corelib/nodes/lyr_scenesegment.h"
#include "rendering/lyr_material.h"
#include "rendering/lyr_scenecontent.h"

#include "zyn/assembly.h"
#include "zyn/codes.h"
#include "zyn/model.h"
#include "zyn/naming.h"

#include <QAbstractScrollArea>

#include <algorithm>
#include <unordered_set>

namespace {

// Both tests matter: a model-type object that has a parent is not the root, and neither is a
// parentless object of another type.
bool isDocumentRoot(const GrObject* object)
{
    return object && !object->parent() && object->type() == GrModelType;
}

// The kernel type is checked before the static cast; an object without a kernel item, or a null
// object, gives null.
MbAssembly* assemblyOf(const GrObject* object)
{
    MbItem* item = object ? object->mathItem() : nullptr;
    return item && item->IsA() == st_Assembly ? static_cast<MbAssembly*>(item) : nullptr;
}

void markModified(GrDocument* document)
{
    if (document)
        document->setModified(true);
}

} // namespace

// ---- DeleteManager -----------------------------------------------------------------------

DeleteManager::DeleteManager(EditorDocument* editor) : m_editor(editor) {}

void DeleteManager::registrate(IUnitDeletion::WhatDelete kind, IUnitDeletion* unit)
{
    m_units[kind] = unit;
}

// Works in two passes: the first replaces each object by its owner and drops repeats, the second
// drops owners that lie below another listed owner. If the first pass yields B and then its parent
// A, only A is left.
std::vector<GrObject*> DeleteManager::deletionList(const std::vector<GrObject*>& objects)
{
    std::vector<GrObject*> owners;
    std::unordered_set<const GrObject*> seen;
    for (GrObject* object : objects) {
        if (!object)
            continue;
        if (isDocumentRoot(object)) {
            VLOG_HERE().level2(QStringLiteral("The model root is not deleted"));
            continue;
        }
        // Scene, kernel model and tree must lose the same object: the one the kernel holds.
        GrObject* owner = object->parent() ? GrDocument::kernelOwnerOf(object) : nullptr;
        // An object without a parent, or one for which no kernel owner is found, stands for
        // itself.
        if (!owner)
            owner = object;
        // Several objects can share one owner; the set lets it in once, while the vector keeps the
        // order of first appearance.
        if (seen.insert(owner).second)
            owners.push_back(owner);
    }
    // Deleting an object deletes its descendants: a listed descendant would go twice.
    auto hasListedAncestor = [&seen](const GrObject* object) {
        // The walk starts at the parent, so an object never counts as its own ancestor. The set
        // still holds owners that are being removed, so with A above B above C all listed, both B
        // and C go.
        for (const GrObject* a = object->parent(); a; a = a->parent())
            if (seen.count(a))
                return true;
        return false;
    };
    owners.erase(std::remove_if(owners.begin(), owners.end(), hasListedAncestor), owners.end());
    return owners;
}

// Without an editor neither the busy check nor the modified mark applies.
void DeleteManager::deleteNodes(const std::vector<GrObject*>& objects, bool modify)
{
    if (m_editor && !m_editor->checkEditable("deleteNodes"))
        return;
    const std::vector<GrObject*> list = deletionList(objects);
    if (list.empty())
        return;
    // The units run before the loop below because they receive plain pointers, which are dangling
    // once the objects are deleted.
    for (const auto& [kind, unit] : m_units)
        if (unit)
            unit->deleteNodes(kind, list);
    for (GrObject* object : list) {
        // The parent lets go of the child first, so that it does not keep a pointer to a freed
        // object.
        if (GrObject* parent = object->parent())
            parent->removeChild(object);
        delete object;
    }
    if (m_editor && modify)
        markModified(m_editor->getDocument());
}

// Only passes the request on: the units do the clearing, and the document is not marked modified
// here.
void DeleteManager::deleteAllNodes()
{
    if (m_editor && !m_editor->checkEditable("deleteAllNodes"))
        return;
    for (const auto& [kind, unit] : m_units)
        if (unit)
            unit->deleteAllNodes(kind);
}

// ---- AddManager --------------------------------------------------------------------------

AddManager::AddManager(EditorDocument* editor)
    : m_builder(std::make_shared<GrObjectBuilder>(editor ? editor->getDocument() : nullptr)),
      m_document(editor ? editor->getDocument() : nullptr)
{
    // The connection belongs to the builder and not to the manager, so copies of the manager,
    // which share the builder, neither lose nor double it.
    if (m_document)
        QObject::connect(m_builder.get(), &GrObjectBuilder::signalAppendObject, m_document,
                         &GrDocument::signalAppendObject);
}

void AddManager::registrate(IUnitAddition::WhatAdd kind, IUnitAddition* unit)
{
    m_units[kind] = unit;
}

// Names are collected upwards and then reversed: for a part P in assembly A the list is P, A and
// the path A, P. The root adds no name, so null or the root gives an empty path. An object without
// a kernel item still takes a place in the path, with SimpleName(-1).
MbPath AddManager::getParentsNamesPath(GrObject* object)
{
    std::vector<SimpleName> names;
    for (GrObject* o = object; o && o->type() != GrModelType; o = o->parent()) {
        MbItem* item = o->mathItem();
        names.push_back(item ? item->GetItemName() : SimpleName(-1));
    }
    MbPath path;
    for (auto it = names.rbegin(); it != names.rend(); ++it)
        path.Add(*it);
    return path;
}

GrObject* AddManager::addItem(MbItem* item, GrObject* parent)
{
    if (!item)
        return nullptr;
    GrModel* root = m_document ? m_document->graphicsModel() : nullptr;
    const BaseGraphicsReaderWriter* operation = m_document ? m_document->GetLoaderOrWriterDocument() : nullptr;
    // The kernel model must exist and no read or write may be running, since the item is put into
    // the model before its graphics are built.
    if (!root || !root->model() || (operation && !operation->isFinished())) {
        VLOG_HERE().level3(QStringLiteral("addItem refused: the document is not ready for edits"));
        // An item nobody holds would leak.
        if (item->GetUseCount() == 0) {
            // Raising the count to one and dropping it again makes Release free the item; one that
            // is already held is left to its holders.
            item->AddRef();
            item->Release();
        }
        return nullptr;
    }
    GrObject* owner = nullptr;
    GrObject* object = parent ? parent : root;
    // Climbs from the requested parent, itself included, to the first assembly. Reaching the root
    // or running out of parents puts the item straight into the model and leaves owner null.
    for (;;) {
        if (!object || object->type() == GrModelType) {
            root->model()->AddItem(*item, SimpleName(-1));
            break;
        }
        if (MbAssembly* assembly = assemblyOf(object)) {
            assembly->AddItem(*item);
            owner = object;
            break;
        }
        object = object->parent();
    }
    // The graphics hang under the same place that took the kernel item, so tree and kernel agree;
    // with a null owner that is the root and an empty path.
    GrObject* built = m_builder->buildGraphicsAll(item, owner ? owner : root, getParentsNamesPath(owner));
    if (built) {
        for (const auto& [kind, unit] : m_units)
            if (unit)
                unit->addNode(kind, built, built->parent());
    }
    // Marked even when the builder returned null, because the kernel model has already taken the
    // item.
    markModified(m_document);
    return built;
}

// ---- CursorChanger -----------------------------------------------------------------------

CursorChanger::CursorChanger(IEditorDocument* editor)
{
    GrGraphicsView* view = editor ? editor->view() : nullptr;
    // Held by a QPointer, so it turns null when the viewport is destroyed; setCursor then does
    // nothing and cursor() answers a default cursor.
    m_viewport = view ? view->viewport() : nullptr;
}

void CursorChanger::setCursor(const QCursor& cursor)
{
    if (m_viewport)
        m_viewport->setCursor(cursor);
}

QCursor CursorChanger::cursor() const
{
    return m_viewport ? m_viewport->cursor() : QCursor();
}

// ---- EditorDocument ----------------------------------------------------------------------

EditorDocument::EditorDocument(GrGraphicsView* view, GrDocument* document)
    : QObject(view), m_view(view), m_document(document), m_selectManager(new SelectManager(this))
{
    // The managers ask this object for its document and view in their own constructors, so m_view
    // and m_document must be set before they are created.
    m_deleteManager = new DeleteManager(this);
    m_addManager = new AddManager(this);
    m_cursorChanger = new CursorChanger(this);
    m_embeded = view && view->embeded();
    GrGraphicsScene* graphicScene = scene();
    m_selectManager->setEditorDocument(this);
    if (graphicScene) {
        // Hover and press go from the scene to the select manager, and its redraw request comes
        // back to the scene.
        connect(graphicScene, &GrGraphicsScene::signalObjectHoverMove, m_selectManager,
                &SelectManager::slotObjectHoverMove);
        connect(graphicScene, &GrGraphicsScene::signalObjectPressed, m_selectManager,
                &SelectManager::slotObjectPressed);
        connect(m_selectManager, &SelectManager::signalRedraw, graphicScene, &GrGraphicsScene::UpdateWindow);
        m_deleteManager->registrate(IUnitDeletion::DeleteSceneSegments, graphicScene);
    }
    m_deleteManager->registrate(IUnitDeletion::DeleteDocumentItems, document);
    if (graphicScene) {
        // The scene serves as a unit under two deletion kinds, so it is called once for each, with
        // the kind telling the calls apart. The order of registration does not matter, as the map
        // sorts by kind.
        m_deleteManager->registrate(IUnitDeletion::DeleteTreeItems, graphicScene);
        m_addManager->registrate(IUnitAddition::AddRepresentation, graphicScene);
        m_addManager->registrate(IUnitAddition::AddRedraw, graphicScene);
        if (document)
            document->initCuttingModel(graphicScene->getCuttingTool());
    }
}

EditorDocument::~EditorDocument()
{
    // Done before the managers go, so currentEditor() cannot hand out a facade whose managers are
    // deleted. The base destructor also clears the pointer, but without a log entry.
    if (currentEditor() == this)
        setCurrentEditor(nullptr);
    // These three are not QObjects and have no Qt parent to delete them, unlike the select
    // manager.
    delete m_cursorChanger;
    delete m_addManager;
    delete m_deleteManager;
}

bool EditorDocument::isBusy() const
{
    // The document may still hold an operation that has ended, so a non-null pointer alone does
    // not mean busy.
    const BaseGraphicsReaderWriter* operation = m_document ? m_document->GetLoaderOrWriterDocument() : nullptr;
    return operation && !operation->isFinished();
}

bool EditorDocument::isLoading() const
{
    // A running write is busy but not loading. isBusy() comes first because it is true only with a
    // non-null document, which the second call dereferences.
    return isBusy() && dynamic_cast<const GraphicsLoader*>(m_document->GetLoaderOrWriterDocument());
}

bool EditorDocument::checkEditable(const char* operation) const
{
    if (!isBusy())
        return true;
    VLOG_HERE().level3(QStringLiteral("%1 refused: the document is being read or written").arg(QLatin1String(operation)));
    return false;
}

void EditorDocument::deleteAllNodes()
{
    m_deleteManager->deleteAllNodes();
}

GrCompositeObject* EditorDocument::findObjectById(unsigned int id) const
{
    GrModel* root = m_document ? m_document->graphicsModel() : nullptr;
    // The loader links objects into the tree on its own thread.
    if (!root || isLoading())
        return nullptr;
    return root->findCompositeById(id);
}

GrCompositeObject* EditorDocument::findObjectByRepId(LYR::NodeKey key) const
{
    GrModel* root = m_document ? m_document->graphicsModel() : nullptr;
    if (!root || isLoading())
        return nullptr;
    return root->findCompositeByRepId(key);
}

void EditorDocument::deleteSelectedNodes()
{
    if (!checkEditable("deleteSelectedNodes"))
        return;
    // The objects are taken from the selection before it is cleared, and it is cleared before they
    // are deleted, so it does not refer to freed objects.
    const std::list<GrObject*> objects = ObjectMapper::toObjects(this, m_selectManager->selectionList());
    if (objects.empty())
        return;
    m_selectManager->unselectAll(true);
    m_deleteManager->deleteNodes(std::vector<GrObject*>(objects.begin(), objects.end()), true);
}

SelectManager* EditorDocument::selectManager() const
{
    return m_selectManager;
}

AddManager* EditorDocument::addManager() const
{
    return m_addManager;
}

DeleteManager* EditorDocument::deleteManager() const
{
    return m_deleteManager;
}

CursorChanger* EditorDocument::cursorChanger() const
{
    return m_cursorChanger;
}

void EditorDocument::setVisible(const std::list<GrObject*>& objects, bool visible)
{
    if (!checkEditable("setVisible"))
        return;
    bool changed = false;
    for (GrObject* object : objects) {
        if (!object)
            continue;
        // Comparing the state before and after notices real changes, including those of objects
        // without a scene segment.
        const bool before = object->isVisible();
        object->setVisible(visible);
        changed = changed || before != object->isVisible();
    }
    // Must follow the loop, because the segments take their state from object->isVisible().
    upgradeObjectsVisibilityInScene(objects);
    // The tree's boxes and the show and hide commands follow.
    if (GrGraphicsScene* graphicScene = scene())
        graphicScene->refreshTree(&objects);
    // The kernel's visibility attribute is saved with the model, segment or not.
    if (changed)
        markModified(m_document);
}

std::set<LYR::Material*> EditorDocument::objectMaterialById(unsigned int id)
{
    GrCompositeObject* object = findObjectById(id);
    GrGraphicsScene* graphicScene = scene();
    LYR::SceneContent* content = graphicScene ? graphicScene->GetSceneContent() : nullptr;
    // Any missing link, be it object, scene, content or segment, ends in an empty set. This
    // includes the time of a read, when the lookup answers null.
    LYR::SceneSegment* segment = object && content ? content->GetSegment(object->repId()) : nullptr;
    return segment ? segment->GetMaterials() : std::set<LYR::Material*>();
}

void EditorDocument::setObjectColor(unsigned int id, const LYR::Color& color)
{
    if (!checkEditable("setObjectColor"))
        return;
    const std::set<LYR::Material*> materials = objectMaterialById(id);
    // Also stops on an empty set, so begin() below can be dereferenced.
    if (materials.size() != 1)
        return;
    LYR::Material* material = *materials.begin();
    material->SetDiffuse(color);
    // The alpha of the colour is applied separately, as the material's opacity.
    material->SetOpacity(color.GetAlphaF());
    if (GrCompositeObject* object = findObjectById(id))
        object->SetColor(color);
    if (GrGraphicsScene* graphicScene = scene())
        graphicScene->update(QRectF());
}

bool EditorDocument::isObjectVisible(unsigned int id) const
{
    // During a read the lookup answers null, so the result is true then for every id.
    GrCompositeObject* object = findObjectById(id);
    return object ? object->isVisible() : true;
}

void EditorDocument::setObjectVisible(unsigned int id, bool visible)
{
    if (!checkEditable("setObjectVisible"))
        return;
    std::list<GrObject*> objects;
    // For an unknown id the list stays empty: setVisible changes no object but still refreshes the
    // tree.
    if (GrCompositeObject* object = findObjectById(id))
        objects.push_back(object);
    setVisible(objects, visible);
}

void EditorDocument::setObjectPlacementMatrix(unsigned int id, const MbMatrix3D& matrix)
{
    if (!checkEditable("setObjectPlacementMatrix"))
        return;
    GrCompositeObject* object = findObjectById(id);
    GrGraphicsScene* graphicScene = scene();
    LYR::SceneContent* content = graphicScene ? graphicScene->GetSceneContent() : nullptr;
    LYR::SceneSegment* segment = object && content ? content->GetSegment(object->repId()) : nullptr;
    // A segment can only come from an existing scene, so graphicScene needs no check of its own
    // below.
    if (!segment)
        return;
    segment->CreateRelativeMatrix(matrix);
    graphicScene->update(QRectF());
}

GrDocument* EditorDocument::getDocument() const
{
    return m_document;
}

GrGraphicsScene* EditorDocument::scene() const
{
    // Asked from the view on each call instead of being stored; callers must expect null.
    return m_view ? m_view->graphicScene() : nullptr;
}

GrGraphicsView* EditorDocument::view() const
{
    return m_view;
}

bool EditorDocument::embeded() const
{
    return m_embeded;
}

void EditorDocument::slotTreeShowHideChanged(std::list<GrObject*> listObjects)
{
    // The objects already carry their new state, so only the segments have to follow; the tree is
    // not refreshed, as the change came from there.
    upgradeObjectsVisibilityInScene(listObjects);
}

void EditorDocument::upgradeObjectsVisibilityInScene(const std::list<GrObject*>& objects)
{
    GrGraphicsScene* graphicScene = scene();
    ISceneContainers* containers = graphicScene ? graphicScene->GetSceneContainers() : nullptr;
    if (!containers)
        return;
    bool changed = false;
    for (GrObject* object : objects) {
        if (!object)
            continue;
        // An object without a segment is passed over and does not mark the document here;
        // setVisible covers that case with its own comparison.
        if (LYR::SceneSegment* segment = containers->segment(object->repId())) {
            segment->SetVisible(object->isVisible());
            changed = true;
        }
    }
    if (changed)
        markModified(m_document);
}
