/*
 * Passes the interface's message call on to QStatusBar, so callers need only StatusBarInterface,
 * not the widget.
 */
#include "window/gr_viewerstatusbar.h"

StatusBarInterface::~StatusBarInterface() = default;

ViewerStatusBar::ViewerStatusBar(QWidget* parent) : QStatusBar(parent) {}

ViewerStatusBar::~ViewerStatusBar() = default;

void ViewerStatusBar::showStatusMessage(const QString& text, int timeout)
{
    showMessage(text, timeout);
}
