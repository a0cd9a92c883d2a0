/*
 * Ties one view to its document and selection: lookups go through the document's graphics model,
 * and the scene's hover and press signals go to a SelectManager whose redraw requests return to
 * the scene. The view is the Qt parent and so owns the editor. Both pointers may be null: without
 * a document the lookups find nothing, and without a view scene() is null.
 */
#include "vieweditor/gr_editordocument.h"

#include "viewdocument/gr_document.h"
#include "viewdocument/gr_model.h"
#include "vieweditor/gr_selectmanager.h"
#include "viewscene/gr_graphicsview.h"
#include "viewscene/gr_scene.h"

EditorDocument::EditorDocument(GrGraphicsView* view, GrDocument* document)
    : QObject(view), m_view(view), m_document(document), m_selectManager(new SelectManager(this))
{
    m_selectManager->setEditorDocument(this);
    // The signals are wired only here, so the view must already have its scene when the editor is
    // made.
    if (GrGraphicsScene* graphicScene = scene()) {
        connect(graphicScene, &GrGraphicsScene::signalObjectHoverMove, m_selectManager,
                &SelectManager::slotObjectHoverMove);
        connect(graphicScene, &GrGraphicsScene::signalObjectPressed, m_selectManager,
                &SelectManager::slotObjectPressed);
        connect(m_selectManager, &SelectManager::signalRedraw, graphicScene, &GrGraphicsScene::UpdateWindow);
    }
}

// Clears the current editor while this object is still whole; the SelectManager, a Qt child, is
// deleted only later by the QObject base.
EditorDocument::~EditorDocument()
{
    if (currentEditor() == this)
        setCurrentEditor(nullptr);
}

GrCompositeObject* EditorDocument::findObjectById(unsigned int id) const
{
    GrModel* root = m_document ? m_document->graphicsModel() : nullptr;
    return root ? root->findCompositeById(id) : nullptr;
}

GrCompositeObject* EditorDocument::findObjectByRepId(LYR::NodeKey key) const
{
    GrModel* root = m_document ? m_document->graphicsModel() : nullptr;
    return root ? root->findCompositeByRepId(key) : nullptr;
}

void EditorDocument::deleteSelectedNodes() {}

SelectManager* EditorDocument::selectManager() const
{
    return m_selectManager;
}

AddManager* EditorDocument::addManager() const
{
    return nullptr;
}

DeleteManager* EditorDocument::deleteManager() const
{
    return nullptr;
}

CursorChanger* EditorDocument::cursorChanger() const
{
    return nullptr;
}

void EditorDocument::setVisible(const std::list<GrObject*>& objects, bool visible)
{
    for (GrObject* object : objects)
        if (object)
            object->setVisible(visible);
}

void EditorDocument::setObjectColor(unsigned int id, const LYR::Color& color)
{
    // An id that is not in the model is ignored.
    if (GrCompositeObject* object = findObjectById(id))
        object->SetColor(color);
}

GrDocument* EditorDocument::getDocument() const
{
    return m_document;
}

GrGraphicsScene* EditorDocument::scene() const
{
    return m_view ? m_view->graphicScene() : nullptr;
}

GrGraphicsView* EditorDocument::view() const
{
    return m_view;
}

bool EditorDocument::embeded() const
{
    return m_view && m_view->embeded();
}

void EditorDocument::slotTreeShowHideChanged(const std::list<GrObject*>&) {}
