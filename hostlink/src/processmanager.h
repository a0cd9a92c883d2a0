// The control's process object: starts and stops the view's tools and carries the data a host
// exchanges with them.
#pragma once

#include <hostlink/comids.h>

#include "interaction/lyr_actioninterface.h"
#include "services/gr_id.h"
#include "viewscene/gr_graphicsview.h"

#include <QObject>
#include <QString>
#include <QVariant>

#include <map>

class ActionHandlerBase;
class QAction;

namespace Ax {

class ZynViewActiveX;

class ProcessManager : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("ClassID", HOSTLINK_CLSID_AxProcessManager)
    Q_CLASSINFO("InterfaceID", HOSTLINK_IID_IAxProcessManager)
    Q_CLASSINFO("EventsID", HOSTLINK_IID_IAxProcessManagerEvents)
    Q_CLASSINFO("ToSuperClass", "ProcessManager")

public:
    // A host may pass any number: the fixed types make every one a valid value.
    enum ProcessId : int {
        comment3D = 0,
        rotate = 1,
        pan = 2,
        measure = 3,
        componentSummary = 4,
        crossSection = 5
    };
    Q_ENUM(ProcessId)
    enum ExportDataType : int { unknown = 0, excomment = 1 };
    Q_ENUM(ExportDataType)
    // The values of the view's answers to an external-data request.
    enum InputDataResult : int { ignored = 0, success = 1, cancel = 2 };
    Q_ENUM(InputDataResult)

    explicit ProcessManager(ZynViewActiveX* control, QObject* parent = nullptr);
    ~ProcessManager() override;
    ProcessManager(const ProcessManager&) = delete;
    ProcessManager& operator=(const ProcessManager&) = delete;

    [[nodiscard]] ZynViewActiveX* control() const { return m_control; }
    [[nodiscard]] ActionHandlerBase* actionHandler() const { return m_actionHandler; }

    // The tools the identifiers name, filled when the library is loaded.
    [[nodiscard]] static std::map<ProcessId, LYR::ActionType>& builtInProcesses();
    [[nodiscard]] static std::map<ProcessId, Id>& pluginProcesses();

signals:
    void signalInputData(Ax::ProcessManager::ExportDataType, Ax::ProcessManager::InputDataResult& res);
    void signalResponseCommandJSON(const QString&);

public slots:
    void startProcess(Ax::ProcessManager::ProcessId id);
    // Stops the process-wide current tool (the top tool of the current editor's view).
    void stopCurrentProcess();
    void acceptData(const QVariant& var);
    QVariant getObjectData(const QString& id);
    QVariant createData(Ax::ProcessManager::ExportDataType inptype);
    void requestCommandJSON(const QString& request);

private:
    void externalData(Viewer::ExportDataType type, Viewer::ExternalDataResult& res);
    // The action of this control's plug-in command, or null.
    [[nodiscard]] QAction* pluginAction(const Id& command);

    ZynViewActiveX* m_control = nullptr;
    ActionHandlerBase* m_actionHandler = nullptr;
    bool m_pluginCountLogged = false;
};

} // namespace Ax
