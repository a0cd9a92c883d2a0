/*
 * Turns command slots into running tools. A slot passes its code to SetCurrentAction, which gives
 * the process manager an identifier and a maker; the maker calls the virtual CreateAction, so a
 * derived handler can add tools without changing this path. Editor and scene are asked from the
 * getter on each use and not stored, so a command acts on the editor that is current at that
 * moment. Going back to the default tool takes another route: a posted event, handled in event(),
 * removes the top tool and refreshes the command states.
 */
#include "viewactions/gr_actionhandlerbase.h"

#include "services/gr_mainwindowinterface.h"
#include "services/if_core.h"
#include "viewactions/gr_crosssection.h"

#include "services/gr_ieditorgetter.h"
#include "services/gr_processmanager.h"
#include "services/vlog.h"
#include "viewactions/gr_actioncomment3d.h"
#include "viewactions/gr_actionenabler.h"
#include "viewactions/gr_actioninterfaceex.h"
#include "viewactions/gr_actionnavigation.h"
#include "viewactions/gr_actionview.h"
#include "vieweditor/gr_ieditordocument.h"
#include "viewscene/gr_scene.h"

#include <QCoreApplication>

#include <exception>

namespace {

// Keeps the bits while moving to the signed 32-bit value, so the code matches the int keys used
// elsewhere.
ActionTypeUse baseCode(unsigned int value)
{
    return static_cast<ActionTypeUse>(static_cast<std::int32_t>(value));
}

} // namespace

PostDefaultActionEvent::PostDefaultActionEvent() : QEvent(eventType()) {}

PostDefaultActionEvent::~PostDefaultActionEvent() = default;

QEvent::Type PostDefaultActionEvent::eventType()
{
    // registerEventType reserves a new number at each call; the static keeps the first one, so
    // that posting and comparing use the same type.
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

ActionHandlerBase::ActionHandlerBase(IEditorGetter* getter) : m_getter(getter) {}

ActionHandlerBase::~ActionHandlerBase() = default;

IEditorDocument* ActionHandlerBase::editor() const
{
    return m_getter ? m_getter->editorDocument() : nullptr;
}

GrGraphicsScene* ActionHandlerBase::scene() const
{
    IEditorDocument* current = editor();
    return current ? current->scene() : nullptr;
}

LYR::ActionInterface* ActionHandlerBase::SetCurrentAction(ActionTypeUse type)
{
    // Checked before the process manager is involved, so without an editor or a scene no tool is
    // made.
    if (!scene())
        return nullptr;
    try {
        // The maker captures the code and is handed over in place of a finished tool. The
        // identifier is the number of the code, so a second request for the same code names the
        // same tool.
        return Plugins::ProcessManager::startProcess(Id(int(type)), [this, type] { return CreateAction(type); });
    } catch (const std::exception& e) {
        // Written in hexadecimal from the unsigned value, so the code reads as f0000021 and not as
        // a negative number.
        VLOG_HERE().level2(QStringLiteral("command %1: %2").arg(unsigned(type), 0, 16).arg(QString::fromUtf8(e.what())));
        return nullptr;
    }
}

LYR::ActionInterface* ActionHandlerBase::GetCurrentAction() const
{
    GrGraphicsScene* view = scene();
    return view ? view->GetCurrentAction() : nullptr;
}

ActionEnabler* ActionHandlerBase::GetActionEnabler() const
{
    GrGraphicsScene* view = scene();
    return view ? view->actionEnabler() : nullptr;
}

// Sorts the codes into tool classes. ActionOpenSave and ActionView each serve several codes and
// therefore receive the code itself; the tools in the switch stand for one code each. A code
// outside the ranges and cases, for example 0xF0000012, gives null, which a derived factory takes
// as its turn.
ActionInterfaceEx* ActionHandlerBase::CreateAction(ActionTypeUse type)
{
    IEditorDocument* facade = editor();
    if (!facade)
        return nullptr;
    // The ranges are compared unsigned so that they read in the order of the hexadecimal codes;
    // the tools receive the signed form.
    const auto code = static_cast<unsigned int>(type);
    const int value = static_cast<int>(type);
    if (code == 0xF0000002U || code == 0xF0000003U)
        return new ActionOpenSave(value, facade);
    if ((code >= 0xF0000004U && code <= 0xF0000010U) || (code >= 0xF0000017U && code <= 0xF000001AU) ||
        code == 0xF0000022U)
        return new ActionView(value, facade);
    switch (code) {
    case 0xF0000013U:
        return new ActionPanoramic(facade);
    case 0xF0000014U:
        return new ActionRotate(facade);
    case 0xF0000015U:
        return new ActionOrbit(facade);
    case 0xF0000016U:
        return new ActionZoom(facade);
    case 0xF0000020U:
        return new ActionComment3D(facade);
    case 0xF0000021U:
        // The ribbon page needs the main window; the embeddable control has none.
        return new CrossSection(facade, IfCore::instance()
                                            ? dynamic_cast<MainWindowInterface*>(IfCore::mainWindow())
                                            : nullptr);
    default:
        return nullptr;
    }
}

bool ActionHandlerBase::event(QEvent* e)
{
    // Other events must reach QObject, which handles queued slot calls and deferred deletion
    // there.
    if (e->type() != PostDefaultActionEvent::eventType())
        return QObject::event(e);
    try {
        // Remove first, refresh second: the select command is checked only when no tool is active,
        // so the reverse order would show the state from before the removal.
        if (GrGraphicsScene* view = scene())
            view->RemoveTopAction();
        if (ActionEnabler* enabler = GetActionEnabler())
            enabler->checkedUpdateAll();
    } catch (const std::exception& ex) {
        VLOG_HERE().level2(QStringLiteral("default tool: %1").arg(QString::fromUtf8(ex.what())));
    }
    // The request counts as handled even after a logged exception or without a scene.
    return true;
}

void ActionHandlerBase::slotDefaultView()
{
    // The event has to be on the heap, since postEvent takes ownership and the queue deletes it
    // after delivery.
    QCoreApplication::postEvent(this, new PostDefaultActionEvent());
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
    // Runs after the start so that the scene's current mode is read; this one call updates the
    // check marks of all four render modes.
    if (ActionEnabler* enabler = GetActionEnabler())
        enabler->checkedAction(static_cast<int>(0xF000000DU));
}

void ActionHandlerBase::slotHiddenLinesRemovedView()
{
    SetCurrentAction(baseCode(0xF000000E));
    if (ActionEnabler* enabler = GetActionEnabler())
        enabler->checkedAction(static_cast<int>(0xF000000EU));
}

void ActionHandlerBase::slotShadedRenderView()
{
    SetCurrentAction(baseCode(0xF000000F));
    if (ActionEnabler* enabler = GetActionEnabler())
        enabler->checkedAction(static_cast<int>(0xF000000FU));
}

void ActionHandlerBase::slotDimmedWireframeImageView()
{
    SetCurrentAction(baseCode(0xF0000010));
    if (ActionEnabler* enabler = GetActionEnabler())
        enabler->checkedAction(static_cast<int>(0xF0000010U));
}

void ActionHandlerBase::slotPanoramicView()
{
    SetCurrentAction(baseCode(0xF0000013));
    if (ActionEnabler* enabler = GetActionEnabler()) {
        // Code 1 is the select command. Its check mark depends on whether any tool is active, so
        // it is refreshed along with the pan command.
        enabler->checkedAction(1);
        enabler->checkedAction(static_cast<int>(0xF0000013U));
    }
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

// Sends the same code as slotHideSelectedObjects, so both slots drive one command with one
// identifier.
void ActionHandlerBase::slotShowHideObject()
{
    SetCurrentAction(baseCode(0xF0000018));
}

// The tree's hide and show have codes of their own, apart from the view's hide command, though
// ActionView serves them all.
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
    SetCurrentAction(baseCode(0xF0000020));
}
