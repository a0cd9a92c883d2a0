// The document sub-window under X (Xvfb in the tests): reads into it, the messages of the result
// codes, saving and Save As, closing with and without a running operation, and the ribbon content.
// Message boxes are answered by the cases and Save As asks the case for its name.
#include "window/gr_subwindow.h"

#include "config_home.h"
#include "gl_fixture.h"

#include "services/gr_actionfactory.h"
#include "services/gr_fileformats.h"
#include "services/gr_messageshower.h"
#include "viewactions/gr_actionhandler.h"
#include "viewdocument/gr_document.h"
#include "viewdocument/gr_model.h"
#include "viewdocument/mb_comment3d.h"
#include "viewdocument/mb_sectionplane.h"
#include "vieweditor/gr_editordocument.h"
#include "vieweditor/gr_selectkey.h"
#include "vieweditor/gr_selectmanager.h"
#include "viewscene/gr_graphicsview.h"
#include "viewscene/gr_scene.h"
#include "window/gr_childmanager.h"

#include "graphics/lyr_cuttingtool.h"

#include "zyn/exchange.h"
#include "zyn/assembly.h"
#include "zyn/mesh.h"
#include "zyn/model.h"
#include "zyn/stream.h"
#include "zyn/solid.h"

#include "occ/solid_impl.h"
#include "zyn_testkit.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QScreen>
#include <QFileInfo>
#include <QMainWindow>
#include <QMdiArea>
#include <QMenu>
#include <QSignalSpy>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTimer>

#include <qtitan/ribbonbar.h>
#include <qtitan/ribboncontrols.h>
#include <qtitan/ribbongroup.h>
#include <qtitan/ribbonpage.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

// A main window that reports the end of long operations, as the viewer's does.
class ReportingMainWindow : public QMainWindow
{
    Q_OBJECT
signals:
    // A sub-window whose close was put off by a running operation tries again on this signal.
    // Nothing in this class emits it: a case does so itself or connects it to the busy manager.
    void signalLongOperation(bool running);
};

namespace {

struct Message {
    std::wstring title;
    std::wstring text;
};

// Gives the same answer to each box and records its title and text. Cases change the answer by
// opening a new block with another object, since the destructor puts the previous handler back.
class Messages
{
public:
    explicit Messages(EMessageButton answer = MB_Ok) : m_answer(answer)
    {
        m_previous = MessageShower::setHandler([this](EMessageType, QWidget*, const std::wstring& title,
                                                      const std::wstring& text, const std::set<EMessageButton>&) {
            m_seen.push_back({title, text});
            return m_answer;
        });
    }
    ~Messages() { MessageShower::setHandler(m_previous); }
    std::vector<Message> m_seen;
    EMessageButton m_answer;

private:
    MessageShower::Handler m_previous;
};

// Save As answers with a name and a chosen filter; an empty name cancels.
struct SaveAnswer {
    SaveAnswer() = default;
    // Assigning a braced name and filter replaces the whole object, so the count, the
    // second-question flag and the start name go back to their initial values. Cases rely on this
    // to count questions from 0 again.
    SaveAnswer(QString name, QString filter) : name(std::move(name)), filter(std::move(filter)) {}
    QString name;
    QString filter;
    int asked = 0;
    bool thenCancel = false; // the second question is cancelled
    QString start;           // the name the last question started with
};

void saveWindowShot(QWidget* widget, const QString& name)
{
    const QByteArray dir = qgetenv("ZV_SCREENSHOT_DIR");
    // Without the variable the picture goes to the temporary folder, so one is taken on each call.
    const QString folder = dir.isEmpty() ? QDir::tempPath() : QString::fromLocal8Bit(dir);
    QDir().mkpath(folder);
    // A window as the X server shows it: the OpenGL views' pixels are not in a widget grab.
    QTest::qWait(100);
    // A child widget has no top-level window to read from the screen, so it is painted by a grab.
    const QPixmap shot = widget->isWindow() ? widget->screen()->grabWindow(widget->winId()) : widget->grab();
    shot.save(QDir(folder).filePath(name));
}

BusyManager* busy()
{
    // One manager serves all sub-windows, so cases usually ask it about the window they work with.
    return ChildManager::instance()->busyManager();
}

QString nativeFilter()
{
    // The filters come as one string joined by double semicolons, and the native format is
    // expected to be the first of them.
    return ZynViewer::ConvertedFormatUtil::GetSaveExtInfo(true).split(QStringLiteral(";;")).first();
}

// Supplies what a document sub-window needs around it: a main window with an MDI area, an action
// handler and factory, a temporary folder and a prepared answer for Save As. Reads and writes go
// on after their call returns, so cases start one with a signal spy in place and then wait in
// settle.
class SubWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(qgetenv("DISPLAY"), QByteArray()) << "gl tests need an X display (run under Xvfb)";
        (void)configHome();
        core_gltest::EnsureSetUp();
        ASSERT_TRUE(m_dir.isValid());
        m_window = std::make_unique<ReportingMainWindow>();
        m_area = new QMdiArea;
        // The read case looks for the tab bar and its tool tip, which exist only in this mode.
        m_area->setViewMode(QMdiArea::TabbedView);
        m_window->setCentralWidget(m_area);
        m_window->resize(800, 600);
        m_handler = std::make_unique<ActionHandler>(nullptr, nullptr);
        m_factory = std::make_unique<ActionFactory>(nullptr, m_handler.get(), m_window.get());
        m_window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_window.get()));
        // The provider is shared by all sub-windows and captures this fixture, so TearDown removes
        // it before the fixture goes.
        SubWindow::setSaveNameProvider([this](QWidget*, const QString&, const QString& start, const QString&,
                                              QString* selected) {
            ++m_save.asked;
            m_save.start = start;
            *selected = m_save.filter;
            // An empty name cancels. With thenCancel set the first question gets the name and
            // later ones get nothing, which ends the asking after a refused format.
            return m_save.thenCancel && m_save.asked > 1 ? QString() : m_save.name;
        });
    }
    void TearDown() override
    {
        SubWindow::setSaveNameProvider({});
        for (QMdiSubWindow* sub : m_area->subWindowList()) {
            // A case that ended early may leave a window still reading or writing, so each gets up
            // to 30 seconds to become free. Clearing the modified mark afterwards keeps the close
            // from asking whether to save.
            core_gltest::WaitFor([&] { return !busy()->isWindowBusy(sub); }, 30000);
            if (auto* doc = static_cast<SubWindow*>(sub)->document())
                doc->setModified(false);
        }
        // The windows go while the handler and the factory still exist, because they hold actions
        // made by those two.
        m_window.reset();
        QTest::qWait(20);
    }

    SubWindow* open()
    {
        auto* sub = new SubWindow(nullptr, m_factory.get());
        // A closed window is deleted, so its pointer must not be used after a successful close.
        // The closing cases watch for this with a QPointer.
        sub->setAttribute(Qt::WA_DeleteOnClose);
        // In its top-level window before the view makes its context.
        m_area->addSubWindow(sub);
        // The pointer type spells out the signature, which selects the form of request that takes
        // an object as well as a code.
        QAction* (ActionFactory::*request)(LYR::ActionType, QObject*) const = &ActionFactory::request;
        ActionFactory* factory = m_factory.get();
        ActionHandler* handler = m_handler.get();
        // Everything is captured by value, so the function still works when it is called after
        // this method has returned.
        sub->setWidget(createTemplate(sub, [factory, handler, request](LYR::ActionType code) {
            return (factory->*request)(code, handler);
        }));
        sub->show();
        return sub;
    }

    // Waits until the window is free and has reported the end of its operation.
    static bool settle(SubWindow* sub, QSignalSpy& finished)
    {
        // Both conditions are needed: a window is also free before its operation starts, and the
        // signal alone does not say that the manager has released the window. The spy has to be
        // new or cleared before the operation, or an older signal ends the wait at once.
        return core_gltest::WaitFor([&] { return finished.count() > 0 && !busy()->isWindowBusy(sub); }, 30000);
    }

public:
    QString path(const QString& name) const { return m_dir.path() + QLatin1Char('/') + name; }

    QString writeModel(const QString& name, VERSION version = 0)
    {
        // One instance of an empty mesh is the whole model: enough for a part that can be selected
        // and deleted, and quick to write.
        SPtr<MbModel> model(new MbModel());
        auto* mesh = new MbMesh();
        model->AddItem(*new MbInstance(*mesh, MbPlacement3D()));
        // The default version holds for the whole process and decides how the export writes. It is
        // put back after the export, or the files that follow would carry the other version too.
        const VersionContainer saved = VersionContainer::GetDefaultVersion();
        if (version)
            VersionContainer::SetDefaultVersion(VersionContainer(version));
        // An expectation and not an assertion, so the default version is restored even when the
        // export fails.
        EXPECT_EQ(zyn::ExportIntoFile(*model, path(name).toStdWString()), cnv_Success);
        VersionContainer::SetDefaultVersion(saved);
        return path(name);
    }
    // A box in a file of the name's format.
    QString writeBoxModel(const QString& name)
    {
        SPtr<MbModel> model(new MbModel());
        model->AddItem(*new MbInstance(*zyn::detail::MakeSolid(zyn::testkit::MakeBox()), MbPlacement3D()));
        // The extension alone selects the format, so the same box serves as a native file and as a
        // STEP file.
        EXPECT_EQ(zyn::ExportIntoFile(*model, path(name).toStdWString()), cnv_Success);
        return path(name);
    }
    // A binary STL of a wavy sheet: `side` x `side` squares of two facets each.
    QString writeSheetStl(const QString& name, int side)
    {
        // A binary STL has an 80-byte header, a 4-byte count and 50 bytes for each facet. A side
        // of 1000 gives 2 x 1000 x 1000 = 2,000,000 facets and 100,000,084 bytes.
        const std::uint32_t facets = 2u * std::uint32_t(side) * std::uint32_t(side);
        // Filled with zeros, which are left standing in the header and in the last two bytes of
        // each facet.
        QByteArray bytes(84 + 50 * int(facets), '\0');
        std::memcpy(bytes.data() + 80, &facets, 4);
        char* out = bytes.data() + 84;
        auto corner = [side](int i, int j, float* p) {
            p[0] = float(i);
            p[1] = float(j);
            // The height of the waves grows with the sheet: up to 50 for a side of 1000 and 20 for
            // a side of 400.
            p[2] = float(side) / 20.0f * std::sin(float(i) * 0.02f) * std::cos(float(j) * 0.03f);
        };
        // Writes 48 bytes, a normal and three corners of 12 bytes each, but moves on by 50 to skip
        // the attribute bytes. The normal is a constant and is not computed from the corners.
        auto facet = [&out](const float* a, const float* b, const float* c) {
            const float normal[3] = {0.0f, 0.0f, 1.0f};
            std::memcpy(out, normal, 12);
            std::memcpy(out + 12, a, 12);
            std::memcpy(out + 24, b, 12);
            std::memcpy(out + 36, c, 12);
            out += 50;
        };
        for (int i = 0; i < side; ++i)
            for (int j = 0; j < side; ++j) {
                // Each square is cut along the diagonal from a to c, and both facets run round it
                // in the same direction. The far corners use i + 1 and j + 1, so the points go
                // from 0 up to and including the side.
                float a[3], b[3], c[3], d[3];
                corner(i, j, a);
                corner(i + 1, j, b);
                corner(i + 1, j + 1, c);
                corner(i, j + 1, d);
                facet(a, b, c);
                facet(a, c, d);
            }
        return writeBytes(name, bytes);
    }
    QString writeBytes(const QString& name, const QByteArray& bytes)
    {
        QFile file(path(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        // The file is closed when this function returns, so the caller can read it at once.
        return path(name);
    }

protected:
    // Removes the folder with everything in it when the fixture ends, so all files of a case
    // belong under it.
    QTemporaryDir m_dir;
    std::unique_ptr<ReportingMainWindow> m_window;
    QMdiArea* m_area = nullptr;
    std::unique_ptr<ActionHandler> m_handler;
    std::unique_ptr<ActionFactory> m_factory;
    SaveAnswer m_save;
};

TEST_F(SubWindowTest, EachWindowAsksForItsCommandsAndOwnsTheThreeUncachedOnes)
{
    SubWindow* a = open();
    SubWindow* b = open();
    ASSERT_EQ(a->commandActions().size(), 29);
    for (const quint32 code : a->commandActions().keys()) {
        SCOPED_TRACE(code);
        ASSERT_NE(a->commandActions().value(code), nullptr);
        // These three codes must give each window an action of its own, and the others must give
        // both windows the same one. Comparing with this flag checks both directions.
        const bool own = code == 0xF0000018 || code == 0xF0000019 || code == 0xF000001A;
        EXPECT_EQ(a->commandActions().value(code) != b->commandActions().value(code), own);
    }
    // The Qt cast finds an interface only if the class declares it to the meta-object, so this
    // checks the declaration as well as the address.
    EXPECT_EQ(qobject_cast<SubWindowInterface*>(a), static_cast<SubWindowInterface*>(a));
}

struct ReadRow {
    const char* name;
    bool memory;
    bool add;
    QString title;
    bool modified;
    // Also decides whether the current file and the tab's tool tip are checked against the path,
    // since a document read from memory has neither.
    bool untitled;
};

TEST_F(SubWindowTest, ReadsSetTitleToolTipAndModifiedAndEndFree)
{
    const QString file = writeModel(QStringLiteral("one.zyn"));
    const QString second = writeModel(QStringLiteral("two.zyn"));
    QFile source(file);
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    // The same content as the file, so the row that reads from memory differs only in where the
    // bytes come from.
    const QByteArray bytes = source.readAll();
    const ReadRow rows[] = {
        {"open", false, false, QStringLiteral("one.zyn"), false, false},
        {"open then add", false, true, QStringLiteral("one.zyn"), true, false},
        {"memory", true, false, QString(), false, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Messages messages;
        SubWindow* sub = open();
        QStringList order;
        QObject::connect(sub, &SubWindow::signalStartRWOperation, [&](const QString&, bool) { order << "start"; });
        QObject::connect(sub, &SubWindow::signalFinishRWOperation, [&](const QString&, bool) { order << "finish"; });
        // In place before the read starts, since settle counts the signals seen by this spy.
        QSignalSpy finished(sub, &SubWindow::signalFinishRWOperation);
        if (row.memory) {
            sub->loadFromMemory(bytes, ZynViewer::MEF_Native);
        } else {
            sub->load({file}, false);
        }
        // The call returns while the read is still going on, and the window must already count as
        // busy then.
        EXPECT_TRUE(busy()->isWindowBusy(sub));
        ASSERT_TRUE(settle(sub, finished));
        if (row.add) {
            // Dropped so that settle waits for the second read and is not satisfied by the first.
            // Adding keeps the first file's name as the title but marks the document as modified.
            finished.clear();
            sub->load({second}, true);
            ASSERT_TRUE(settle(sub, finished));
        }
        EXPECT_EQ(sub->windowTitle(), row.title);
        EXPECT_EQ(sub->document()->isModified(), row.modified);
        EXPECT_EQ(sub->untitled(), row.untitled);
        // The canonical path is compared, because the temporary folder may itself be reached
        // through a link.
        EXPECT_EQ(sub->curFile, row.untitled ? QString() : QFileInfo(file).canonicalFilePath());
        if (!row.untitled) {
            auto* tabs = m_area->findChild<QTabBar*>();
            ASSERT_NE(tabs, nullptr);
            EXPECT_EQ(tabs->tabToolTip(tabs->currentIndex()), QFileInfo(file).canonicalFilePath());
        }
        // The row that adds a file gives start, finish, start, finish, so only the two ends are
        // the same for all rows.
        EXPECT_EQ(order.first(), QStringLiteral("start"));
        EXPECT_EQ(order.last(), QStringLiteral("finish"));
        EXPECT_FALSE(busy()->isBusy());
        // Checked before the close, because closing a modified document asks a question of its
        // own.
        EXPECT_TRUE(messages.m_seen.empty());
        sub->close();
    }
}

struct CodeRow {
    const char* name;
    // Gets the fixture as an argument because these functions capture nothing. They reach its
    // writing helpers from outside, which is why those stand in a public section.
    std::function<QString(SubWindowTest&)> make;
    const wchar_t* text; // null: no message
};

TEST_F(SubWindowTest, ResultCodesGiveOneMessageAndAUsableWindow)
{
    const CodeRow rows[] = {
        {"unknown format", [](SubWindowTest& t) { return t.writeBytes("junk.zyn", QByteArray(200, 'x')); },
         L"The file(%1) has unknown format."},
        // A native file that cannot be read at all is a read error with its cause, not a format.
        {"missing file", [](SubWindowTest& t) { return t.path("missing.zyn"); }, L"Error reading file %1.\nNo such file."},
        {"newer version", [](SubWindowTest& t) { return t.writeModel("newer.zyn", GetCurrentMathFileVersion() + 1); },
         L"The file(%1) was created in a later version."},
        {"unsupported format", [](SubWindowTest& t) { return t.writeBytes("part.sat", QByteArray("700 0 1 0\n")); },
         L"Error reading file %1.\nThis format is not supported here."},
        {"empty name", [](SubWindowTest&) { return QString(); }, L"Error reading file %1."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Messages messages;
        SubWindow* sub = open();
        QSignalSpy finished(sub, &SubWindow::signalFinishRWOperation);
        const QString name = row.make(*this);
        sub->load({name}, false);
        ASSERT_TRUE(settle(sub, finished));
        // Exactly one: a failed read must neither pass in silence nor report the same cause twice.
        ASSERT_EQ(messages.m_seen.size(), 1u);
        EXPECT_EQ(messages.m_seen[0].title, ZynViewer::GetProductName().toStdWString());
        // The name is filled in as it was given to load and not made canonical. For the empty name
        // the text becomes "Error reading file ."
        EXPECT_EQ(messages.m_seen[0].text, QString::fromWCharArray(row.text).arg(name).toStdWString());
        // Usable: a good file reads into the same window afterwards.
        finished.clear();
        sub->load({writeModel("good.zyn")}, false);
        ASSERT_TRUE(settle(sub, finished));
        // Still the one message from the failed read, so the good read added none.
        EXPECT_EQ(messages.m_seen.size(), 1u);
        EXPECT_EQ(sub->windowTitle(), QStringLiteral("good.zyn"));
        sub->close();
    }
}


// The format a written file holds, from its first bytes.
QString formatOfBytes(const QString& file)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return QStringLiteral("missing");
    // Enough for the opening words of the text formats and for column 73 of the first line, which
    // the IGES test needs.
    const QByteArray head = in.read(400);
    if (head.startsWith("ZYN\x1a"))
        return QStringLiteral("native");
    if (head.startsWith("ISO-10303-21"))
        return QStringLiteral("STEP");
    if (head.startsWith("#VRML"))
        return QStringLiteral("VRML");
    // An STL either begins with the word solid or has a size of 84 + 50 n: two facets give 184
    // bytes, and 184 - 84 divides by 50. The size of an IGES file can fit that by chance, so its
    // mark in column 73 is ruled out before the answer.
    if (head.startsWith("solid") || in.size() >= 84)
        if (head.startsWith("solid") || (in.size() - 84) % 50 == 0)
            if (!(head.size() > 72 && head.at(72) == 'S'))
                return QStringLiteral("STL");
    // IGES lines carry their section letter in column 73, index 72 here, and a file starts with
    // the section S.
    if (head.size() > 72 && head.at(72) == 'S')
        return QStringLiteral("IGES");
    return QStringLiteral("unknown");
}

QString filterOf(const char* format)
{
    for (const QString& entry : ZynViewer::ConvertedFormatUtil::GetSaveExtInfo(true).split(QStringLiteral(";;")))
        if (entry.startsWith(QLatin1String(format)))
            return entry;
    // An assertion cannot be used in a function that returns a value, so the failure is recorded
    // and the case goes on with an empty filter.
    ADD_FAILURE() << "no save filter for " << format;
    return QString();
}

// A typed name that ends in a writable format's extension is written in that format under that
// name; only a name without a known extension takes the chosen filter's extension.
TEST_F(SubWindowTest, SaveAsWritesTheFormatOfTheTypedExtension)
{
    struct Row {
        const char* typed;
        const char* filter;
        const char* written;
        const char* format;
    };
    // A typed extension beats the filter: lr2.STP is STEP although STL is chosen, and its spelling
    // is kept. In c.zyn.bak only the last part counts, and as bak is not known the filter's
    // extension is added. The same turns k.v2 into k.v2.step.
    const Row rows[] = {
        {"a", "Zyn", "a.zyn", "native"},
        {"b.ZYN", "Zyn", "b.ZYN", "native"},
        {"c.zyn.bak", "Zyn", "c.zyn.bak.zyn", "native"},
        {"lr.step", "Zyn", "lr.step", "STEP"},
        {"lr2.STP", "STL", "lr2.STP", "STEP"},
        {"d", "STEP", "d.step", "STEP"},
        {"e", "IGES", "e.iges", "IGES"},
        {"f", "STL", "f.stl", "STL"},
        {"g", "VRML", "g.wrl", "VRML"},
        {"h.stl", "IGES", "h.stl", "STL"},
        {"i.wrl", "Zyn", "i.wrl", "VRML"},
        {"j.igs", "STEP", "j.igs", "IGES"},
        {"k.v2", "STEP", "k.v2.step", "STEP"},
    };
    Messages messages;
    SubWindow* sub = open();
    QSignalSpy finished(sub, &SubWindow::signalFinishRWOperation);
    sub->load({writeBoxModel(QStringLiteral("box.zyn"))}, false);
    ASSERT_TRUE(settle(sub, finished));
    for (const auto& row : rows) {
        SCOPED_TRACE(row.typed);
        finished.clear();
        m_save = {path(QString::fromLatin1(row.typed)), filterOf(row.filter)};
        // True says that the write has begun. Its result comes with the finish signal, whose first
        // argument is the name that was written.
        ASSERT_TRUE(sub->saveAs());
        EXPECT_EQ(m_save.asked, 1);
        ASSERT_TRUE(settle(sub, finished));
        const QString written = path(QString::fromLatin1(row.written));
        EXPECT_EQ(finished.at(0).at(0).toString(), written);
        EXPECT_EQ(formatOfBytes(written), QString::fromLatin1(row.format));
        // The folder holds box.zyn and one file for each row so far. The difference of the
        // addresses is the row's index, so the first row expects 1 + 0 + 1 = 2 files. A leftover
        // temporary file or a second name would show here.
        EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files).size(), 1 + int(&row - rows) + 1) << "no other file";
    }
    EXPECT_TRUE(messages.m_seen.empty());

    // A format that cannot be written here is refused and asked again; cancelling writes nothing.
    const int files = QDir(m_dir.path()).entryList(QDir::Files).size();
    m_save = {path(QStringLiteral("k.sat")), filterOf("STEP")};
    // Set after the assignment above, which would have cleared it.
    m_save.thenCancel = true;
    EXPECT_FALSE(sub->saveAs());
    // Asked once for the refused name and once more after the message, and that second question
    // was cancelled.
    EXPECT_EQ(m_save.asked, 2);
    ASSERT_EQ(messages.m_seen.size(), 1u);
    EXPECT_EQ(messages.m_seen[0].text, L"This format is not available for writing");
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files).size(), files);
    EXPECT_FALSE(busy()->isWindowBusy(sub));
}

// Only the native format keeps 3D comments and section planes: every other one asks first, with
// the counts; No goes to Save As, Cancel writes nothing, Yes writes the model alone.
TEST_F(SubWindowTest, SavingAFormatThatDropsCommentsAndPlanesAsksFirst)
{
    SubWindow* sub = open();
    QSignalSpy finished(sub, &SubWindow::signalFinishRWOperation);
    // The window's own file is STEP, so a plain Save already concerns a format that drops comments
    // and planes.
    const QString origin = writeBoxModel(QStringLiteral("origin.step"));
    ASSERT_EQ(formatOfBytes(origin), QStringLiteral("STEP"));
    {
        Messages none;
        sub->load({origin}, false);
        ASSERT_TRUE(settle(sub, finished));
    }
    // One comment and one section plane, as the tools add them.
    SPtr<MbModel> model(sub->document()->graphicsModel()->model());
    ASSERT_TRUE(model);
    model->AddItem(*new MbComment3D());
    model->AddAttribute(new MbSectionPlane());
    // The two were added straight to the model, so the mark is set by hand.
    sub->document()->setModified(true);
    // The counts quoted in the question below are these, so they have to be right before the loop
    // starts.
    const GrDocument::NativeOnlyContent content = sub->document()->nativeOnlyContent();
    ASSERT_EQ(content.comments, 1);
    ASSERT_EQ(content.sectionPlanes, 1);
    auto bytesOf = [](const QString& file) {
        QFile in(file);
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    };
    // Kept to show that a cancelled save leaves the file as it was. Each round ends by writing
    // that file again, so this copy is renewed there.
    QByteArray originBytes = bytesOf(origin);
    ASSERT_FALSE(originBytes.isEmpty());

    // Cancel and No answer a plain Save, which goes to the STEP origin in each round. The format
    // of the round itself matters for the last part, where the answer is Yes.
    for (const char* foreign : {"STEP", "IGES", "STL", "VRML"}) {
        SCOPED_TRACE(foreign);
        // Cancel: nothing written, still modified.
        {
            Messages cancel(MB_Cancel);
            EXPECT_FALSE(sub->save());
            ASSERT_EQ(cancel.m_seen.size(), 1u);
            const QString text = QString::fromStdWString(cancel.m_seen[0].text);
            EXPECT_TRUE(text.contains(QStringLiteral("3D comments that will not be saved: 1"))) << qPrintable(text);
            EXPECT_TRUE(text.contains(QStringLiteral("Section planes that will not be saved: 1"))) << qPrintable(text);
            EXPECT_TRUE(sub->document()->isModified());
            EXPECT_FALSE(busy()->isWindowBusy(sub));
            EXPECT_EQ(bytesOf(origin), originBytes) << "the file is untouched";
        }
        // No: Save As is offered instead; cancelling it writes nothing either.
        {
            Messages no(MB_No);
            // The empty name cancels Save As, and the new object counts its questions from 0.
            m_save = {QString(), filterOf(foreign)};
            EXPECT_FALSE(sub->save());
            EXPECT_EQ(m_save.asked, 1) << "Save As was offered";
            // The suggested name keeps the folder and the base name but takes the native
            // extension, the one that would keep everything.
            EXPECT_EQ(m_save.start, path(QStringLiteral("origin.zyn"))) << "starting at the native format";
            EXPECT_TRUE(sub->document()->isModified());
        }
        // Yes: written without them.
        {
            Messages yes(MB_Yes);
            finished.clear();
            const QString target = path(QStringLiteral("out")) + ZynViewer::ConvertedFormatUtil::ExtensionOfFilter(filterOf(foreign));
            m_save = {target, filterOf(foreign)};
            ASSERT_TRUE(sub->saveAs());
            ASSERT_TRUE(settle(sub, finished));
            EXPECT_EQ(yes.m_seen.size(), 1u);
            EXPECT_EQ(formatOfBytes(target), QString::fromLatin1(foreign));
            SPtr<MbModel> reread(new MbModel());
            // Read back from disk into a new model, so the checks look at what the file holds. The
            // open document keeps its comment and plane, and therefore the next round asks again.
            ASSERT_EQ(zyn::ImportFromFile(*reread, target.toStdWString()), cnv_Success);
            EXPECT_GE(reread->ItemsCount(), 1u) << "the model is there";
            std::vector<MbAttribute*> planes;
            reread->GetAttributes(planes, MbSectionPlane::kType, MbSectionPlane::kFamily);
            EXPECT_TRUE(planes.empty());
            for (std::size_t i = 0; i < reread->ItemsCount(); ++i)
                EXPECT_EQ(dynamic_cast<MbComment3D*>(reread->GetItem(i)), nullptr);
        }
        // Back to the STEP origin's name for the next row's Save.
        finished.clear();
        {
            Messages yes(MB_Yes);
            // A good write gives the window that file's name, so without this step the next
            // round's Save would go to the file just written. Saving also clears the modified
            // mark, which is set again below.
            m_save = {origin, filterOf("STEP")};
            ASSERT_TRUE(sub->saveAs());
            ASSERT_TRUE(settle(sub, finished));
            originBytes = bytesOf(origin);
            sub->document()->setModified(true);
        }
    }

    // The native format keeps both and asks nothing.
    Messages none;
    finished.clear();
    m_save = {path(QStringLiteral("kept")), nativeFilter()};
    ASSERT_TRUE(sub->saveAs());
    ASSERT_TRUE(settle(sub, finished));
    EXPECT_TRUE(none.m_seen.empty());
    EXPECT_FALSE(sub->document()->isModified());
    SPtr<MbModel> reread(new MbModel());
    ASSERT_EQ(zyn::ImportFromFile(*reread, path(QStringLiteral("kept.zyn")).toStdWString()), cnv_Success);
    std::vector<MbAttribute*> planes;
    reread->GetAttributes(planes, MbSectionPlane::kType, MbSectionPlane::kFamily);
    EXPECT_EQ(planes.size(), 1u);
    int comments = 0;
    // Counts the comments that were read back, since the model holds them among its other items.
    for (std::size_t i = 0; i < reread->ItemsCount(); ++i)
        comments += dynamic_cast<MbComment3D*>(reread->GetItem(i)) ? 1 : 0;
    EXPECT_EQ(comments, 1);
}

TEST_F(SubWindowTest, AFailedWriteKeepsTheNameAndTheModifiedMark)
{
    Messages messages;
    SubWindow* sub = open();
    QSignalSpy finished(sub, &SubWindow::signalFinishRWOperation);
    const QString file = writeModel(QStringLiteral("kept.zyn"));
    sub->load({file}, false);
    ASSERT_TRUE(settle(sub, finished));
    sub->document()->setModified(true);

    // The folder does not exist, so the write has to fail after it was started.
    const QString missing = path(QStringLiteral("no/such/folder/x.zyn"));
    m_save = {missing, nativeFilter()};
    finished.clear();
    // Still true, as the return value only tells that a write was started. The failure arrives
    // later as a message.
    ASSERT_TRUE(sub->saveAs());
    ASSERT_TRUE(settle(sub, finished));
    ASSERT_EQ(messages.m_seen.size(), 1u);
    EXPECT_EQ(messages.m_seen[0].text, QStringLiteral("Cannot write file %1.").arg(missing).toStdWString());
    // The window takes a new name only after a good write, so a later Save still goes to the file
    // that exists.
    EXPECT_EQ(sub->curFile, QFileInfo(file).canonicalFilePath());
    EXPECT_EQ(sub->windowTitle(), QStringLiteral("kept.zyn"));
    EXPECT_TRUE(sub->document()->isModified());

    // A good write takes the name and clears the mark.
    finished.clear();
    m_save = {path(QStringLiteral("saved")), nativeFilter()};
    ASSERT_TRUE(sub->saveAs());
    ASSERT_TRUE(settle(sub, finished));
    EXPECT_EQ(sub->windowTitle(), QStringLiteral("saved.zyn"));
    EXPECT_FALSE(sub->document()->isModified());
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("saved.zyn"))));
}

TEST_F(SubWindowTest, SaveOfANameThatDoesNotExistYetWritesIt)
{
    Messages messages;
    SubWindow* sub = open();
    QSignalSpy finished(sub, &SubWindow::signalFinishRWOperation);
    sub->load({writeModel(QStringLiteral("origin.zyn"))}, false);
    ASSERT_TRUE(settle(sub, finished));
    finished.clear();
    // A first Save As gives the window a name of its own, which the rest of the case takes away on
    // disk.
    m_save = {path(QStringLiteral("fresh")), nativeFilter()};
    ASSERT_TRUE(sub->saveAs());
    ASSERT_TRUE(settle(sub, finished));
    ASSERT_FALSE(sub->curFile.isEmpty());
    // Removed behind the window's back: Save still writes under the same name.
    ASSERT_TRUE(QFile::remove(path(QStringLiteral("fresh.zyn"))));
    sub->document()->setModified(true);
    finished.clear();
    // Only the counter is reset. The prepared answer stays, so a question that should not come
    // would be answered and then counted.
    m_save.asked = 0;
    ASSERT_TRUE(sub->save());
    ASSERT_TRUE(settle(sub, finished));
    EXPECT_EQ(m_save.asked, 0);
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("fresh.zyn"))));
    EXPECT_TRUE(messages.m_seen.empty());
}

TEST_F(SubWindowTest, SaveAtCloseStaysOpenUntilTheWriteEnds)
{
    // A document read from a folder of its own, so that the folder can go.
    ASSERT_TRUE(QDir(m_dir.path()).mkpath(QStringLiteral("folder")));
    const QString origin = writeModel(QStringLiteral("folder/origin.zyn"));
    // Opens a window, reads the origin and marks it as modified, so that closing asks. Its spy
    // ends with the function, and each part sets up its own for what follows.
    const auto openRead = [&] {
        SubWindow* sub = open();
        QSignalSpy read(sub, &SubWindow::signalFinishRWOperation);
        sub->load({origin}, false);
        EXPECT_TRUE(settle(sub, read));
        sub->document()->setModified(true);
        return sub;
    };
    // Success: closes once written.
    {
        Messages messages(MB_Save);
        SubWindow* sub = openRead();
        QPointer<SubWindow> alive(sub);
        QSignalSpy closed(sub, &SubWindow::signalCloseSubWindow);
        // With the file gone, its presence later can only come from the write that the close
        // started.
        ASSERT_TRUE(QFile::remove(origin));
        // False although the answer was Save: the window cannot go while it is being written. It
        // closes by itself once the write has succeeded.
        EXPECT_FALSE(sub->close());
        EXPECT_TRUE(alive);
        EXPECT_TRUE(busy()->isWindowBusy(sub));
        ASSERT_TRUE(core_gltest::WaitFor([&] { return closed.count() == 1; }, 30000));
        EXPECT_TRUE(QFileInfo::exists(origin));
        EXPECT_EQ(messages.m_seen.size(), 1u) << "only the question";
        EXPECT_FALSE(busy()->isBusy());
    }
    // Failure: stays open and modified with the message.
    {
        Messages messages(MB_Save);
        // The first part wrote the origin again, so it can be read a second time here.
        SubWindow* sub = openRead();
        QPointer<SubWindow> alive(sub);
        QSignalSpy finished(sub, &SubWindow::signalFinishRWOperation);
        QSignalSpy closed(sub, &SubWindow::signalCloseSubWindow);
        // Without its folder the file cannot be written, so the save that the close starts must
        // fail.
        ASSERT_TRUE(QDir(m_dir.path() + QStringLiteral("/folder")).removeRecursively());
        EXPECT_FALSE(sub->close());
        ASSERT_TRUE(settle(sub, finished));
        // Some more turns of the event loop, in which a close that was wrongly left waiting would
        // show.
        QTest::qWait(20);
        ASSERT_TRUE(alive);
        EXPECT_EQ(closed.count(), 0);
        EXPECT_TRUE(sub->document()->isModified());
        // First the question and then the write error, and no second question.
        ASSERT_EQ(messages.m_seen.size(), 2u);
        EXPECT_EQ(messages.m_seen[1].text, QStringLiteral("Cannot write file %1.").arg(sub->curFile).toStdWString());
    }
}

TEST_F(SubWindowTest, CloseQuestionCancelAndDiscard)
{
    const QString file = writeModel(QStringLiteral("q.zyn"));
    for (const EMessageButton answer : {MB_Cancel, MB_Discard}) {
        SCOPED_TRACE(answer);
        Messages messages(answer);
        SubWindow* sub = open();
        QSignalSpy finished(sub, &SubWindow::signalFinishRWOperation);
        sub->load({file}, false);
        ASSERT_TRUE(settle(sub, finished));
        sub->document()->setModified(true);
        // Created after the read, so only what the close itself reports is counted.
        QSignalSpy recent(sub, &SubWindow::signalUpdateRecentList);
        QPointer<SubWindow> alive(sub);
        const bool closedNow = sub->close();
        ASSERT_EQ(messages.m_seen.size(), 1u);
        EXPECT_EQ(messages.m_seen[0].text, L"The document has been modified.\nDo you want to save your changes?");
        EXPECT_EQ(closedNow, answer == MB_Discard);
        // The recent list is updated when the window really closes and not when the question is
        // cancelled.
        EXPECT_EQ(recent.count(), answer == MB_Discard ? 1 : 0);
        if (answer == MB_Cancel) {
            ASSERT_TRUE(alive);
            sub->document()->setModified(false);
        }
    }
}

// The longest times the GUI thread went without turning its loop, while it lives: apart those
// in which a widget painted (a frame of a big model takes long on a software renderer, whatever
// was built) and the others.
class StallWatch : public QObject
{
public:
    // The timer should fire about every 5 ms. Work that holds the thread for 300 ms delays the
    // next timeout, which then measures a gap of about 300 ms. A stall is therefore noted only by
    // the timeout after it, and the loop has to turn once more before the results are read.
    StallWatch()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const qint64 gap = m_clock.restart();
            // The flag covers just the gap that ends here. One paint in it moves the whole gap to
            // the painting side, and the flag is cleared for the next one.
            qint64& longest = m_painted ? m_longestPainting : m_longest;
            longest = std::max(longest, gap);
            m_painted = false;
        });
        // A filter on the application sees the events of all its widgets, so a paint in any of
        // them is noticed. The destructor removes it again.
        qApp->installEventFilter(this);
        m_clock.start();
        m_timer.start();
    }
    ~StallWatch() override { qApp->removeEventFilter(this); }
    qint64 longestMs() const { return m_longest; }
    qint64 longestPaintingMs() const { return m_longestPainting; }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint || event->type() == QEvent::UpdateRequest)
            m_painted = true;
        return false;
    }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_longest = 0;
    qint64 m_longestPainting = 0;
    bool m_painted = false;
};

// Two million triangles; ThreadSanitizer runs every step of a read and build many times slower, so
// there a sixth of them (the waits of the fixture would end first).
#if defined(__SANITIZE_THREAD__)
constexpr int kSheetSide = 400;
#else
// Two facets for each square make 2 x 1000 x 1000 = 2,000,000, against 2 x 400 x 400 = 320,000 for
// the smaller side.
constexpr int kSheetSide = 1000;
#endif

// Two million triangles: the GUI thread keeps answering while they are read and built.
TEST_F(SubWindowTest, AReadOfMillionsOfTrianglesNeverStallsTheWindow)
{
    Messages messages;
    const QString file = writeSheetStl(QStringLiteral("sheet.stl"), kSheetSide);
    SubWindow* sub = open();
    // The window is up and has had time to paint before the watch begins, so its first appearance
    // is not counted as a stall of the read.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sub));
    QTest::qWait(50);
    QSignalSpy finished(sub, &SubWindow::signalFinishRWOperation);
    // Started right before the load, so the part that runs inside the call itself is measured too.
    StallWatch watch;
    sub->load({file}, false);
    ASSERT_TRUE(settle(sub, finished));
    QTest::qWait(300); // the first frames of the model
    // Generous (and more so under a sanitizer, which slows every step several times): the
    // figure itself is the benchmark's.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    constexpr qint64 kBoundMs = 2000;
#else
    constexpr qint64 kBoundMs = 500;
#endif
    // Only gaps without a paint are held to the bound. The others depend on the renderer and are
    // just printed.
    EXPECT_LT(watch.longestMs(), kBoundMs);
    std::printf("longest stall of the GUI thread: %lld ms, %lld ms with a frame drawn\n",
                static_cast<long long>(watch.longestMs()), static_cast<long long>(watch.longestPaintingMs()));
    EXPECT_TRUE(messages.m_seen.empty());
    EXPECT_FALSE(sub->document()->isEmpty());
    saveWindowShot(m_window.get(), QStringLiteral("subwindow_sheet_stl.png"));
    sub->close();
}

// Each row names a signal that marks the start of its phase and connects the close to it, so the
// close falls into that phase however fast the machine is.
struct PhaseRow {
    const char* name;
    // Connects the close to the start of its phase.
    std::function<void(SubWindow*, const std::function<void()>&)> when;
};

// A close during any phase of a read ends that phase's work at once and the window then goes.
TEST_F(SubWindowTest, ClosingInEachPhaseOfAReadEndsIt)
{
    const QString file = writeSheetStl(QStringLiteral("sheet.stl"), kSheetSide);
    // The whole read and build, for scale.
    qint64 wholeMs = 0;
    {
        SubWindow* sub = open();
        QSignalSpy finished(sub, &SubWindow::signalFinishRWOperation);
        QElapsedTimer whole;
        whole.start();
        sub->load({file}, false);
        // Includes the build, since the window counts as free only when everything is done. Half
        // of this time is the measure for the closes below.
        ASSERT_TRUE(settle(sub, finished));
        wholeMs = whole.elapsed();
        sub->close();
    }
    const PhaseRow rows[] = {
        {"read",
         [](SubWindow* sub, const std::function<void()>& close) {
             // Queued, so the close runs from the event loop and not in the middle of the call
             // that emitted the signal. With the window as context the connection also ends with
             // the window.
             QObject::connect(sub, &SubWindow::signalStartRWOperation, sub, close, Qt::QueuedConnection);
         }},
        {"build",
         [](SubWindow* sub, const std::function<void()>& close) {
             QObject::connect(sub->document(), &GrDocument::rebuildAllReps, sub, close, Qt::QueuedConnection);
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Messages messages;
        SubWindow* sub = open();
        // Turns null when the window is deleted, which is what this case waits for. The plain
        // pointer must not be used after that.
        QPointer<SubWindow> alive(sub);
        // The main window reports the end of long operations.
        const QMetaObject::Connection report = QObject::connect(
            busy(), &BusyManager::signalAllWindowsFree, m_window.get(),
            [this] { emit m_window->signalLongOperation(false); }, Qt::QueuedConnection);
        // The signal may come more than once. Only the first one closes the window and starts the
        // clock.
        bool closing = false;
        QElapsedTimer sinceClose;
        row.when(sub, [&] {
            if (closing)
                return;
            closing = true;
            sinceClose.start();
            sub->close();
        });
        sub->load({file}, false);
        // The wait ends when the window is deleted and not when the read reports its end, since
        // the retried close and the deletion belong to the time measured.
        ASSERT_TRUE(core_gltest::WaitFor([&] { return !alive; }, 30000));
        EXPECT_TRUE(closing);
        // Generous, so that the case stays stable on a loaded machine: well short of the whole read and build.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
        constexpr qint64 kFloorMs = 3000;
#else
        constexpr qint64 kFloorMs = 1000;
#endif
        // The larger of the two limits counts. A whole read of 6000 ms allows 3000 ms, while one
        // of 1200 ms would allow only 600 and gets the floor of 1000 in an ordinary build.
        EXPECT_LT(sinceClose.elapsed(), std::max<qint64>(kFloorMs, wholeMs / 2))
            << "the whole read: " << wholeMs << " ms";
        EXPECT_TRUE(messages.m_seen.empty());
        // The manager and the main window outlive the row, so a connection left behind would send
        // each later report twice.
        QObject::disconnect(report);
    }
}

TEST_F(SubWindowTest, ClosingDuringAReadCancelsAndRetriesOnceOnTheMainWindowsReport)
{
    Messages messages;
    QStringList files;
    // Forty files in one request keep the read going long enough for the two closes that follow at
    // once.
    for (int k = 0; k < 40; ++k)
        files << writeModel(QStringLiteral("slow%1.zyn").arg(k));
    SubWindow* sub = open();
    QPointer<SubWindow> alive(sub);
    QSignalSpy closed(sub, &SubWindow::signalCloseSubWindow);
    sub->load(files, false);
    // A busy window refuses to go: it cancels its read and leaves the close to be retried later.
    EXPECT_FALSE(sub->close());
    EXPECT_FALSE(sub->close()) << "a second attempt adds no second retry";
    ASSERT_TRUE(alive);
    ASSERT_TRUE(core_gltest::WaitFor([&] { return !busy()->isWindowBusy(sub); }, 30000));
    ASSERT_TRUE(alive) << "waits for the main window's report";
    // The fixture's window reports nothing on its own, so the case plays that part. Only now may
    // the close that was put off go through.
    emit m_window->signalLongOperation(false);
    QCoreApplication::processEvents();
    EXPECT_EQ(closed.count(), 1);
    // A second report must find nothing left to retry, so the count of closes stays at 1.
    emit m_window->signalLongOperation(false);
    // Deferred deletions are not sure to run in a plain pass over the events, so they are sent
    // explicitly before the pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(alive);
    EXPECT_EQ(closed.count(), 1);
    EXPECT_TRUE(messages.m_seen.empty());
}

TEST_F(SubWindowTest, DeleteKeyDeletesTheSelectionOfTheFocusedDocumentOnly)
{
    const QString file = writeModel(QStringLiteral("parts.zyn"));
    std::vector<SubWindow*> windows;
    // Both windows read the same file and each has its one part selected, so a key that reached
    // the wrong document would show in the counts.
    for (int k = 0; k < 2; ++k) {
        SubWindow* sub = open();
        windows.push_back(sub);
        QSignalSpy finished(sub, &SubWindow::signalFinishRWOperation);
        sub->load({file}, false);
        ASSERT_TRUE(settle(sub, finished));
        auto* part = dynamic_cast<GrCompositeObject*>(sub->document()->graphicsModel()->firstChild());
        ASSERT_NE(part, nullptr);
        sub->view()->editorDocument()->selectManager()->select(SelectKey(part->repId()), false);
    }
    m_area->setActiveSubWindow(windows[0]);
    windows[0]->view()->setFocus();
    // Focus comes from the X server some time after it was asked for, and a key sent earlier would
    // not test the focused view.
    ASSERT_TRUE(core_gltest::WaitFor([&] { return windows[0]->view()->hasFocus(); }));
    QTest::keyClick(windows[0]->view(), Qt::Key_Delete);
    EXPECT_EQ(windows[0]->document()->graphicsModel()->childCount(), 0);
    EXPECT_EQ(windows[1]->document()->graphicsModel()->childCount(), 1);
    saveWindowShot(m_window.get(), QStringLiteral("subwindow_two_documents.png"));
}

QStringList groupTitles(Qtitan::RibbonPage* page)
{
    QStringList titles;
    // The groups' order is kept, so the comparisons check the order as well.
    for (Qtitan::RibbonGroup* group : page->groups())
        titles << group->title();
    return titles;
}

TEST_F(SubWindowTest, RibbonFillsOnlyWithAHomePage)
{
    SubWindow* sub = open();
    Qtitan::RibbonBar bar;
    // A bar that has pages but no home page is left alone, so its count stays at 1.
    bar.addPage(QStringLiteral("Other"));
    sub->createRibbonPages(&bar);
    EXPECT_EQ(bar.pages().size(), 1);

    bar.clearPages();
    Qtitan::RibbonPage* home = bar.addPage(QStringLiteral("&Home"));
    sub->createRibbonPages(&bar);
    // The home page is filled in place and a second page is added behind it.
    ASSERT_EQ(bar.pages().size(), 2);
    EXPECT_EQ(groupTitles(home), (QStringList{"&Navigation", "Tools", "Animation", "Comment"}))
        << "no plug-in manager: no plug-in group";
    Qtitan::RibbonPage* viewPage = bar.pages().at(1);
    EXPECT_EQ(viewPage->title(), QStringLiteral("&View"));
    EXPECT_EQ(groupTitles(viewPage), (QStringList{"&Orientation", "&Rendering Mode"}));

    Qtitan::RibbonGroup* navigation = home->groups().at(0);
    // Pairs of an action code and the expected image size. The same size has to hold for the
    // large, medium and small form of the group, so the images do not change as the ribbon
    // narrows.
    const std::pair<quint32, int> sizes[] = {{0x00000001, 1}, {0xF0000005, 1}, {0xF0000013, 2}, {0xF0000015, 2}};
    for (const auto& [code, size] : sizes) {
        SCOPED_TRACE(code);
        // Looked up by the window's own action, which also shows that the ribbon uses the actions
        // from commandActions and no copies.
        Qtitan::RibbonControl* control = navigation->controlByAction(sub->commandActions().value(code));
        ASSERT_NE(control, nullptr);
        for (const auto group : {Qtitan::RibbonControlSizeDefinition::GroupLarge,
                                 Qtitan::RibbonControlSizeDefinition::GroupMedium,
                                 Qtitan::RibbonControlSizeDefinition::GroupSmall})
            EXPECT_EQ(control->sizeDefinition(group)->imageSize(), size);
    }
    EXPECT_TRUE(sub->commandActions().value(0xF0000022)->isCheckable());

    // A refill replaces the previous fill's menus.
    bar.clearPages();
    bar.addPage(QStringLiteral("&Home"));
    sub->createRibbonPages(&bar);
    bar.resize(1000, 150);
    bar.show();
    QTest::qWait(50);
    saveWindowShot(&bar, QStringLiteral("subwindow_ribbon_home.png"));
    bar.setCurrentPageIndex(1);
    QTest::qWait(50);
    saveWindowShot(&bar, QStringLiteral("subwindow_ribbon_view.png"));
    int orbitActions = 0;
    // Only direct children of the window are looked at. The home page has been filled twice by
    // now, so an action left over from the first fill would make the count 2.
    for (QAction* made : sub->findChildren<QAction*>(QString(), Qt::FindDirectChildrenOnly))
        orbitActions += made->text() == QStringLiteral("Continuous Orbit");
    EXPECT_EQ(orbitActions, 1);
    sub->activate(); // no main window's access point: no information panel, no failure
}

TEST_F(SubWindowTest, SectionModeReachesOnlyTheActiveWindow)
{
    SubWindow* a = open();
    SubWindow* b = open();
    for (SubWindow* sub : {a, b}) {
        // The bar lives for one round only. The actions belong elsewhere and can still be
        // triggered after it is gone.
        Qtitan::RibbonBar bar;
        bar.addPage(QStringLiteral("&Home"));
        sub->createRibbonPages(&bar);
    }
    b->deactivate();
    a->activate();
    // This code is not one of the three that each window owns, so both windows share the action.
    // Which of them reacts depends on activation alone.
    QAction* section = a->commandActions().value(0xF0000022);
    section->trigger();
    EXPECT_TRUE(a->scene()->getCuttingTool().IsEnabled());
    EXPECT_FALSE(b->scene()->getCuttingTool().IsEnabled());

    a->deactivate();
    b->activate();
    // The check state belongs to the shared action and stays on when the active window changes.
    // This trigger switches it off for b, which was off already, and a keeps its section mode
    // because it is inactive. The next trigger switches it on and reaches b.
    section->trigger(); // unchecked now
    EXPECT_TRUE(a->scene()->getCuttingTool().IsEnabled());
    EXPECT_FALSE(b->scene()->getCuttingTool().IsEnabled());
    section->trigger();
    EXPECT_TRUE(b->scene()->getCuttingTool().IsEnabled());
}

} // namespace

#include "subwindow_gl_test.moc"
