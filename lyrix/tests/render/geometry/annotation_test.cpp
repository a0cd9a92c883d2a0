// Labels, comments, pixel text, box frames with value axes, and points without a context: text
// metrics read from the font at run time, the row layout, the edge and tick tables, the
// representation's axes and dimensions on a box, and the clamps and refusals.

#include "geometry_test_support.h"

#include "corelib/io/lyr_resource.h"
#include "corelib/kernel/lyr_exception.h"
#include "corelib/nodes/lyr_scenesegment.h"
#include "render/geometry/lyr_boundingboxgeometry.h"
#include "render/geometry/lyr_boundingboxgeometry_p.h"
#include "render/geometry/lyr_boundingboxrep.h"
#include "render/geometry/lyr_commentrep.h"
#include "render/geometry/lyr_fontstore_p.h"
#include "render/geometry/lyr_geomfttextobject.h"
#include "render/geometry/lyr_labelgeometry.h"
#include "render/geometry/lyr_lineardimensiongeometry.h"
#include "render/geometry/lyr_pointcloudgeometry.h"
#include "render/geometry/lyr_valueaxisgeometry.h"
#include "rendering/lyr_material.h"
#include "rendering/lyr_renderstate.h"
#include "viewer/lyr_base_application.h"

#include <FTGL/ftgl.h>
#include <zyn/placement.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using namespace LYR;

namespace {

// The gap a comment keeps around a row's text. A row is therefore 2 * 4.2 = 8.4 units taller than
// its text.
constexpr double kG = 4.2; // 0.15 × 28

// Takes the length from the string itself, so a zero character inside would not cut it short.
std::string Text(const String& s)
{
    return std::string(s.c_str(), s.Length());
}

// The font a label measures with, at a face size.
struct LabelFont {
    // Goes through the same store and default font as the labels, so expected widths and heights
    // hold for whatever font is present instead of being written down as numbers.
    explicit LabelFont(unsigned size)
        : bytes(FontStore::Acquire(String(kDefaultFontPath))), font(FontStore::CreatePolygonFont(bytes, size))
    {
    }
    float Advance(const std::wstring& s) const { return font->Advance(s.c_str(), static_cast<int>(s.size())); }
    float LineHeight() const { return font->LineHeight(); }
    // Declared before the font: members are built in this order and destroyed in reverse, so the
    // bytes exist before the font and go after it.
    std::shared_ptr<const FontBytes> bytes;
    PolygonFontPtr font;
};

// Takes a point of the label's own plane, at z = 0, through a draw matrix into the model.
MbCartPoint3D Apply(const MbMatrix3D& m, double x, double y)
{
    MbCartPoint3D p(x, y, 0.0);
    p.Transform(m);
    return p;
}

// The loop that runs once makes the three checks a single statement, so the macro can stand under
// an if. Each argument is evaluated three times and should have no side effects. A tolerance of
// 0.0 asks for equality.
#define EXPECT_POINT_NEAR(p, q, tol)                                                                               \
    do {                                                                                                           \
        EXPECT_NEAR((p).x, (q).x, tol);                                                                            \
        EXPECT_NEAR((p).y, (q).y, tol);                                                                            \
        EXPECT_NEAR((p).z, (q).z, tol);                                                                            \
    } while (0)

// Gives a braced list a type, so that it can stand inside EXPECT_EQ.
std::vector<float> Floats(std::initializer_list<float> f)
{
    return std::vector<float>(f);
}

// A segment pointer the box never dereferences: the query stands in for the segment's box.
const SceneSegment* FakeSegment(int i = 0)
{
    // Static, so an index gives the same address on each call: repeating it means the same
    // segment, and the other index means a new one. Only 0 and 1 are valid.
    static SceneSegment segments[2]{SceneSegment(nullptr), SceneSegment(nullptr)};
    return &segments[i];
}

} // namespace

// ---- Label ---------------------------------------------------------------------------------

TEST(LabelGeometry, TwoLinesDoubleTheHeightAndTheBorderEnclosesThemWithTheMargins)
{
    // Face size 24 is the one a label starts with, so this font measures as the label does.
    const LabelFont font(24);
    LabelGeometry label;
    // 15 sets all four side bits, hence the four segments expected below.
    label.Init(L"first\nsecond", MbPlacement3D(), 15);
    EXPECT_FLOAT_EQ(label.GetTextHeight(), 2.0f * font.LineHeight());
    // The width is compared with the advance of the whole string, line break included, and not
    // with the longer of the two lines.
    EXPECT_FLOAT_EQ(label.GetTextWidth(), font.Advance(L"first\nsecond"));
    // The order is left, bottom, right, top: the corners below lie at x = -1 and w + 3, y = -2 and
    // h + 4.
    label.SetMargin(MbRect(1, 2, 3, 4));
    const float w = label.GetTextWidth();
    const float h = label.GetTextHeight();
    // Left, top, right, bottom, as separate segments.
    const std::vector<float> expected = {-1, -2, 0, -1, h + 4, 0, -1, h + 4, 0, w + 3, h + 4, 0,
                                         w + 3, h + 4, 0, w + 3, -2, 0, w + 3, -2, 0, -1, -2, 0};
    const std::vector<float> got = label.GetWireFrameVertexPositions();
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i)
        EXPECT_FLOAT_EQ(got[i], expected[i]) << i;
    // The margins add up to 1 + 3 across and 2 + 4 upwards.
    EXPECT_FLOAT_EQ(label.GetWidth(), w + 4);
    EXPECT_FLOAT_EQ(label.GetHeight(), h + 6);

    label.SetBorder(LabelGeometry::BorderLeft | LabelGeometry::BorderRight);
    const std::vector<float> sides = label.GetWireFrameVertexPositions();
    // Two sides of two points with three coordinates each. Entries 0 and 3 are the x of one side's
    // two ends, 6 and 9 those of the other.
    ASSERT_EQ(sides.size(), 12u);
    EXPECT_FLOAT_EQ(sides[0], sides[3]) << "vertical";
    EXPECT_FLOAT_EQ(sides[6], sides[9]) << "vertical";
    label.SetBorder(0);
    EXPECT_TRUE(label.IsWireframeEmpty());
}

TEST(LabelGeometry, DrawMatrixPlacesTheAnchorAndKeepsTheScreenSize)
{
    LabelGeometry label;
    label.Init(L"Anchor", MbPlacement3D(MbCartPoint3D(10, 20, 0), MbVector3D(0, 0, 1), false), 0);
    label.SetOrientation(LabelGeometry::InPlacement);
    // Measured once for the whole table: the size is in text units and does not change with the
    // scale, which acts only in the draw matrix.
    const double w = label.GetWidth();
    const double h = label.GetHeight();
    ASSERT_GT(w, 0.0);
    RenderState state;
    state.SetScale(1.0);
    label.SetScalable(false);
    // Where the lower left and upper right corners of the text must land in the model for one
    // choice of origin, scale and scalability.
    struct Row {
        MbVector origin;
        double scale;
        bool scalable;
        MbCartPoint3D lowerLeft;
        MbCartPoint3D upperRight;
    };
    // The origin is the fraction of the text that lies before the anchor (10, 20): at 0.5 the text
    // starts at 10 - w / 2, at 1.0 it ends at 10. A scalable label divides its size by the scale,
    // so scale 2 spans w / 2.
    const Row rows[] = {
        {{0.0, 0.0}, 1.0, false, {10, 20, 0}, {10 + w, 20 + h, 0}},
        {{0.5, 0.5}, 1.0, false, {10 - w / 2, 20 - h / 2, 0}, {10 + w / 2, 20 + h / 2, 0}},
        {{1.0, 1.0}, 1.0, false, {10 - w, 20 - h, 0}, {10, 20, 0}},
        // Twice as many pixels a unit: half the model size about the placement's origin.
        {{0.0, 0.0}, 2.0, true, {10, 20, 0}, {10 + w / 2, 20 + h / 2, 0}},
        {{1.0, 1.0}, 2.0, true, {10 - w / 2, 20 - h / 2, 0}, {10, 20, 0}},
    };
    for (const Row& row : rows) {
        label.SetOrigin(row.origin);
        label.SetScalable(row.scalable);
        state.SetScale(row.scale);
        MbMatrix3D text;
        MbMatrix3D border;
        label.CalcDrawMatrix(state, text, border);
        // The corners are put through the border matrix; with no border and no margin they are the
        // corners of the text itself.
        EXPECT_POINT_NEAR(Apply(border, 0, 0), row.lowerLeft, 1e-4);
        EXPECT_POINT_NEAR(Apply(border, label.GetTextWidth(), label.GetTextHeight()), row.upperRight, 1e-4);
    }
    // The last row left the label scalable, and that is the case checked here.
    EXPECT_TRUE(label.IsIgnorePixelCulling()) << "scalable";
}

TEST(LabelGeometry, FontSizeActsBeforeAndAfterTheFirstText)
{
    LabelGeometry early;
    early.SetFontSize(12);
    // With no text there is nothing to measure yet; the size has to be kept and used at the first
    // SetText.
    EXPECT_EQ(early.GetFaceSize(), 12u);
    early.SetText(L"Sized");
    EXPECT_FLOAT_EQ(early.GetTextWidth(), LabelFont(12).Advance(L"Sized"));

    LabelGeometry late;
    late.SetText(L"Sized");
    // 24 is the size used when none was chosen.
    EXPECT_EQ(late.GetFaceSize(), 24u);
    const float before = late.GetTextWidth();
    late.SetFontSize(40);
    EXPECT_EQ(late.GetFaceSize(), 40u);
    // The text already set is measured again, so its width matches a font made at 40 and is not a
    // stretched copy of the old one.
    EXPECT_FLOAT_EQ(late.GetTextWidth(), LabelFont(40).Advance(L"Sized"));
    EXPECT_GT(late.GetTextWidth(), before);
}

TEST(LabelGeometry, EmptyTextAndNaNPlacementMeasureWithoutThrowing)
{
    LabelGeometry label;
    label.Init(L"", MbPlacement3D(), 15);
    // An empty string has width zero even with all four sides switched on.
    EXPECT_EQ(label.GetTextWidth(), 0.0f);
    const double nan = std::nan("");
    // Neither storing the placement nor calculating a matrix from it may throw on a NaN
    // coordinate. The resulting numbers are not checked.
    EXPECT_NO_THROW(label.SetPlace(MbPlacement3D(MbCartPoint3D(nan, 0, 0), MbVector3D(0, 0, 1), false)));
    RenderState state;
    MbMatrix3D t;
    MbMatrix3D b;
    EXPECT_NO_THROW(label.CalcDrawMatrix(state, t, b));
}

// ---- Comment -------------------------------------------------------------------------------

class CommentGeometryTest : public ::testing::Test
{
protected:
    // The leader runs from the first point to the second, and the rows are anchored at the second,
    // (5, 6, 7).
    CommentGeometryTest() { comment.Init(MbCartPoint3D(0, 0, 0), MbCartPoint3D(5, 6, 7)); }

    // The height above the anchor at which a row's box begins. The row has to exist.
    double Bottom(unsigned row) const { return comment.GetRow(row)->GetOffset().bottom; }

    CommentGeometry comment;
};

TEST_F(CommentGeometryTest, RowsEndAtOneRightBorderAndStackUpwards)
{
    const LabelFont font(24);
    // Narrow, then wide: widths measured, not assumed.
    const std::wstring narrow = L"ab";
    const std::wstring wide = L"abcdefgh";
    // The narrow row goes first, so adding the wide one has to go back and widen a row that is
    // already laid out.
    comment.AddTextRow(narrow);
    comment.AddTextRow(wide);
    ASSERT_EQ(comment.CountTextRows(), 2u);
    const double w1 = font.Advance(narrow);
    const double w2 = font.Advance(wide);
    ASSERT_LT(w1, w2);
    const LabelGeometry* r0 = comment.GetRow(0);
    const LabelGeometry* r1 = comment.GetRow(1);
    EXPECT_NEAR(r0->GetMargin().left, kG, 1e-9);
    EXPECT_NEAR(r0->GetMargin().bottom, kG, 1e-9);
    EXPECT_NEAR(r0->GetMargin().top, kG, 1e-9);
    // The right margin takes up the difference in width: left 4.2, text w1 and right w2 + 4.2 - w1
    // add up to w2 + 8.4, the width of the wide row.
    EXPECT_NEAR(r0->GetMargin().right, w2 + kG - w1, 1e-4);
    EXPECT_NEAR(r1->GetMargin().right, kG, 1e-9);
    EXPECT_NEAR(r0->GetWidth(), w2 + 2 * kG, 1e-4);
    EXPECT_NEAR(r1->GetWidth(), w2 + 2 * kG, 1e-4);
    // The first row sits on the anchor and later ones go above it, each starting where the box
    // below it ends.
    EXPECT_NEAR(Bottom(0), 0.0, 1e-9);
    EXPECT_NEAR(Bottom(1), r0->GetTextHeight() + 2 * kG, 1e-4) << "begins where the first box ends";
    EXPECT_EQ(r0->GetOrientation(), LabelGeometry::FacingScreen);
    EXPECT_EQ(r0->GetBorder(), 15);
    EXPECT_POINT_NEAR(r0->GetPlace().GetOrigin(), MbCartPoint3D(5, 6, 7), 0.0);
}

TEST_F(CommentGeometryTest, ThreeRowsThenTheMiddleOneRemoved)
{
    comment.AddTextRow(L"one");
    comment.AddTextRow(L"two\ntwo");
    comment.AddTextRow(L"three");
    const double h0 = comment.GetRow(0)->GetTextHeight();
    const double h1 = comment.GetRow(1)->GetTextHeight();
    // Below the third row lie two texts and their gaps: h0 + h1 + 4 * 4.2, that is 16.8 more than
    // the texts.
    EXPECT_NEAR(Bottom(2), h0 + h1 + 4 * kG, 1e-4);
    // An index equal to the count changes nothing.
    comment.ChangeTextRow(3, L"x");
    // With three rows the last valid index is 2, so 3 must be ignored for removal as it is for a
    // change.
    comment.RemoveTextRow(3);
    ASSERT_EQ(comment.CountTextRows(), 3u);
    EXPECT_EQ(comment.GetTextRow(2), L"three");
    // The third row moves to index 1 and has to drop by the removed row's height, to h0 + 8.4.
    comment.RemoveTextRow(1);
    ASSERT_EQ(comment.CountTextRows(), 2u);
    EXPECT_EQ(comment.GetTextRow(1), L"three");
    EXPECT_NEAR(Bottom(1), h0 + 2 * kG, 1e-4);
    // Changing one row lays out the others again, so the untouched row follows the new width.
    comment.ChangeTextRow(0, L"a much longer first row");
    EXPECT_NEAR(comment.GetRow(1)->GetWidth(), comment.GetRow(0)->GetWidth(), 1e-4);
}

TEST_F(CommentGeometryTest, ClearTextThenInitLeavesTheLeaderAndEqualPointsLeaveNothing)
{
    comment.AddTextRow(L"text");
    comment.ClearText();
    comment.Init(MbCartPoint3D(1, 1, 1), MbCartPoint3D(2, 2, 2));
    EXPECT_EQ(comment.CountTextRows(), 0u);
    // Two points of three floats: with the rows gone only the leader is left.
    EXPECT_EQ(comment.GetWireFrameVertexPositions(), Floats({1, 1, 1, 2, 2, 2}));
    // A leader of no length gives no line at all, not a line with two equal ends.
    comment.Init(MbCartPoint3D(3, 3, 3), MbCartPoint3D(3, 3, 3));
    EXPECT_TRUE(comment.IsWireframeEmpty());
}

TEST(CommentGeometry, EveryCommentKeepsItsOwnBox)
{
    CommentGeometry a;
    CommentGeometry b;
    a.Init(MbCartPoint3D(0, 0, 0), MbCartPoint3D(1, 1, 1));
    b.Init(MbCartPoint3D(100, 100, 100), MbCartPoint3D(101, 101, 101));
    // Both references are held at once. If the two comments shared one box, the second call would
    // overwrite what the first refers to.
    const MbCube& boxA = a.GetBoundingBox();
    const MbCube& boxB = b.GetBoundingBox();
    EXPECT_NE(&boxA, &boxB);
    EXPECT_POINT_NEAR(boxA.pmin, MbCartPoint3D(0, 0, 0), 0.0);
    EXPECT_POINT_NEAR(boxA.pmax, MbCartPoint3D(1, 1, 1), 0.0);
    EXPECT_POINT_NEAR(boxB.pmin, MbCartPoint3D(100, 100, 100), 0.0);
    a.AddTextRow(L"row");
    EXPECT_POINT_NEAR(b.GetBoundingBox().pmin, MbCartPoint3D(100, 100, 100), 0.0);
}

// The text keeps its size on screen: its box is in text units and says nothing of the model, so a
// comment adds only its anchor and leader; a row drawn at model size counts.
TEST(CommentGeometry, ScreenSizedTextAddsNothingToTheModelBox)
{
    CommentGeometry comment;
    comment.Init(MbCartPoint3D(0, 0, 0), MbCartPoint3D(1, 2, 3));
    comment.AddTextRow(L"a long comment row that is many text units wide");
    comment.AddTextRow(L"and a second one");
    // Text this wide would carry the box far beyond x = 1 if it counted, so the checks below
    // cannot pass by chance.
    ASSERT_GT(comment.GetRow(0)->GetTextWidth(), 10.0f);
    // Taken as a copy, so later changes to the comment cannot alter the values compared.
    const MbCube box = comment.GetBoundingBox();
    EXPECT_POINT_NEAR(box.pmin, MbCartPoint3D(0, 0, 0), 0.0);
    EXPECT_POINT_NEAR(box.pmax, MbCartPoint3D(1, 2, 3), 0.0);
    comment.GetRow(1)->SetScalable(false);
    // Once drawn at model size, the row reaches at least its text width beyond the anchor at x =
    // 1.
    EXPECT_GT(comment.GetBoundingBox().pmax.x, 1.0 + comment.GetRow(1)->GetTextWidth() - 1e-3);
}

TEST(CommentRep, TextBecomesOneRowAndFontSizeActs)
{
    const LabelFont font(24);
    CommentRep rep;
    // Set before Init, so the text must survive the placing. The line break stays inside one row,
    // which is why its height is two lines.
    rep.SetText(L"line one\nline two");
    rep.Init(MbCartPoint3D(0, 0, 0), MbCartPoint3D(10, 0, 0));
    CommentGeometry* g = rep.GetCommentGeometry();
    ASSERT_EQ(g->CountTextRows(), 1u);
    EXPECT_FLOAT_EQ(g->GetRow(0)->GetTextHeight(), 2 * font.LineHeight());
    const float width = g->GetRow(0)->GetTextWidth();
    rep.SetFontSize(48);
    // 48 is twice the starting size of 24. Asking for 1.5 times the width leaves room for advances
    // that do not scale exactly.
    EXPECT_GT(g->GetRow(0)->GetTextWidth(), 1.5f * width);
    rep.ClearText();
    EXPECT_EQ(g->CountTextRows(), 0u);
    EXPECT_EQ(Text(rep.GetMetaObject()->GetClassName()), "CommentRep");
}

// ---- Pixel text ----------------------------------------------------------------------------

TEST(GeomFTTextObject, TheCachedBoxStaysUntilTheTextOrLineLengthChanges)
{
    const std::shared_ptr<const FontBytes> bytes = FontStore::Acquire(String(kDefaultFontPath));
    ASSERT_TRUE(bytes);
    // Built from a raw pointer and a length; the shared pointer above keeps the bytes alive for
    // the whole test.
    GeomFTTextObject text(bytes->data(), static_cast<unsigned>(bytes->size()));
    EXPECT_TRUE(text.isEmpty());
    EXPECT_TRUE(text.IsFontValid());
    text.SetText(L"Measured");
    const MbCube first = text.GetBoundingBox();
    ASSERT_FALSE(first.IsEmpty());
    // The box is measured on request, and the result is then kept.
    EXPECT_TRUE(text.IsBoundingBoxValid());

    // None of these three calls drops the kept box, not even the new face size: the width measured
    // before is still returned after SetFaceSize(40).
    text.SetPosition(MbCartPoint3D(5, 5, 5));
    text.SetText(L"Measured");
    ASSERT_TRUE(text.SetFaceSize(40, 72));
    EXPECT_TRUE(text.IsBoundingBoxValid()) << "kept through position, same text and face size";
    EXPECT_EQ(text.GetBoundingBox().pmax.x, first.pmax.x);

    // Drops the kept box but not the text, so the next request measures the same words at 40 and
    // finds them wider.
    text.Clear();
    EXPECT_FALSE(text.IsBoundingBoxValid());
    EXPECT_GT(text.GetBoundingBox().pmax.x, first.pmax.x) << "measured again at 40";
    text.SetText(L"Other");
    EXPECT_FALSE(text.IsBoundingBoxValid());
    (void)text.GetBoundingBox();
    // The line length affects where lines break, so a new one makes the kept box invalid.
    text.SetLineLength(500.0f);
    EXPECT_FALSE(text.IsBoundingBoxValid());
    EXPECT_EQ(text.GetLineLength(), 500.0f);

    const MbCube x = text.GetBoxCharacter();
    EXPECT_GT(x.GetLengthY(), 0.0);
    // Both calls measure the same characters from the same start point; the second point given to
    // the other overload must not change the result.
    const MbCube a = text.GetFormattedBoundingBox(L"abc", 3, MbCartPoint3D(1, 2, 0));
    const MbCube b = text.GetBoundingBox(L"abc", 3, MbCartPoint3D(1, 2, 0), MbCartPoint3D(9, 9, 9));
    EXPECT_EQ(a, b);
}

TEST(GeomFTTextObject, ARefusedFontMeasuresNothing)
{
    // Eight arbitrary bytes followed by zeros, which is no font format. The constructor must
    // accept them and report the failure through IsFontValid().
    const unsigned char garbage[64] = {1, 2, 3, 4, 5, 6, 7, 8};
    GeomFTTextObject text(garbage, sizeof garbage);
    EXPECT_FALSE(text.IsFontValid());
    // Text without a usable font has to leave each measure empty and must not throw.
    text.SetText(L"Nothing");
    EXPECT_TRUE(text.GetBoundingBox().IsEmpty());
    EXPECT_TRUE(text.GetBoxCharacter().IsEmpty());
    EXPECT_FALSE(text.SetFaceSize(20, 72));
    GeomFTTextObject missing("/nonexistent/font.ttf");
    EXPECT_FALSE(missing.IsFontValid());
}

// ---- Box edges -----------------------------------------------------------------------------

class BoundingBoxGeometryTest : public ::testing::Test
{
protected:
    BoundingBoxGeometryTest()
    {
        // Takes the place of asking the segment for its box. It reads segmentBox at each call, so
        // a test changes the answer by assigning to it.
        box.lyr_d().m_querySegmentBox = [this](const SceneSegment*) {
            ++queries;
            // Records whether the frame had already dropped its own edges when it asked. Otherwise
            // an old frame could count towards the box it is built from.
            sawEmptyOwnBox = box.GetBoundingBox().IsEmpty();
            return segmentBox;
        };
        // Sender and receiver are the same object, so the count goes up with each rebuild that is
        // announced.
        Object::Connect(&box, &BoundingBoxGeometry::GeometryModified, &box, [this] { ++emitted; });
    }

    MbCube segmentBox{MbCartPoint3D(0, 0, 0), MbCartPoint3D(1, 2, 3)};
    BoundingBoxGeometry box;
    int emitted = 0;
    int queries = 0;
    bool sawEmptyOwnBox = false;
};

TEST_F(BoundingBoxGeometryTest, TheEdgeAndColourTable)
{
    box.SetSceneSegment(FakeSegment());
    EXPECT_EQ(emitted, 1);
    EXPECT_TRUE(sawEmptyOwnBox) << "the box's own edges are nothing while it asks";
    ASSERT_EQ(box.GetPolylineCount(), 6);
    // Two loops of four edges, first at y = 2 and then at y = 0. Each edge has its own two points,
    // so a loop holds 8 vertices and corners are repeated.
    const std::vector<float> faces = {1, 2, 3, 1, 2, 0, 1, 2, 0, 0, 2, 0, 0, 2, 0, 0, 2, 3, 0, 2, 3, 1, 2, 3,
                                      1, 0, 3, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 3, 1, 0, 3};
    // The four edges joining the loops, each a polyline of its own from y = 2 down to y = 0.
    const std::vector<float> ys = {1, 2, 3, 1, 0, 3, 1, 2, 0, 1, 0, 0, 0, 2, 0, 0, 0, 0, 0, 2, 3, 0, 0, 3};
    std::vector<float> expected = faces;
    expected.insert(expected.end(), ys.begin(), ys.end());
    EXPECT_EQ(box.GetWireFrameVertexPositions(), expected);
    const std::vector<int> sizes = {8, 8, 2, 2, 2, 2};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(box.GetPolylineSize(i), sizes[static_cast<std::size_t>(i)]);
    // Z Z X X Z Z X X twice, then Y for the rest.
    const std::vector<float>& colours = box.lyr_d().m_wireframe.GetColors();
    // Four colour components for each of the 8 + 8 + 4 * 2 = 24 vertices.
    ASSERT_EQ(colours.size(), 24u * 4u);
    // One letter a vertex, naming the direction of its edge. Vertices 0 and 1 go from (1, 2, 3) to
    // (1, 2, 0), along Z.
    const char axes[] = "ZZXXZZXXZZXXZZXXYYYYYYYY";
    for (std::size_t v = 0; v < 24; ++v) {
        const float* c = &colours[v * 4];
        // By default X is red, Y green and Z blue, so exactly one channel of each vertex is 1.
        const int channel = axes[v] == 'X' ? 0 : axes[v] == 'Y' ? 1 : 2;
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(c[k], k == channel ? 1.0f : 0.0f) << v;
    }
    EXPECT_EQ(box.GetBoundingBox(), segmentBox);
    EXPECT_TRUE(box.IsIgnorePixelCulling());
}

TEST_F(BoundingBoxGeometryTest, OnlyANonEmptyChangedBoxRebuilds)
{
    // With an empty box there is nothing to frame: no edges and no signal.
    segmentBox = MbCube();
    box.SetSceneSegment(FakeSegment());
    EXPECT_EQ(emitted, 0);
    EXPECT_TRUE(box.IsWireframeEmpty());
    EXPECT_TRUE(box.GetBoundingBox().IsEmpty());

    segmentBox = MbCube(MbCartPoint3D(0, 0, 0), MbCartPoint3D(1, 2, 3));
    // No edges exist yet, so the update asks for the box again and this time gets one.
    box.UpdateGeometry();
    EXPECT_EQ(emitted, 1);
    box.SetSceneSegment(FakeSegment());
    EXPECT_EQ(emitted, 1) << "the same segment again";
    box.UpdateGeometry();
    EXPECT_EQ(emitted, 1) << "edges present: no query";

    segmentBox = MbCube();
    // A different pointer is needed here, because the same segment again would be ignored before
    // its box was asked for.
    box.SetSceneSegment(FakeSegment(1));
    EXPECT_EQ(box.GetPolylineCount(), 6) << "an empty box keeps the last edges";
    EXPECT_EQ(emitted, 1);
}

TEST_F(BoundingBoxGeometryTest, AColourChangeRebuildsAtTheNextUpdateAndEmitsOnce)
{
    box.SetSceneSegment(FakeSegment());
    const Color red = box.GetColorAxis(AxisX);
    box.SetColorAxis(AxisX, red);
    EXPECT_FALSE(box.IsWireframeEmpty()) << "the same colour does nothing";
    box.SetColorAxis(AxisX, Color(10, 20, 30, 255));
    // The colour is stored in the vertices, so a change empties the edges. The signal waits for
    // the rebuild and comes once, at the next update.
    EXPECT_TRUE(box.IsWireframeEmpty());
    EXPECT_EQ(emitted, 1);
    box.UpdateGeometry();
    EXPECT_EQ(emitted, 2);
    const std::vector<float>& colours = box.lyr_d().m_wireframe.GetColors();
    // Vertex 2 starts at component 2 * 4 = 8, its red.
    EXPECT_FLOAT_EQ(colours[8], 10.0f / 255.0f) << "vertex 2 runs along X";
    // None of these values names an axis: setting a colour for them must leave the edges alone,
    // and asking for one gives a default colour.
    for (int bad : {0, 3, 8}) {
        box.SetColorAxis(static_cast<AxisOrientation>(bad), Color(1, 1, 1, 255));
        EXPECT_FALSE(box.IsWireframeEmpty()) << bad;
        EXPECT_EQ(box.GetColorAxis(static_cast<AxisOrientation>(bad)), Color()) << bad;
    }
    EXPECT_THROW((void)box.Duplicate(), AssertionViolationException);
}

// ---- Value axis ------------------------------------------------------------------------------

class ValueAxisTest : public ::testing::Test
{
protected:
    // The labels are written by a formatter, so the axis gets one before any calculation.
    ValueAxisTest() : axis(AxisX) { axis.SetFormatter(new ValueAxisFormatter); }

    // The texts exist only after UpdateGeometry; before that the count and therefore the list are
    // those of the last calculation.
    std::vector<std::string> Labels() const
    {
        std::vector<std::string> texts;
        for (int i = 0; i < axis.GetLabelCount(); ++i)
            texts.push_back(Text(axis.GetLabelText(i)));
        return texts;
    }
    // Positions run from 0 at the start of the axis to 1 at its end, major ticks first and minor
    // ones after them.
    std::vector<double> Grid() const
    {
        std::vector<double> positions;
        for (int i = 0; i < axis.GetGridLineCount(); ++i)
            positions.push_back(axis.GetGridLinePosition(i));
        return positions;
    }

    ValueAxisGeometry axis;
};

TEST_F(ValueAxisTest, DefaultPositionsAndTexts)
{
    axis.UpdateGeometry();
    EXPECT_FALSE(axis.IsDirty());
    const std::vector<double> grid = Grid();
    // 0.2 rounded to float and widened again differs from the double 0.2, so comparing with plain
    // literals would fail.
    const std::vector<double> expected = {0.0, static_cast<float>(0.2), static_cast<float>(0.4),
                                          static_cast<float>(0.6), static_cast<float>(0.8), 1.0};
    EXPECT_EQ(grid, expected) << "majors rounded to float";
    // Untouched, the axis runs from 0 to 10 in five segments, which gives six labels two apart
    // with four decimals.
    EXPECT_EQ(Labels(),
              (std::vector<std::string>{"0.0000", "2.0000", "4.0000", "6.0000", "8.0000", "10.0000"}));
    EXPECT_EQ(axis.GetPolylineCount(), 6);
    EXPECT_TRUE(axis.GetBoundingBox().IsEmpty());
    // Six positions have the indices 0 to 5, so 6 is the first one refused.
    EXPECT_THROW((void)axis.GetGridLinePosition(6), std::out_of_range);
    // Caught by hand because the message is checked as well as the type.
    try {
        (void)axis.GetLabelPosition(-1);
        FAIL();
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "invalid vector<T> subscript");
    }
}

TEST_F(ValueAxisTest, SubSegmentsAddMinorTicksAfterTheMajorOnes)
{
    axis.SetSubSegmentCount(3);
    axis.SetGeometry(MbCartPoint3D(0, 0, 0), MbCartPoint3D(30, 0, 0), MbPlane());
    axis.UpdateGeometry();
    const std::vector<double> grid = Grid();
    // Six major ticks, and 3 - 1 = 2 minor ones in each of five segments: 6 + 10 = 16. Labels
    // belong to the major ones only.
    ASSERT_EQ(grid.size(), 16u);
    EXPECT_EQ(axis.GetLabelCount(), 6);
    EXPECT_DOUBLE_EQ(grid[6], 0.2 / 3) << "minor positions are not rounded";
    EXPECT_DOUBLE_EQ(grid[7], 2 * 0.2 / 3);
    // Indices 6 and 7 lie in the first segment, so 8 is the first minor tick of the second one.
    EXPECT_DOUBLE_EQ(grid[8], 0.2 + 0.2 / 3);
    // Ticks: 6 units across the axis in the plane, from the axis point.
    const std::vector<float> xyz = axis.GetWireFrameVertexPositions();
    // Each tick is a line of two points with three coordinates.
    ASSERT_EQ(xyz.size(), 16u * 6u);
    // Entry 6 is the x of the third point, where the second tick leaves the axis: 30 * 0.2.
    EXPECT_FLOAT_EQ(xyz[3 * 2 + 0], 30.0f * static_cast<float>(0.2));
    EXPECT_FLOAT_EQ(xyz[4], 6.0f) << "Q = P - 6 (d x N): +Y for X in the XY plane";
}

TEST_F(ValueAxisTest, ReversedScaledAndPrecisionTable)
{
    // One setting of the axis with the positions and texts of its first and last label.
    struct Row {
        bool reversed;
        double scale;
        double translate;
        int precision;
        double first;
        double last;
        const char* firstText;
        const char* lastText;
    };
    // A position is translate + scale * t: with 0.25 and 0.5 the ends land on 0.25 and 0.75.
    // Reversing swaps the positions while the texts keep their order, so the label 0 moves to the
    // far end.
    const Row rows[] = {
        {false, 1.0, 0.0, 4, 0.0, 1.0, "0.0000", "10.0000"},
        {true, 1.0, 0.0, 4, 1.0, 0.0, "0.0000", "10.0000"},
        {false, 0.5, 0.25, 4, 0.25, 0.75, "0.0000", "10.0000"},
        {false, 1.0, 0.0, 0, 0.0, 1.0, "0", "10"},
    };
    for (const Row& row : rows) {
        ValueAxisGeometry a(AxisY);
        a.SetFormatter(new ValueAxisFormatter);
        a.SetReversed(row.reversed);
        a.SetScale(row.scale);
        a.SetTranslate(row.translate);
        a.SetFormatPrecision(row.precision);
        // The format is kept and can be read back, but this formatter's texts still follow the
        // precision.
        a.SetLabelFormat(String("%g"));
        a.UpdateGeometry();
        // Label positions are rounded to float; the values in the table are exact in float, so
        // they can be compared as doubles.
        EXPECT_DOUBLE_EQ(a.GetLabelPosition(0), row.first) << row.reversed << row.scale;
        EXPECT_DOUBLE_EQ(a.GetLabelPosition(5), row.last);
        EXPECT_EQ(Text(a.GetLabelText(0)), row.firstText);
        EXPECT_EQ(Text(a.GetLabelText(5)), row.lastText);
        EXPECT_EQ(Text(a.GetLabelFormat()), "%g");
    }
}

TEST_F(ValueAxisTest, SetMinWaitsForAnotherChangeAndCountsAreClamped)
{
    axis.UpdateGeometry();
    axis.SetMin(5.0);
    axis.SetMax(6.0);
    EXPECT_FALSE(axis.IsDirty()) << "a bound alone is no change";
    // The texts still come from the earlier calculation; the new bounds are only stored.
    EXPECT_EQ(Text(axis.GetLabelText(0)), "0.0000");
    EXPECT_EQ(axis.GetMin(), 5.0);

    // The clamps: an impossible count is never stored.
    axis.SetSegmentCount(-3);
    EXPECT_EQ(axis.GetSegmentCount(), 0);
    axis.SetSubSegmentCount(0);
    EXPECT_EQ(axis.GetSubSegmentCount(), 1);
    axis.SetSubSegmentCount(-7);
    EXPECT_EQ(axis.GetSubSegmentCount(), 1);
    ValueAxisFormatter* formatter = axis.GetFormatter();
    // The axis must keep the formatter it has, as its labels depend on one.
    axis.SetFormatter(nullptr);
    EXPECT_EQ(axis.GetFormatter(), formatter) << "null is refused";
    EXPECT_EQ(formatter->GetAxis(), &axis);

    // A fresh axis takes the bound at its first calculation; no segments: no ticks.
    ValueAxisGeometry fresh(AxisZ);
    fresh.SetFormatter(new ValueAxisFormatter);
    fresh.SetMin(5.0);
    fresh.SetSegmentCount(0);
    fresh.UpdateGeometry();
    EXPECT_TRUE(fresh.IsWireframeEmpty());
    EXPECT_EQ(fresh.GetFormatter()->GetMinimum(), 5.0);
    EXPECT_THROW((void)fresh.Duplicate(), AssertionViolationException);
}

TEST_F(ValueAxisTest, ScreenUnitNeverLetsTheTipPassAFifthOfTheAxis)
{
    RenderState state;
    // At 0.01 pixels a unit one pixel would be 100 units, far too long for the axis, so the limit
    // decides the result here.
    state.SetScale(0.01);
    EXPECT_DOUBLE_EQ(axis.ScreenUnit(state), 1.0) << "zero length";
    axis.SetGeometry(MbCartPoint3D(0, 0, 0), MbCartPoint3D(120, 0, 0), MbPlane());
    // The tip is 24 long and may take a fifth of the axis: 0.2 * 120 / 24 = 1.
    EXPECT_DOUBLE_EQ(axis.ScreenUnit(state), 1.0) << "0.2 x 120 / 24";
    state.SetScale(4.0);
    // 1 / 4 is below the limit of 1, so the scale decides.
    EXPECT_DOUBLE_EQ(axis.ScreenUnit(state), 0.25);
    // The ends become the range for X; SetMin and SetMax do not mark dirty, SetGeometry does.
    EXPECT_EQ(axis.GetMax(), 120.0);
    EXPECT_TRUE(axis.IsDirty());
    axis.SetGeometry(MbCartPoint3D(30, 0, 0), MbCartPoint3D(120, 0, 0), MbPlane());
    axis.SetRange(10.0, 20.0);
    axis.UpdateGeometry();
    EXPECT_DOUBLE_EQ(axis.GetOffsetPosition(), 20.0);
    // Halfway through the set range, (15 - 10) / (20 - 10), whatever the coordinates of the ends
    // are.
    EXPECT_DOUBLE_EQ(axis.GetPositionAt(15.0), 0.5);
}

TEST(TipGeometry, ConeOf108VerticesAndTwoStrips)
{
    ValueAxisGeometry axis(AxisX);
    TipGeometry* tip = axis.GetTip();
    // The cone is built on demand; asking for its box is what triggers it.
    EXPECT_TRUE(tip->IsEmpty());
    (void)tip->GetBoundingBox();
    const std::vector<float> xyz = tip->GetPositions();
    // Three rings of 36: the base, the apex repeated so that each side has its own normal, and the
    // base again with normals pointing down.
    ASSERT_EQ(xyz.size(), 108u * 3u);
    const std::vector<float> normals = tip->GetNormals();
    // The half angle of the cone: radius 4.5 over height 24 is 0.1875.
    const float theta = static_cast<float>(std::atan(0.1875));
    for (int i = 0; i < 36; ++i) {
        // Divided by 35, not 36, so the last vertex falls on the first and closes the ring.
        const double phi = i * 2.0 * M_PI / 35.0;
        EXPECT_NEAR(xyz[3 * i], 4.5 * std::cos(phi), 1e-5);
        EXPECT_NEAR(xyz[3 * i + 1], 4.5 * std::sin(phi), 1e-5);
        EXPECT_EQ(xyz[3 * (36 + i) + 2], 24.0f) << "apex";
        EXPECT_NEAR(normals[3 * (36 + i) + 2], std::sin(theta), 1e-6);
        EXPECT_EQ(normals[3 * (72 + i) + 2], -1.0f) << "bottom";
    }
    Material* material = tip->GetHeadMaterial();
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->GetDiffuse(), Color(174, 174, 174, 255));
    // The strips are looked up by the material's key, so the material has to be fetched first.
    const std::vector<std::vector<unsigned>> strips = tip->GetTriStripsIndex(0, material->GetUniqueKey());
    ASSERT_EQ(strips.size(), 2u);
    // The side goes back and forth between apex and base, 36, 0, 37, 1 and so on to 71, 35: two
    // indices for each of 36 positions.
    ASSERT_EQ(strips[0].size(), 72u);
    EXPECT_EQ(strips[0][0], 36u);
    EXPECT_EQ(strips[0][1], 0u);
    EXPECT_EQ(strips[0][71], 35u);
    // The bottom is filled from both ends inwards: 72, 106, 73, 105 and so on, meeting at 72 + 17
    // = 106 - 17 = 89. Vertex 107 is left out because it coincides with 72.
    ASSERT_EQ(strips[1].size(), 36u);
    EXPECT_EQ(strips[1][0], 72u);
    EXPECT_EQ(strips[1][1], 106u);
    EXPECT_EQ(strips[1][34], 89u);
    EXPECT_EQ(strips[1][35], 89u);

    // A new axis colour rebuilds the cone in it.
    axis.SetColorAxis(Color(255, 0, 0, 255));
    // The colour sits in the cone's material, so the cone is dropped and built again at the next
    // request.
    EXPECT_TRUE(tip->IsEmpty());
    (void)tip->GetBoundingBox();
    EXPECT_EQ(tip->GetHeadMaterial()->GetDiffuse(), Color(255, 0, 0, 255));
    // The request above has just built the cone, and building it directly on top of that is
    // refused.
    EXPECT_THROW(tip->BuildTip(), AssertionViolationException);
}

// ---- Box representation ------------------------------------------------------------------------

class BoundingBoxRepTest : public ::testing::Test
{
protected:
    BoundingBoxRepTest()
    {
        // Reads segmentBox when called, so a test can change the box before it binds.
        rep.GetBoxGeometry()->lyr_d().m_querySegmentBox = [this](const SceneSegment*) { return segmentBox; };
    }

    // Setting the segment places the axes, but their labels are only calculated by UpdateGeometry,
    // so each axis is updated here.
    void Bind()
    {
        rep.SetSceneSegment(FakeSegment());
        for (AxisOrientation a : {AxisX, AxisY, AxisZ})
            rep.GetAxis(a)->UpdateGeometry();
    }
    std::vector<std::string> Labels(AxisOrientation a) const
    {
        std::vector<std::string> texts;
        const ValueAxisGeometry* axis = rep.GetAxis(a);
        for (int i = 0; i < axis->GetLabelCount(); ++i)
            texts.push_back(Text(axis->GetLabelText(i)));
        return texts;
    }

    // Declared first, so it is there before the representation is constructed and after it is
    // destroyed.
    BaseApplication application;
    MbCube segmentBox{MbCartPoint3D(0, 0, 0), MbCartPoint3D(10, 20, 30)};
    BoundingBoxRep rep;
};

TEST_F(BoundingBoxRepTest, TheAxesMeetAtTheCornerAndZRunsDownwards)
{
    Bind();
    struct Row {
        AxisOrientation axis;
        MbCartPoint3D start;
        MbCartPoint3D end;
        std::vector<std::string> labels;
    };
    // X ends at (10, 0, 30), where Y and Z begin. Z goes down from 30, so its labels fall. With
    // five segments the steps are 10 / 5 = 2, 20 / 5 = 4 and 30 / 5 = 6.
    const Row rows[] = {
        {AxisX, {0, 0, 30}, {10, 0, 30}, {"0.0000", "2.0000", "4.0000", "6.0000", "8.0000", "10.0000"}},
        {AxisY, {10, 0, 30}, {10, 20, 30}, {"0.0000", "4.0000", "8.0000", "12.0000", "16.0000", "20.0000"}},
        {AxisZ, {10, 0, 30}, {10, 0, 0}, {"30.0000", "24.0000", "18.0000", "12.0000", "6.0000", "0.0000"}},
    };
    for (const Row& row : rows) {
        const ValueAxisGeometry* axis = rep.GetAxis(row.axis);
        EXPECT_POINT_NEAR(axis->GetStart(), row.start, 0.0);
        EXPECT_POINT_NEAR(axis->GetEnd(), row.end, 0.0);
        EXPECT_EQ(Labels(row.axis), row.labels) << row.axis;
        EXPECT_EQ(axis->GetColorAxis(), rep.GetColorAxis(row.axis));
    }
    // The box and its three axes; dimensions are added only when they are shown.
    EXPECT_EQ(rep.GetGeometryCount(), 4u);
    EXPECT_EQ(rep.GetBoundingBoxEdgeWidth(), 2.0);

    // With the adjustment off, the Z range is no longer made of coordinates but measured from the
    // axis start, so it rises from 0 to 30 although the axis runs downwards.
    rep.SetAutoAdjustOrigin(AxisZ, false);
    rep.GetAxis(AxisZ)->SetScale(1.0); // unchanged value; UpdateGeometry needs no ticks
    EXPECT_EQ(rep.GetAxis(AxisZ)->GetMin(), 0.0);
    EXPECT_EQ(rep.GetAxis(AxisZ)->GetMax(), 30.0) << "distance from (10, 0, 30)";
}

TEST_F(BoundingBoxRepTest, SegmentCountsAndInvalidSelectors)
{
    Bind();
    ValueAxisGeometry* y = rep.GetAxis(AxisY);
    // Bind() left the axis calculated, so it would turn dirty if an unchanged count were treated
    // as a change.
    rep.SetSegmentCount(AxisY, 5);
    EXPECT_FALSE(y->IsDirty()) << "the default count again does nothing";
    rep.SetSegmentCount(AxisY, 4);
    EXPECT_TRUE(y->IsDirty());
    EXPECT_EQ(rep.GetSegmentCount(AxisY), 4);
    // 3 names no axis. The getters answer with fixed values instead of failing, and the setters
    // below must accept it quietly.
    const auto bad = static_cast<AxisOrientation>(3);
    EXPECT_EQ(rep.GetSegmentCount(bad), 5);
    EXPECT_EQ(rep.GetFormatPrecision(bad), 5);
    EXPECT_TRUE(rep.IsAutoAdjustOrigin(bad));
    EXPECT_FALSE(rep.IsVisibleAxis(bad));
    rep.SetSegmentCount(bad, 9);
    rep.SetColorAxis(bad, Color(1, 2, 3, 255));
    const Color c(12, 34, 56, 255);
    rep.SetColorAxis(AxisX, c);
    EXPECT_EQ(rep.GetColorAxis(AxisX), c);
    // One call has to reach both the box edges and the axis, or the two would be drawn in
    // different colours.
    EXPECT_EQ(rep.GetAxis(AxisX)->GetColorAxis(), c);
    rep.SetColorLabels(AxisX, c);
    EXPECT_EQ(rep.GetColorLabels(AxisX), c);
    rep.SetVisibleAxis(AxisZ, false);
    EXPECT_FALSE(rep.IsVisibleAxis(AxisZ));
    rep.SetReversedAxis(AxisZ, true);
    EXPECT_TRUE(rep.IsReversedAxis(AxisZ));
}

TEST_F(BoundingBoxRepTest, DimensionsShownHiddenAndShownAgain)
{
    Bind();
    const Color blue(0, 0, 255, 255);
    // Set before the dimensions are shown, because they take their colour when they are created.
    rep.SetColorDimension(blue);
    rep.SetDimensionVisible(true);
    // One dimension for each axis on top of the four: 4 + 3 = 7.
    EXPECT_EQ(rep.GetGeometryCount(), 7u);
    LinearDimensionGeometry* x = rep.GetDimension(AxisX);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->GetColorLabel(), blue);
    EXPECT_TRUE(x->IsValid()) << "switched on after binding, measured at once";
    EXPECT_NEAR(x->GetValue(), 10.0, 1e-9);
    EXPECT_NEAR(rep.GetDimension(AxisZ)->GetValue(), 30.0, 1e-9);
    rep.SetColorDimension(Color(255, 0, 0, 255));
    EXPECT_EQ(x->GetColorLabel(), blue) << "existing dimensions keep theirs";
    rep.SetDimensionVisible(true);
    // The same pointer shows that switching on twice does not replace the dimensions.
    EXPECT_EQ(rep.GetDimension(AxisX), x);

    rep.SetDimensionVisible(false);
    EXPECT_EQ(rep.GetGeometryCount(), 4u);
    // Hidden dimensions leave the representation altogether, so callers must expect null here and
    // ask again after showing them.
    EXPECT_EQ(rep.GetDimension(AxisX), nullptr);
    EXPECT_TRUE(rep.IsGeometryInRep(rep.GetBoxGeometry()));
    rep.SetDimensionVisible(true);
    EXPECT_EQ(rep.GetGeometryCount(), 7u);
    // Created anew, so it has the red that the earlier ones did not take over.
    EXPECT_EQ(rep.GetDimension(AxisY)->GetColorLabel(), Color(255, 0, 0, 255));
}

TEST_F(BoundingBoxRepTest, AFlatBoxWithDimensionsVisibleGivesAnEmptyDimension)
{
    segmentBox = MbCube(MbCartPoint3D(0, 0, 0), MbCartPoint3D(10, 20, 0));
    // Switched on before any box is known, so the dimensions get their first measure during
    // Bind(), on the flat box.
    rep.SetDimensionVisible(true);
    EXPECT_NO_THROW(Bind());
    EXPECT_TRUE(rep.GetDimension(AxisX)->IsValid());
    EXPECT_FALSE(rep.GetDimension(AxisZ)->IsValid()) << "a zero-length edge measures nothing";
    // An edge that cannot be measured reports 0 and not a value left from before.
    EXPECT_EQ(rep.GetDimension(AxisZ)->GetValue(), 0.0);
    // A box shrunk to a point leaves everything where it was.
    const MbCartPoint3D end = rep.GetAxis(AxisX)->GetEnd();
    segmentBox = MbCube(MbCartPoint3D(3, 3, 3), MbCartPoint3D(3, 3, 3));
    rep.GetBoxGeometry()->UpdateGeometry();
    rep.BoundingBoxModified();
    EXPECT_POINT_NEAR(rep.GetAxis(AxisX)->GetEnd(), end, 0.0);
}

TEST_F(BoundingBoxRepTest, ABoxFlatInOneDirectionMeasuresItsOtherTwoEdges)
{
    struct Row {
        const char* name;
        MbCube box;
        // Zero could be taken for a measured length, so a negative number marks the edge that has
        // none.
        double x, y, z; // expected values; a negative one: that edge measures nothing
    };
    const Row rows[] = {
        {"flat in x", MbCube(MbCartPoint3D(5, 0, 0), MbCartPoint3D(5, 20, 30)), -1, 20, 30},
        {"flat in y", MbCube(MbCartPoint3D(0, 5, 0), MbCartPoint3D(10, 5, 30)), 10, -1, 30},
        {"flat in z", MbCube(MbCartPoint3D(0, 0, 5), MbCartPoint3D(10, 20, 5)), 10, 20, -1},
    };
    for (const Row& row : rows) {
        // Assigned before the segment is set, since that is when the box is asked for.
        segmentBox = row.box;
        // A new representation for each row, because a frame that already has edges would not ask
        // for the new box.
        BoundingBoxRep flat;
        flat.GetBoxGeometry()->lyr_d().m_querySegmentBox = [this](const SceneSegment*) { return segmentBox; };
        flat.SetSceneSegment(FakeSegment());
        // Shown after binding, so the dimensions are measured at once from the box already known.
        flat.SetDimensionVisible(true);
        const double expected[3] = {row.x, row.y, row.z};
        const AxisOrientation axes[3] = {AxisX, AxisY, AxisZ};
        for (int i = 0; i < 3; ++i) {
            const LinearDimensionGeometry* dimension = flat.GetDimension(axes[i]);
            ASSERT_NE(dimension, nullptr);
            if (expected[i] < 0) {
                EXPECT_FALSE(dimension->IsValid()) << row.name << " axis " << i;
                continue;
            }
            EXPECT_TRUE(dimension->IsValid()) << row.name << " axis " << i;
            EXPECT_NEAR(dimension->GetValue(), expected[i], 1e-9) << row.name << " axis " << i;
        }
    }
}

// ---- Points --------------------------------------------------------------------------------------

TEST(PointCloudGeometry, TheBoxFollowsEveryAddedGroup)
{
    PointCloudGeometry cloud;
    // Asking now would expose a box that was kept while empty and not extended by the points added
    // later.
    ASSERT_TRUE(cloud.GetBoundingBox().IsEmpty()) << "asked while empty";
    cloud.AddPoints(std::vector<MbCartPoint3D>{{1, 2, 3}, {4, 5, 6}});
    EXPECT_POINT_NEAR(cloud.GetBoundingBox().pmin, MbCartPoint3D(1, 2, 3), 0.0);
    EXPECT_POINT_NEAR(cloud.GetBoundingBox().pmax, MbCartPoint3D(4, 5, 6), 0.0);
    // Three floats are one point. (-1, 0, 10) lowers x and y of the minimum and raises z of the
    // maximum; the other coordinates stay as the first group left them.
    cloud.AddPoints(std::vector<float>{-1, 0, 10});
    EXPECT_POINT_NEAR(cloud.GetBoundingBox().pmin, MbCartPoint3D(-1, 0, 3), 0.0);
    EXPECT_POINT_NEAR(cloud.GetBoundingBox().pmax, MbCartPoint3D(4, 5, 10), 0.0);
    // A group added through the wireframe's own call counts too.
    cloud.AddPoligonGroup(std::vector<float>{0, 50, 0});
    EXPECT_EQ(cloud.GetBoundingBox().pmax.y, 50.0);
}

TEST(PointCloudGeometry, GroupsColoursSizesAndNames)
{
    PointCloudGeometry cloud;
    EXPECT_TRUE(cloud.IsEmpty());
    EXPECT_TRUE(cloud.GetBoundingBox().IsEmpty());
    EXPECT_EQ(Text(cloud.GetObjectName()), "IntPoint Cloud");
    // One call makes one group, however many points it holds.
    cloud.AddPoints(std::vector<MbCartPoint3D>{{0.1, 0, 0}, {1, 2, 3}, {-1, -2, -3}});
    ASSERT_EQ(cloud.GetPolylineCount(), 1);
    const std::vector<float> xyz = cloud.GetWireFrameVertexPositions();
    ASSERT_EQ(xyz.size(), 9u);
    // Coordinates are stored as floats, so 0.1 comes back as the float and not as the double
    // passed in.
    EXPECT_EQ(xyz[0], 0.1f);
    cloud.AddColors(std::vector<Color>{Color(255, 0, 0, 255)});
    cloud.AddColors(std::vector<float>{0, 1, 0, 1, 0, 0, 1, 1});
    // The one colour gives 4 components and the floats add 8, so both calls append to the same
    // list.
    EXPECT_EQ(cloud.lyr_d().m_wireframe.GetColors().size(), 12u);
    // Two floats do not make a whole point. The call is refused before anything is stored, so the
    // group count stays at 1.
    EXPECT_THROW(cloud.AddPoints(std::vector<float>{1, 2}), AssertionViolationException);
    EXPECT_EQ(cloud.GetPolylineCount(), 1);
    // Points and box have to go together; a box kept after clearing would describe points that no
    // longer exist.
    cloud.Clear();
    EXPECT_TRUE(cloud.IsEmpty());
    EXPECT_TRUE(cloud.GetBoundingBox().IsEmpty());

    // Without coordinates there is a default size but no point; the constructor with coordinates
    // starts with a larger size.
    PointGeometry plain;
    EXPECT_EQ(plain.GetPointSize(), 3.0f);
    EXPECT_TRUE(plain.IsEmpty());
    EXPECT_EQ(Text(plain.GetObjectName()), "IntPoint Cloud");
    PointGeometry point(1, 2, 3);
    EXPECT_EQ(point.GetPointSize(), 4.0f);
    EXPECT_EQ(point.GetWireFrameVertexPositions(), Floats({1, 2, 3}));
    point.SetCoordinate(4, 5, 6);
    point.SetCoordinate(MbCartPoint3D(7, 8, 9));
    // Each call replaces the one point. Appending would give nine floats here instead of three.
    EXPECT_EQ(point.GetWireFrameVertexPositions(), Floats({7, 8, 9}));
    // The box of the one point (the wire box pads a point by a tolerance).
    const MbCube& box = point.GetBoundingBox();
    EXPECT_LE(box.pmin.x, 7.0);
    EXPECT_GE(box.pmax.x, 7.0);
    // Limits the padding: a box still spanning the earlier position (4, 5, 6) would have a
    // diagonal above 5.
    EXPECT_LT(box.GetDiagonal(), 0.1);
    EXPECT_POINT_NEAR(point.GetCoordinate(), MbCartPoint3D(7, 8, 9), 0.0);
}
