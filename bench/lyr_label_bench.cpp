// Frames of one comment label holding the longest text a comment keeps (4096 characters, a few
// hundred lines), beside FTGL laying out and drawing the same text at the same matrix every frame,
// which is how labels drew before they kept their glyphs. On an EGL compatibility context drawing
// into an 800 x 600 framebuffer object (Mesa under Xvfb); each frame ends with glFinish.
//  - warm_frame: the label drawn again (target: at most 1.0x the FTGL floor).
//
//   xvfb-run -a lyr_label_bench [rounds]

#include "offscreen_2d_target.h"

#include "corelib/io/lyr_resource.h"
#include "render/geometry/lyr_fontstore_p.h"
#include "render/geometry/lyr_labelgeometry.h"
#include "rendering/lyr_renderstate.h"

#include <FTGL/ftgl.h>

#include <zyn/placement.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr std::size_t kTextLength = 4096;

[[noreturn]] void lyr_LabelBenchFail(const char* what)
{
    std::fprintf(stderr, "lyr_label_bench: %s\n", what);
    std::exit(2);
}

// Lines of words, as a long note reads.
std::wstring lyr_LabelBenchText()
{
    const std::wstring words[] = {L"clearance ", L"0.25 mm ", L"Зазор ", L"check ", L"bolt M8 ", L"weld "};
    std::wstring text;
    for (std::size_t i = 0; text.size() < kTextLength; ++i) {
        text += words[i % 6];
        if (i % 7 == 6)
            text += L'\n';
    }
    text.resize(kTextLength);
    return text;
}

} // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    const zv::bench::Offscreen2DTarget target(kWidth, kHeight, {-2000, 2000, -1500, 1500});
    if (!target.ok())
        lyr_LabelBenchFail("no lyrix OpenGL context");

    const std::wstring text = lyr_LabelBenchText();
    LYR::LabelGeometry label;
    label.SetFontSize(10);
    label.Init(text, MbPlacement3D(), 0);
    label.SetOrigin(MbVector(0.5, 0.5));
    label.SetScalable(false);
    label.SetWireframeColor(LYR::Color(255, 0, 0, 255));
    LYR::RenderState state;
    state.SetScale(1.0);

    // The floor: what the label did each frame before, FTGL's layout over the same font.
    const std::shared_ptr<const LYR::FontBytes> bytes = LYR::FontStore::Acquire(LYR::kDefaultFontPath);
    LYR::PolygonFontPtr font = LYR::FontStore::CreatePolygonFont(bytes, label.GetFontSize());
    LYR::FontLayoutPtr layout = LYR::FontStore::CreateLayout(font.get(), FTGL::ALIGN_CENTER);
    if (!font || !layout)
        lyr_LabelBenchFail("no FTGL font");
    layout->SetLineLength(label.GetTextWidth());
    MbMatrix3D textMatrix;
    MbMatrix3D borderMatrix;
    label.CalcDrawMatrix(state, textMatrix, borderMatrix);
    const auto drawFloor = [&] {
        ::glColor4f(1, 0, 0, 1);
        ::glPushMatrix();
        ::glMultMatrixd(textMatrix.GetData());
        layout->Render(text.c_str(), static_cast<int>(text.size()), FTPoint(0.0, 0.0, 0.0), FTGL::RENDER_ALL);
        ::glPopMatrix();
    };
    std::printf("label: %zu characters, %dx%d\n", text.size(), kWidth, kHeight);

    std::vector<zv::bench::Pair> pairs{
        {"warm_frame", [&] { return zv::bench::Offscreen2DTarget::Frame([&] { label.DoRender(state); }); },
         [&] { return zv::bench::Offscreen2DTarget::Frame(drawFloor); }, true},
    };
    zv::bench::PairTable table;
    table.reference = "FTGL layout";
    table.prefix = "lyr_label_";
    (void)zv::bench::RunPairs(pairs, rounds, table);

    return 0;
}
