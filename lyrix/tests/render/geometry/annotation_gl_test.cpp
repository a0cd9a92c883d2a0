// Annotations drawn into an 800 x 600 framebuffer object: screen-facing and readable labels under
// camera moves, pixel text under zoom, the box frame built on workers while the drawing thread
// draws, and a picture of a box frame beside a comment.

#include "gltest_fixture.h"

#include "corelib/common/lyr_globalflags.h"
#include "corelib/io/lyr_resource.h"
#include "corelib/lyr_image.h"
#include "corelib/nodes/lyr_scenesegment.h"
#include "render/geometry/lyr_boundingboxgeometry_p.h"
#include "render/geometry/lyr_boundingboxrep.h"
#include "render/geometry/lyr_commentrep.h"
#include "render/geometry/lyr_fontstore_p.h"
#include "render/geometry/lyr_geomfttextobject.h"
#include "render/geometry/lyr_labelgeometry.h"
#include "render/geometry/lyr_lineardimensiongeometry.h"
#include "render/geometry/lyr_pointcloudgeometry.h"
#include "render/geometry/lyr_valueaxisgeometry.h"
#include "rendering/lyr_renderstate.h"
#include "viewer/lyr_base_application.h"

#include <FTGL/ftgl.h>

#include <zyn/constants.h>
#include <zyn/placement.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace LYR;

namespace {

// Every Mask has this size until it is cropped: pixel (x, y) sits at index y * kWidth + x.
constexpr int kWidth = 800;
constexpr int kHeight = 600;
// Five pixels a unit.
constexpr double kHalfWidth = 80.0;
// 800 / (2 * 80) and 600 / (2 * 60) both give 5, so a unit is as long in x as in y. Changing one
// half size alone would stretch the labels.
constexpr double kHalfHeight = 60.0;

using Mask = std::vector<std::uint8_t>;

// A pixel box with both ends included. It starts inverted (x0 = 800, x1 = -1), so the first pixel
// found sets both ends, and with no pixel found W() and H() give 0. A single pixel gives 1 by 1.
struct Extent {
    int x0 = kWidth, y0 = kHeight, x1 = -1, y1 = -1;
    [[nodiscard]] int W() const { return x1 >= x0 ? x1 - x0 + 1 : 0; }
    [[nodiscard]] int H() const { return y1 >= y0 ? y1 - y0 + 1 : 0; }
};

class AnnotationGLTest : public lyr_test::GLTest
{
protected:
    AnnotationGLTest() : lyr_test::GLTest(lyr_test::Backend::Egl) {}

    void SetUp() override
    {
        // A fatal failure inside the base SetUp returns only from that function, so it has to be
        // asked for here before a context is made.
        lyr_test::GLTest::SetUp();
        if (HasFatalFailure())
            return;
        // The helpers use glMatrixMode, glOrtho and glLoadMatrixd, which a core profile does not
        // have.
        m_context = MakeCurrentContext(lyr_test::lyr_CompatibilityFormat());
        GlobalFlags::Initialize();
        // Needs the context of the lines above to be current.
        m_target = std::make_unique<lyr_test::TestFramebuffer>(kWidth, kHeight);
        Project(kHalfWidth, kHalfHeight);
    }
    void TearDown() override
    {
        // GL objects are deleted in the current context, so the fixture's own is made current
        // before the framebuffer goes. The pointer is null when SetUp stopped early.
        if (m_context)
            (void)m_context->MakeCurrent();
        m_target.reset();
    }

    // Puts the model origin in the middle of the viewport at width / (2 * halfWidth) pixels a
    // unit, and leaves the modelview matrix selected as identity. With depth test and lighting
    // off, later drawing covers earlier drawing and colours arrive as they were set, which the
    // colour masks rely on.
    static void Project(double halfWidth, double halfHeight, int width = kWidth, int height = kHeight)
    {
        ::glViewport(0, 0, width, height);
        ::glMatrixMode(GL_PROJECTION);
        ::glLoadIdentity();
        ::glOrtho(-halfWidth, halfWidth, -halfHeight, halfHeight, -1000, 1000);
        ::glMatrixMode(GL_MODELVIEW);
        ::glLoadIdentity();
        ::glDisable(GL_DEPTH_TEST);
        ::glDisable(GL_LIGHTING);
        ::glDisable(GL_CULL_FACE);
    }

    // The angle is in radians. An angle of zero skips the turn and returns the matrix as
    // constructed.
    static MbMatrix3D View(const MbVector3D& axis = MbVector3D(0, 0, 1), double angle = 0.0)
    {
        MbMatrix3D view;
        if (angle != 0.0)
            view.RotateAbout(axis, angle);
        return view;
    }

    // White has green and blue at 255, so Red() rejects the background.
    static void Clear()
    {
        ::glClearColor(1, 1, 1, 1);
        ::glClear(GL_COLOR_BUFFER_BIT);
    }

    // The view goes both into GL and into the RenderState, because drawing uses the one and label
    // matrices are calculated from the other; the two must agree. The scale is passed by hand and
    // does not follow Project().
    static RenderState State(const MbMatrix3D& view, double scale)
    {
        ::glMatrixMode(GL_MODELVIEW);
        ::glLoadMatrixd(view.GetData());
        RenderState state;
        state.SetModelViewMatrix(view);
        state.SetScale(scale);
        return state;
    }

    // Reads the bound framebuffer with row 0 at the bottom. Four bytes a pixel keep each row a
    // multiple of GL's default pack alignment of 4, so the rows are tightly packed.
    static std::vector<std::uint8_t> Pixels(int width = kWidth, int height = kHeight)
    {
        std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * height * 4);
        ::glFinish();
        ::glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        return rgba;
    }

    // The limits decide which smoothed edge pixels count. Red covering half of a white pixel gives
    // about (255, 128, 128) and is left out; at 60 percent it gives about (255, 102, 102) and
    // counts. The buffer must be kWidth by kHeight.
    static Mask Red(const std::vector<std::uint8_t>& rgba)
    {
        Mask mask(static_cast<std::size_t>(kWidth) * kHeight, 0);
        for (std::size_t i = 0; i < mask.size(); ++i) {
            const std::uint8_t* p = &rgba[i * 4];
            mask[i] = (p[0] > 150 && p[1] < 120 && p[2] < 120) ? 1 : 0;
        }
        return mask;
    }

    // Because rows are read from the bottom, y0 is the lowest row and y1 the highest. A blank mask
    // returns the inverted start values.
    static Extent Bounds(const Mask& m)
    {
        Extent e;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                if (m[static_cast<std::size_t>(y) * kWidth + x]) {
                    e.x0 = std::min(e.x0, x);
                    e.x1 = std::max(e.x1, x);
                    e.y0 = std::min(e.y0, y);
                    e.y1 = std::max(e.y1, y);
                }
        return e;
    }

    static std::size_t Count(const Mask& m) { return static_cast<std::size_t>(std::count(m.begin(), m.end(), 1)); }

    // The part of the mask inside the extent, moved to its corner.
    static Mask Crop(const Mask& m, const Extent& e)
    {
        // An empty extent gives an empty mask, since both loops then have nothing to run over.
        Mask out(static_cast<std::size_t>(e.W()) * e.H(), 0);
        for (int y = 0; y < e.H(); ++y)
            for (int x = 0; x < e.W(); ++x)
                out[static_cast<std::size_t>(y) * e.W() + x] =
                    m[static_cast<std::size_t>(e.y0 + y) * kWidth + (e.x0 + x)];
        return out;
    }

    // Swaps left and right within each row of width w: with w = 3, column 0 takes column 2. The
    // lower bound of 1 keeps an empty crop, whose width is 0, from dividing by zero.
    static Mask Mirror(const Mask& m, int w)
    {
        Mask out(m.size());
        const int h = static_cast<int>(m.size()) / std::max(w, 1);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                out[static_cast<std::size_t>(y) * w + x] = m[static_cast<std::size_t>(y) * w + (w - 1 - x)];
        return out;
    }

    // Pixels set in both masks over pixels set in either: 80 shared out of 100 gives 0.8. Masks
    // are compared index by index, so they need the same row width. Two blank masks give 0, not 1.
    static double Overlap(const Mask& a, const Mask& b)
    {
        std::size_t both = 0;
        std::size_t either = 0;
        for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
            both += (a[i] && b[i]) ? 1 : 0;
            either += (a[i] || b[i]) ? 1 : 0;
        }
        return either ? double(both) / double(either) : 0.0;
    }

    // Must return void, because ASSERT_TRUE leaves the function with a plain return. The caller
    // goes on after such a failure, with the failure recorded.
    static void SavePicture(int width, int height, const char* name)
    {
        std::vector<std::uint8_t> bgra(static_cast<std::size_t>(width) * height * 4);
        ::glFinish();
        ::glReadPixels(0, 0, width, height, GL_BGRA, GL_UNSIGNED_BYTE, bgra.data());
        Image image;
        ASSERT_TRUE(image.Init(width, height, Image::Bits32, bgra.data()));
        const std::string path = ::testing::TempDir() + name;
        EXPECT_TRUE(image.SavePNG(path));
        std::printf("picture: %s\n", path.c_str());
    }

    // Declared first, so it is constructed before the context and the framebuffer and destroyed
    // after them.
    BaseApplication m_application;
    std::unique_ptr<lyr_test::ContextOnArea> m_context;
    std::unique_ptr<lyr_test::TestFramebuffer> m_target;
};

// Red, so that the mask finds it, and not scalable, so that its size is in model units whatever
// scale the RenderState carries. The border is a set of side bits; 0 draws no line.
std::unique_ptr<LabelGeometry> RedLabel(const std::wstring& text, LabelGeometry::TextOrientation orientation,
                                        int border)
{
    auto label = std::make_unique<LabelGeometry>();
    label->SetFontSize(10);
    label->Init(text, MbPlacement3D(), border);
    label->SetOrientation(orientation);
    label->SetScalable(false);
    label->SetWireframeColor(Color(255, 0, 0, 255));
    return label;
}

} // namespace

TEST_F(AnnotationGLTest, AScreenFacingLabelStaysHorizontalUnderAnOrbit)
{
    auto label = RedLabel(L"Facing text", LabelGeometry::FacingScreen, 0);
    // Half the text size on both axes puts the middle of the text on the placement's origin, so
    // the turns below swing it about the centre of the picture.
    label->SetOrigin(MbVector(0.5, 0.5));
    Clear();
    label->DoRender(State(View(), 1.0));
    const Extent front = Bounds(Red(Pixels()));
    ASSERT_GT(front.W(), 100);
    // Text clearly wider than tall makes a turned label show up as a changed width and height.
    ASSERT_GT(front.W(), 2 * front.H());
    // 60 degrees about Y, then 36 degrees about X: enough to foreshorten text lying in the model
    // plane. The facing label may differ from the front view by 3 pixels of rasterising only.
    MbMatrix3D orbit = View(MbVector3D(0, 1, 0), Math::PI / 3);
    orbit.RotateAbout(MbVector3D(1, 0, 0), Math::PI / 5);
    Clear();
    label->DoRender(State(orbit, 1.0));
    const Extent orbited = Bounds(Red(Pixels()));
    EXPECT_NEAR(orbited.W(), front.W(), 3);
    EXPECT_NEAR(orbited.H(), front.H(), 3);

    // The same text kept in its placement is foreshortened.
    label->SetOrientation(LabelGeometry::InPlacement);
    Clear();
    label->DoRender(State(orbit, 1.0));
    // At 60 degrees about Y the baseline shrinks to cos 60 = 0.5 of its length, which leaves room
    // below the 0.7 asked for.
    EXPECT_LT(Bounds(Red(Pixels())).W(), 0.7 * front.W());
}

TEST_F(AnnotationGLTest, AReadableLabelFromBehindReadsLeftToRightWithItsBorderUnturned)
{
    // Only the left side of the border, so that its place shows whether it turned.
    auto label = RedLabel(L"Readable", LabelGeometry::Readable, LabelGeometry::BorderLeft);
    // Four units, or 20 pixels, between the border and the text, so blanking the border's columns
    // below does not cut into the first letter.
    label->SetMargin(MbRect(4, 0, 0, 0));
    // Draws the label under a view and returns the text alone, cropped to its own corner so that
    // two views can be compared. The border's column and the text's extent come back in
    // framebuffer pixels.
    auto textMask = [&](const MbMatrix3D& view, int& borderColumn, Extent& text) {
        Clear();
        label->DoRender(State(view, 1.0));
        Mask m = Red(Pixels());
        // The border: the column holding most pixels; the text is the rest.
        std::vector<int> columns(kWidth, 0);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                columns[static_cast<std::size_t>(x)] += m[static_cast<std::size_t>(y) * kWidth + x];
        // An unbroken vertical line over the full height holds more pixels than a column of
        // letters; of equal columns the leftmost is taken.
        borderColumn = static_cast<int>(std::max_element(columns.begin(), columns.end()) - columns.begin());
        // Five columns are blanked, since the line may be smoothed or more than one pixel wide.
        // The bounds keep the loop inside the row.
        for (int y = 0; y < kHeight; ++y)
            for (int x = std::max(0, borderColumn - 2); x <= std::min(kWidth - 1, borderColumn + 2); ++x)
                m[static_cast<std::size_t>(y) * kWidth + x] = 0;
        text = Bounds(m);
        return Crop(m, text);
    };
    int frontBorder = 0;
    int backBorder = 0;
    Extent frontText;
    Extent backText;
    const Mask front = textMask(View(), frontBorder, frontText);
    ASSERT_GT(Count(front), 100u);
    const Mask back = textMask(View(MbVector3D(0, 1, 0), Math::PI), backBorder, backText);
    // Overlap() pairs pixels by index, so crops of different sizes would make its result
    // meaningless.
    ASSERT_EQ(back.size(), front.size());
    EXPECT_GT(Overlap(back, front), 0.8) << "unmirrored";
    // Shows that the text is lopsided enough for the check above to mean something: the mirrored
    // front has to fit clearly worse.
    EXPECT_LT(Overlap(back, Mirror(front, frontText.W())), Overlap(back, front) - 0.2);
    // The left side stays on the placement's left: seen from behind, on the right of the text.
    EXPECT_LT(frontBorder, frontText.x0);
    EXPECT_GT(backBorder, backText.x1);
}

TEST_F(AnnotationGLTest, PixelTextKeepsItsSizeAtFourTimesTheZoom)
{
    // Held here, and declared before the text object, so the bytes outlive the object built on
    // their raw pointer.
    const std::shared_ptr<const FontBytes> bytes = FontStore::Acquire(String(kDefaultFontPath));
    ASSERT_TRUE(bytes);
    GeomFTTextObject text(bytes->data(), static_cast<unsigned>(bytes->size()));
    ASSERT_TRUE(text.SetFaceSize(20, 72));
    text.SetText(L"Pixel text");
    text.SetColorText(Color(255, 0, 0, 255));
    text.SetPosition(MbCartPoint3D(-10, 0, 0));
    Clear();
    text.DoRender(State(View(), 1.0));
    const Extent normal = Bounds(Red(Pixels()));
    ASSERT_GT(normal.W(), 50);
    // A quarter of the half sizes raises 5 pixels a unit to 20. The RenderState keeps scale 1.0,
    // so only the projection has changed.
    Project(kHalfWidth / 4, kHalfHeight / 4);
    Clear();
    text.DoRender(State(View(), 1.0));
    const Extent zoomed = Bounds(Red(Pixels()));
    EXPECT_EQ(zoomed.W(), normal.W());
    EXPECT_EQ(zoomed.H(), normal.H());
    // Ten units left of the centre is 50 pixels at first and 200 now, so the text has to start
    // near 400 - 200 = 200 although its size stays the same.
    EXPECT_NEAR(zoomed.x0, kWidth / 2 - 4 * 50, 4) << "starts at the projected point";
}

TEST_F(AnnotationGLTest, APointLeavesThePointSizeAsItFoundIt)
{
    PointGeometry point(0, 0, 0);
    // Unlike the 2.0 given to GL, so a size left behind by the draw shows.
    point.SetPointSize(9.0f);
    ::glPointSize(2.0f);
    point.DoRender(State(View(), 1.0));
    GLfloat size = 0.0f;
    ::glGetFloatv(GL_POINT_SIZE, &size);
    EXPECT_EQ(size, 2.0f);
}

TEST_F(AnnotationGLTest, BoxFrameBuiltOnWorkersWhileTheDrawingThreadDraws)
{
    BoundingBoxRep rep;
    // Atomic because the query below may run on a worker while the loop stores a new value.
    std::atomic<int> tick{0};
    rep.GetBoxGeometry()->lyr_d().m_querySegmentBox = [&tick](const SceneSegment*) {
        // Between 0 and 6. Only the far corner moves; the near one stays at -20, so the start of
        // the X axis can be checked whichever rebuild came last.
        const double grow = tick.load() % 7;
        return MbCube(MbCartPoint3D(-20, -15, -10), MbCartPoint3D(20 + grow, 15 + grow, 10 + grow));
    };
    // Atomic so that the count holds whichever thread the handler runs on.
    std::atomic<int> modified{0};
    Object::Connect(rep.GetBoxGeometry(), &BoundingBoxGeometry::GeometryModified, &rep, [&] { ++modified; });
    // Static, so the segment outlives the representation that keeps a pointer to it.
    static SceneSegment segment(nullptr);
    rep.SetSceneSegment(&segment);
    const std::shared_ptr<GeometryBuilder> builder = rep.GetGeometryBuilder();
    ASSERT_TRUE(builder);
    std::atomic<bool> stop{false};
    std::vector<std::thread> workers;
    for (int w = 0; w < 2; ++w)
        workers.emplace_back([&] {
            // The workers rebuild without pause, so a build may meet a colour change, a dimension
            // switched on or off, or a draw at any point.
            while (!stop.load()) {
                (void)builder->CreateGeometry();
                std::this_thread::yield();
            }
        });
    const MbMatrix3D view = View(MbVector3D(1, 1, 0), 0.6);
    for (int i = 0; i < 1000; ++i) {
        tick.store(i);
        // Adds or removes the dimension geometries, which changes the very list drawn below.
        if (i % 50 == 0)
            rep.SetDimensionVisible(!rep.IsDimensionVisible());
        // Green alternates between 255 and 200, because setting the colour already present would
        // not empty the edges and would leave the workers nothing to rebuild.
        if (i % 10 == 0)
            rep.SetColorAxis(AxisY, Color(0, (i / 10) % 2 ? 200 : 255, 0, 255));
        const RenderState state = State(view, 3.0);
        // The list is fetched anew each frame, since the dimensions in it come and go.
        for (WireframeGeometry* g : *rep.GetGeometryList())
            g->DoRender(state);
        // Delivers what the workers posted; without it the axes would not follow the rebuilt box.
        BaseApplication::OnProcessSendPostedEvents();
    }
    stop.store(true);
    for (std::thread& t : workers)
        t.join();
    // A worker may have posted in its last round, after the loop's final delivery, so this comes
    // after the joins.
    BaseApplication::OnProcessSendPostedEvents();
    EXPECT_GT(modified.load(), 100);
    EXPECT_EQ(rep.GetAxis(AxisX)->GetStart().x, -20.0);

    // A rebuild on a worker positions the axes only when the owner's loop turns.
    tick.store(3);
    rep.SetColorAxis(AxisX, Color(200, 0, 0, 255));
    // Without empty edges CreateGeometry would have nothing to do and the checks below would prove
    // nothing.
    ASSERT_TRUE(rep.GetBoxGeometry()->IsWireframeEmpty());
    const double before = rep.GetAxis(AxisX)->GetEnd().x;
    // Joined at once, so the build is finished by the next line, and an unmoved axis end means the
    // move is still waiting for delivery.
    std::thread([&] { (void)builder->CreateGeometry(); }).join();
    EXPECT_EQ(rep.GetAxis(AxisX)->GetEnd().x, before);
    BaseApplication::OnProcessSendPostedEvents();
    // 20 + 3 % 7 = 23.
    EXPECT_EQ(rep.GetAxis(AxisX)->GetEnd().x, 23.0);
}

TEST_F(AnnotationGLTest, BoxFrameBesideACommentPicture)
{
    constexpr int width = 1200;
    constexpr int height = 900;
    // A larger target than the fixture's. Red() and Bounds() assume 800 by 600 and cannot be used
    // on it, so the pixels are counted by hand.
    lyr_test::TestFramebuffer target(width, height);
    // Three pixels a unit.
    Project(200, 150, width, height);
    Clear();
    BoundingBoxRep rep;
    rep.GetBoxGeometry()->lyr_d().m_querySegmentBox = [](const SceneSegment*) {
        return MbCube(MbCartPoint3D(-90, -40, -30), MbCartPoint3D(10, 40, 30));
    };
    for (AxisOrientation a : {AxisX, AxisY, AxisZ})
        rep.SetColorLabels(a, Color(40, 40, 40, 255));
    rep.SetColorDimension(Color(150, 0, 150, 255));
    rep.SetDimensionVisible(true);
    static SceneSegment segment(nullptr);
    rep.SetSceneSegment(&segment);
    (void)rep.GetGeometryBuilder()->CreateGeometry();
    MbMatrix3D view = View(MbVector3D(0, 1, 0), -0.5);
    view.RotateAbout(MbVector3D(1, 0, 0), 0.35);
    // The scale equals the projection's 3 pixels a unit, so screen-sized parts come out at their
    // intended size.
    const RenderState state = State(view, 3.0);
    for (WireframeGeometry* g : *rep.GetGeometryList())
        g->DoRender(state);

    CommentRep comment;
    comment.SetText(L"Bounding box");
    comment.GetCommentGeometry()->AddTextRow(L"100 x 80 x 60 mm");
    // The leader runs from the far corner of the box to a point outside it.
    comment.Init(MbCartPoint3D(10, 40, 30), MbCartPoint3D(60, 90, 30));
    comment.GetCommentGeometry()->SetWireframeColor(Color(0, 0, 160, 255));
    comment.GetCommentGeometry()->DoRender(state);
    SavePicture(width, height, "annotation_box_comment.png");
    const std::vector<std::uint8_t> rgba = Pixels(width, height);
    std::size_t dark = 0;
    // Counts by the red channel alone: the labels (40) and the comment (0) are below 100, the
    // dimensions (150) and the white background are not.
    for (std::size_t i = 0; i < rgba.size(); i += 4)
        dark += rgba[i] < 100 ? 1 : 0;
    EXPECT_GT(dark, 3000u);
}

// What FTGL draws of a text laid out as a label lays it out, at the label's text matrix.
Mask FtglPicture(const LabelGeometry& label, const RenderState& state)
{
    // Font, face size, line length and matrix are taken as the label takes them, so a difference
    // between the pictures comes from the drawing itself.
    const std::shared_ptr<const FontBytes> bytes = FontStore::Acquire(String(kDefaultFontPath));
    PolygonFontPtr font = FontStore::CreatePolygonFont(bytes, label.GetFontSize());
    FontLayoutPtr layout = FontStore::CreateLayout(font.get(), FTGL::ALIGN_CENTER);
    // The line length is the text's own width, so centring moves only the shorter lines.
    layout->SetLineLength(label.GetTextWidth());
    MbMatrix3D textMatrix;
    MbMatrix3D borderMatrix;
    label.CalcDrawMatrix(state, textMatrix, borderMatrix);
    ::glClearColor(1, 1, 1, 1);
    ::glClear(GL_COLOR_BUFFER_BIT);
    ::glColor4f(1, 0, 0, 1);
    ::glPushMatrix();
    ::glMultMatrixd(textMatrix.GetData());
    layout->Render(label.GetText().c_str(), static_cast<int>(label.GetText().size()), FTPoint(0.0, 0.0, 0.0),
                   FTGL::RENDER_ALL);
    ::glPopMatrix();
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(kWidth) * kHeight * 4);
    ::glFinish();
    ::glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    Mask mask(static_cast<std::size_t>(kWidth) * kHeight, 0);
    // The same limits as in Red(); otherwise the two pixel counts could not be compared.
    for (std::size_t i = 0; i < mask.size(); ++i)
        mask[i] = (rgba[i * 4] > 150 && rgba[i * 4 + 1] < 120 && rgba[i * 4 + 2] < 120) ? 1 : 0;
    return mask;
}

TEST_F(AnnotationGLTest, KeptGlyphsDrawWhatFtglDrawsFrameAfterFrameAndFollowAChangedText)
{
    auto label = RedLabel(L"Kept glyphs: Зазор 0.25 mm", LabelGeometry::InPlacement, 0);
    label->SetOrigin(MbVector(0.5, 0.5));
    const RenderState state = State(View(), 1.0);
    // One label passes through all three texts, so glyphs left over from an earlier text would
    // show. The last one is blank and must draw nothing.
    for (const std::wstring& text : {std::wstring(L"Kept glyphs: Зазор 0.25 mm"), std::wstring(L"Another\ntwo lines"),
                                     std::wstring(L"   ")}) {
        SCOPED_TRACE(std::string(text.begin(), text.end()));
        label->SetText(text);
        // The State() argument is evaluated before the call, so the view is already loaded when
        // FtglPicture multiplies the text matrix onto it.
        const Mask floor = FtglPicture(*label, State(View(), 1.0));
        // More than one frame, because the first after a change may build what later ones reuse.
        for (int frame = 0; frame < 3; ++frame) {
            Clear();
            label->DoRender(State(View(), 1.0));
            const Mask drawn = Red(Pixels());
            EXPECT_EQ(Count(drawn), Count(floor)) << "frame " << frame;
            // Overlap() gives 0 for two blank masks, so blank text is checked by its count alone.
            if (Count(floor) > 0) {
                EXPECT_GT(Overlap(drawn, floor), 0.97) << "frame " << frame;
            }
        }
    }
    (void)state;
}
