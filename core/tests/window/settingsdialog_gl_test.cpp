// The settings dialog and its pages under X (Xvfb in the tests): which pages a run shows, what
// each page carries back on accept and what it announces, the sag slider, the restart notices and
// the stored geometry. Message boxes and colour dialogs are answered by the cases.
#include "window/gr_settingsdialog.h"
#include "window/gr_settingspages.h"

#include "config_home.h"
#include "gl_fixture.h"

#include "services/gr_languages.h"
#include "services/gr_messageshower.h"
#include "services/gr_options.h"
#include "viewdocument/gr_document.h"
#include "viewdocument/gr_model.h"
#include "viewdocument/gr_objectbuilder.h"
#include "viewdocument/gr_sagfactor.h"
#include "vieweditor/gr_editordocument.h"
#include "viewscene/gr_graphicsview.h"
#include "viewscene/gr_scene.h"
#include "viewscene/gr_viewwidget.h"
#include "render/geometry/lyr_conegeometry.h"
#include "render/geometry/lyr_geompolylineobject.h"
#include "rendering/lyr_material.h"
#include "opengl/lyr_openglcontextinterface.h"

#include "zyn/attribute_kinds.h"
#include "zyn/model.h"
#include "zyn/solid.h"
#include "occ/solid_impl.h"

#include <BRepPrimAPI_MakeBox.hxx>

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QListWidget>
#include <QTabWidget>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QOpenGLWidget>
#include <QPushButton>
#include <QSettings>
#include <QSlider>
#include <QTimer>

#include <qtitan/ribboncustomizedialog.h>

#include <cmath>
#include <set>
#include <functional>
#include <memory>
#include <vector>

namespace {

// The strings arrive as references and are copied here, so a case can still read them after the
// box is gone. The parent widget and the offered buttons are not recorded.
struct Notice {
    EMessageType type;
    std::wstring title;
    std::wstring text;
};

// Every message box of the case, answered Ok.
class Notices
{
public:
    Notices()
    {
        // What setHandler gives back is kept and installed again by the destructor. The lambda
        // holds this object's address, so the object must stay in place while it is installed, and
        // nested ones must end in reverse order.
        m_previous = MessageShower::setHandler([this](EMessageType type, QWidget*, const std::wstring& title,
                                                      const std::wstring& text, const std::set<EMessageButton>&) {
            m_seen.push_back({type, title, text});
            return MB_Ok;
        });
    }
    ~Notices() { MessageShower::setHandler(m_previous); }
    std::vector<Notice> m_seen;

private:
    MessageShower::Handler m_previous;
};

// Counts the announcements a main window receives, by group name.
class AnnouncementCounter : public QObject
{
public:
    // One entry for each event in order of arrival, repeats kept, so the size tells how often and
    // the entries tell which group. Cases clear it to start a new count.
    QStringList m_names;
    bool eventFilter(QObject*, QEvent* event) override
    {
        // The type is compared first because the cast below is valid only for an event of that
        // class.
        if (event->type() == OptionChangedEvent::eventNumber())
            m_names << static_cast<OptionChangedEvent*>(event)->nameId();
        // False passes the event on to its receiver, so counting does not change the behaviour
        // under test.
        return false;
    }
};

// Answers the next colour dialog with `colour` (an invalid one cancels it).
void answerColourDialog(const QColor& colour)
{
    // This only queues the answer: the timer fires when an event loop turns, which is the modal
    // loop of the dialog itself. It therefore has to be called before the slot that opens the
    // dialog, once for each dialog expected.
    QTimer::singleShot(0, [colour] {
        auto* dialog = qobject_cast<QColorDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        if (colour.isValid()) {
            // Accepting takes the dialog's current colour as the chosen one, so the colour has to
            // be set first.
            dialog->setCurrentColor(colour);
            dialog->accept();
        } else {
            dialog->reject();
        }
    });
}

void invoke(QObject* page, const char* slot)
{
    // The slot is found by its bare name through the meta-object, and a name that does not match
    // fails with that name printed. The direct connection finishes the slot, with any modal dialog
    // it opens, before this returns, so the checks after the call see its outcome.
    ASSERT_TRUE(QMetaObject::invokeMethod(page, slot, Qt::DirectConnection)) << slot;
}

void saveShot(QWidget* widget, const QString& name)
{
    // Only on request: a test writes nothing outside its own folder otherwise.
    const QByteArray dir = qgetenv("ZV_SCREENSHOT_DIR");
    // An unset variable and an empty one both give an empty array, so both mean no picture.
    if (dir.isEmpty())
        return;
    const QString folder = QString::fromLocal8Bit(dir);
    QDir().mkpath(folder);
    // A grab paints the widget into a pixmap by itself, so it also works for pages that a case
    // never shows.
    widget->grab().save(QDir(folder).filePath(name));
}

// A model box whose diagonal is `diagonal`.
MbModel* CubeModel(double diagonal)
{
    // A cube of side a has the diagonal a times the square root of 3, so a diagonal of 200 gives a
    // side of about 115.47.
    const double side = diagonal / std::sqrt(3.0);
    auto* solid = zyn::detail::MakeSolid(BRepPrimAPI_MakeBox(side, side, side).Shape());
    // Returned as a bare pointer without an owner; fill wraps it in an SPtr, so the result should
    // be passed straight on.
    auto* model = new MbModel();
    model->AddItem(*solid);
    return model;
}

// A document view set up as the viewer sets one up, in a sub-window of an MDI area.
struct DocumentView {
    // None of the three pointers is deleted by this struct, and its destructor only closes the
    // view. The area must therefore still exist when it ends, which holds for a local of a case
    // because TearDown runs later.
    GrGraphicsView* view = new GrGraphicsView();
    GrDocument* document = nullptr;
    GrGraphicsScene* scene = nullptr;

    explicit DocumentView(QMdiArea& area)
    {
        view->resize(320, 240);
        // The view joins the shown main window's widget tree before init. Document and scene are
        // then made for it and both set on it before the document is initialised, and the default
        // action comes last, when the view has everything.
        QMdiSubWindow* sub = area.addSubWindow(view);
        view->init();
        document = new GrDocument(view);
        scene = new GrGraphicsScene({}, view, false);
        view->setDocument(document);
        view->setScene(scene);
        document->init();
        view->createActionDefault(true);
        sub->show();
    }
    void fill(MbModel* model)
    {
        // Takes a model all the way to something drawn: count the objects, build the graphic
        // objects from the same list, then let the scene build what it draws. A failed assertion
        // leaves only this function, and the case goes on with the failure recorded.
        GrObjectBuilder builder(document);
        std::vector<SPtr<MbModel>> models{SPtr<MbModel>(model)};
        builder.calcCountObjects(models);
        ASSERT_TRUE(builder.buildGrModel(models));
        scene->slotStartRebuildAllReps(document->graphicsModel());
        // The rebuild may still be running when the slot returns, so this waits up to 30 seconds.
        // Without it a case would work on a scene that is half built.
        ASSERT_TRUE(core_gltest::WaitFor([&] { return !scene->isBuilding(); }, 30000));
    }
    ~DocumentView() { view->close(); }
    [[nodiscard]] double storedFactor() const
    {
        // Read from the model's attribute and not from a page, so it shows what accepting really
        // stored. It needs a document that has been filled.
        return sagFactorAttribute(*document->graphicsModel()->model())->GetValue();
    }
};

// The option groups and the settings store outlive a case, so both are put back before and after
// each one. Pages are then either reached through the real modal dialog with runDialog or built
// directly and driven through their slots.
class SettingsDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(qgetenv("DISPLAY"), QByteArray()) << "gl tests need an X display (run under Xvfb)";
        (void)configHome();
        core_gltest::EnsureSetUp();
        // A QSettings object without arguments finds its store by these two names, so they have to
        // be set before the clear below, which then empties only the store of these tests.
        QCoreApplication::setOrganizationName(QStringLiteral("ZynTests"));
        QCoreApplication::setApplicationName(QStringLiteral("settingsdialog"));
        QSettings().clear();
        m_window = std::make_unique<QMainWindow>();
        // The central widget belongs to its window, so resetting the window in TearDown deletes
        // the area too.
        m_area = new QMdiArea;
        m_window->setCentralWidget(m_area);
        m_window->resize(700, 500);
        m_window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_window.get()));
        m_window->installEventFilter(&m_announcements);
        resetOptions();
    }
    void TearDown() override
    {
        m_window.reset();
        // Deferred deletions and queued events of the closed window run here, before the options
        // are reset.
        QTest::qWait(20);
        resetOptions();
        QSettings().clear();
    }
    static void resetOptions()
    {
        // Only these four groups are restored. A case that changes another group has to add it
        // here, or its change reaches the cases after it.
        for (const QString& name : {EnvironmentOption::nameOption(), PerformanceOption::nameOption(),
                                    OpenGlOption::nameOption(), ImportSettings::nameOption()})
            ContainerOptions::instanceOpt().option(name)->resetAllParameters();
    }
    static EnvironmentOption& environment()
    {
        // The container hands out the common base, so the cast relies on this name standing for
        // this class. The reference is to the group in force, which shows what a page carried back
        // and not the page's own state.
        return *static_cast<EnvironmentOption*>(
            ContainerOptions::instanceOpt().option(EnvironmentOption::nameOption()));
    }

    // Runs the dialog; `during` sees it while it is open, then it is accepted or cancelled.
    void runDialog(GrGraphicsView* view, const std::function<void(Qtitan::RibbonCustomizeDialog&)>& during,
                   bool accept)
    {
        // Proves that the callback ran. Without it a dialog that never opened would let a case
        // pass with none of its inner checks made.
        bool seen = false;
        // Queued before the call below, which blocks in the dialog's modal loop, and that loop
        // fires the timer. The locals captured by reference are still there, because this function
        // waits in that call.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<Qtitan::RibbonCustomizeDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            seen = true;
            // Widgets found by the callback belong to the open dialog, so cases copy titles and
            // sizes out of it and keep no pointers.
            during(*dialog);
            if (accept)
                dialog->accept();
            else
                dialog->reject();
        });
        showSettingsDialog(m_window.get(), view);
        EXPECT_TRUE(seen);
    }

    std::unique_ptr<QMainWindow> m_window;
    QMdiArea* m_area = nullptr;
    AnnouncementCounter m_announcements;
};

QStringList titles(const Qtitan::RibbonCustomizeDialog& dialog)
{
    // The order of the pages is kept, so comparing the lists also checks their order.
    QStringList result;
    for (QWidget* page : dialog.pages())
        result << page->windowTitle();
    return result;
}

TEST_F(SettingsDialogTest, PagesWithAndWithoutADocumentView)
{
    QStringList without;
    runDialog(
        nullptr,
        [&](Qtitan::RibbonCustomizeDialog& dialog) {
            EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Settings"));
            EXPECT_EQ(dialog.objectName(), QStringLiteral("SettingsDialog"));
            without = titles(dialog);
        },
        false);
    // Visualization and Performance join between Environment and Graphics when there is a document
    // view, so Graphics moves from index 2 to index 4. General stays at index 0, where the
    // language case looks for it.
    EXPECT_EQ(without, (QStringList{"General", "Environment", "Graphics"}));

    DocumentView shown(*m_area);
    shown.fill(CubeModel(200.0));
    QStringList with, tips;
    runDialog(
        shown.view,
        [&](Qtitan::RibbonCustomizeDialog& dialog) {
            with = titles(dialog);
            for (QWidget* page : dialog.pages()) {
                tips << page->statusTip();
                dialog.setCurrentPage(page);
                // Gives the page just made current time to be laid out and painted before its
                // picture is taken.
                QTest::qWait(50);
                saveShot(&dialog, QStringLiteral("settings_%1.png").arg(page->objectName()));
            }
        },
        false);
    EXPECT_EQ(with, (QStringList{"General", "Environment", "Visualization", "Performance", "Graphics"}));
    EXPECT_EQ(tips, (QStringList{"Customize the General Settings", "Customize the Environment",
                                 "Customize the Visualization", "Customize the Performance",
                                 "Customize the OpenGL"}));
    // Both runs were cancelled without a change, so opening the dialog and turning its pages must
    // announce nothing.
    EXPECT_TRUE(m_announcements.m_names.isEmpty());
}

TEST_F(SettingsDialogTest, GeometryIsKeptAndACorruptOneGives640By480)
{
    QSettings().setValue(QStringLiteral("SettingsDialog/geometry"), QByteArray("not a geometry"));
    QSize size;
    runDialog(nullptr, [&](Qtitan::RibbonCustomizeDialog& dialog) { size = dialog.size(); }, false);
    EXPECT_EQ(size, QSize(640, 480));
    // That run was cancelled, yet the planted bytes must be gone: the geometry is stored however
    // the dialog ends.
    const QByteArray stored = QSettings().value(QStringLiteral("SettingsDialog/geometry")).toByteArray();
    EXPECT_NE(stored, QByteArray("not a geometry"));

    // A run restores what the previous one stored.
    runDialog(nullptr, [](Qtitan::RibbonCustomizeDialog& dialog) { dialog.resize(700, 520); }, true);
    // The size is read while the dialog is open, so it is the restored one. Nothing in this run
    // resizes it.
    runDialog(nullptr, [&](Qtitan::RibbonCustomizeDialog& dialog) { size = dialog.size(); }, false);
    EXPECT_EQ(size, QSize(700, 520));
}

TEST_F(SettingsDialogTest, LanguageNoticeOnChangeAndStoredOnlyOnAccept)
{
    Notices notices;
    QSettings().setValue(QStringLiteral("Language"), QStringLiteral("en-EN"));
    runDialog(
        nullptr,
        [](Qtitan::RibbonCustomizeDialog& dialog) {
            auto* combo = dialog.pages().at(0)->findChild<QComboBox*>(QStringLiteral("comboBox"));
            // The stored code stays "en-EN"; the list names English by its proper tag.
            EXPECT_EQ(combo->currentText(), QStringLiteral("en-US"));
            EXPECT_EQ(combo->findText(QStringLiteral("en-EN")), -1);
            combo->setCurrentText(QStringLiteral("ru-RU"));
        },
        false);
    // The notice comes from the change in the list and not from accepting: this run was cancelled
    // and still raised one, while the stored language stayed as it was.
    ASSERT_EQ(notices.m_seen.size(), 1u);
    EXPECT_EQ(notices.m_seen[0].type, MT_Warning);
    EXPECT_EQ(notices.m_seen[0].title, L"ZynViewer");
    EXPECT_EQ(notices.m_seen[0].text, L"New settings will be applied after you restart ZynViewer.");
    EXPECT_EQ(Languages::getCurrent(), QStringLiteral("en-EN"));

    runDialog(
        nullptr,
        [](Qtitan::RibbonCustomizeDialog& dialog) {
            auto* combo = dialog.pages().at(0)->findChild<QComboBox*>(QStringLiteral("comboBox"));
            combo->setCurrentText(QStringLiteral("ru-RU"));
            combo->setCurrentText(QStringLiteral("en-US"));
            combo->setCurrentText(QStringLiteral("ru-RU"));
        },
        true);
    // The cancelled run stored nothing, so the list began at en-US again and all three settings
    // were real changes. Each raised its own notice: 1 + 3 = 4.
    EXPECT_EQ(notices.m_seen.size(), 4u);
    EXPECT_EQ(Languages::getCurrent(), QStringLiteral("ru-RU"));
    runDialog(
        nullptr,
        [](Qtitan::RibbonCustomizeDialog& dialog) {
            dialog.pages().at(0)->findChild<QComboBox*>(QStringLiteral("comboBox"))->setCurrentText(
                QStringLiteral("en-US"));
        },
        true);
    EXPECT_EQ(Languages::getCurrent(), QStringLiteral("en-EN")) << "stored as before";
    notices.m_seen.clear();

    // Nothing stored: nothing selected, and building the page says nothing.
    QSettings().remove(QStringLiteral("Language"));
    GeneralPage page;
    EXPECT_EQ(page.findChild<QComboBox*>(QStringLiteral("comboBox"))->currentIndex(), -1);
    EXPECT_TRUE(notices.m_seen.empty());
}

TEST_F(SettingsDialogTest, PagesShowTheirTextsInRussian)
{
    // Set before the page is built, so that the page takes its texts in this language.
    Languages::setLanguage(Languages::Russian);
    {
        PerformancePage page(nullptr);
        EXPECT_EQ(page.windowTitle(), QStringLiteral("Производительность"));
        EXPECT_EQ(page.findChild<QCheckBox*>(QStringLiteral("hideEdgesBox"))->text(), QStringLiteral("&Скрывать рёбра"));
        page.resize(600, 408);
        saveShot(&page, QStringLiteral("settings_performance_ru.png"));
    }
    // The language holds for the whole process, and later cases compare English texts. Nothing
    // between the two calls can end the case early, so this line is reached even when a check
    // above fails.
    Languages::setLanguage(Languages::English);
    PerformancePage page(nullptr);
    EXPECT_EQ(page.windowTitle(), QStringLiteral("Performance"));
}

struct ColourStep {
    const char* name;
    std::vector<QColor> answers; // colour dialogs of the top button, in order; invalid: cancelled
    bool accept;
    // Also selects the expected colour: with 0 the group must still hold the old colour, otherwise
    // the new one.
    int announcements;
};

TEST_F(SettingsDialogTest, EnvironmentAnnouncesOnlyARealChangeOnAccept)
{
    // SetUp has just reset the group, so this is the default top colour and the one each step
    // starts from.
    const QColor before = environment().topGradientColor();
    // The new colour has to differ from the default, or the first step would change nothing. Green
    // is the way out when the default is red itself.
    const QColor other = before == QColor(Qt::red) ? QColor(Qt::green) : QColor(Qt::red);
    // The second row shows that accepting compares values and does not ask whether a button was
    // used: two dialogs go from the default to the other colour and back, and nothing is
    // announced.
    const ColourStep steps[] = {
        {"changed and accepted", {other}, true, 1},
        {"changed back and accepted", {other, before}, true, 0},
        {"changed and cancelled", {other}, false, 0},
        {"colour dialog cancelled", {QColor()}, true, 0},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        // An accepted change stays in the group after its step, so each step begins from the
        // defaults again.
        resetOptions();
        m_announcements.m_names.clear();
        {
            EnvironmentPage page;
            for (const QColor& answer : step.answers) {
                // The answer has to be queued first, because the slot blocks until its dialog
                // closes.
                answerColourDialog(answer);
                invoke(&page, "topColorChanged");
            }
            // Leaving the slot out is the cancelled case: the page is destroyed with its colour
            // and the group must not have changed.
            if (step.accept)
                invoke(&page, "accepted");
        }
        EXPECT_EQ(m_announcements.m_names.size(), step.announcements);
        if (step.announcements) {
            EXPECT_EQ(m_announcements.m_names.first(), QStringLiteral("Environment"));
            EXPECT_EQ(environment().topGradientColor(), other);
        } else {
            EXPECT_EQ(environment().topGradientColor(), before);
        }
    }
}

TEST_F(SettingsDialogTest, ResetColorRestoresTheDefaultGradient)
{
    EnvironmentPage page;
    page.resize(600, 408);
    // Really shown, because a child counts as invisible while its window is hidden, and because
    // the preview has to paint.
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    auto* gradient = page.findChild<QCheckBox*>(QStringLiteral("useGradientBox"));
    auto* top = page.findChild<QPushButton*>(QStringLiteral("topColorButton"));
    auto* bottom = page.findChild<QPushButton*>(QStringLiteral("buttomColorButton"));
    auto* preview = page.findChild<ViewWidget*>();
    ASSERT_TRUE(gradient && top && bottom && preview);

    // With the gradient off a single colour is left, so the first button loses the word Top and
    // the second one disappears.
    gradient->setChecked(false);
    EXPECT_EQ(top->text(), QStringLiteral("Color"));
    EXPECT_FALSE(bottom->isVisible());
    answerColourDialog(QColor(30, 90, 30));
    invoke(&page, "topColorChanged");
    QImage plain;
    // The preview repaints some time after the slot returned, so its pixels are polled. Row 2 and
    // row height - 3 lie equally far from the top and bottom edges, and equal colours there mean a
    // plain background.
    ASSERT_TRUE(core_gltest::WaitFor([&] {
        plain = preview->grabFramebuffer();
        return plain.pixel(2, 2) == qRgb(30, 90, 30) && plain.pixel(2, plain.height() - 3) == qRgb(30, 90, 30);
    }));
    saveShot(&page, QStringLiteral("settings_environment_plain.png"));

    invoke(&page, "resetColorButton");
    EXPECT_TRUE(gradient->isChecked());
    EXPECT_EQ(top->text(), QStringLiteral("Top Color"));
    EXPECT_EQ(bottom->text(), QStringLiteral("Bottom Color"));
    EXPECT_TRUE(bottom->isVisible());
    const EnvironmentOption defaults;
    QImage twoColours;
    // Different colours at the top and the bottom of the same column prove a gradient without
    // naming the default colours.
    ASSERT_TRUE(core_gltest::WaitFor([&] {
        twoColours = preview->grabFramebuffer();
        return twoColours.pixel(2, 2) != twoColours.pixel(2, twoColours.height() - 3);
    }));
    saveShot(&page, QStringLiteral("settings_environment_reset.png"));
    invoke(&page, "accepted");
    EXPECT_TRUE(m_announcements.m_names.isEmpty()) << "the defaults were in force already";
}

TEST_F(SettingsDialogTest, SagSliderAndSpinBoxForADiagonalOf200)
{
    // For this diagonal the spin box shows the factor times 100: the stored 0.0002 appears as
    // 0.02, and 1.0 is stored as 0.01 in the next case.
    DocumentView shown(*m_area);
    shown.fill(CubeModel(200.0));
    DocumentPage page(shown.view->editorDocument());
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    auto* slider = page.findChild<QSlider*>(QStringLiteral("sliderDeviation"));
    auto* spin = page.findChild<QDoubleSpinBox*>(QStringLiteral("spinBoxDeviation"));
    ASSERT_TRUE(slider && spin);
    EXPECT_TRUE(page.isEnabled());
    EXPECT_NEAR(spin->minimum(), 0.0001, 1e-12);
    EXPECT_NEAR(spin->maximum(), 10.0, 1e-9);
    // The stored factor 0.0002 shows exactly.
    EXPECT_NEAR(spin->value(), 0.02, 1e-9);

    // The scale is logarithmic and falls as the slider rises: five decades over 100 steps, so 20
    // steps divide by ten. Position 20 gives 10 / 10 = 1.0 and position 60 gives 10 / 1000 = 0.01.
    const std::pair<int, double> rows[] = {{0, 10.0}, {100, 0.0001}, {20, 1.0}, {60, 0.01}};
    for (const auto& [position, millimetres] : rows) {
        SCOPED_TRACE(position);
        slider->setValue(position);
        EXPECT_NEAR(spin->value(), millimetres, 1e-6);
    }
    // All 101 positions survive the way to a factor and back, so rounding must not shift the
    // slider when a stored factor is shown again.
    for (int position = 0; position <= 100; ++position)
        EXPECT_EQ(DocumentPage::positionFromFactor(DocumentPage::factorFromPosition(position)), position);

    // The other direction, from number to slider. The slider was left at 60 by the last row, so
    // reaching 0 is a real move.
    spin->setValue(10.0);
    EXPECT_EQ(slider->value(), 0);
    saveShot(&page, QStringLiteral("settings_document.png"));
}

TEST_F(SettingsDialogTest, DocumentAcceptRetessellatesOnlyAChangedFactor)
{
    DocumentView shown(*m_area);
    shown.fill(CubeModel(200.0));
    // The changed attribute is announced to the scene, which the fixture's counter on the main
    // window does not watch.
    AnnouncementCounter sceneEvents;
    shown.scene->installEventFilter(&sceneEvents);
    {
        // Accepted untouched: the factor must still count as equal after being shown as a length,
        // or merely pressing OK would retessellate the model and mark the document as modified.
        DocumentPage page(shown.view->editorDocument());
        page.show();
        invoke(&page, "accepted");
    }
    EXPECT_TRUE(sceneEvents.m_names.isEmpty());
    EXPECT_FALSE(shown.document->isModified());

    {
        DocumentPage page(shown.view->editorDocument());
        page.show();
        // Position 20 stands for 1.0, which is the factor 0.01 in place of the stored 0.0002.
        page.findChild<QSlider*>(QStringLiteral("sliderDeviation"))->setValue(20);
        invoke(&page, "accepted");
    }
    EXPECT_EQ(sceneEvents.m_names, QStringList{QStringLiteral("_attrId_sagFactor")});
    EXPECT_TRUE(shown.document->isModified());
    EXPECT_NEAR(shown.storedFactor(), 0.01, 1e-12);
}

TEST_F(SettingsDialogTest, DocumentPageWithoutAModelIsDisabled)
{
    DocumentView shown(*m_area);
    DocumentPage page(shown.view->editorDocument());
    EXPECT_FALSE(page.isEnabled());
    // A disabled page can still have its slot called directly, and without a model that must
    // change nothing.
    invoke(&page, "accepted");
    EXPECT_FALSE(shown.document->isModified());
}

TEST_F(SettingsDialogTest, GraphicsPageNoticesAndCarriesVboBackWithoutAnnouncing)
{
    Notices notices;
    auto& container = *static_cast<OpenGlOption*>(ContainerOptions::instanceOpt().option(OpenGlOption::nameOption()));
    // Read and not assumed, so the case works whichever way the default is set.
    const bool before = container.isUsedVBO();
    OpenGLPage page;
    auto* vbo = page.findChild<QCheckBox*>(QStringLiteral("useVBOcheckBox"));
    auto* shaders = page.findChild<QCheckBox*>(QStringLiteral("useShaderCheckBox"));
    EXPECT_TRUE(notices.m_seen.empty());
    EXPECT_FALSE(shaders->isEnabled());
    EXPECT_EQ(shaders->isChecked(), container.isUsedGLS());
    // The vendor text depends on the driver, so the case only asks that the placeholder has been
    // replaced.
    EXPECT_NE(page.findChild<QLabel*>(QStringLiteral("vendorInfoLabel"))->text(), QStringLiteral("no information"));

    vbo->setChecked(!before);
    ASSERT_EQ(notices.m_seen.size(), 1u);
    EXPECT_EQ(notices.m_seen[0].text, L"New settings will be applied after you restart ZynViewer.");
    // The notice appears as soon as the box is clicked, but the group keeps its value until the
    // page is accepted.
    EXPECT_EQ(container.isUsedVBO(), before);
    invoke(&page, "accepted");
    EXPECT_EQ(container.isUsedVBO(), !before);
    EXPECT_TRUE(m_announcements.m_names.isEmpty());
    page.resize(600, 408);
    saveShot(&page, QStringLiteral("settings_graphics.png"));
}

TEST_F(SettingsDialogTest, PerformanceAnnouncesItsChange)
{
    PerformancePage page(nullptr);
    auto* hide = page.findChild<QCheckBox*>(QStringLiteral("hideEdgesBox"));
    // The box is inverted and not set to a fixed value, so this is a change whatever the default
    // is. The page needs no view for it.
    hide->setChecked(!hide->isChecked());
    invoke(&page, "accepted");
    EXPECT_EQ(m_announcements.m_names, QStringList{QStringLiteral("Performance")});
}

// The samples of the framebuffer the view really draws into.
int drawnSamples(GrGraphicsView& view)
{
    // The result -1 means no answer yet: the viewport is no OpenGL widget or has no context so
    // far. Callers wait for 0 or more first, because -1 would otherwise pass as at most one
    // sample.
    auto* widget = qobject_cast<QOpenGLWidget*>(view.viewport());
    if (!widget || !widget->context())
        return -1;
    // Making the widget current also binds its own framebuffer, and the sample count is asked of
    // the bound one. The answer is therefore what is drawn into, not what a format requested.
    widget->makeCurrent();
    GLint samples = -1;
    widget->context()->functions()->glGetIntegerv(GL_SAMPLES, &samples);
    widget->doneCurrent();
    return samples;
}

TEST_F(SettingsDialogTest, AntialiasingDecidesTheSamplesOfTheViews)
{
    auto& performance =
        *static_cast<PerformanceOption*>(ContainerOptions::instanceOpt().option(PerformanceOption::nameOption()));
    for (const bool on : {false, true}) {
        // Set before the view is made, because a view keeps the samples it was created with, as
        // the second half of the case shows.
        performance.setAntialiasing(on);
        DocumentView shown(*m_area);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(shown.view));
        ASSERT_TRUE(core_gltest::WaitFor([&] { return drawnSamples(*shown.view) >= 0; }, 5000));
        if (on)
            EXPECT_GT(drawnSamples(*shown.view), 1);
        else
            EXPECT_LE(drawnSamples(*shown.view), 1);
    }

    // Turned on in the dialog: the open view keeps its format, and the dialog says when it applies.
    performance.setAntialiasing(false);
    // Opened while the option is off, so it has to stay at one sample or fewer after the page
    // below turns the option on.
    DocumentView open(*m_area);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(open.view));
    ASSERT_TRUE(core_gltest::WaitFor([&] { return drawnSamples(*open.view) >= 0; }, 5000));
    Notices notices;
    {
        PerformancePage page(nullptr);
        page.findChild<QCheckBox*>(QStringLiteral("antialiasingBox"))->setChecked(true);
        ASSERT_EQ(notices.m_seen.size(), 1u);
        EXPECT_EQ(notices.m_seen[0].text, L"Antialiasing will be applied to documents opened from now on.");
        invoke(&page, "accepted");
    }
    EXPECT_TRUE(performance.isAntialiasing());
    EXPECT_LE(drawnSamples(*open.view), 1);
    // A second view in the same area, opened after the option was accepted, gets the samples that
    // the first one still lacks.
    DocumentView next(*m_area);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(next.view));
    ASSERT_TRUE(core_gltest::WaitFor([&] { return drawnSamples(*next.view) >= 0; }, 5000));
    EXPECT_GT(drawnSamples(*next.view), 1);
}

TEST_F(SettingsDialogTest, ImportPageListsPerTabAndCarriesBack)
{
    auto& container = *static_cast<ImportSettings*>(ContainerOptions::instanceOpt().option(ImportSettings::nameOption()));
    ImportSettingsPage page;
    auto* list = page.findChild<QListWidget*>(QStringLiteral("listMainOptions"));
    auto* tabs = page.findChild<QTabWidget*>(QStringLiteral("tabWidget"));
    ASSERT_TRUE(list && tabs);
    // One list widget serves both tabs and is refilled when the current tab changes: two entries
    // for the first, four for the second.
    EXPECT_EQ(list->count(), 2);
    EXPECT_FALSE(tabs->isTabEnabled(1));
    tabs->setCurrentIndex(1); // what a later enabled tab would show
    EXPECT_EQ(list->count(), 4);
    const bool solids = container.isReadSolids();
    // The second tab is current now, so item 0 is the first of its four entries, the one that
    // carries the reading of solids. It is inverted from the value in force, so it is a change
    // either way.
    list->item(0)->setCheckState(solids ? Qt::Unchecked : Qt::Checked);
    EXPECT_EQ(container.isReadSolids(), solids);
    invoke(&page, "accepted");
    EXPECT_EQ(container.isReadSolids(), !solids);
    page.resize(600, 408);
    saveShot(&page, QStringLiteral("settings_import.png"));
}

} // namespace

namespace {

// The small preview on its own: its geometry drawn over the background it is given, the
// camera left where it is for the view it shows already, and a wireframe left without material.
class ViewWidgetTest : public ::testing::Test
{
protected:
    // These cases use no main window, options or settings. Each shows its preview as a window of
    // its own.
    void SetUp() override
    {
        ASSERT_NE(qgetenv("DISPLAY"), QByteArray()) << "gl tests need an X display (run under Xvfb)";
        core_gltest::EnsureSetUp();
    }
    static void showPreview(ViewWidget& widget)
    {
        // Cases take pixel positions from the size of the grabbed image and not from this one, as
        // the two differ on a scaled display.
        widget.resize(200, 200);
        widget.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
    }
};

TEST_F(ViewWidgetTest, AConeIsDrawnInTheMiddleOfAPlainBackground)
{
    ViewWidget widget(nullptr, new LYR::ConeGeometry(10.0, 20.0, 60, nullptr));
    // An invalid bottom colour asks for a plain background.
    widget.setBackgroundScene(QColor(30, 90, 30), QColor());
    // The background was given before the widget was ever shown, so it has to be kept until the
    // first paint.
    showPreview(widget);
    QImage image;
    ASSERT_TRUE(core_gltest::WaitFor([&] {
        image = widget.grabFramebuffer();
        return !image.isNull() && image.pixel(2, 2) == qRgb(30, 90, 30);
    }));
    EXPECT_EQ(image.pixel(2, image.height() - 3), qRgb(30, 90, 30));
    EXPECT_EQ(image.pixel(image.width() - 3, image.height() - 3), qRgb(30, 90, 30));
    EXPECT_NE(image.pixel(image.width() / 2, image.height() / 2), qRgb(30, 90, 30)) << "the cone covers the middle";
}

// Opaque parts go first, then the transparent ones over them: a half-transparent cone blends
// with the background instead of vanishing or hiding it.
TEST_F(ViewWidgetTest, AHalfTransparentConeIsBlendedOverTheBackground)
{
    ViewWidget widget(nullptr, new LYR::ConeGeometry(10.0, 20.0, 60, nullptr));
    widget.setBackgroundScene(QColor(0, 0, 255), QColor());
    // The geometry deletes the material once nothing uses it any more.
    auto* glass = new LYR::Material(LYR::Color(255, 0, 0, 255));
    glass->SetOpacity(0.5);
    widget.setMaterial(glass);
    showPreview(widget);
    QImage image;
    ASSERT_TRUE(core_gltest::WaitFor([&] {
        image = widget.grabFramebuffer();
        return !image.isNull() && image.pixel(2, 2) == qRgb(0, 0, 255);
    }));
    const QColor middle = image.pixelColor(image.width() / 2, image.height() / 2);
    // Shading alters the red, so the bounds are loose. The background has no red and the cone's
    // colour has no blue, so each bound speaks for one of the two layers.
    EXPECT_GT(middle.red(), 20) << "the cone is drawn";
    EXPECT_GT(middle.blue(), 20) << "the background shows through";
}

// Never shown, never painted: the widget leaves the context that is current as it was.
TEST_F(ViewWidgetTest, AWidgetGoneBeforeItsFirstPaintTouchesNoContext)
{
    ViewWidget shown(nullptr, new LYR::ConeGeometry(10.0, 20.0, 60, nullptr));
    showPreview(shown);
    ASSERT_TRUE(core_gltest::WaitFor([&] { return shown.isInitialized(); }));
    // Both records of the current context are taken as a baseline, Qt's and the library's own,
    // because one could change without the other.
    shown.MakeCurrent();
    QOpenGLContext* context = QOpenGLContext::currentContext();
    LYR::OpenGLContextInterface* lyrContext = LYR::OpenGLContextInterface::GetCurrentContext();
    ASSERT_NE(context, nullptr);
    {
        // Has a geometry and a background but is never shown, so it gets no context. It is
        // destroyed at the end of the block while the other widget's context is current.
        ViewWidget hidden(nullptr, new LYR::ConeGeometry(1.0, 2.0, 12, nullptr));
        hidden.setBackgroundScene(QColor(10, 20, 30), QColor(40, 50, 60));
        EXPECT_EQ(hidden.contextShell(), nullptr);
    }
    EXPECT_EQ(QOpenGLContext::currentContext(), context);
    EXPECT_EQ(LYR::OpenGLContextInterface::GetCurrentContext(), lyrContext);
    // The shown one still draws afterwards.
    shown.setBackgroundScene(QColor(30, 90, 30), QColor());
    ASSERT_TRUE(core_gltest::WaitFor([&] {
        const QImage image = shown.grabFramebuffer();
        return !image.isNull() && image.pixel(2, 2) == qRgb(30, 90, 30) &&
               image.pixel(image.width() / 2, image.height() / 2) != qRgb(30, 90, 30);
    }));
}

TEST_F(ViewWidgetTest, TheShownOrientationLeavesTheCameraAndAWireframeTakesNoMaterial)
{
    auto* circle = new LYR::GeomCircleObject(100.0);
    ViewWidget widget(nullptr, circle);
    widget.setBackgroundScene(Qt::white, QColor());
    showPreview(widget);
    ASSERT_EQ(widget.viewOrientation(), LYR::IsoXYZView);
    LYR::Camera* camera = widget.viewport().GetCamera();
    ASSERT_NE(camera, nullptr);
    const MbCartPoint3D before = camera->GetPosition();
    // Asks for the orientation that the check above found in place. The exact comparisons below
    // demand that the camera is not set again at all, not even to nearly the same position.
    widget.SetViewOrientation(static_cast<LYR::Orientation>(6));
    EXPECT_EQ(camera->GetPosition().x, before.x);
    EXPECT_EQ(camera->GetPosition().y, before.y);
    EXPECT_EQ(camera->GetPosition().z, before.z);

    LYR::Material material(LYR::Color(255, 0, 0, 255));
    const std::set<LYR::Material*> materials = circle->GetMaterialSet();
    widget.setMaterial(&material);
    EXPECT_EQ(widget.material(), &material);
    EXPECT_EQ(circle->GetMaterialSet(), materials) << "a wireframe keeps what it had";
    // The material was declared after the widget and is destroyed first, so it is taken out before
    // the widget could be left with a dead pointer.
    widget.setMaterial(nullptr);
}

} // namespace
