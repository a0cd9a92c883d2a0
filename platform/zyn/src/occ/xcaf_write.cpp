// Export of the neutral tree: STEP and IGES through XCAF, VRML, STL.
#include "occ/exchange_tree.h"
#include "occ/progress_bridge.h"
#include "occ/shape_data.h"

#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakePolygon.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <IGESCAFControl_Writer.hxx>
#include <Interface_EntityIterator.hxx>
#include <Poly_Triangulation.hxx>
#include <Quantity_ColorRGBA.hxx>
#include <STEPCAFControl_Writer.hxx>
#include <STEPControl_Writer.hxx>
#include <Standard_Failure.hxx>
#include <StepBasic_Product.hxx>
#include <StepBasic_ProductDefinition.hxx>
#include <StepBasic_ProductDefinitionFormation.hxx>
#include <StepData_StepModel.hxx>
#include <StepRepr_NextAssemblyUsageOccurrence.hxx>
#include <TCollection_ExtendedString.hxx>
#include <TCollection_HAsciiString.hxx>
#include <TDataStd_Name.hxx>
#include <TDocStd_Document.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <VrmlAPI_Writer.hxx>
#include <XCAFDoc_ColorTool.hxx>
#include <XCAFDoc_DocumentTool.hxx>
#include <XCAFDoc_ShapeTool.hxx>
#include <XSControl_WorkSession.hxx>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>

namespace zyn::detail {

namespace {

// Mesh items become shells of planar triangles so the B-rep formats can carry them.
TopoDS_Shape ShapeFromMeshes(const std::vector<XMesh>& meshes)
{
    // Each accepted triangle becomes its own planar face put straight into the compound.
    // Neighbouring faces share no edges, so the result is a loose set of faces. The compound
    // itself is never null, even when no triangle survives.
    BRep_Builder builder;
    TopoDS_Compound comp;
    builder.MakeCompound(comp);
    for (const XMesh& m : meshes) {
        const std::size_t np = m.points.size() / 3;
        // The indices come in threes. The bound drops an incomplete tail: with 7 indices,
        // triangles start at 0 and 3 and the last index is ignored.
        for (std::size_t t = 0; t + 2 < m.triangles.size(); t += 3) {
            gp_Pnt p[3];
            bool ok = true;
            for (int k = 0; k < 3; ++k) {
                const std::uint32_t i = m.triangles[t + k];
                // An index past the points drops this triangle only, and the rest of the mesh is
                // still converted.
                if (i >= np) {
                    ok = false;
                    break;
                }
                p[k] = gp_Pnt(m.points[i * 3], m.points[i * 3 + 1], m.points[i * 3 + 2]);
            }
            // `ok` is tested first because the corners are only partly filled after a bad index.
            // Two corners closer than 1e-9 would give an edge of no length.
            if (!ok || p[0].Distance(p[1]) < 1e-9 || p[1].Distance(p[2]) < 1e-9 || p[0].Distance(p[2]) < 1e-9)
                continue;
            BRepBuilderAPI_MakePolygon poly(p[0], p[1], p[2], Standard_True);
            if (!poly.IsDone())
                continue;
            // The flag asks for a planar face only; a wire that yields none is skipped.
            BRepBuilderAPI_MakeFace face(poly.Wire(), Standard_True);
            if (face.IsDone())
                builder.Add(comp, face.Face());
        }
    }
    return comp;
}

void SetName(const TDF_Label& label, const std::string& name)
{
    // The flag makes the string constructor read the bytes as UTF-8. Without it each byte would
    // become a character of its own.
    if (!name.empty())
        TDataStd_Name::Set(label, TCollection_ExtendedString(name.c_str(), Standard_True));
}

void SetColor(const Handle(XCAFDoc_ColorTool) & colors, const TDF_Label& label, const XColor& c)
{
    // An unset colour writes no attribute at all, so a call with one leaves any colour already on
    // the label in place. Label() relies on this.
    if (!c.set)
        return;
    double r, g, b;
    UnpackColor(c.rgb, r, g, b);
    colors->SetColor(label, Quantity_ColorRGBA(Quantity_Color(r, g, b, Quantity_TOC_RGB), c.alpha),
                     XCAFDoc_ColorSurf);
}

bool IsIdentity(const gp_Trsf& t)
{
    // The form is a quick answer. A transform composed from others can carry another form and
    // still be the identity numerically, so the 3x4 matrix is compared as well.
    if (t.Form() == gp_Identity)
        return true;
    // Column 4 is the translation. There r never equals c, so the expected value is 0, and a shift
    // of 1e-6 along X already makes the placement count as real.
    for (int r = 1; r <= 3; ++r)
        for (int c = 1; c <= 4; ++c)
            if (std::abs(t.Value(r, c) - (r == c ? 1.0 : 0.0)) > 1e-12)
                return false;
    return true;
}

// A named component placed at the identity, remembered by the names of its parent and child nodes.
// `used` marks an entry already given to a STEP occurrence, so that equal parent and child pairs
// take their names one after another.
struct NamedComponent {
    std::string parent, child, name;
    bool used = false;
};

// Turns the node tree into labels of an XCAF document. Label() makes one label per node and keeps
// it, so a part used in several places is stored once and referenced; AddComponent() places such a
// label inside an assembly. The two call each other down the tree. The builder holds a reference
// to the input, which must outlive it.
class DocBuilder
{
public:
    DocBuilder(const XDoc& in, const Handle(TDocStd_Document) & doc)
        : m_in(in), m_shapes(XCAFDoc_DocumentTool::ShapeTool(doc->Main())),
          m_colors(XCAFDoc_DocumentTool::ColorTool(doc->Main())), m_labels(in.nodes.size()),
          m_referenced(in.nodes.size(), false)
    {
        // Marks the nodes that some other node uses as a component. Build() needs this before it
        // creates the first label, to tell shared top-level items from plain ones.
        for (const XNode& n : in.nodes)
            for (const XComponent& c : n.components)
                if (c.node >= 0 && static_cast<std::size_t>(c.node) < in.nodes.size())
                    m_referenced[c.node] = true;
    }

    bool Build(const ProgressHooks& hooks)
    {
        for (const XComponent& root : m_in.roots) {
            // Cancelling is looked at between roots, and it is the only reason for returning
            // false. Roots with a bad node index are skipped without an error.
            if (hooks.Cancelled())
                return false;
            if (!Valid(root.node))
                continue;
            // A plain root can stand in the document as a free shape. A placement or an occurrence
            // name has to sit on a component, and a node also used below another assembly would no
            // longer count as free, so these cases need the wrapper.
            const bool plain = IsIdentity(root.trsf) && root.name.empty() && !m_referenced[root.node];
            if (plain) {
                Label(root.node, 0);
            } else {
                // A placed or shared top-level item needs an assembly above it.
                TDF_Label wrapper = m_shapes->NewShape();
                // The wrapper gets no name, hence the empty parent name passed on.
                AddComponent(wrapper, std::string(), root);
            }
        }
        // Recomputes the compound shapes of the assemblies from their components, so it has to
        // come after the last component was added.
        m_shapes->UpdateAssemblies();
        return true;
    }

    // Filled while Build() runs, so it is empty before that call.
    const std::vector<NamedComponent>& IdentityComponents() const { return m_identity; }

private:
    bool Valid(int node) const { return node >= 0 && static_cast<std::size_t>(node) < m_in.nodes.size(); }

    void AddComponent(const TDF_Label& assembly, const std::string& parentName, const XComponent& c)
    {
        // The child is built, or found again, before it can be placed. It is null for a part with
        // neither a shape nor meshes, and such a component is left out.
        const TDF_Label child = Label(c.node, 1);
        if (child.IsNull())
            return;
        // A transform within the tolerance of the identity is replaced by an empty location, so
        // rounding noise does not become a placement.
        const bool identity = IsIdentity(c.trsf);
        const TDF_Label comp =
            m_shapes->AddComponent(assembly, child, identity ? TopLoc_Location() : TopLoc_Location(c.trsf));
        if (comp.IsNull())
            return;
        // Name, colour and visibility go on the component's label, so they apply to this
        // occurrence and leave the shared part and its other occurrences alone.
        SetName(comp, c.name);
        SetColor(m_colors, comp, c.color);
        if (!c.visible)
            m_colors->SetVisibility(comp, Standard_False);
        // Only components at the identity are recorded, under the node names that
        // RestoreOccurrenceNames() later looks for as product names.
        if (identity && !c.name.empty())
            m_identity.push_back({parentName, m_in.nodes[c.node].name, c.name});
    }

    TDF_Label Label(int index, int depth)
    {
        // A node met before returns its stored label, which is what makes repeated parts shared.
        if (!m_labels[index].IsNull() || depth > 64)
            return m_labels[index];
        const XNode& node = m_in.nodes[index];
        TDF_Label label;
        if (node.assembly) {
            label = m_shapes->NewShape();
            // Stored before the children are visited, so a node reached again from below finds
            // this label instead of starting a second one.
            m_labels[index] = label;
            SetName(label, node.name);
            // Components with a bad index or pointing back at their own node are passed over.
            for (const XComponent& c : node.components)
                if (Valid(c.node) && c.node != index)
                    AddComponent(label, node.name, c);
        } else {
            TopoDS_Shape shape = node.shape;
            // A B-rep shape takes precedence; meshes are converted only when there is none.
            if (shape.IsNull() && !node.meshes.empty())
                shape = ShapeFromMeshes(node.meshes);
            if (shape.IsNull())
                return label;
            // With False the shape is added as one part. A compound would otherwise be split into
            // an assembly of its members.
            label = m_shapes->AddShape(shape, Standard_False);
            m_labels[index] = label;
            SetName(label, node.name);
            // A colour for a piece of the shape needs a label of its own below the part's label.
            for (const XSubColor& sc : node.subColors) {
                TDF_Label sub;
                if (m_shapes->AddSubShape(label, sc.sub, sub))
                    SetColor(m_colors, sub, sc.color);
            }
            // A part without a colour takes that of its first mesh; later meshes are not
            // consulted. The SetColor() call after the branch does nothing for an unset node
            // colour, so this choice stays.
            if (!node.color.set && !node.meshes.empty() && node.meshes.front().color.set)
                SetColor(m_colors, label, node.meshes.front().color);
        }
        SetColor(m_colors, label, node.color);
        if (!node.visible)
            m_colors->SetVisibility(label, Standard_False);
        return label;
    }

    const XDoc& m_in;
    Handle(XCAFDoc_ShapeTool) m_shapes;
    Handle(XCAFDoc_ColorTool) m_colors;
    std::vector<TDF_Label> m_labels;
    std::vector<bool> m_referenced;
    std::vector<NamedComponent> m_identity;
};

std::string ProductName(const Handle(StepBasic_ProductDefinition) & pd)
{
    // The name hangs at the end of a chain: definition, formation, product, name. Any missing link
    // gives an empty string.
    if (pd.IsNull() || pd->Formation().IsNull() || pd->Formation()->OfProduct().IsNull() ||
        pd->Formation()->OfProduct()->Name().IsNull())
        return std::string();
    return pd->Formation()->OfProduct()->Name()->ToCString();
}

// The STEP writer drops the occurrence name of a component placed at the identity:
// put the names back on the occurrences, matched by parent and child product names.
void RestoreOccurrenceNames(STEPControl_Writer& writer, std::vector<NamedComponent> wanted)
{
    if (wanted.empty())
        return;
    Handle(StepData_StepModel) model = writer.Model();
    if (model.IsNull())
        return;
    // Entities of a STEP model are numbered from 1. Occurrences are the only ones of interest, and
    // the downcast gives null for the others.
    for (int i = 1; i <= model->NbEntities(); ++i) {
        Handle(StepRepr_NextAssemblyUsageOccurrence) nauo =
            Handle(StepRepr_NextAssemblyUsageOccurrence)::DownCast(model->Value(i));
        if (nauo.IsNull())
            continue;
        const std::string current = nauo->Name().IsNull() ? std::string() : nauo->Name()->ToCString();
        const std::string parent = ProductName(nauo->RelatingProductDefinition());
        const std::string child = ProductName(nauo->RelatedProductDefinition());
        // Takes the first unused entry with the same parent and child. If Frame holds two Bolts
        // recorded as L and R, the first matching occurrence in the model gets L and the second R.
        for (NamedComponent& w : wanted) {
            if (w.used || w.parent != parent || w.child != child)
                continue;
            // Marked even when the name is already right, otherwise the next equal pair would be
            // given the same entry again.
            w.used = true;
            if (current != w.name)
                nauo->SetName(new TCollection_HAsciiString(w.name.c_str()));
            break;
        }
    }
}

// Collects placed triangles of every part for the triangle formats.
void CollectTriangles(const XDoc& in, int node, const gp_Trsf& trsf, double sag, int depth, std::vector<float>& pts,
                      std::vector<std::uint32_t>& tris)
{
    // The depth limit ends the recursion for trees that refer back to themselves.
    if (node < 0 || static_cast<std::size_t>(node) >= in.nodes.size() || depth > 64)
        return;
    const XNode& n = in.nodes[node];
    if (n.assembly) {
        // The child's placement is applied first and the parent's after it. With the parent moved
        // by 10 along X and the child by 2, the points move by 12.
        for (const XComponent& c : n.components)
            CollectTriangles(in, c.node, trsf * c.trsf, sag, depth + 1, pts, tris);
        return;
    }
    if (!n.shape.IsNull()) {
        RunBRepMesh(n.shape, sag, false);
        for (TopExp_Explorer ex(n.shape, TopAbs_FACE); ex.More(); ex.Next()) {
            const TopoDS_Face& face = TopoDS::Face(ex.Current());
            // A triangulation is stored in the face's own frame, and `loc` receives the location
            // that leads from there to the shape. It is applied before the placement in the tree.
            TopLoc_Location loc;
            const Handle(Poly_Triangulation)& tri = BRep_Tool::Triangulation(face, loc);
            if (tri.IsNull())
                continue;
            const gp_Trsf full = trsf * loc.Transformation();
            // The number of points so far, taken before this face's nodes are appended.
            const std::uint32_t base = static_cast<std::uint32_t>(pts.size() / 3);
            AppendFaceNodes(*tri, full, pts);
            const std::size_t first = tris.size();
            // The triangulation follows the surface and knows nothing of the face being reversed,
            // so the orientation is handed over separately.
            AppendFaceTriangles(*tri, face.Orientation() == TopAbs_REVERSED, tris);
            // Only the indices just added are shifted. With 4 points already present, a triangle
            // 0, 1, 2 becomes 4, 5, 6.
            for (std::size_t k = first; k < tris.size(); ++k)
                tris[k] += base;
        }
    }
    for (const XMesh& m : n.meshes) {
        const std::uint32_t base = static_cast<std::uint32_t>(pts.size() / 3);
        const std::size_t np = m.points.size() / 3;
        for (std::size_t i = 0; i < np; ++i) {
            const gp_Pnt p = gp_Pnt(m.points[i * 3], m.points[i * 3 + 1], m.points[i * 3 + 2]).Transformed(trsf);
            pts.insert(pts.end(), {float(p.X()), float(p.Y()), float(p.Z())});
        }
        for (std::size_t t = 0; t + 2 < m.triangles.size(); t += 3) {
            // Checked against this mesh's own point count before the base is added. Afterwards a
            // bad index could land on a point of another part.
            if (m.triangles[t] >= np || m.triangles[t + 1] >= np || m.triangles[t + 2] >= np)
                continue;
            tris.insert(tris.end(), {base + m.triangles[t], base + m.triangles[t + 1], base + m.triangles[t + 2]});
        }
    }
}

void PutU32(std::FILE* f, std::uint32_t v)
{
    // Writes the low byte first whatever the byte order of the machine, as binary STL requires:
    // 0x01020304 goes out as 04 03 02 01.
    unsigned char b[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                          static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
    std::fwrite(b, 1, 4, f);
}

void PutFloat(std::FILE* f, float v)
{
    std::uint32_t u;
    // Copies the bit pattern; reading the float through an integer pointer would be undefined
    // behaviour.
    std::memcpy(&u, &v, 4);
    PutU32(f, u);
}

MbeConvResType WriteStl(const XDoc& in, const std::string& path, double sag, const ProgressHooks& hooks)
{
    hooks.Stage(pbarId_WriteEntities, 1);
    std::vector<float> pts;
    std::vector<std::uint32_t> tris;
    // All triangles are gathered before the file is opened, so cancelling here leaves an existing
    // file at that path untouched.
    for (const XComponent& root : in.roots) {
        if (hooks.Cancelled())
            return cnv_Cancelled;
        CollectTriangles(in, root.node, root.trsf, sag, 0, pts, tris);
    }
    hooks.Advance(1);
    hooks.Stage(pbarId_WriteFile, 1);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return cnv_Error;
    // Zero-filled because all 80 bytes are written, not just the text. The text does not begin
    // with "solid", the word that opens an ASCII STL.
    char header[80] = {};
    std::snprintf(header, sizeof header, "zyn binary STL");
    std::fwrite(header, 1, 80, f);
    const std::uint32_t count = static_cast<std::uint32_t>(tris.size() / 3);
    // The count precedes the triangles, and each of those takes 50 bytes. Two triangles make a
    // file of 80 + 4 + 100 = 184 bytes.
    PutU32(f, count);
    for (std::size_t t = 0; t + 2 < tris.size(); t += 3) {
        const float* a = &pts[tris[t] * 3];
        const float* b = &pts[tris[t + 1] * 3];
        const float* c = &pts[tris[t + 2] * 3];
        // The normal follows the corner order by the right-hand rule.
        const gp_Vec u(b[0] - a[0], b[1] - a[1], b[2] - a[2]), v(c[0] - a[0], c[1] - a[1], c[2] - a[2]);
        gp_Vec n = u.Crossed(v);
        // A triangle without area keeps a zero normal, since a zero vector cannot be normalized.
        if (n.Magnitude() > 0.0)
            n.Normalize();
        PutFloat(f, float(n.X()));
        PutFloat(f, float(n.Y()));
        PutFloat(f, float(n.Z()));
        for (const float* p : {a, b, c})
            for (int k = 0; k < 3; ++k)
                PutFloat(f, p[k]);
        const unsigned char attr[2] = {0, 0};
        std::fwrite(attr, 1, 2, f);
    }
    // The error flag of the stream stays set, so one test covers all the writes above. fclose()
    // flushes what is still buffered and can fail on its own, so its result counts too.
    const bool ok = std::ferror(f) == 0;
    const bool closed = std::fclose(f) == 0;
    hooks.Advance(1);
    return ok && closed ? cnv_Success : cnv_Error;
}

} // namespace

MbeConvResType WriteExchange(MbeModelExchangeFormat format, const XDoc& in, const std::string& path, double sag,
                             const ProgressHooks& hooks)
{
    // Refused before the exchange library is initialised and before any file is touched.
    if (format != mxf_STEP && format != mxf_IGES && format != mxf_STL && format != mxf_VRML)
        return cnv_UnsupportedFormat;
    EnsureExchangeInit();
    try {
        // STL needs triangles only and goes without the XCAF document.
        if (format == mxf_STL)
            return WriteStl(in, path, sag, hooks);

        hooks.Stage(pbarId_WriteEntities, 1);
        Handle(TDocStd_Document) doc = new TDocStd_Document("MDTV-XCAF");
        XCAFDoc_DocumentTool::Set(doc->Main(), Standard_False);
        DocBuilder builder(in, doc);
        if (!builder.Build(hooks))
            return cnv_Cancelled;
        hooks.Advance(1);

        Handle(ProgressBridge) progress = new ProgressBridge(hooks);
        if (format == mxf_STEP) {
            STEPCAFControl_Writer writer;
            writer.SetColorMode(Standard_True);
            writer.SetNameMode(Standard_True);
            if (!writer.Transfer(doc, STEPControl_AsIs, nullptr, progress->StartStage(pbarId_WriteFile)))
                return hooks.Cancelled() ? cnv_Cancelled : cnv_Error;
            // The occurrences exist in the model only after Transfer(), and a new name reaches the
            // file only if it is set before Write().
            RestoreOccurrenceNames(writer.ChangeWriter(), builder.IdentityComponents());
            // The last point at which cancelling still prevents the file from being written.
            if (hooks.Cancelled())
                return cnv_Cancelled;
            return writer.Write(path.c_str()) == IFSelect_RetDone ? cnv_Success : cnv_Error;
        }
        if (format == mxf_IGES) {
            IGESCAFControl_Writer writer;
            writer.SetColorMode(Standard_True);
            writer.SetNameMode(Standard_True);
            if (!writer.Transfer(doc, progress->StartStage(pbarId_WriteFile)))
                return hooks.Cancelled() ? cnv_Cancelled : cnv_Error;
            if (hooks.Cancelled())
                return cnv_Cancelled;
            return writer.Write(path.c_str()) ? cnv_Success : cnv_Error;
        }
        // VRML: the writer uses the shapes' triangulations.
        for (const XNode& n : in.nodes)
            if (!n.shape.IsNull())
                RunBRepMesh(n.shape, sag, false);
        hooks.Stage(pbarId_WriteFile, 1);
        VrmlAPI_Writer writer;
        const bool ok = writer.WriteDoc(doc, path.c_str(), 1.0);
        hooks.Advance(1);
        return ok ? cnv_Success : cnv_Error;
    } catch (const Standard_Failure& e) {
        // Both handlers log and fall through to the error return at the end, so a Standard_Failure
        // or std::exception raised in the block does not reach the caller.
        Log(2, std::string("export failed: ") + e.GetMessageString());
    } catch (const std::exception& e) {
        Log(2, std::string("export failed: ") + e.what());
    }
    return cnv_Error;
}

} // namespace zyn::detail
