#pragma once

// Builds, runs and destroys the settings dialog over `parent` (the main window). The document
// and performance pages come only with a current document view. The dialog's geometry is kept
// under "SettingsDialog/geometry".

class GrGraphicsView;
class QWidget;

void showSettingsDialog(QWidget* parent, GrGraphicsView* currentView);
