/*
 * Sets up OCCT once per process and converts between its types and the layer's plain ones:
 * matrices, packed colours, node and index arrays, log lines and progress steps. EnsureInit swaps
 * OCCT's message printers for one that calls Log, so OCCT's messages and the layer's own pass the
 * same level filter; EnsureExchangeInit runs it first, then registers the STEP and IGES
 * controllers. The atomic log level and the once-flags are shared by the whole process. Progress
 * is counted per ProgressBridge, whose StartStage has to precede the Show calls of a stage and
 * FinishStage to follow them.
 */
#include "occ/occ_common.h"
#include "occ/progress_bridge.h"

#include <IGESCAFControl_Reader.hxx>
#include <IGESControl_Controller.hxx>
#include <Interface_Static.hxx>
#include <Message.hxx>
#include <Message_Messenger.hxx>
#include <Message_Printer.hxx>
#include <Poly_Triangulation.hxx>
#include <STEPCAFControl_Controller.hxx>
#include <Standard_ErrorHandler.hxx>
#include <Standard_Failure.hxx>
#include <TCollection_AsciiString.hxx>
#include <gp_Trsf.hxx>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <utility>

namespace zyn::detail {

namespace {

std::atomic<int> gLogLevel{1000}; // above every gravity: quiet

// Feeds OCCT's messenger into our log instead of standard output.
class LogPrinter : public Message_Printer
{
protected:
    void send(const TCollection_AsciiString& text, const Message_Gravity gravity) const override
    {
        Log(static_cast<int>(gravity), text.ToCString());
    }
};

} // namespace

void Log(int level, const std::string& text)
{
    if (level < gLogLevel.load(std::memory_order_relaxed))
        return;
    std::fprintf(stderr, "zyn: %s\n", text.c_str());
}

void SetLogLevel(int level)
{
    gLogLevel.store(level);
}
int LogLevel()
{
    return gLogLevel.load();
}

void EnsureInit()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // OCCT's default printer writes coloured banners to stdout on every exchange.
        const Handle(Message_Messenger)& messenger = Message::DefaultMessenger();
        messenger->ChangePrinters().Clear();
        Handle(Message_Printer) printer = new LogPrinter();
        // The printer lets even the lowest gravity through, which leaves gLogLevel in Log as the
        // one filter.
        printer->SetTraceLevel(Message_Trace);
        messenger->AddPrinter(printer);

        // The error handler makes its process-wide mutex on first use, unguarded: make it here,
        // before meshing threads race to do it.
        {
            Standard_ErrorHandler first;
        }
    });
}

void EnsureExchangeInit()
{
    EnsureInit();
    static std::once_flag once;
    std::call_once(once, [] {
        STEPCAFControl_Controller::Init();
        IGESControl_Controller::Init();
        // The controllers define these parameters, so the values can be set only after both Init
        // calls.
        Interface_Static::SetCVal("xstep.cascade.unit", "MM");
        Interface_Static::SetCVal("write.step.unit", "MM");
        Interface_Static::SetCVal("write.iges.unit", "MM");
        // IGES solids as B-rep solids (MSBO), not loose trimmed surfaces.
        Interface_Static::SetIVal("write.iges.brep.mode", 1);
    });
}

std::uint32_t PackColor(double r, double g, double b)
{
    auto c = [](double v) -> std::uint32_t {
        // Written as a negated test so that NaN fails it and becomes 0, as negatives do. 0.5 gives
        // lround(127.5) = 128, so (1, 0.5, 0) packs to 255 + 256*128 = 33023.
        if (!(v > 0.0))
            return 0;
        if (v >= 1.0)
            return 255;
        return static_cast<std::uint32_t>(std::lround(v * 255.0));
    };
    return c(r) | (c(g) << 8) | (c(b) << 16);
}

void UnpackColor(std::uint32_t rgb, double& r, double& g, double& b)
{
    r = (rgb & 0xFF) / 255.0;
    g = ((rgb >> 8) & 0xFF) / 255.0;
    b = ((rgb >> 16) & 0xFF) / 255.0;
}

void TrsfToRows(const gp_Trsf& t, double m[16])
{
    // gp_Trsf maps column vectors (p' = A*p + t, Value() includes the scale); rows store A^T, then t.
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c)
            m[r * 4 + c] = t.Value(c + 1, r + 1);
        m[r * 4 + 3] = 0.0;
    }
    const gp_XYZ& tr = t.TranslationPart();
    m[12] = tr.X();
    m[13] = tr.Y();
    m[14] = tr.Z();
    m[15] = 1.0;
}

bool RowsToTrsf(const double m[16], gp_Trsf& t)
{
    for (int i = 0; i < 16; ++i)
        if (!std::isfinite(m[i]))
            return false;
    // The fourth column must be 0, 0, 0, 1, because gp_Trsf has no place for a projective part.
    if (std::abs(m[3]) > 1e-12 || std::abs(m[7]) > 1e-12 || std::abs(m[11]) > 1e-12 ||
        std::abs(m[15] - 1.0) > 1e-12)
        return false;
    try {
        // SetValues takes its matrix row by row, so its first row is m[0], m[4], m[8] and the x
        // translation m[12]; this undoes the transpose made by TrsfToRows.
        t.SetValues(m[0], m[4], m[8], m[12], m[1], m[5], m[9], m[13], m[2], m[6], m[10], m[14]);
    } catch (const Standard_Failure&) {
        return false; // not orthogonal up to a uniform scale
    }
    return true;
}

Message_ProgressRange ProgressBridge::StartStage(MbeProgBarId_Converters stage)
{
    m_hooks.Stage(stage, 100);
    // Counting starts afresh for each stage; a count left at 100 would silence Show for the whole
    // of the next one.
    m_reported = 0;
    return Start();
}

void ProgressBridge::FinishStage()
{
    // Show truncates to whole percents and OCCT may stop short of 1, so the rest is sent here:
    // after 97, Advance(3).
    if (m_reported < 100)
        m_hooks.Advance(100 - m_reported);
    m_reported = 100;
}

void ProgressBridge::Show(const Message_ProgressScope&, const Standard_Boolean)
{
    const int pos = std::clamp(static_cast<int>(GetPosition() * 100.0), 0, 100);
    // The hook takes increments, not positions: at 0.25 with 10 already reported, it gets 15. A
    // position that has not grown by a whole percent sends nothing.
    if (pos > m_reported) {
        m_hooks.Advance(pos - m_reported);
        m_reported = pos;
    }
}

void AppendFaceNodes(const Poly_Triangulation& tri, const gp_Trsf& trsf, std::vector<float>& xyz)
{
    const int n = tri.NbNodes();
    xyz.reserve(xyz.size() + static_cast<std::size_t>(n) * 3);
    for (int i = 1; i <= n; ++i) {
        const gp_Pnt p = tri.Node(i).Transformed(trsf);
        xyz.insert(xyz.end(), {float(p.X()), float(p.Y()), float(p.Z())});
    }
}

void AppendFaceTriangles(const Poly_Triangulation& tri, bool reversed, std::vector<std::uint32_t>& out)
{
    const int n = tri.NbNodes();
    const int nt = tri.NbTriangles();
    out.reserve(out.size() + static_cast<std::size_t>(nt) * 3);
    for (int t = 1; t <= nt; ++t) {
        int a, b, c;
        tri.Triangle(t).Get(a, b, c);
        if (a < 1 || b < 1 || c < 1 || a > n || b > n || c > n)
            continue;
        if (reversed)
            std::swap(b, c);
        // Indices count from this face's first node, not from what out already holds, so gathering
        // several faces in one array needs an offset added by the caller. Triangle 1, 2, 3 is
        // written as 0, 1, 2, or as 0, 2, 1 when reversed.
        out.insert(out.end(), {std::uint32_t(a - 1), std::uint32_t(b - 1), std::uint32_t(c - 1)});
    }
}

} // namespace zyn::detail
