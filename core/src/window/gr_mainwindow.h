#pragma once

// The viewer's main window: a ribbon window with one MDI sub-window per document, the File
// button with the recent files, drag and drop of model files, a progress bar while a document is
// read or written, the command enablers and the stored window and ribbon state. It starts no
// thread, loads no plug-in and opens nothing on its own. GUI thread only.

#include "services/gr_fileformats.h"
#include "services/gr_mainwindowinterface.h"
#include "window/gr_ribbonfiller.h"
#include "window/gr_uimainwindow.h"

#include <QByteArray>
#include <QMdiSubWindow>
#include <QMetaObject>
#include <QPointer>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>
#include <vector>

class ActionFactory;
class ActionHandler;
class GrGraphicsScene;
class IfCore;
class InfoDisplay;
class QAction;
class QDockWidget;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QProgressBar;
class SubWindow;

namespace Qtitan {
class RibbonPageSystemRecentFileList;
}

class QStyle;

// The application style for the viewer; the caller owns it and installs it before the window.
QStyle* createViewerStyle();
// A new main window, not shown; destroying the interface destroys the window.
MainWindowInterface* createMainWindow();

class MainWindow : public UiMainWindow, public MainWindowInterface
{
    Q_OBJECT
    Q_INTERFACES(MainWindowInterface)
public:
    // Enables the main window's own commands for the active sub-window and keeps the connections
    // that belong to it. No Qt parent: the main window deletes it.
    class HandlerConnector : public QObject
    {
    public:
        explicit HandlerConnector(MainWindow* window);
        ~HandlerConnector() override;

        void onSubWindowActivated(QMdiSubWindow* window);

        template <typename T>
        ComplexEnabler<T>* addEnabler(T* target, std::function<bool()> condition)
        {
            auto enabler = std::make_shared<ComplexEnabler<T>>(target);
            enabler->setCondition(std::move(condition));
            m_enablers.push_back(enabler);
            return enabler.get();
        }

        [[nodiscard]] QMdiSubWindow* currentSubWindow() const { return m_current; }
        [[nodiscard]] std::size_t enablerCount() const { return m_enablers.size(); }

    private:
        void disconnectCurrent();
        void connectSubWindow(QMdiSubWindow* window);

        MainWindow* m_window;
        // Compared by address (a window deleted directly is still told apart from none) and
        // used only while alive.
        QMdiSubWindow* m_currentAddress = nullptr;
        QPointer<QMdiSubWindow> m_current;
        std::vector<std::shared_ptr<ComplexEnablerBase>> m_enablers;
        std::vector<QMetaObject::Connection> m_connections;
    };

    // Shows a file in the desktop's file manager; replaced by tests.
    using ShowInFolder = std::function<void(const QString& nativePath)>;
    static void setShowInFolderHook(ShowInFolder hook);

    MainWindow();
    ~MainWindow() override;

    // The directory in which the open dialogs start.
    static QString lastUserPath;

    // MainWindowInterface
    [[nodiscard]] IEditorDocument* editorDocument() override;
    [[nodiscard]] GrGraphicsView* currentView() override;
    [[nodiscard]] QString currentFileName() override;
    Qtitan::RibbonPage* addPage(const QString& title, bool makeCurrent) override;
    void removePage(Qtitan::RibbonPage* page) override;
    void openFile(const QString& fileName) override;
    void createDocument() override;
    void show() override;

    [[nodiscard]] virtual GrGraphicsScene* currentScene();
    virtual void openFromMemory(const QByteArray& data, ZynViewer::EModelExchangeFormat format);

    // The information panel, with its dock built on first use.
    InfoDisplay* infoDisplay();

    [[nodiscard]] QMdiArea* mdiArea() const { return m_mdiArea; }
    [[nodiscard]] QProgressBar* progressBar() const { return m_progressBar; }
    [[nodiscard]] Qtitan::RibbonPageSystemRecentFileList* recentFilePage() const { return m_recentPage; }
    [[nodiscard]] HandlerConnector* handlerConnector() const { return m_connector; }
    [[nodiscard]] RibbonFiller* ribbonFiller() const { return m_filler; }
    // New, Open, Save, Save As and Add, in this order.
    [[nodiscard]] QList<QAction*> fileActions() const;
    [[nodiscard]] ActionFactory* actionFactory() const { return m_factory; }
    [[nodiscard]] ActionHandler* actionHandler() const { return m_handler; }

signals:
    void updateRecentFileActions(const QStringList& files);
    void signalLongOperation(bool finished);

public slots:
    void readSettings() override;
    void writeSettings();
    void slotUpdateRecentList(const QString& fileName);

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dropEvent(QDropEvent* e) override;

private slots:
    void newDocument();
    void open();
    bool save();
    bool saveAs();
    bool add();
    void about();
    void activateProgressBar();
    void deactivateProgressBar();
    void changeTitleGroupsVisible(bool checked);
    void documentWasModified();
    void maximizeToggle();
    void includingAnimation(bool checked);
    void minimizationChanged(bool minimized);
    void openRecentFile(const QString& file);
    void showSettingsDialog();
    void slotStartRWOperation(const QString& fileName, bool bWriter);
    void slotFinishRWOperation(const QString& fileName, bool bWriter);
    void showRibbonContextMenu(QMenu* menu, QContextMenuEvent* event);
    void calculateFpsOfCurrentView();

private:
    friend class RibbonFiller;
    void createActions();
    void decorateRibbon();
    [[nodiscard]] SubWindow* activeSubWindow() const;
    SubWindow* createSubWindow();
    void addAndShow(SubWindow* sub);
    // The status text after a read of the window; a failed open's window is closed.
    QString readOutcome(SubWindow* sub, const QString& fileName);
    [[nodiscard]] QStringList filesToOpen(const QStringList& requested, bool several);
    void openFiles(const QStringList& names);
    [[nodiscard]] SubWindow* findSubWindow(const QString& fileName) const;
    [[nodiscard]] QString acceptedLocalFile(const QUrl& url);
    void removeRecentFile(const QString& fileName);
    void showContainingFolder(SubWindow* sub);
    void copyFullPath(SubWindow* sub);

    QMdiArea* m_mdiArea = nullptr;
    Qtitan::RibbonPageSystemRecentFileList* m_recentPage = nullptr;
    ActionHandler* m_handler = nullptr;
    ActionFactory* m_factory = nullptr;
    QMenu* m_customizeMenu = nullptr;
    QProgressBar* m_progressBar = nullptr;
    // The warning of the last read in part, shown in place of "Ready" when its progress ends.
    QString m_readWarning;
    QAction* m_newAct = nullptr;
    QAction* m_openAct = nullptr;
    QAction* m_saveAct = nullptr;
    QAction* m_saveAsAct = nullptr;
    QAction* m_addAct = nullptr;
    QAction* m_closeAllAct = nullptr;
    QAction* m_exitAct = nullptr;
    QAction* m_cutAct = nullptr;
    QAction* m_copyAct = nullptr;
    QAction* m_pasteAct = nullptr;
    QAction* m_aboutAct = nullptr;
    QAction* m_animationAct = nullptr;
    QAction* m_titleGroupsAct = nullptr;
    QAction* m_minimizeAct = nullptr;
    QAction* m_renderInfoAct = nullptr;
    QAction* m_settingsAct = nullptr;
    HandlerConnector* m_connector = nullptr;
    std::shared_ptr<IfCore> m_core;
    InfoDisplay* m_infoDisplay = nullptr;
    RibbonFiller* m_filler = nullptr;
    // The retry of a close deferred while windows are busy; at most one, dropped when it fires.
    QMetaObject::Connection m_closeRetry;
};
