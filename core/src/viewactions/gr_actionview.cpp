/*
 * Carries out one view command, chosen by its numeric code, and ends at once. ActionView's Start
 * leads straight into Trigger, which acts on the scene, refreshes the window unless the command
 * clears that flag, and stops the tool. ActionOpenSave only reports its code as its type.
 */
#include "viewactions/gr_actionview.h"

#include "vieweditor/gr_ieditordocument.h"
#include "vieweditor/gr_objectmapper.h"
#include "vieweditor/gr_selectmanager.h"
#include "viewscene/gr_scene.h"

#include "corelib/nodes/lyr_scenesegment.h"
#include "graphics/lyr_camera.h"
#include "graphics/lyr_cuttingtool.h"
#include "graphics/lyr_viewport.h"
#include "rendering/lyr_renderstate.h"

#include <zyn/box.h>

namespace {

// Fails when a minimum exceeds its maximum on any axis, such as x from 5 to 3. Equal limits pass,
// so a flat selection can still be zoomed to.
bool isValidSectionBox(const MbCube& box)
{
    return box.pmin.x <= box.pmax.x && box.pmin.y <= box.pmax.y && box.pmin.z <= box.pmax.z;
}

} // namespace

ActionView::ActionView(int code, IEditorDocument* editor) : ActionBase(code, L"ActionView", editor), m_code(code)
{
    setAsCommand(false);
}

ActionView::~ActionView() = default;

void ActionView::Start(int state)
{
    ActionBase::Start(state);
    Trigger();
}

bool ActionView::IsAutoStop() const
{
    return true;
}

void ActionView::Trigger()
{
    GrGraphicsScene* view = scene();
    bool update = true;
    if (view) {
        // The codes exceed the range of int: 0xF0000004 is held in m_code as -268435452. The cast
        // brings back the unsigned value that the case labels use.
        switch (static_cast<unsigned int>(m_code)) {
        case 0xF0000004U:
            if (LYR::Viewport* viewport = view->GetViewPort())
                viewport->SetOrthographicProjection(!viewport->IsOrthographicProjection());
            break;
        case 0xF0000005U:
            view->zoomFit(MbCube(), true);
            // This command skips the window update at the end.
            update = false;
            break;
        case 0xF0000006U:
        case 0xF0000007U:
        case 0xF0000008U:
        case 0xF0000009U:
        case 0xF000000AU:
        case 0xF000000BU:
        case 0xF000000CU:
            // The codes follow the order of the orientation values: 0xF0000009 gives 3. Reordering
            // either side would select the wrong view.
            view->setOrientation(static_cast<LYR::Orientation>(static_cast<unsigned int>(m_code) - 0xF0000006U));
            break;
        case 0xF000000DU:
            view->SetRenderMode(LYR::ModeWireframe);
            break;
        case 0xF000000EU:
            view->SetRenderMode(LYR::ModeHiddenLinesRemoved);
            break;
        case 0xF000000FU:
            view->SetRenderMode(LYR::ModeShaded);
            break;
        case 0xF0000010U:
            view->SetRenderMode(LYR::ModeShadedWithEdges);
            break;
        case 0xF0000017U:
            if (SelectManager* selection = selectManager()) {
                MbCube box;
                for (LYR::SceneSegment* segment : ObjectMapper::toSegments(editorDocument(), selection->selectionList()))
                    if (segment)
                        box |= segment->GetBoundingBox();
                // The view moves only if the united boxes of the selected segments form a valid
                // box; otherwise the camera stays where it is.
                if (isValidSectionBox(box))
                    view->zoomFit(box, true);
                update = false;
            }
            break;
        case 0xF0000018U:
        case 0xF0000019U:
        case 0xF000001AU:
            // The first two codes both pass false, and 0xF000001A alone passes true.
            if (SelectManager* selection = selectManager())
                editorDocument()->setVisible(ObjectMapper::toObjects(editorDocument(), selection->selectionList()),
                                             static_cast<unsigned int>(m_code) == 0xF000001AU);
            break;
        case 0xF0000022U: {
            LYR::CuttingTool& cutting = view->getCuttingTool();
            cutting.Enable(!cutting.IsEnabled());
            break;
        }
        default:
            break;
        }
    }
    if (update && m_view)
        m_view->UpdateWindow(false);
    // Reached on every path, also without a scene or with an unknown code, so the tool does not
    // linger.
    Stop(false);
}

ActionOpenSave::ActionOpenSave(int code, IEditorDocument* editor)
    : ActionBase(code, L"OpenSave", editor), m_code(code)
{
}

ActionOpenSave::~ActionOpenSave() = default;

LYR::ActionType ActionOpenSave::GetTypeAction()
{
    return static_cast<LYR::ActionType>(m_code);
}
