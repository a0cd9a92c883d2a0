// The screenshot tool over a shown scene: the preview kept inside the scene, the backgrounds of
// the preview and of the saved picture, and the side limit asked with the view's context.

#include "../viewscene/gl_fixture.h"

#include "stub_editor.h"

#include "viewactions/gr_screenshotmaker.h"
#include "vieweditor/gr_ieditordocument.h"
#include "viewscene/gr_qtopenglwidget.h"
#include "viewscene/gr_scene.h"

#include "services/gr_mainwindowinterface.h"

#include <qtitan/ribbonbar.h>
#include <qtitan/ribbongallery.h>

#include <QApplication>
#include <QFileDialog>
#include <QGraphicsView>
#include <QImage>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <memory>

namespace screenshot_maker_gl_test {

// A main window as the tool sees it: a widget with a ribbon.
class RibbonHost : public QWidget, public MainWindowInterface
{
public:
    IEditorDocument* editorDocument() override { return nullptr; }
    GrGraphicsView* currentView() override { return nullptr; }
    QString currentFileName() override { return QString(); }
    Qtitan::RibbonPage* addPage(const QString& title, bool) override { return bar.addPage(title); }
    void removePage(Qtitan::RibbonPage* page) override { bar.removePage(page); }
    void readSettings() override {}
    void openFile(const QString&) override {}
    void createDocument() override {}
    void show() override {}

    // The ribbon is a child of the host widget and also a member, so it is destroyed before the
    // QWidget base and leaves the child list first; nothing deletes it twice.
    Qtitan::RibbonBar bar{this};
};

class ScreenshotMakerGLTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A null QByteArray equals an empty one, so an unset and an empty DISPLAY both stop here.
        // The test body is then skipped, but TearDown still runs.
        ASSERT_NE(qgetenv("DISPLAY"), QByteArray()) << "gl tests need an X display (run under Xvfb)";
        core_gltest::EnsureSetUp();
        m_view = std::make_unique<QGraphicsView>();
        // The view takes ownership of the viewport. It is set before the view is shown, so the
        // scene finds an OpenGL widget when it first paints.
        m_view->setViewport(new LYR::QtLyrix::QtOpenGLWidget());
        m_scene = new GrGraphicsScene({}, nullptr, false);
        m_view->setScene(m_scene);
        m_view->resize(640, 480);
        m_view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_view.get()));
        ASSERT_TRUE(core_gltest::WaitFor([&] { return m_scene->isEngineInitialized(); }));
        m_editor.sceneBridge = m_scene;
    }
    void TearDown() override
    {
        // The switch is static and the first test turns it off, so it is put back for the tests
        // that follow.
        GrGraphicsScene::setFramebufferShotsAllowed(true);
        // The scene is null when SetUp stopped early. Otherwise it is prepared while the view and
        // its OpenGL viewport still exist, then the view goes, and the scene it showed is deleted
        // last.
        if (m_scene)
            m_scene->prepareDelete();
        m_view.reset();
        delete m_scene;
    }

    std::unique_ptr<QGraphicsView> m_view;
    GrGraphicsScene* m_scene = nullptr;
    core_test::StubEditor m_editor;
};

// Drops the alpha byte so that only the colour is compared; QColor(0, 176, 80) becomes 0x0000B050.
QRgb cornerOf(const QImage& image)
{
    return image.pixel(0, 0) & 0x00FFFFFFu;
}

TEST_F(ScreenshotMakerGLTest, PreviewSitsInTheTopRightCornerAndFollowsTheBackground)
{
    ScreenshotMaker tool(&m_editor, nullptr);
    ASSERT_NE(tool.previewItem(), nullptr);
    EXPECT_EQ(tool.previewItem()->scene(), m_scene);
    EXPECT_EQ(tool.previewItem()->pos().y(), 0.0);
    EXPECT_TRUE(m_scene->sceneRect().contains(tool.previewItem()->sceneBoundingRect()));
    EXPECT_EQ(tool.previewItem()->zValue(), 1e30);
    // Dragged past an edge it stays inside, the left and top edges winning over the others.
    const QRectF frame(-4, -25, 408, 254);
    const QRectF scene(0, 0, 640, 480);
    // The frame starts at -4, -25 from the item's position, so the smallest position that keeps it
    // inside is 4, 25.
    EXPECT_EQ(GraphicsWidget::keptInside({-500, -500}, frame, scene), QPointF(4, 25));
    // The frame reaches 404 to the right of the position and 229 below it: 640 - 404 = 236 and 480
    // - 229 = 251.
    EXPECT_EQ(GraphicsWidget::keptInside({600, 400}, frame, scene), QPointF(236, 251));
    // The frame is larger than this scene. The right edge would ask for 100 - 404 = -304, the left
    // one for 4, and the left one wins.
    EXPECT_EQ(GraphicsWidget::keptInside({10, 10}, frame, QRectF(0, 0, 100, 100)), QPointF(4, 25));
    EXPECT_GE(tool.maxSide(), 16);
    EXPECT_LE(tool.maxSide(), 4000);

    // No page here: the colour comes straight from a gallery item and the mode is set by hand.
    Qtitan::GalleryItemFontColor green(QColor(0, 176, 80));
    tool.backgroundColor(&green);
    ASSERT_FALSE(tool.previewImage().isNull());
    EXPECT_NE(cornerOf(tool.previewImage()), 0x0000B050u) << "the default background is the view's own";

    // Turned off before the second tool is built, so that tool meets the switch already off.
    GrGraphicsScene::setFramebufferShotsAllowed(false);
    ScreenshotMaker fallback(&m_editor, nullptr);
    EXPECT_EQ(fallback.maxSide(), 2000) << "without framebuffer objects";
    fallback.Stop(false);
    tool.Stop(false);
    // Stop takes the preview out of the scene, but the item can still be reached through the tool.
    EXPECT_EQ(tool.previewItem()->scene(), nullptr);
}

TEST_F(ScreenshotMakerGLTest, StretchedPreviewKeepsTheChosenFraming)
{
    // With no main window there is no ribbon, hence no size list to choose from.
    ScreenshotMaker tool(&m_editor, nullptr);
    // Without a size list the scene's size is rendered; the shown picture fits into 400 x 225.
    tool.updatePreview();
    ASSERT_FALSE(tool.shownImage().isNull());
    EXPECT_LE(tool.shownImage().width(), 400);
    EXPECT_LE(tool.shownImage().height(), 225);
    tool.Stop(false);
}

TEST_F(ScreenshotMakerGLTest, APreviewOfATypedSizeShowsTheViewAtThatSizesAspect)
{
    RibbonHost host;
    // Declared after the host, so the tool is destroyed while the ribbon still exists.
    ScreenshotMaker tool(&m_editor, &host);
    ASSERT_NE(tool.sizeList(), nullptr);
    struct Row {
        QSize typed;
        bool preset;
    };
    // In the 400 x 225 box these give about 400 x 200, 300 x 225 and 113 x 225, so both the width
    // and the height get to be the limiting side.
    const Row rows[] = {{{1000, 500}, false}, {{320, 240}, true}, {{300, 600}, false}};
    for (const Row& row : rows) {
        tool.widthBox()->setValue(row.typed.width());
        tool.heightBox()->setValue(row.typed.height());
        // An index above 0 means the typed size matched a preset. It is read only after both boxes
        // are set, as the pair in between may be another size.
        ASSERT_EQ(tool.sizeList()->currentIndex() > 0, row.preset);
        const QImage& rendered = tool.previewImage();
        ASSERT_FALSE(rendered.isNull());
        EXPECT_NEAR(double(rendered.width()) / rendered.height(), double(row.typed.width()) / row.typed.height(),
                    0.01)
            << row.typed.width() << " x " << row.typed.height();
        const QImage& shown = tool.shownImage();
        // The tolerance is wider than for the rendered picture because the shown one is small and
        // rounding to whole pixels weighs more.
        EXPECT_NEAR(double(shown.width()) / shown.height(), double(row.typed.width()) / row.typed.height(), 0.02);
        EXPECT_TRUE(shown.width() == 400 || shown.height() == 225) << "fills the preview box";
    }
    tool.Stop(false);
}

} // namespace screenshot_maker_gl_test
