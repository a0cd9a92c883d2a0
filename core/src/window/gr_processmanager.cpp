/*
 * Starts and stops the tools of the current view, with one id acting as a toggle: asking for the
 * tool that is already current stops it instead of starting it again. The view comes from the
 * installed provider or, without one, from the current editor's scene, and without a view nothing
 * happens. A new tool is built by the caller's factory, and its own flags decide whether the
 * current tool is removed before it goes on the view's stack.
 */
#include "services/gr_processmanager.h"

#include "window/gr_processmanager_p.h"
#include "viewactions/gr_actioninterfaceex.h"
#include "vieweditor/gr_ieditordocument.h"
#include "viewscene/gr_scene.h"
#include "viewer/lyr_eventhandler.h"
#include "viewer/lyr_graphicview.h"

#include <algorithm>
#include <atomic>

namespace Plugins {

namespace {

std::atomic<detail::CurrentViewProvider> g_currentViewProvider{nullptr};

bool isDefaultAction(LYR::GraphicView* view, ActionInterfaceEx* current)
{
    LYR::ActionInterface* defaultAction = view->GetDefaultAction();
    if (!current || !defaultAction)
        return false;
    // The same object is a match at once; otherwise two separate objects match when both carry ids
    // and these are equal.
    if (defaultAction == current)
        return true;
    const auto* defaultEx = dynamic_cast<ActionInterfaceEx*>(defaultAction);
    return defaultEx && defaultEx->uniqueId() == current->uniqueId();
}

// A tool that stopped itself while starting is gone from the stack (and deleted) already.
bool isHeld(LYR::GraphicView* view, LYR::ActionInterface* action)
{
    const LYR::EventHandler* handler = view->GetEventHandler();
    if (!handler)
        return false;
    const std::vector<LYR::ActionInterface*> actions = handler->GetActions();
    return std::find(actions.begin(), actions.end(), action) != actions.end();
}

} // namespace

void detail::setCurrentViewProvider(CurrentViewProvider provider)
{
    g_currentViewProvider.store(provider);
}

ProcessManager::ProcessManager() = default;

ProcessManager* ProcessManager::instance()
{
    static ProcessManager manager;
    return &manager;
}

LYR::GraphicView* ProcessManager::currentView()
{
    // An installed provider has the last word: when it answers null there is no current view, and
    // the editor is not asked.
    if (const detail::CurrentViewProvider provider = g_currentViewProvider.load())
        return provider();
    const IEditorDocument* editor = IEditorDocument::currentEditor();
    return editor ? editor->scene() : nullptr;
}

ActionInterfaceEx* ProcessManager::startProcess(Id id, std::function<ActionInterfaceEx*()> factory)
{
    instance();
    LYR::GraphicView* view = currentView();
    if (!view)
        return nullptr;
    // A current tool that carries no id counts as another id.
    auto* current = dynamic_cast<ActionInterfaceEx*>(view->GetCurrentAction());
    if (current && current->uniqueId() == id) {
        view->RemoveTopAction();
        return nullptr;
    }
    // The factory runs only once a view is known and the request is not a stop, so no tool is
    // built in vain in those cases.
    ActionInterfaceEx* created = factory();
    if (!created)
        return nullptr;
    // An auto-stop tool goes on top of the current one, which is not removed here.
    if (created->IsAutoStop()) {
        view->SetCurrentAction(created);
    } else if (current && current->uniqueId() == created->uniqueId()) {
        // The factory may build a tool whose id differs from the requested one. If that id is the
        // current tool's, this is a stop as well, and the new object, never handed to the view, is
        // deleted here.
        view->RemoveTopAction();
        delete created;
        return nullptr;
    } else if (created->IsService()) {
        // A service tool replaces another service tool but leaves an ordinary current tool beneath
        // it.
        if (current && current->IsService())
            view->RemoveTopAction();
        view->SetCurrentAction(created);
    } else {
        // The view's default action stays on the stack under the new tool; another current tool is
        // removed first.
        if (!isDefaultAction(view, current))
            view->RemoveTopAction();
        view->SetCurrentAction(created);
    }
    return isHeld(view, created) ? created : nullptr;
}

void ProcessManager::stopCurrentProcess()
{
    instance();
    if (LYR::GraphicView* view = currentView())
        view->RemoveTopAction();
}

} // namespace Plugins
