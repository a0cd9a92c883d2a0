// The constructors and destructors of the control's objects; their members are the hosts' calls.
#include "editor.h"
#include "hostlink.h"
#include "processmanager.h"
#include "scenemanager.h"
#include "selectmanager.h"

#include "shell/gr_processmanager.h"
#include "shell/vlog.h"
#include "viewactions/gr_actionhandlerbase.h"

namespace Ax {

// Keeps the pointer it is given and takes no ownership: the defaulted destructor deletes nothing,
// so the editor document has to outlive every use made of it through this object.
Editor::Editor(EditorDocument* editor, QObject* parent) : QObject(parent), m_editor(editor) {}
Editor::~Editor() = default;

SelectManager::SelectManager(EditorDocument* editor, QObject* parent) : QObject(parent), m_editor(editor) {}
SelectManager::~SelectManager() = default;

SceneManager::SceneManager(GrGraphicsScene* scene, QObject* parent) : QObject(parent), m_scene(scene) {}
SceneManager::~SceneManager() = default;

ViewPort::ViewPort(GrGraphicsScene* scene, QObject* parent) : QObject(parent), m_scene(scene) {}
ViewPort::~ViewPort() = default;

Camera::Camera(QObject* parent) : QObject(parent) {}
Camera::~Camera() = default;

CameraData::CameraData(QObject* parent) : QObject(parent) {}
CameraData::~CameraData() = default;

ExportData::ExportData(QObject* parent) : QObject(parent) {}
ExportData::~ExportData() = default;

ExportCommentData::ExportCommentData(QObject* parent) : ExportData(parent) {}
ExportCommentData::~ExportCommentData() = default;

ProcessManager::ProcessManager(ZynViewActiveX* control, QObject* parent)
    : QObject(parent), m_control(control), m_actionHandler(new ActionHandlerBase(control))
{
    // A null control is tolerated: the handler is still built with it, but no replies are
    // forwarded. The connection runs from signal to signal, so each JSON reply of the control is
    // emitted again from this object with the same text.
    if (m_control)
        connect(m_control, &ZynViewActiveX::signalResponseCommandJSON, this, &ProcessManager::signalResponseCommandJSON);
}

ProcessManager::~ProcessManager()
{
    delete m_actionHandler;
}

std::map<ProcessManager::ProcessId, LYR::ActionType>& ProcessManager::builtInProcesses()
{
    // A local static is built on the first call, so code that fills the table during static
    // initialisation finds it ready, whichever source file is initialised first.
    static std::map<ProcessId, LYR::ActionType> processes;
    return processes;
}

std::map<ProcessManager::ProcessId, Id>& ProcessManager::pluginProcesses()
{
    static std::map<ProcessId, Id> processes;
    return processes;
}

void ProcessManager::stopCurrentProcess()
{
    VLOG_HERE().trace(QString());
    Plugins::ProcessManager::stopCurrentProcess();
}

} // namespace Ax
