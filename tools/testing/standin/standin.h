// A stand-in for the control library in the registration tools' tests, until the library itself
// is built: an automation server named libhostlink.so with the control's ten classes, their
// identifiers and the same factory, so its registration writes the keys the control's will.
#pragma once

#include <hostlink/comids.h>

#include <QObject>
#include <QStringList>
#include <QWidget>

namespace Ax {

// The one widget among the ten, and so the visual control. The EventsID names the interface
// through which its signals reach clients.
class ZynViewActiveX : public QWidget
{
    Q_OBJECT
    Q_CLASSINFO("ClassID", HOSTLINK_CLSID_AxZynViewActiveX)
    Q_CLASSINFO("InterfaceID", HOSTLINK_IID_IAxZynViewActiveX)
    Q_CLASSINFO("EventsID", HOSTLINK_IID_IAxZynViewActiveXEvents)
public:
    // The factory creates this class itself, passing a parent, so the constructor must accept one.
    explicit ZynViewActiveX(QWidget* parent = nullptr) : QWidget(parent) {}
signals:
    void signalResponseCommandJSON(const QString& json);
};

// The second class that clients can create. ToSuperClass with the class's own name keeps the
// members of QObject out of the exposed interface.
class CameraData : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("ClassID", HOSTLINK_CLSID_AxCameraData)
    Q_CLASSINFO("InterfaceID", HOSTLINK_IID_IAxCameraData)
    Q_CLASSINFO("ToSuperClass", "CameraData")
public:
    explicit CameraData(QObject* parent = nullptr) : QObject(parent) {}
};

// Has no ToSuperClass entry, unlike the class derived from it.
class ExportData : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("ClassID", HOSTLINK_CLSID_AxExportData)
    Q_CLASSINFO("InterfaceID", HOSTLINK_IID_IAxExportData)
};

// Needs identifiers of its own despite the inheritance; ToSuperClass stops the exposed interface
// here, before the members of ExportData.
class ExportCommentData : public ExportData
{
    Q_OBJECT
    Q_CLASSINFO("ClassID", HOSTLINK_CLSID_AxExportCommentData)
    Q_CLASSINFO("InterfaceID", HOSTLINK_IID_IAxExportCommentData)
    Q_CLASSINFO("ToSuperClass", "ExportCommentData")
};

class Camera : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("ClassID", HOSTLINK_CLSID_AxCamera)
    Q_CLASSINFO("InterfaceID", HOSTLINK_IID_IAxCamera)
    Q_CLASSINFO("ToSuperClass", "Camera")
};

// One of the four classes with an EventsID. Ten interfaces and four event interfaces make the 14
// interface keys.
class Editor : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("ClassID", HOSTLINK_CLSID_AxEditor)
    Q_CLASSINFO("InterfaceID", HOSTLINK_IID_IAxEditor)
    Q_CLASSINFO("EventsID", HOSTLINK_IID_IAxEditorEvents)
    Q_CLASSINFO("ToSuperClass", "Editor")
signals:
    void signalModelCleared();
};

// Its signal has the same signature as the one in ZynViewActiveX but belongs to a separate event
// interface.
class ProcessManager : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("ClassID", HOSTLINK_CLSID_AxProcessManager)
    Q_CLASSINFO("InterfaceID", HOSTLINK_IID_IAxProcessManager)
    Q_CLASSINFO("EventsID", HOSTLINK_IID_IAxProcessManagerEvents)
    Q_CLASSINFO("ToSuperClass", "ProcessManager")
signals:
    void signalResponseCommandJSON(const QString& json);
};

// Without signals, hence without an EventsID.
class SceneManager : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("ToSuperClass", "SceneManager")
    Q_CLASSINFO("ClassID", HOSTLINK_CLSID_AxSceneManager)
    Q_CLASSINFO("InterfaceID", HOSTLINK_IID_IAxSceneManager)
};

// The order of the Q_CLASSINFO entries has no effect, as they are looked up by name.
class SelectManager : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("ToSuperClass", "SelectManager")
    Q_CLASSINFO("ClassID", HOSTLINK_CLSID_AxSelectManager)
    Q_CLASSINFO("InterfaceID", HOSTLINK_IID_IAxSelectManager)
    Q_CLASSINFO("EventsID", HOSTLINK_IID_IAxSelectManagerEvents)
signals:
    // The string list makes this the only signal here whose argument is not a single string or
    // absent.
    void signalObjectSelectionChanged(const QStringList& ids);
};

class ViewPort : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("ToSuperClass", "ViewPort")
    Q_CLASSINFO("ClassID", HOSTLINK_CLSID_AxViewPort)
    Q_CLASSINFO("InterfaceID", HOSTLINK_IID_IAxViewPort)
};

} // namespace Ax
