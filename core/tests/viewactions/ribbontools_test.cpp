// The main window's ribbon tools over a test host and an editor without a view: the factory's
// table, the screenshot tool's controls, sizes, files and messages, the dimension tool's line
// placement and selection filter, MIX, and the animation tool without an assembly.

#include "file_dialog_answer.h"
#include "stub_editor.h"

#include "viewactions/gr_actionhandler.h"
#include "viewactions/gr_actionmix.h"
#include "viewactions/gr_animationmaker.h"
#include "viewactions/gr_lineardimension.h"
#include "viewactions/gr_screenshotmaker.h"

#include "services/gr_mainwindowinterface.h"
#include "services/gr_messageshower.h"
#include "vieweditor/gr_ieditordocument.h"
#include "vieweditor/gr_selectmanager.h"

#include <qtitan/ribbonbar.h>
#include <qtitan/ribbongallery.h>
#include <qtitan/ribbonpage.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QToolButton>
#include <QMessageBox>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using core_test::answerFileDialog;

namespace ribbon_tools_test {

// A main window as the tools see it: a widget with a ribbon.
class TestHost : public QWidget, public MainWindowInterface
{
public:
    // Hands out the editor that the fixture sets, while currentView() stays null. Tools that need
    // a view therefore meet the case without one.
    IEditorDocument* editorDocument() override { return editor; }
    GrGraphicsView* currentView() override { return nullptr; }
    QString currentFileName() override { return fileName; }
    Qtitan::RibbonPage* addPage(const QString& title, bool makeCurrent) override
    {
        Qtitan::RibbonPage* page = bar.addPage(title);
        if (makeCurrent)
            bar.setCurrentPageIndex(bar.pageCount() - 1);
        return page;
    }
    void removePage(Qtitan::RibbonPage* page) override
    {
        // Counted before the null check, so a test can see that a tool without a page still asked
        // for its removal.
        ++removals;
        if (page)
            bar.removePage(page);
    }
    void readSettings() override {}
    void openFile(const QString&) override {}
    void createDocument() override {}
    void show() override {}

    // A child of this widget and a member as well. Members are destroyed before the QWidget base,
    // so the bar leaves its parent first and isn't deleted twice.
    Qtitan::RibbonBar bar{this};
    IEditorDocument* editor = nullptr;
    QString fileName;
    int removals = 0;
};

// One message that would have been shown to the user, kept so that tests can check its kind and
// wording.
struct Message {
    EMessageType type;
    std::wstring title;
    std::wstring text;
};

// Gives the tools a host and an editor without a view, and collects their messages for the tests
// to read.
class RibbonToolsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        host.editor = &editor;
        // Takes the place of the message box: the message is recorded and answered with Ok, so no
        // modal window holds up the test.
        MessageShower::setMessageHandler([this](EMessageType type, QWidget*, const std::wstring& title,
                                                const std::wstring& text, const std::set<EMessageButton>&) {
            messages.push_back({type, title, text});
            return MB_Ok;
        });
    }
    // The handler captures this fixture, so it has to be taken out before the fixture is
    // destroyed.
    void TearDown() override { MessageShower::setMessageHandler({}); }

    core_test::StubEditor editor;
    TestHost host;
    std::vector<Message> messages;
};

// ---- Factory ----------------------------------------------------------------------------------

class TestHandler : public ActionHandler
{
public:
    using ActionHandler::ActionHandler;
    using ActionHandler::CreateAction;
};

TEST_F(RibbonToolsTest, FactoryMakesItsFourToolsAndNothingElse)
{
    // The same object serves as parent widget and as host interface. TestHandler is used because
    // it makes CreateAction() public.
    TestHandler handler(&host, &host);
    // A predicate for each code, since the expectation may be a class, a null result or just the
    // absence of certain classes.
    struct Row {
        std::uint32_t code;
        std::function<bool(ActionInterfaceEx*)> isExpected;
    };
    const Row rows[] = {
        {0xF000001C, [](ActionInterfaceEx* t) { return dynamic_cast<ScreenshotMaker*>(t) != nullptr; }},
        {0xF000001D, [](ActionInterfaceEx* t) { return dynamic_cast<AnimationMaker*>(t) != nullptr; }},
        {0xF000001E, [](ActionInterfaceEx* t) { return dynamic_cast<ActionMIX*>(t) != nullptr; }},
        {0xF0000023, [](ActionInterfaceEx* t) { return dynamic_cast<LinearDimension*>(t) != nullptr; }},
        // The section planes tool is the base's to make, never this handler's.
        {0xF0000021, [](ActionInterfaceEx* t) { return !dynamic_cast<ScreenshotMaker*>(t) &&
                                                        !dynamic_cast<LinearDimension*>(t); }},
        {0xF000001B, [](ActionInterfaceEx* t) { return t == nullptr; }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.code);
        // The codes have their top bit set, so the cast goes through a signed 32-bit value:
        // 0xF000001C becomes -268435428. The check of GetTypeAction() converts back to unsigned
        // before comparing.
        std::unique_ptr<ActionInterfaceEx> tool(
            handler.CreateAction(static_cast<ActionTypeUse>(static_cast<std::int32_t>(row.code))));
        EXPECT_TRUE(row.isExpected(tool.get()));
        // The section planes code is left out because its row says just what the result must not
        // be.
        if (tool && row.code != 0xF0000021) {
            EXPECT_EQ(static_cast<std::uint32_t>(tool->GetTypeAction()), row.code);
        }
        // Stop() gives the ribbon page back and has to run before the pointer deletes the tool at
        // the end of the round.
        if (auto* base = dynamic_cast<ActionBase*>(tool.get()))
            base->Stop(false);
    }
    EXPECT_EQ(host.bar.pageCount(), 0) << "every page went with its tool";
}

TEST_F(RibbonToolsTest, WithoutAViewTheSlotsStartNothing)
{
    ActionHandler handler(&host, &host);
    // The slots are called by name, so a renamed one makes invokeMethod() return false and fails
    // the test.
    for (const char* slot : {"slotScreenshot", "slotAnimation", "slotMIX", "slotCrossSection",
                             "slotCrossSectionMode", "slotLinearDimension"}) {
        SCOPED_TRACE(slot);
        ASSERT_TRUE(QMetaObject::invokeMethod(&handler, slot));
    }
    EXPECT_EQ(host.bar.pageCount(), 0);
}

// ---- Screenshot -----------------------------------------------------------------------------

TEST_F(RibbonToolsTest, ANewScreenshotToolShows800By600AndTheDefaultBackground)
{
    // A folder and two dots in the name show that the path is dropped and that everything from the
    // first dot goes, not just the last suffix.
    host.fileName = QStringLiteral("/models/linkrods.step.bak");
    ScreenshotMaker tool(&editor, &host);
    ASSERT_NE(tool.page(), nullptr);
    EXPECT_EQ(tool.page()->contextTitle(), QStringLiteral("Image Maker"));
    EXPECT_EQ(host.bar.currentPageIndex(), host.bar.pageCount() - 1) << "the page is made current";
    EXPECT_EQ(tool.sizeList()->currentText(), QStringLiteral("800 x 600"));
    EXPECT_EQ(tool.sizeList()->count(), 11);
    // Measured with the list's own font, so the check holds whatever font the platform supplies.
    const int widest = tool.sizeList()->fontMetrics().horizontalAdvance(QStringLiteral("1600 x 1200"));
    // Laid out at its hint within its limits: wide enough for the entry and the arrow.
    const QComboBox* list = tool.sizeList();
    EXPECT_GT(list->sizeHint().width(), widest);
    // Applies the minimum and then the maximum size to the hint, as a layout would. A maximum
    // below the hint would make the result narrower and fail.
    EXPECT_EQ(list->sizeHint().expandedTo(list->minimumSize()).boundedTo(list->maximumSize()).width(),
              list->sizeHint().width())
        << "nothing holds the list narrower than its entries";
    EXPECT_EQ(tool.widthBox()->value(), 800);
    EXPECT_EQ(tool.heightBox()->value(), 600);
    EXPECT_TRUE(tool.backgroundButton(ScreenshotMaker::Default)->isChecked());
    EXPECT_FALSE(tool.colorAction()->isEnabled());
    EXPECT_FALSE(tool.imageAction()->isEnabled());
    EXPECT_EQ(tool.baseName(), QStringLiteral("linkrods")) << "the name up to its first dot";
    EXPECT_EQ(tool.maxSide(), 2000) << "no view: no framebuffer limit to ask";
    // The boxes' limit has to follow maxSide(), or a size could be typed that the tool doesn't
    // allow.
    EXPECT_EQ(tool.widthBox()->maximum(), 2000);
    EXPECT_TRUE(tool.refreshTimer().isActive());
    EXPECT_EQ(tool.refreshTimer().interval(), 1000);
    // Nothing has been saved yet, so the proposal falls back to the home folder, and the suffix is
    // png whatever the model's file was called.
    EXPECT_EQ(tool.defaultFileName(), QDir::homePath() + QDir::separator() + QStringLiteral("linkrods.png"));

    host.fileName.clear();
    // Constructed while the first tool is still alive, so the ribbon holds two pages and each
    // Stop() must remove its own.
    ScreenshotMaker unnamed(&editor, &host);
    EXPECT_EQ(unnamed.baseName(), QStringLiteral("Screenshot"));
    unnamed.Stop(false);
    tool.Stop(false);
    EXPECT_EQ(host.bar.pageCount(), 0);
    // A timer left running would go on asking a stopped tool for previews.
    EXPECT_FALSE(tool.refreshTimer().isActive());
}

TEST_F(RibbonToolsTest, TypedSizesSelectTheirEntryOrRandomWithoutReapplying)
{
    ScreenshotMaker tool(&editor, &host);
    struct Row {
        int width;
        int height;
        QString entry;
    };
    // The boxes are set one after the other, so sizes in between occur. After 1000 x 500, typing
    // 1024 gives 1024 x 500, which is still Random; typing 768 then finds the entry. In the last
    // row the width alone breaks the match with 320 x 240.
    const Row rows[] = {
        {1000, 500, QStringLiteral("Random")},
        {1024, 768, QStringLiteral("1024 x 768")},
        {320, 240, QStringLiteral("320 x 240")},
        {333, 240, QStringLiteral("Random")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.entry.toStdString());
        tool.widthBox()->setValue(row.width);
        tool.heightBox()->setValue(row.height);
        EXPECT_EQ(tool.sizeList()->currentText(), row.entry);
        // Selecting an entry in the list normally sets the boxes. Here the typed size has to
        // survive, so the list's update must not feed back into them.
        EXPECT_EQ(tool.imageSize(), QSize(row.width, row.height)) << "the list's entry is never re-applied";
        EXPECT_EQ(tool.widthBox()->value(), row.width);
    }
    // Picking from the list sets both boxes.
    tool.sizeList()->setCurrentIndex(10);
    // Index 10 is the last of the eleven entries. In this direction the list does drive the size.
    EXPECT_EQ(tool.imageSize(), QSize(1600, 1200));
    EXPECT_EQ(tool.heightBox()->value(), 1200);
    tool.Stop(false);
}

TEST_F(RibbonToolsTest, MaxSideFollowsTheRenderbufferLimitCappedAt4000)
{
    struct Row {
        bool framebuffers;
        int limit;
        int expected;
    };
    // With framebuffers the limit counts up to 4000, so 16384 gives 4000 and 3000 stays 3000.
    // Without them the result is 2000 however large the limit, and a reported limit of 0 is
    // treated the same way.
    const Row rows[] = {{true, 16384, 4000}, {true, 3000, 3000}, {true, 4000, 4000},
                        {false, 16384, 2000}, {true, 0, 2000}};
    for (const Row& row : rows)
        EXPECT_EQ(screenshotMaxSide(row.framebuffers, row.limit), row.expected) << row.framebuffers << " " << row.limit;
}

TEST_F(RibbonToolsTest, AGalleryColourIsChosenWithoutChangingTheMode)
{
    ScreenshotMaker tool(&editor, &host);
    Qtitan::GalleryItemFontColor red(QColor(255, 0, 0));
    // The slot is called directly with an item, as the gallery would on a click. It stores the
    // colour but leaves the kind of background alone.
    tool.backgroundColor(&red);
    EXPECT_EQ(tool.chosenColor(), QColor(255, 0, 0));
    EXPECT_EQ(tool.backgroundKind(), ScreenshotMaker::Default);
    // A default QColor is invalid, which stands for an entry without a colour; the null pointer
    // below stands for no entry at all.
    Qtitan::GalleryItemFontColor none{QColor()};
    tool.backgroundColor(&none);
    tool.backgroundColor(nullptr);
    EXPECT_EQ(tool.chosenColor(), QColor(255, 0, 0)) << "an item without a colour changes nothing";
    // The button, not the gallery, switches the mode, and it enables the colour control while the
    // image control stays disabled.
    tool.backgroundButton(ScreenshotMaker::Color)->setChecked(true);
    EXPECT_EQ(tool.backgroundKind(), ScreenshotMaker::Color);
    EXPECT_TRUE(tool.colorAction()->isEnabled());
    EXPECT_FALSE(tool.imageAction()->isEnabled());
    tool.Stop(false);
}

TEST_F(RibbonToolsTest, WritingAnImageReplacesTheFileOnlyWhenTheWholePictureIsWritten)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QImage picture(32, 16, QImage::Format_ARGB32);
    picture.fill(QColor(255, 255, 255, 0));
    // The last field has two uses: for a written file it holds the leading bytes of the format,
    // for a refused one the complete old contents.
    struct Row {
        const char* name;
        bool written;
        QByteArray signature;
    };
    // The format follows from the suffix, in upper or lower case. An unknown suffix and a missing
    // one are both refused.
    const Row rows[] = {
        {"shot.png", true, QByteArray("\x89PNG", 4)},
        {"shot.JPG", true, QByteArray("\xFF\xD8\xFF", 3)},
        {"shot.bmp", true, QByteArray("BM")},
        {"shot.xyz", false, QByteArray("old contents")},
        {"shot", false, QByteArray("old contents")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QString path = folder.filePath(QString::fromLatin1(row.name));
        {
            // The block closes the file, so the old contents are on disk before writeImage() opens
            // the same path.
            QFile old(path);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write("old contents");
        }
        EXPECT_EQ(ScreenshotMaker::writeImage(picture, path), row.written);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // A written file is checked by its start, because the rest depends on the encoder. A
        // refused one must match in full, so a truncated file would fail too.
        if (row.written)
            EXPECT_TRUE(bytes.startsWith(row.signature));
        else
            EXPECT_EQ(bytes, row.signature) << "the old file stays whole";
    }
    // A null image is refused although the suffix is valid, and no empty file may be left behind.
    EXPECT_FALSE(ScreenshotMaker::writeImage(QImage(), folder.filePath(QStringLiteral("none.png"))));
    EXPECT_FALSE(QFile::exists(folder.filePath(QStringLiteral("none.png"))));
}

TEST_F(RibbonToolsTest, APngIsWrittenCompressedWithItsPixelsKept)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // A view's picture: a plain background with a model in the middle.
    QImage picture(800, 600, QImage::Format_RGB32);
    picture.fill(QColor(108, 108, 108));
    // Fills a block of 300 x 200 pixels with changing colours, so the size check below isn't met
    // by a plain area alone. The raw pixels would take 1,440,000 bytes, against the 204,800
    // allowed.
    for (int y = 200; y < 400; ++y)
        for (int x = 250; x < 550; ++x)
            picture.setPixel(x, y, qRgb(x % 256, y % 256, 90));
    const QString path = folder.filePath(QStringLiteral("shot.png"));
    ASSERT_TRUE(ScreenshotMaker::writeImage(picture, path));
    // Stored raw it would take 800 x 600 x 3 bytes and more.
    EXPECT_LT(QFileInfo(path).size(), 200 * 1024);
    // Comparing QImages also compares their formats, and the reader may choose another one, so the
    // loaded picture is converted first.
    EXPECT_EQ(QImage(path).convertToFormat(QImage::Format_RGB32), picture);
}

TEST_F(RibbonToolsTest, AFailedSaveWarnsAndACancelledOneDoesNothing)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // (Replacing an existing file under an unknown suffix is the writer's case above.)
    const QString path = folder.filePath(QStringLiteral("shot.unknown"));
    ScreenshotMaker tool(&editor, &host);
    // The answer has to be in place before save() opens its dialog. An empty path stands for a
    // cancelled dialog.
    answerFileDialog(QString());
    tool.save();
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(tool.lastDirectory().isEmpty()) << "a cancelled dialog changes nothing";

    // The dialog accepts this path, and the failure comes later, in the writer, which has no
    // format for the suffix.
    answerFileDialog(path);
    tool.save();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].type, MT_Warning);
    EXPECT_NE(messages[0].text.find(L"shot.unknown"), std::wstring::npos) << "names the file: " << QString::fromStdWString(messages[0].text).toStdString();
    EXPECT_FALSE(QFile::exists(path));
    // The folder is remembered although the write failed. Comparing as QDir ignores differences
    // such as a trailing separator.
    EXPECT_EQ(QDir(tool.lastDirectory()), QDir(folder.path()));
    EXPECT_TRUE(tool.defaultFileName().startsWith(tool.lastDirectory())) << "the next save proposes that folder";
    tool.Stop(false);
}

TEST_F(RibbonToolsTest, AnUnreadableBackgroundPictureIsReportedAndChangesNothing)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString broken = folder.filePath(QStringLiteral("broken.png"));
    {
        // The block closes the file so that its contents can be read back. The suffix promises a
        // picture, so the failure has to come from decoding the contents.
        QFile file(broken);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not a picture");
    }
    ScreenshotMaker tool(&editor, &host);
    answerFileDialog(broken);
    tool.openImage();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].type, MT_Critical);
    EXPECT_EQ(messages[0].title, L"Backround Image");
    // The path is taken over after the picture has loaded, so a failure leaves both the path and
    // the kind of background as they were.
    EXPECT_TRUE(tool.backgroundImagePath().isEmpty());
    EXPECT_EQ(tool.backgroundKind(), ScreenshotMaker::Default);

    // The same tool then gets a readable picture, which shows that the earlier failure doesn't
    // stick.
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    const QString good = folder.filePath(QStringLiteral("good.png"));
    ASSERT_TRUE(picture.save(good));
    answerFileDialog(good);
    tool.openImage();
    EXPECT_EQ(tool.backgroundImagePath(), good);
    // openImage() sets the kind directly. The checked button can therefore differ from
    // backgroundKind(), so neither may be derived from the other.
    EXPECT_EQ(tool.backgroundKind(), ScreenshotMaker::Image);
    EXPECT_TRUE(tool.backgroundButton(ScreenshotMaker::Default)->isChecked()) << "the buttons are not changed";
    tool.Stop(false);
}

TEST_F(RibbonToolsTest, WithoutAHostThereIsNoPageAndNoDialog)
{
    // With no host there is no page and none of its controls, so the three calls below have to
    // return without touching them.
    ScreenshotMaker tool(&editor, nullptr);
    EXPECT_EQ(tool.page(), nullptr);
    tool.save();
    tool.openImage();
    tool.updatePreview();
    tool.Stop(false);
    EXPECT_TRUE(messages.empty());
}

// ---- Linear dimension ------------------------------------------------------------------------

TEST(DimensionLineTest, TheLineLiesOneUnitAcrossTheSegmentOnTheUpSide)
{
    // Looking along +Y with Z up, a segment along +X has the cross product (1, 0, 0) x (0, 1, 0) =
    // (0, 0, 1). Drawn the other way it gives (0, 0, -1), which has to be turned round to stay on
    // the up side.
    const MbVector3D frontForward(0.0, 1.0, 0.0); // the front view looks along +Y, Z up
    const MbVector3D up(0.0, 0.0, 1.0);
    struct Row {
        const char* name;
        MbCartPoint3D p1;
        MbCartPoint3D p2;
        MbCartPoint3D expected;
    };
    // The expected point is the second point plus one unit. In the last two rows no perpendicular
    // can be formed, because the segment is parallel to the view or has no length, and the up
    // direction is used instead: (2, 2, 2) gives (2, 2, 3).
    const Row rows[] = {
        {"horizontal, left to right", {0, 0, 0}, {10, 0, 0}, {10, 0, 1}},
        {"horizontal, right to left", {10, 0, 0}, {0, 0, 0}, {0, 0, 1}},
        {"along the view", {0, 0, 0}, {0, 5, 0}, {0, 5, 1}},
        {"the same point twice", {2, 2, 2}, {2, 2, 2}, {2, 2, 3}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const MbCartPoint3D p3 = dimensionLinePoint(row.p1, row.p2, frontForward, up);
        // Normalising a zero vector would give NaN, so this stops with a clear failure before the
        // coordinates are compared.
        ASSERT_TRUE(std::isfinite(p3.x) && std::isfinite(p3.y) && std::isfinite(p3.z));
        EXPECT_NEAR(p3.x, row.expected.x, 1e-9);
        EXPECT_NEAR(p3.y, row.expected.y, 1e-9);
        EXPECT_NEAR(p3.z, row.expected.z, 1e-9);
    }
}

TEST_F(RibbonToolsTest, TheDimensionToolNarrowsTheFilterOnlyWhileItRuns)
{
    SelectManager selection;
    selection.setEditorDocument(&editor);
    editor.selection = &selection;
    // Starts from a mode other than the one the tool sets, so both the narrowing and the restoring
    // can be seen.
    selection.settings().filter().mode = SelectFilter::ObjectsOnly;
    // The second run starts from what the first left behind, so a filter or page that wasn't given
    // back would show up here.
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        LinearDimension tool(&editor, &host);
        ASSERT_NE(tool.page(), nullptr);
        EXPECT_EQ(tool.page()->contextTitle(), QStringLiteral("Dimension"));
        tool.Start(0);
        // Narrowed by now so that the user can pick the points to measure on primitives rather
        // than on whole objects.
        EXPECT_EQ(selection.settings().filter().mode, std::uint32_t(SelectFilter::PrimitivesOnly));
        // The text buttons and the offset change nothing and are there to be clicked.
        for (QAction* action : tool.verticalGroup()->actions())
            action->trigger();
        tool.offsetBox()->setValue(3.0);
        tool.onChangeSelection(); // nothing under the cursor: no point
        EXPECT_EQ(tool.pendingPoints(), 0u);
        tool.Stop(false);
        // The mode from before the run comes back, not a fixed default.
        EXPECT_EQ(selection.settings().filter().mode, std::uint32_t(SelectFilter::ObjectsOnly));
        EXPECT_EQ(tool.page(), nullptr);
    }
    EXPECT_EQ(host.bar.pageCount(), 0);
    // The selection manager is local and ends with this test while the editor lives on in the
    // fixture, so the pointer has to be cleared.
    editor.selection = nullptr;
}

// ---- MIX and animation -----------------------------------------------------------------------

TEST_F(RibbonToolsTest, MixStopsItselfAtOnceAndAsksForNothing)
{
    ActionMIX tool(&editor);
    EXPECT_TRUE(tool.IsAutoStop());
    bool stopped = false;
    // Connected before Start(), because the tool sends its stop signal from inside that call.
    QObject::connect(&tool, &ActionBase::actionStop, [&stopped] { stopped = true; });
    tool.Start(0);
    EXPECT_TRUE(stopped);
    EXPECT_EQ(host.bar.pageCount(), 0);
}

TEST_F(RibbonToolsTest, WithoutAnAssemblyTheAnimationToolHasNoPageAndStopsCleanly)
{
    AnimationMaker tool(&editor, &host);
    EXPECT_EQ(tool.page(), nullptr);
    EXPECT_EQ(tool.animator(), nullptr);
    // There is no animator to play or repeat, so both slots have to cope with a null one.
    tool.slotPlayAnimation();
    tool.slotRepeatAnimation();
    tool.Stop(false);
    // Stop() passes its page on without checking it, so a host has to accept null in removePage().
    EXPECT_EQ(host.removals, 1) << "the host is asked to remove a null page";
    EXPECT_EQ(host.bar.pageCount(), 0);
    // Both static helpers take a null model as one without an assembly or animation.
    EXPECT_TRUE(MtAssemblyAnimator::getRootAssembly(nullptr) == nullptr);
    EXPECT_FALSE(MtAssemblyAnimator::existAnimation(nullptr));
}

} // namespace ribbon_tools_test

namespace ribbon_tools_test {

// With ZV_SHOT_DIR set, pictures of the ribbon with each tool's page go there for a look.
TEST_F(RibbonToolsTest, PagesPicturedOnRequest)
{
    const QString folder = qEnvironmentVariable("ZV_SHOT_DIR");
    // An ordinary run has no folder to write to, so the test is skipped and not counted as failed.
    if (folder.isEmpty())
        GTEST_SKIP() << "ZV_SHOT_DIR not set";
    host.resize(1200, 160);
    host.bar.resize(1200, host.bar.sizeHint().height());
    // TestHost overrides show() with an empty body. The qualified call bypasses that and really
    // shows the widget, which the visibility checks below depend on.
    host.QWidget::show();
    {
        ScreenshotMaker tool(&editor, &host);
        tool.backgroundButton(ScreenshotMaker::Color)->setChecked(true);
        // Delivers the layout and show events still waiting in the queue, so the picture shows the
        // finished page.
        QCoreApplication::sendPostedEvents();
        EXPECT_TRUE(host.bar.grab().save(folder + QStringLiteral("/screenshot_page.png")));
        // The groups' own collapse buttons (without text) stay hidden.
        for (QToolButton* button : tool.page()->findChildren<QToolButton*>()) {
            // Buttons without text are passed over, as they are expected to be hidden.
            if (button->text().isEmpty())
                continue;
            EXPECT_TRUE(button->isVisible()) << "added to a shown ribbon: " << button->text().toStdString();
        }
        // The gallery is pictured apart from the ribbon, so it is given its preferred size here
        // first.
        tool.gallery()->resize(tool.gallery()->sizeHint());
        EXPECT_TRUE(tool.gallery()->grab().save(folder + QStringLiteral("/screenshot_gallery.png")));
        tool.Stop(false);
    }
    {
        // The screenshot tool has stopped and gone by now, so its page is not in this second
        // picture.
        LinearDimension tool(&editor, &host);
        QCoreApplication::sendPostedEvents();
        EXPECT_TRUE(host.bar.grab().save(folder + QStringLiteral("/dimension_page.png")));
        tool.Stop(false);
    }
}

} // namespace ribbon_tools_test
