/*
 * Turns view commands into processes. Each slot passes its action code to SetCurrentAction, which
 * checks that the current editor has a scene and then asks the process manager to start a process
 * under that code. The slots ignore the returned pointer, so a request without an editor or scene
 * ends silently.
 */
#include "viewactions/gr_actionhandlerbase.h"

#include "shell/gr_processmanager.h"
#include "viewactions/gr_actioninterfaceex.h"
#include "vieweditor/gr_ieditordocument.h"
#include "shell/gr_ieditorgetter.h"

namespace {

// Goes through a signed 32-bit value, so 0xF0000004 becomes -268435452, and SetCurrentAction
// builds the process id from that negative number.
ActionTypeUse baseCode(unsigned int value)
{
    return static_cast<ActionTypeUse>(static_cast<std::int32_t>(value));
}

} // namespace

ActionHandlerBase::ActionHandlerBase(IEditorGetter* getter) : m_getter(getter) {}

ActionHandlerBase::~ActionHandlerBase() = default;

IEditorDocument* ActionHandlerBase::editor() const
{
    // Asked afresh on each call, so a change of the current document is picked up; a null getter
    // counts as no editor.
    return m_getter ? m_getter->editorDocument() : nullptr;
}

LYR::ActionInterface* ActionHandlerBase::SetCurrentAction(ActionTypeUse type)
{
    IEditorDocument* current = editor();
    if (!current || !current->scene())
        return nullptr;
    // CreateAction is virtual, so the lambda reaches a subclass's override. It captures this as a
    // raw pointer, so the handler must be alive whenever the lambda runs.
    return Plugins::ProcessManager::startProcess(Id(int(type)), [this, type] { return CreateAction(type); });
}

ActionInterfaceEx* ActionHandlerBase::CreateAction(ActionTypeUse)
{
    // The built-in tools join here.
    return nullptr;
}

void ActionHandlerBase::slotDefaultView()
{
    // Uses the same constant that ActionDefault reports as its type, so no conversion is needed.
    SetCurrentAction(LYR::DefaultActionType);
}

void ActionHandlerBase::slotPerspectiveView()
{
    SetCurrentAction(baseCode(0xF0000004));
}

void ActionHandlerBase::slotZoomFitView()
{
    SetCurrentAction(baseCode(0xF0000005));
}

void ActionHandlerBase::slotFrontView()
{
    SetCurrentAction(baseCode(0xF0000006));
}

void ActionHandlerBase::slotBackView()
{
    SetCurrentAction(baseCode(0xF0000007));
}

void ActionHandlerBase::slotTopView()
{
    SetCurrentAction(baseCode(0xF0000008));
}

void ActionHandlerBase::slotBottomView()
{
    SetCurrentAction(baseCode(0xF0000009));
}

void ActionHandlerBase::slotLeftView()
{
    SetCurrentAction(baseCode(0xF000000A));
}

void ActionHandlerBase::slotRightView()
{
    SetCurrentAction(baseCode(0xF000000B));
}

void ActionHandlerBase::slotIsometricXYZView()
{
    SetCurrentAction(baseCode(0xF000000C));
}

void ActionHandlerBase::slotWireframeView()
{
    SetCurrentAction(baseCode(0xF000000D));
}

void ActionHandlerBase::slotHiddenLinesRemovedView()
{
    SetCurrentAction(baseCode(0xF000000E));
}

void ActionHandlerBase::slotShadedRenderView()
{
    SetCurrentAction(baseCode(0xF000000F));
}

void ActionHandlerBase::slotDimmedWireframeImageView()
{
    SetCurrentAction(baseCode(0xF0000010));
}

void ActionHandlerBase::slotPanoramicView()
{
    SetCurrentAction(baseCode(0xF0000013));
}

void ActionHandlerBase::slotRotateView()
{
    SetCurrentAction(baseCode(0xF0000014));
}

void ActionHandlerBase::slotOrbitView()
{
    SetCurrentAction(baseCode(0xF0000015));
}

void ActionHandlerBase::slotZoomView()
{
    SetCurrentAction(baseCode(0xF0000016));
}

void ActionHandlerBase::slotZoomToSelectionView()
{
    SetCurrentAction(baseCode(0xF0000017));
}

void ActionHandlerBase::slotHideSelectedObjects()
{
    SetCurrentAction(baseCode(0xF0000018));
}

void ActionHandlerBase::slotHideSelectedObjectsInTree()
{
    SetCurrentAction(baseCode(0xF0000019));
}

void ActionHandlerBase::slotShowSelectedObjectsInTree()
{
    SetCurrentAction(baseCode(0xF000001A));
}

void ActionHandlerBase::slotComment3D()
{
    // This code falls between 0xF000001E and 0xF0000021, both used by ActionHandler. The two
    // classes share one number range, so check both before adding a code.
    SetCurrentAction(baseCode(0xF0000020));
}
