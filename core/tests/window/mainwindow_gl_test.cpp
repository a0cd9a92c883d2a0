// The main window under X (Xvfb in the tests): its construction, the stored window state, the
// command enablers over document switches and reads, the file commands, drag and drop, the
// progress bar, and closing while documents are read. Boxes of the documents go through the
// message handler; Qt's own boxes are answered by a timer.
#include "window/gr_mainwindow.h"

#include "config_home.h"
#include "file_dialog_answer.h"
#include "gl_fixture.h"

#include "services/gr_actionfactory.h"
#include "window/gr_childmanager.h"
#include "services/gr_fileformats.h"
#include "services/gr_ieditorgetter.h"
#include "services/gr_messageshower.h"
#include "services/gr_options.h"
#include "services/gr_registrychanger.h"
#include "window/gr_ribbonfiller.h"
#include "window/gr_subwindow.h"
#include "treepanel/gr_treemodelview.h"
#include "window/gr_infodisplay.h"
#include "services/gr_languages.h"
#include "services/if_core.h"
#include "viewdocument/gr_document.h"
#include "viewdocument/gr_model.h"
#include "vieweditor/gr_ieditordocument.h"
#include "viewscene/gr_graphicsview.h"
#include "viewscene/gr_scene.h"
#include "viewactions/gr_actionhandler.h"
#include "viewactions/gr_animationmaker.h"
#include "viewactions/gr_lineardimension.h"
#include "viewactions/gr_screenshotmaker.h"

#include "zyn/assembly.h"
#include "zyn/dimensions.h"
#include "zyn/exchange.h"
#include "zyn/mesh.h"
#include "zyn/model.h"
#include "zyn/stream.h"
#include "zyn_testkit.h"
#include "occ/solid_impl.h"
#include "viewdocument/mb_comment3d.h"
#include "interaction/widgets/lyr_orientationmarkerwidget.h"
#include "render/frontend/lyr_graphicsscene.h"
#include <BRepPrimAPI_MakeBox.hxx>

#include "graphics/lyr_camera.h"
#include "graphics/lyr_viewport.h"
#include "rendering/lyr_scenecontent.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QDockWidget>
#include <QScreen>
#include <QMenu>
#include <QRegularExpression>
#include <QDragEnterEvent>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QFileInfo>
#include <QGraphicsProxyWidget>
#include <QTreeWidgetItemIterator>
#include <QMainWindow>
#include <QMdiArea>
#include <QMessageBox>
#include <QMimeData>
#include <QOpenGLWidget>
#include <QPointer>
#include <QProgressBar>
#include <QSettings>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>

#include <qtitan/ribbonbar.h>
#include <qtitan/ribboncontrols.h>
#include <qtitan/ribbongallery.h>
#include <qtitan/ribbongroup.h>
#include <qtitan/ribbonpage.h>
#include <qtitan/ribbonquickaccessbar.h>
#include <qtitan/ribbonsystempopupbar.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The library's application goes before the process's statics do.
class LyrixEnvironment : public ::testing::Environment
{
public:
    // GoogleTest runs this after the last test and before RUN_ALL_TESTS() returns, so the reset
    // happens while the static objects of the program still exist.
    void TearDown() override { core_gltest::LyrixApplication().reset(); }
};
// The initialiser runs before main(), which registers the environment in time for the run.
// GoogleTest takes ownership of the object; the variable exists for the sake of the call.
const auto* const kLyrixEnvironment = ::testing::AddGlobalTestEnvironment(new LyrixEnvironment);

// The registry is the one shared by the whole process, so isBusy() covers the windows of every
// main window, not just those of the fixture's.
BusyManager* busy()
{
    return ChildManager::instance()->busyManager();
}

// Takes over the message handler for its own lifetime, gives the same answer to each box and
// collects the texts in order. The handler captures this, so the object must stay where it is
// until its destructor puts the previous handler back.
class Answers
{
public:
    explicit Answers(EMessageButton answer) : m_answer(answer)
    {
        m_previous = MessageShower::setHandler(
            [this](EMessageType, QWidget*, const std::wstring&, const std::wstring& text, const std::set<EMessageButton>&) {
                m_texts << QString::fromStdWString(text);
                return m_answer;
            });
    }
    ~Answers() { MessageShower::setHandler(m_previous); }
    QStringList m_texts;
    EMessageButton m_answer;

private:
    MessageShower::Handler m_previous;
};

// Presses `button` on the next Qt message box that shows; records its text.
void answerNextBox(QMessageBox::StandardButton button, QString* text)
{
    // A message box blocks its caller in exec(), so the answer has to come from a timer running
    // inside the box's own event loop. It must be armed before the call that opens the box, and
    // `text` must live until then. The timer polls every 20 ms and deletes itself once a box has
    // been answered.
    auto* timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, button, text] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        *text = box->text();
        // The box must offer this button, since button() returns null for one it does not have.
        box->button(button)->click();
        timer->stop();
        timer->deleteLater();
    });
    timer->start();
}

// Titles come in the order of the bar and keep their mnemonic ampersand, so Home reads "&Home".
QStringList pageTitles(Qtitan::RibbonBar* bar)
{
    QStringList titles;
    for (Qtitan::RibbonPage* page : bar->pages())
        titles << page->title();
    return titles;
}

// Gives each test a shown main window, cleared settings and a temporary folder. The window is held
// by a QPointer because it deletes itself on close: tests that close it leave m_window null, and
// TearDown then has nothing to delete.
class MainWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here skips the test body, but TearDown still runs, which is one more
        // reason for its null check on the window.
        ASSERT_NE(qgetenv("DISPLAY"), QByteArray()) << "gl tests need an X display (run under Xvfb)";
        (void)configHome();
        core_gltest::EnsureSetUp();
        QCoreApplication::setOrganizationName(QStringLiteral("orvane-test"));
        QCoreApplication::setApplicationName(QStringLiteral("MainWindowTest"));
        // Whatever an earlier test or run stored, such as a geometry or the recent files, would
        // change what the new window shows. The names are set and the store is emptied before the
        // window is built.
        QSettings(QStringLiteral("orvane-test"), QStringLiteral("MainWindowTest")).clear();
        ASSERT_TRUE(m_dir.isValid());
        m_window = new MainWindow;
        m_window->resize(1100, 800);
        m_window->show();
        // Painting and the OpenGL views depend on the X server having mapped the window, so no
        // test starts before that.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_window));
    }
    // Reads are left to finish before the window is deleted, and each document is marked
    // unmodified so that no question about saving can come up on the way.
    void TearDown() override
    {
        if (m_window) {
            for (QMdiSubWindow* sub : m_window->mdiArea()->subWindowList()) {
                core_gltest::WaitFor([&] { return !busy()->isWindowBusy(sub); }, 30000);
                // A sub-window may have no document, so the pointer is tested before use.
                if (auto* doc = static_cast<SubWindow*>(sub)->document())
                    doc->setModified(false);
            }
            // The progress bar can outlast the busy mark, because it stays until the scene is
            // built; both have to be gone before the delete.
            core_gltest::WaitFor([&] { return !m_window->progressBar(); }, 30000);
            delete m_window.data();
        }
        // qWait() runs the event loop and also carries out deferred deletions, so leftovers of
        // this window are gone before the names are reset.
        QTest::qWait(20);
        QCoreApplication::setOrganizationName(QString());
        QCoreApplication::setApplicationName(QString());
    }

    // Writes a model with one empty mesh, enough for a read that succeeds but draws nothing. The
    // canonical path is taken after the export because canonicalFilePath() is empty for a file
    // that does not exist; later comparisons with stored names rely on that form.
    QString writeModel(const QString& name)
    {
        SPtr<MbModel> model(new MbModel());
        auto* mesh = new MbMesh();
        model->AddItem(*new MbInstance(*mesh, MbPlacement3D()));
        EXPECT_EQ(zyn::ExportIntoFile(*model, path(name).toStdWString()), cnv_Success);
        return QFileInfo(path(name)).canonicalFilePath();
    }
    // An assembly holding one box, shown in the middle of the view.
    QString writeBoxAssembly(const QString& name)
    {
        // The solid sits inside an assembly rather than directly in the model, because the
        // animation tests need a root assembly to work on.
        SPtr<MbModel> model(new MbModel());
        auto* assembly = new MbAssembly();
        assembly->AddItem(*zyn::detail::MakeSolid(zyn::testkit::MakeBox()));
        model->AddItem(*assembly);
        EXPECT_EQ(zyn::ExportIntoFile(*model, path(name).toStdWString()), cnv_Success);
        return QFileInfo(path(name)).canonicalFilePath();
    }
    // Joins the strings only: the file need not exist, and symbolic links in the folder's name are
    // not resolved as writeModel() does.
    QString path(const QString& name) const { return m_dir.path() + QLatin1Char('/') + name; }

    // Null when no sub-window is active, so callers check the result before using it.
    SubWindow* active() const { return qobject_cast<SubWindow*>(m_window->mdiArea()->activeSubWindow()); }

    // Opens the file and waits until its window is free and its progress bar gone.
    SubWindow* openAndSettle(const QString& file)
    {
        // The window exists as soon as openFile() returns, while the read goes on. The pointer is
        // therefore taken first and the wait comes after; a file that fails to read would lose its
        // window during that wait.
        m_window->openFile(file);
        SubWindow* sub = active();
        EXPECT_NE(sub, nullptr);
        EXPECT_TRUE(core_gltest::WaitFor([&] { return !busy()->isBusy() && !m_window->progressBar(); }, 30000));
        return sub;
    }

    // The slowness comes from the number of files, not from their size: a count of 30 gives
    // slow0.zyn to slow29.zyn, all passed to one load() call. A fast machine may still finish
    // early, so tests check that a read is running before they rely on it.
    QStringList slowFiles(int count)
    {
        QStringList files;
        for (int k = 0; k < count; ++k)
            files << writeModel(QStringLiteral("slow%1.zyn").arg(k));
        return files;
    }

    // The index follows the order used by targets(): 0 New, 1 Open, 2 Save, 3 Save As, 4 Add.
    QAction* fileAction(int index) const { return m_window->fileActions().at(index); }
    // New, Open, Save, Save As, Add and the recent-file page.
    std::vector<bool> targets() const
    {
        // Yields six flags, five for the actions and the last for the recent-file page. A loaded,
        // unmodified document reads true, true, false, true, true, true: just Save is off.
        std::vector<bool> states;
        for (QAction* action : m_window->fileActions())
            states.push_back(action->isEnabled());
        states.push_back(m_window->recentFilePage()->isEnabled());
        return states;
    }

    QTemporaryDir m_dir;
    QPointer<MainWindow> m_window;
};

// What one action must look like right after construction. A null toolTip means that the tool tip
// is not checked for that row.
struct ActionRow {
    const char* text;
    QKeySequence shortcut;
    const char* toolTip;
    const char* statusTip;
    bool enabled;
};

TEST_F(MainWindowTest, ConstructionBuildsTheActionsNamesTitleAndAHomeRibbon)
{
    EXPECT_EQ(m_window->objectName(), QStringLiteral("MainWindow"));
    EXPECT_EQ(m_window->ribbonBar()->objectName(), QStringLiteral("RibbonBar"));
    // The trailing [*] is Qt's placeholder: it shows as an asterisk while the window is marked
    // modified and as nothing otherwise.
    EXPECT_EQ(m_window->windowTitle(),
              ZynViewer::GetProductName() + QLatin1Char(' ') + ZynViewer::GetNumberVersionBits(true, true) +
                  QStringLiteral("[*]"));
    EXPECT_TRUE(m_window->acceptDrops());
    EXPECT_TRUE(m_window->testAttribute(Qt::WA_DeleteOnClose));
    QObject* object = m_window;
    // Starting from a plain QObject pointer proves that the meta-object system knows the
    // interface. The static cast on the other side gives the address to expect, which may differ
    // from that of the window.
    EXPECT_EQ(qobject_cast<MainWindowInterface*>(object), static_cast<MainWindowInterface*>(m_window));
    EXPECT_NE(m_window->qt_metacast(MainWindowInterface_iid), nullptr);
    EXPECT_EQ(m_window->statusBar()->currentMessage(), QStringLiteral("Ready"));

    const ActionRow rows[] = {
        {"&New", QKeySequence(QKeySequence::New), "New File", "Create a new file.", true},
        {"&Open...", QKeySequence(QKeySequence::Open), "Open Model", "Open an existing model.", true},
        {"&Save", QKeySequence(QKeySequence::Save), "Save Model", "Save the model to the disk.", false},
        {"Save &As...", QKeySequence(QKeySequence::SaveAs), "Save Model As", "Save the model with a new name.", false},
        {"Add...", QKeySequence(), "Add component", "Add the component in current document.", false},
        {"C&lose All", QKeySequence(), "Close All Documents", "Close All Documents.", true},
        {"E&xit", QKeySequence(QStringLiteral("Ctrl+Q")), "Exit", "Quit the application", true},
        {"Cu&t", QKeySequence(QKeySequence::Cut), nullptr, "Cut the current selection's contents to the clipboard", false},
        {"&Paste", QKeySequence(QKeySequence::Paste), nullptr, "Paste the clipboard's contents into the current selection", true},
        {"Minimize the Ribbon", QKeySequence(QStringLiteral("Ctrl+F1")), nullptr, "Show only the tab names on the Ribbon", true},
        {"Settings...", QKeySequence(QStringLiteral("Shift+F1")), "General Settings",
         "Show the general settings of the application.", true},
    };
    const QList<QAction*> actions = m_window->findChildren<QAction*>();
    // Actions are found by their full text, ampersand included, among all children of the window.
    // Should two share a text, the last one found is checked.
    for (const ActionRow& row : rows) {
        SCOPED_TRACE(row.text);
        QAction* found = nullptr;
        for (QAction* action : actions)
            if (action->text() == QLatin1String(row.text))
                found = action;
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->shortcut(), row.shortcut);
        if (row.toolTip) {
            EXPECT_EQ(found->toolTip(), QLatin1String(row.toolTip));
        }
        EXPECT_EQ(found->statusTip(), QLatin1String(row.statusTip));
        EXPECT_EQ(found->isEnabled(), row.enabled);
    }

    Qtitan::RibbonBar* bar = m_window->ribbonBar();
    // With no document open there is one page with one group; the document's own pages and groups
    // come with a sub-window.
    ASSERT_EQ(pageTitles(bar), QStringList{QStringLiteral("&Home")});
    const QList<Qtitan::RibbonGroup*> groups = bar->pages().first()->groups();
    ASSERT_EQ(groups.size(), 1);
    EXPECT_EQ(groups.first()->title(), QStringLiteral("File"));
    for (QAction* action : m_window->fileActions()) {
        Qtitan::RibbonControl* control = groups.first()->controlByAction(action);
        ASSERT_NE(control, nullptr);
        // The large image is expected even in the GroupSmall size, so the file buttons keep it
        // when the group is squeezed.
        EXPECT_EQ(control->sizeDefinition(Qtitan::RibbonControlSizeDefinition::GroupSmall)->imageSize(),
                  Qtitan::RibbonControlSizeDefinition::ImageLarge);
    }
    Qtitan::RibbonQuickAccessBar* quick = bar->quickAccessBar();
    ASSERT_NE(quick, nullptr);
    // New is offered to the quick access bar but hidden there, while Open is visible from the
    // start.
    EXPECT_FALSE(quick->isActionVisible(fileAction(0)));
    EXPECT_TRUE(quick->isActionVisible(fileAction(1)));
    ASSERT_NE(m_window->recentFilePage(), nullptr);
    // The limit agrees with the nine names that the recent list keeps in a later test.
    EXPECT_EQ(m_window->recentFilePage()->sizeLimit(), 9);
}

TEST_F(MainWindowTest, SettingsRoundTripAndOnlyTheSoleMainWindowWrites)
{
    Qtitan::RibbonBar* bar = m_window->ribbonBar();
    bar->setTitleGroupsVisible(false);
    bar->setMinimized(true);
    // The window leaves any maximised state before it is resized, so that the stored geometry is a
    // normal one. The second window's check for "not maximised" depends on this.
    m_window->showNormal();
    m_window->resize(900, 700);
    // The X server handles the resize asynchronously; the wait lets it arrive before the geometry
    // is saved.
    QTest::qWait(50);
    MainWindow::lastUserPath = QStringLiteral("/tmp/some folder");
    m_window->writeSettings();
    {
        QSettings settings(QStringLiteral("orvane-test"), QStringLiteral("MainWindowTest"));
        for (const char* key : {"MainWindow/visible", "MainWindow/geometry", "MainWindow/last user path",
                                "RibbonBar/titleGroupsVisible", "RibbonBar/ribbonMinimized"})
            EXPECT_TRUE(settings.contains(QLatin1String(key))) << key;
        EXPECT_EQ(settings.value(QStringLiteral("MainWindow/last user path")).toString(),
                  QStringLiteral("/tmp/some folder"));
    }
    // lastUserPath is static and shared by all main windows. Emptying it means that the value seen
    // after readSettings() can only have come from the store.
    MainWindow::lastUserPath.clear();
    {
        // This window lives on the stack and is never closed, as closing would make it delete
        // itself. Leaving the block destroys it without going through the close path.
        MainWindow second;
        second.readSettings();
        EXPECT_FALSE(second.ribbonBar()->isTitleGroupsVisible());
        EXPECT_TRUE(second.ribbonBar()->isMinimized());
        EXPECT_FALSE(second.windowState() & Qt::WindowMaximized);
        EXPECT_EQ(MainWindow::lastUserPath, QStringLiteral("/tmp/some folder"));
    }
    // Removing just the geometry leaves the other stored values in place, so the third window
    // tests the missing key and nothing else.
    QSettings(QStringLiteral("orvane-test"), QStringLiteral("MainWindowTest")).remove(QStringLiteral("MainWindow/geometry"));
    {
        MainWindow third;
        third.readSettings();
        EXPECT_TRUE(third.windowState() & Qt::WindowMaximized) << "no geometry: maximised";
    }

    // With two main windows up, closing one writes nothing; the last one writes.
    QSettings(QStringLiteral("orvane-test"), QStringLiteral("MainWindowTest")).clear();
    // The store is empty at this point, so a geometry found later must have been written by one of
    // the two closes below.
    auto* other = new MainWindow;
    other->show();
    QPointer<MainWindow> otherAlive(other);
    EXPECT_TRUE(other->close());
    // Closing posts a deferred delete because of WA_DeleteOnClose. Sending those events by hand
    // carries it out here, without waiting for an event loop to come round.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(otherAlive);
    EXPECT_FALSE(QSettings(QStringLiteral("orvane-test"), QStringLiteral("MainWindowTest"))
                     .contains(QStringLiteral("MainWindow/geometry")));
    EXPECT_TRUE(m_window->close());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(m_window);
    EXPECT_TRUE(QSettings(QStringLiteral("orvane-test"), QStringLiteral("MainWindowTest"))
                    .contains(QStringLiteral("MainWindow/geometry")));
}

TEST_F(MainWindowTest, EnablersFollowTheActiveDocumentAndEveryRead)
{
    using Targets = std::vector<bool>;
    // No window: New, Open and the recent files only.
    EXPECT_EQ(targets(), (Targets{true, true, false, false, false, true}));

    SubWindow* a = openAndSettle(writeModel(QStringLiteral("a.zyn")));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(targets(), (Targets{true, true, false, true, true, true})) << "loaded, unmodified";
    // The same number is expected again after the switch back and after a direct delete; a larger
    // one would mean that enablers of an earlier activation were still registered.
    EXPECT_EQ(m_window->handlerConnector()->enablerCount(), 7u);
    // Save, the third flag, follows the modified mark at once, with no event loop in between, and
    // the window's own mark follows too.
    a->document()->setModified(true);
    EXPECT_EQ(targets(), (Targets{true, true, true, true, true, true})) << "modified";
    EXPECT_TRUE(m_window->isWindowModified());
    a->document()->setModified(false);

    // A is left on its second page; an empty document B.
    Qtitan::RibbonBar* bar = m_window->ribbonBar();
    ASSERT_GE(bar->pageCount(), 2);
    // The index is stored per document: leaving A on page 1 lets the test tell A's remembered page
    // from the first page that a new document gets.
    bar->setCurrentPageIndex(1);
    m_window->createDocument();
    SubWindow* b = active();
    ASSERT_NE(b, a);
    EXPECT_EQ(bar->currentPageIndex(), 0);
    // B has a document but no model, so Save and Save As are off, while Add is on because it is a
    // way to fill B.
    EXPECT_EQ(targets(), (Targets{true, true, false, false, true, true})) << "Save As waits for a model";

    // Any window's read turns every target off, also while another window is active.
    b->load(slowFiles(30), false);
    m_window->mdiArea()->setActiveSubWindow(a);
    // A quick read may already be over, in which case the flags show A's normal state and there is
    // nothing to compare.
    if (busy()->isBusy()) {
        // With round brackets this is six times false; braces would mean a list of two values.
        EXPECT_EQ(targets(), (Targets(6, false)));
    }
    EXPECT_EQ(bar->currentPageIndex(), 1) << "A's page comes back";
    // B's read ends behind A.
    ASSERT_TRUE(core_gltest::WaitFor([&] { return !busy()->isBusy() && !m_window->progressBar(); }, 30000));
    // The end of a read in the background must neither bring B to the front nor leave A's commands
    // switched off.
    EXPECT_EQ(active(), a);
    EXPECT_EQ(targets(), (Targets{true, true, false, true, true, true}));

    // Re-activating the active window rebuilds nothing.
    const QList<Qtitan::RibbonPage*> pages = bar->pages();
    // The slots are called directly because the MDI area sends no activation for a window that is
    // already active. Comparing the page pointers shows that the pages were kept, not replaced by
    // others with the same titles.
    m_window->ribbonFiller()->onSubWindowActivated(a);
    m_window->handlerConnector()->onSubWindowActivated(a);
    EXPECT_EQ(bar->pages(), pages);
    EXPECT_EQ(m_window->handlerConnector()->enablerCount(), 7u);

    // Without documents everything must return to the state checked at the top: the Home page
    // alone, with New, Open and the recent files enabled.
    m_window->mdiArea()->closeAllSubWindows();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(pageTitles(bar), QStringList{QStringLiteral("&Home")});
    EXPECT_EQ(targets(), (Targets{true, true, false, false, false, true}));
}

TEST_F(MainWindowTest, AReadIntoABackgroundTabEndsAndItsModelIsDrawnWhenTheTabIsShown)
{
    SubWindow* front = openAndSettle(writeModel(QStringLiteral("front.zyn")));
    ASSERT_NE(front, nullptr);
    // B opens and goes behind A's tab before its view could paint; the pointer is off the window,
    // so no enter event paints it on the way.
    QCursor::setPos(m_window->frameGeometry().bottomRight() + QPoint(40, 40));
    // The pointer's move reaches the window as events, so they are let through before B opens.
    QTest::qWait(50);
    m_window->openFile(writeBoxAssembly(QStringLiteral("back.zyn")));
    SubWindow* back = active();
    ASSERT_NE(back, front);
    m_window->mdiArea()->setActiveSubWindow(front);
    // openFile() returns while the read still runs, and the switch to A happens within that time.
    // Were B already free, the rest of the test would say nothing about a read in the background.
    ASSERT_TRUE(busy()->isWindowBusy(back));
    ASSERT_NE(back->scene(), nullptr);
    EXPECT_FALSE(back->scene()->isEngineInitialized()) << "B has not painted";
    ASSERT_TRUE(core_gltest::WaitFor([&] { return !busy()->isBusy() && !m_window->progressBar(); }, 30000))
        << "the read ends behind the active tab";
    EXPECT_EQ(active(), front);
    ASSERT_NE(back->document()->graphicsModel()->model(), nullptr);
    GrGraphicsScene* scene = back->scene();
    ASSERT_NE(scene, nullptr);
    // Reading and building are over although the scene's engine was not set up when the read
    // began; the bounding box below shows that the build produced geometry.
    EXPECT_FALSE(scene->isBuilding());
    EXPECT_FALSE(scene->GetSceneContent()->GetBoundingBox().IsEmpty()) << "the meshes are there";

    // Shown, the tab draws the box in the middle of its view.
    m_window->mdiArea()->setActiveSubWindow(back);
    auto* view = dynamic_cast<GrGraphicsView*>(back->widget());
    ASSERT_NE(view, nullptr);
    auto* widget = qobject_cast<QOpenGLWidget*>(view->viewport());
    ASSERT_NE(widget, nullptr);
    QImage image;
    const auto boxInTheMiddle = [&] {
        // Grabbing renders the view, so each try works on a new picture. The centre pixel is
        // compared with one near the left edge of the same row, because the background's gradient
        // runs from top to bottom and rows differ from each other.
        image = widget->grabFramebuffer();
        return !image.isNull() && image.pixel(image.width() / 2, image.height() / 2) != image.pixel(1, image.height() / 2);
    };
    EXPECT_TRUE(core_gltest::WaitFor(boxInTheMiddle, 10000));
    // Writes the picture only when ZV_SHOT_DIR names a folder; the result of the test does not
    // depend on it.
    if (const char* dir = std::getenv("ZV_SHOT_DIR"))
        image.save(QStringLiteral("%1/background-tab-shown.png").arg(QString::fromLocal8Bit(dir)));
}

// The model's drawn extent in a view's picture: the pixels that differ from the background of
// their row (the gradient runs from top to bottom, so the left column is that row's background).
QRect drawnExtent(const QImage& image)
{
    // The rectangle starts out null, and uniting it with a pixel gives that pixel, so a picture of
    // pure background returns an empty extent. A pixel counts when one colour channel is more than
    // 24 away from the row's background: red 125 against 100 counts, 124 does not.
    QRect extent;
    for (int y = 0; y < image.height(); ++y) {
        const QRgb background = image.pixel(0, y);
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y);
            if (std::abs(qRed(c) - qRed(background)) > 24 || std::abs(qGreen(c) - qGreen(background)) > 24 ||
                std::abs(qBlue(c) - qBlue(background)) > 24)
                extent |= QRect(x, y, 1, 1);
        }
    }
    return extent;
}

// Opened, a long rod, a flat plate and a cube fill 80-90 % of the view's width or height with
// background on all four borders; a comment in the file leaves that framing as it is.
TEST_F(MainWindowTest, OpenedModelsFillTheViewAndACommentLeavesTheFraming)
{
    // The sizes of a box along the axes, and whether a comment is added to it. The plain cube has
    // to come before the one with a comment, which is compared with it.
    struct Row {
        const char* name;
        double x, y, z;
        bool comment;
    };
    const Row rows[] = {
        {"rod", 400, 8, 8, false},       {"plate", 120, 90, 2, false}, {"cube", 50, 50, 50, false},
        {"cube with a comment", 50, 50, 50, true},
    };
    QRect cubeExtent;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SPtr<MbModel> model(new MbModel());
        model->AddItem(*zyn::detail::MakeSolid(BRepPrimAPI_MakeBox(row.x, row.y, row.z).Shape()));
        if (row.comment)
            // On the cube, its short text drawn over the cube's faces.
            model->AddItem(*new MbComment3D(MbCartPoint3D(25, 25, 50), MbCartPoint3D(25, 25, 25), L"c"));
        // Spaces in the row's name become underscores, so "cube with a comment" is stored as
        // cube_with_a_comment.zyn.
        const QString file = path(QString::fromLatin1(row.name).replace(QLatin1Char(' '), QLatin1Char('_')) +
                                  QStringLiteral(".zyn"));
        ASSERT_EQ(zyn::ExportIntoFile(*model, file.toStdWString()), cnv_Success);
        SubWindow* sub = openAndSettle(file);
        ASSERT_NE(sub, nullptr);
        GrGraphicsScene* scene = sub->scene();
        ASSERT_NE(scene, nullptr);
        auto* view = dynamic_cast<GrGraphicsView*>(sub->widget());
        ASSERT_NE(view, nullptr);
        auto* widget = qobject_cast<QOpenGLWidget*>(view->viewport());
        ASSERT_NE(widget, nullptr);
        // The panel and the axis triad are not the model.
        scene->setModelTreeVisible(false);
        // The marker may be absent; when it is there it would count as drawn pixels and stretch
        // the extent into its corner.
        if (LYR::OrientationMarkerWidget* marker = scene->GetGraphicsScene()->GetOrientationMarkerWidget())
            marker->SetVisible(false);
        QImage image;
        QRect extent;
        // The first pictures may come before the model is drawn. Each try asks for a repaint,
        // waits 30 ms and measures again, until something differs from the background or ten
        // seconds have passed.
        ASSERT_TRUE(core_gltest::WaitFor(
            [&] {
                scene->update();
                QTest::qWait(30);
                image = widget->grabFramebuffer();
                extent = drawnExtent(image);
                return !extent.isEmpty();
            },
            10000));
        if (const char* dir = std::getenv("ZV_SHOT_DIR"))
            image.save(QStringLiteral("%1/opened-%2.png").arg(QString::fromLocal8Bit(dir), file.section('/', -1)));
        // Fractions of the picture's size, so the window's real size does not matter. An extent
        // 850 pixels wide in a view of 1000 gives 0.85, which lies within the bounds. The larger
        // fraction counts, since a rod fills the width but hardly any height.
        const double width = double(extent.width()) / image.width();
        const double height = double(extent.height()) / image.height();
        EXPECT_GE(std::max(width, height), 0.8) << width << " x " << height;
        EXPECT_LE(std::max(width, height), 0.9) << width << " x " << height;
        EXPECT_GT(extent.left(), 0);
        EXPECT_GT(extent.top(), 0);
        // QRect::right() is the last column inside the rectangle, so a model touching the border
        // would give exactly image.width() - 1.
        EXPECT_LT(extent.right(), image.width() - 1);
        EXPECT_LT(extent.bottom(), image.height() - 1);
        if (!row.comment) {
            if (QString::fromLatin1(row.name) == QLatin1String("cube"))
                cubeExtent = extent;
        } else {
            // The comment's text keeps its size on screen: the cube is framed as without it.
            EXPECT_NEAR(extent.width(), cubeExtent.width(), 4);
            EXPECT_NEAR(extent.height(), cubeExtent.height(), 4);
        }
        // Each model is closed before the next is opened, so the active view belongs to the row
        // under test.
        sub->close();
        QTest::qWait(20);
    }
}

TEST_F(MainWindowTest, OneFileTwiceGivesOneWindowAndTheRecentListKeepsNine)
{
    const QString file = writeModel(QStringLiteral("same.zyn"));
    openAndSettle(file);
    openAndSettle(file);
    // The second open must find the existing window by its file instead of making another one.
    EXPECT_EQ(m_window->mdiArea()->subWindowList().size(), 1);
    EXPECT_TRUE(RegistryChanger::getStringList(QStringLiteral("recentFileList")).isEmpty())
        << "a file enters the list when its window closes";

    // Newest first, as the list is expected to be: after the loop this holds r9 down to r0. The
    // window of same.zyn stays open and so never enters the list.
    QStringList closed;
    for (int k = 0; k < 10; ++k) {
        const QString name = writeModel(QStringLiteral("r%1.zyn").arg(k));
        SubWindow* sub = openAndSettle(name);
        ASSERT_NE(sub, nullptr);
        sub->close();
        closed.prepend(name);
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Nine names remain, r9 to r1; r0, the first one closed, has dropped out.
    QStringList expected = closed.mid(0, 9);
    EXPECT_EQ(RegistryChanger::getStringList(QStringLiteral("recentFileList")), expected);
    // Closed again, a name moves to the front once.
    SubWindow* again = openAndSettle(closed.at(4));
    again->close();
    // The entry at index 4 is r5. Opened and closed again it goes to the front, giving r5, r9, r8,
    // r7, r6, r4, r3, r2, r1: still nine names and no duplicate.
    expected.removeAll(closed.at(4));
    expected.prepend(closed.at(4));
    EXPECT_EQ(RegistryChanger::getStringList(QStringLiteral("recentFileList")), expected);
    // The page must show the stored list as it is, so both are compared with the same expectation.
    EXPECT_EQ(m_window->recentFilePage()->recentFiles(), expected);
}

// Each way a file can fail to open: the box's first line names the file, its second says why,
// and neither a tab nor a recent-file entry is left behind.
TEST_F(MainWindowTest, AFailedOpenSaysWhyAndLeavesNoWindowNorRecentEntry)
{
    namespace tk = zyn::testkit;
    // The C functions and the test kit need narrow strings, while the window is given a QString of
    // the same path.
    const auto local = [&](const char* name) { return path(QString::fromLatin1(name)).toStdString(); };
    struct Row {
        const char* name;
        std::function<QString()> make; // the file to open; empty: the row does not apply here
        const char* cause;             // the second line, as a pattern
    };
    // The table holds functions, not files: each is called in the loop just before its file is
    // opened. One row's file is therefore not there yet while an earlier row runs.
    const std::vector<Row> rows = {
        {"truncated native file",
         [&] {
             // The file keeps the start of a good native file and loses its second half, so the
             // format is recognised but the data end too early.
             const QString file = writeModel(QStringLiteral("cut.zyn"));
             QFile f(file);
             if (!f.open(QIODevice::ReadWrite) || !f.resize(f.size() / 2))
                 return QString();
             return file;
         },
         "^The file is damaged or cut short\\.$"},
        {"text named as STEP",
         [&] { return tk::WriteBytes(local("notes.step"), "just some notes\n") ? path("notes.step") : QString(); },
         "^It is not a valid file of its format\\.$"},
        {"folder", [&] { return QDir(m_dir.path()).mkdir("folder.step") ? path("folder.step") : QString(); },
         "^Not a regular file\\.$"},
        {"FIFO", [&] { return ::mkfifo(local("pipe.step").c_str(), 0600) == 0 ? path("pipe.step") : QString(); },
         "^Not a regular file\\.$"},
        {"no read permission",
         [&] {
             // The mode bits do not stop root from reading, so the row does not apply there and
             // returns an empty name.
             if (::geteuid() == 0 || !tk::WriteBytes(local("locked.step"), "ISO-10303-21;\n") ||
                 ::chmod(local("locked.step").c_str(), 0) != 0)
                 return QString();
             return path("locked.step");
         },
         "^Permission denied\\.$"},
        {"STEP whose parts are missing",
         [&] {
             // The assembly file itself stays whole, and both parts it refers to are removed. With
             // nothing left to show, the open fails; with one part still present it counts as a
             // read in part, which a later test covers.
             QDir(m_dir.path()).mkdir("asm");
             const std::string file = local("asm/asm.step");
             if (!tk::WriteAssemblyStepExternal(file) || ::unlink(local("asm/BOX.stp").c_str()) != 0 ||
                 ::unlink(local("asm/CYL.stp").c_str()) != 0)
                 return QString();
             return path("asm/asm.step");
         },
         "BOX\\.stp"},
        {"missing file", [&] { return path("absent.step"); }, "^No such file\\.$"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QString file = row.make();
        // A row that could not be made is reported and passed over, not counted as a failure.
        if (file.isEmpty()) {
            std::printf("[ skipped row ] %s: cannot be made here\n", row.name);
            continue;
        }
        Answers answers(MB_Ok);
        QElapsedTimer clock;
        clock.start();
        m_window->openFile(file);
        // The box alone is not enough: the window must also be free and its progress bar gone, or
        // the next row would start in the middle of this one.
        ASSERT_TRUE(core_gltest::WaitFor(
            [&] { return !answers.m_texts.isEmpty() && !busy()->isBusy() && !m_window->progressBar(); }, 30000));
        ASSERT_TRUE(core_gltest::WaitFor([&] { return m_window->mdiArea()->subWindowList().isEmpty(); }, 5000))
            << "no tab is left";
        // The tab is closed by a deferred delete, which has to run before the next row looks at
        // the sub-window list.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Exactly one box per failure; a second one would be a report of the same error from
        // another layer.
        ASSERT_EQ(answers.m_texts.size(), 1) << answers.m_texts.join(QLatin1Char('|')).toStdString();
        const QStringList lines = answers.m_texts.first().split(QLatin1Char('\n'));
        ASSERT_EQ(lines.size(), 2) << answers.m_texts.first().toStdString();
        EXPECT_EQ(lines.at(0), QStringLiteral("Error reading file %1.").arg(file));
        // Most patterns are anchored and so match the whole line. The one for the missing parts
        // asks just that BOX.stp be named.
        EXPECT_TRUE(QRegularExpression(QString::fromLatin1(row.cause)).match(lines.at(1)).hasMatch())
            << lines.at(1).toStdString();
        EXPECT_TRUE(RegistryChanger::getStringList(QStringLiteral("recentFileList")).isEmpty());
        // Opening a FIFO for reading blocks until somebody writes to it, so a quick answer shows
        // that the kind of file was checked first. The rows are picked by name, so renaming them
        // would switch this check off.
        if (std::strcmp(row.name, "FIFO") == 0 || std::strcmp(row.name, "folder") == 0) {
            EXPECT_LT(clock.elapsed(), 5000) << "refused at once, not after a read";
        }
    }
}

// A dropped file whose name is not UTF-8 cannot be named to the reader: the drop is taken and
// refused with that reason, never as a missing file.
TEST_F(MainWindowTest, ADroppedFileWithAnUnreadableNameIsRefusedSayingSo)
{
    // The byte 0xFF cannot occur in UTF-8. The hex escape ends before the dot, as a dot is not a
    // hex digit.
    const QByteArray name = QFile::encodeName(m_dir.path()) + "/bad\xff.zyn";
    {
        // The file is made through the C library because the name must reach the disk as raw
        // bytes; a QString could not carry it unchanged.
        std::FILE* file = std::fopen(name.constData(), "wb");
        ASSERT_NE(file, nullptr);
        std::fputs("x", file);
        std::fclose(file);
    }
    // The odd byte travels as %FF in the URL. The slashes are excluded from the encoding so that
    // the path keeps its parts.
    const QUrl url = QUrl::fromEncoded("file://" + name.toPercentEncoding("/"));
    auto data = std::make_unique<QMimeData>();
    data->setUrls({url});
    QDragEnterEvent enter(QPoint(50, 300), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    // The event starts out ignored, so an accepted one can only be the window's doing.
    enter.ignore();
    QCoreApplication::sendEvent(m_window, &enter);
    EXPECT_TRUE(enter.isAccepted());
    Answers answers(MB_Ok);
    // The drop is handled within sendEvent(): the box has come and been answered when the call
    // returns, so no wait is needed.
    QDropEvent drop(QPointF(50, 300), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(m_window, &drop);
    ASSERT_EQ(answers.m_texts.size(), 1);
    const QStringList lines = answers.m_texts.first().split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 2) << answers.m_texts.first().toStdString();
    EXPECT_TRUE(lines.at(0).startsWith(QStringLiteral("Error reading file "))) << lines.at(0).toStdString();
    EXPECT_EQ(lines.at(1), QStringLiteral("Its name cannot be read: it is not valid UTF-8."));
    // The refusal comes before a sub-window is made, unlike a failed read, whose tab has to be
    // removed again.
    EXPECT_TRUE(m_window->mdiArea()->subWindowList().isEmpty());
}

// A read in part opens the model and says so once, in the status bar, naming the file.
TEST_F(MainWindowTest, AReadInPartOpensTheModelAndWarnsInTheStatusBar)
{
    QDir(m_dir.path()).mkdir(QStringLiteral("asm"));
    const std::string file = path(QStringLiteral("asm/asm.step")).toStdString();
    ASSERT_TRUE(zyn::testkit::WriteAssemblyStepExternal(file));
    // One of the two parts is removed and BOX.stp stays, so there is still something to show.
    ASSERT_EQ(::unlink(path(QStringLiteral("asm/CYL.stp")).toStdString().c_str()), 0);
    Answers answers(MB_Ok);
    SubWindow* sub = openAndSettle(QString::fromStdString(file));
    ASSERT_NE(sub, nullptr);
    // Lets messages that are still queued reach the status bar, so the text read below is the one
    // that stays.
    QCoreApplication::processEvents();
    EXPECT_TRUE(answers.m_texts.isEmpty()) << answers.m_texts.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(m_window->mdiArea()->subWindowList().size(), 1);
    const QString status = m_window->statusBar()->currentMessage();
    // The text must name the opened file and the missing part, and say that the read was partial;
    // the exact wording between them is left open.
    EXPECT_TRUE(status.contains(QStringLiteral("asm.step")) && status.contains(QStringLiteral("CYL.stp")) &&
                status.contains(QStringLiteral("read in part")))
        << status.toStdString();
}

TEST_F(MainWindowTest, AMissingRecentFileIsRemovedOnlyWhenTheUserSaysYes)
{
    const QString missing = path("gone.zyn");
    // The list is written by hand, because a missing file cannot get into it by being closed. The
    // second name is there so that the list is not empty after the removal.
    RegistryChanger::setValue(QStringLiteral("recentFileList"), QStringList{missing, QStringLiteral("/x/other.zyn")});
    // No comes first: Yes takes the entry away, and nothing would then be left for the other
    // answer to keep.
    for (const auto& [button, kept] : {std::pair{QMessageBox::No, true}, std::pair{QMessageBox::Yes, false}}) {
        QString text;
        answerNextBox(button, &text);
        // Called by name through the meta-object system. Caller and window share a thread, so the
        // call is direct and returns after the timer has answered the box.
        QMetaObject::invokeMethod(m_window, "openRecentFile", Q_ARG(QString, missing));
        EXPECT_EQ(text, QStringLiteral("%1 doesn't exist. Remove it from recent files?").arg(missing));
        EXPECT_EQ(RegistryChanger::getStringList(QStringLiteral("recentFileList")).contains(missing), kept);
    }
    EXPECT_TRUE(m_window->mdiArea()->subWindowList().isEmpty());
}

// `data` makes a new QMimeData from the paths of a model and of a text file; the caller takes
// ownership of it.
struct DragRow {
    const char* name;
    std::function<QMimeData*(const QString& model, const QString& text)> data;
    bool accepted;
};

TEST_F(MainWindowTest, DragEnterAcceptsExactlyOneReadableLocalFile)
{
    const QString model = writeModel(QStringLiteral("drag.zyn"));
    QFile notes(path("notes.txt"));
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.write("text");
    notes.close();
    const QString text = QFileInfo(notes).absoluteFilePath();
    // Dropping the plain text shows that the URL alone decides whether a drag is taken.
    auto urls = [](const QList<QUrl>& list, bool withText) {
        auto* data = new QMimeData;
        data->setUrls(list);
        if (!withText)
            data->removeFormat(QStringLiteral("text/plain"));
        return data;
    };
    const DragRow rows[] = {
        {"one file", [&](const QString& m, const QString&) { return urls({QUrl::fromLocalFile(m)}, true); }, true},
        {"two files",
         [&](const QString& m, const QString&) { return urls({QUrl::fromLocalFile(m), QUrl::fromLocalFile(m)}, true); },
         false},
        {"http", [&](const QString&, const QString&) { return urls({QUrl(QStringLiteral("http://host/a.zyn"))}, true); },
         false},
        {"refused suffix", [&](const QString&, const QString& t) { return urls({QUrl::fromLocalFile(t)}, true); }, false},
        {"no text", [&](const QString& m, const QString&) { return urls({QUrl::fromLocalFile(m)}, false); }, true},
    };
    for (const DragRow& row : rows) {
        SCOPED_TRACE(row.name);
        // The event keeps just a pointer to the data, so the data is declared first and destroyed
        // last.
        std::unique_ptr<QMimeData> data(row.data(model, text));
        QDragEnterEvent enter(QPoint(50, 300), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        enter.ignore();
        QCoreApplication::sendEvent(m_window, &enter);
        EXPECT_EQ(enter.isAccepted(), row.accepted);
    }

    // While a read runs, Open is off and a drag gets Ignore.
    m_window->openFile(model);
    SubWindow* sub = active();
    ASSERT_NE(sub, nullptr);
    core_gltest::WaitFor([&] { return !busy()->isBusy() && !m_window->progressBar(); }, 30000);
    sub->load(slowFiles(30), true);
    // The wait ends when the progress bar appears or when the read is over before one was seen.
    // The check below applies to the first case alone.
    core_gltest::WaitFor([&] { return m_window->progressBar() || !busy()->isBusy(); }, 30000);
    if (m_window->progressBar()) {
        std::unique_ptr<QMimeData> data(urls({QUrl::fromLocalFile(model)}, true));
        QDragMoveEvent move(QPoint(50, 300), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(m_window, &move);
        EXPECT_EQ(move.dropAction(), Qt::IgnoreAction);
    }
}

TEST_F(MainWindowTest, ProgressBarAndStatusTextsFollowARead)
{
    // Keeps the texts in order, without the empty ones and without direct repetitions, so their
    // positions can be compared at the end.
    QStringList messages;
    QObject::connect(m_window->statusBar(), &QStatusBar::messageChanged, [&](const QString& text) {
        if (!text.isEmpty() && (messages.isEmpty() || messages.last() != text))
            messages << text;
    });
    QSignalSpy long_(m_window.data(), &MainWindow::signalLongOperation);
    // The bar as it is when the long operation is announced.
    int width = -1;
    int height = -1;
    // The size is taken at the moment of the signal, because the progress bar may already be gone
    // when the wait below returns. The values stay at -1 if no bar was there at the start.
    QObject::connect(m_window.data(), &MainWindow::signalLongOperation, [&](bool finished) {
        if (!finished && m_window->progressBar()) {
            width = m_window->progressBar()->maximumWidth();
            height = m_window->progressBar()->maximumHeight();
        }
    });
    const QStringList files = slowFiles(30);
    m_window->createDocument();
    SubWindow* sub = active();
    sub->load(files, false);
    ASSERT_TRUE(core_gltest::WaitFor([&] { return long_.count() > 0; }, 30000));
    const int h = m_window->statusBar()->sizeHint().height();
    EXPECT_EQ(width, 200);
    // Two thirds of the status bar's height, with the third rounded down: a hint of 22 gives 22 -
    // 7 = 15.
    EXPECT_EQ(height, h - h / 3);
    ASSERT_TRUE(core_gltest::WaitFor([&] { return !m_window->progressBar(); }, 30000)) << "gone at the build's end";
    QCoreApplication::processEvents();
    // At least one start and one end are expected: the first signal carries false for "begun", the
    // last one true for "finished".
    ASSERT_GE(long_.count(), 2);
    EXPECT_FALSE(long_.first().at(0).toBool());
    EXPECT_TRUE(long_.last().at(0).toBool());
    // The three positions must rise: reading, loaded, ready. A text that is missing gives -1 and
    // fails one of the comparisons. "Ready" is searched from the end, since it may also appear
    // before the read.
    const int r = messages.indexOf(QRegularExpression(QStringLiteral("^Reading file : .*")));
    const int l = messages.indexOf(QStringLiteral("File loaded"));
    const int d = messages.lastIndexOf(QStringLiteral("Ready"));
    EXPECT_GE(r, 0) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_GT(l, r);
    EXPECT_GT(d, l);
}

// A document closed while its model is still read or built leaves no word of its read behind.
TEST_F(MainWindowTest, ClosingTheLastDocumentDuringItsReadLeavesTheStatusReady)
{
    // The document is closed at two moments: when the read is announced, and when the document
    // asks for its representations to be rebuilt.
    const struct {
        const char* phase;
        bool duringBuild;
    } rows[] = {{"read", false}, {"build", true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.phase);
        m_window->createDocument();
        SubWindow* sub = active();
        ASSERT_TRUE(sub);
        QPointer<SubWindow> alive(sub);
        const auto close = [sub] { sub->close(); };
        // The connections are queued, so the close runs from the event loop after the emitting
        // code has returned, not in the middle of it. With the sub-window as the context object, a
        // call still waiting is dropped when the window dies.
        if (row.duringBuild)
            QObject::connect(sub->document(), &GrDocument::rebuildAllReps, sub, close, Qt::QueuedConnection);
        else
            QObject::connect(sub, &SubWindow::signalStartRWOperation, sub, close, Qt::QueuedConnection);
        sub->load(slowFiles(30), false);
        // The window may refuse to go until its read has ended, so its real deletion is awaited
        // and not just the close call.
        ASSERT_TRUE(core_gltest::WaitFor([&] { return !alive; }, 30000));
        ASSERT_TRUE(core_gltest::WaitFor([&] { return !busy()->isBusy() && !m_window->progressBar(); }, 30000));
        core_gltest::WaitFor([] { return false; }, 300); // whatever else was queued arrives
        EXPECT_TRUE(m_window->mdiArea()->subWindowList().isEmpty());
        EXPECT_EQ(m_window->statusBar()->currentMessage(), QStringLiteral("Ready"));
    }
}

// "File saved" and "File loaded" only after an operation that succeeded; a failed write leaves
// the old file's bytes, the title and the modified mark as they were.
TEST_F(MainWindowTest, StatusSaysSavedOrLoadedOnlyWhenItWorked)
{
    QStringList messages;
    QObject::connect(m_window->statusBar(), &QStatusBar::messageChanged, [&](const QString& text) {
        if (!text.isEmpty())
            messages << text;
    });
    std::vector<std::wstring> boxes;
    // Collects the texts and answers OK. The previous handler is put back by hand at the end of
    // the test, since the lambda refers to a local vector.
    const MessageShower::Handler previous = MessageShower::setHandler(
        [&boxes](EMessageType, QWidget*, const std::wstring&, const std::wstring& text, const std::set<EMessageButton>&) {
            boxes.push_back(text);
            return MB_Ok;
        });
    const QString file = writeModel(QStringLiteral("kept.zyn"));
    SubWindow* sub = openAndSettle(file);
    ASSERT_TRUE(sub);
    QFile original(file);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    // The file's bytes before the failed save; the same bytes must be found afterwards.
    const QByteArray bytes = original.readAll();
    original.close();
    // The mark is set here so that the test can see whether a failed save wrongly clears it.
    sub->document()->setModified(true);

    // The target is a folder: the write cannot happen.
    ASSERT_TRUE(QDir(m_dir.path()).mkpath(QStringLiteral("taken.zyn")));
    // Replaces the file dialog of Save As: the return value is the chosen path and `selected`
    // receives the chosen file type. The empty provider set further down takes it out again.
    SubWindow::setSaveNameProvider([this](QWidget*, const QString&, const QString&, const QString&, QString* selected) {
        *selected = ZynViewer::ConvertedFormatUtil::GetSaveExtInfo(false);
        return path(QStringLiteral("taken.zyn"));
    });
    // The messages of opening the file are dropped, as they include "File loaded" and would blur
    // the checks below.
    messages.clear();
    ASSERT_TRUE(QMetaObject::invokeMethod(m_window.data(), "saveAs"));
    ASSERT_TRUE(core_gltest::WaitFor([&] { return !busy()->isBusy() && !m_window->progressBar(); }, 30000));
    QCoreApplication::processEvents();
    SubWindow::setSaveNameProvider({});
    EXPECT_FALSE(messages.contains(QStringLiteral("File saved"))) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(messages.contains(QStringLiteral("File not saved"))) << messages.join(QLatin1Char('|')).toStdString();
    // One box for the failure, naming the target of the save and not the document's own file.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(QString::fromStdWString(boxes[0]), QStringLiteral("Cannot write file %1.").arg(path(QStringLiteral("taken.zyn"))));
    EXPECT_TRUE(sub->document()->isModified());
    // The title still names the old file: the document takes on a new name only with a successful
    // save.
    EXPECT_EQ(sub->windowTitle(), QStringLiteral("kept.zyn"));
    QFile after(file);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), bytes);

    // A read that fails says so too.
    messages.clear();
    boxes.clear();
    QFile junk(path(QStringLiteral("junk.zyn")));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    // 300 bytes that do not form a model, so the file exists and can be opened but the read has to
    // fail.
    junk.write(QByteArray(300, 'x'));
    junk.close();
    m_window->createDocument();
    SubWindow* reading = active();
    // load() on an empty document leads to the reader directly, without the choice of window that
    // openFile() makes first.
    reading->load({path(QStringLiteral("junk.zyn"))}, false);
    ASSERT_TRUE(core_gltest::WaitFor([&] { return !busy()->isBusy() && !m_window->progressBar(); }, 30000));
    QCoreApplication::processEvents();
    EXPECT_FALSE(messages.contains(QStringLiteral("File loaded"))) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(messages.contains(QStringLiteral("Error reading file %1.").arg(path(QStringLiteral("junk.zyn")))))
        << messages.join(QLatin1Char('|')).toStdString();
    MessageShower::setHandler(previous);
    sub->document()->setModified(false);
}

// ACIS, Parasolid and JT cannot be read here: a file named so is refused with the format's name,
// and no document is made for it.
TEST_F(MainWindowTest, AFileOfAnUnsupportedFormatIsRefusedNamingItsFormat)
{
    std::vector<std::wstring> boxes;
    const MessageShower::Handler previous = MessageShower::setHandler(
        [&boxes](EMessageType, QWidget*, const std::wstring&, const std::wstring& text, const std::set<EMessageButton>&) {
            boxes.push_back(text);
            return MB_Ok;
        });
    // The mixed case of "X_T" shows that the suffix is compared without regard to case; two
    // suffixes share one format name.
    const struct {
        const char* name;
        const char* format;
    } rows[] = {{"part.sat", "ACIS"}, {"part.X_T", "Parasolid"}, {"part.x_b", "Parasolid"}, {"part.jt", "JT"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        boxes.clear();
        QFile file(path(QString::fromLatin1(row.name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The content is the same for each row, so the format named in the box can only come from
        // the suffix.
        file.write("700 0 1 0\n");
        file.close();
        m_window->openFile(file.fileName());
        QCoreApplication::processEvents();
        ASSERT_EQ(boxes.size(), 1u);
        // A complete comparison: the first line gives the path in native form, the second the
        // format. The box has come by the time openFile() and one round of events are done.
        EXPECT_EQ(QString::fromStdWString(boxes[0]),
                  QStringLiteral("Error reading file %1.\nThe %2 format is not supported.")
                      .arg(QDir::toNativeSeparators(file.fileName()), QString::fromLatin1(row.format)));
        EXPECT_TRUE(m_window->mdiArea()->subWindowList().isEmpty());
    }
    MessageShower::setHandler(previous);
}

TEST_F(MainWindowTest, ClosingDuringAReadRetriesOnceAndNeverAfterACancel)
{
    // Each question about unsaved changes gets Cancel, for as long as this object lives.
    Answers answers(MB_Cancel);
    // A modified document whose close question is answered with Cancel keeps the window up.
    SubWindow* kept = openAndSettle(writeModel(QStringLiteral("kept.zyn")));
    kept->document()->setModified(true);
    int closeEvents = 0;
    // Counts the close events that reach the main window. It returns false, so the window still
    // handles them; the count therefore includes refused attempts as well as the window's own
    // retry.
    struct Counter : QObject {
        int* count;
        explicit Counter(int* c) : count(c) {}
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::Close)
                ++*count;
            return false;
        }
    } counter(&closeEvents);
    m_window->installEventFilter(&counter);

    m_window->createDocument();
    // Held by a QPointer, because one of the close attempts may already have removed this
    // sub-window.
    const QPointer<SubWindow> reading = active();
    reading->load(slowFiles(40), false);
    ASSERT_TRUE(busy()->isBusy());
    // Three refused attempts, yet just one retry is expected later: requests made during one read
    // do not pile up.
    for (int attempt = 0; attempt < 3; ++attempt)
        EXPECT_FALSE(m_window->close());
    EXPECT_EQ(closeEvents, 3);
    // A window whose read had ended, with only its build left, closes at once: nothing to wait for.
    const int retries = reading && !reading->closeAccepted() ? 1 : 0;
    ASSERT_TRUE(core_gltest::WaitFor([&] { return !busy()->isBusy(); }, 30000));
    QCoreApplication::processEvents();
    // With a window still reading this comes to 4: three attempts and one retry. The retry meets
    // the modified document, gets Cancel and closes nothing.
    EXPECT_EQ(closeEvents, 3 + retries) << "one retry when the windows are free";
    ASSERT_TRUE(m_window) << "Cancel kept it";
    // The unmodified document that was being read is gone, and the modified one is left.
    EXPECT_EQ(m_window->mdiArea()->subWindowList().size(), 1);

    // A later read that ends closes nothing.
    SubWindow* later = qobject_cast<SubWindow*>(m_window->mdiArea()->subWindowList().first());
    // The retry has been used up, so the end of another read must not start a new one. The count
    // staying the same shows this.
    later->load({writeModel(QStringLiteral("later.zyn"))}, true);
    ASSERT_TRUE(core_gltest::WaitFor([&] { return !busy()->isBusy() && !m_window->progressBar(); }, 30000));
    QCoreApplication::processEvents();
    EXPECT_EQ(closeEvents, 3 + retries);
    ASSERT_TRUE(m_window);
    // The counter is a local object and the window outlives this part of the test, so the filter
    // is taken off here.
    m_window->removeEventFilter(&counter);

    // Without a modified document the retry closes the window.
    later->document()->setModified(false);
    m_window->createDocument();
    active()->load(slowFiles(40), false);
    m_window->close(); // refused while the read runs; at once when only the build is left
    // The window goes by a deferred delete, so the condition sends those events itself on each try
    // before it looks at the QPointer.
    ASSERT_TRUE(core_gltest::WaitFor([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return !m_window;
    }, 30000));
}

TEST_F(MainWindowTest, ACurrentSubWindowDeletedDirectlyLeavesItsEnablersHarmless)
{
    SubWindow* sub = openAndSettle(writeModel(QStringLiteral("deleted.zyn")));
    // Makes sure that the connector really holds the window about to be deleted; otherwise the
    // delete would prove nothing.
    ASSERT_EQ(m_window->handlerConnector()->currentSubWindow(), sub);
    // A plain delete skips the close path, so the connector gets no orderly goodbye. The signal
    // after it reaches whatever is still connected, which must not touch the dead window or its
    // document.
    delete sub;
    emit m_window->signalLongOperation(true);
    QCoreApplication::processEvents();
    m_window->createDocument();
    // The new document gets its full set, with nothing left over from the deleted window.
    EXPECT_EQ(m_window->handlerConnector()->enablerCount(), 7u);
}

TEST_F(MainWindowTest, OptionChangesReachTheSceneOnlyThroughTheView)
{
    const QEvent::Type type = OptionChangedEvent::eventNumber();
    OptionChangedEvent none(QStringLiteral("Environment"));
    // An ordinary QMainWindow serves as the measure: without a document the main window must
    // return what its base class returns, whatever that is.
    QMainWindow plain;
    OptionChangedEvent toPlain(QStringLiteral("Environment"));
    EXPECT_EQ(QCoreApplication::sendEvent(m_window, &none), QCoreApplication::sendEvent(&plain, &toPlain))
        << "no document: the base class's answer";

    openAndSettle(writeModel(QStringLiteral("options.zyn")));
    GrGraphicsView* view = m_window->currentView();
    ASSERT_NE(view, nullptr);
    // Counts events of one type on the object it watches. With `eat` set it also consumes them, so
    // the object's own handler does not run and sendEvent() returns true.
    struct Seen : QObject {
        QEvent::Type type;
        int count = 0;
        bool answer = false;
        bool eat = false;
        explicit Seen(QEvent::Type t) : type(t) {}
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() != type)
                return false;
            ++count;
            return eat ? (answer = true) : false;
        }
    };
    Seen atView(type);
    Seen atScene(type);
    view->installEventFilter(&atView);
    view->graphicScene()->installEventFilter(&atScene);
    // Sent straight to the view to learn what it answers by itself; the expectations for the main
    // window are built on that answer.
    OptionChangedEvent changed(QStringLiteral("Environment"));
    const bool viewAnswer = QCoreApplication::sendEvent(view, &changed);
    atView.count = 0;
    OptionChangedEvent again(QStringLiteral("Environment"));
    const bool result = QCoreApplication::sendEvent(m_window, &again);
    EXPECT_EQ(atView.count, 1);
    // This counter was not reset after the direct send. A total of 1 therefore also shows that the
    // view did not pass the event to the scene itself: the main window did, and only because the
    // view took it.
    EXPECT_EQ(atScene.count, viewAnswer ? 1 : 0);
    if (!viewAnswer) {
        EXPECT_FALSE(result);
    }
    // A view that takes the event passes it on to its scene.
    atView.eat = true;
    atView.count = 0;
    atScene.count = 0;
    OptionChangedEvent third(QStringLiteral("Environment"));
    QCoreApplication::sendEvent(m_window, &third);
    // The filter swallows the event before the view's own handler sees it, so the one the scene
    // receives must come from the main window.
    EXPECT_EQ(atView.count, 1);
    EXPECT_EQ(atScene.count, 1);
    view->removeEventFilter(&atView);
    view->graphicScene()->removeEventFilter(&atScene);
}

} // namespace

namespace {

TEST_F(MainWindowTest, TabMenuShowsTheFileInItsFolderAndCopiesItsPath)
{
    const QString file = writeModel(QStringLiteral("menu.zyn"));
    SubWindow* sub = openAndSettle(file);
    ASSERT_NE(sub, nullptr);
    QStringList shown;
    // The hook takes the place of starting a file manager and records the path it would have been
    // given. It refers to a local list, so it is removed directly after the trigger.
    MainWindow::setShowInFolderHook([&](const QString& path) { shown << path; });
    QAction* folder = nullptr;
    QAction* copy = nullptr;
    // The entries are found by their text in the tab's menu; one that is missing stays null and is
    // caught by the asserts.
    for (QAction* action : sub->systemMenu()->actions()) {
        if (action->text() == QStringLiteral("Open Containing Folder"))
            folder = action;
        if (action->text() == QStringLiteral("Full File Path to Clipboard"))
            copy = action;
    }
    ASSERT_NE(folder, nullptr);
    ASSERT_NE(copy, nullptr);
    folder->trigger();
    MainWindow::setShowInFolderHook({});
    EXPECT_EQ(shown, QStringList{QDir::toNativeSeparators(file)});
    copy->trigger();
    // The clipboard receives the whole path with native separators, the same form that the folder
    // entry passes on.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QDir::toNativeSeparators(file));
}

} // namespace

namespace {

TEST_F(MainWindowTest, InformationDockFloatsAtTheScreensRightHiddenAtFirst)
{
    InfoDisplay* panel = m_window->infoDisplay();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(m_window->infoDisplay(), panel) << "built once";
    // The dock is the panel's direct parent, as with a widget given to QDockWidget::setWidget().
    auto* dock = qobject_cast<QDockWidget*>(panel->parentWidget());
    ASSERT_NE(dock, nullptr);
    EXPECT_TRUE(dock->isFloating());
    EXPECT_FALSE(dock->features() & QDockWidget::DockWidgetClosable);
    EXPECT_FALSE(dock->isVisible());
    EXPECT_FALSE(panel->isVisible());
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QRect area = screen->geometry();
    // QRect::right() is left + width - 1. On a screen 1280 wide with its origin at 0, a dock of
    // 300 starts at 1279 - 300 - 10 = 969, and a ribbon 150 high puts its top at 150 + 29 = 179.
    EXPECT_EQ(dock->pos(), QPoint(area.right() - dock->width() - 10, area.top() + m_window->ribbonBar()->height() + 29));
    // Code that has no main window at hand must be given this same panel, not a second one.
    EXPECT_EQ(IfCore::infoDisplay(), panel);
}

} // namespace

// ---- Ribbon tools in the main window --------------------------------------------------------

namespace {

using core_test::answerFileDialog;

// Gives 0 for no tool. The cast to unsigned matters because codes from 0xF0000000 up are negative
// as 32-bit signed numbers and would not compare equal to the literals.
std::uint32_t codeOf(LYR::ActionInterface* tool)
{
    return tool ? static_cast<std::uint32_t>(tool->GetTypeAction()) : 0u;
}

TEST_F(MainWindowTest, RibbonToolSlotsStartTheirToolsAndASecondTriggerStopsThem)
{
    openAndSettle(writeModel(QStringLiteral("tools.zyn")));
    ActionHandler* handler = m_window->actionHandler();
    ASSERT_NE(handler, nullptr);
    struct Row {
        void (ActionHandler::*slot)();
        std::uint32_t code;
    };
    // Each slot together with the code that the running tool must report. The same slot both
    // starts and stops its tool.
    const Row rows[] = {
        {&ActionHandler::slotScreenshot, 0xF000001Cu},
        {&ActionHandler::slotLinearDimension, 0xF0000023u},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.code);
        (handler->*row.slot)();
        EXPECT_EQ(codeOf(handler->GetCurrentAction()), row.code);
        (handler->*row.slot)();
        // Another tool may take over after the stop, so the check is that this one is no longer
        // current, not that there is none.
        EXPECT_NE(codeOf(handler->GetCurrentAction()), row.code) << "a second trigger stops the tool";
    }
    // MIX does its work at start and leaves no tool behind.
    handler->slotMIX();
    EXPECT_NE(codeOf(handler->GetCurrentAction()), 0xF000001Eu);
    // The factory makes exactly the main window's own tools.
    for (std::uint32_t code : {0xF000001Cu, 0xF000001Du, 0xF000001Eu, 0xF0000023u}) {
        // The code goes through a signed 32-bit number on its way to the enum: 0xF000001C becomes
        // -268435428. The caller owns the tool that comes back.
        std::unique_ptr<ActionInterfaceEx> tool(handler->createTool(static_cast<ActionTypeUse>(static_cast<std::int32_t>(code))));
        ASSERT_NE(tool, nullptr) << std::hex << code;
        EXPECT_EQ(codeOf(tool.get()), code);
        // A tool made here never became the handler's current one, so it is stopped by hand before
        // the unique_ptr deletes it.
        tool->Stop(false);
    }
}

TEST_F(MainWindowTest, ScreenshotBackgroundsReachTheSavedCornersAndTheFolderIsRemembered)
{
    openAndSettle(writeBoxAssembly(QStringLiteral("shot.zyn")));
    ActionHandler* handler = m_window->actionHandler();
    handler->slotScreenshot();
    auto* tool = dynamic_cast<ScreenshotMaker*>(handler->GetCurrentAction());
    ASSERT_NE(tool, nullptr);
    Answers answers(MB_Ok);
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());

    const QColor green(0, 176, 80);
    // Plays the part of the entry picked in the colour gallery, since the slot takes the colour
    // from a gallery item.
    Qtitan::GalleryItemFontColor item(green);
    tool->backgroundButton(ScreenshotMaker::Color)->click();
    tool->backgroundColor(&item);
    const QString coloured = folder.filePath(QStringLiteral("coloured.png"));
    // Has to be arranged before save(), which does not return until its file dialog has been
    // answered.
    answerFileDialog(coloured);
    tool->save();
    QImage image(coloured);
    ASSERT_FALSE(image.isNull()) << answers.m_texts.join(QLatin1Char('\n')).toStdString();
    // Two opposite corners in exactly the chosen colour show a plain fill; a gradient would differ
    // at one of them.
    for (const QPoint& corner : {QPoint(0, 0), QPoint(image.width() - 1, image.height() - 1)})
        EXPECT_EQ(image.pixelColor(corner).rgb(), green.rgb());

    tool->backgroundButton(ScreenshotMaker::Transparent)->click();
    const QString clear = folder.filePath(QStringLiteral("clear.png"));
    answerFileDialog(clear);
    tool->save();
    image = QImage(clear);
    ASSERT_FALSE(image.isNull());
    EXPECT_TRUE(image.hasAlphaChannel());
    // An alpha channel alone says little, so corners away from the box must be fully transparent
    // while the middle is fully opaque.
    for (const QPoint& corner : {QPoint(0, 0), QPoint(image.width() - 1, 0), QPoint(0, image.height() - 1)})
        EXPECT_EQ(image.pixelColor(corner).alpha(), 0);
    EXPECT_EQ(image.pixelColor(image.width() / 2, image.height() / 2).alpha(), 255) << "the box stays opaque";

    QTemporaryDir other;
    ASSERT_TRUE(other.isValid());
    const QString jpeg = other.filePath(QStringLiteral("shot.jpg"));
    answerFileDialog(jpeg);
    tool->save();
    QFile file(jpeg);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // JPEG files start with the bytes FF D8 FF, so the file's content and not just its name is
    // checked. The length is passed so that exactly three bytes are compared.
    EXPECT_TRUE(file.read(3).startsWith(QByteArray("\xFF\xD8\xFF", 3)));
    // Two different folders are used in this test; the proposal must follow the latest one.
    EXPECT_EQ(QDir(QFileInfo(tool->defaultFileName()).path()), QDir(other.path())) << "the next save proposes that folder";
    EXPECT_TRUE(answers.m_texts.isEmpty()) << answers.m_texts.join(QLatin1Char('\n')).toStdString();
    // The second trigger stops the tool before the window is torn down.
    handler->slotScreenshot();
}

TEST_F(MainWindowTest, AnimationPageOverAnAssemblyAndMixLeavingTheDocumentAlone)
{
    SubWindow* sub = openAndSettle(writeBoxAssembly(QStringLiteral("moving.zyn")));
    ASSERT_NE(sub, nullptr);
    ActionHandler* handler = m_window->actionHandler();
    // Taken before the tool starts, so the count after its end can show that the page was removed.
    const int pages = m_window->ribbonBar()->pageCount();
    handler->slotAnimation();
    auto* tool = dynamic_cast<AnimationMaker*>(handler->GetCurrentAction());
    ASSERT_NE(tool, nullptr);
    ASSERT_NE(tool->page(), nullptr);
    ASSERT_NE(tool->animator(), nullptr);
    // The tool's page must not just exist but be the one in front.
    EXPECT_EQ(m_window->ribbonBar()->page(m_window->ribbonBar()->currentPageIndex()), tool->page());
    QStringList buttons;
    for (QAction* action : {tool->stopAction(), tool->playAction(), tool->repeatAction()})
        buttons << action->text();
    EXPECT_EQ(buttons, (QStringList{QStringLiteral("Stop Animation"), QStringLiteral("Play Animation"),
                                    QStringLiteral("Repeat Animation")}));
    // The slider and the animator must agree before the slider is touched, and again after it
    // moves to 8.
    EXPECT_EQ(tool->speedSlider()->value(), 5);
    EXPECT_EQ(tool->animator()->speed(), 5);
    tool->speedSlider()->setValue(8);
    EXPECT_EQ(tool->animator()->speed(), 8);
    EXPECT_EQ(tool->animator()->interval(), 50);
    handler->slotAnimation();
    EXPECT_NE(codeOf(handler->GetCurrentAction()), 0xF000001Du) << "a second trigger stops the tool";
    EXPECT_EQ(m_window->ribbonBar()->pageCount(), pages) << "the page goes with the tool";

    // The mark is cleared first; a change made by the next command would set it again and be seen.
    sub->document()->setModified(false);
    handler->slotMIX();
    QTest::qWait(50);
    EXPECT_FALSE(sub->document()->isModified());
    EXPECT_NE(codeOf(handler->GetCurrentAction()), 0xF000001Eu);
}

// A facade of another class than the main window's, passing every request on to the real one.
class ForwardingFacade : public IEditorDocument
{
public:
    // Keeps a bare pointer without owning it, so the real facade has to live longer than this one.
    explicit ForwardingFacade(IEditorDocument* real) : m_real(real) {}
    GrCompositeObject* findObjectById(unsigned int id) const override { return m_real->findObjectById(id); }
    GrCompositeObject* findObjectByRepId(LYR::NodeKey key) const override { return m_real->findObjectByRepId(key); }
    void deleteSelectedNodes() override { m_real->deleteSelectedNodes(); }
    SelectManager* selectManager() const override { return m_real->selectManager(); }
    AddManager* addManager() const override { return m_real->addManager(); }
    DeleteManager* deleteManager() const override { return m_real->deleteManager(); }
    CursorChanger* cursorChanger() const override { return m_real->cursorChanger(); }
    void setVisible(const std::list<GrObject*>& objects, bool visible) override { m_real->setVisible(objects, visible); }
    void setObjectColor(unsigned int id, const LYR::Color& color) override { m_real->setObjectColor(id, color); }
    GrDocument* getDocument() const override { return m_real->getDocument(); }
    GrGraphicsScene* scene() const override { return m_real->scene(); }
    GrGraphicsView* view() const override { return m_real->view(); }
    bool embeded() const override { return m_real->embeded(); }

private:
    IEditorDocument* m_real;
};

class FixedGetter : public IEditorGetter
{
public:
    // Returns the editor it was given on each request and does not own it.
    explicit FixedGetter(IEditorDocument* editor) : m_editor(editor) {}
    IEditorDocument* editorDocument() override { return m_editor; }

private:
    IEditorDocument* m_editor;
};

TEST_F(MainWindowTest, AnotherFacadeOverAnAssemblyGetsNoAnimatorAndNoPage)
{
    SubWindow* sub = openAndSettle(writeBoxAssembly(QStringLiteral("foreign.zyn")));
    ASSERT_NE(sub, nullptr);
    // Shows that the view does hold an assembly, so the missing animator below is due to the
    // foreign facade and not to the content.
    ASSERT_NE(MtAssemblyAnimator::getRootAssembly(m_window->currentView()), nullptr);
    ForwardingFacade facade(m_window->editorDocument());
    FixedGetter getter(&facade);
    // A second handler next to the window's own, fed by the foreign facade. Locals are destroyed
    // in reverse order, so the handler goes before the getter and facade that it refers to.
    ActionHandler handler(&getter, m_window.data());
    const int pages = m_window->ribbonBar()->pageCount();
    std::unique_ptr<ActionInterfaceEx> tool;
    // Creating the tool must work even though it gets neither an animator nor a page.
    ASSERT_NO_THROW(tool.reset(handler.createTool(static_cast<ActionTypeUse>(static_cast<std::int32_t>(0xF000001Du)))));
    auto* animation = dynamic_cast<AnimationMaker*>(tool.get());
    ASSERT_NE(animation, nullptr);
    EXPECT_EQ(animation->animator(), nullptr);
    EXPECT_EQ(animation->page(), nullptr);
    EXPECT_EQ(m_window->ribbonBar()->pageCount(), pages);
    // Play and Stop have to cope with the missing animator and page, and must leave the ribbon as
    // it was.
    animation->slotPlayAnimation();
    animation->Stop(false);
    EXPECT_EQ(m_window->ribbonBar()->pageCount(), pages);
}

// The dimensions in the document's model, in the order they were added.
std::vector<const MbLinearDimension*> linearDimensions(GrDocument* document)
{
    // Returns an empty list when there is no document, no graphics model or no model. The pointers
    // still belong to the model and hold just as long as its items do.
    std::vector<const MbLinearDimension*> found;
    GrModel* graphics = document ? document->graphicsModel() : nullptr;
    MbModel* model = graphics ? graphics->model() : nullptr;
    if (!model)
        return found;
    for (std::size_t k = 0; k < model->ItemsCount(); ++k) {
        // Dimensions lie in the model wrapped in a space instance, so that is unpacked first; the
        // box assembly and other items are passed over.
        auto* instance = dynamic_cast<MbSpaceInstance*>(model->GetItem(k));
        if (auto* dimension = instance ? dynamic_cast<const MbLinearDimension*>(instance->GetSpaceItem()) : nullptr)
            found.push_back(dimension);
    }
    return found;
}

// Where the view line through a pixel of the view meets the plane y = 0 (the box's front face,
// seen from the front).
MbCartPoint3D onFrontFace(LYR::Viewport& viewport, const QPoint& pixel)
{
    // The plane is parallel to the screen and passes through the origin. With the camera looking
    // along y, that is the plane y = 0; setting y to 0 in the result removes the rounding.
    MbCartPoint3D onPlane;
    viewport.ConvertScreenPointToParallelScreenPlane(MbCartPoint(pixel.x(), pixel.y()), MbCartPoint3D(0, 0, 0), onPlane);
    return MbCartPoint3D(onPlane.x, 0.0, onPlane.z);
}

TEST_F(MainWindowTest, DimensionToolPairsTwoFaceClicksAtTheClickedPoints)
{
    SubWindow* sub = openAndSettle(writeBoxAssembly(QStringLiteral("measured.zyn")));
    ASSERT_NE(sub, nullptr);
    QWidget* viewport = sub->view()->viewport();
    LYR::Viewport* lyrViewport = sub->scene()->GetViewPort();
    ASSERT_NE(lyrViewport, nullptr);
    // The 10 x 20 x 30 box seen from the front, its front face filling the middle of the view.
    lyrViewport->GetCamera()->Init(MbCartPoint3D(5, -200, 15), MbCartPoint3D(5, 0, 15), MbVector3D(0, 0, 1));
    // The camera's direction is fixed first and the zoom fitted to the box afterwards, since the
    // fit depends on the direction.
    lyrViewport->ZoomToFit(MbCube(MbCartPoint3D(0, 0, 0), MbCartPoint3D(10, 20, 30)), 1.2);
    viewport->update();
    // The clicks need the view as it is after the camera change, so the repaint is given time.
    QTest::qWait(200);

    ActionHandler* handler = m_window->actionHandler();
    const QPoint centre = viewport->rect().center();
    // One fortieth of the width to each side of the centre: 20 pixels in a view of 800. That keeps
    // both points on the narrow front face and still clearly apart.
    const QPoint left = centre - QPoint(viewport->width() / 40, 0);
    const QPoint right = centre + QPoint(viewport->width() / 40, 0);
    const QPoint empty(5, viewport->height() - 5);
    auto click = [&](const QPoint& at) {
        // The pointer moves to the place first and the events are let through, so that the tool
        // has followed it there before the button goes down.
        QTest::mouseMove(viewport, at);
        QTest::qWait(60);
        QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, at);
        QTest::qWait(60);
    };
    // Asked again at each use, since the current tool changes when the slot is triggered; null
    // means that another tool or none is current.
    auto tool = [&] { return dynamic_cast<LinearDimension*>(handler->GetCurrentAction()); };

    handler->slotLinearDimension();
    ASSERT_NE(tool(), nullptr);
    click(empty);
    EXPECT_EQ(tool()->pendingPoints(), 0u) << "a click off the box picks no point";
    click(left);
    EXPECT_EQ(tool()->pendingPoints(), 1u);
    click(right);
    std::vector<const MbLinearDimension*> dimensions = linearDimensions(sub->document());
    ASSERT_EQ(dimensions.size(), 1u);
    const MbCartPoint3D p1 = dimensions[0]->GetFirstPoint();
    const MbCartPoint3D p2 = dimensions[0]->GetSecondPoint();
    const MbCartPoint3D expected1 = onFrontFace(*lyrViewport, left);
    const MbCartPoint3D expected2 = onFrontFace(*lyrViewport, right);
    // The stored points must be those under the pointer, computed apart from the tool; a snap to a
    // corner or edge of the face would miss them by far more than 1e-6.
    EXPECT_LT(p1.DistanceToPoint(expected1), 1e-6) << p1.x << ' ' << p1.y << ' ' << p1.z;
    EXPECT_LT(p2.DistanceToPoint(expected2), 1e-6) << p2.x << ' ' << p2.y << ' ' << p2.z;
    // The camera looks at x = 5, z = 15, so the left click lies below 5, the right one above it,
    // and both are about 15 high.
    EXPECT_LT(p1.x, 5.0);
    EXPECT_GT(p2.x, 5.0);
    EXPECT_NEAR(p1.z, 15.0, 0.5);
    // A horizontal segment seen from the front: its line one unit above the second point.
    const MbCartPoint3D line = dimensions[0]->GetPlacement().GetOrigin();
    EXPECT_LT(line.DistanceToPoint(p2 + MbVector3D(0, 0, 1)), 1e-6);

    // A third pick waits for a fourth.
    click(left);
    // The second dimension is not chained to the first: the third click opens a new pair, and the
    // fourth completes it.
    EXPECT_EQ(linearDimensions(sub->document()).size(), 1u);
    click(right);
    EXPECT_EQ(linearDimensions(sub->document()).size(), 2u);

    // An unpaired pick goes with its run.
    click(left);
    // Stops the tool while one point is pending, then starts it again; the new run must begin with
    // none.
    handler->slotLinearDimension();
    EXPECT_EQ(tool(), nullptr);
    handler->slotLinearDimension();
    ASSERT_NE(tool(), nullptr);
    EXPECT_EQ(tool()->pendingPoints(), 0u);
    click(right);
    // Had the old point survived, this click would have completed a third dimension at once. It
    // takes the next click to do that.
    EXPECT_EQ(linearDimensions(sub->document()).size(), 2u) << "a pick never pairs across runs";
    click(left);
    EXPECT_EQ(linearDimensions(sub->document()).size(), 3u);
    handler->slotLinearDimension();
}

// With ZV_SHOT_DIR set, the main window with each contextual page goes there for a look.
TEST_F(MainWindowTest, ContextualPagesPicturedOnRequest)
{
    const QString folder = qEnvironmentVariable("ZV_SHOT_DIR");
    if (folder.isEmpty())
        GTEST_SKIP() << "ZV_SHOT_DIR not set";
    openAndSettle(writeBoxAssembly(QStringLiteral("pages.zyn")));
    m_window->resize(1400, 900);
    ActionHandler* handler = m_window->actionHandler();
    struct Row {
        void (ActionHandler::*slot)();
        const char* name;
    };
    const Row rows[] = {
        {&ActionHandler::slotScreenshot, "main_screenshot"},
        {&ActionHandler::slotLinearDimension, "main_dimension"},
        {&ActionHandler::slotAnimation, "main_animation"},
        {&ActionHandler::slotCrossSection, "main_section"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        (handler->*row.slot)();
        // Gives the page time to be laid out and drawn before the window is grabbed.
        QTest::qWait(300);
        EXPECT_GT(m_window->ribbonBar()->pageCount(), 1) << "a contextual page shows";
        EXPECT_TRUE(m_window->grab().save(folder + QLatin1Char('/') + QLatin1String(row.name) + QStringLiteral(".png")));
        (handler->*row.slot)();
        QTest::qWait(50);
    }
}

// A window built after the switch to Russian shows its ribbon in Russian, and the document's
// groups still find the translated Home page. With ZV_SHOT_DIR set, both pages go there.
TEST_F(MainWindowTest, RibbonTextsComeOutInRussianAfterTheSwitch)
{
    // The language is set for the whole process. The destructor switches it back even when a
    // failed assert leaves the test early, so the tests after this one find English texts again.
    struct EnglishAgain {
        ~EnglishAgain() { Languages::setLanguage(Languages::English); }
    } englishAgain;
    ASSERT_TRUE(Languages::setLanguage(Languages::Russian));
    // The first window was built with English texts, so it is replaced by one built after the
    // switch. TearDown cleans up the new one through the same pointer.
    delete m_window.data();
    m_window = new MainWindow;
    m_window->resize(1400, 900);
    m_window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_window));
    EXPECT_EQ(m_window->statusBar()->currentMessage(), QStringLiteral("Готово"));
    EXPECT_EQ(fileAction(1)->text(), QStringLiteral("&Открыть..."));
    EXPECT_EQ(fileAction(1)->toolTip(), QStringLiteral("Открыть модель"));

    openAndSettle(writeBoxAssembly(QStringLiteral("russian.zyn")));
    Qtitan::RibbonBar* bar = m_window->ribbonBar();
    ASSERT_FALSE(bar->pages().isEmpty());
    EXPECT_EQ(bar->pages().first()->title().toStdString(), "&Главная");
    QStringList groups;
    for (Qtitan::RibbonGroup* group : bar->pages().first()->groups())
        groups << group->title();
    EXPECT_TRUE(groups.contains(QStringLiteral("Файл"))) << groups.join(QLatin1Char('|')).toStdString();
    // This group comes with the document. Finding it on the first page shows that the document's
    // part of the ribbon located that page under its translated title.
    EXPECT_TRUE(groups.contains(QStringLiteral("&Навигация"))) << groups.join(QLatin1Char('|')).toStdString();

    const QString folder = qEnvironmentVariable("ZV_SHOT_DIR");
    QTest::qWait(300);
    if (!folder.isEmpty()) {
        EXPECT_TRUE(m_window->grab().save(folder + QStringLiteral("/main_home_ru.png")));
    }
    ActionHandler* handler = m_window->actionHandler();
    struct Row {
        void (ActionHandler::*slot)();
        const char* page;
        const char* shot;
    };
    // Each slot with the title its page must have in Russian and the name of its picture.
    const Row rows[] = {
        {&ActionHandler::slotScreenshot, "Снимок экрана", "main_screenshot_ru"},
        {&ActionHandler::slotLinearDimension, "Линейный размер", "main_dimension_ru"},
        {&ActionHandler::slotAnimation, "Анимация", "main_animation_ru"},
        {&ActionHandler::slotCrossSection, "Плоскости сечения", "main_section_ru"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.shot);
        (handler->*row.slot)();
        QTest::qWait(300);
        // The title is looked up while the tool runs; the second trigger below takes the page away
        // before the next row.
        EXPECT_TRUE(pageTitles(bar).contains(QString::fromUtf8(row.page)))
            << pageTitles(bar).join(QLatin1Char('|')).toStdString();
        if (!folder.isEmpty()) {
            EXPECT_TRUE(m_window->grab().save(folder + QLatin1Char('/') + QLatin1String(row.shot) + QStringLiteral(".png")));
        }
        (handler->*row.slot)();
        QTest::qWait(50);
    }
}

// With ZV_PREVIEW_MODEL naming a model, prints how long one preview refresh takes in a
// 1600 x 1200 window (a figure for a look, not a limit).
TEST_F(MainWindowTest, PreviewRefreshTimedOnRequest)
{
    const QString file = qEnvironmentVariable("ZV_PREVIEW_MODEL");
    if (file.isEmpty())
        GTEST_SKIP() << "ZV_PREVIEW_MODEL not set";
    m_window->resize(1600, 1200);
    openAndSettle(file);
    ActionHandler* handler = m_window->actionHandler();
    handler->slotScreenshot();
    auto* tool = dynamic_cast<ScreenshotMaker*>(handler->GetCurrentAction());
    ASSERT_NE(tool, nullptr);
    // The tool also refreshes by its own timer; stopping it keeps those refreshes out of the
    // measured ones.
    tool->refreshTimer().stop();
    std::vector<qint64> times;
    for (int k = 0; k < 7; ++k) {
        QElapsedTimer clock;
        clock.start();
        tool->updatePreview();
        times.push_back(clock.nsecsElapsed());
    }
    // Once sorted, the middle one of the seven values, index 3, is the median, which one slow
    // first run does not shift. Dividing nanoseconds by 1e6 gives milliseconds.
    std::sort(times.begin(), times.end());
    std::printf("preview refresh of %s at %dx%d: median %.1f ms (min %.1f, max %.1f)\n",
                qPrintable(QFileInfo(file).fileName()), m_window->width(), m_window->height(),
                times[times.size() / 2] / 1e6, times.front() / 1e6, times.back() / 1e6);
    EXPECT_FALSE(tool->shownImage().isNull());
    handler->slotScreenshot();
}

// The rows of a document's model tree.
int treeRows(SubWindow* sub)
{
    // Tells -1, no scene or no tree found, from 0, a tree without rows. Callers that wait for more
    // than 0 cover both.
    GrGraphicsScene* scene = sub ? sub->scene() : nullptr;
    if (!scene)
        return -1;
    // The tree is an ordinary widget embedded in the graphics scene, so it is found by way of the
    // proxy items that carry such widgets.
    for (QGraphicsItem* item : scene->items())
        if (auto* proxy = dynamic_cast<QGraphicsProxyWidget*>(item))
            if (QWidget* widget = proxy->widget())
                if (auto* tree = widget->findChild<TreeModelView*>()) {
                    int rows = 0;
                    // The iterator visits the items of all levels, also those below a collapsed
                    // parent.
                    for (QTreeWidgetItemIterator it(tree); *it; ++it)
                        ++rows;
                    return rows;
                }
    return -1;
}

TEST_F(MainWindowTest, TwoModelsOpenedAtOnceEachFillTheirTabsTree)
{
    // One triangle in ASCII STL, then the box assembly.
    const QString stl = path(QStringLiteral("one.stl"));
    {
        QFile file(stl);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("solid one\n facet normal 0 0 1\n  outer loop\n   vertex 0 0 0\n   vertex 10 0 0\n"
                   "   vertex 0 10 0\n  endloop\n endfacet\nendsolid one\n");
    }
    const QString box = writeBoxAssembly(QStringLiteral("box.zyn"));
    // Both orders are tried, since the two reads overlap and either file may be the one in the
    // background tab.
    for (const QStringList& order : {QStringList{stl, box}, QStringList{box, stl}}) {
        SCOPED_TRACE(order.join(QLatin1Char(' ')).toStdString());
        // As the command line opens them: one after the other, without waiting.
        for (const QString& file : order)
            m_window->openFile(file);
        ASSERT_TRUE(core_gltest::WaitFor([&] { return !busy()->isBusy() && !m_window->progressBar(); }, 30000));
        const QList<QMdiSubWindow*> subs = m_window->mdiArea()->subWindowList();
        ASSERT_EQ(subs.size(), 2);
        for (QMdiSubWindow* sub : subs) {
            // A tree may be filled only once its tab is in front, so each tab is activated before
            // its rows are awaited.
            m_window->mdiArea()->setActiveSubWindow(sub);
            EXPECT_TRUE(core_gltest::WaitFor([&] { return treeRows(static_cast<SubWindow*>(sub)) > 0; }, 5000))
                << static_cast<SubWindow*>(sub)->curFile.toStdString() << " rows "
                << treeRows(static_cast<SubWindow*>(sub));
        }
        // The second order has to start without windows, or the files would be found already open.
        m_window->mdiArea()->closeAllSubWindows();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

bool sameDirection(const MbVector3D& a, const MbVector3D& b)
{
    // Compares the cosine of the angle, so lengths do not matter. The limit of 1 - 1e-6 allows
    // about 0.08 degrees. A vector of length zero has no direction and gives false, which also
    // avoids the division by zero.
    const double la = std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
    const double lb = std::sqrt(b.x * b.x + b.y * b.y + b.z * b.z);
    return la > 0 && lb > 0 && (a.x * b.x + a.y * b.y + a.z * b.z) / (la * lb) > 1.0 - 1e-6;
}

// Keys go where a user's would: to the widget with the keyboard focus in the main window.
void press(QWidget* window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // Without a focused widget the key goes to the window itself.
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : window;
    QTest::keyClick(target, key, modifiers);
}

TEST_F(MainWindowTest, EveryShortcutOfTheCommandTableWorksWhicheverPageShows)
{
    openAndSettle(writeBoxAssembly(QStringLiteral("keys.zyn")));
    // Qt matches shortcuts against the active window, so the test has to have activation before
    // the first key is sent.
    QApplication::setActiveWindow(m_window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_window));
    Qtitan::RibbonBar* bar = m_window->ribbonBar();
    ASSERT_EQ(pageTitles(bar), (QStringList{QStringLiteral("&Home"), QStringLiteral("&View")}));
    GrGraphicsScene* scene = active()->scene();
    ASSERT_NE(scene, nullptr);
    LYR::Camera& camera = *scene->GetViewPort()->GetCamera();
    ActionFactory* factory = m_window->actionFactory();
    ActionHandler* handler = m_window->actionHandler();
    // Fetches the action of a command by its code, with the same step through a signed number that
    // the enum needs.
    auto command = [&](std::uint32_t code) {
        return factory->request(static_cast<LYR::ActionType>(static_cast<std::int32_t>(code)));
    };

    // The orientations live on "&View"; pressed while "&Home" shows, each turns the camera as
    // its button does.
    struct Row {
        std::uint32_t code;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    };
    const Row orientations[] = {
        {0xF0000008u, Qt::Key_Up, Qt::ControlModifier},
        {0xF0000009u, Qt::Key_Down, Qt::ControlModifier},
        {0xF000000Au, Qt::Key_Left, Qt::ControlModifier},
        {0xF000000Bu, Qt::Key_Right, Qt::ControlModifier},
        {0xF0000006u, Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier},
        {0xF0000007u, Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier},
        {0xF000000Cu, Qt::Key_Space, Qt::ControlModifier},
    };
    for (const Row& row : orientations) {
        SCOPED_TRACE(std::to_string(row.code));
        QAction* action = command(row.code);
        ASSERT_NE(action, nullptr);
        // Modifiers and key are combined into the single number that QKeySequence takes for one
        // key press.
        ASSERT_EQ(action->shortcut(), QKeySequence(int(row.modifiers) | row.key));
        // Where the button takes the camera.
        camera.Init(MbCartPoint3D(100, 70, 40), MbCartPoint3D(0, 0, 0), MbVector3D(0, 0, 1));
        // The button's result is the measure: the command is triggered directly, the direction
        // noted, and the camera put back to the same slanted view.
        action->trigger();
        const MbVector3D wanted = camera.GetForward();
        camera.Init(MbCartPoint3D(100, 70, 40), MbCartPoint3D(0, 0, 0), MbVector3D(0, 0, 1));
        const MbVector3D aside = camera.GetForward();
        // If the command did not turn the camera, the comparison after the key press would pass
        // without the key having done a thing.
        ASSERT_FALSE(sameDirection(wanted, aside));
        bar->setCurrentPageIndex(0);
        // The spy is made after the direct trigger above, so it counts the key press alone. Two
        // signals would mean that the shortcut is registered twice.
        QSignalSpy triggered(action, &QAction::triggered);
        press(m_window, row.key, row.modifiers);
        EXPECT_EQ(triggered.count(), 1) << "once per press";
        EXPECT_TRUE(sameDirection(camera.GetForward(), wanted));
    }

    // Esc, the Select command of "&Home", ends the Pan tool while "&View" shows.
    bar->setCurrentPageIndex(1);
    command(0xF0000013u)->trigger();
    ASSERT_EQ(codeOf(handler->GetCurrentAction()), 0xF0000013u);
    // Attached before the key press; the tool change comes later, through the queue, and is
    // awaited separately.
    QSignalSpy selected(command(0x00000001u), &QAction::triggered);
    press(m_window, Qt::Key_Escape);
    EXPECT_EQ(selected.count(), 1);
    // The handler starts the default tool from its event queue.
    EXPECT_TRUE(core_gltest::WaitFor([&] { return codeOf(handler->GetCurrentAction()) == 0x00000001u; }, 5000))
        << std::hex << codeOf(handler->GetCurrentAction());
    EXPECT_TRUE(command(0x00000001u)->isChecked());

    // Nothing reaches the window while a modal dialog is open.
    {
        camera.Init(MbCartPoint3D(100, 70, 40), MbCartPoint3D(0, 0, 0), MbVector3D(0, 0, 1));
        const MbVector3D before = camera.GetForward();
        QDialog dialog(m_window);
        dialog.setModal(true);
        bool pressed = false;
        // exec() blocks, so the key press is queued beforehand and runs inside the dialog's event
        // loop. accept() then ends that loop and lets the test go on.
        QTimer::singleShot(0, &dialog, [&] {
            QApplication::setActiveWindow(&dialog);
            QTest::keyClick(&dialog, Qt::Key_Up, Qt::ControlModifier);
            pressed = true;
            dialog.accept();
        });
        dialog.exec();
        // Without this, a dialog that closed early would let the camera check pass with no key
        // sent at all.
        ASSERT_TRUE(pressed);
        EXPECT_TRUE(sameDirection(camera.GetForward(), before)) << "the camera did not turn";
        // The dialog took the activation, and the keys that follow need it back on the main
        // window.
        QApplication::setActiveWindow(m_window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_window));
    }

    // A disabled command stays silent.
    QAction* top = command(0xF0000008u);
    // The action is switched off directly and on again below, so that just the shortcut's silence
    // is tested here.
    top->setEnabled(false);
    QSignalSpy silent(top, &QAction::triggered);
    press(m_window, Qt::Key_Up, Qt::ControlModifier);
    EXPECT_EQ(silent.count(), 0);
    top->setEnabled(true);

    // The main window's own keys from the "&View" page: minimise the ribbon, then Exit.
    bar->setCurrentPageIndex(1);
    // The same key toggles: the first press minimises the ribbon and the second restores it.
    press(m_window, Qt::Key_F1, Qt::ControlModifier);
    EXPECT_TRUE(bar->isMinimized());
    press(m_window, Qt::Key_F1, Qt::ControlModifier);
    EXPECT_FALSE(bar->isMinimized());
    // With a modified document, Exit would ask a question instead of closing the window.
    active()->document()->setModified(false);
    press(m_window, Qt::Key_Q, Qt::ControlModifier);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(m_window.isNull()) << "Ctrl+Q closed the window";
}

TEST_F(MainWindowTest, ExitsKeyWorksWithTheFilePopupOpenOrClosed)
{
    QApplication::setActiveWindow(m_window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_window));
    Qtitan::RibbonSystemButton* file = m_window->ribbonBar()->systemButton();
    ASSERT_NE(file, nullptr);
    file->showPopup();
    // The check makes sure that the popup is really open, for it takes the keyboard while it is.
    ASSERT_EQ(QApplication::activePopupWidget(), file->systemPopupBar());
    // The key is sent to the popup itself, where a user's key press would arrive, and must still
    // reach the Exit command.
    QTest::keyClick(file->systemPopupBar(), Qt::Key_Q, Qt::ControlModifier);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(m_window.isNull());
}

} // namespace
