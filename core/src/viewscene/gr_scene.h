#pragma once

// The Qt graphics scene of one 3D view: it owns the view's graphics-scene engine with its lights,
// camera processes and scene containers, serves the graphic view to the interactive tools, and
// finishes its set-up at the first paint with an OpenGL paint engine. GUI thread only.

#include <QGraphicsScene>
#include <QImage>

#include "vieweditor/gr_unitaddition.h"
#include "vieweditor/gr_unitdeletion.h"

#include "corelib/kernel/lyr_object.h"
#include "interaction/lyr_actioninterface.h"
#include "graphics/lyr_camera.h"
#include "viewer/lyr_graphicview.h"

#include <zyn/box.h>

#include <functional>
#include <list>
#include <memory>
#include <vector>

class GrGraphicsScenePrivate;
class QGLShaderProgram;
class GrModel;
class MbModel;
class QRect;
class ISceneContainers;
class QAction;
class QCursor;
class QOpenGLContext;
class ActionEnabler;
class ActionInterfaceEx;
class IEditorDocument;
class Id;

namespace LYR {
class Camera;
class Shader;
class CuttingTool;
class GraphicsScene;
class GraphicsSceneEngine;
class Light;
class OpenGLContextInterface;
class PickSelectionEvent;
class RenderContainer;
namespace QtLyrix {
class QtConverterEventListener;
class QtOpenGLWidget;
} // namespace QtLyrix
} // namespace LYR

class GrGraphicsScene : public QGraphicsScene, public LYR::GraphicView, public LYR::Object, public IUnitDeletion,
                        public IUnitAddition
{
    Q_OBJECT
    LYR_OBJECT(GrGraphicsScene, LYR::Object)

public:
    enum EContainerType { MainContainer = 0 };

    // `factory` gives the command action of a code (may be empty); `treeWanted` asks for the
    // model-tree panel.
    GrGraphicsScene(std::function<QAction*(LYR::ActionType)> factory, QObject* parent, bool treeWanted);
    // The engine stops and its thread is joined before the Qt parts go.
    ~GrGraphicsScene() override;
    GrGraphicsScene(const GrGraphicsScene&) = delete;
    GrGraphicsScene& operator=(const GrGraphicsScene&) = delete;

    // Called by the view before the scene is destroyed: OpenGL resources, camera processes and
    // containers go; the scene must not be drawn or used by tools afterwards.
    void prepareDelete();
    // Stops and deletes the stacked tools and the default tool while the scene is whole (tools
    // reach the scene and the editor as they stop).
    void stopTools();

    [[nodiscard]] std::shared_ptr<LYR::GraphicsSceneEngine> graphicsSceneEngine() const;
    [[nodiscard]] LYR::GraphicsScene* GetGraphicsScene() const;
    // The library's current context on the calling thread (not necessarily this scene's).
    [[nodiscard]] LYR::OpenGLContextInterface* glContext() const;
    [[nodiscard]] LYR::Light* light() const;
    // The viewport of the first view showing the scene when it is a QtOpenGLWidget; else null.
    [[nodiscard]] LYR::QtLyrix::QtOpenGLWidget* viewWidget() const;
    // The input converter made at the first paint; null before it.
    [[nodiscard]] LYR::QtLyrix::QtConverterEventListener* inputConverter() const;
    // Made on the first call, disabled once.
    LYR::CuttingTool& getCuttingTool();
    // The selected segments of every content.
    [[nodiscard]] unsigned getSelectionSize() const;
    // Keeps the first context it is given.
    void setContextGL(QOpenGLContext* context);
    [[nodiscard]] QOpenGLContext* contextGL() const;
    [[nodiscard]] bool isEngineInitialized() const;
    // The scene rectangle; the viewport's size too while this scene's context is current.
    void setSceneAndViewportRect(const QRect& rect);
    // Both colours with alpha 255; the background stays as it was when the library refuses them.
    void setBackgroundScene(const QColor& top, const QColor& bottom);

    // Shaders that belong to the scenes; prepareDelete deletes them.
    [[nodiscard]] static std::vector<LYR::Shader*> shaders();
    // Whether the paint with a stored context has loaded the shaders.
    [[nodiscard]] bool shadersLoaded() const;
    [[nodiscard]] QGLShaderProgram* outlineProgram() const;
    // The frame-rate text of a frame, or empty when none is drawn (overlay off, elapsed 0); counts
    // the frame. `elapsedMs` is the time since the counter last restarted.
    QString frameRateText(qint64 elapsedMs);
    [[nodiscard]] bool isFrameRateShown() const;

    // The document's model of the last build, null before one.
    [[nodiscard]] GrModel* getModel() const;
    [[nodiscard]] MbModel* getMathModel() const;
    // Whether a build has started and not yet ended.
    [[nodiscard]] bool isBuilding() const;
    // Stores the tessellation factor in the model and re-tessellates what is visible; while a
    // build runs, after that build has ended.
    void updateTriangulation(double factor);

    // Null after prepareDelete.
    [[nodiscard]] virtual ISceneContainers* GetSceneContainers() const;

    // ---- Editor, command states and tools --------------------------------------------------
    [[nodiscard]] ActionEnabler* actionEnabler() const;
    // The stacked tool (or the default tool) with the identifier; null when none has it.
    [[nodiscard]] ActionInterfaceEx* GetActionExById(const Id& id) const;
    // Stores the facade here and in the enabler; a selection change then reaches the current
    // tool's onChangeSelection.
    void setEditor(IEditorDocument* editor);
    [[nodiscard]] IEditorDocument* editor() const;
    // The command action the factory gave for the code; null when none.
    [[nodiscard]] QAction* commandAction(int code) const;
    // The sub-window was activated: the tree command shows the panel's state and the scene's
    // command actions go to the enabler.
    void afterActivated();
    void afterDeactivated();
    void addActionsToEnabler(const QList<QAction*>& actions);
    void checkEnablers();
    // The status text of the view's default tool.
    void setDefaultProcessMessage(const QString& message);
    // Asks a running read or write of the editor's document to stop.
    void breakReadWrite();
    // Whether the model-tree panel is shown; false without a panel.
    [[nodiscard]] bool isModelTreeVisible() const;
    // Whether the tree's show or hide command applies; true without a panel.
    [[nodiscard]] bool isEnablerTreeAction(int code, QAction* action) const;
    // The tree rebuilds its items for the objects; nothing without a panel.
    void refreshTree(const std::list<GrObject*>* objects);
    // Whether an assembly animation exists for the view; none yet.
    [[nodiscard]] bool existAnimation() const;

    // ---- Camera ------------------------------------------------------------------------------
    // Fits `box` (the whole content when `box` is empty or fitting it changes nothing); with
    // `animate` the camera moves there smoothly, blocking for half a second.
    void zoomFit(const MbCube& box, bool animate);
    // Moves the camera smoothly to `camera`; the flag changes nothing.
    void changeView(const LYR::Camera& camera, bool animate);
    // An animated change to one of the seven standard views.
    void setOrientation(LYR::Orientation orientation);
    [[nodiscard]] MbCube totalBoundingBox() const;
    // Whether the reduced level of detail of the wheel is on.
    [[nodiscard]] bool isWheelLevelOfDetailActive() const;

    // ---- Screenshots ---------------------------------------------------------------------------
    // The scene drawn into an image of `size`, without the orientation marker, over the
    // background image (when the path is not empty) or the colour (when valid); the view is
    // restored afterwards. `aspectRatio` shapes the picture of the fallback without framebuffer
    // objects. The flag changes nothing. A null image without a view widget or for an empty size.
    QImage makeScreenshot(bool forSaving, const QSize& size, const QString& backgroundImage,
                          const QColor& backgroundColor, double aspectRatio);
    // Off makes every shot take the fallback path (grabbing the view widget).
    static void setFramebufferShotsAllowed(bool allowed);
    [[nodiscard]] static bool isFramebufferShotsAllowed();

    // ---- LYR::GraphicView ------------------------------------------------------------------
    [[nodiscard]] LYR::Viewport* GetViewPort() const override;
    [[nodiscard]] LYR::SceneContent* GetSceneContent() const override;
    // The scene's own camera processes (ids 1 pan, 2 zoom, 3 rotate, 4 orbit).
    [[nodiscard]] LYR::ProcessManager* GetInteractorManager() const override;
    // Emits signalChangeCursor with the cursor of the type (the arrow for unknown types).
    void SetMouseCursor(LYR::CursorType cursor) override;
    // ShadedWithEdges (1) without an engine.
    [[nodiscard]] LYR::RenderMode GetRenderMode() const override;
    void SetRenderMode(LYR::RenderMode mode) override;

    // ---- LYR::Object ---------------------------------------------------------------------
    // A draw request (type 27) repaints the view widget before it returns.
    bool OnEvent(LYR::ProcessEvent* event) override;

signals:
    void signalCountObjects(int minimum, int maximum);
    void signalCurrentIndexObject(int currentIndex);
    void finishBuild(int loaderError);
    void signalTreeShowHideChanged(const std::list<GrObject*>& listObject);
    void signalChangeCursor(const QCursor& cursor);
    void signalObjectHoverMove(std::shared_ptr<LYR::PickSelectionEvent> pPick);
    void signalObjectPressed(std::shared_ptr<LYR::PickSelectionEvent> pPick);

public slots:
    void slotStartRebuildAllReps(GrObject* pModel);
    // True repaints the view widget at once (nothing without one); false schedules a repaint of
    // the whole scene.
    void UpdateWindow(bool bForceUpdate = false) override;
    void setModelTreeVisible(bool bVisible);
    void cleanPresentation();
    void addObject(GrObject* pObject, GrObject* pParent);
    void calculateFps();
    void displaySelectObjectToTree();
    void slotAppendItem(GrObject* pObject, GrObject* pParent);
    void slotChangedNameObject(const GrObject* object);
    void setEnabled(bool enable);
    void deleteNodes(IUnitDeletion::WhatDelete kind, const std::vector<GrObject*>& objects) override;
    void deleteAllNodes(IUnitDeletion::WhatDelete kind) override;
    void addNode(IUnitAddition::WhatAdd kind, GrObject* object, GrObject* parent) override;

protected:
    // No parent, an empty factory and no model-tree panel.
    GrGraphicsScene();

    // Scene items first; what they leave goes to the current tool.
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    // Zooms by 1.28 per vertical step with a reduced level of detail until 200 ms after the last.
    void wheelEvent(QGraphicsSceneWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void contextMenuEvent(QGraphicsSceneContextMenuEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

    void zoomIn();
    void zoomOut();
    void motionZoomFit(const LYR::Camera& target);
    void rotateCamera(const LYR::Camera& camera);

    // The first paint with an OpenGL paint engine initialises the engine; then the frame is
    // drawn in native painting.
    void drawBackground(QPainter* painter, const QRectF& rect) override;

    virtual void initialization(std::function<QAction*(LYR::ActionType)> factory);
    void createInfoViewPanel();
    // The model-tree panel for the scene's editor, its selection kept in step with the editor's.
    void createTreeViewPanel(QObject* parent);
    void initSelectShader();
    void loadShaders();
    // The program of ":/shaders/<name>.frag" and ".vert", the caller's; null when one does not
    // compile.
    [[nodiscard]] QGLShaderProgram* compileShader(const QString& name);
    void setVisibleState(bool visible);
    // Option changes; a window activation makes the wanted tree panel.
    bool event(QEvent* event) override;
    virtual void initShaderList();
    // Once per scene; flagged before its steps run, so a failure is not retried.
    virtual void initializationEngine();

private:
    // The engine set-up of the first paint, run for a view that has not painted yet, with the
    // view's context made current for it; nothing when the view has no context yet.
    void initializationEngineUnpainted();
    void startBuildReps(GrObject* object, GrObject* parent);
    void endBuildReps();
    void applyTriangulation(double factor);
    void construct(std::function<QAction*(LYR::ActionType)> factory, bool treeWanted);
    void createInteractorStyle();
    void updateBackground();
    void applyPerformance();
    void drawFrameRate(QPainter* painter);
    [[nodiscard]] std::shared_ptr<LYR::RenderContainer> GetRenderContainer(EContainerType type) const;
    // Whether the tools may get an event the scene's items left unaccepted.
    [[nodiscard]] bool toolsMayTake(const QEvent* event) const;
    void setContentLevelOfDetail(bool on);
    // A middle press starts a temporary rotate (pan with Shift) unless one is a running command.
    void startTemporaryTool(const QGraphicsSceneMouseEvent* event);

    GrGraphicsScenePrivate* d;
};
