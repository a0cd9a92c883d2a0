/*
 * Tracks the selected keys, the key under the cursor and the key drawn as highlighted. Hover picks
 * set the key under the cursor and move the highlight to it; a press then acts on that stored key
 * and takes only button and modifier state from its own pick, so a hover must come before the
 * press that selects. Selection changes mark render states or scene segments first, then update
 * the set, and signal listeners last. Settings are saved and restored as a stack.
 */
#include "vieweditor/gr_selectmanager.h"

#include "corelib/kernel/lyr_color.h"
#include "corelib/visual/lyr_pickselectionevent.h"
#include "graphics/lyr_camera.h"
#include "graphics/lyr_rendercontainer.h"
#include "graphics/lyr_renderobject.h"
#include "graphics/lyr_viewport.h"
#include "rendering/lyr_material.h"
#include "rendering/lyr_renderstate.h"
#include "rendering/lyr_scenecontent.h"
#include "corelib/nodes/lyr_scenesegment.h"
#include "vieweditor/gr_ieditordocument.h"
#include "vieweditor/gr_objectmapper.h"
#include "viewscene/gr_scene.h"

#include <zyn/curves.h>
#include <zyn/measure.h>
#include <zyn/refcount.h>
#include <zyn/surfaces.h>
#include <zyn/topology.h>

#include <algorithm>
#include <iterator>

namespace {

// Each highlight gets a material of its own; the render state owns it from then on.
LYR::Material* newHighlightMaterial()
{
    return new LYR::Material(LYR::Color(255, 255, 0, 255));
}

LYR::RenderObject* renderObjectOf(LYR::SceneContent* content, LYR::NodeKey key)
{
    if (!content)
        return nullptr;
    std::shared_ptr<LYR::RenderContainer> container = content->GetContainer();
    return container ? container->GetObjectById(key) : nullptr;
}

bool hasViewObject(LYR::SceneContent* content, LYR::NodeKey key)
{
    if (!content)
        return false;
    std::shared_ptr<LYR::RenderContainer> container = content->GetContainer();
    return container && container->IsExistViewObject3D(key);
}

} // namespace

SelectManager::SelectManager(QObject* parent) : QObject(parent), m_settings(std::make_shared<SelectSettings>()) {}

SelectManager::~SelectManager() = default;

void SelectManager::setEditorDocument(IEditorDocument* editor)
{
    m_editor = editor;
}

GrGraphicsScene* SelectManager::scene() const
{
    return m_editor ? m_editor->scene() : nullptr;
}

LYR::SceneContent* SelectManager::sceneContent() const
{
    GrGraphicsScene* s = scene();
    return s ? static_cast<LYR::GraphicView*>(s)->GetSceneContent() : nullptr;
}

void SelectManager::notify()
{
    emit signalSelectionChanged(!m_selection.empty());
    emit signalRedraw(false);
}

// The filter runs before the validity test, so a predicate can be given invalid keys. Accepted
// keys join the selection after the loop: a predicate that asks isSelected sees the state before
// the call. A key with no render object is kept as well, just unmarked. The signals go out even if
// nothing was added.
void SelectManager::select(const std::set<SelectKey>& keys, bool notifyChange)
{
    LYR::SceneContent* content = sceneContent();
    std::set<SelectKey> kept;
    for (const SelectKey& key : keys) {
        if (!m_settings->filter().accepts(m_editor, key) || !key.isValid())
            continue;
        if (key.isPrimitive()) {
            if (LYR::RenderObject* object = renderObjectOf(content, key.essenceKey())) {
                LYR::RenderState* state = object->GetRenderState();
                state->AddSelectedPrimitiveId(key.primitiveId(), static_cast<int>(key.geometryIndex()));
                state->SetSelected(true);
            }
        } else if (m_editor && content) {
            if (GrCompositeObject* object = m_editor->findObjectByRepId(key.essenceKey()))
                content->SelectSegment(object->repId());
        }
        kept.insert(key);
    }
    m_selection.insert(kept.begin(), kept.end());
    if (notifyChange)
        notify();
}

void SelectManager::select(const SelectKey& key, bool notifyChange)
{
    select(std::set<SelectKey>{key}, notifyChange);
}

// Without scene content nothing is removed and no signal is sent. Keys that are not selected fall
// out in the intersection, which relies on both sets being sorted by SelectKey's operator<.
void SelectManager::unselect(const std::set<SelectKey>& keys, bool notifyChange)
{
    LYR::SceneContent* content = sceneContent();
    if (!content)
        return;
    std::set<SelectKey> common;
    std::set_intersection(m_selection.begin(), m_selection.end(), keys.begin(), keys.end(),
                          std::inserter(common, common.begin()));
    for (const SelectKey& key : common) {
        if (key.isPrimitive()) {
            if (LYR::RenderObject* object = renderObjectOf(content, key.essenceKey())) {
                LYR::RenderState* state = object->GetRenderState();
                state->RemoveSelectedPrimitiveId(key.primitiveId(), static_cast<int>(key.geometryIndex()));
                // The object stays marked while other primitives of it are selected: with
                // primitives 4 and 9 marked, removing 4 leaves one, and removing 9 empties the set
                // and unselects the object.
                const std::set<unsigned>* left = state->GetSelectedPrimitives();
                if (!left || left->empty())
                    state->Unselect();
            }
        } else {
            content->UnselectSegment(key.essenceKey());
        }
        m_selection.erase(key);
    }
    if (notifyChange)
        notify();
}

void SelectManager::unselect(const SelectKey& key, bool notifyChange)
{
    unselect(std::set<SelectKey>{key}, notifyChange);
}

void SelectManager::unselectAll(bool notifyChange)
{
    const std::set<SelectKey> all = m_selection;
    unselect(all, notifyChange);
}

bool SelectManager::isSelected(const SelectKey& key) const
{
    return m_selection.count(key) != 0;
}

std::set<SelectKey> SelectManager::selectionList() const
{
    return m_selection;
}

bool SelectManager::hasSelectedObjects(GrObjectType type) const
{
    if (type == GrNoneType)
        return !m_selection.empty();
    if (!m_editor)
        return false;
    return std::any_of(m_selection.begin(), m_selection.end(), [&](const SelectKey& key) {
        const GrCompositeObject* object = m_editor->findObjectByRepId(key.essenceKey());
        return object && object->type() == type;
    });
}

bool SelectManager::isObjectUnderCursor() const
{
    return m_underCursor.isValid();
}

// Sets m_highlighted even when there was no render object to draw on; the unhighlight methods
// therefore look the object up again and return if it is missing.
void SelectManager::highlight()
{
    if (m_underCursor.isPrimitive())
        highlightPrimitive();
    else
        highlightSegment();
    m_highlighted = m_underCursor;
}

void SelectManager::unhighlight(bool redraw)
{
    unhighlightByKind();
    m_highlighted.clear();
    if (redraw)
        emit signalRedraw(false);
}

// Goes by the kind of the highlighted key, not of the one under the cursor, so it must run before
// m_highlighted is cleared or replaced.
void SelectManager::unhighlightByKind()
{
    if (m_highlighted.isPrimitive())
        unhighlightPrimitive();
    else
        unhighlightSegment();
}

// The early return keeps a cursor moving within one face from building new materials and
// repainting. Otherwise the old highlight is removed first, while m_highlighted still names it.
void SelectManager::highlightPrimitive()
{
    if (m_underCursor == m_highlighted)
        return;
    unhighlightByKind();
    m_highlighted.clear();
    if (!m_underCursor.isValid())
        return;
    if (LYR::RenderObject* object = renderObjectOf(sceneContent(), m_underCursor.essenceKey())) {
        m_highlighted = m_underCursor;
        LYR::RenderState* state = object->GetRenderState();
        state->ClearSpecialMaterials();
        state->AddSpecialMaterial(m_underCursor.primitiveId(), newHighlightMaterial(),
                                  static_cast<int>(m_underCursor.geometryIndex()));
        // A render state in StateSelected is left alone, so hovering over a primitive does not
        // take the object out of its selected state.
        if (state->GetRenderingState() != LYR::StateSelected)
            state->SetRenderingState(LYR::StatePrimitiveMaterials);
    }
    emit signalRedraw(false);
}

// Has no shortcut for an unchanged key: each call removes the highlight and sets it again with a
// new material. An invalid key, as after the cursor leaves an object, skips the drawing and sends
// only the redraw, which wipes the old highlight.
void SelectManager::highlightSegment()
{
    unhighlightByKind();
    m_highlighted.clear();
    LYR::SceneContent* content = sceneContent();
    if (m_underCursor.isValid() && content && content->IsExistSegment(m_underCursor.essenceKey())) {
        if (!hasViewObject(content, m_underCursor.essenceKey()))
            return;
        if (LYR::RenderObject* object = renderObjectOf(content, m_underCursor.essenceKey())) {
            LYR::RenderState* state = object->GetRenderState();
            state->SetSpecialMaterial(newHighlightMaterial());
            state->SetRenderingState(LYR::StateSpecialMaterial);
        }
    }
    emit signalRedraw(false);
}

void SelectManager::unhighlightPrimitive()
{
    LYR::SceneContent* content = sceneContent();
    if (!m_highlighted.isValid() || !hasViewObject(content, m_highlighted.essenceKey()))
        return;
    LYR::RenderObject* object = renderObjectOf(content, m_highlighted.essenceKey());
    if (!object)
        return;
    LYR::RenderState* state = object->GetRenderState();
    state->ClearSpecialMaterials();
    if (state->GetRenderingState() != LYR::StateSelected)
        state->SetRenderingState(LYR::StateDefault);
    m_highlighted.clear();
    emit signalRedraw(false);
}

void SelectManager::unhighlightSegment()
{
    LYR::SceneContent* content = sceneContent();
    if (!m_highlighted.isValid() || !content || !content->IsExistSegment(m_highlighted.essenceKey()) ||
        !hasViewObject(content, m_highlighted.essenceKey()))
        return;
    if (LYR::RenderObject* object = renderObjectOf(content, m_highlighted.essenceKey()))
        object->GetRenderState()->SetRenderingState(LYR::StateDefault);
}

// A null pick gives an empty key and so removes the highlight. In ObjectsOnly mode the key is
// widened to the whole object before it is drawn or stored, so a later press takes the object and
// not the face that was hit.
void SelectManager::slotObjectHoverMove(std::shared_ptr<LYR::PickSelectionEvent> pPick)
{
    m_underCursor = pPick ? SelectKey(*pPick) : SelectKey();
    if (m_settings->filter().mode == SelectFilter::ObjectsOnly)
        m_underCursor = m_underCursor.toSegmentKey();
    if (m_underCursor.isPrimitive())
        highlightPrimitive();
    else
        highlightSegment();
    m_highlighted = m_underCursor;
}

void SelectManager::slotObjectPressed(std::shared_ptr<LYR::PickSelectionEvent> pPick)
{
    if (!pPick || !pPick->LButton())
        return;
    // The highlight goes first, since unhighlighting a segment sets StateDefault and would
    // otherwise land on top of the selection marks made below.
    unhighlightByKind();
    m_highlighted.clear();
    if (!m_underCursor.isValid()) {
        unselectAll(true);
    } else if (m_settings->toggle() != 0 || pPick->Control()) {
        if (isSelected(m_underCursor))
            unselect(m_underCursor, true);
        else
            select(m_underCursor, true);
    } else {
        // Clears without signalling, so that replacing the selection reaches listeners as one
        // change.
        unselectAll(false);
        select(m_underCursor, true);
    }
}

// Searches the face's surface against a line through the screen point along the camera's forward
// direction. With a line origin of (3, 4, 0), a forward direction of (0, 0, -1) and t = 5, the
// point is (3, 4, -5). A whole-object key gives no topology item and so ends in null.
GrObject* SelectManager::findPointOnObject(const MbCartPoint& screen, MbCartPoint3D& point)
{
    if (!m_underCursor.isValid() || !m_editor)
        return nullptr;
    const std::set<SelectKey> keys{m_underCursor};
    MathObjectsList math = ObjectMapper::toMathObjects(m_editor, keys);
    if (math.count() != 1)
        return nullptr;
    auto* face = dynamic_cast<MbFace*>(math.toTopology(0));
    if (!face || !face->GetSurface())
        return nullptr;
    GrGraphicsScene* s = scene();
    LYR::Viewport* viewport = s ? static_cast<LYR::GraphicView*>(s)->GetViewPort() : nullptr;
    LYR::Camera* camera = viewport ? viewport->GetCamera() : nullptr;
    if (!camera)
        return nullptr;
    const MbVector3D forward = camera->GetForward();
    MbCartPoint3D onPlane;
    viewport->ConvertScreenPointToParallelScreenPlane(screen, MbCartPoint3D(0.0, 0.0, 0.0), onPlane);
    const MbLine3D line(onPlane, forward);

    // Transform changes the surface in place, so it runs on a copy; the surface in the model must
    // keep its own coordinates.
    const SPtr<MbSurface> copy(dynamic_cast<MbSurface*>(face->GetSurface()->Duplicate()));
    MbSurface* surface = copy.get();
    if (!surface)
        return nullptr;
    const std::list<LYR::SceneSegment*> segments = ObjectMapper::toSegments(m_editor, keys);
    if (!segments.empty() && segments.front())
        surface->Transform(segments.front()->GetAbsoluteMatrix());
    double u = 0.0;
    double v = 0.0;
    double t = 0.0;
    double dist = 0.0;
    // A failed search leaves the line parameter unset: no point then.
    if (!NearestPoints(*surface, false, line, true, u, v, t, dist))
        return nullptr;
    line.PointOn(t, point);
    const std::list<GrObject*> objects = ObjectMapper::toObjects(m_editor, keys);
    return objects.empty() ? nullptr : objects.front();
}

void SelectManager::saveSettings()
{
    m_saved.push_back(std::make_shared<SelectSettings>(*m_settings));
}

// Takes the latest save, so nested saves unwind in reverse order. Values are written into the
// existing settings object, which keeps references from settings() valid.
void SelectManager::restoreSettings()
{
    if (m_saved.empty())
        return;
    *m_settings = *m_saved.back();
    m_saved.pop_back();
}
