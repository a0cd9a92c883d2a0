#pragma once

// The base of the viewer's main window: the ribbon window with the viewer's status bar.

#include <qtitan/ribbonmainwindow.h>

class UiMainWindow : public Qtitan::RibbonMainWindow
{
    Q_OBJECT
public:
    explicit UiMainWindow(QWidget* parent);
    ~UiMainWindow() override;
};
