// Dimensions drawn into an 800 x 600 framebuffer object with the camera's target on the text
// anchor: readable and screen-facing text under camera moves, the gap in the dimension line,
// text in a second context that shares nothing, and a picture of every placement.

#include "gltest_fixture.h"

#include "corelib/common/lyr_globalflags.h"
#include "corelib/lyr_image.h"
#include "render/geometry/lyr_dimensiongeometry.h"
#include "render/geometry/lyr_dimensiongeometry_p.h"
#include "rendering/lyr_renderstate.h"

#include <zyn/constants.h>
#include <zyn/placement.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

using namespace LYR;

namespace {

constexpr int kWidth = 800;
// Both axes must keep the same scale: 800 pixels over 160 units and 600 over 120 both give 5. The
// tests compare pictures across rolls and convert units to pixels with that single factor.
constexpr int kHeight = 600;
// Five pixels a unit: the view spans 160 x 120 units about the target.
constexpr double kHalfWidth = 80.0;
constexpr double kHalfHeight = 60.0;

using Mask = std::vector<std::uint8_t>;

// Pixel coordinates follow glReadPixels: the origin is at the lower left and y0 is the bottom row
// of the window.
struct PixelWindow {
    int x0, y0, w, h;
};

class DimensionGLTest : public lyr_test::GLTest
{
protected:
    DimensionGLTest() : lyr_test::GLTest(lyr_test::Backend::Egl) {}

    void SetUp() override
    {
        lyr_test::GLTest::SetUp();
        // A fatal assertion in the base SetUp only leaves that function, so it has to be checked
        // here before a context is requested.
        if (HasFatalFailure())
            return;
        m_context = MakeCurrentContext(lyr_test::lyr_CompatibilityFormat());
        GlobalFlags::Initialize();
        // The framebuffer object belongs to the context made just above, so that context has to be
        // current first.
        m_target = std::make_unique<lyr_test::TestFramebuffer>(kWidth, kHeight);
        Prepare(kWidth, kHeight, kHalfWidth, kHalfHeight);
    }
    void TearDown() override
    {
        // A test may have left another context current, and framebuffer names mean something only
        // in their own context, so m_context is made current before its framebuffer is released.
        // It is still null when SetUp returned early.
        if (m_context)
            (void)m_context->MakeCurrent();
        m_target.reset();
    }

    static void Prepare(int width, int height, double halfWidth, double halfHeight)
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

    // The camera looks at `target`, turned by `angle` about `axis` (of the view).
    static MbMatrix3D View(const MbCartPoint3D& target, const MbVector3D& axis = MbVector3D(0, 0, 1),
                           double angle = 0.0)
    {
        MbMatrix3D view;
        // The move brings the target to the origin and the turn then runs about the origin, so the
        // target stays at the centre of the screen for every angle.
        view.Move(-MbVector3D(target));
        if (angle != 0.0)
            view.RotateAbout(axis, angle);
        return view;
    }

    static void Clear()
    {
        ::glClearColor(1, 1, 1, 1);
        ::glClear(GL_COLOR_BUFFER_BIT);
    }

    static void Draw(DimensionGeometry& g, const MbMatrix3D& view)
    {
        ::glMatrixMode(GL_MODELVIEW);
        ::glLoadMatrixd(view.GetData());
        // The view goes both to OpenGL's matrix stack and to the render state; the two must carry
        // the same matrix, or the geometry would work from a different camera than the one that
        // projects its vertices.
        RenderState state;
        state.SetModelViewMatrix(view);
        g.DoRender(state);
    }

    static std::vector<std::uint8_t> Pixels(int width = kWidth, int height = kHeight)
    {
        // Four bytes a pixel make each row a multiple of four long, so OpenGL's default pack
        // alignment adds no padding and the index (y * width + x) * 4 holds.
        std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * height * 4);
        ::glFinish();
        ::glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        return rgba;
    }

    // Label pixels (red) or line pixels (green) of a window.
    static Mask Select(const std::vector<std::uint8_t>& rgba, const PixelWindow& w, bool red)
    {
        Mask mask(static_cast<std::size_t>(w.w) * w.h, 0);
        for (int y = 0; y < w.h; ++y)
            for (int x = 0; x < w.w; ++x) {
                // The row stride is fixed at kWidth, so this takes only readings made at the
                // default size, and the window must lie inside the frame, as nothing is clipped
                // here.
                const std::uint8_t* p = &rgba[(static_cast<std::size_t>(w.y0 + y) * kWidth + (w.x0 + x)) * 4];
                // The thresholds fit the colours set in Colour. Pixels blended with the white
                // background drop out: a half-covered label pixel is about (255, 128, 128) and
                // fails the limit of 80.
                const bool hit = red ? (p[0] > 200 && p[1] < 80 && p[2] < 80) : (p[1] > 120 && p[0] < 80 && p[2] < 80);
                mask[static_cast<std::size_t>(y) * w.w + x] = hit ? 1 : 0;
            }
        return mask;
    }

    static std::size_t Count(const Mask& m) { return static_cast<std::size_t>(std::count(m.begin(), m.end(), 1)); }

    // Shared pixels divided by the pixels set in either mask: 1 for equal masks, 0 for disjoint
    // ones. Two blank masks also give 0, so an empty picture can't pass as a match. Both masks
    // must come from windows of the same size.
    static double Overlap(const Mask& a, const Mask& b)
    {
        std::size_t both = 0;
        std::size_t either = 0;
        for (std::size_t i = 0; i < a.size(); ++i) {
            both += (a[i] && b[i]) ? 1 : 0;
            either += (a[i] || b[i]) ? 1 : 0;
        }
        return either ? double(both) / double(either) : 0.0;
    }

    // The mask turned half a turn about the window's centre.
    static Mask HalfTurn(const Mask& m) { return Mask(m.rbegin(), m.rend()); }

    // Width in pixels of the mask's columns that hold a pixel.
    static int Width(const Mask& m, const PixelWindow& w)
    {
        int lo = w.w;
        int hi = -1;
        for (int y = 0; y < w.h; ++y)
            for (int x = 0; x < w.w; ++x)
                if (m[static_cast<std::size_t>(y) * w.w + x]) {
                    lo = std::min(lo, x);
                    hi = std::max(hi, x);
                }
        // This is the span from the first to the last marked column, blank columns between letters
        // included. A blank mask leaves hi at -1 and gives 0.
        return hi >= lo ? hi - lo + 1 : 0;
    }

    static void Colour(DimensionGeometry& g)
    {
        g.SetColorLabel(Color(255, 0, 0, 255));
        g.SetWireframeColor(Color(0, 160, 0, 255));
    }

    std::unique_ptr<lyr_test::ContextOnArea> m_context;
    std::unique_ptr<lyr_test::TestFramebuffer> m_target;
};

// A window centred on the screen's centre (the target), `w` x `h` pixels.
PixelWindow Centre(int w, int h)
{
    // Centre(160, 60) starts at (320, 270) and covers columns 320 to 479. Keep the sizes even: the
    // window is then symmetric about the target, and reversing a mask equals a half turn about it.
    return PixelWindow{kWidth / 2 - w / 2, kHeight / 2 - h / 2, w, h};
}

} // namespace

TEST_F(DimensionGLTest, ReadableTextUnderAHalfRollKeepsItsUnrolledPixels)
{
    LinearDimensionGeometry g;
    Colour(g);
    g.SetMeasuredGeometry(MbCartPoint3D(0, 0, 0), MbCartPoint3D(100, 0, 0), MbPlane());
    // The anchor is read after the measured geometry is set and kept as a copy, so all views in
    // the test look at the same point.
    const MbCartPoint3D anchor = g.lyr_d().m_textAnchor;
    const PixelWindow window = Centre(160, 60);

    Clear();
    Draw(g, View(anchor));
    const Mask unrolled = Select(Pixels(), window, true);
    // Guards the comparisons below, which would say nothing about a nearly blank picture.
    ASSERT_GT(Count(unrolled), 200u);

    Clear();
    Draw(g, View(anchor, MbVector3D(0, 0, 1), Math::PI));
    const Mask rolled = Select(Pixels(), window, true);
    EXPECT_GT(Overlap(rolled, unrolled), 0.85);
    // Shows that the text is upright and not merely in place: if the rolled picture overlaps the
    // unrolled one by 0.9, its overlap with the upside-down one must stay below 0.7.
    EXPECT_LT(Overlap(rolled, HalfTurn(unrolled)), Overlap(rolled, unrolled) - 0.2);

    // Text that keeps to the line reads from the side the plane's normal faces, unmirrored, and
    // turns with the camera.
    g.SetTextOrientation(DimensionGeometry::AlongLine);
    Clear();
    Draw(g, View(anchor));
    const Mask along = Select(Pixels(), window, true);
    EXPECT_GT(Overlap(along, unrolled), 0.85);
    Clear();
    Draw(g, View(anchor, MbVector3D(0, 0, 1), Math::PI));
    const Mask alongRolled = Select(Pixels(), window, true);
    EXPECT_GT(Overlap(alongRolled, HalfTurn(along)), 0.85);
}

TEST_F(DimensionGLTest, ScreenFacingTextKeepsItsWidthUnderAnOrbit)
{
    LinearDimensionGeometry g;
    Colour(g);
    g.SetTextOrientation(DimensionGeometry::FacingScreen);
    g.SetMeasuredGeometry(MbCartPoint3D(0, 0, 0), MbCartPoint3D(200, 0, 0), MbPlane());
    const MbCartPoint3D anchor = g.lyr_d().m_textAnchor;
    // The arrows stand 100 units (50 after the orbit) from the target: outside the window.
    const PixelWindow window = Centre(300, 80);

    Clear();
    Draw(g, View(anchor));
    const int front = Width(Select(Pixels(), window, true), window);
    ASSERT_GT(front, 50);
    Clear();
    // A turn of 60 degrees about the vertical axis scales widths in the drawing plane by cos 60 =
    // 0.5, while screen-facing text should keep its width to within 5 percent.
    Draw(g, View(anchor, MbVector3D(0, 1, 0), Math::PI / 3));
    const int orbited = Width(Select(Pixels(), window, true), window);
    EXPECT_NEAR(orbited, front, 0.05 * front);

    // Text in the dimension's plane is foreshortened to about half.
    g.SetTextOrientation(DimensionGeometry::AlongLine);
    Clear();
    Draw(g, View(anchor, MbVector3D(0, 1, 0), Math::PI / 3));
    const int along = Width(Select(Pixels(), window, true), window);
    // With a front width of 100 pixels, this accepts 40 to 60.
    EXPECT_NEAR(along, front / 2.0, 0.1 * front);
}

TEST_F(DimensionGLTest, CentredOnLineTextInterruptsTheDimensionLine)
{
    LinearDimensionGeometry g;
    Colour(g);
    g.SetMeasuredGeometry(MbCartPoint3D(0, 0, 0), MbCartPoint3D(100, 0, 0), MbPlane());
    DimensionGeometryPrivate& d = g.lyr_d();
    const MbCartPoint3D anchor = d.m_textAnchor;
    // The extent is in drawing units; five pixels a unit and half of it on each side of the anchor
    // give halfGap, so an extent of 20 gives 50 pixels.
    const double W = d.Metrics(d.ValueText()).extent;
    Clear();
    Draw(g, View(anchor));
    // Rows about the line (y = 15, the target); columns from S1 = 6 to S2 = 94 (x 50 is the
    // centre column 400, five pixels a unit).
    const int halfGap = static_cast<int>(W * 5.0 / 2.0);
    const PixelWindow band{kWidth / 2 - 44 * 5, kHeight / 2 - 3, 88 * 5, 6};
    const Mask lines = Select(Pixels(), band, false);
    // A column counts if any of the six rows is green, so the line may be thin and fall on either
    // side of the row boundary at the target.
    auto columnHasLine = [&](int column) {
        for (int y = 0; y < band.h; ++y)
            if (lines[static_cast<std::size_t>(y) * band.w + column])
                return true;
        return false;
    };
    const int centre = band.w / 2;
    int inGap = 0;
    // Two pixels at each edge are left out for rounding. With halfGap 50 and centre 220, columns
    // 172 to 268 must hold no line.
    for (int x = centre - halfGap + 2; x <= centre + halfGap - 2; ++x)
        inGap += columnHasLine(x) ? 1 : 0;
    EXPECT_EQ(inGap, 0);
    int outside = 0;
    for (int x = 2; x < centre - halfGap - 2; ++x)
        outside += columnHasLine(x) ? 1 : 0;
    for (int x = centre + halfGap + 3; x < band.w - 2; ++x)
        outside += columnHasLine(x) ? 1 : 0;
    // In the same example the loops visit 166 columns on the left and 165 on the right, 331 in
    // all, and the limit is 328: three columns may miss.
    EXPECT_GE(outside, 2 * (centre - halfGap - 4) - 4);
}

TEST_F(DimensionGLTest, IdentifierPassDrawsNoLabel)
{
    LinearDimensionGeometry g;
    Colour(g);
    g.SetMeasuredGeometry(MbCartPoint3D(0, 0, 0), MbCartPoint3D(100, 0, 0), MbPlane());
    const MbCartPoint3D anchor = g.lyr_d().m_textAnchor;
    // Inside the gap of the dimension line: only the text can draw there.
    const PixelWindow window = Centre(100, 60);
    GlobalFlags::SetSelectionMode(true);
    Clear();
    Draw(g, View(anchor));
    // The flag is global, so it is reset right after the draw, before the ordinary draw below and
    // before other tests can see it.
    GlobalFlags::SetSelectionMode(false);
    const std::vector<std::uint8_t> rgba = Pixels();
    std::size_t marked = 0;
    for (int y = window.y0; y < window.y0 + window.h; ++y)
        for (int x = window.x0; x < window.x0 + window.w; ++x) {
            const std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * kWidth + x) * 4];
            // Any pixel that isn't white counts, whatever its colour, because this pass need not
            // use the label colour that Select looks for.
            marked += (p[0] != 255 || p[1] != 255 || p[2] != 255) ? 1 : 0;
        }
    EXPECT_EQ(marked, 0u);
    Clear();
    Draw(g, View(anchor));
    // The same geometry drawn normally must show its label, which proves that the blank window
    // came from the selection mode and not from missing text.
    EXPECT_GT(Count(Select(Pixels(), window, true)), 200u);
}

TEST_F(DimensionGLTest, TextShowsInASecondContextThatSharesNothing)
{
    LinearDimensionGeometry g;
    Colour(g);
    g.SetMeasuredGeometry(MbCartPoint3D(0, 0, 0), MbCartPoint3D(100, 0, 0), MbPlane());
    const MbCartPoint3D anchor = g.lyr_d().m_textAnchor;
    const PixelWindow window = Centre(160, 60);
    Clear();
    Draw(g, View(anchor));
    // Drawing here first matters: whatever the geometry keeps for the first context already exists
    // when the second one is used.
    const std::size_t first = Count(Select(Pixels(), window, true));
    ASSERT_GT(first, 200u);

    auto second = MakeCurrentContext(lyr_test::lyr_CompatibilityFormat());
    {
        // The inner scope releases this framebuffer while its own context is still current, before
        // the switch back to m_context.
        lyr_test::TestFramebuffer target(kWidth, kHeight);
        // Viewport, matrices and enable flags are state of each context, so what SetUp prepared
        // doesn't carry over.
        Prepare(kWidth, kHeight, kHalfWidth, kHalfHeight);
        Clear();
        Draw(g, View(anchor));
        EXPECT_EQ(Count(Select(Pixels(), window, true)), first);
    }
    ASSERT_TRUE(m_context->MakeCurrent());
}

TEST_F(DimensionGLTest, EveryKindInEveryPlacementPicture)
{
    constexpr int width = 1200;
    constexpr int height = 900;
    lyr_test::TestFramebuffer target(width, height);
    // 300 x 225 units, four pixels a unit, origin at the lower left.
    ::glViewport(0, 0, width, height);
    ::glMatrixMode(GL_PROJECTION);
    ::glLoadIdentity();
    ::glOrtho(0, 300, 0, 225, -1000, 1000);
    Clear();

    using D = DimensionGeometry;
    struct Linear {
        D::TextHPosition h;
        D::TextVPosition v;
        D::TextOrientation o;
        double length;
    };
    const Linear linears[] = {
        {D::Automatic, D::OnLine, D::Readable, 50},      {D::Centered, D::AboveLine, D::Readable, 50},
        {D::Centered, D::BelowLine, D::AlongLine, 50},   {D::BeyondFirst, D::OnLine, D::Readable, 40},
        {D::BeyondSecond, D::AboveLine, D::Readable, 40}, {D::Automatic, D::OnLine, D::Readable, 25},
        {D::Automatic, D::BelowLine, D::Readable, 12},   {D::Centered, D::OnLine, D::FacingScreen, 14},
    };
    std::vector<std::unique_ptr<DimensionGeometry>> all;
    for (std::size_t i = 0; i < std::size(linears); ++i) {
        const double x = 35.0 + 100.0 * double(i % 3) + (linears[i].length < 30 ? 12.0 : 0.0);
        // The division is done on integers before the cast, giving rows of three. Entry 7 lands in
        // column 1, row 2: x = 35 + 100 + 12 = 147, y = 190 - 90 = 100.
        const double y = 190.0 - 45.0 * double(i / 3);
        auto g = std::make_unique<LinearDimensionGeometry>();
        g->SetTextOrientation(linears[i].o);
        g->SetTextVPosition(linears[i].v);
        g->SetTextHPosition(linears[i].h);
        g->SetMeasuredGeometry(MbCartPoint3D(x, y, 0), MbCartPoint3D(x + linears[i].length, y, 0), MbPlane());
        all.push_back(std::move(g));
    }
    const struct {
        D::TextVPosition v;
        // An offset from the vertex, with the first leg along x: (0, 1) spans 90 degrees, (-1, 1)
        // 135 and (1, 0.08) about 4.6, a very narrow angle.
        MbCartPoint3D second;
    } angles[] = {
        {D::OnLine, MbCartPoint3D(0, 1, 0)},
        {D::AboveLine, MbCartPoint3D(-1, 1, 0)},
        {D::OnLine, MbCartPoint3D(1, 0.08, 0)},
    };
    for (std::size_t i = 0; i < std::size(angles); ++i) {
        const MbCartPoint3D v(30.0 + 70.0 * double(i), 40.0, 0);
        auto g = std::make_unique<AngleDimensionGeometry>();
        g->SetTextVPosition(angles[i].v);
        g->SetMeasuredGeometry(v, v + MbVector3D(1, 0, 0), v + MbVector3D(angles[i].second));
        all.push_back(std::move(g));
    }
    {
        auto g = std::make_unique<DiameterDimensionGeometry>();
        g->SetMeasuredGeometry(MbArc3D(MbPlacement3D(MbCartPoint3D(260, 80, 0), MbVector3D(0, 0, 1),
                                                     MbVector3D(1, 0.5, 0)),
                                       15, 15, Math::PI2));
        all.push_back(std::move(g));
    }
    for (auto& g : all) {
        Colour(*g);
        // Stops at a dimension that built no lines, which the total of red pixels at the end might
        // not reveal.
        ASSERT_FALSE(g->IsWireframeEmpty());
        Draw(*g, MbMatrix3D());
    }
    const std::vector<std::uint8_t> rgba = Pixels(width, height);
    // Images keep their rows bottom up, as OpenGL reads them, in blue, green, red order.
    std::vector<std::uint8_t> bgra(rgba.size());
    ::glReadPixels(0, 0, width, height, GL_BGRA, GL_UNSIGNED_BYTE, bgra.data());
    Image image;
    ASSERT_TRUE(image.Init(width, height, Image::Bits32, bgra.data()));
    const std::string path = ::testing::TempDir() + "dimension_placements.png";
    // A failed save doesn't end the test, so the label pixels are still counted.
    EXPECT_TRUE(image.SavePNG(path));
    std::printf("picture: %s\n", path.c_str());
    std::size_t red = 0;
    for (std::size_t i = 0; i < rgba.size(); i += 4)
        red += (rgba[i] > 200 && rgba[i + 1] < 80) ? 1 : 0;
    // The total covers twelve dimensions, so the limit asks for about 417 red pixels each on
    // average.
    EXPECT_GT(red, 5000u);
}
