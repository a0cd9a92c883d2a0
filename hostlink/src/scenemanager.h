// The control's scene object: rendering mode, background, projection, fitting and orientation.
#pragma once

#include <hostlink/comids.h>

#include <QColor>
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
    // A host may pass any number: the fixed types make every one a valid value.
    enum ModeRenderingModel : int { Wireframe = 0, HiddenLinesRemoved = 1, Shaded = 2, DimmedWireframeImage = 3 };
    Q_ENUM(ModeRenderingModel)
    enum ViewOrientation : int {
        FrontView = 0,
        RearView = 1,
        TopView = 2,
        BottomView = 3,
        LeftView = 4,
        RightView = 5,
        IsoXYZView = 6
    };
    Q_ENUM(ViewOrientation)

private:
    Q_PROPERTY(Ax::SceneManager::ModeRenderingModel renderingMode READ renderingMode)
    Q_PROPERTY(bool orthographicProjection READ isOrthographicProjection WRITE setOrthographicProjection)

public:
    explicit SceneManager(GrGraphicsScene* scene, QObject* parent = nullptr);
    ~SceneManager() override;

    [[nodiscard]] GrGraphicsScene* scene() const { return m_scene; }
    // The last mode a host set, also one outside the enumeration.
    [[nodiscard]] ModeRenderingModel renderingMode() const { return m_renderingMode; }
    // The view's render mode a host's mode selects.
    [[nodiscard]] static int viewRenderMode(int mode);

public slots:
    void setRenderingMode(Ax::SceneManager::ModeRenderingModel mode);
    void setBackgroundScene(const QColor& color1, const QColor& color2);
    void setOrthographicProjection(bool ortho);
    void setZoomToFit(bool smoothTransition);
    void setZoomToFitOnSelection(bool smoothTransition);
    void setViewOrientation(Ax::SceneManager::ViewOrientation orientation, bool smoothTransition);
    bool isOrthographicProjection();

private:
    void repaint();

    GrGraphicsScene* m_scene = nullptr;
    ModeRenderingModel m_renderingMode = DimmedWireframeImage;
};

} // namespace Ax
