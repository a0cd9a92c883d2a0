#pragma once

// The main window as host programs and tools reach it. The virtual order is fixed: host
// programs built separately call through it.

#include "services/gr_ieditorgetter.h"

#include <QObject>
#include <QString>

class GrGraphicsView;

namespace Qtitan {
class RibbonPage;
}

class MainWindowInterface : public IEditorGetter
{
public:
    ~MainWindowInterface() override = default;
    // The active sub-window's view, or null.
    [[nodiscard]] virtual GrGraphicsView* currentView() = 0;
    // The file of the active sub-window, or empty.
    [[nodiscard]] virtual QString currentFileName() = 0;
    // A new ribbon page with the title, selected when asked.
    virtual Qtitan::RibbonPage* addPage(const QString& title, bool makeCurrent) = 0;
    // Removes the page and selects the first one.
    virtual void removePage(Qtitan::RibbonPage* page) = 0;
    virtual void readSettings() = 0;
    // An empty name asks for the file.
    virtual void openFile(const QString& fileName) = 0;
    virtual void createDocument() = 0;
    virtual void show() = 0;
};

#define MainWindowInterface_iid "zynviewer.uishell.mainwindowinterface/1.0"
Q_DECLARE_INTERFACE(MainWindowInterface, MainWindowInterface_iid)
