/*
 * Turns a host's process numbers into running tools and carries data and JSON between the host and
 * the control. A start makes this control current, then looks the number up in the built-in table
 * and after that in the plug-in table; both tables are shared by all controls of the process and
 * have to be filled before a start can find anything. Questions from the view arrive in
 * externalData, which lets the host answer while the signal is still being delivered. Exceptions
 * raised by the tools are logged here instead of reaching the host.
 */
#include "processmanager.h"

#include "camera.h"
#include "editor.h"
#include "guard.h"
#include "hostlink.h"

#include "PluginsCore/gr_pluginmanager.h"
#include "services/gr_actionmanager.h"
#include "services/gr_command.h"
#include "services/gr_processmanager.h"
#include "services/vlog.h"
#include "viewactions/gr_actionhandlerbase.h"
#include "viewdocument/gr_object.h"
#include "vieweditor/gr_editordocument.h"

#include <QAction>

namespace Ax {

ProcessManager::ProcessManager(ZynViewActiveX* control, QObject* parent)
    : QObject(parent), m_control(control), m_actionHandler(new ActionHandlerBase(control))
{
    if (m_control) {
        // Direct, because the result is a reference the host has to fill before the control's
        // signal returns; a queued call would answer too late.
        connect(m_control, &ZynViewActiveX::signalExternalData, this, &ProcessManager::externalData,
                Qt::DirectConnection);
        connect(m_control, &ZynViewActiveX::signalResponseCommandJSON, this,
                &ProcessManager::signalResponseCommandJSON);
    }
}

ProcessManager::~ProcessManager()
{
    delete m_actionHandler;
}

std::map<ProcessManager::ProcessId, LYR::ActionType>& ProcessManager::builtInProcesses()
{
    static std::map<ProcessId, LYR::ActionType> processes;
    return processes;
}

std::map<ProcessManager::ProcessId, Id>& ProcessManager::pluginProcesses()
{
    static std::map<ProcessId, Id> processes;
    return processes;
}

// Searches this control's own manager, not the process's current one. Null when there is no
// control, no manager yet (before init) or no command with this id.
QAction* ProcessManager::pluginAction(const Id& command)
{
    PluginManager* plugins = m_control ? m_control->pluginManager() : nullptr;
    ActionManager* actions = plugins ? plugins->actionManager() : nullptr;
    if (!actions)
        return nullptr;
    const QList<Command*> commands = actions->commands();
    // Logged once per object, and only for a non-empty list, so a start made before any command is
    // registered does not use up the message.
    if (!m_pluginCountLogged && !commands.isEmpty()) {
        m_pluginCountLogged = true;
        VLOG_HERE().trace(QStringLiteral("There are %1 plugins actions").arg(commands.size()));
    }
    QAction* found = nullptr;
    for (const Command* c : commands)
        if (c && c->id() == command)
            found = c->action(); // a later command of the same id wins
    return found;
}

void ProcessManager::startProcess(Ax::ProcessManager::ProcessId id)
{
    VLOG_HERE().trace(QStringLiteral("id=%1").arg(int(id)));
    try {
        // The tool starts on this control's view, whichever control was current before.
        if (m_control)
            m_control->makeCurrent();
        // The built-in table goes first: a number present in both starts the built-in tool and the
        // plug-in table is not asked.
        const auto& builtIn = builtInProcesses();
        if (const auto found = builtIn.find(id); found != builtIn.end()) {
            VLOG_HERE().trace(QStringLiteral("Start defaults process"));
            m_actionHandler->SetCurrentAction(found->second);
            return;
        }
        const auto& plugins = pluginProcesses();
        if (const auto found = plugins.find(id); found != plugins.end()) {
            if (QAction* action = pluginAction(found->second)) {
                VLOG_HERE().trace(QStringLiteral("Start plugins process"));
                action->activate(QAction::Trigger);
            }
            return;
        }
        VLOG_HERE().info(QStringLiteral("No processes with id %1").arg(int(id)));
    } catch (const std::exception& e) {
        VLOG_HERE().error(QString::fromUtf8(e.what()));
    } catch (...) {
        VLOG_HERE().error(QStringLiteral("unknown exception"));
    }
}

void ProcessManager::stopCurrentProcess()
{
    VLOG_HERE().trace(QString());
    try {
        Plugins::ProcessManager::stopCurrentProcess();
    } catch (const std::exception& e) {
        VLOG_HERE().error(QString::fromUtf8(e.what()));
    } catch (...) {
        VLOG_HERE().error(QStringLiteral("unknown exception"));
    }
}

void ProcessManager::acceptData(const QVariant& var)
{
    VLOG_HERE().trace(QString());
    try {
        const ExportData* data = ExportData::fromVariant(var);
        if (!data || !m_control)
            return;
        // The local shared pointer keeps the data alive during the call, which receives only a raw
        // pointer.
        const std::shared_ptr<Viewer::ExportData> copy = data->exportData();
        m_control->acceptExternalData(copy.get());
    } catch (const std::exception& e) {
        VLOG_HERE().error(QString::fromUtf8(e.what()));
    } catch (...) {
        VLOG_HERE().error(QStringLiteral("unknown exception"));
    }
}

QVariant ProcessManager::getObjectData(const QString& id)
{
    VLOG_HERE().trace(QString());
    try {
        unsigned int number = 0;
        auto* editor = m_control ? dynamic_cast<EditorDocument*>(m_control->editorDocument()) : nullptr;
        if (!editor || !objectIdFromText(id, number))
            return {};
        GrObject* object = editor->findObjectById(number);
        if (!object || object->type() != GrComment3DType)
            return {};
        // The record has no parent and travels as a bare pointer in the variant, so the receiver
        // has to delete it. It is stored under the base type because a variant is read back by the
        // type it was stored as.
        auto* data = new ExportCommentData;
        data->fillFromObject(object);
        return QVariant::fromValue(static_cast<ExportData*>(data));
    } catch (const std::exception& e) {
        VLOG_HERE().error(QString::fromUtf8(e.what()));
        return {};
    } catch (...) {
        VLOG_HERE().error(QStringLiteral("unknown exception"));
        return {};
    }
}

QVariant ProcessManager::createData(Ax::ProcessManager::ExportDataType inptype)
{
    VLOG_HERE().trace(QString());
    return guarded(Q_FUNC_INFO, QVariant(), [&]() -> QVariant {
        // Comment data is the one kind a host can create; any other number, unknown included,
        // gives an empty variant.
        if (inptype != excomment)
            return {};
        return QVariant::fromValue(static_cast<ExportData*>(new ExportCommentData));
    });
}

void ProcessManager::requestCommandJSON(const QString& request)
{
    VLOG_HERE().trace(QString());
    try {
        if (m_control)
            m_control->requestCommandJSON(request);
    } catch (const std::exception& e) {
        VLOG_HERE().error(QString::fromUtf8(e.what()));
    } catch (...) {
        VLOG_HERE().error(QStringLiteral("unknown exception"));
    }
}

void ProcessManager::externalData(Viewer::ExportDataType type, Viewer::ExternalDataResult& res)
{
    try {
        // The handlers write to a local of the host's enumeration, which is copied back once they
        // return. If none writes, the view gets its own value back; if one throws, res stays as it
        // was.
        auto answer = static_cast<InputDataResult>(res);
        emit signalInputData(type == Viewer::CommentData ? excomment : unknown, answer);
        res = static_cast<Viewer::ExternalDataResult>(answer);
    } catch (const std::exception& e) {
        VLOG_HERE().error(QString::fromUtf8(e.what()));
    } catch (...) {
        VLOG_HERE().error(QStringLiteral("unknown exception"));
    }
}

} // namespace Ax
