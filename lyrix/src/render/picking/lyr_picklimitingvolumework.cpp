/*
 * Turns the renderer's queued mouse events into reports on object pickers. For each event a ray is
 * built from the window position and tested against the entities of the scene, and each hit is
 * traced to the picker that answers for its entity. The event type then decides which report the
 * picker makes. The current picker and the hovered pickers are members, so they carry over from
 * one run to the next; the pickers the last event did not hit get their exit at the end.
 */
#include "corelib/concurrent/lyr_mappedreducedkernel.h"
#include "corelib/engine/lyr_enginewarning_p.h"
#include "corelib/kernel/lyr_event.h"
#include "corelib/visual/lyr_pickeventobject.h"
#include "graphics/lyr_camera.h"
#include "graphics/lyr_viewport.h"
#include "render/backend/lyr_internalessence.h"
#include "render/backend/lyr_nodemanagers.h"
#include "render/backend/lyr_nodemanagers_p.h"
#include "render/backend/lyr_rendersettingsimpl.h"
#include "render/backend/lyr_renderworks.h"
#include "render/frontend/lyr_graphicsrenderer.h"
#include "render/picking/lyr_collisiongatherer.h"
#include "render/picking/lyr_internalobjectpicker.h"

#include <zyn/values2d.h>

#include <algorithm>
#include <list>
#include <memory>
#include <unordered_set>

namespace LYR {

namespace {

// The root, then each child's subtree in order, each entity before its children. An entity met
// twice (a broken tree) is listed once.
std::vector<const InternalEssence*> lyr_GatherEntities(const InternalEssence* root)
{
    std::vector<const InternalEssence*> entities;
    std::unordered_set<const InternalEssence*> seen;
    std::vector<const InternalEssence*> stack;
    if (root)
        stack.push_back(root);
    while (!stack.empty()) {
        const InternalEssence* entity = stack.back();
        stack.pop_back();
        // Skipping an entity already seen also ends the walk when the child links form a cycle.
        if (!seen.insert(entity).second)
            continue;
        entities.push_back(entity);
        const std::vector<InternalEssence*> children = entity->GetChildren();
        // Pushed in reverse because the stack hands back the last one first: children A, B go in
        // as B, A, and A's subtree is listed before B.
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            if (*it)
                stack.push_back(*it);
    }
    return entities;
}

// Removes each occurrence of the handle; one that is not in the list changes nothing.
void lyr_Erase(std::vector<Handle>& handles, Handle handle)
{
    handles.erase(std::remove(handles.begin(), handles.end(), handle), handles.end());
}

} // namespace

PickLimitingVolumeWork::PickLimitingVolumeWork(GraphicsRenderer* renderer) : m_pRenderer(renderer) {}

PickLimitingVolumeWork::~PickLimitingVolumeWork() = default;

void PickLimitingVolumeWork::Run()
{
    // The work runs as a pool task: nothing may leave it.
    detail::lyr_WarnOnThrow("Ray picking failed", [this] { Pick(); });
}

void PickLimitingVolumeWork::Pick()
{
    if (!m_pRenderer)
        return;
    // Taken before the managers and the viewport are checked: a run that stops there does not put
    // the events back.
    const std::list<MouseEvent> events = m_pRenderer->TakePickEvents();
    if (events.empty())
        return;
    NodeManagers* managers = m_pNodeManagers;
    const Viewport* viewport = m_pRenderer->GetViewport();
    if (!managers || !viewport)
        return;
    int width = 0;
    int height = 0;
    viewport->GetViewportSize(width, height);
    const Camera* camera = viewport->GetCamera();
    const MbMatrix3D modelView = camera ? camera->GetModelViewMatrix() : MbMatrix3D();
    const MbMatrix3D projection = viewport->GetProjectionMatrix();
    const RenderSettingsImpl* settings = m_pRenderer->GetRenderSettings();
    // Only pick method 1 yields events with the triangle and its vertices; without settings the
    // plain event is used.
    const bool polygons = settings && settings->GetPickMethod() == 1;
    EntityManager* essences = managers->GetEntityManager();

    std::vector<const InternalEssence*> entities;
    // The tree is walked at the first event that has a ray, and the list serves the remaining
    // events of this run.
    bool gathered = false;
    for (const MouseEvent& event : events) {
        // Starts afresh for each event, so only the last event decides who is left. With 3 and 5
        // hovered and a last event that hits 5, picker 3 gets the exit. A last event without a ray
        // leaves the whole list, and all hovered pickers exit.
        m_pickersToClear = m_hoveredPickers;
        InternalObjectPicker* lastCurrent = lyr_PickerData(managers, m_currentPicker);
        const IntPoint pos = event.GetWindowPos();
        Ray3D ray;
        // No ray, no report: the event is consumed all the same.
        if (!lyr_WindowRay(modelView, projection, width, height, pos.GetX(), pos.GetY(), ray))
            continue;
        if (!gathered) {
            entities = lyr_GatherEntities(m_pRoot);
            gathered = true;
        }
        // Each entity is tested against the ray and the partial lists are joined. The reduction is
        // requested as unordered, so the hits need not follow the order of the entity list.
        const CollisionHits hits = Parallel::BlockingMappedReduced<CollisionHits>(
            entities.begin(), entities.end(), TriangleCollisionGathererFunctor(m_pRenderer, ray),
            [](CollisionHits& reduced, const CollisionHits& one) { lyr_AppendHits(reduced, one); },
            Parallel::UnorderedReduce | Parallel::SequentialReduce);

        const MbCartPoint position(pos.GetX(), pos.GetY());
        for (const DetectionResult::Hit& hit : hits) {
            const InternalEssence* entity = essences ? essences->Lookup(hit.key) : nullptr;
            const InternalEssence* holder = nullptr;
            // The holder is the entity whose transform leads to the picker's local space; a hit
            // whose entity is not found gets handle 0.
            const Handle handle = entity ? lyr_PickerHandle(managers, entity, &holder) : 0;
            if (InternalObjectPicker* picker = lyr_PickerData(managers, handle)) {
                MbCartPoint3D local = hit.point;
                // The inverse of the holder's world matrix takes the hit into its local space.
                // Without a transform, or when the matrix has no inverse, the local point stays
                // equal to the world point.
                if (const MbMatrix3D* world = holder ? holder->GetWorldTransform() : nullptr) {
                    MbMatrix3D inverse;
                    if (world->Div(inverse))
                        local.Transform(inverse);
                }
                const MbVector3D worldPoint(hit.point);
                const MbVector3D localPoint(local);
                std::shared_ptr<PickEventObject> pick =
                    polygons
                        ? std::make_shared<PickPoligonEvent>(position, worldPoint, localPoint, hit.distance,
                                                             hit.triangle, hit.vertex1, hit.vertex2, hit.vertex3)
                        : std::make_shared<PickEventObject>(position, worldPoint, localPoint, hit.distance);
                switch (event.GetType()) {
                case ProcessEvent::LeftButtonPress:
                case ProcessEvent::RightButtonPress:
                    // With several hits on pickers, the last one handled stays current.
                    m_currentPicker = handle;
                    picker->OnPressed(pick);
                    break;
                case ProcessEvent::LeftButtonRelease:
                case ProcessEvent::RightButtonRelease:
                    if (lastCurrent && m_currentPicker == handle)
                        m_currentPicker = 0;
                    if (picker->IsPressed()) {
                        // The click goes out first: OnReleased clears the pressed flag that this
                        // branch depends on.
                        picker->OnClicked(pick);
                        picker->OnReleased(pick);
                    }
                    break;
                case ProcessEvent::MouseMove:
                    // Moves are reported only while dragging: the picker must be pressed and have
                    // its drag switch on.
                    if (picker->IsPressed() && picker->IsDragEnabled())
                        picker->OnMoved(pick);
                    break;
                case ProcessEvent::HoverMove:
                    // A picker already in the list is not entered again, so it gets one entry for
                    // the whole stay.
                    if (std::find(m_hoveredPickers.begin(), m_hoveredPickers.end(), handle) ==
                            m_hoveredPickers.end() &&
                        picker->IsHoverEnabled()) {
                        picker->OnEntered();
                        m_hoveredPickers.push_back(handle);
                    }
                    break;
                default: // double clicks, the middle button
                    break;
                }
            }
            // Done for any event type: a press or a move over a hovered picker also keeps it from
            // exiting.
            lyr_Erase(m_pickersToClear, handle);
            // Looked up again because the press or release above may have changed the current
            // picker.
            lastCurrent = lyr_PickerData(managers, m_currentPicker);
        }
    }

    for (const Handle handle : m_pickersToClear) {
        if (InternalObjectPicker* picker = lyr_PickerData(managers, handle))
            picker->OnExited();
        // The handle goes even when its picker no longer exists, or it would linger in the hovered
        // list.
        lyr_Erase(m_hoveredPickers, handle);
    }
    m_pickersToClear.clear();
}

} // namespace LYR
