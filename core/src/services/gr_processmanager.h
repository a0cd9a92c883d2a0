#pragma once

// Starts and stops tools on the view of the current document. Starting the tool that runs
// stops it, so one command toggles its tool. GUI thread only.

#include "services/gr_id.h"

#include <QObject>

#include <functional>

class ActionInterfaceEx;

namespace LYR {
class GraphicView;
}

namespace Plugins {

class ProcessManager : public QObject
{
    Q_OBJECT
public:
    static ProcessManager* instance();

    // The started tool, or null when it stopped one or started none. The tool running with this
    // id is stopped; otherwise the factory's tool goes on the view's stack, which owns it: an
    // auto-stop tool stacks, a tool with the running tool's id stops that one and is dropped, a
    // service tool replaces a service tool and stacks on others, any other tool replaces the
    // running tool unless that is the default one. Without a view the factory is not called.
    static ActionInterfaceEx* startProcess(Id id, std::function<ActionInterfaceEx*()> factory);
    // Removes the top tool of the current view.
    static void stopCurrentProcess();

private:
    ProcessManager();
    [[nodiscard]] static LYR::GraphicView* currentView();
};

} // namespace Plugins
