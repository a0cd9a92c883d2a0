/*
 * Runs one document's window: it reads and writes files on worker threads, puts the document's
 * commands on the ribbon and settles whether the window may close. The window is marked busy
 * before a thread starts; a read's mark is lifted when the scene has been built, a write's when
 * the writer finishes. Results return as queued calls, so the slots run in the window's own
 * thread, where they update the file name, the modified mark and the stored results. Closing
 * depends on the same mark: while a read or write is running the close is refused and tried again
 * later.
 */
#include "window/gr_subwindow.h"

#include "PluginsCore/gr_pluginmanager.h"
#include "services/gr_actionfactory.h"
#include "services/gr_actionmanager.h"
#include "services/gr_globalflags.h"
#include "services/gr_icons.h"
#include "services/gr_messageshower.h"
#include "services/if_core.h"
#include "services/vlog.h"
#include "viewdocument/gr_basegraphicsreaderwriter.h"
#include "viewdocument/gr_document.h"
#include "vieweditor/gr_editordocument.h"
#include "vieweditor/gr_ieditordocument.h"
#include "vieweditor/gr_selectmanager.h"
#include "viewscene/gr_graphicsview.h"
#include "viewscene/gr_qtopenglwidget.h"
#include "viewscene/gr_scene.h"
#include "window/gr_childmanager.h"
#include "window/gr_infodisplay.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMainWindow>
#include <QMdiArea>
#include <QMenu>
#include <QMetaMethod>
#include <QShortcut>
#include <QTabBar>

#include <qtitan/ribbonbar.h>
#include <qtitan/ribboncontrols.h>
#include <qtitan/ribbongroup.h>
#include <qtitan/ribbonpage.h>

#include "graphics/lyr_cuttingtool.h"

#include <exception>

namespace {

// The command codes of a document's actions, in the order they are asked for.
const quint32 kCommandCodes[] = {
    0xF0000006, 0xF0000007, 0xF0000008, 0xF0000009, 0xF000000A, 0xF000000B, 0xF000000C, 0xF000000D,
    0xF000000E, 0xF000000F, 0xF0000010, 0xF0000004, 0x00000001, 0xF0000005, 0xF0000017, 0xF0000018,
    0xF0000019, 0xF000001A, 0xF0000013, 0xF0000014, 0xF0000015, 0xF0000016, 0xF000001C, 0xF000001D,
    0xF0000020, 0xF000001E, 0xF0000021, 0xF0000022, 0xF0000023,
};

// These two codes have names because connectSharedActions looks up their actions to connect
// signals to them.
constexpr quint32 kZoomToSelection = 0xF0000017;
constexpr quint32 kSectionMode = 0xF0000022;

// The step through a signed 32-bit integer keeps the bit pattern, so a code with its high bit set
// turns negative: 0xF0000006 becomes -268435450, while 0x00000001 stays 1.
LYR::ActionType toActionType(quint32 code)
{
    return static_cast<LYR::ActionType>(static_cast<std::int32_t>(code));
}

// One provider serves all windows. As a local static it is made on first use, so it can be set
// before any window exists; it stays empty until then, which saveAs tests.
SubWindow::SaveNameProvider& saveNameProvider()
{
    static SubWindow::SaveNameProvider provider;
    return provider;
}

void warn(QWidget* parent, const QString& title, const QString& text)
{
    MessageShower::show(MT_Warning, parent, title.toStdWString(), text.toStdWString(), {MB_Ok});
}

BusyManager* busyRegistry()
{
    return ChildManager::instance()->busyManager();
}

} // namespace

SubWindowInterface::~SubWindowInterface() = default;

// ---- load utilities -------------------------------------------------------------------------

BaseLoadUtil::~BaseLoadUtil() = default;

// The answer travels with the start signal to slotStartFileOperation, where false gives the window
// the name of the file read and true keeps the name and marks the document modified. A read from
// memory keeps this default.
bool BaseLoadUtil::isAdding() const
{
    return false;
}

// Starts the read and returns at once. If there is no document, the read is refused or no
// operation exists, it returns before the window is marked busy, so no mark is left that nothing
// would lift.
void BaseLoadUtil::execute()
{
    // Must be set before the read reports its start: setCurrentFile accepts an empty file name
    // only when several files are read, and then makes an untitled document.
    m_target->multipleFiles = isMultiple();
    GrDocument* document = m_target->document();
    if (!document || !startRead(document))
        return;
    BaseGraphicsReaderWriter* operation = document->GetLoaderOrWriterDocument();
    if (!operation)
        return;
    // Both values are copied for the lambda, because load() makes this object as a temporary that
    // is gone by the time the queued call runs. The window is the context object, so its
    // destruction drops the connection.
    SubWindow* target = m_target;
    const bool adding = isAdding();
    QObject::connect(
        operation, &BaseGraphicsReaderWriter::startFileOperation, target,
        [target, adding](const QString& fileName, bool bWriter) { target->slotStartFileOperation(fileName, bWriter, adding); },
        Qt::QueuedConnection);
    QObject::connect(operation, &BaseGraphicsReaderWriter::finishFileOperation, target,
                     &SubWindow::slotFinishFileOperation, Qt::QueuedConnection);
    // Marked before the thread starts, so that the end of the work cannot come ahead of the mark.
    // For a read it is slotFinishLoad that clears it.
    busyRegistry()->setWindowBusy(target, true);
    // One connection however many reads the window makes, so a build frees it once.
    if (GrGraphicsScene* scene = target->scene())
        QObject::connect(scene, &GrGraphicsScene::finishBuild, target, &SubWindow::slotFinishLoad,
                         Qt::UniqueConnection);
    // Comes last: a signal emitted before the connections above were made would be lost.
    operation->start(QThread::LowPriority);
}

FileLoadUtil::FileLoadUtil(SubWindow* target, const QStringList& fileNames, bool add)
    : BaseLoadUtil(target), m_fileNames(fileNames), m_add(add)
{}

// One name or an empty list counts as a single read; two names or more make it multiple.
bool FileLoadUtil::isMultiple() const
{
    return m_fileNames.size() > 1;
}

bool FileLoadUtil::startRead(GrDocument* document)
{
    return document->readFile(m_fileNames);
}

bool FileLoadUtil::isAdding() const
{
    return m_add;
}

MemoryLoadUtil::MemoryLoadUtil(SubWindow* target, const QByteArray& data, ZynViewer::EModelExchangeFormat format)
    : BaseLoadUtil(target), m_data(data), m_format(format)
{}

bool MemoryLoadUtil::isMultiple() const
{
    return false;
}

bool MemoryLoadUtil::startRead(GrDocument* document)
{
    return document->readFromMemory(m_data, m_format);
}

// ---- createTemplate -------------------------------------------------------------------------

GrGraphicsView* createTemplate(QWidget* parent, std::function<QAction*(LYR::ActionType)> actionGetter)
{
    // Builds a view with its document and scene and ties them together. The view is initialised
    // first, because its viewport supplies the context in which the scene is made.
    auto* view = new GrGraphicsView(parent);
    view->init();
    auto* document = new GrDocument(view);
    // The scene's engine is made with the view's context current.
    if (auto* widget = qobject_cast<LYR::QtLyrix::QtOpenGLWidget*>(view->viewport()))
        widget->MakeCurrent();
    auto* scene = new GrGraphicsScene(std::move(actionGetter), view, true);
    view->setDocument(document);
    view->setScene(scene);
    // The document reaches the scene through these signals. They are connected before
    // document->init(), so whatever it emits there already arrives.
    QObject::connect(document, &GrDocument::rebuildAllReps, scene, &GrGraphicsScene::slotStartRebuildAllReps);
    QObject::connect(document, &GrDocument::signalCountObjects, scene, &GrGraphicsScene::signalCountObjects);
    QObject::connect(document, &GrDocument::signalAppendObject, scene, &GrGraphicsScene::slotAppendItem);
    QObject::connect(document, &GrDocument::signalChangedNameObject, scene, &GrGraphicsScene::slotChangedNameObject);
    QObject::connect(document, &GrDocument::clearContents, scene, &GrGraphicsScene::cleanPresentation);
    document->init();
    view->createActionDefault(true);
    scene->setEditor(view->editorDocument());
    return view;
}

// ---- SubWindow ------------------------------------------------------------------------------

int SubWindow::untitledCounter = 1;

// Applies to every window from the next saveAs on; an empty provider brings the ordinary file
// dialog back.
void SubWindow::setSaveNameProvider(SaveNameProvider provider)
{
    saveNameProvider() = std::move(provider);
}

// Each code gets an entry even when no factory is given; its action is then null, and addToGroup
// leaves such a command out.
SubWindow::SubWindow(QWidget* parent, ActionFactory* factory) : QMdiSubWindow(parent), factory(factory)
{
    for (const quint32 code : kCommandCodes)
        actions.insert(code, factory ? factory->request(toActionType(code)) : nullptr);
    deleteShortcut = new QShortcut(QKeySequence(Qt::Key_Delete), this);
    // Every document has one: as window-wide shortcuts in one main window they would all be
    // ambiguous and none would fire; the one of the window that has the focus acts.
    deleteShortcut->setContext(Qt::WidgetWithChildrenShortcut);
    // The exception is caught here because Qt does not support exceptions that pass from a slot
    // into its event handling.
    connect(deleteShortcut, &QShortcut::activated, this, [this] {
        try {
            GrGraphicsView* shown = view();
            if (IEditorDocument* editor = shown ? shown->editorDocument() : nullptr)
                editor->deleteSelectedNodes();
        } catch (const std::exception& error) {
            VLOG_HERE().level4(QStringLiteral("delete: %1").arg(QString::fromUtf8(error.what())));
        }
    });
    setWindowIcon(icons(IMG_CHILD, false));
}

// The shared actions are let go first, while the view and its selection manager still exist.
SubWindow::~SubWindow()
{
    disconnectSharedActions();
    // Deleted without closing (with its main window): the scene still lets go of its resources.
    closeView();
}

// Called both when a close is accepted and from the destructor. The flag is set before close(), so
// the view is closed once even if closing it leads back here.
void SubWindow::closeView()
{
    if (m_viewClosed)
        return;
    m_viewClosed = true;
    if (GrGraphicsView* shown = view())
        shown->close();
}

// Null when the window has no widget or holds one of another type; document() and scene() pass
// that null on, and their callers must test for it.
GrGraphicsView* SubWindow::view() const
{
    return dynamic_cast<GrGraphicsView*>(widget());
}

GrDocument* SubWindow::document() const
{
    GrGraphicsView* shown = view();
    return shown ? shown->document() : nullptr;
}

GrGraphicsScene* SubWindow::scene() const
{
    GrGraphicsView* shown = view();
    return shown ? shown->graphicScene() : nullptr;
}

QWidget* SubWindow::parentWidgetForMessages() const
{
    return parentWidget();
}

// Adds the command of a code to a ribbon group; without a group or an action for the code nothing
// is added, so callers need no test of their own.
void SubWindow::addToGroup(Qtitan::RibbonGroup* group, quint32 code, bool large, QMenu* menu,
                           Qt::ToolButtonStyle style, int imageSize)
{
    QAction* command = action(code);
    if (!group || !command)
        return;
    // An image size of 0 means that both style and size follow from `large`, and the style passed
    // in is replaced: large gives text under the icon with size 1, small gives text beside it with
    // size 2. The section mode button passes 1 to keep its text beside a larger image.
    if (imageSize == 0) {
        style = large ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonTextBesideIcon;
        imageSize = large ? 1 : 2;
    }
    group->addAction(command, style, menu, QToolButton::MenuButtonPopup);
    if (Qtitan::RibbonControl* control = group->controlByAction(command)) {
        // The size is set for all three layouts, so the icon does not change when the ribbon
        // switches the group to another one.
        for (const auto size : {Qtitan::RibbonControlSizeDefinition::GroupLarge,
                                Qtitan::RibbonControlSizeDefinition::GroupMedium,
                                Qtitan::RibbonControlSizeDefinition::GroupSmall}) {
            if (Qtitan::RibbonControlSizeDefinition* definition = control->sizeDefinition(size))
                definition->setImageSize(
                    static_cast<Qtitan::RibbonControlSizeDefinition::ControlImageSize>(imageSize));
        }
    }
}

// A guarded pointer turns null when its object has been destroyed elsewhere, and deleting null
// does nothing, so objects that are already gone do no harm.
void SubWindow::deleteRibbonFill()
{
    for (const QPointer<QObject>& made : qAsConst(m_ribbonFill))
        delete made.data();
    m_ribbonFill.clear();
}

// Fills the bar's Home page and adds a View page. Home is found by its translated title, ampersand
// included, so the bar must have been given the same text; without a match nothing changes and the
// previous fill stays.
void SubWindow::createRibbonPages(Qtitan::RibbonBar* bar)
{
    if (!bar)
        return;
    Qtitan::RibbonPage* home = nullptr;
    const QString homeTitle = tr("&Home");
    for (Qtitan::RibbonPage* page : bar->pages()) {
        if (page->title() == homeTitle) {
            home = page;
            break;
        }
    }
    if (!home)
        return;

    // The previous fill's buttons went with the bar's pages; its menus and actions go now.
    deleteRibbonFill();

    Qtitan::RibbonGroup* navigation = home->addGroup(tr("&Navigation"));
    addToGroup(navigation, 0x00000001, true);
    navigation->addSeparator();
    addToGroup(navigation, 0xF0000005, true);
    addToGroup(navigation, 0xF0000017, true);
    addToGroup(navigation, 0xF0000016, true);
    addToGroup(navigation, 0xF0000013, false);
    addToGroup(navigation, 0xF0000014, false);
    auto* orbitMenu = new QMenu(this);
    auto* continuous = new QAction(tr("Continuous Orbit"), this);
    continuous->setCheckable(true);
    continuous->setChecked(GrGlobalFlags::isContinuesOrbit());
    continuous->setToolTip(tr("Continuous Orbit"));
    connect(continuous, &QAction::triggered, this, &SubWindow::slotContinuesOrbit);
    orbitMenu->addAction(continuous);
    // Both objects have the window as parent and would live as long as it does. Recording them
    // lets the next fill delete them instead of piling up more.
    m_ribbonFill << orbitMenu << continuous;
    addToGroup(navigation, 0xF0000015, false, orbitMenu);

    addToGroup(home->addGroup(tr("Tools")), 0xF000001C, true);
    addToGroup(home->addGroup(tr("Animation")), 0xF000001D, true);
    if (actions.contains(0xF0000020))
        addToGroup(home->addGroup(tr("Comment")), 0xF0000020, true);

    Qtitan::RibbonPage* viewPage = bar->addPage(tr("&View"));
    Qtitan::RibbonGroup* orientation = viewPage->addGroup(tr("&Orientation"));
    addToGroup(orientation, 0xF000000C, true);
    for (const quint32 code : {0xF0000008u, 0xF000000Au, 0xF0000007u, 0xF0000009u, 0xF000000Bu, 0xF0000006u})
        addToGroup(orientation, code, false);

    Qtitan::RibbonGroup* rendering = viewPage->addGroup(tr("&Rendering Mode"));
    addToGroup(rendering, 0xF0000004, true);
    rendering->addSeparator();
    addToGroup(rendering, 0xF0000010, true);
    for (const quint32 code : {0xF000000Fu, 0xF000000Du, 0xF000000Eu})
        addToGroup(rendering, code, false);
    if (QAction* section = action(kSectionMode)) {
        // Needed for the switch to work: `triggered` passes the checked state to
        // enableSectionMode, and for an action that is not checkable that state stays false.
        section->setCheckable(true);
        auto* sectionMenu = new QMenu(this);
        if (QAction* settings = action(0xF0000021))
            sectionMenu->addAction(settings);
        // Just the menu is recorded. The settings action inside it came from the window's action
        // table and has to survive the next fill.
        m_ribbonFill << sectionMenu;
        addToGroup(rendering, kSectionMode, false, sectionMenu, Qt::ToolButtonTextBesideIcon, 1);
    }

    // Without a current plug-in manager there are no plug-in commands to show.
    if (PluginManager* manager = PluginManager::current()) {
        ActionManager* registry = manager->actionManager();
        // A manager without a registry gives an empty list, and then no Plugins group is made.
        const QList<QAction*> plugins = registry ? registry->pluginActions() : QList<QAction*>();
        if (!plugins.isEmpty()) {
            Qtitan::RibbonGroup* group = home->addGroup(tr("&Plugins"));
            for (QAction* command : plugins) {
                group->addAction(command, Qt::ToolButtonTextUnderIcon, nullptr, QToolButton::MenuButtonPopup);
                if (Qtitan::RibbonControl* control = group->controlByAction(command)) {
                    for (const auto size : {Qtitan::RibbonControlSizeDefinition::GroupLarge,
                                            Qtitan::RibbonControlSizeDefinition::GroupMedium,
                                            Qtitan::RibbonControlSizeDefinition::GroupSmall}) {
                        if (auto* definition = control->sizeDefinition(size))
                            definition->setImageSize(Qtitan::RibbonControlSizeDefinition::ImageLarge);
                    }
                }
            }
        }
    }

    // Must precede the call below, which connects nothing while the flag is unset.
    m_ribbonFilled = true;
    connectSharedActions();
}

// Both createRibbonPages and activate call this, so old connections are dropped first; otherwise
// one click would run the section mode slot twice. Without a filled ribbon the window stays
// unconnected.
void SubWindow::connectSharedActions()
{
    disconnectSharedActions();
    if (!m_ribbonFilled)
        return;
    if (QAction* section = action(kSectionMode))
        m_sectionConnection = connect(section, &QAction::triggered, this, &SubWindow::enableSectionMode);
    QAction* zoom = action(kZoomToSelection);
    GrGraphicsView* shown = view();
    EditorDocument* editor = shown ? shown->editorDocument() : nullptr;
    // The selection manager drives the zoom command directly, with no slot of this window in
    // between. Neither end is the window, so the handle is kept to undo the connection by hand.
    if (SelectManager* selection = editor ? editor->selectManager() : nullptr; selection && zoom)
        m_selectionConnection = connect(selection, &SelectManager::signalSelectionChanged, zoom, &QAction::setEnabled);
}

// May be called at any time: disconnecting an empty handle does nothing. deactivate() relies on it
// so that a window in the background no longer reacts to the commands or changes their state.
void SubWindow::disconnectSharedActions()
{
    disconnect(m_sectionConnection);
    disconnect(m_selectionConnection);
    m_sectionConnection = {};
    m_selectionConnection = {};
}

void SubWindow::stopCurrentAction()
{
    if (GrGraphicsScene* current = scene())
        current->RemoveTopAction();
}

void SubWindow::load(const QStringList& fileNames, bool add)
{
    // The utility object lives for this statement alone, while the read it started goes on in its
    // thread.
    FileLoadUtil(this, fileNames, add).execute();
}

void SubWindow::loadFromMemory(const QByteArray& data, ZynViewer::EModelExchangeFormat format)
{
    MemoryLoadUtil(this, data, format).execute();
}

void SubWindow::activate()
{
    GrGraphicsScene* current = scene();
    if (current) {
        current->addActionsToEnabler(actions.values());
        current->afterActivated();
    }
    connectSharedActions();
    // Without a main window (a host of its own) there is no information panel.
    if (IfCore::instance()) {
        GrDocument* doc = document();
        if (InfoDisplay* panel = IfCore::infoDisplay(); panel && doc)
            panel->setInfoBar(doc->infoBar());
    }
}

// Undoes what activate() connected before the scene is told, so the scene's reaction can no longer
// change the zoom command through this window's selection.
void SubWindow::deactivate()
{
    disconnectSharedActions();
    if (GrGraphicsScene* current = scene())
        current->afterDeactivated();
}

void SubWindow::enableSectionMode(bool enable)
{
    try {
        if (GrGraphicsScene* current = scene())
            current->getCuttingTool().Enable(enable);
    } catch (const std::exception& error) {
        VLOG_HERE().level4(QStringLiteral("section mode: %1").arg(QString::fromUtf8(error.what())));
    }
}

void SubWindow::slotContinuesOrbit(bool checked)
{
    GrGlobalFlags::SetContinuesOrbit(checked);
}

// A plain read names the window after its file. An added read keeps the name but marks document
// and window modified, since the content no longer matches the file. A write changes nothing yet:
// its name is taken when it has succeeded.
void SubWindow::slotStartFileOperation(const QString& fileName, bool bWriter, bool bAdd)
{
    if (!bWriter)
        m_lastReadAdded = bAdd;
    if (!bWriter || bAdd) {
        if (bAdd) {
            if (GrDocument* doc = document())
                doc->setModified(true);
            setWindowModified(true);
        } else {
            setCurrentFile(fileName);
        }
    }
    emit signalStartRWOperation(fileName, bWriter);
}

// Gives the window its title and path and clears the modified mark, so it suits content that
// matches its file. An empty name is ignored after a single read; after a multiple one the
// document becomes untitled.
void SubWindow::setCurrentFile(const QString& fileName)
{
    if (fileName.isEmpty() && !multipleFiles)
        return;
    isUntitled = fileName.isEmpty();
    QString shown;
    // The counter is shared by all windows and goes up with each use: the first untitled document
    // is shown as model1.zyn, the next as model2.zyn, whichever window holds it.
    if (isUntitled)
        shown = QStringLiteral("model%1.zyn").arg(untitledCounter++);
    else
        shown = QFileInfo(fileName).fileName();
    setWindowFilePath(QFileInfo(shown).canonicalFilePath());
    setWindowTitle(shown);
    if (GrDocument* doc = document())
        doc->setModified(false);
    setWindowModified(false);
    if (isUntitled) {
        curFile.clear();
    } else {
        // A file that does not exist (yet) keeps its absolute path: empty means untitled only.
        const QFileInfo info(fileName);
        curFile = info.exists() ? info.canonicalFilePath() : info.absoluteFilePath();
    }
    if (QMdiArea* area = mdiArea()) {
        if (auto* tabs = area->findChild<QTabBar*>())
            tabs->setTabToolTip(tabs->currentIndex(), curFile);
    }
}

// Runs in the window's thread after a read or a write; bError 0 means success. A read's result and
// note are stored apart from the last result, so a later write does not overwrite them.
void SubWindow::slotFinishFileOperation(const QString& fileName, bool bWriter, int bError)
{
    m_lastResult = bError;
    QString note;
    if (GrDocument* doc = document()) {
        // The note must be fetched now, because the operation that holds it is deleted just below.
        if (BaseGraphicsReaderWriter* operation = doc->GetLoaderOrWriterDocument(); operation && !bWriter)
            note = operation->resultNote();
        doc->DeleteLoaderOrWriterDocument();
    }
    if (!bWriter) {
        m_lastReadResult = bError;
        m_lastReadNote = note;
    }
    // A failed write keeps the old name and the modified mark, so that closing still asks.
    if (bWriter && bError == 0)
        setCurrentFile(fileName);
    // For a read, codes 1 and 5 share a text and may add the note as cause; 3 and 4 have their
    // own. Another nonzero code shows no message but is still stored. The cause is appended after
    // the file name is filled in, so a percent sign in it is not taken for a placeholder.
    if (bError != 0) {
        QString text;
        QString cause;
        if (bWriter) {
            text = tr("Cannot write file %1.");
        } else if (bError == 1 || bError == 5) {
            text = tr("Error reading file %1.");
            cause = note;
        } else if (bError == 3) {
            text = tr("The file(%1) has unknown format.");
        } else if (bError == 4) {
            text = tr("The file(%1) was created in a later version.");
        }
        if (!text.isEmpty()) {
            // The cause, when known, goes on a line of its own.
            warn(parentWidgetForMessages(), ZynViewer::GetProductName(),
                 cause.isEmpty() ? text.arg(fileName) : text.arg(fileName) + QLatin1Char('\n') + cause);
        }
    }
    emit signalFinishRWOperation(fileName, bWriter);
    // The flag is cleared before close(), because closeEvent refuses while it is set on a busy
    // window. After a success the modified mark is gone too, so the user is not asked again; after
    // a failure the window stays open.
    if (bWriter && m_closeAfterWrite) {
        m_closeAfterWrite = false;
        if (bError == 0)
            close();
    }
}

// A read keeps the window busy beyond slotFinishFileOperation, until the scene has built what was
// read.
void SubWindow::slotFinishLoad(int /*loaderError*/)
{
    busyRegistry()->setWindowBusy(this, false);
}

// True means that the write was started or needed no writer, not that the file is finished; its
// result arrives in slotFinishFileOperation. False means that the user cancelled or the write
// could not start.
bool SubWindow::save()
{
    if (isUntitled)
        return saveAs();
    using ZynViewer::ConvertedFormatUtil;
    const int format = ConvertedFormatUtil::FormatOfName(curFile);
    // A negative format stands for a name without a known extension; it is tested first, so it is
    // not cast to the enumeration.
    if (format < 0 || !ConvertedFormatUtil::IsSupported(static_cast<ZynViewer::EConvertedFormats>(format))) {
        warn(parentWidgetForMessages(), tr("Writing error"), tr("This format is not available for writing"));
        return saveAs();
    }
    switch (askBeforeLosingContent(curFile)) {
    case LossAnswer::Write:
        return writeFile(curFile);
    case LossAnswer::UseSaveAs:
        return saveAs(nativeName(curFile));
    case LossAnswer::Cancel:
        break;
    }
    return false;
}

bool SubWindow::saveAs()
{
    return saveAs(curFile);
}

QString SubWindow::nativeName(const QString& fileName)
{
    const QFileInfo info(fileName);
    return info.dir().filePath(info.completeBaseName() +
                               ZynViewer::ConvertedFormatUtil::GetExtention(ZynViewer::CF_Native, false));
}

// Asks for a name until one can be written or the user cancels. Each new round opens with `start`,
// which holds the refused name or its native counterpart, so the user does not begin again from
// the old file.
bool SubWindow::saveAs(const QString& startName)
{
    using ZynViewer::ConvertedFormatUtil;
    const QString filter = ConvertedFormatUtil::GetSaveExtInfo(true);
    QString start = startName;
    for (;;) {
        QString selectedFilter;
        QString name;
        if (saveNameProvider())
            name = saveNameProvider()(this, tr("Save As"), start, filter, &selectedFilter);
        else
            name = QFileDialog::getSaveFileName(this, tr("Save As"), start, filter, &selectedFilter);
        if (name.isEmpty())
            return false;
        // A typed extension of a writable format decides the format; only a name without a known
        // extension takes the chosen filter's.
        const int format = ConvertedFormatUtil::FormatOfName(name);
        if (format < 0) {
            // A filter that yields no extension falls back to the native one, so the name gets an
            // extension in either case.
            QString extension = ConvertedFormatUtil::ExtensionOfFilter(selectedFilter);
            if (extension.isEmpty())
                extension = ConvertedFormatUtil::GetExtention(ZynViewer::CF_Native, false);
            name += extension;
        } else if (!ConvertedFormatUtil::IsSupported(static_cast<ZynViewer::EConvertedFormats>(format))) {
            warn(parentWidgetForMessages(), tr("Writing error"), tr("This format is not available for writing"));
            start = name;
            continue;
        }
        switch (askBeforeLosingContent(name)) {
        case LossAnswer::Write:
            return writeFile(name);
        case LossAnswer::UseSaveAs:
            // Another format is wanted: offer the one that keeps everything.
            start = nativeName(name);
            continue;
        case LossAnswer::Cancel:
            return false;
        }
    }
}

// Asks only when something would be lost; with no document, a format that keeps everything or
// nothing to lose the answer is Write. With 2 comments and no planes the message lists the
// comments alone. An answer other than Yes or No counts as Cancel.
SubWindow::LossAnswer SubWindow::askBeforeLosingContent(const QString& fileName)
{
    GrDocument* doc = document();
    if (!doc || GrDocument::keepsNativeOnlyContent(fileName))
        return LossAnswer::Write;
    const GrDocument::NativeOnlyContent lost = doc->nativeOnlyContent();
    if (lost.isEmpty())
        return LossAnswer::Write;
    QString text = tr("The file %1 cannot keep 3D comments or section planes.").arg(QFileInfo(fileName).fileName());
    if (lost.comments > 0)
        text += QLatin1Char('\n') + tr("3D comments that will not be saved: %1").arg(lost.comments);
    if (lost.sectionPlanes > 0)
        text += QLatin1Char('\n') + tr("Section planes that will not be saved: %1").arg(lost.sectionPlanes);
    text += QStringLiteral("\n\n") + tr("Save without them? Choose No to save in another format.");
    const EMessageButton answer = MessageShower::show(MT_Warning, parentWidgetForMessages(),
                                                      ZynViewer::GetProductName().toStdWString(), text.toStdWString(),
                                                      {MB_Yes, MB_No, MB_Cancel});
    if (answer == MB_Yes)
        return LossAnswer::Write;
    return answer == MB_No ? LossAnswer::UseSaveAs : LossAnswer::Cancel;
}

// Starts the write and returns before it ends. True without a writer means that nothing is left to
// wait for; the window is then not marked busy, which maybeSave takes as leave to close at once.
bool SubWindow::writeFile(const QString& fileName)
{
    GrDocument* doc = document();
    if (!doc || !doc->saveFile(fileName))
        return false;
    BaseGraphicsReaderWriter* writer = doc->GetLoaderOrWriterDocument();
    if (!writer)
        return true;
    // The registry outlives the window: the mark is cleared even if the window has gone, and
    // before the window hears of the finish (it may close then).
    BusyManager* registry = busyRegistry();
    const QObject* key = this;
    // Connected ahead of the window's own finish slot, since queued calls are delivered in the
    // order they were posted. The registry is the receiver, so the connection holds when the
    // window is destroyed.
    connect(
        writer, &BaseGraphicsReaderWriter::finishFileOperation, registry,
        [registry, key](const QString&, bool, int) { registry->setWindowBusy(key, false); }, Qt::QueuedConnection);
    connect(
        writer, &BaseGraphicsReaderWriter::startFileOperation, this,
        [this](const QString& fileName, bool bWriter) { slotStartFileOperation(fileName, bWriter, false); },
        Qt::QueuedConnection);
    connect(writer, &BaseGraphicsReaderWriter::finishFileOperation, this, &SubWindow::slotFinishFileOperation,
            Qt::QueuedConnection);
    registry->setWindowBusy(this, true);
    writer->start(QThread::LowPriority);
    return true;
}

// True lets the close go on. Discard gives true without saving, Cancel gives false, and Save gives
// false while a write is under way, because the window then closes from slotFinishFileOperation.
bool SubWindow::maybeSave()
{
    GrDocument* doc = document();
    if (!doc || !doc->isModified())
        return true;
    const QString title =
        ZynViewer::GetProductName() + QLatin1Char(' ') + ZynViewer::GetNumberVersionBits(true, false);
    const EMessageButton answer =
        MessageShower::show(MT_Warning, parentWidgetForMessages(), title.toStdWString(),
                            tr("The document has been modified.\nDo you want to save your changes?").toStdWString(),
                            {MB_Save, MB_Discard, MB_Cancel});
    if (answer == MB_Save) {
        // The window closes when the write has succeeded; until then it stays, busy.
        if (save()) {
            // The flag is set in time although the write is already running: its finish is a
            // queued call and cannot be delivered before control returns to the event loop.
            if (busyRegistry()->isWindowBusy(this))
                m_closeAfterWrite = true;
            else
                return true;
        }
        return false;
    }
    return answer != MB_Cancel;
}

// The handle is emptied before the new attempt, so that closeEvent can arrange another retry if
// the window is still busy.
void SubWindow::slotRetryClose()
{
    disconnect(m_retryConnection);
    m_retryConnection = {};
    close();
}

// A running operation refuses the close and arranges a retry; an idle window, or one with just the
// scene's build left, goes on to maybeSave. For example, after a read's thread has ended but
// before finishBuild, the window is busy with no running operation, so buildOnly is true and the
// close proceeds.
void SubWindow::closeEvent(QCloseEvent* event)
{
    try {
        GrDocument* doc = document();
        BaseGraphicsReaderWriter* operation = doc ? doc->GetLoaderOrWriterDocument() : nullptr;
        // Only the scene's build of what was read is left: it goes with the view, at once. The
        // window is marked free once it has accepted the close, so that a main window waiting for
        // free windows finds this one closing, not busy.
        const bool buildOnly = busyRegistry()->isWindowBusy(this) && !m_closeAfterWrite &&
                               !(operation && operation->isRunning());
        if (busyRegistry()->isWindowBusy(this) && !buildOnly) {
            event->ignore();
            if (m_closeAfterWrite)
                return; // the write's finish closes the window
            if (GrGraphicsScene* current = scene())
                current->breakReadWrite();
            // The main window reports the end of a long operation; retry then, once.
            if (!m_retryConnection) {
                // The signal is looked up by its signature in each ancestor, so this window need
                // not know the main window's class. If no ancestor has it, the handle stays empty
                // and the next close attempt searches again.
                for (QWidget* ancestor = parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
                    const int index = ancestor->metaObject()->indexOfSignal("signalLongOperation(bool)");
                    if (index < 0)
                        continue;
                    const QMetaMethod retry =
                        metaObject()->method(metaObject()->indexOfSlot("slotRetryClose()"));
                    m_retryConnection = connect(ancestor, ancestor->metaObject()->method(index), this, retry);
                    break;
                }
            }
            return;
        }
        if (maybeSave()) {
            if (!curFile.isEmpty())
                emit signalUpdateRecentList(curFile);
            // The scene's current action is ended while the view is still open; the view closes
            // after the base class has handled the event, and listeners hear of the close last.
            stopCurrentAction();
            QMdiSubWindow::closeEvent(event);
            m_closeAccepted = true;
            closeView();
            emit signalCloseSubWindow(this);
            if (buildOnly)
                busyRegistry()->setWindowBusy(this, false);
        } else {
            event->ignore();
        }
    } catch (const std::exception& error) {
        // An exception counts as a refusal, so the event is ignored and the error logged instead
        // of leaving the event handler.
        event->ignore();
        VLOG_HERE().level4(QStringLiteral("close: %1").arg(QString::fromUtf8(error.what())));
    }
}
