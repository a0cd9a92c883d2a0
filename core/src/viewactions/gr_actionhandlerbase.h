#pragma once

// The receiver of the view commands: each slot starts (or stops, when it runs) the tool of its
// command code on the current editor's view. GUI thread only.

#include "interaction/lyr_actioninterface.h"

#include <QEvent>
#include <QObject>

class ActionEnabler;
class ActionInterfaceEx;
class GrGraphicsScene;
class IEditorDocument;
class IEditorGetter;

using ActionTypeUse = LYR::ActionType;

// Asks the handler to remove the top tool once the running event handling has returned.
class PostDefaultActionEvent : public QEvent
{
public:
    PostDefaultActionEvent();
    ~PostDefaultActionEvent() override;
    // Registered at first use, the same for the whole process.
    [[nodiscard]] static QEvent::Type eventType();
};

class ActionHandlerBase : public QObject
{
    Q_OBJECT
public:
    explicit ActionHandlerBase(IEditorGetter* getter);
    ~ActionHandlerBase() override;

    // The started tool; null without an editor scene, when the running tool of the code was
    // stopped, or when no tool was made.
    LYR::ActionInterface* SetCurrentAction(ActionTypeUse code);
    // The current tool of the editor's view; null without one.
    [[nodiscard]] LYR::ActionInterface* GetCurrentAction() const;
    [[nodiscard]] ActionEnabler* GetActionEnabler() const;

public slots:
    void slotDefaultView();
    void slotWireframeView();
    void slotHiddenLinesRemovedView();
    void slotShadedRenderView();
    void slotDimmedWireframeImageView();
    void slotZoomFitView();
    void slotZoomToSelectionView();
    void slotHideSelectedObjects();
    void slotShowHideObject();
    void slotHideSelectedObjectsInTree();
    void slotShowSelectedObjectsInTree();
    void slotPerspectiveView();
    void slotFrontView();
    void slotBackView();
    void slotTopView();
    void slotBottomView();
    void slotLeftView();
    void slotRightView();
    void slotIsometricXYZView();
    void slotPanoramicView();
    void slotRotateView();
    void slotOrbitView();
    void slotZoomView();
    void slotComment3D();

protected:
    // The default-tool request removes the top tool.
    bool event(QEvent* event) override;
    // A new tool for the code over the current editor, or null; the caller owns it.
    virtual ActionInterfaceEx* CreateAction(ActionTypeUse code);
    [[nodiscard]] IEditorDocument* editor() const;
    [[nodiscard]] GrGraphicsScene* scene() const;

private:
    IEditorGetter* m_getter;
};
