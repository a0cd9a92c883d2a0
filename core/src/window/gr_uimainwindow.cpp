/*
 * Gives the ribbon window a ViewerStatusBar whose Ignored width policy stops long messages from
 * widening the window.
 */
#include "window/gr_uimainwindow.h"

#include "window/gr_viewerstatusbar.h"

UiMainWindow::UiMainWindow(QWidget* parent) : Qtitan::RibbonMainWindow(parent)
{
    auto* bar = new ViewerStatusBar(this);
    bar->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setStatusBar(bar);
}

UiMainWindow::~UiMainWindow() = default;
