/*
 * Builds small solids, faces and plates with OpenCASCADE and writes them to STEP, IGES, STL and
 * VRML files, some of them altered on purpose. The shape makers take nothing but their arguments
 * and hand back a shape, which the file writers then pass to an OpenCASCADE translator after
 * calling Quiet. AssemblyDoc supplies one coloured, named document to the STEP and IGES assembly
 * writers. The altered text files come from a normal write that is read back with ReadBytes,
 * edited as text and written over the same path with WriteBytes. The file writers report failure
 * by returning false, and a file may already lie at the path by then.
 */
#include "zyn_testkit.h"

#include <BRepAdaptor_Surface.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_NurbsConvert.hxx>
#include <BRepBuilderAPI_Transform.hxx>
#include <BRepMesh_IncrementalMesh.hxx>
#include <BRepFilletAPI_MakeFillet.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCone.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <BRep_Builder.hxx>
#include <IGESCAFControl_Writer.hxx>
#include <IGESControl_Controller.hxx>
#include <IGESControl_Writer.hxx>
#include <Message.hxx>
#include <Message_Messenger.hxx>
#include <Quantity_Color.hxx>
#include <STEPCAFControl_Writer.hxx>
#include <STEPControl_Writer.hxx>
#include <StlAPI_Writer.hxx>
#include <TCollection_ExtendedString.hxx>
#include <TDataStd_Name.hxx>
#include <TDocStd_Document.hxx>
#include <TopExp.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <VrmlAPI_Writer.hxx>
#include <XCAFDoc_ColorTool.hxx>
#include <XCAFDoc_DocumentTool.hxx>
#include <XCAFDoc_ShapeTool.hxx>
#include <GeomAPI_PointsToBSplineSurface.hxx>
#include <Geom_BSplineSurface.hxx>
#include <TColgp_Array2OfPnt.hxx>
#include <TopExp_Explorer.hxx>
#include <gp_Pln.hxx>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <sys/stat.h>
#include <vector>

namespace zyn::testkit {

namespace {

// The once_flag lets any writer call this first, in any order and from several threads, while the
// set-up runs a single time per process. Clearing the printers of the default messenger keeps
// translator messages out of the test output; the change lasts for the whole process.
void Quiet()
{
    static std::once_flag once;
    std::call_once(once, [] {
        Message::DefaultMessenger()->ChangePrinters().Clear();
        IGESControl_Controller::Init();
    });
}

void Name(const TDF_Label& l, const char* name)
{
    TDataStd_Name::Set(l, TCollection_ExtendedString(name));
}

gp_Trsf Translation(double x, double y, double z)
{
    gp_Trsf t;
    t.SetTranslation(gp_Vec(x, y, z));
    return t;
}

// Each part is stored once and placed several times: the components refer to the label of BOX or
// CYL and add only a location, so the name and colour set on the part hold for its instances.
Handle(TDocStd_Document) AssemblyDoc(int extraBoxes)
{
    Handle(TDocStd_Document) doc = new TDocStd_Document("MDTV-XCAF");
    // The document is made without an application, so the XCAF structure has to be set on it
    // before the shape and colour tools are fetched.
    XCAFDoc_DocumentTool::Set(doc->Main(), Standard_False);
    Handle(XCAFDoc_ShapeTool) st = XCAFDoc_DocumentTool::ShapeTool(doc->Main());
    Handle(XCAFDoc_ColorTool) ct = XCAFDoc_DocumentTool::ColorTool(doc->Main());

    // An empty shape label; it becomes an assembly once components are added to it below.
    const TDF_Label assemblyLabel = st->NewShape();
    Name(assemblyLabel, "ASM");
    // Standard_False keeps the shape as one simple part instead of having it expanded into an
    // assembly.
    const TDF_Label box = st->AddShape(MakeBox(), Standard_False);
    Name(box, "BOX");
    ct->SetColor(box, Quantity_Color(1, 0, 0, Quantity_TOC_RGB), XCAFDoc_ColorSurf);
    const TopoDS_Shape cylShape = BRepPrimAPI_MakeCylinder(5.0, 10.0).Shape();
    const TDF_Label cyl = st->AddShape(cylShape, Standard_False);
    Name(cyl, "CYL");
    ct->SetColor(cyl, Quantity_Color(0, 0, 1, Quantity_TOC_RGB), XCAFDoc_ColorSurf);
    // The top face (z = 10) is green.
    TopTools_IndexedMapOfShape faces;
    // The faces must come from the very shape that was added as CYL: AddSubShape looks them up in
    // that part, and faces of a second, equal cylinder would not be found. The map counts from 1.
    TopExp::MapShapes(cylShape, TopAbs_FACE, faces);
    for (int i = 1; i <= faces.Extent(); ++i) {
        BRepAdaptor_Surface s(TopoDS::Face(faces(i)));
        // The side face is not a plane and the bottom cap lies at z = 0, so half the height of 10
        // is enough to tell the caps apart.
        if (s.GetType() == GeomAbs_Plane && s.Plane().Location().Z() > 5.0) {
            TDF_Label sub;
            if (st->AddSubShape(cyl, faces(i), sub))
                ct->SetColor(sub, Quantity_Color(0, 1, 0, Quantity_TOC_RGB), XCAFDoc_ColorSurf);
        }
    }
    Name(st->AddComponent(assemblyLabel, box, TopLoc_Location()), "BOX-1");
    Name(st->AddComponent(assemblyLabel, box, TopLoc_Location(Translation(0, 50, 0))), "BOX-2");
    Name(st->AddComponent(assemblyLabel, cyl, TopLoc_Location(Translation(30, 0, 0))), "CYL-1");
    for (int i = 0; i < extraBoxes; ++i) {
        const std::string n = "BOX-X" + std::to_string(i + 1);
        // With extraBoxes = 2 this adds BOX-X1 at x = 50 and BOX-X2 at x = 65. A box is 10 wide in
        // x, so neighbours stay 5 apart, and the first is clear of CYL-1, which ends at x = 35.
        Name(st->AddComponent(assemblyLabel, box, TopLoc_Location(Translation(50.0 + 15.0 * i, 0, 0))), n.c_str());
    }
    // Adding components does not rebuild the assembly's own compound, so it is brought up to date
    // once, after the last one.
    st->UpdateAssemblies();
    return doc;
}

} // namespace

// A TMPDIR that is unset or not an absolute path falls back to /tmp. mkdtemp overwrites the six X
// in place, hence the writable, zero-terminated copy of the pattern. If it fails, m_path stays
// empty, and the destructor takes that to mean there is nothing to remove.
TempDir::TempDir()
{
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base == '/' ? base : "/tmp") + "/zyn-test-XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (mkdtemp(buf.data()))
        m_path = buf.data();
}

TempDir::~TempDir()
{
    if (!m_path.empty()) {
        // The overload with an error code reports a failed removal in ec, because an exception
        // leaving a destructor would end the program.
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
}

TopoDS_Shape MakeBox()
{
    return BRepPrimAPI_MakeBox(10.0, 20.0, 30.0).Shape();
}

TopoDS_Shape MakeCylinder()
{
    const TopoDS_Shape cyl = BRepPrimAPI_MakeCylinder(5.0, 10.0).Shape();
    // Standard_True copies the geometry, so the shift goes into the surfaces and curves themselves
    // and is not kept as a location on the shape.
    return BRepBuilderAPI_Transform(cyl, Translation(30, 0, 0), Standard_True).Shape();
}

TopoDS_Shape MakeFrustum()
{
    return BRepPrimAPI_MakeCone(6.0, 2.0, 10.0).Shape();
}

TopoDS_Shape MakeOpenBoxFaces()
{
    TopTools_IndexedMapOfShape faces;
    TopExp::MapShapes(MakeBox(), TopAbs_FACE, faces);
    BRep_Builder b;
    TopoDS_Compound comp;
    b.MakeCompound(comp);
    for (int i = 1; i <= faces.Extent(); ++i) {
        BRepAdaptor_Surface s(TopoDS::Face(faces(i)));
        // The height alone is not enough: a side plane may have its reference point at z = 30 too.
        // Its normal is horizontal, with a Z of 0, so the second condition keeps it and only the
        // top is dropped.
        if (s.GetType() == GeomAbs_Plane && std::abs(s.Plane().Location().Z() - 30.0) < 1e-9 &&
            std::abs(s.Plane().Axis().Direction().Z()) > 0.5)
            continue; // drop the top
        b.Add(comp, faces(i));
    }
    return comp;
}

TopoDS_Shape MakeFreeFace()
{
    // The default plane is the XY plane through the origin with its normal along +Z, so the
    // parameter ranges are x and y from 0 to 10.
    return BRepBuilderAPI_MakeFace(gp_Pln(), 0.0, 10.0, 0.0, 10.0).Face();
}

// The turn is built into the geometry first, then the planes and the cone are converted. The
// frustum is round about z, so turning it does not change its true extent, only where the control
// points fall.
TopoDS_Shape MakeSplineSolid()
{
    gp_Trsf turn;
    turn.SetRotation(gp::OZ(), 30.0 * M_PI / 180.0);
    const TopoDS_Shape turned = BRepBuilderAPI_Transform(MakeFrustum(), turn, Standard_True).Shape();
    return BRepBuilderAPI_NurbsConvert(turned, Standard_True).Shape();
}

TopoDS_Shape MakeLowerPlate()
{
    return BRepPrimAPI_MakeBox(10.0, 10.0, 1.0).Shape();
}

// In t * up the right-hand factor acts first: the plate rises to z = 6, then turns about the
// X-parallel line through (0, 0, 6), which is its own lower edge. The lower plate ends at z = 1,
// which gives the gap of 5. At 30 degrees the opposite lower edge, 10 away, rises by 10 * sin 30 =
// 5 to z = 11.
TopoDS_Shape MakeUpperPlate(double tiltDegrees)
{
    gp_Trsf t;
    t.SetRotation(gp_Ax1(gp_Pnt(0, 0, 6), gp_Dir(1, 0, 0)), tiltDegrees * M_PI / 180.0);
    gp_Trsf up;
    up.SetTranslation(gp_Vec(0, 0, 6));
    return BRepBuilderAPI_Transform(BRepPrimAPI_MakeBox(10.0, 10.0, 1.0).Shape(), t * up, Standard_True).Shape();
}

// The explorer meets an edge once for each face that uses it, so the 12 edges are added twice with
// the same radius, which changes nothing. The radius has to stay below half the shortest side: 2
// leaves a flat strip of 10 - 2 * 2 = 6. When the fillet is not done, the sharp box is returned
// and the caller gets no other sign of it.
TopoDS_Shape MakeFilletedBox(double radius)
{
    const TopoDS_Shape box = MakeBox();
    BRepFilletAPI_MakeFillet fillet(box);
    for (TopExp_Explorer e(box, TopAbs_EDGE); e.More(); e.Next())
        fillet.Add(radius, TopoDS::Edge(e.Current()));
    fillet.Build();
    return fillet.IsDone() ? fillet.Shape() : box;
}

// Samples an 8 x 8 grid whose step is 10 / 7, so indices 1 and 8 fall on 0 and 10. The wave has an
// amplitude of at most 1, which keeps the samples within lift - 1 and lift + 1; with phase 0 the
// corner at the origin lies exactly at lift. The surface approximates the samples within the
// builder's default tolerance and need not pass through them.
TopoDS_Shape MakeBSplineFace(double lift, double phase)
{
    TColgp_Array2OfPnt pts(1, 8, 1, 8);
    for (int i = 1; i <= 8; ++i)
        for (int j = 1; j <= 8; ++j) {
            const double x = 10.0 * (i - 1) / 7.0, y = 10.0 * (j - 1) / 7.0;
            pts(i, j) = gp_Pnt(x, y, lift + std::sin(0.6 * x + phase) * std::cos(0.4 * y));
        }
    const Handle(Geom_BSplineSurface) surf = GeomAPI_PointsToBSplineSurface(pts).Surface();
    return BRepBuilderAPI_MakeFace(surf, 1e-7).Face();
}

const char* Extension(MbeModelExchangeFormat format)
{
    // Covers the same four formats as the switch in WriteShape; a new format has to go into both.
    switch (format) {
    case mxf_STEP:
        return ".step";
    case mxf_IGES:
        return ".igs";
    case mxf_STL:
        return ".stl";
    case mxf_VRML:
        return ".wrl";
    default:
        return "";
    }
}

bool WriteShape(const TopoDS_Shape& shape, MbeModelExchangeFormat format, const std::string& path, double sag)
{
    Quiet();
    switch (format) {
    case mxf_STEP: {
        STEPControl_Writer w;
        if (w.Transfer(shape, STEPControl_AsIs) != IFSelect_RetDone)
            return false;
        return w.Write(path.c_str()) == IFSelect_RetDone;
    }
    case mxf_IGES: {
        // Mode 1 writes solids as boundary representation entities, unlike the mode 0 used further
        // down.
        IGESControl_Writer w("MM", 1);
        w.AddShape(shape);
        w.ComputeModel();
        return w.Write(path.c_str());
    }
    case mxf_STL: {
        // The triangles are stored on the faces that the caller's shape shares, so they stay there
        // after the call although the reference is const.
        BRepMesh_IncrementalMesh(shape, sag);
        StlAPI_Writer w;
        // Binary STL; the writer's default is text.
        w.ASCIIMode() = Standard_False;
        return w.Write(shape, path.c_str());
    }
    case mxf_VRML: {
        BRepMesh_IncrementalMesh(shape, sag);
        VrmlAPI_Writer w;
        // The last argument selects VRML 2.0.
        return w.Write(shape, path.c_str(), 2);
    }
    default:
        return false;
    }
}

bool WriteAssemblyStep(const std::string& path, int extraBoxes)
{
    Quiet();
    STEPCAFControl_Writer w;
    // Both modes act while the document is transferred, so they have to be set before Transfer.
    w.SetColorMode(Standard_True);
    w.SetNameMode(Standard_True);
    if (!w.Transfer(AssemblyDoc(extraBoxes)))
        return false;
    return w.Write(path.c_str()) == IFSelect_RetDone;
}

bool WriteAssemblyIges(const std::string& path)
{
    Quiet();
    IGESCAFControl_Writer w;
    if (!w.Transfer(AssemblyDoc(0)))
        return false;
    return w.Write(path.c_str());
}

// The scale is built into the copied geometry while the unit stays millimetres: 0.001 gives a box
// of 0.01 x 0.02 x 0.03 mm. Only the faces are handed to the writer, one by one, so it never sees
// the solid they came from.
bool WriteBoxFacesIges(const std::string& path, double scale)
{
    Quiet();
    gp_Trsf scaling;
    scaling.SetScale(gp::Origin(), scale);
    TopTools_IndexedMapOfShape faces;
    TopExp::MapShapes(BRepBuilderAPI_Transform(MakeBox(), scaling, Standard_True).Shape(), TopAbs_FACE, faces);
    // Mode 0: each face a trimmed surface of its own.
    IGESControl_Writer w("MM", 0);
    for (int i = 1; i <= faces.Extent(); ++i)
        if (!w.AddShape(faces(i)))
            return false;
    w.ComputeModel();
    return w.Write(path.c_str());
}

bool WriteCurveIges(const std::string& path)
{
    Quiet();
    IGESControl_Writer w("MM", 0);
    // An edge without a face gives the reader no surface at all, only the line from (0, 0, 0) to
    // (10, 5, 0).
    if (!w.AddShape(BRepBuilderAPI_MakeEdge(gp_Pnt(0, 0, 0), gp_Pnt(10, 5, 0)).Edge()))
        return false;
    w.ComputeModel();
    return w.Write(path.c_str());
}

namespace {

// Replaces the first `from` after `at` in the text; false when there is none.
bool ReplaceOnce(std::string& text, const std::string& from, const std::string& to, std::size_t at = 0)
{
    const std::size_t p = text.find(from, at);
    if (p == std::string::npos)
        return false;
    text.replace(p, from.size(), to);
    return true;
}

} // namespace

// The cut falls at the byte count rounded down, so 1000 bytes at 0.9 keep 900, usually ending in
// the middle of a line. IGES puts its parameter data and the terminate section last, so those are
// what is lost. A fraction of 1 or more keeps the whole file.
bool WriteTruncatedIges(const std::string& path, double fraction)
{
    if (!WriteShape(MakeBox(), mxf_IGES, path))
        return false;
    const std::string bytes = ReadBytes(path);
    return WriteBytes(path, bytes.substr(0, static_cast<std::size_t>(bytes.size() * fraction)));
}

bool WriteSelfUsingStep(const std::string& path)
{
    if (!WriteAssemblyStep(path))
        return false;
    // The assembly's shape representation gets an item that maps that same representation: the
    // product is placed inside itself.
    std::string text = ReadBytes(path);
    // The leading " = " matters: it passes over longer entity names that end in the same words,
    // such as the ones used for solid parts.
    const std::string sr = " = SHAPE_REPRESENTATION('',(";
    const std::size_t at = text.find(sr);
    const std::size_t hash = text.rfind('#', at);
    const std::size_t items = at + sr.size();
    const std::size_t close = text.find(')', items);
    const std::size_t comma = text.find(',', items);
    // The searches above also run after a failed one, so their results mean nothing until this
    // test has passed. The last condition wants at least two items in the list, since the first is
    // reused as the origin.
    if (at == std::string::npos || hash == std::string::npos || close == std::string::npos || comma > close)
        return false;
    const std::string self = text.substr(hash, at - hash);        // "#10"
    const std::string origin = text.substr(items, comma - items); // its first placement
    // With #10 = SHAPE_REPRESENTATION('',(#11,#15),#20) the list becomes (#11,#15,#999991), self
    // is #10 and origin is #11. The new record numbers have to stay above those the writer gives
    // out.
    text.insert(close, ",#999991");
    const std::string records = "#999990 = REPRESENTATION_MAP(" + origin + "," + self +
                                ");\n"
                                "#999991 = MAPPED_ITEM(''," +
                                "#999990," + origin + ");\n";
    // ENDSEC also closes the header section; only the one followed by END-ISO closes the data, and
    // the new records must go before it.
    return ReplaceOnce(text, "ENDSEC;\nEND-ISO", records + "ENDSEC;\nEND-ISO") && WriteBytes(path, text);
}

// A depth of 3 adds CARTESIAN_POINT('',(((0.)))). No other record refers to the point, so the box
// itself is unchanged. The depth must not be negative, as it is cast to an unsigned count.
bool WriteDeepNestedStep(const std::string& path, int depth)
{
    if (!WriteShape(MakeBox(), mxf_STEP, path))
        return false;
    std::string text = ReadBytes(path);
    std::string record = "#999999 = CARTESIAN_POINT('',";
    record.append(static_cast<std::size_t>(depth), '(');
    record += "0.";
    record.append(static_cast<std::size_t>(depth), ')');
    record += ");\n";
    return ReplaceOnce(text, "ENDSEC;\nEND-ISO", record + "ENDSEC;\nEND-ISO") && WriteBytes(path, text);
}

bool WriteSelfTransformIges(const std::string& path)
{
    if (!WriteAssemblyIges(path))
        return false;
    // Directory entries are pairs of 80-column lines; columns 49-56 of the first hold the
    // transformation matrix pointer, 74-80 the entry's own sequence number.
    std::string text = ReadBytes(path);
    std::size_t line = 0;
    while (line < text.size()) {
        const std::size_t end = text.find('\n', line);
        const std::string row = text.substr(line, end == std::string::npos ? std::string::npos : end - line);
        // Column 73 holds the section letter and columns 1-8 the entity type, here 124, a
        // transformation matrix. Both lines of an entry begin with the type, but the scan runs
        // from the top and returns at the first match, so it edits the first line of the first
        // such entry. The length test comes first because the others index into the row.
        if (row.size() >= 80 && row[72] == 'D' && row.compare(0, 8, "     124") == 0) {
            const std::string own = row.substr(73, 7);
            const std::string pointer = std::string(1, ' ') + own; // 8 columns, right-aligned
            // Eight characters replace eight, so the columns behind them and the lines that follow
            // keep their places.
            text.replace(line + 48, 8, pointer);
            return WriteBytes(path, text);
        }
        if (end == std::string::npos)
            break;
        line = end + 1;
    }
    return false;
}

bool WriteAssemblyStepExternal(const std::string& path)
{
    Quiet();
    const std::size_t slash = path.find_last_of('/');
    // A bare file name means the current directory, so the prefix becomes "./".
    const std::string folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash);
    // The writer names each part file "<prefix><part name>.stp" and refers to it by that name:
    // write beside the main file, then make the references relative.
    STEPCAFControl_Writer w;
    w.SetColorMode(Standard_True);
    w.SetNameMode(Standard_True);
    const std::string prefix = folder + "/";
    // The prefix argument is what makes the writer put the parts into files of their own.
    if (!w.Transfer(AssemblyDoc(0), STEPControl_AsIs, prefix.c_str()))
        return false;
    if (w.Write(path.c_str()) != IFSelect_RetDone)
        return false;
    std::string text = ReadBytes(path);
    bool any = false;
    // With the prefix /tmp/a/ the reference '/tmp/a/BOX.stp' becomes 'BOX.stp'. Each pass removes
    // one prefix, so the loop ends when none is left. If there was none to begin with, no part was
    // referred to by its path, and the function fails.
    while (ReplaceOnce(text, "'" + prefix, "'"))
        any = true;
    return any && WriteBytes(path, text);
}

bool WriteSparseStl(const std::string& path, std::uint32_t facets)
{
    // A binary STL starts with 80 free bytes and a 32-bit facet count, low byte first: 1000 facets
    // are stored as E8 03 00 00. The replaced text has exactly 11 characters, so the length stays
    // 84.
    std::string header(84, '\0');
    header.replace(0, 11, "sparse body");
    for (int i = 0; i < 4; ++i)
        header[80 + i] = static_cast<char>((facets >> (8 * i)) & 0xFF);
    if (!WriteBytes(path, header))
        return false;
    std::error_code ec;
    // A facet takes 50 bytes: twelve 4-byte floats and a 2-byte field. 1000 facets make 84 + 50000
    // = 50084 bytes. The 64-bit product is needed because 100 million facets already pass 4 GiB.
    // Extending the file this way fills it with zeros.
    std::filesystem::resize_file(path, 84 + std::uint64_t(facets) * 50, ec);
    if (ec)
        return false;
    // Sparse: the blocks in use stay far below the length.
    struct stat st {};
    // st_blocks counts units of 512 bytes. The file must occupy less than half its length, so a
    // small count fails as well: one facet makes 134 bytes, and a single 4096-byte block is
    // already more than that.
    return ::stat(path.c_str(), &st) == 0 && std::uint64_t(st.st_blocks) * 512 < std::uint64_t(st.st_size) / 2;
}

// The first solid is a unit square at z = 0 split into two triangles, wound counter-clockwise to
// match the normal +Z. The second lies at z = 5 and is wound the other way round to match -Z.
std::string TwoSolidAsciiStl()
{
    return "solid first\n"
           "  facet normal 0 0 1\n    outer loop\n      vertex 0 0 0\n      vertex 1 0 0\n      vertex 0 1 0\n"
           "    endloop\n  endfacet\n"
           "  facet normal 0 0 1\n    outer loop\n      vertex 1 0 0\n      vertex 1 1 0\n      vertex 0 1 0\n"
           "    endloop\n  endfacet\n"
           "endsolid first\n"
           "solid second\n"
           "  facet normal 0 0 -1\n    outer loop\n      vertex 0 0 5\n      vertex 0 1 5\n      vertex 1 0 5\n"
           "    endloop\n  endfacet\n"
           "endsolid second\n";
}

// A file that cannot be opened yields an empty string, not an error; the editing writers then fail
// because their search finds nothing.
std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Replaces the whole file. The stream stays in a failed state if it could not be opened, so the
// one check at the end covers opening as well as writing.
bool WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

} // namespace zyn::testkit
