// Frames of 200 linear dimensions against a raw-GL floor that draws the same lines, arrowheads
// and FTGL texts directly, in one run, on an EGL compatibility context drawing into an 800 x 600
// framebuffer object (Mesa under Xvfb):
//  - first frame: dimensions made afresh (fonts included, untimed), then their first frame,
//    which tessellates the glyphs; the floor makes fresh fonts the same way (no target);
//  - warm frame: the same dimensions drawn again (target: at most 1.2x the floor).
// Each frame ends with glFinish.
//
//   xvfb-run -a lyr_dimension_bench [rounds]

#include "offscreen_2d_target.h"

#include "corelib/io/lyr_resource.h"
#include "render/geometry/lyr_dimensiongeometry.h"
#include "render/geometry/lyr_dimensiongeometry_p.h"
#include "render/geometry/lyr_fontstore_p.h"
#include "rendering/lyr_renderstate.h"

#include <FTGL/ftgl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {


constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr int kColumns = 10;
constexpr int kRows = 20;
constexpr double kWarmTarget = 1.2;

[[noreturn]] void lyr_DimensionBenchFail(const char* what)
{
    std::fprintf(stderr, "lyr_dimension_bench: %s\n", what);
    std::exit(2);
}

using Dimensions = std::vector<std::unique_ptr<LYR::LinearDimensionGeometry>>;

// 200 dimensions of lengths 20 to 58 in a grid over 400 x 300 units: centred text with the
// arrows inside or outside, and text beyond the first end.
Dimensions lyr_DimensionBenchMake()
{
    Dimensions all;
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kColumns; ++c) {
            const double x = 40.0 * c;
            const double y = 15.0 * r;
            const double length = 20.0 + 2.0 * ((r * kColumns + c) % 20);
            auto g = std::make_unique<LYR::LinearDimensionGeometry>();
            g->SetColorLabel(LYR::Color(255, 0, 0, 255));
            g->SetWireframeColor(LYR::Color(0, 160, 0, 255));
            g->SetMeasuredGeometry(MbCartPoint3D(x, y, 0), MbCartPoint3D(x + length, y, 0), MbPlane());
            all.push_back(std::move(g));
        }
    return all;
}

// What the floor draws of one dimension: its lines, its arrowheads, its text at the same place.
struct FloorItem {
    std::vector<float> lines; // pairs of points
    std::vector<float> triangles;
    std::string text;
    MbMatrix3D matrix;
};

struct Floor {
    std::shared_ptr<const LYR::FontBytes> bytes;
    std::vector<FloorItem> items;
    std::vector<LYR::PolygonFontPtr> fonts;
};

Floor lyr_DimensionBenchFloor(const Dimensions& dims)
{
    Floor floor;
    floor.bytes = LYR::FontStore::Acquire(LYR::kDefaultFontPath);
    for (const auto& g : dims) {
        FloorItem item;
        const std::vector<float> wire = g->GetWireFrameVertexPositions();
        for (int i = 0; i < g->GetPolylineCount(); ++i) {
            const int offset = g->GetPolylineOffset(i);
            for (int k = 0; k + 1 < g->GetPolylineSize(i); ++k)
                for (int j = 0; j < 6; ++j)
                    item.lines.push_back(wire[std::size_t(3 * (offset + k) + j)]);
        }
        item.triangles = g->GetPositions();
        LYR::DimensionGeometryPrivate& d = g->lyr_d();
        const LYR::String text = d.ValueText();
        item.text.assign(text.c_str(), text.Length());
        const LYR::DimensionTextMetrics m = d.Metrics(text);
        item.matrix.SetRow(3, d.m_textAnchor + MbVector3D(-m.advance / 2.0, -m.height / 2.0, 0.0));
        floor.items.push_back(std::move(item));
    }
    return floor;
}

void lyr_DimensionBenchFloorFonts(Floor& floor)
{
    floor.fonts.clear();
    for (std::size_t i = 0; i < floor.items.size(); ++i)
        floor.fonts.push_back(LYR::FontStore::CreatePolygonFont(floor.bytes, 5));
}

void lyr_DimensionBenchDrawFloor(Floor& floor)
{
    ::glDisable(GL_LIGHTING);
    ::glEnableClientState(GL_VERTEX_ARRAY);
    for (std::size_t i = 0; i < floor.items.size(); ++i) {
        const FloorItem& item = floor.items[i];
        ::glColor4f(1, 0, 0, 1);
        ::glPushMatrix();
        ::glMultMatrixd(item.matrix.GetData());
        ::glDisableClientState(GL_VERTEX_ARRAY);
        floor.fonts[i]->Render(item.text.c_str());
        ::glEnableClientState(GL_VERTEX_ARRAY);
        ::glPopMatrix();
        ::glVertexPointer(3, GL_FLOAT, 0, item.triangles.data());
        ::glDrawArrays(GL_TRIANGLES, 0, GLsizei(item.triangles.size() / 3));
        ::glColor4f(0, 0.63f, 0, 1);
        ::glVertexPointer(3, GL_FLOAT, 0, item.lines.data());
        ::glDrawArrays(GL_LINES, 0, GLsizei(item.lines.size() / 3));
    }
    ::glDisableClientState(GL_VERTEX_ARRAY);
}

} // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    const zv::bench::Offscreen2DTarget target(kWidth, kHeight, {-10, 410, -10, 305});
    if (!target.ok())
        lyr_DimensionBenchFail("no lyrix OpenGL context");

    const LYR::RenderState state;
    const auto drawOurs = [&state](Dimensions& dims) {
        for (auto& g : dims)
            g->DoRender(state);
    };

    Dimensions warm = lyr_DimensionBenchMake();
    Floor warmFloor = lyr_DimensionBenchFloor(warm);
    lyr_DimensionBenchFloorFonts(warmFloor);
    std::printf("dimensions: %zu, %dx%d\n", warm.size(), kWidth, kHeight);

    std::vector<zv::bench::Pair> pairs{
        {"first_frame",
         [&] {
             Dimensions fresh = lyr_DimensionBenchMake();
             return zv::bench::Offscreen2DTarget::Frame([&] { drawOurs(fresh); });
         },
         [&] {
             Floor fresh = lyr_DimensionBenchFloor(warm);
             lyr_DimensionBenchFloorFonts(fresh);
             return zv::bench::Offscreen2DTarget::Frame([&] { lyr_DimensionBenchDrawFloor(fresh); });
         },
         0.0},
        {"warm_frame", [&] { return zv::bench::Offscreen2DTarget::Frame([&] { drawOurs(warm); }); },
         [&] { return zv::bench::Offscreen2DTarget::Frame([&] { lyr_DimensionBenchDrawFloor(warmFloor); }); },
         kWarmTarget},
    };
    zv::bench::PairTable table;
    table.reference = "raw GL + FTGL";
    table.prefix = "lyr_dimension_";
    const std::vector<zv::bench::Spread> spreads = zv::bench::RunPairs(pairs, rounds, table);
    std::printf("warm_frame target at most %.1fx: %s\n", kWarmTarget,
                spreads.back().median <= kWarmTarget ? "met" : "MISSED");

    warm.clear();
    warmFloor.fonts.clear();
    return 0;
}
