#pragma once

// The main window's receiver of the view commands: the base's commands and those of the tools
// that need the main window (screenshot, animation, MIX, section planes, dimensions).

#include "viewactions/gr_actionhandlerbase.h"

class MainWindowInterface;

class ActionHandler : public ActionHandlerBase
{
    Q_OBJECT
public:
    ActionHandler(IEditorGetter* getter, MainWindowInterface* window);
    ~ActionHandler() override;

    // The tool the factory makes for the code, or null; the caller owns it.
    ActionInterfaceEx* createTool(ActionTypeUse code);

public slots:
    void slotScreenshot();
    void slotAnimation();
    void slotMIX();
    void slotCrossSection();
    void slotCrossSectionMode();
    void slotLinearDimension();

protected:
    ActionInterfaceEx* CreateAction(ActionTypeUse code) override;

private:
    MainWindowInterface* m_host;
};
