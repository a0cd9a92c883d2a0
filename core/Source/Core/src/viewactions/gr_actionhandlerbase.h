#pragma once

// The receiver of the view commands: each slot starts (or stops, when it runs) the tool of its
// command code on the current editor's view. GUI thread only.

#include "interaction/lyr_actioninterface.h"

#include <QObject>

class ActionInterfaceEx;
class IEditorDocument;
class IEditorGetter;

using ActionTypeUse = LYR::ActionType;

class ActionHandlerBase : public QObject
{
    Q_OBJECT
public:
    explicit ActionHandlerBase(IEditorGetter* getter);
    ~ActionHandlerBase() override;

    // The started tool; null without an editor scene, when the running tool of the code was
    // stopped, or when no tool was made.
    LYR::ActionInterface* SetCurrentAction(ActionTypeUse code);

public slots:
    void slotDefaultView();
    void slotWireframeView();
    void slotHiddenLinesRemovedView();
    void slotShadedRenderView();
    void slotDimmedWireframeImageView();
    void slotZoomFitView();
    void slotZoomToSelectionView();
    void slotHideSelectedObjects();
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
    // A new tool for the code over the current editor, or null; the caller owns it.
    virtual ActionInterfaceEx* CreateAction(ActionTypeUse code);
    [[nodiscard]] IEditorDocument* editor() const;

private:
    IEditorGetter* m_getter;
};
