// The control's viewport object with its camera, and the records a host exchanges with the view:
// camera data and the data of a 3D comment.
#pragma once

#include <hostlink/comids.h>

#include "viewscene/gr_graphicsview.h"
#include "zyn/values3d.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QVariant>

#include <memory>

class GrGraphicsScene;
class GrObject;

namespace LYR {
class Camera;
}

namespace Ax {

class Camera;

class ViewPort : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("ToSuperClass", "ViewPort")
    Q_CLASSINFO("ClassID", HOSTLINK_CLSID_AxViewPort)
    Q_CLASSINFO("InterfaceID", HOSTLINK_IID_IAxViewPort)

public:
    explicit ViewPort(GrGraphicsScene* scene, QObject* parent = nullptr);
    ~ViewPort() override;
    ViewPort(const ViewPort&) = delete;
    ViewPort& operator=(const ViewPort&) = delete;

    [[nodiscard]] GrGraphicsScene* scene() const { return m_scene; }

public slots:
    Ax::Camera* getCamera();
    void saveView();
    // Goes back to the saved view, which stays saved.
    void restoreView();

private:
    GrGraphicsScene* m_scene = nullptr;
    std::unique_ptr<LYR::Camera> m_savedCamera;
    Camera* m_camera = nullptr;
};

class Camera : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("ClassID", HOSTLINK_CLSID_AxCamera)
    Q_CLASSINFO("InterfaceID", HOSTLINK_IID_IAxCamera)
    Q_CLASSINFO("ToSuperClass", "Camera")

public:
    explicit Camera(GrGraphicsScene* scene, QObject* parent = nullptr);
    ~Camera() override;

    // A camera that gives a view: finite values, position apart from target, an up vector that is
    // not zero and not along the line of sight.
    [[nodiscard]] static bool isViewable(const MbCartPoint3D& position, const MbCartPoint3D& target,
                                         const MbVector3D& up);

public slots:
    void getCameraPosition(double& x, double& y, double& z);
    void setCameraPosition(double x, double y, double z);
    void getTargetPosition(double& x, double& y, double& z);
    void setTargetPosition(double x, double y, double z);
    void initCamera(const QVariant& cam);

private:
    [[nodiscard]] LYR::Camera* viewCamera() const;
    void repaint();

    GrGraphicsScene* m_scene = nullptr;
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

    MbCartPoint3D position{0.0, 0.0, 0.0};
    MbCartPoint3D target{0.0, 0.0, 0.0};
    MbVector3D upVector{0.0, 0.0, 0.0};

    // The record a variant from a host carries, or null.
    [[nodiscard]] static CameraData* fromVariant(const QVariant& value);

public slots:
    void SetPosition(double x, double y, double z);
    void GetPosition(double& x, double& y, double& z);
    void SetTarget(double x, double y, double z);
    void GetTarget(double& x, double& y, double& z);
    void SetUpVector(double x, double y, double z);
    void GetUpVector(double& x, double& y, double& z);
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

    // A copy of the data for the view; none for the base.
    [[nodiscard]] virtual std::shared_ptr<Viewer::ExportData> exportData() const;
    virtual void fillFromObject(GrObject* object);

    // The data object a variant from a host carries, or null.
    [[nodiscard]] static ExportData* fromVariant(const QVariant& value);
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

    [[nodiscard]] std::shared_ptr<Viewer::ExportData> exportData() const override;
    // From a 3D comment; an object of another kind changes nothing.
    void fillFromObject(GrObject* object) override;

    [[nodiscard]] const Viewer::ExportCommentData& data() const { return m_data; }

public slots:
    void SetPoint1(double x, double y, double z);
    void GetPoint1(double& x, double& y, double& z);
    void SetPoint2(double x, double y, double z);
    void GetPoint2(double& x, double& y, double& z);
    void SetText(const QString& v);
    QString GetText();
    void SetUser(const QString& v);
    QString GetUser();
    void SetDataTime(const QDateTime& v);
    void GetDataTime(QDateTime& v);
    // A new record, owned by whoever receives it.
    QVariant GetCameraData();
    void SetCameraData(const QVariant& dat);

private:
    Viewer::ExportCommentData m_data;
};

} // namespace Ax
