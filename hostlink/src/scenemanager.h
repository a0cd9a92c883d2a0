// The control's scene object, its viewport object and the camera objects the viewport hands out.
#pragma once

#include <hostlink/comids.h>

#include <QObject>

class GrGraphicsScene;

namespace Ax {

class SceneManager : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("ToSuperClass", "SceneManager")
    Q_CLASSINFO("ClassID", HOSTLINK_CLSID_AxSceneManager)
    Q_CLASSINFO("InterfaceID", HOSTLINK_IID_IAxSceneManager)

public:
    explicit SceneManager(GrGraphicsScene* scene, QObject* parent = nullptr);
    ~SceneManager() override;

    [[nodiscard]] GrGraphicsScene* scene() const { return m_scene; }

private:
    GrGraphicsScene* m_scene = nullptr;
};

class ViewPort : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("ToSuperClass", "ViewPort")
    Q_CLASSINFO("ClassID", HOSTLINK_CLSID_AxViewPort)
    Q_CLASSINFO("InterfaceID", HOSTLINK_IID_IAxViewPort)

public:
    explicit ViewPort(GrGraphicsScene* scene, QObject* parent = nullptr);
    ~ViewPort() override;

    [[nodiscard]] GrGraphicsScene* scene() const { return m_scene; }

private:
    GrGraphicsScene* m_scene = nullptr;
};

class Camera : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("ClassID", HOSTLINK_CLSID_AxCamera)
    Q_CLASSINFO("InterfaceID", HOSTLINK_IID_IAxCamera)
    Q_CLASSINFO("ToSuperClass", "Camera")

public:
    explicit Camera(QObject* parent = nullptr);
    ~Camera() override;
};

// A camera's position, target and up vector as a host creates and exchanges it.
class CameraData : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("ClassID", HOSTLINK_CLSID_AxCameraData)
    Q_CLASSINFO("InterfaceID", HOSTLINK_IID_IAxCameraData)
    Q_CLASSINFO("ToSuperClass", "CameraData")

public:
    explicit CameraData(QObject* parent = nullptr);
    ~CameraData() override;
};

} // namespace Ax

