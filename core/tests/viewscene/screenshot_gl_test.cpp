// Screenshots of a shown scene: the size asked for on both paths, the background of the shot and
// the view's own background afterwards, the orientation marker kept out of the shot.

#include "view_fixture.h"

#include "viewscene/gr_qtopenglwidget.h"
#include "viewscene/gr_scene.h"

#include <QGraphicsView>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "viewdocument/gr_objectbuilder.h"

#include "graphics/lyr_viewport.h"
#include "interaction/widgets/lyr_orientationmarkerwidget.h"
#include "render/frontend/lyr_graphicsscene.h"

#include <memory>
#include <set>

namespace {

// Takes screenshots of live scenes on both drawing paths and checks their pixels: size,
// background, framing, and that the view is unchanged afterwards. A static switch chooses between
// framebuffer shots and the fallback; it outlives a test, so the fixtures set it back to true.
// Pixels are compared without their alpha byte in the helpers, while pictures taken before and
// after a shot are compared whole. The framing test measures the drawn area as fractions of the
// picture, so that shots of different sizes can be set against each other.
QRgb rgbAt(const QImage& image, int x, int y)
{
    return image.pixel(x, y) & 0x00FFFFFFu;
}

// Needs an image of at least one pixel, as the last column and row are computed as size minus one;
// the caller asserts the size first.
std::vector<QRgb> corners(const QImage& image)
{
    const int r = image.width() - 1;
    const int b = image.height() - 1;
    return {rgbAt(image, 0, 0), rgbAt(image, r, 0), rgbAt(image, 0, b), rgbAt(image, r, b)};
}

// An image without pixels counts as uniform, so a check of its size or for null has to come
// before. The colour must be passed with its alpha byte cleared, or no pixel would match.
bool uniform(const QImage& image, QRgb rgb)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (rgbAt(image, x, y) != rgb)
                return false;
    return true;
}

class ScreenshotGLTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(qgetenv("DISPLAY"), QByteArray()) << "gl tests need an X display (run under Xvfb)";
        core_gltest::EnsureSetUp();
        m_view = std::make_unique<QGraphicsView>();
        // The view takes ownership of its viewport but not of its scene, which is why TearDown
        // deletes only the scene by hand.
        m_viewport = new LYR::QtLyrix::QtOpenGLWidget();
        m_view->setViewport(m_viewport);
        m_scene = new GrGraphicsScene({}, nullptr, false);
        m_view->setScene(m_scene);
        m_view->resize(320, 240);
        m_view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_view.get()));
        ASSERT_TRUE(core_gltest::WaitFor([&] { return m_scene->isEngineInitialized(); }));
    }
    void TearDown() override
    {
        GrGraphicsScene::setFramebufferShotsAllowed(true);
        // The scene is taken apart while its view still exists, then the view goes, then the
        // scene. The pointer is null if SetUp stopped before making it.
        if (m_scene)
            m_scene->prepareDelete();
        m_view.reset();
        delete m_scene;
    }

    // The view's own background as a shot without one of its own shows it.
    QImage viewPicture() { return m_scene->makeScreenshot(false, {160, 120}, QString(), QColor(), 4.0 / 3.0); }

    LYR::Widget3DBasic* marker() const { return m_scene->GetGraphicsScene()->GetOrientationMarkerWidget(); }

    std::unique_ptr<QGraphicsView> m_view;
    LYR::QtLyrix::QtOpenGLWidget* m_viewport = nullptr;
    GrGraphicsScene* m_scene = nullptr;
};

// The name becomes part of the test's name, so it has to be unique and made of letters and digits.
struct ShotCase {
    const char* name;
    bool framebuffers;
    QSize size;
    double aspectRatio;
};

// Some ratios contradict the size on purpose: 640 by 480 is 1.33, yet 0.5 and 3.0 are passed with
// it. The size asked for has to win.
const ShotCase kShotCases[] = {
    {"FramebufferWide", true, {640, 480}, 4.0 / 3.0},
    {"FramebufferOddAspect", true, {640, 480}, 0.5},
    {"FramebufferTall", true, {200, 500}, 1.0},
    {"FallbackWide", false, {640, 480}, 4.0 / 3.0},
    {"FallbackOddAspect", false, {640, 480}, 3.0},
    {"FallbackTall", false, {200, 500}, 0.4},
};

class ScreenshotPathTest : public ScreenshotGLTest, public ::testing::WithParamInterface<ShotCase>
{};

TEST_P(ScreenshotPathTest, TheImageHasTheSizeAndColourAskedForAndTheViewComesBack)
{
    const ShotCase& c = GetParam();
    // Set before the first picture, so the pictures before and after the shot come from the same
    // path as the shot.
    GrGraphicsScene::setFramebufferShotsAllowed(c.framebuffers);
    const QImage before = viewPicture();
    ASSERT_FALSE(before.isNull());
    ASSERT_TRUE(marker());
    // The marker has to be visible beforehand, or a shot without it would prove nothing.
    ASSERT_TRUE(marker()->IsVisible());

    const QColor green(20, 200, 40);
    const QImage shot = m_scene->makeScreenshot(false, c.size, QString(), green, c.aspectRatio);
    ASSERT_EQ(shot.size(), c.size);
    EXPECT_TRUE(uniform(shot, green.rgb() & 0x00FFFFFFu)) << "an empty scene in the colour, and no marker";

    EXPECT_TRUE(marker()->IsVisible());
    const QImage after = viewPicture();
    EXPECT_EQ(after, before) << "the view's own background again";
    // Shows that the view's own background differs from the shot's, so the equality above could
    // not hold with the green left behind.
    EXPECT_FALSE(uniform(before, green.rgb() & 0x00FFFFFFu));
}

INSTANTIATE_TEST_SUITE_P(Paths, ScreenshotPathTest, ::testing::ValuesIn(kShotCases),
                         [](const ::testing::TestParamInfo<ShotCase>& info) { return info.param.name; });

TEST_F(ScreenshotGLTest, ABackgroundImageIsUsedForTheShotOnly)
{
    QTemporaryDir dir;
    QImage blue(64, 64, QImage::Format_RGB32);
    blue.fill(QColor(0, 0, 255));
    const QString path = dir.filePath("blue.png");
    ASSERT_TRUE(blue.save(path));
    const QImage before = viewPicture();

    const QImage shot = m_scene->makeScreenshot(true, {300, 200}, path, QColor(255, 0, 0), 1.5);
    ASSERT_EQ(shot.size(), QSize(300, 200));
    // The source is 64 by 64 and the shot 300 by 200, so blue in all four corners means the image
    // was spread over the whole picture.
    for (QRgb corner : corners(shot))
        EXPECT_EQ(corner, 0x0000FFu) << "the image wins over the colour";
    EXPECT_EQ(viewPicture(), before) << "no image stays in the view";
}

TEST_F(ScreenshotGLTest, AnUnreadableImageKeepsTheViewsOwnBackground)
{
    const QImage before = viewPicture();
    // The invalid colour asks for no background, and the size is that of the reference, so the two
    // pictures can be compared pixel by pixel.
    const QImage shot = m_scene->makeScreenshot(false, before.size(), QStringLiteral("/nonexistent/x.png"),
                                                QColor(), 4.0 / 3.0);
    EXPECT_EQ(shot, before);
    EXPECT_EQ(viewPicture(), before);
}

TEST_F(ScreenshotGLTest, TheFlagChangesNothing)
{
    const QColor colour(90, 10, 160);
    // Only the first argument differs between the two calls.
    EXPECT_EQ(m_scene->makeScreenshot(false, {160, 120}, QString(), colour, 1.0),
              m_scene->makeScreenshot(true, {160, 120}, QString(), colour, 1.0));
}

TEST_F(ScreenshotGLTest, WithoutAViewOrASizeTheImageIsNullAndTheViewUntouched)
{
    const QImage before = viewPicture();
    // One zero dimension is enough to get a null image.
    EXPECT_TRUE(m_scene->makeScreenshot(true, QSize(0, 100), QString(), QColor(Qt::red), 1.0).isNull());
    EXPECT_EQ(viewPicture(), before);

    GrGraphicsScene unseen({}, nullptr, false);
    EXPECT_TRUE(unseen.makeScreenshot(true, {64, 64}, QString(), QColor(Qt::red), 1.0).isNull());
    unseen.prepareDelete();
}

// Where a picture holds anything but its background: the span of those pixels as fractions of
// the picture's width and height, and whether its outermost rows and columns are background.
struct Drawn {
    // The defaults describe a picture in which nothing is drawn.
    double width = 0.0;
    double height = 0.0;
    bool bordersClear = true;
};

Drawn drawnIn(const QImage& image, QRgb background)
{
    // The bounds start inside out, so the first drawn pixel sets all four; a right edge still at
    // -1 afterwards means there was none.
    int left = image.width(), right = -1, top = image.height(), bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (rgbAt(image, x, y) == background)
                continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    Drawn drawn;
    if (right < 0)
        return drawn;
    // Both ends are included, hence the 1: columns 100 to 299 of a picture 400 wide give 200 / 400
    // = 0.5.
    drawn.width = double(right - left + 1) / image.width();
    drawn.height = double(bottom - top + 1) / image.height();
    drawn.bordersClear = left > 0 && top > 0 && right < image.width() - 1 && bottom < image.height() - 1;
    return drawn;
}

class ScreenshotFramingGLTest : public core_gltest::MdiAreaTest, public ::testing::WithParamInterface<bool>
{
protected:
    ScreenshotFramingGLTest() : MdiAreaTest({660, 240}) {}
    void TearDown() override
    {
        GrGraphicsScene::setFramebufferShotsAllowed(true);
        MdiAreaTest::TearDown();
    }
};

// A picture narrower than the view shows all the view shows, with background above and below,
// and one wider adds background at the sides; neither crops. On both paths.
TEST_P(ScreenshotFramingGLTest, APictureOfAnotherShapeIsFittedNotCropped)
{
    GrGraphicsScene::setFramebufferShotsAllowed(GetParam());
    core_gltest::ViewInSubWindow<> shown(*m_area, {640, 220},
                                         [](QObject* parent) { return new GrGraphicsScene({}, parent, false); });
    // A view about three times as wide as high.
    shown.sub->showMaximized();
    // Maximizing takes effect through the event loop, and the sizes read below depend on it.
    ASSERT_TRUE(core_gltest::WaitFor([&] { return shown.scene->viewWidget()->width() > 500; }));
    {
        GrObjectBuilder builder(shown.document);
        std::vector<SPtr<MbModel>> models{SPtr<MbModel>(core_gltest::TwoInstancesModel(100.0))};
        builder.calcCountObjects(models);
        ASSERT_TRUE(builder.buildGrModel(models));
        QSignalSpy finished(shown.scene, &GrGraphicsScene::finishBuild);
        shown.scene->slotStartRebuildAllReps(shown.document->graphicsModel());
        ASSERT_TRUE(core_gltest::WaitFor([&] { return finished.count() > 0; }, 30000));
        ASSERT_TRUE(core_gltest::WaitFor([&] { return shown.scene->isEngineInitialized(); }));
    }
    shown.scene->zoomFit(MbCube(), false);
    const QSize viewSize = shown.scene->viewWidget()->size();
    const double viewAspect = double(viewSize.width()) / viewSize.height();
    const QColor green(20, 200, 40);
    const QRgb background = green.rgb() & 0x00FFFFFFu;

    const QImage asShown = shown.scene->makeScreenshot(true, viewSize, QString(), green, viewAspect);
    const Drawn view = drawnIn(asShown, background);
    // With nothing drawn every fraction would be 0 and the comparisons below would agree without
    // meaning.
    ASSERT_GT(view.width, 0.1) << "the model is seen";
    // A model that touched the edge of the view itself could not be told from one cropped by the
    // shot.
    ASSERT_TRUE(view.bordersClear);

    const QImage narrow = shown.scene->makeScreenshot(true, {400, 300}, QString(), green, 4.0 / 3.0);
    ASSERT_EQ(narrow.size(), QSize(400, 300));
    const Drawn fitted = drawnIn(narrow, background);
    EXPECT_TRUE(fitted.bordersClear) << "nothing cut off";
    EXPECT_NEAR(fitted.width, view.width, 0.04) << "the view's width spans the picture's";
    // At a view ratio of 3, the view fills 400 by 133 of the 400 by 300 picture. Heights shrink by
    // 1.333 / 3 = 0.444, so a model covering 0.9 of the view's height covers 0.4 of the picture's.
    EXPECT_NEAR(fitted.height, view.height * (4.0 / 3.0) / viewAspect, 0.04) << "background above and below";

    const QImage wide = shown.scene->makeScreenshot(true, {800, 200}, QString(), green, 4.0);
    const Drawn wider = drawnIn(wide, background);
    EXPECT_TRUE(wider.bordersClear);
    // At 4 to 1 the picture is wider than the view, so the height carries over unchanged and the
    // extra width becomes background.
    EXPECT_NEAR(wider.height, view.height, 0.04) << "the view's height spans the picture's";

    // The view itself is as it was.
    EXPECT_EQ(shown.scene->makeScreenshot(true, viewSize, QString(), green, viewAspect), asShown);
}

INSTANTIATE_TEST_SUITE_P(Paths, ScreenshotFramingGLTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "Framebuffer" : "Fallback");
                         });

} // namespace
