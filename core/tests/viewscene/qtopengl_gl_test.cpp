// The Qt OpenGL adapter on real contexts: the context shell as the library's current context with
// its function lists, its done-current inside and outside paintGL, a widget deleted while current;
// a clear and a triangle drawn and read back through the shell's list; QtOpenGLContext on a
// QWindow; a widget moved to another top-level window gets a new shell; the self-contained scene
// widget orbits, ignores input with its switches off and a zero or horizontal wheel turn, and is
// saved as a screenshot.

#include "gl_fixture.h"

#include "viewscene/gr_qtopenglcontext.h"
#include "viewscene/gr_qtopenglfunctionlist.h"
#include "viewscene/gr_qtopenglscenewidget.h"
#include "viewscene/gr_qtopenglwidget.h"

#include <QDir>
#include <QImage>
#include <QMouseEvent>
#include <QShowEvent>
#include <QOpenGLContext>
#include <QThread>
#include <QWheelEvent>
#include <QWindow>

#include "corelib/kernel/lyr_metaobject.h"
#include "corelib/nodes/lyr_scenesegment.h"
#include "graphics/lyr_camera.h"
#include "graphics/lyr_viewport.h"
#include "render/frontend/lyr_graphicsscene.h"
#include "render/geometry/lyr_boxgeometry.h"
#include "render/geometry/lyr_geometryrep.h"
#include "rendering/lyr_material.h"
#include "rendering/lyr_scenecontent.h"

#include <cstdio>
#include <memory>

namespace {

using LYR::OpenGLContextInterface;
using LYR::QtLyrix::QtOpenGLContextShell;
using LYR::QtLyrix::QtOpenGLWidget;

// Runs the Qt OpenGL classes on real contexts and checks the library's current context next to
// Qt's. A widget has no context shell until it is initialised, so the tests show it and wait for
// exposure first, then make the shell current before any GL call. One pair of helpers draws a
// triangle and reads pixels back, for the widget and for the bare window. The scene widget tests
// build two boxes and drive the camera with synthetic mouse and wheel events. This environment
// releases the shared library application after the last test.
class LyrixEnvironment : public ::testing::Environment
{
public:
    void TearDown() override { core_gltest::LyrixApplication().reset(); }
};
// The constant exists only to run the registration during static initialisation, before the tests
// start. Googletest takes ownership of the environment.
const auto* const kLyrixEnvironment = ::testing::AddGlobalTestEnvironment(new LyrixEnvironment);

class QtOpenGLTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // qgetenv gives an empty array for an unset variable, so an unset and an empty DISPLAY
        // both stop the test here.
        ASSERT_NE(qgetenv("DISPLAY"), QByteArray()) << "gl tests need an X display (run under Xvfb)";
        core_gltest::EnsureSetUp();
    }

    // A failed assertion here leaves only this helper and the caller goes on, so callers check the
    // shell or isInitialized themselves before they use the context.
    static void Show(QWidget& widget, int w = 96, int h = 64)
    {
        widget.resize(w, h);
        widget.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
    }
};

// Calls the shell's DoneCurrent inside paintGL and records what the library sees then.
class ProbeWidget : public QtOpenGLWidget
{
public:
    // What paintGL sees can't be observed from outside while it runs, so it is stored in these
    // fields for the test to read afterwards.
    OpenGLContextInterface* m_afterDoneCurrent = nullptr;
    unsigned m_shellFramebuffer = 0;
    unsigned m_widgetFramebuffer = 0;
    int m_paints = 0;

protected:
    void paintGL() override
    {
        ++m_paints;
        if (QtOpenGLContextShell* shell = contextShell()) {
            shell->MakeCurrent();
            // Both names are read in the same paint, because they are compared with each other
            // later.
            m_shellFramebuffer = shell->GetDefaultFrameBufferObject();
            m_widgetFramebuffer = defaultFramebufferObject();
            shell->DoneCurrent();
            m_afterDoneCurrent = OpenGLContextInterface::GetCurrentContext();
        }
    }
};

TEST_F(QtOpenGLTest, ShellIsTheLibrarysCurrentContextWithItsLists)
{
    ProbeWidget widget;
    // No shell exists before the widget is first initialised.
    EXPECT_EQ(widget.contextShell(), nullptr);
    // Both meta objects: Qt casts to the library part by its base name; the library sees its slot.
    EXPECT_EQ(widget.qt_metacast("Object"), static_cast<void*>(static_cast<LYR::Object*>(&widget)));
    EXPECT_STREQ(widget.GetMetaObject()->GetClassName(), "QtOpenGLWidget");
    EXPECT_GE(widget.GetMetaObject()->GetIndexMethod("updateWidget()"), 0);
    widget.MakeCurrent(); // nothing before the shell exists
    widget.DoneCurrent();
    Show(widget);
    ASSERT_TRUE(widget.isInitialized());
    QtOpenGLContextShell* shell = widget.contextShell();
    ASSERT_NE(shell, nullptr);

    ASSERT_TRUE(shell->MakeCurrent());
    EXPECT_EQ(OpenGLContextInterface::GetCurrentContext(), shell);
    auto* functions = dynamic_cast<LYR::QtLyrix::QtOpenGLFunctionList*>(shell->GetFunctionList());
    ASSERT_NE(functions, nullptr);
    // The list must wrap the functions object of the widget's own context, so the pointers are
    // compared and not just the results.
    EXPECT_EQ(functions->functions(), widget.context()->functions());
    auto* extra = dynamic_cast<LYR::QtLyrix::QtOpenGLExtraFunctionList*>(shell->GetExtraFunctionList());
    ASSERT_NE(extra, nullptr);
    EXPECT_EQ(extra->functions(), widget.context()->extraFunctions());
    EXPECT_TRUE(shell->IsValid());
    EXPECT_FALSE(shell->IsOpenGLES());
    EXPECT_FALSE(shell->IsSharing());
    EXPECT_NE(shell->GetProcAddress("glClear"), nullptr);
    functions->InitGLFunctionList(); // again, on the context current now
    EXPECT_NE(functions->glGetString(GL_VERSION), nullptr);

    // Inside paintGL Qt keeps the widget's context current: the shell stays the current context.
    // (Qt defers a repaint within one refresh interval of the last composition.)
    widget.m_afterDoneCurrent = nullptr;
    // The count proves that the repaint really reached paintGL. With the pointer cleared just
    // before, the value checked below can only come from a paint after that.
    const int paints = widget.m_paints;
    // 40 ms is more than two frames at 60 Hz, so the repaint below runs at once instead of being
    // deferred.
    QThread::msleep(40);
    widget.repaint();
    EXPECT_GT(widget.m_paints, paints);
    EXPECT_EQ(widget.m_afterDoneCurrent, shell);
    // While it paints, the widget's framebuffer is the context's default one.
    EXPECT_NE(widget.m_shellFramebuffer, 0u);
    // The check above rules out 0 first, since two zeros would also be equal without naming the
    // widget's framebuffer.
    EXPECT_EQ(widget.m_shellFramebuffer, widget.m_widgetFramebuffer);

    // With a Qt context current, DoneCurrent changes nothing; with none, it clears the library's.
    ASSERT_TRUE(shell->MakeCurrent());
    shell->DoneCurrent();
    EXPECT_EQ(OpenGLContextInterface::GetCurrentContext(), shell);
    // This is Qt's own doneCurrent, spelled with a small d. It releases the Qt context but leaves
    // the library's pointer as it is, which sets up the second case.
    widget.doneCurrent();
    ASSERT_EQ(QOpenGLContext::currentContext(), nullptr);
    shell->DoneCurrent();
    EXPECT_EQ(OpenGLContextInterface::GetCurrentContext(), nullptr);
}

TEST_F(QtOpenGLTest, AWidgetDeletedWhileCurrentLeavesNoCurrentContext)
{
    auto widget = std::make_unique<QtOpenGLWidget>();
    Show(*widget);
    ASSERT_NE(widget->contextShell(), nullptr);
    widget->MakeCurrent();
    ASSERT_EQ(OpenGLContextInterface::GetCurrentContext(), widget->contextShell());
    // The shell dies with the widget, so a current context left in place would be a dangling
    // pointer.
    widget.reset();
    EXPECT_EQ(OpenGLContextInterface::GetCurrentContext(), nullptr);
}

// A red triangle over a blue clear, drawn and read back through the portable list only.
void DrawTriangle(LYR::OpenGLFunctionListInterface& gl, int w, int h)
{
    // The size is in framebuffer pixels, not in Qt's logical units. The caller must have made the
    // context current.
    gl.glViewport(0, 0, w, h);
    gl.glClearColor(0.0F, 0.0F, 1.0F, 1.0F);
    gl.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // With the depth test off, depth state left by earlier drawing can't hide the triangle.
    gl.glDisable(GL_DEPTH_TEST);
    const char* vertex = "#version 120\nattribute vec2 p;\nvoid main() { gl_Position = vec4(p, 0.0, 1.0); }\n";
    const char* fragment = "#version 120\nvoid main() { gl_FragColor = vec4(1.0, 0.0, 0.0, 1.0); }\n";
    const GLuint vs = gl.glCreateShader(GL_VERTEX_SHADER);
    gl.glShaderSource(vs, 1, &vertex, nullptr);
    gl.glCompileShader(vs);
    const GLuint fs = gl.glCreateShader(GL_FRAGMENT_SHADER);
    gl.glShaderSource(fs, 1, &fragment, nullptr);
    gl.glCompileShader(fs);
    const GLuint program = gl.glCreateProgram();
    gl.glAttachShader(program, vs);
    gl.glAttachShader(program, fs);
    // The binding takes effect at link time, so it must come before glLinkProgram. The attribute
    // calls below rely on location 0.
    gl.glBindAttribLocation(program, 0, "p");
    gl.glLinkProgram(program);
    GLint linked = 0;
    // The compile status is not queried separately: a shader that failed to compile makes the link
    // fail, and it shows here.
    gl.glGetProgramiv(program, GL_LINK_STATUS, &linked);
    ASSERT_EQ(linked, GL_TRUE);
    gl.glUseProgram(program);
    // The corners lie at (-0.5, -0.5), (0.5, -0.5) and (0, 0.6). In a 64 by 64 viewport that
    // covers x from 16 to 48 and y from 16 to about 51, so pixel (32, 32) is inside and (1, 1)
    // stays clear.
    const GLfloat points[] = {-0.5F, -0.5F, 0.5F, -0.5F, 0.0F, 0.6F};
    // With no buffer bound, the last argument of glVertexAttribPointer is read as a client memory
    // address; with one bound it would be an offset into the buffer. The array must therefore live
    // until the draw call.
    gl.glBindBuffer(GL_ARRAY_BUFFER, 0);
    gl.glEnableVertexAttribArray(0);
    gl.glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, points);
    gl.glDrawArrays(GL_TRIANGLES, 0, 3);
    gl.glDisableVertexAttribArray(0);
    // A program in use is only marked for deletion, so it is released first.
    gl.glUseProgram(0);
    gl.glDeleteProgram(program);
    gl.glDeleteShader(vs);
    gl.glDeleteShader(fs);
    gl.glFinish();
    // GL keeps an error until it is asked for, so this one check covers all the calls above.
    EXPECT_EQ(gl.glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

struct Rgb {
    int r, g, b;
};

// Reads from the framebuffer bound at the time. GL counts y from the bottom, unlike Qt.
Rgb ReadPixel(LYR::OpenGLFunctionListInterface& gl, int x, int y)
{
    unsigned char rgba[4] = {};
    gl.glPixelStorei(GL_PACK_ALIGNMENT, 1);
    gl.glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    return {rgba[0], rgba[1], rgba[2]};
}

TEST_F(QtOpenGLTest, ATriangleDrawnAndReadBackThroughTheShellsList)
{
    QtOpenGLWidget widget;
    Show(widget, 64, 64);
    QtOpenGLContextShell* shell = widget.contextShell();
    ASSERT_NE(shell, nullptr);
    ASSERT_TRUE(shell->MakeCurrent()); // binds the widget's framebuffer
    LYR::OpenGLFunctionListInterface& gl = *shell->GetFunctionList();
    // The framebuffer is sized in device pixels: a width of 64 at a ratio of 2 gives 128.
    const int w = widget.width() * widget.devicePixelRatio();
    const int h = widget.height() * widget.devicePixelRatio();
    DrawTriangle(gl, w, h);
    // The middle must be the triangle's pure red and the corner the blue of the clear.
    const Rgb centre = ReadPixel(gl, w / 2, h / 2);
    const Rgb corner = ReadPixel(gl, 1, 1);
    EXPECT_EQ(centre.r, 255);
    EXPECT_EQ(centre.b, 0);
    EXPECT_EQ(corner.r, 0);
    EXPECT_EQ(corner.b, 255);
    EXPECT_NE(shell->GetExtraFunctionList()->glGetStringi(GL_EXTENSIONS, 0), nullptr);
}

TEST_F(QtOpenGLTest, QtOpenGLContextOnAWindow)
{
    QWindow window;
    // The surface type has to be set before create() makes the native window.
    window.setSurfaceType(QSurface::OpenGLSurface);
    window.resize(64, 64);
    window.create();
    LYR::RenderingAreaFormat format;
    LYR::QtLyrix::QtOpenGLContext context(&window, format);
    // The function lists exist only once the context has been created and made current, so this is
    // null here and checked again below.
    EXPECT_EQ(context.GetFunctionList(), nullptr);
    context.setFormat(QSurfaceFormat::defaultFormat());
    ASSERT_TRUE(context.create());
    ASSERT_TRUE(context.MakeCurrent());
    EXPECT_EQ(OpenGLContextInterface::GetCurrentContext(), &context);
    ASSERT_NE(context.GetFunctionList(), nullptr);
    ASSERT_NE(context.GetExtraFunctionList(), nullptr);
    EXPECT_TRUE(context.IsValid());
    EXPECT_FALSE(context.IsSharing());
    EXPECT_EQ(context.window(), &window);
    EXPECT_NE(context.GetProcAddress("glDrawArrays"), nullptr);

    LYR::OpenGLFunctionListInterface& gl = *context.GetFunctionList();
    DrawTriangle(gl, 64, 64);
    EXPECT_EQ(ReadPixel(gl, 32, 32).r, 255);
    // Swapped only after the pixel was read, since the back buffer's content is undefined after a
    // swap.
    context.SwapBuffers();
    // Unlike the widget's shell, this context also releases the Qt context, as the two checks
    // below show.
    context.DoneCurrent();
    EXPECT_EQ(OpenGLContextInterface::GetCurrentContext(), nullptr);
    EXPECT_EQ(QOpenGLContext::currentContext(), nullptr);
}

TEST_F(QtOpenGLTest, MovingToAnotherTopLevelWindowMakesANewShell)
{
    QWidget first;
    // The first window owns the widget until setParent hands it to the second.
    auto* widget = new QtOpenGLWidget(&first);
    widget->setGeometry(0, 0, 64, 64);
    Show(first);
    ASSERT_TRUE(widget->isInitialized());

    QWidget second;
    Show(second);
    // Qt hides a widget when its parent changes, so it must be shown again before it can get a new
    // context.
    widget->setParent(&second);
    widget->setGeometry(0, 0, 64, 64);
    widget->show();
    ASSERT_TRUE(core_gltest::WaitFor([&] { return widget->isInitialized() && widget->context(); }));
    // Fetched after the move, because the earlier shell belonged to the old context.
    QtOpenGLContextShell* shell = widget->contextShell();
    ASSERT_NE(shell, nullptr);
    ASSERT_TRUE(shell->MakeCurrent());
    auto* functions = dynamic_cast<LYR::QtLyrix::QtOpenGLFunctionList*>(shell->GetFunctionList());
    ASSERT_NE(functions, nullptr);
    // The lists name the new context's functions, not the destroyed one's.
    EXPECT_EQ(functions->functions(), widget->context()->functions());
    DrawTriangle(*functions, 64, 64);
}

// ---- The self-contained scene widget --------------------------------------------------------

void AddBox(LYR::SceneSegment* root, double x, const LYR::Color& colour)
{
    auto* box = new LYR::BoxGeometry(2.0, 2.0, 2.0);
    box->AddMaterial(new LYR::Material(colour));
    box->UpdateGeometry();
    auto* rep = new LYR::GeometryRep;
    rep->AddGeometry(box);
    auto* segment = new LYR::SceneSegment(rep, LYR::NodeKey::GenerationKey(), nullptr);
    MbMatrix3D placement;
    // Row 3 of the matrix holds the translation. At -1.6 and 1.6 the origins are 3.2 apart, so
    // boxes 2 wide leave a gap of 1.2 between them.
    placement.SetEl(3, 0, x);
    segment->CreateRelativeMatrix(placement);
    root->AddSegment(segment);
}

class SceneWidgetTest : public QtOpenGLTest
{
protected:
    void SetUp() override
    {
        QtOpenGLTest::SetUp();
        m_widget = std::make_unique<LYR::QtLyrix::QtOpenGLSceneWidget>();
        AddBox(m_widget->GetSceneContent()->GetRootSegment(), -1.6, LYR::Color(200, 120, 40, 255));
        AddBox(m_widget->GetSceneContent()->GetRootSegment(), 1.6, LYR::Color(60, 170, 90, 255));
        Show(*m_widget, 320, 240);
        ASSERT_TRUE(m_widget->isInitialized());
        // From (6, 5, 9) to the origin the distance is the square root of 142, about 11.92, which
        // the orbit and zoom tests start from.
        m_widget->GetCamera()->Init(MbCartPoint3D(6, 5, 9), MbCartPoint3D(0, 0, 0), MbVector3D(0, 1, 0));
        m_widget->GetViewport()->SetBackgroundColour(LYR::Color(40, 60, 90, 255));
    }

    // Derives the window and global positions from the widget position, so all three agree as they
    // would for real input.
    void Send(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held)
    {
        QMouseEvent event(type, at, m_widget->mapTo(m_widget->window(), at), m_widget->mapToGlobal(at), button, held,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(m_widget.get(), &event);
    }

    // Two moves of (40, 15) each follow the press. As in Qt, a move names no button of its own and
    // the release no longer holds one.
    void Drag(Qt::MouseButton button)
    {
        Send(QEvent::MouseButtonPress, QPoint(100, 100), button, button);
        Send(QEvent::MouseMove, QPoint(140, 115), Qt::NoButton, button);
        Send(QEvent::MouseMove, QPoint(180, 130), Qt::NoButton, button);
        Send(QEvent::MouseButtonRelease, QPoint(180, 130), button, Qt::NoButton);
    }

    // The angle is in eighths of a degree, so 120 is one usual wheel notch of 15 degrees.
    void Wheel(QPoint angle)
    {
        QWheelEvent event(QPointF(50, 50), m_widget->mapToGlobal(QPoint(50, 50)), QPoint(), angle, Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(m_widget.get(), &event);
    }

    [[nodiscard]] MbCartPoint3D Eye() const { return m_widget->GetCamera()->GetPosition(); }

    std::unique_ptr<LYR::QtLyrix::QtOpenGLSceneWidget> m_widget;
};

// Counts the UpdateRequest events a widget receives.
class UpdateRequestCounter : public QObject
{
public:
    int m_count = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::UpdateRequest)
            ++m_count;
        // False lets the event go on to the widget, which has to handle the request before the
        // next show can post another.
        return false;
    }
};

TEST_F(QtOpenGLTest, TwoShowsPostOneUpdateRequest)
{
    // A child, so that Qt's own update requests go to the window, not to the widget.
    QWidget window;
    auto* widget = new LYR::QtLyrix::QtOpenGLSceneWidget(&window);
    widget->setGeometry(0, 0, 64, 64);
    Show(window);
    // Lets the requests of the real first show run out before the counter is installed.
    QTest::qWait(50);
    UpdateRequestCounter counter;
    widget->installEventFilter(&counter);
    // Sent by hand and handled synchronously, so both shows happen before the loop can deliver a
    // request.
    QShowEvent first;
    QCoreApplication::sendEvent(widget, &first);
    QShowEvent second;
    QCoreApplication::sendEvent(widget, &second);
    QCoreApplication::processEvents();
    EXPECT_EQ(counter.m_count, 1);
    QShowEvent third; // handled: the next one posts again
    QCoreApplication::sendEvent(widget, &third);
    QCoreApplication::processEvents();
    EXPECT_EQ(counter.m_count, 2);
    EXPECT_STREQ(widget->GetMetaObject()->GetClassName(), "QtOpenGLSceneWidget");
}

bool Same(const MbCartPoint3D& a, const MbCartPoint3D& b)
{
    return a.DistanceToPoint(b) < 1e-9;
}

// No switch is touched here, so this also fixes that orbit, pan and zoom start switched off.
TEST_F(SceneWidgetTest, SwitchesOffNothingMoves)
{
    const MbCartPoint3D before = Eye();
    Drag(Qt::LeftButton);
    Drag(Qt::MiddleButton);
    Wheel(QPoint(0, 120));
    EXPECT_TRUE(Same(Eye(), before));
}

TEST_F(SceneWidgetTest, AnOrbitDragMovesTheCamera)
{
    m_widget->SetOrbitEnabled(true);
    const MbCartPoint3D before = Eye();
    // An orbit turns the eye around the target, so the position must change while this distance
    // stays.
    const double distance = m_widget->GetCamera()->DistanceCameraToTarget();
    Drag(Qt::LeftButton);
    EXPECT_FALSE(Same(Eye(), before));
    EXPECT_NEAR(m_widget->GetCamera()->DistanceCameraToTarget(), distance, 1e-6 * distance);
    // A middle drag without the pan switch moves nothing.
    const MbCartPoint3D orbited = Eye();
    Drag(Qt::MiddleButton);
    EXPECT_TRUE(Same(Eye(), orbited));
}

TEST_F(SceneWidgetTest, OnlyAVerticalWheelTurnZooms)
{
    m_widget->SetZoomEnabled(true);
    const double distance = m_widget->GetCamera()->DistanceCameraToTarget();
    Wheel(QPoint(0, 0));   // a touchpad phase
    Wheel(QPoint(120, 0)); // a horizontal scroll
    EXPECT_DOUBLE_EQ(m_widget->GetCamera()->DistanceCameraToTarget(), distance);
    Wheel(QPoint(0, 120));
    // One notch divides the distance by 1.28, from about 11.92 to 9.31; the opposite notch
    // multiplies it back to the start.
    EXPECT_NEAR(m_widget->GetCamera()->DistanceCameraToTarget(), distance / 1.28, 1e-9 * distance);
    Wheel(QPoint(0, -120));
    EXPECT_NEAR(m_widget->GetCamera()->DistanceCameraToTarget(), distance, 1e-9 * distance);
}

TEST_F(SceneWidgetTest, TheSceneShowsAndIsSavedAsAScreenshot)
{
    QImage image;
    // Must stay equal to the background set in SetUp, because both pixel checks compare with it
    // exactly.
    const QRgb background = qRgb(40, 60, 90);
    // Each try asks for an update and grabs a new frame. The first pixel is 40 left of the middle,
    // (120, 120) in a 320 by 240 image, because the middle looks at the origin between the boxes.
    // The corner must still be background, so a frame filled with one wrong colour does not pass.
    const bool shown = core_gltest::WaitFor([&] {
        m_widget->update();
        image = m_widget->grabFramebuffer();
        return !image.isNull() && image.pixel(image.width() / 2 - 40, image.height() / 2) != background &&
               image.pixel(2, 2) == background;
    });
    const QString path = QDir::current().absoluteFilePath(QStringLiteral("core_scene_widget.png"));
    // Saved before the result is checked, so a run in which the boxes never appear still leaves
    // its last picture to look at. A null image can't be saved and fails here.
    ASSERT_TRUE(image.save(path));
    std::printf("scene widget screenshot: %s\n", qPrintable(path));
    EXPECT_TRUE(shown) << "the boxes never showed over the background";
}

} // namespace
