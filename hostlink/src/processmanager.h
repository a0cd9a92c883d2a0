// The control's process object: starts and stops the view's tools and carries the data a host
// exchanges with them. Also the data objects of that exchange.
#pragma once

#include <hostlink/comids.h>

#include "interaction/lyr_actioninterface.h"
#include "shell/gr_id.h"

#include <QObject>

#include <map>

class ActionHandlerBase;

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
    enum ProcessId { comment3D = 0, rotate = 1, pan = 2, measure = 3, componentSummary = 4, crossSection = 5 };
    Q_ENUM(ProcessId)

    explicit ProcessManager(ZynViewActiveX* control, QObject* parent = nullptr);
    ~ProcessManager() override;

    [[nodiscard]] ZynViewActiveX* control() const { return m_control; }
    [[nodiscard]] ActionHandlerBase* actionHandler() const { return m_actionHandler; }

    // The tools the identifiers name, filled when the library is loaded.
    [[nodiscard]] static std::map<ProcessId, LYR::ActionType>& builtInProcesses();
    [[nodiscard]] static std::map<ProcessId, Id>& pluginProcesses();

signals:
    void signalResponseCommandJSON(const QString& response);

public slots:
    // Stops the process-wide current tool (the top tool of the current editor's view).
    void stopCurrentProcess();

private:
    ZynViewActiveX* m_control = nullptr;
    ActionHandlerBase* m_actionHandler = nullptr;
};

// The base of the data a host exchanges with the view's tools.
class ExportData : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("ClassID", HOSTLINK_CLSID_AxExportData)
    Q_CLASSINFO("InterfaceID", HOSTLINK_IID_IAxExportData)

public:
    explicit ExportData(QObject* parent = nullptr);
    ~ExportData() override;
};

class ExportCommentData : public ExportData
{
    Q_OBJECT
    Q_CLASSINFO("ClassID", HOSTLINK_CLSID_AxExportCommentData)
    Q_CLASSINFO("InterfaceID", HOSTLINK_IID_IAxExportCommentData)
    Q_CLASSINFO("ToSuperClass", "ExportCommentData")

public:
    explicit ExportCommentData(QObject* parent = nullptr);
    ~ExportCommentData() override;
};

} // namespace Ax

