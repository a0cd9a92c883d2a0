// Loading a model into a document (readFile to the end of the loader: the import through the
// kernel's worker, the tree built) beside OpenCASCADE alone reading, transferring and walking the
// label tree of the same file. Each run is a child process; the sides alternate which goes first.
//
//   core_load_bench [--rounds N] [files...]
// Prints per file the medians, the spread of the per-round ratio and the verdict on the target:
// at most 1.15x the peer, or at most 30 ms more on files the peer reads in under 200 ms.
#include "bench_support.h"
#include "zyn_testkit.h"

#include "viewdocument/gr_basegraphicsreaderwriter.h"
#include "viewdocument/gr_document.h"
#include "viewdocument/gr_model.h"

#include <IGESCAFControl_Reader.hxx>
#include <Poly_Triangulation.hxx>
#include <RWStl.hxx>
#include <STEPCAFControl_Reader.hxx>
#include <TDF_LabelSequence.hxx>
#include <TDataStd_Name.hxx>
#include <TDocStd_Document.hxx>
#include <XCAFDoc_DocumentTool.hxx>
#include <XCAFDoc_ShapeTool.hxx>

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

using zv::bench::Clock;
using zv::bench::Ms;

namespace {

// ms, then the number of objects (ours) or labels (peer) as a check that both read the file.
std::vector<double> Ours(const std::string& path)
{
    // QCoreApplication keeps a reference to argc and uses argv for as long as it lives, so both
    // are locals declared before app. The application is built before t0, so its start-up is not
    // in the time.
    int argc = 1;
    char name[] = "core_load_bench";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    const auto t0 = Clock::now();
    GrDocument document;
    if (!document.readFile({QString::fromStdString(path)}))
        return {};
    BaseGraphicsReaderWriter* loader = document.GetLoaderOrWriterDocument();
    // Stays -1 unless the loader reports an end, so a loader that stops without the signal counts
    // as failed. The lambda is connected without a context object and so runs in the emitting
    // thread; code is read only after wait() has seen that thread finish.
    int code = -1;
    QObject::connect(loader, &BaseGraphicsReaderWriter::finishFileOperation,
                     [&code](const QString&, bool, int error) { code = error; });
    loader->start(QThread::LowPriority);
    loader->wait();
    const double ms = Ms(t0, Clock::now());
    if (code != 0)
        return {};
    // Counted after the clock has stopped. The root counts too: a model with three childless
    // children gives 4.
    int objects = 0;
    std::vector<GrObject*> stack{document.graphicsModel()};
    while (!stack.empty()) {
        GrObject* o = stack.back();
        stack.pop_back();
        ++objects;
        for (GrObject* c = o->firstChild(); c; c = c->nextSibling())
            stack.push_back(c);
    }
    return {ms, double(objects)};
}

// Counts label visits, not distinct labels: a part is walked again for each component that refers
// to it. An assembly with two instances of one part gives 5: the assembly, two component labels
// and the part twice.
void Walk(const Handle(XCAFDoc_ShapeTool) & tool, const TDF_Label& label, int& count)
{
    ++count;
    // The lookup belongs to the timed work of the walk; its result is not used.
    Handle(TDataStd_Name) name;
    label.FindAttribute(TDataStd_Name::GetID(), name);
    TDF_Label referred;
    if (XCAFDoc_ShapeTool::GetReferredShape(label, referred))
        Walk(tool, referred, count);
    // OpenCASCADE sequences are indexed from 1, so the loop runs up to and including Length().
    TDF_LabelSequence components;
    if (XCAFDoc_ShapeTool::GetComponents(label, components))
        for (int i = 1; i <= components.Length(); ++i)
            Walk(tool, components(i), count);
}

// The modes must be set before the transfer, which is what carries colours and names into doc.
// Transfer runs only when the file was read with IFSelect_RetDone.
template <class Reader>
bool ReadIntoDoc(const std::string& path, Handle(TDocStd_Document) & doc)
{
    Reader reader;
    reader.SetColorMode(true);
    reader.SetNameMode(true);
    return reader.ReadFile(path.c_str()) == IFSelect_RetDone && reader.Transfer(doc);
}

// Returns the same pair as Ours, time then count, or an empty vector on failure, so Compare can
// treat both sides alike.
std::vector<double> Peer(const std::string& path)
{
    const std::string ext = path.substr(path.find_last_of('.') + 1);
    const auto t0 = Clock::now();
    if (ext == "stl") {
        // An STL file has no label tree, so a successful read reports a fixed count of 1.
        Handle(Poly_Triangulation) tri = RWStl::ReadFile(path.c_str());
        const double ms = Ms(t0, Clock::now());
        return tri.IsNull() ? std::vector<double>{} : std::vector<double>{ms, 1.0};
    }
    Handle(TDocStd_Document) doc = new TDocStd_Document("MDTV-XCAF");
    // The document is made without an application, so the XCAF structure is set on its main label
    // by hand. ShapeTool() below starts from the same label.
    XCAFDoc_DocumentTool::Set(doc->Main(), Standard_False);
    const bool ok = ext == "step" || ext == "stp" ? ReadIntoDoc<STEPCAFControl_Reader>(path, doc)
                                                  : ReadIntoDoc<IGESCAFControl_Reader>(path, doc);
    if (!ok)
        return {};
    Handle(XCAFDoc_ShapeTool) tool = XCAFDoc_DocumentTool::ShapeTool(doc->Main());
    // Free shapes are those no other shape refers to, the roots of the tree. Parts used by an
    // assembly are reached through it.
    TDF_LabelSequence free;
    tool->GetFreeShapes(free);
    int count = 0;
    for (int i = 1; i <= free.Length(); ++i)
        Walk(tool, free(i), count);
    // The clock is read here, after the walk, so reading, transfer and walk are all in the time.
    return {Ms(t0, Clock::now()), double(count)};
}

void Compare(const std::string& path, int rounds)
{
    // Both vectors get one entry per round, so equal indices belong to the same round when the
    // ratios are taken.
    std::vector<double> ours, peer;
    double objects = 0, labels = 0;
    for (int round = 0; round < rounds; ++round) {
        for (int side = 0; side < 2; ++side) {
            // When AFirst(round) is true, side 0 is ours and side 1 the peer; when it is false the
            // two swap. Each side still runs once a round.
            const bool oursNow = (side == 0) == zv::bench::AFirst(round);
            const zv::bench::ChildRun run =
                zv::bench::RunInChild([&] { return oursNow ? Ours(path) : Peer(path); });
            // A failed run is stored as 0 and not skipped, which keeps the two vectors aligned by
            // round.
            const double ms = run.ok && run.values.size() == 2 ? run.values[0] : 0.0;
            if (!run.ok && round == 0)
                std::printf("(%s: %s)\n", oursNow ? "ours" : "peer", run.error.c_str());
            (oursNow ? ours : peer).push_back(ms);
            if (ms > 0)
                (oursNow ? objects : labels) = run.values[1];
        }
    }
    const std::string file = path.substr(path.find_last_of('/') + 1);
    const zv::bench::Spread o = zv::bench::SpreadOf(ours);
    const zv::bench::Spread p = zv::bench::SpreadOf(peer);
    const zv::bench::Spread r = zv::bench::SpreadOf(zv::bench::Ratios(ours, peer));
    // Without a single ratio there is nothing to judge, so the row ends before the verdict.
    if (r.count == 0) {
        std::printf("%-20s failed (ours %zu ok rounds, peer %zu)\n", file.c_str(), o.count, p.count);
        return;
    }
    // With medians of 125 ms against 100 ms and a ratio of 1.25, the first test fails but the
    // second passes: the peer is under 200 ms and the gap is 25 ms. At 480 ms against 400 ms and a
    // ratio of 1.2, both fail.
    const bool met = r.median <= 1.15 || (p.median < 200.0 && o.median - p.median <= 30.0);
    std::printf(
        "%-20s ours %8.1f ms  peer %8.1f ms  ratio %.2f [%.2f..%.2f]  +%.1f ms  %s  (%g objects, %g labels)\n",
        file.c_str(), o.median, p.median, r.median, r.min, r.max, o.median - p.median, met ? "met" : "MISSED",
        objects, labels);
    zv::bench::PrintRatio("load-" + file, r);
}

} // namespace

int main(int argc, char** argv)
{
    int rounds = 5;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--rounds" && i + 1 < argc)
            rounds = std::max(1, std::atoi(argv[++i]));
        else
            files.push_back(arg);
    }
    // Declared outside the branch below so that it lives until the last Compare has read the
    // generated file.
    zyn::testkit::TempDir dir;
    if (files.empty()) {
        const std::string base = "/usr/share/opencascade/data/";
        for (const char* f :
             {"step/screw.step", "step/linkrods.step", "iges/bearing.iges", "iges/hammer.iges", "stl/head.stl"}) {
            if (std::ifstream(base + f).good())
                files.push_back(base + f);
            else
                std::printf("(sample %s missing: skipped)\n", f);
        }
        const std::string generated = dir.File("assembly300.step");
        // A child hands back only numbers, so success travels as 1.0 and failure as 0.0. The file
        // joins the list only on exactly 1.0.
        const zv::bench::ChildRun made = zv::bench::RunInChild(
            [&] { return std::vector<double>{zyn::testkit::WriteAssemblyStep(generated, 297) ? 1.0 : 0.0}; });
        if (made.ok && made.values == std::vector<double>{1.0})
            files.push_back(generated);
    }
    std::printf("# readFile to the loader's end (worker import, tree) vs OpenCASCADE read+transfer+label walk; "
                "%d rounds, child processes\n",
                rounds);
    for (const std::string& f : files)
        Compare(f, rounds);
    // The verdicts are in the printed rows only; a missed target or a failed file does not change
    // the exit code.
    return 0;
}
