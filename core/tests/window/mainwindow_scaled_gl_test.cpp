// The main window on a screen scaled by 2, as a HiDPI desktop sets it: a click in the middle of
// a box selects it, a click on the background selects nothing, and the axis triad sits in the
// view's bottom-right corner. The scale must be set before the application exists, so these
// cases have a program of their own.
#include "window/gr_mainwindow.h"
#include "config_home.h"
#include "gl_fixture.h"
#include "window/gr_subwindow.h"
#include "viewdocument/gr_document.h"
#include "vieweditor/gr_editordocument.h"
#include "vieweditor/gr_selectmanager.h"
#include "viewscene/gr_graphicsview.h"
#include "viewscene/gr_scene.h"
#include "zyn/exchange.h"
#include "zyn/model.h"
#include "occ/solid_impl.h"
#include "graphics/lyr_viewport.h"
#include "rendering/lyr_scenecontent.h"

#include <BRepPrimAPI_MakeBox.hxx>
#include <gtest/gtest.h>
#include <QMdiArea>
#include <QOpenGLWidget>
#include <QPointer>
#include <QTemporaryDir>

#include <cstdlib>

namespace {

// Before main: the application made for the first case reads it.
const bool kScaled = (setenv("QT_SCALE_FACTOR", "2", 1), true);

class LyrixEnvironment : public ::testing::Environment
{
public:
    void TearDown() override { core_gltest::LyrixApplication().reset(); }
};
const auto* const kLyrix = ::testing::AddGlobalTestEnvironment(new LyrixEnvironment);

class ScaledMainWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(qgetenv("DISPLAY"), QByteArray()) << "gl tests need an X display (run under Xvfb)";
        (void)configHome();
        core_gltest::EnsureSetUp();
        ASSERT_TRUE(m_dir.isValid());
        m_window = new MainWindow;
        m_window->resize(800, 560);
        m_window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_window));
        ASSERT_DOUBLE_EQ(m_window->devicePixelRatioF(), 2.0) << "the screen is scaled";
    }
    void TearDown() override
    {
        if (m_window) {
            core_gltest::WaitFor([&] { return !m_window->progressBar(); }, 30000);
            for (QMdiSubWindow* sub : m_window->mdiArea()->subWindowList())
                if (auto* doc = static_cast<SubWindow*>(sub)->document())
                    doc->setModified(false);
            delete m_window.data();
        }
        QTest::qWait(20);
    }

    QTemporaryDir m_dir;
    QPointer<MainWindow> m_window;
};

bool isTriadColour(QRgb c)
{
    const int high = std::max({qRed(c), qGreen(c), qBlue(c)});
    const int low = std::min({qRed(c), qGreen(c), qBlue(c)});
    return high > 150 && high - low > 120;
}

TEST_F(ScaledMainWindowTest, ClicksPickWhatIsUnderThePointerAndTheTriadSitsInTheCorner)
{
    SPtr<MbModel> model(new MbModel());
    model->AddItem(*zyn::detail::MakeSolid(BRepPrimAPI_MakeBox(40, 40, 40).Shape()));
    const QString file = m_dir.path() + QStringLiteral("/box.zyn");
    ASSERT_EQ(zyn::ExportIntoFile(*model, file.toStdWString()), cnv_Success);
    m_window->openFile(file);
    auto* sub = qobject_cast<SubWindow*>(m_window->mdiArea()->activeSubWindow());
    ASSERT_NE(sub, nullptr);
    ASSERT_TRUE(core_gltest::WaitFor(
        [&] {
            return !m_window->progressBar() && !sub->scene()->isBuilding() &&
                   !sub->scene()->GetSceneContent()->GetBoundingBox().IsEmpty();
        },
        30000));
    auto* view = dynamic_cast<GrGraphicsView*>(sub->widget());
    ASSERT_NE(view, nullptr);
    auto* widget = qobject_cast<QOpenGLWidget*>(view->viewport());
    ASSERT_NE(widget, nullptr);
    sub->scene()->setModelTreeVisible(false);
    sub->scene()->update();
    QTest::qWait(300);

    // The picture has device pixels: twice the logical size.
    QImage image = widget->grabFramebuffer();
    ASSERT_EQ(image.width(), 2 * widget->width());
    QRect triad;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (isTriadColour(image.pixel(x, y)))
                triad |= QRect(x, y, 1, 1);
    if (const char* dir = std::getenv("ZV_SHOT_DIR"))
        image.save(QStringLiteral("%1/scaled-open.png").arg(QString::fromLocal8Bit(dir)));
    ASSERT_FALSE(triad.isEmpty()) << "the triad is drawn";
    EXPECT_GT(triad.left(), image.width() * 3 / 5) << "right";
    EXPECT_GT(triad.right(), image.width() * 9 / 10) << "at the right border";
    EXPECT_GT(triad.top(), image.height() / 2) << "bottom";
    EXPECT_GT(triad.bottom(), image.height() * 4 / 5) << "at the bottom border";

    SelectManager* selection = view->editorDocument()->selectManager();
    ASSERT_NE(selection, nullptr);
    const auto click = [&](const QPoint& at) {
        QTest::mouseMove(widget, at);
        QTest::qWait(80);
        QTest::mouseMove(widget, at + QPoint(1, 1));
        QTest::qWait(80);
        QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, at + QPoint(1, 1));
        QTest::qWait(120);
    };
    // The box is in the middle, its right face right of the centre; the band along the top is
    // background.
    click(widget->rect().center() + QPoint(widget->width() / 10, 0));
    EXPECT_FALSE(selection->selectionList().empty()) << "the box under the pointer is selected";
    if (const char* dir = std::getenv("ZV_SHOT_DIR"))
        widget->grabFramebuffer().save(QStringLiteral("%1/scaled-selected.png").arg(QString::fromLocal8Bit(dir)));
    click(QPoint(widget->width() / 2, 6));
    EXPECT_TRUE(selection->selectionList().empty()) << "a click on the background selects nothing";
}

} // namespace
