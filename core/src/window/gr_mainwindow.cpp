/*
 * Runs the main window: ribbon, tabbed document sub-windows, file commands, progress bar and
 * stored window state. Opening a file goes from openFiles through createSubWindow to
 * SubWindow::load, whose start and finish signals come back to slotStartRWOperation and
 * slotFinishRWOperation. These drive the progress bar, and signalLongOperation then makes the
 * connector's enablers re-check the commands. Activating another sub-window replaces the enablers
 * with a set for that window. Many slot bodies run in guardedInWindow, so that an exception is
 * logged here and doesn't travel into Qt's event loop.
 */
#include "window/gr_mainwindow.h"
#include "services/gr_messageshower.h"

#include "services/gr_actionfactory.h"
#include "services/gr_globalflags.h"
#include "services/gr_icons.h"
#include "services/gr_messageshower.h"
#include "services/gr_options.h"
#include "services/gr_registrychanger.h"
#include "services/if_core.h"
#include "services/vlog.h"
#include "viewactions/gr_actionhandler.h"
#include "viewdocument/gr_basegraphicsreaderwriter.h"
#include "viewdocument/gr_document.h"
#include "vieweditor/gr_editordocument.h"
#include "viewscene/gr_graphicsview.h"
#include "viewscene/gr_qtopenglwidget.h"
#include "viewscene/gr_scene.h"
#include "window/gr_childmanager.h"
#include "window/gr_infodisplay.h"
#include "window/gr_ribbonfiller.h"
#include "window/gr_settingsdialog.h"
#include "window/gr_subwindow.h"

#include "interaction/lyr_actioninterface.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QDir>
#include <QDockWidget>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressBar>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTextCodec>
#include <QTimer>

#include <qtitan/ribbonbar.h>
#include <qtitan/ribbonquickaccessbar.h>
#include <qtitan/ribbonstyle.h>
#include <qtitan/ribbonsystempopupbar.h>
#include <qtitan/ribbontooltip.h>

#include <algorithm>
#include <exception>

namespace {

// Both the capacity of the recent-files page and the length slotUpdateRecentList trims the stored
// list to; the two have to agree.
constexpr int kRecentFiles = 9;
const char* const kRecentKey = "recentFileList";

// Runs the body and logs what it throws under the given name. The rest of the body is skipped
// after a throw but the caller goes on, so a result the body was to fill must be initialised
// before the call, as save and saveAs do with false.
template <typename Body>
void guardedInWindow(const char* where, Body body)
{
    try {
        body();
    } catch (const std::exception& e) {
        VLOG_HERE().level4(QStringLiteral("%1: %2").arg(QLatin1String(where), QString::fromUtf8(e.what())));
    } catch (...) {
        VLOG_HERE().level4(QStringLiteral("%1: unknown failure").arg(QLatin1String(where)));
    }
}

BusyManager* busyWindows()
{
    return ChildManager::instance()->busyManager();
}

// QSettings can't be copied: this returns a temporary that is built directly in the caller's
// variable, so keep it a single return expression.
QSettings windowSettings()
{
    return QSettings(QCoreApplication::organizationName(), QCoreApplication::applicationName());
}

// QSettings needs both names to choose where it stores; writeSettings does nothing while one of
// them is empty.
bool settingsStored()
{
    return !QCoreApplication::organizationName().isEmpty() && !QCoreApplication::applicationName().isEmpty();
}

// The desktop's file manager shows the file selected; without one, the folder opens. Never
// through a shell.
void showInFileManager(const QString& nativePath)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    const QString service = QStringLiteral("org.freedesktop.FileManager1");
    // The order of the tests matters: the bus interface is only asked once the connection stands
    // and the pointer is not null. A service that isn't registered at this moment counts as
    // absent, and the folder is opened instead.
    if (bus.isConnected() && bus.interface() && bus.interface()->isServiceRegistered(service).value()) {
        QDBusMessage call = QDBusMessage::createMethodCall(service, QStringLiteral("/org/freedesktop/FileManager1"),
                                                           service, QStringLiteral("ShowItems"));
        // ShowItems takes a list of URIs and not of paths, so the native path is first brought
        // back to forward slashes and then made a file URL.
        call << QStringList{QUrl::fromLocalFile(QDir::fromNativeSeparators(nativePath)).toString()} << QString();
        // send queues the message and doesn't wait for a reply, so a slow file manager can't block
        // the window; if the message can't be queued, the folder is opened below.
        if (bus.send(call))
            return;
    }
    // absolutePath drops the file name: for /home/a/part.stp the folder /home/a opens.
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(QDir::fromNativeSeparators(nativePath)).absolutePath()));
}

// A function-local static, empty until setShowInFolderHook fills it; showContainingFolder tests it
// and falls back to showInFileManager.
MainWindow::ShowInFolder& showInFolderHook()
{
    static MainWindow::ShowInFolder hook;
    return hook;
}

} // namespace

// Shared by the main windows of the process. It starts at the documents folder, readSettings
// replaces it with the stored path, and openFiles moves it to the folder of the first file it is
// given.
QString MainWindow::lastUserPath = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);

void MainWindow::setShowInFolderHook(ShowInFolder hook)
{
    showInFolderHook() = std::move(hook);
}

QStyle* createViewerStyle()
{
    auto* style = new Qtitan::RibbonStyle;
    style->setTheme(8);
    style->setDialogsIgnored(false);
    return style;
}

MainWindowInterface* createMainWindow()
{
    return new MainWindow;
}

// ---- HandlerConnector -----------------------------------------------------------------------

MainWindow::HandlerConnector::HandlerConnector(MainWindow* window) : m_window(window) {}

// The connections stored here may have lost their sender or receiver already; disconnecting such a
// one merely returns false.
MainWindow::HandlerConnector::~HandlerConnector()
{
    for (const QMetaObject::Connection& connection : m_connections)
        QObject::disconnect(connection);
    m_enablers.clear();
}

void MainWindow::HandlerConnector::onSubWindowActivated(QMdiSubWindow* window)
{
    // Both pointers are compared because a new sub-window can be allocated at the address of a
    // deleted one. The address alone would then match and the new window would be left
    // unconnected, while the guarded pointer has become null and tells them apart.
    if (window == m_currentAddress && window == m_current.data())
        return;
    guardedInWindow("HandlerConnector::onSubWindowActivated", [&] {
        // The old enablers go before the new ones are made, so two sets never work on the same
        // action at once.
        disconnectCurrent();
        connectSubWindow(window);
        m_current = window;
        m_currentAddress = window;
    });
}

void MainWindow::HandlerConnector::disconnectCurrent()
{
    // A window that is already deleted, or that shows something other than a graphics view, gets
    // no deactivate call.
    if (m_current && dynamic_cast<GrGraphicsView*>(m_current->widget())) {
        for (const QMetaObject::Connection& connection : m_connections)
            QObject::disconnect(connection);
        if (auto* sub = qobject_cast<SubWindow*>(m_current.data()))
            sub->deactivate();
    }
    // Needed for the cases the block above skips; where it did run, disconnecting a second time
    // has no effect.
    for (const QMetaObject::Connection& connection : m_connections)
        QObject::disconnect(connection);
    m_connections.clear();
    // Destroying the enablers also ends the signal connections that have them as receiver, which
    // is why connectSubWindow doesn't put those into m_connections.
    m_enablers.clear();
}

// Makes the commands follow one sub-window: an enabler couples an action, page or scene with a
// condition, and signals ask it to check that condition again. It expects disconnectCurrent to
// have run first.
void MainWindow::HandlerConnector::connectSubWindow(QMdiSubWindow* window)
{
    MainWindow* main = m_window;
    // With no document the states are fixed, so they are set directly and no enabler is made: New,
    // Open and the recent files are on, Save, Save As and Add are off.
    if (!window) {
        main->m_newAct->setEnabled(true);
        main->m_openAct->setEnabled(true);
        main->m_saveAct->setEnabled(false);
        main->m_saveAsAct->setEnabled(false);
        main->m_addAct->setEnabled(false);
        if (main->m_recentPage)
            main->m_recentPage->setEnabled(true);
        return;
    }
    // The cast gives null for a sub-window without a widget or with another kind of widget; the
    // document and scene are then null too, and the enablers for Save and Save As answer false.
    auto* view = dynamic_cast<GrGraphicsView*>(window->widget());
    GrDocument* document = view ? view->document() : nullptr;
    GrGraphicsScene* scene = view ? view->graphicScene() : nullptr;
    // The conditions below can run after the document is gone; the guarded pointer is null then
    // and they answer false.
    QPointer<GrDocument> doc(document);
    // Asks the process-wide registry, so a read or write in one window holds back the commands in
    // the others too.
    auto free = [] { return !busyWindows()->isBusy(); };

    addEnabler(main->m_newAct, free);
    addEnabler(main->m_openAct, free);
    // Save needs changes, Save As only needs content: for a loaded document without changes Save
    // is off and Save As is on. While a window is busy both are off.
    ComplexEnablerBase* save = addEnabler(main->m_saveAct, [doc, free] { return doc && doc->isModified() && free(); });
    ComplexEnablerBase* saveAs = addEnabler(main->m_saveAsAct, [doc, free] { return doc && !doc->isEmpty() && free(); });
    addEnabler(main->m_addAct, free);
    if (main->m_recentPage)
        addEnabler(main->m_recentPage, free);
    if (scene)
        addEnabler(scene, free);
    // The busy state isn't the only input of these two conditions: changes to the document must
    // trigger a check as well, or Save would stay grey after an edit.
    if (document) {
        QObject::connect(document, &GrDocument::modificationChanged, save, &ComplexEnablerBase::check);
        QObject::connect(document, &GrDocument::loadedModel, saveAs, &ComplexEnablerBase::check);
    }
    for (const auto& enabler : m_enablers) {
        QObject::connect(main, &MainWindow::signalLongOperation, enabler.get(), &ComplexEnablerBase::check);
        // A read that started in another window ends without this window's long-operation
        // report: the registry's report frees the commands then.
        QObject::connect(busyWindows(), &BusyManager::signalAllWindowsFree, enabler.get(), &ComplexEnablerBase::check);
        // The signals above report later changes only; this first check sets the state for the
        // window just activated.
        enabler->check();
    }
    if (document) {
        // The receiver is the main window, which outlives the sub-window's turn, so the connection
        // is kept for disconnectCurrent. Left in place, a document in the background would go on
        // changing the modified mark in the title.
        m_connections.push_back(QObject::connect(document, &GrDocument::modificationChanged, main,
                                                 &QWidget::setWindowModified));
        main->setWindowModified(document->isModified());
    }
    if (auto* sub = qobject_cast<SubWindow*>(window))
        sub->activate();
    if (view) {
        // The view may be deleted while the connection still stands, so the lambda tests a guarded
        // pointer.
        QPointer<GrGraphicsView> watched(view);
        // Acts on true, the end of a long operation, and lets the scene check its own enablers as
        // well; false, the start, is ignored here.
        m_connections.push_back(QObject::connect(
            main, &MainWindow::signalLongOperation, this,
            [watched](bool finished) {
                if (finished && watched && watched->graphicScene())
                    guardedInWindow("checkEnablers", [&] { watched->graphicScene()->checkEnablers(); });
            },
            Qt::DirectConnection));
        if (scene)
            scene->checkEnablers();
    }
}

// ---- MainWindow ----------------------------------------------------------------------------

MainWindow::MainWindow() : UiMainWindow(nullptr)
{
    // The handler comes first because the factory keeps it as the default receiver of its actions;
    // both must exist before createSubWindow hands them to a view.
    m_handler = new ActionHandler(this, this);
    m_factory = new ActionFactory(this, m_handler, this);
    m_connector = new HandlerConnector(this);
    m_core = std::shared_ptr<IfCore>(new IfCore(this));
    m_filler = new RibbonFiller(this);

    setObjectName(QStringLiteral("MainWindow"));
    // The placeholder carries the active document's modified mark.
    setWindowTitle(ZynViewer::GetProductName() + QLatin1Char(' ') + ZynViewer::GetNumberVersionBits(true, true) +
                   QStringLiteral("[*]"));
    setWindowIcon(icons(IMG_CRYSTAL));
    setAcceptDrops(true);

    Qtitan::RibbonToolTip::setWrapMode(0);
    if (auto* style = qobject_cast<Qtitan::RibbonStyle*>(QApplication::style()))
        style->setAccentColor(QColor(60, 174, 255));
    // An accepted close deletes the window, so it has to be created with new, as createMainWindow
    // does, and its pointer is dead afterwards.
    setAttribute(Qt::WA_DeleteOnClose);

    ContainerOptions::instanceOpt()->readSettings();

    m_mdiArea = new QMdiArea(this);
    m_mdiArea->setLineWidth(3);
    m_mdiArea->setFrameShape(QFrame::Panel);
    m_mdiArea->setFrameShadow(QFrame::Sunken);
    m_mdiArea->setViewMode(QMdiArea::TabbedView);
    m_mdiArea->setTabsClosable(true);
    m_mdiArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_mdiArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // On the application, so eventFilter sees the events of each object in the GUI thread.
    // decorateRibbon installs the same filter again; Qt then moves it instead of adding a second
    // one, so one removal in the destructor is enough.
    qApp->installEventFilter(this);
    // Qt calls slots in the order they were connected: the filler gets the activation before the
    // connector sets up the enablers.
    connect(m_mdiArea, &QMdiArea::subWindowActivated, m_filler, &RibbonFiller::onSubWindowActivated);
    connect(m_mdiArea, &QMdiArea::subWindowActivated, m_connector,
            [this](QMdiSubWindow* window) { m_connector->onSubWindowActivated(window); });
    // With the last document gone (even during its read or build), nothing it said stays.
    connect(m_mdiArea, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* window) {
        // The null activation can arrive while the closing window is still in the list, and also
        // when windows merely lose activation; the list is therefore read one turn of the event
        // loop later.
        if (!window)
            QTimer::singleShot(0, this, [this] {
                if (m_mdiArea->subWindowList().isEmpty())
                    statusBar()->showMessage(tr("Ready"));
            });
    });
    setCentralWidget(m_mdiArea);

    // Needs the MDI area, since Close All connects to it, and has to come before decorateRibbon,
    // which places the actions made here.
    createActions();
    decorateRibbon();

    ribbonBar()->setObjectName(QStringLiteral("RibbonBar"));
    ribbonBar()->setTitleBackground(pixmaps(IMG_TITLEBACKGROUND));
    m_filler->fillRibbon();
    ribbonBar()->setFrameThemeEnabled(true);
    ribbonBar()->setTitleBarVisible(false);

    statusBar()->showMessage(tr("Ready"));
    connect(ribbonBar(), &Qtitan::RibbonBar::showRibbonContextMenu, this, &MainWindow::showRibbonContextMenu);
    m_titleGroupsAct->setChecked(ribbonBar()->isTitleGroupsVisible());

    // Sent only now because decorateRibbon made the connection to the recent-files page; sent
    // earlier, the signal would reach nobody and the page would start empty.
    emit updateRecentFileActions(RegistryChanger::getStringList(QString::fromLatin1(kRecentKey)));
}

MainWindow::~MainWindow()
{
    try {
        // First, so that the events sent while the parts below are destroyed no longer pass
        // through eventFilter, which uses the ribbon.
        qApp->removeEventFilter(this);
        m_core.reset();
        // The connector goes while the actions and the scene its enablers refer to can still be
        // there: the actions are children of the window and are deleted after this body. The
        // factory goes before the handler it points to.
        delete m_connector;
        m_connector = nullptr;
        delete m_progressBar;
        m_progressBar = nullptr;
        delete m_factory;
        m_factory = nullptr;
        delete m_handler;
        m_handler = nullptr;
    } catch (...) {
        VLOG_HERE().level4(QStringLiteral("~MainWindow: a part failed to go"));
    }
}

void MainWindow::createActions()
{
    // The action becomes a child of the window, which deletes it; the members set below are plain
    // pointers to it.
    auto make = [this](QIcon icon, const QString& text) {
        auto* action = new QAction(icon, text, this);
        return action;
    };
    m_newAct = make(icons(IMG_NEW), tr("&New"));
    m_newAct->setShortcuts(QKeySequence::New);
    m_newAct->setToolTip(tr("New File"));
    m_newAct->setStatusTip(tr("Create a new file."));
    connect(m_newAct, &QAction::triggered, this, &MainWindow::newDocument);

    m_openAct = make(icons(IMG_OPEN), tr("&Open..."));
    m_openAct->setShortcuts(QKeySequence::Open);
    m_openAct->setToolTip(tr("Open Model"));
    m_openAct->setStatusTip(tr("Open an existing model."));
    connect(m_openAct, &QAction::triggered, this, &MainWindow::open);

    m_saveAct = make(icons(IMG_SAVE), tr("&Save"));
    m_saveAct->setShortcuts(QKeySequence::Save);
    m_saveAct->setToolTip(tr("Save Model"));
    m_saveAct->setStatusTip(tr("Save the model to the disk."));
    // Off until the connector sees a document that can be saved; Save As and Add start the same
    // way.
    m_saveAct->setEnabled(false);
    connect(m_saveAct, &QAction::triggered, this, &MainWindow::save);

    m_saveAsAct = make(icons(IMG_SAVEAS), tr("Save &As..."));
    m_saveAsAct->setShortcuts(QKeySequence::SaveAs);
    m_saveAsAct->setToolTip(tr("Save Model As"));
    m_saveAsAct->setStatusTip(tr("Save the model with a new name."));
    m_saveAsAct->setEnabled(false);
    connect(m_saveAsAct, &QAction::triggered, this, &MainWindow::saveAs);

    m_addAct = make(icons(IMG_ADD_COMPONENT), tr("Add..."));
    m_addAct->setToolTip(tr("Add component"));
    m_addAct->setStatusTip(tr("Add the component in current document."));
    m_addAct->setEnabled(false);
    connect(m_addAct, &QAction::triggered, this, &MainWindow::add);

    m_closeAllAct = make(QIcon(), tr("C&lose All"));
    m_closeAllAct->setToolTip(tr("Close All Documents"));
    // Derived from the text already translated, so the catalogue needs no second entry: "Close All
    // Documents" becomes "Close All Documents." in the status bar.
    m_closeAllAct->setStatusTip(m_closeAllAct->toolTip() + QLatin1Char('.'));
    connect(m_closeAllAct, &QAction::triggered, m_mdiArea, &QMdiArea::closeAllSubWindows);

    m_exitAct = make(QIcon(), tr("E&xit"));
    m_exitAct->setShortcut(QKeySequence(tr("Ctrl+Q")));
    m_exitAct->setToolTip(tr("Exit"));
    m_exitAct->setStatusTip(tr("Quit the application"));
    // Closes the windows instead of quitting outright, so closeEvent runs and a document can still
    // refuse to close.
    connect(m_exitAct, &QAction::triggered, qApp, &QApplication::closeAllWindows);

    m_cutAct = make(icons(IMG_CUT), tr("Cu&t"));
    m_cutAct->setShortcuts(QKeySequence::Cut);
    m_cutAct->setStatusTip(tr("Cut the current selection's contents to the clipboard"));
    m_cutAct->setEnabled(false);
    m_copyAct = make(icons(IMG_COPY), tr("&Copy"));
    m_copyAct->setShortcuts(QKeySequence::Copy);
    m_copyAct->setStatusTip(tr("Copy the current selection's contents to the clipboard"));
    m_copyAct->setEnabled(false);
    m_pasteAct = make(icons(IMG_PASTE), tr("&Paste"));
    m_pasteAct->setShortcuts(QKeySequence::Paste);
    m_pasteAct->setStatusTip(tr("Paste the clipboard's contents into the current selection"));

    m_aboutAct = make(icons(IMG_ABOUT), tr("About"));
    m_aboutAct->setToolTip(tr("Display program<br />information, version number and copyright"));
    connect(m_aboutAct, &QAction::triggered, this, &MainWindow::about);

    m_animationAct = make(QIcon(), tr("Animation"));
    m_animationAct->setCheckable(true);
    // setChecked doesn't emit triggered, so includingAnimation isn't called here and the style
    // keeps its own state until the user clicks.
    m_animationAct->setChecked(true);
    connect(m_animationAct, &QAction::triggered, this, &MainWindow::includingAnimation);

    m_titleGroupsAct = make(QIcon(), tr("Title Groups Visible"));
    m_titleGroupsAct->setCheckable(true);
    // Set before the connection and without emitting triggered: this only mirrors the ribbon's
    // state and doesn't change it.
    m_titleGroupsAct->setChecked(ribbonBar()->isTitleGroupsVisible());
    connect(m_titleGroupsAct, &QAction::triggered, this, &MainWindow::changeTitleGroupsVisible);

    m_renderInfoAct = make(icons(IMG_INFORENDER), tr("Rendering Information"));
    connect(m_renderInfoAct, &QAction::triggered, this, &MainWindow::calculateFpsOfCurrentView);

    m_minimizeAct = make(icons(IMG_RIBBONMINIMIZE), tr("Minimize the Ribbon"));
    m_minimizeAct->setShortcut(QKeySequence(tr("Ctrl+F1")));
    m_minimizeAct->setStatusTip(tr("Show only the tab names on the Ribbon"));
    connect(m_minimizeAct, &QAction::triggered, this, &MainWindow::maximizeToggle);

    m_settingsAct = make(QIcon(), tr("Settings") + QStringLiteral("..."));
    m_settingsAct->setShortcut(QKeySequence(tr("Shift+F1")));
    m_settingsAct->setToolTip(tr("General Settings"));
    m_settingsAct->setStatusTip(tr("Show the general settings of the application."));
    connect(m_settingsAct, &QAction::triggered, this, &MainWindow::showSettingsDialog);
}

void MainWindow::decorateRibbon()
{
    Qtitan::RibbonBar* bar = ribbonBar();
    if (Qtitan::RibbonQuickAccessBar* quick = bar->quickAccessBar()) {
        quick->addAction(m_newAct);
        quick->setActionVisible(m_newAct, false);
        quick->addAction(m_openAct);
        quick->setActionVisible(m_saveAct, false);
        quick->addAction(m_saveAct);
        bar->showQuickAccess(true);
    }
    // The ampersand marks the keyboard mnemonic and is added outside tr, so the catalogue key is
    // plain "File" and the mnemonic falls on the first letter of the translation.
    if (Qtitan::RibbonSystemButton* button = bar->addSystemButton(icons(IMG_CRYSTAL), QStringLiteral("&") + tr("File"))) {
        qApp->installEventFilter(this);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        if (Qtitan::RibbonSystemPopupBar* popup = button->systemPopupBar()) {
            popup->addAction(m_newAct);
            popup->addAction(m_openAct);
            popup->addAction(m_saveAct);
            popup->addAction(m_saveAsAct);
            popup->addAction(m_addAct);
            popup->addSeparator();
            popup->addAction(m_closeAllAct);
            popup->addSeparator();
            popup->addAction(m_exitAct);
            // Set only if the ribbon gives a system button with a popup; otherwise it stays null,
            // which is why the connector tests it before use.
            m_recentPage = popup->addPageRecentFile(tr("Recent Files"));
            m_recentPage->setSize(kRecentFiles);
            connect(m_recentPage, &Qtitan::RibbonPageSystemRecentFileList::openRecentFile, this,
                    &MainWindow::openRecentFile);
            // The signal carries the whole list, so the page is refilled after each change and
            // doesn't read the stored list itself.
            connect(this, &MainWindow::updateRecentFileActions, m_recentPage,
                    &Qtitan::RibbonPageSystemRecentFileList::updateRecentFileActions);
        }
    }
    bar->addAction(m_aboutAct, Qt::ToolButtonIconOnly);
    m_customizeMenu = bar->addMenu(tr("Customize"));
    m_customizeMenu->addAction(m_animationAct);
    m_customizeMenu->addSeparator();
    m_customizeMenu->addAction(m_titleGroupsAct);
    bar->addAction(m_renderInfoAct, Qt::ToolButtonIconOnly);
    bar->addAction(m_minimizeAct, Qt::ToolButtonIconOnly);
    connect(bar, &Qtitan::RibbonBar::minimizationChanged, this, &MainWindow::minimizationChanged);
    m_customizeMenu->addSeparator();
    m_customizeMenu->addAction(m_settingsAct);
}

QList<QAction*> MainWindow::fileActions() const
{
    return {m_newAct, m_openAct, m_saveAct, m_saveAsAct, m_addAct};
}

// ---- The interface ---------------------------------------------------------------------------

SubWindow* MainWindow::activeSubWindow() const
{
    // Null before the MDI area exists, without an active window, or when the active one isn't a
    // SubWindow.
    return m_mdiArea ? qobject_cast<SubWindow*>(m_mdiArea->activeSubWindow()) : nullptr;
}

IEditorDocument* MainWindow::editorDocument()
{
    GrGraphicsView* view = currentView();
    return view ? view->editorDocument() : nullptr;
}

// Goes through QMdiSubWindow and not SubWindow, so a graphics view inside a plain sub-window is
// found too. Callers have to expect null.
GrGraphicsView* MainWindow::currentView()
{
    QMdiSubWindow* sub = m_mdiArea ? m_mdiArea->activeSubWindow() : nullptr;
    return sub ? dynamic_cast<GrGraphicsView*>(sub->widget()) : nullptr;
}

QString MainWindow::currentFileName()
{
    SubWindow* sub = activeSubWindow();
    return sub ? sub->curFile : QString();
}

Qtitan::RibbonPage* MainWindow::addPage(const QString& title, bool makeCurrent)
{
    Qtitan::RibbonPage* page = ribbonBar()->addPage(title);
    // The new page is taken as the last one: with four pages after the insertion, index 3 becomes
    // current.
    if (makeCurrent)
        ribbonBar()->setCurrentPageIndex(ribbonBar()->pageCount() - 1);
    return page;
}

void MainWindow::removePage(Qtitan::RibbonPage* page)
{
    // The current index may point at the removed page or past the end, so the first page is shown
    // afterwards.
    ribbonBar()->removePage(page);
    ribbonBar()->setCurrentPageIndex(0);
}

void MainWindow::readSettings()
{
    guardedInWindow("readSettings", [&] {
        QSettings settings = windowSettings();
        // The group names are the object names set in the constructor; renaming an object would
        // leave its stored values unread. writeSettings uses the same groups and keys.
        settings.beginGroup(ribbonBar()->objectName());
        ribbonBar()->setTitleGroupsVisible(
            settings.value(QStringLiteral("titleGroupsVisible"), ribbonBar()->isTitleGroupsVisible()).toBool());
        ribbonBar()->setMinimized(settings.value(QStringLiteral("ribbonMinimized"), false).toBool());
        settings.endGroup();
        m_titleGroupsAct->setChecked(ribbonBar()->isTitleGroupsVisible());

        settings.beginGroup(objectName());
        const QByteArray geometry = settings.value(QStringLiteral("geometry"), QByteArray()).toByteArray();
        // The present path is passed as the default, so a first start without stored settings
        // keeps the documents folder.
        lastUserPath = settings.value(QStringLiteral("last user path"), lastUserPath).toString();
        settings.endGroup();
        // Without a stored geometry, or with one that Qt can't restore, the window starts
        // maximized; the flag is added to the other state flags and doesn't replace them.
        if (geometry.isEmpty() || !restoreGeometry(geometry))
            setWindowState(windowState() | Qt::WindowMaximized);
    });
}

void MainWindow::writeSettings()
{
    guardedInWindow("writeSettings", [&] {
        if (!settingsStored())
            return;
        QSettings settings = windowSettings();
        settings.beginGroup(objectName());
        settings.setValue(QStringLiteral("visible"), isVisible());
        settings.setValue(QStringLiteral("geometry"), saveGeometry());
        settings.setValue(QStringLiteral("last user path"), lastUserPath);
        settings.endGroup();
        settings.beginGroup(ribbonBar()->objectName());
        settings.setValue(QStringLiteral("titleGroupsVisible"), ribbonBar()->isTitleGroupsVisible());
        settings.setValue(QStringLiteral("ribbonMinimized"), ribbonBar()->isMinimized());
        settings.endGroup();
        // Writes the values out now instead of waiting for the object's destructor or the event
        // loop.
        settings.sync();
        ContainerOptions::instanceOpt()->writeSettings();
    });
}

void MainWindow::show()
{
    QWidget::show();
}

GrGraphicsScene* MainWindow::currentScene()
{
    GrGraphicsView* view = currentView();
    return view ? view->graphicScene() : nullptr;
}

InfoDisplay* MainWindow::infoDisplay()
{
    // Built at the first call and kept, so later calls return the same panel and don't move the
    // dock again.
    if (m_infoDisplay)
        return m_infoDisplay;
    auto* dock = new QDockWidget(tr("Information"), this);
    dock->setFocusPolicy(Qt::NoFocus);
    // The user can't close the dock; it is shown and hidden through InfoDisplay::setVisible, which
    // passes the state on to it.
    dock->setFeatures(dock->features() & ~QDockWidget::DockWidgetClosable);
    dock->setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
    dock->setMinimumSize(300, 400);
    m_infoDisplay = new InfoDisplay(dock);
    dock->setWidget(m_infoDisplay);
    addDockWidget(Qt::RightDockWidgetArea, dock);
    // Floating before the move below, so that the position is taken in screen coordinates and not
    // relative to the main window.
    dock->setFloating(true);

    QRect screenRect;
    const QList<QScreen*> screens = QGuiApplication::screens();
    for (QScreen* screen : screens) {
        // Picks the screen that holds the dock's corner. A position outside the screens leaves the
        // rectangle null, and the primary screen is used.
        if (screen->geometry().contains(dock->pos()))
            screenRect = screen->geometry();
    }
    if (screenRect.isNull() && QGuiApplication::primaryScreen())
        screenRect = QGuiApplication::primaryScreen()->geometry();
    // Puts the dock 10 pixels from the right edge, below the ribbon. On a screen from 0 to 1919
    // with a dock 300 wide, x is 1919 - 300 - 10 = 1609; with a ribbon 150 high, y is 0 + 150 + 29
    // = 179.
    dock->move(screenRect.right() - dock->width() - 10, screenRect.top() + ribbonBar()->height() + 29);
    // hide calls the virtual setVisible, so this hides the dock as well, not just the panel inside
    // it.
    m_infoDisplay->hide();
    return m_infoDisplay;
}

// ---- Events --------------------------------------------------------------------------------

bool MainWindow::event(QEvent* e)
{
    bool result = QMainWindow::event(e);
    try {
        if (e->type() == OptionChangedEvent::eventNumber()) {
            auto* changed = static_cast<OptionChangedEvent*>(e);
            // An option change goes to the active view and, if the view reports it handled, on to
            // its scene. Each receiver gets its own event object, and sendEvent returns only after
            // delivery, so both can live on the stack.
            if (GrGraphicsView* view = currentView()) {
                OptionChangedEvent toView(changed->nameId(), changed->value());
                result = QCoreApplication::sendEvent(view, &toView);
                if (result) {
                    if (GrGraphicsScene* scene = view->graphicScene()) {
                        OptionChangedEvent toScene(changed->nameId(), changed->value());
                        result = QCoreApplication::sendEvent(scene, &toScene);
                    }
                }
            }
        } else if (e->type() == QEvent::WindowActivate) {
            // Marks the active document's scene as the process-wide active one while this window
            // has the focus; without a document the mark stays as it is.
            if (GrGraphicsScene* scene = currentScene())
                GrGlobalFlags::SetActivScene(scene);
        } else if (e->type() == QEvent::WindowDeactivate) {
            GrGraphicsScene* scene = currentScene();
            // Cleared only if the mark is still on this window's scene, so a scene that another
            // main window has set meanwhile isn't lost.
            if (scene && GrGlobalFlags::HasActivScene(scene))
                GrGlobalFlags::SetActivScene(nullptr);
        }
    } catch (const std::exception& error) {
        VLOG_HERE().level4(QStringLiteral("event: %1").arg(QString::fromUtf8(error.what())));
    }
    return result;
}

bool MainWindow::eventFilter(QObject* watched, QEvent* e)
{
    // Swallows tool tips on the File button; other events pass on. The test for null keeps a
    // missing system button from matching.
    if (e->type() == QEvent::ToolTip && watched && watched == ribbonBar()->systemButton())
        return true;
    return QObject::eventFilter(watched, e);
}

void MainWindow::closeEvent(QCloseEvent* e)
{
    try {
        // Asks the sub-windows one after another; each may refuse, for example while it is busy,
        // so the list is examined afterwards.
        m_mdiArea->closeAllSubWindows();
        // A window that accepted its close is only waiting for its deferred delete.
        const QList<QMdiSubWindow*> windows = m_mdiArea->subWindowList();
        // A sub-window of another class can't tell whether it accepted, so it counts as remaining
        // as long as it is listed.
        const bool remaining = std::any_of(windows.begin(), windows.end(), [](QMdiSubWindow* window) {
            const auto* sub = qobject_cast<SubWindow*>(window);
            return !sub || !sub->closeAccepted();
        });
        if (remaining) {
            e->ignore();
            // Windows still busy close once they are free: try again then, once. A window kept
            // open by the user's Cancel asks for nothing.
            if (busyWindows()->isBusy() && !m_closeRetry) {
                // The stored connection stops a second close attempt from adding a second retry.
                // It is dropped before close is called, so that this new attempt can register
                // again if a window has become busy once more.
                m_closeRetry = connect(busyWindows(), &BusyManager::signalAllWindowsFree, this, [this] {
                    disconnect(m_closeRetry);
                    m_closeRetry = {};
                    close();
                });
            }
            return;
        }
        // Counts this window too: 1 means no other main window is left and the settings are
        // written; with two open the count is 2 and they are not.
        int mainWindows = 0;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (qobject_cast<MainWindow*>(widget))
                ++mainWindows;
        }
        if (mainWindows == 1)
            writeSettings();
        QWidget::closeEvent(e);
    } catch (const std::exception& error) {
        // After a failure the window stays open instead of closing with its documents in an
        // unknown state.
        e->ignore();
        VLOG_HERE().level4(QStringLiteral("closeEvent: %1").arg(QString::fromUtf8(error.what())));
    }
}

// ---- Slots ---------------------------------------------------------------------------------

void MainWindow::newDocument()
{
    createDocument();
}

void MainWindow::createDocument()
{
    guardedInWindow("createDocument", [&] { addAndShow(createSubWindow()); });
}

void MainWindow::open()
{
    openFile(QString());
}

// The result stays false without an active sub-window and when saving throws, so false covers
// "nothing to save" as well as a failure.
bool MainWindow::save()
{
    bool result = false;
    guardedInWindow("save", [&] {
        if (SubWindow* sub = activeSubWindow())
            result = sub->save();
    });
    return result;
}

bool MainWindow::saveAs()
{
    bool result = false;
    guardedInWindow("saveAs", [&] {
        if (SubWindow* sub = activeSubWindow())
            result = sub->saveAs();
    });
    return result;
}

bool MainWindow::add()
{
    guardedInWindow("add", [&] {
        const QStringList names = filesToOpen({}, false);
        // Taken after the dialog has closed, so the component goes into the window that is active
        // then, and the pointer can't have died meanwhile.
        SubWindow* sub = activeSubWindow();
        if (names.isEmpty() || names.first().isEmpty() || !sub)
            return;
        // Off at once, before the read reports itself as started; the enabler for this action sets
        // it again at a later check.
        m_addAct->setEnabled(false);
        // The true flag makes this read an addition to the open document; openFiles passes false
        // for a new one.
        sub->load(names, true);
    });
    return false;
}

void MainWindow::about()
{
    const QString text =
        tr("<p>A viewer of 3D engineering models: assemblies read from the common exchange formats, "
           "shown, measured and sectioned.</p>") +
        QStringLiteral("<p><b>%1 </b>").arg(tr("ZynViewer")) + QStringLiteral("<b>") +
        ZynViewer::GetNumberVersionBits(true, true) + QStringLiteral("</b><br/>") + ZynViewer::GetCopyrightStr() +
        QStringLiteral("<br/>") +
        QStringLiteral("<p><a href=\"https://orvane.example\" style=\"color:blue;text-decoration:underline\">"
                       "orvane.example</a></p>");
    QMessageBox::about(this, ZynViewer::GetDialogName(tr("About")), text);
}

void MainWindow::changeTitleGroupsVisible(bool checked)
{
    ribbonBar()->setTitleGroupsVisible(checked);
}

void MainWindow::documentWasModified()
{
    setWindowModified(true);
}

void MainWindow::maximizeToggle()
{
    ribbonBar()->setMinimized(!ribbonBar()->isMinimized());
}

void MainWindow::includingAnimation(bool checked)
{
    // Has an effect only with a Qtitan office style; under another style the cast gives null and
    // the choice is ignored.
    if (auto* style = qobject_cast<Qtitan::OfficeStyle*>(QApplication::style()))
        style->setAnimationEnabled(checked);
}

void MainWindow::minimizationChanged(bool minimized)
{
    m_minimizeAct->setChecked(minimized);
    // The icon shows what the next click does: maximize while the ribbon is minimized, minimize
    // otherwise.
    m_minimizeAct->setIcon(icons(minimized ? IMG_RIBBONMAXIMIZE : IMG_RIBBONMINIMIZE));
}

void MainWindow::showSettingsDialog()
{
    guardedInWindow("showSettingsDialog", [&] {
        GrGraphicsView* view = currentView();
        ::showSettingsDialog(this, view);
        // The view is looked up again because it may have changed while the dialog was open. Its
        // context is made current since the dialog's previews make their own contexts current
        // while they draw.
        if (GrGraphicsView* again = currentView()) {
            if (auto* widget = qobject_cast<LYR::QtLyrix::QtOpenGLWidget*>(again->viewport()))
                widget->MakeCurrent();
        }
    });
}

void MainWindow::showRibbonContextMenu(QMenu*, QContextMenuEvent* event)
{
    if (event)
        event->setAccepted(false);
}

void MainWindow::calculateFpsOfCurrentView()
{
    guardedInWindow("calculateFps", [&] {
        if (GrGraphicsScene* scene = currentScene())
            scene->calculateFps();
    });
}

// ---- Documents -----------------------------------------------------------------------------

SubWindow* MainWindow::createSubWindow()
{
    // Builds an empty document window: sub-window first, then the view with its action source,
    // then the signals the main window listens to. Showing and loading are left to the caller.
    auto* sub = new SubWindow(this, m_factory);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    // In the MDI area before the view makes its context.
    m_mdiArea->addSubWindow(sub);
    // Copied into locals so the lambda holds the two objects and not the window; both have to live
    // as long as the view may ask for actions.
    ActionFactory* factory = m_factory;
    ActionHandler* handler = m_handler;
    GrGraphicsView* view = createTemplate(sub, [factory, handler](LYR::ActionType code) {
        return factory->request(code, handler);
    });
    // The viewport refuses drops so that Qt offers them to its parents, up to the drag and drop
    // handlers of this window.
    view->viewport()->setAcceptDrops(false);
    sub->setWidget(view);

    connect(sub, &SubWindow::signalStartRWOperation, this, &MainWindow::slotStartRWOperation);
    connect(sub, &SubWindow::signalFinishRWOperation, this, &MainWindow::slotFinishRWOperation);
    connect(sub, &SubWindow::signalUpdateRecentList, this, &MainWindow::slotUpdateRecentList);
    connect(sub, &SubWindow::signalCloseSubWindow, m_filler, &RibbonFiller::onSubWindowClosed);

    if (QMenu* menu = sub->systemMenu()) {
        // The menu entries are handled by the main window, so they could outlive the sub-window;
        // the guarded pointer then turns them into no-ops.
        QPointer<SubWindow> watched(sub);
        menu->addAction(tr("Open Containing Folder"), this, [this, watched] {
            if (watched)
                showContainingFolder(watched);
        });
        menu->addAction(tr("Full File Path to Clipboard"), this, [this, watched] {
            if (watched)
                copyFullPath(watched);
        });
    }
    return sub;
}

void MainWindow::addAndShow(SubWindow* sub)
{
    if (!sub)
        return;
    // createSubWindow has added its window already; the test keeps such a window from being added
    // twice.
    if (!m_mdiArea->subWindowList().contains(sub))
        m_mdiArea->addSubWindow(sub);
    sub->showMaximized();
}

void MainWindow::showContainingFolder(SubWindow* sub)
{
    // A document that was never saved or read has no path, so there is no folder to show.
    if (sub->curFile.isEmpty())
        return;
    const QString native = QDir::toNativeSeparators(sub->curFile);
    if (showInFolderHook())
        showInFolderHook()(native);
    else
        showInFileManager(native);
}

void MainWindow::copyFullPath(SubWindow* sub)
{
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(QDir::toNativeSeparators(sub->curFile));
}

// Returns the names whose suffix occurs in the open filter. The dialog appears only for an empty
// request, so a caller with a name, such as acceptedLocalFile, can use this as a silent test.
QStringList MainWindow::filesToOpen(const QStringList& requested, bool several)
{
    const QString filter = ZynViewer::ConvertedFormatUtil::GetOpenFormatFilter(true).join(QStringLiteral("\n"));
    // An empty suffix passes, since a string contains the empty one. The empty name from a
    // cancelled single-file dialog thus comes through as a list with one empty entry, and callers
    // must test the first name as well as the list.
    auto readable = [&filter](const QString& name) { return filter.contains(QFileInfo(name).suffix()); };
    QStringList names;
    if (requested.isEmpty()) {
        if (several) {
            names = QFileDialog::getOpenFileNames(this, QString(), lastUserPath, filter);
        } else {
            names << QFileDialog::getOpenFileName(this, QString(), lastUserPath, filter);
        }
    } else {
        for (const QString& name : requested) {
            if (readable(name))
                names << name;
        }
    }
    QStringList result;
    // Checks the dialog's answer too, where a name can be typed by hand; requested names have
    // passed the same test and go through unchanged.
    for (const QString& name : names) {
        if (readable(name))
            result << name;
    }
    return result;
}

void MainWindow::openFile(const QString& fileName)
{
    // An empty name becomes an empty list, which makes filesToOpen show the dialog; that is how
    // the Open command arrives here.
    guardedInWindow("openFile", [&] { openFiles(fileName.isEmpty() ? QStringList() : QStringList{fileName}); });
}

void MainWindow::openFiles(const QStringList& requested)
{
    // Warns before the filter runs, because filesToOpen drops unreadable names silently and the
    // user would see nothing happen.
    for (const QString& name : requested) {
        const QString format = ZynViewer::ConvertedFormatUtil::UnsupportedFormatName(name);
        if (!format.isEmpty())
            MessageShower::show(MT_Warning, this, ZynViewer::GetProductName().toStdWString(),
                                tr("Error reading file %1.\nThe %2 format is not supported.")
                                    .arg(QDir::toNativeSeparators(name), format)
                                    .toStdWString(),
                                {MB_Ok});
    }
    const QStringList names = filesToOpen(requested, true);
    if (names.isEmpty())
        return;
    if (!names.first().isEmpty())
        lastUserPath = QFileInfo(names.first()).absolutePath();
    // Only a single file can bring an open window to the front; several files are read together
    // into one new sub-window.
    if (names.size() == 1) {
        if (SubWindow* existing = findSubWindow(names.first())) {
            m_mdiArea->setActiveSubWindow(existing);
            return;
        }
    }
    if (names.first().isEmpty())
        return;
    SubWindow* sub = createSubWindow();
    // Shown before load starts: slotStartRWOperation finds the reader and the scene through the
    // active view, so the new window has to be the active one by then.
    addAndShow(sub);
    sub->load(names, false);
}

SubWindow* MainWindow::findSubWindow(const QString& fileName) const
{
    // The sub-window holds the canonical path; a name given otherwise still finds it.
    const QString canonical = QFileInfo(fileName).canonicalFilePath();
    for (QMdiSubWindow* window : m_mdiArea->subWindowList()) {
        auto* sub = qobject_cast<SubWindow*>(window);
        // canonicalFilePath is empty for a file that doesn't exist, and so is curFile for a new
        // document; without the test for empty those two would match.
        if (sub && !sub->curFile.isEmpty() && (sub->curFile == fileName || sub->curFile == canonical))
            return sub;
    }
    return nullptr;
}

void MainWindow::openFromMemory(const QByteArray& data, ZynViewer::EModelExchangeFormat format)
{
    guardedInWindow("openFromMemory", [&] {
        // There is no file name to compare, so each call opens a new window, even for the same
        // data.
        SubWindow* sub = createSubWindow();
        addAndShow(sub);
        sub->loadFromMemory(data, format);
    });
}

// ---- Recent files ----------------------------------------------------------------------------

void MainWindow::slotUpdateRecentList(const QString& fileName)
{
    guardedInWindow("slotUpdateRecentList", [&] {
        QStringList files = RegistryChanger::getStringList(QString::fromLatin1(kRecentKey));
        // Taking the name out before putting it in front moves a known file up without a
        // duplicate. With nine entries a new file makes ten and the last one goes; a file already
        // listed makes eight and then nine, and nothing is lost.
        files.removeAll(fileName);
        files.prepend(fileName);
        while (files.size() > kRecentFiles)
            files.removeLast();
        RegistryChanger::setValue(QString::fromLatin1(kRecentKey), files);
        emit updateRecentFileActions(files);
    });
}

void MainWindow::openRecentFile(const QString& file)
{
    guardedInWindow("openRecentFile", [&] {
        if (file.isEmpty()) {
            QMessageBox::critical(this, tr("Open recent file"), tr("File name is empty"), QMessageBox::Ok);
            return;
        }
        // A missing file never reaches the reader; the user is asked and may keep the entry, for
        // instance for a drive that isn't mounted at the moment.
        if (QFileInfo::exists(file)) {
            openFile(file);
            return;
        }
        const auto answer =
            QMessageBox::question(this, tr("File doesn't exist"),
                                  tr("%1 doesn't exist. Remove it from recent files?").arg(file),
                                  QMessageBox::Yes | QMessageBox::No);
        if (answer == QMessageBox::Yes)
            removeRecentFile(file);
    });
}

void MainWindow::removeRecentFile(const QString& fileName)
{
    QStringList files = RegistryChanger::getStringList(QString::fromLatin1(kRecentKey));
    // One removal is enough because slotUpdateRecentList keeps the names in the list unique.
    files.removeOne(fileName);
    RegistryChanger::setValue(QString::fromLatin1(kRecentKey), files);
    emit updateRecentFileActions(files);
}

// ---- Drag and drop ---------------------------------------------------------------------------

QString MainWindow::acceptedLocalFile(const QUrl& url)
{
    if (!url.isValid() || url.scheme() != QLatin1String("file"))
        return QString();
    const QString local = url.toLocalFile();
    // isFile rules out folders and missing files; the list passed on isn't empty, so no dialog
    // opens during a drag.
    if (!QFileInfo(local).isFile() || filesToOpen({local}, false).isEmpty())
        return QString();
    return local;
}

// A local file whose name is not UTF-8: Qt's decoding loses its bytes, so it cannot be named to
// the reader. Such a drop is taken, and refused with the reason.
static bool hasUnreadableName(const QUrl& url)
{
    if (!url.isValid() || url.scheme() != QLatin1String("file"))
        return false;
    // Works on the percent-encoded path to get at the raw bytes. %C3%A9 decodes to a valid
    // character and counts no error, while a lone %FF isn't valid UTF-8 and makes invalidChars 1.
    const QByteArray bytes = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    QTextCodec::ConverterState state;
    QTextCodec::codecForName("UTF-8")->toUnicode(bytes.constData(), bytes.size(), &state);
    return state.invalidChars > 0;
}

void MainWindow::dragEnterEvent(QDragEnterEvent* e)
{
    guardedInWindow("dragEnterEvent", [&] {
        const QMimeData* data = e->mimeData();
        // Exactly one URL is taken; a drag with several files isn't accepted, so no drop of them
        // follows.
        if (data && data->hasUrls() && data->urls().size() == 1 &&
            (!acceptedLocalFile(data->urls().first()).isEmpty() || hasUnreadableName(data->urls().first())))
            e->acceptProposedAction();
    });
}

void MainWindow::dragMoveEvent(QDragMoveEvent* e)
{
    // The Open action stands for "no read or write is running": its enabler turns it off while a
    // window is busy, and a drop is then refused as well.
    if (m_openAct->isEnabled()) {
        e->acceptProposedAction();
        // After acceptProposedAction, which sets the drop action to the proposed one; in the other
        // order the copy would be overwritten and a move could be reported to the source.
        e->setDropAction(Qt::CopyAction);
    } else {
        e->setDropAction(Qt::IgnoreAction);
    }
}

void MainWindow::dropEvent(QDropEvent* e)
{
    guardedInWindow("dropEvent", [&] {
        const QMimeData* data = e->mimeData();
        if (!data)
            return;
        // The first URL that can be opened or has an unreadable name settles the drop; URLs before
        // it that are neither are skipped.
        for (const QUrl& url : data->urls()) {
            if (hasUnreadableName(url)) {
                // Uses the SubWindow context so that the sentence shares the catalogue entry of
                // the reader's own message.
                const QString text = QCoreApplication::translate("SubWindow", "Error reading file %1.")
                                         .arg(url.toDisplayString(QUrl::PreferLocalFile));
                MessageShower::show(MT_Warning, this, ZynViewer::GetProductName().toStdWString(),
                                    (text + QLatin1Char('\n') + tr("Its name cannot be read: it is not valid UTF-8."))
                                        .toStdWString(),
                                    {MB_Ok});
                return;
            }
            const QString local = acceptedLocalFile(url);
            if (!local.isEmpty()) {
                openFile(local);
                return;
            }
        }
    });
}

// ---- File operations and the progress bar ------------------------------------------------------

void MainWindow::slotStartRWOperation(const QString& fileName, bool bWriter)
{
    guardedInWindow("slotStartRWOperation", [&] {
        activateProgressBar();
        // The file name is appended after arg has run, so a "%1" inside a name stays as it is. The
        // text reads, for example, "Reading file : part.stp".
        if (GrGraphicsScene* scene = currentScene())
            scene->setDefaultProcessMessage(
                QStringLiteral("%1 : ").arg(bWriter ? tr("Writing file") : tr("Reading file")) + fileName);
        update();
    });
}

void MainWindow::slotFinishRWOperation(const QString& fileName, bool bWriter)
{
    // sender is valid only while the slot runs for a signal; called directly, sub is null and the
    // operation counts as successful.
    auto* sub = qobject_cast<SubWindow*>(sender());
    guardedInWindow("slotFinishRWOperation", [&] {
        const bool succeeded = !sub || sub->lastOperationResult() == 0;
        // Only a write ends here. After a read the scene still has to be built, and the bar stays
        // until finishBuild calls deactivateProgressBar.
        if (bWriter)
            deactivateProgressBar();
        QString status;
        if (bWriter)
            status = succeeded ? tr("File saved") : tr("File not saved");
        else
            status = sub ? readOutcome(sub, fileName) : tr("File loaded");
        if (GrGraphicsScene* scene = currentScene())
            scene->setDefaultProcessMessage(status);
    });
}

// Turns the result of a read into the status text. 0 gives the success text or the reader's
// warning, 2 gives "Ready", and other values are reported as an error.
QString MainWindow::readOutcome(SubWindow* sub, const QString& fileName)
{
    const int result = sub->lastReadResult();
    if (result == 0) {
        // A read in part keeps its warning in the status bar past the build's end.
        const QString warning = sub->lastReadNote();
        // Kept only while a bar exists, because deactivateProgressBar shows and clears it at the
        // end of the build; without a bar it could turn up after a later, unrelated operation.
        if (m_progressBar)
            m_readWarning = warning;
        return warning.isEmpty() ? tr("File loaded") : warning;
    }
    if (result == 2)
        return tr("Ready");
    // A failed open leaves no window behind, and nothing for the recent-file list.
    if (!sub->lastReadAdded()) {
        // Cleared at once, so findSubWindow doesn't bring this window to the front if the same
        // file is opened again before the window has closed.
        sub->curFile.clear();
        QPointer<SubWindow> failed(sub);
        // The sub-window is still sending the signal that led here, and closing deletes it, so the
        // close waits for the event loop.
        QTimer::singleShot(0, this, [failed] {
            if (failed)
                failed->close();
        });
    }
    return QCoreApplication::translate("SubWindow", "Error reading file %1.").arg(fileName);
}

void MainWindow::activateProgressBar()
{
    guardedInWindow("activateProgressBar", [&] {
        GrGraphicsView* view = currentView();
        GrDocument* document = view ? view->document() : nullptr;
        BaseGraphicsReaderWriter* operation = document ? document->GetLoaderOrWriterDocument() : nullptr;
        // Without a running reader or writer no bar appears and no long operation is announced, so
        // the commands stay as they are.
        if (!operation)
            return;
        auto* bar = new QProgressBar;
        bar->setTextVisible(true);
        bar->setMaximumWidth(200);
        bar->setValue(0);
        delete m_progressBar;
        m_progressBar = bar;
        // Queued, so the bar is updated from its own thread's event loop whichever thread the
        // operation reports from, and not in the middle of the operation's work.
        connect(operation, &BaseGraphicsReaderWriter::countObjects, bar, &QProgressBar::setRange, Qt::QueuedConnection);
        connect(operation, &BaseGraphicsReaderWriter::signalCurrentIndexObject, bar, &QProgressBar::setValue,
                Qt::QueuedConnection);
        // The scene reports on the same bar: once the file is read, the build sets a new range and
        // counts through it.
        if (GrGraphicsScene* scene = view->graphicScene()) {
            connect(scene, &GrGraphicsScene::signalCountObjects, bar, &QProgressBar::setRange, Qt::QueuedConnection);
            connect(scene, &GrGraphicsScene::signalCurrentIndexObject, bar, &QProgressBar::setValue,
                    Qt::QueuedConnection);
            connect(scene, &GrGraphicsScene::finishBuild, this, &MainWindow::deactivateProgressBar,
                    Qt::QueuedConnection);
            // Lets the handler below recognise its own bar: if the scene goes after a newer
            // operation has replaced the bar, that newer one is left alone.
            QPointer<QProgressBar> watched(bar);
            connect(
                scene, &QObject::destroyed, this,
                [this, watched] {
                    if (watched && watched == m_progressBar)
                        deactivateProgressBar();
                },
                Qt::DirectConnection);
        }
        const int h = statusBar()->sizeHint().height();
        // About two thirds of the status bar's height, in whole pixels: 24 gives 24 - 8 = 16 and
        // 25 gives 25 - 8 = 17.
        bar->setMaximumHeight(h - h / 3);
        statusBar()->addPermanentWidget(bar, 0);
        // False means started: the enablers check again and find the registry busy.
        // deactivateProgressBar sends true at the end.
        emit signalLongOperation(false);
    });
}

void MainWindow::deactivateProgressBar()
{
    guardedInWindow("deactivateProgressBar", [&] {
        // Deleting null is allowed, so the function may run without a bar or more than once for an
        // operation.
        delete m_progressBar;
        m_progressBar = nullptr;
        setFocus(Qt::OtherFocusReason);
        if (GrGraphicsScene* scene = currentScene()) {
            // A warning from a partial read replaces "Ready" once; it is cleared right after, so
            // the next operation ends with the plain text again.
            scene->setDefaultProcessMessage(m_readWarning.isEmpty() ? tr("Ready") : m_readWarning);
            m_readWarning.clear();
            // Puts the scene back into its default tool, ready for input after the long operation.
            if (LYR::ActionInterface* action = scene->GetDefaultAction())
                action->Start(0);
        }
    });
    // Outside the guarded body, so the commands are checked again even when something in it has
    // thrown.
    emit signalLongOperation(true);
}
