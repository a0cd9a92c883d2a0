// Exchange formats over OpenCASCADE: STEP, IGES, STL and VRML into and out of the item model.
#include "foreign_formats.h"
#include "occ/exchange_tree.h"
#include "occ/face_geometry.h"
#include "occ/solid_impl.h"
#include "occ/temp_file.h"
#include "regular_file.h"
#include "text_convert.h"
#include "vrml/vrml_reader.h"

#include "zyn/assembly.h"
#include "zyn/attribute_kinds.h"
#include "zyn/constants.h"
#include "zyn/exchange.h"
#include "zyn/matrix.h"
#include "zyn/mesh.h"
#include "zyn/model.h"
#include "zyn/placement.h"
#include "zyn/progress.h"

#include <BRepBndLib.hxx>
#include <BRepBuilderAPI_Sewing.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <Bnd_Box.hxx>
#include <IGESControl_Writer.hxx>
#include <STEPControl_Writer.hxx>
#include <ShapeFix_Solid.hxx>
#include <Standard_Failure.hxx>
#include <Standard_OutOfMemory.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <TopoDS_Iterator.hxx>
#include <TopoDS_Shell.hxx>
#include <TopoDS_Solid.hxx>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <unordered_map>

namespace zyn::detail {

namespace {

// The lambdas keep the raw indicator pointer, so the indicator must outlive the returned hooks.
// With no indicator the three callbacks stay unset, and the import and export code still runs with
// those empty hooks.
ProgressHooks HooksFor(IProgressIndicator* indicator)
{
    ProgressHooks hooks;
    if (!indicator)
        return hooks;
    hooks.stage = [indicator](MbeProgBarId_Converters stage, int range) {
        indicator->Initialize(static_cast<std::size_t>(range), 1, StageMsg<MbeProgBarId_Converters>(stage));
    };
    hooks.advance = [indicator](int n) { indicator->Progress(static_cast<std::size_t>(n)); };
    hooks.cancel = [indicator] { return indicator->IsCancel(); };
    return hooks;
}

// TrsfToRows lays the transform out by rows: m[0..2] and m[4..6] give the first two axis
// directions and m[12..14] the origin. A pure shift by (5, 0, 0) therefore ends up with 5 in
// m[12]. The third axis row, m[8..10], is not passed on.
MbPlacement3D PlacementOf(const gp_Trsf& t)
{
    double m[16];
    TrsfToRows(t, m);
    return MbPlacement3D(MbVector3D(m[0], m[1], m[2]), MbVector3D(m[4], m[5], m[6]),
                         MbCartPoint3D(m[12], m[13], m[14]));
}

// An unset colour leaves the target as it is, so callers can pass whatever the file gave without
// testing it first. The visual attribute is added just for alpha below 1; an opaque colour needs
// no more than SetColor. On export, ColorOf reads the opacity back from that same kind of
// attribute.
void ApplyColor(MbAttributeContainer& target, const XColor& c)
{
    if (!c.set)
        return;
    target.SetColor(c.rgb);
    if (c.alpha < 1.0f)
        target.AddAttribute(new MbVisualAttribute(0.3f, 0.7f, 0.5f, 50.0f, c.alpha, 0.0f), false);
}

// One of the two texts is enough to add the attribute: a component passes an empty id with its
// name, and a part may have an id alone. With both empty nothing is attached, which keeps unnamed
// items free of blank product data.
void ApplyProduct(MbAttributeContainer& target, const std::string& id, const std::string& name)
{
    if (!name.empty() || !id.empty())
        target.AddAttribute(new MbProductInfo(Utf8ToWide(id), Utf8ToWide(name), std::wstring()), false);
}

// Builds items from the neutral tree.
class ItemBuilder
{
public:
    // The document and the hooks are held by reference and must outlive the builder. m_items gets
    // its size from the node count here, so nodes have to be added to the document before the
    // builder is made. A precision of zero or less is replaced by 1e-3.
    ItemBuilder(const XDoc& doc, bool stitch, double precision, const ProgressHooks& hooks)
        : m_doc(doc), m_stitch(stitch), m_precision(precision > 0.0 ? precision : 1e-3), m_hooks(hooks),
          m_items(doc.nodes.size(), nullptr)
    {
    }

    // Gives back the reference that Item took for each cached entry. Items that an instance, an
    // assembly or the caller's smart pointer has taken hold of live on after the builder is gone.
    ~ItemBuilder()
    {
        for (MbItem* item : m_items)
            if (item)
                item->Release();
    }

    bool Cancelled() const { return m_cancelled; }
    int Skipped() const { return m_skipped; }
    bool OpenShells() const { return m_openShells; }
    // Whether any part gave a solid, surface or mesh (not only empty named components).
    bool AnyGeometry() const { return m_geometry > 0; }

    // The item of a node, shared by every component that refers to it (null: nothing usable).
    MbItem* Item(int index, int depth)
    {
        // The depth limit is tested before the cache, so a node nested deeper than 64 levels gives
        // null even if it was built earlier from a shallower place. A negative index, as a
        // component without a node has, also ends here.
        if (index < 0 || static_cast<std::size_t>(index) >= m_items.size() || depth > 64)
            return nullptr;
        // m_done also answers for nodes whose cached item is null: those that gave nothing, and
        // those still being built further up the call chain. The second case stops a node that
        // contains itself, since the inner request gets null and Assembly drops that child.
        if (m_items[index] || m_done.count(index))
            return m_items[index];
        // The mark has to be set before the node is built. Set afterwards, a circular reference
        // would recurse down to the depth limit instead of stopping at its first repeat.
        m_done.insert({index, true});
        // Cancelling is polled once per node, before the costly work on it. The flag stays set, so
        // Assembly can leave its loop and ImportXcaf can tell a cancelled null from an unusable
        // node.
        if (m_hooks.Cancelled()) {
            m_cancelled = true;
            return nullptr;
        }
        const XNode& node = m_doc.nodes[index];
        MbItem* item = node.assembly ? Assembly(node, depth) : Part(node);
        if (!item)
            return nullptr;
        ApplyProduct(*item, node.id, node.name);
        if (item->IsA() != st_Solid) // solids got the part colour under their face colours
            ApplyColor(*item, node.color);
        // Visibility set here belongs to the shared item and so shows through all its instances; a
        // component that is hidden on its own is handled on the instance in Placed.
        if (!node.visible)
            item->SetVisible(false);
        // A negative density means that the file gave none; zero counts as a given value.
        if (node.density >= 0.0)
            item->AddAttribute(new MbDensityAttribute(node.density), false);
        // This reference belongs to the cache and is released in the destructor. It keeps the item
        // alive while further components are still to be pointed at it.
        item->AddRef();
        m_items[index] = item;
        return item;
    }

    // An item placed by a component: the shared item itself, or an instance of it.
    MbItem* Placed(const XComponent& c, int depth, bool forceInstance)
    {
        MbItem* item = Item(c.node, depth + 1);
        if (!item)
            return nullptr;
        // A root with no transform, name, colour or hidden state of its own needs no wrapper and
        // yields the item itself. As soon as one of them is present an instance is made, because
        // writing it to the shared item would change the other places that use it.
        const bool identity = c.trsf.Form() == gp_Identity;
        if (!forceInstance && identity && c.name.empty() && !c.color.set && c.visible)
            return item;
        // Name, colour and visibility below go on the instance, so two components of one part can
        // differ in them while the geometry is held once.
        MbInstance* inst = new MbInstance(*item, PlacementOf(c.trsf));
        ApplyProduct(*inst, std::string(), c.name);
        ApplyColor(*inst, c.color);
        if (!c.visible)
            inst->SetVisible(false);
        return inst;
    }

private:
    // Children are forced into instances, even those at identity, so the same part can occur many
    // times in one assembly. A child that came back null is left out. After a cancel the partly
    // filled assembly is still returned; ImportXcaf then gives up the whole result.
    MbItem* Assembly(const XNode& node, int depth)
    {
        MbAssembly* assembly = new MbAssembly();
        for (const XComponent& c : node.components) {
            MbItem* child = Placed(c, depth, true);
            if (child)
                assembly->AddItem(*child);
            if (m_cancelled)
                break;
        }
        return assembly;
    }

    // The colour list covers the whole part, which may hold several bodies, so entries for faces
    // of other bodies are expected here and passed over. After sewing, the caller must hand in its
    // updated list, since the node's own list still names the faces from before.
    MbSolid* SolidOf(const TopoDS_Shape& shape, const XNode& node,
                     const std::vector<XSubColor>* subColors = nullptr)
    {
        MbSolid* solid = MakeSolid(shape);
        for (const XSubColor& sc : subColors ? *subColors : node.subColors) {
            if (sc.sub.ShapeType() == TopAbs_FACE) {
                // IndexOf counts from 1 and a result of 0 or less means the face is not in this
                // body, while GetFace counts from 0. Index 3 is therefore face 2.
                const int i = solid->Impl().m_data->IndexOf(sc.sub);
                if (i > 0)
                    ApplyColor(*solid->GetFace(static_cast<std::size_t>(i - 1)), sc.color);
            } else if (sc.sub.IsSame(shape)) {
                ApplyColor(*solid, sc.color);
            }
        }
        // The node's colour is a fallback: a colour given for this very body in the loop above has
        // already been set and must not be overwritten.
        if (node.color.set && !solid->HasColor())
            ApplyColor(*solid, node.color);
        return solid;
    }

    // Sews loose faces and open shells; closed results become solids. The face colours follow
    // the faces sewing replaced into `subColors`.
    std::vector<TopoDS_Shape> Stitch(const std::vector<TopoDS_Shape>& pieces, std::vector<XSubColor>& subColors)
    {
        // Works in four steps: sew the pieces, carry the face colours over, collect the resulting
        // shells and leftover faces, and turn closed shells into solids. Whatever stays open is
        // returned too and sets m_openShells, which ImportXcaf turns into its result code.
        m_hooks.Stage(pbarId_Stitch, 1);
        std::vector<TopoDS_Shape> out;
        BRepBuilderAPI_Sewing sewing(SewingTolerance(pieces));
        for (const TopoDS_Shape& p : pieces)
            sewing.Add(p);
        sewing.Perform();
        const TopoDS_Shape sewed = sewing.SewedShape();
        m_hooks.Advance(1);
        // With no result from sewing, the pieces go back unsewn, so the part still shows its
        // surfaces.
        if (sewed.IsNull())
            return pieces;
        // Sewing may replace a face by a new one with merged edges. The colour entries are found
        // later by comparing shapes, so they must be moved to the new faces while the sewing
        // object that knows the mapping still exists.
        for (XSubColor& sc : subColors)
            if (sc.sub.ShapeType() == TopAbs_FACE && sewing.IsModified(sc.sub))
                sc.sub = sewing.Modified(sc.sub);
        std::vector<TopoDS_Shape> shells;
        if (sewed.ShapeType() == TopAbs_SHELL) {
            shells.push_back(sewed);
        } else {
            for (TopExp_Explorer ex(sewed, TopAbs_SHELL); ex.More(); ex.Next())
                shells.push_back(ex.Current());
            // The third argument makes the explorer skip shells, so this loop finds the faces that
            // sewing could join to nothing. Without it the faces of the shells collected above
            // would be returned a second time.
            for (TopExp_Explorer ex(sewed, TopAbs_FACE, TopAbs_SHELL); ex.More(); ex.Next()) {
                out.push_back(ex.Current());
                m_openShells = true;
            }
        }
        for (const TopoDS_Shape& s : shells) {
            if (BRep_Tool::IsClosed(s)) {
                // SolidFromShell also orients the shell so that the solid encloses a finite
                // volume. If it gives no solid, control falls through and the shell is kept and
                // counted as open.
                ShapeFix_Solid fix;
                const TopoDS_Solid solid = fix.SolidFromShell(TopoDS::Shell(s));
                if (!solid.IsNull()) {
                    out.push_back(solid);
                    continue;
                }
            }
            m_openShells = true;
            out.push_back(s);
        }
        return out;
    }

    // The precision asked for, but never more than a hundredth of the pieces' extent: a
    // tolerance near the part's own size would join edges that are far apart, and makes sewing
    // slow (0.3 on a part 0.12 across took 27 s; a hundredth of its size, 0.5 s, same result).
    double SewingTolerance(const std::vector<TopoDS_Shape>& pieces) const
    {
        Bnd_Box box;
        // Standard_False leaves triangulations out, so the box is measured from the exact geometry
        // and does not depend on whether a mesh happens to be attached.
        for (const TopoDS_Shape& p : pieces)
            BRepBndLib::Add(p, box, Standard_False);
        if (box.IsVoid())
            return m_precision;
        // The extent is the box diagonal. With a diagonal of 0.12 and a precision of 0.3 the
        // result is 0.0012; with a diagonal of 100 the cap is 1.0 and a precision of 1e-3 stays as
        // asked. A zero extent must not be used as a cap, since it would make the tolerance zero.
        const double extent = std::sqrt(box.SquareExtent());
        return extent > 0.0 ? std::min(m_precision, 0.01 * extent) : m_precision;
    }

    // A part gives its solids and surfaces; a part without geometry (a product whose file is
    // missing, or that only names itself) stays as an empty assembly, so that its component
    // keeps its name and placement in the tree.
    MbItem* Part(const XNode& node)
    {
        MbItem* item = node.shape.IsNull() ? nullptr : PartGeometry(node);
        if (item) {
            // Counts real results apart from the placeholder below. AnyGeometry relies on this to
            // tell a file of bare product names from one that holds shapes.
            ++m_geometry;
            return item;
        }
        return new MbAssembly();
    }

    MbItem* PartGeometry(const XNode& node)
    {
        // Sort the part's pieces: solids, and shells/faces that belong to no solid.
        std::vector<TopoDS_Shape> solids, loose;
        // An explicit stack unpacks nested compounds without recursion, however deep they go.
        // TopoDS_Iterator applies the parent's location and orientation to its children, so the
        // pieces come out already placed within the part.
        std::vector<TopoDS_Shape> stack{node.shape};
        while (!stack.empty()) {
            const TopoDS_Shape s = stack.back();
            stack.pop_back();
            switch (s.ShapeType()) {
            case TopAbs_COMPOUND:
            case TopAbs_COMPSOLID: {
                std::vector<TopoDS_Shape> kids;
                for (TopoDS_Iterator it(s); it.More(); it.Next())
                    kids.push_back(it.Value());
                // Children are pushed in reverse because the stack hands back the last one first.
                // For A, B, C the stack gets C, B, A and then yields A, B, C, which keeps the
                // order of the file.
                stack.insert(stack.end(), kids.rbegin(), kids.rend());
                break;
            }
            case TopAbs_SOLID:
                solids.push_back(s);
                break;
            case TopAbs_SHELL: {
                // Writers wrap a lone face into a shell: it is still a free surface.
                TopoDS_Iterator it(s);
                TopoDS_Shape only;
                int n = 0;
                for (; it.More(); it.Next(), ++n)
                    only = it.Value();
                loose.push_back(n == 1 && only.ShapeType() == TopAbs_FACE ? only : s);
                break;
            }
            case TopAbs_FACE:
                loose.push_back(s);
                break;
            default:
                // Each such piece is counted once, and a count above zero later turns an otherwise
                // full import into cnv_NotAllConverted.
                ++m_skipped;
                break; // wires, edges, points
            }
        }
        // A copy, because Stitch rewrites the entries to the sewn faces while the document itself
        // is read-only here.
        std::vector<XSubColor> subColors = node.subColors;
        if (!loose.empty() && m_stitch) {
            std::vector<TopoDS_Shape> sewn = Stitch(loose, subColors);
            loose.clear();
            // Sewing can return both kinds: shells that closed join the part's own solids, and the
            // rest goes back among the loose pieces handled below.
            for (const TopoDS_Shape& s : sewn)
                (s.ShapeType() == TopAbs_SOLID ? solids : loose).push_back(s);
        }
        std::vector<MbItem*> items;
        for (const TopoDS_Shape& s : solids)
            items.push_back(SolidOf(s, node, &subColors));
        // Loose faces without stitching are shown as free surfaces, one per face.
        std::vector<TopoDS_Shape> shells;
        for (const TopoDS_Shape& s : loose) {
            if (s.ShapeType() != TopAbs_FACE) {
                shells.push_back(s);
                continue;
            }
            MbSpaceInstance* inst = new MbSpaceInstance(*new MbFaceSurface(TopoDS::Face(s)));
            const auto own = std::find_if(subColors.begin(), subColors.end(),
                                          [&s](const XSubColor& sc) { return sc.sub.IsSame(s); });
            ApplyColor(*inst, own != subColors.end() ? own->color : node.color);
            items.push_back(inst);
        }
        // From here on `loose` holds just the pieces that are not single faces, as the faces have
        // already become items of their own.
        loose.swap(shells);
        if (!loose.empty()) {
            // Open pieces stay one body so that a part keeps one item.
            if (loose.size() == 1) {
                items.push_back(SolidOf(loose.front(), node, &subColors));
            } else {
                BRep_Builder b;
                TopoDS_Compound comp;
                b.MakeCompound(comp);
                for (const TopoDS_Shape& s : loose)
                    b.Add(comp, s);
                items.push_back(SolidOf(comp, node, &subColors));
            }
        }
        if (items.empty())
            return nullptr;
        // A lone item is returned bare, so the common part with one body gets no extra tree level.
        // Several items are grouped in an assembly, and Item then puts the part's name and colour
        // on that group.
        if (items.size() == 1)
            return items.front();
        MbAssembly* assembly = new MbAssembly();
        for (MbItem* i : items)
            assembly->AddItem(*i);
        return assembly;
    }

    const XDoc& m_doc;
    bool m_stitch;
    double m_precision;
    const ProgressHooks& m_hooks;
    std::vector<MbItem*> m_items; // one reference each
    // Nodes whose building has begun, whatever came of it. A null in m_items alone could not tell
    // "not tried yet" from "in progress" or "gave nothing".
    std::map<int, bool> m_done;
    bool m_cancelled = false;
    bool m_openShells = false;
    int m_skipped = 0;
    int m_geometry = 0;
};

// Facets straight into mesh grids, one mesh per solid: no intermediate copy of large STL files.
class GridSink : public FacetSink
{
public:
    // Starts a mesh with a single grid and makes it the target of the facets that follow. m_grid
    // is a bare pointer into that mesh, which m_meshes keeps alive.
    void BeginSolid(const std::string& name) override
    {
        SPtr<MbMesh> mesh(new MbMesh(false));
        m_grid = &mesh->AddGrid();
        if (!name.empty())
            ApplyProduct(*mesh, std::string(), name);
        m_meshes.push_back(mesh);
    }
    // Three points are reserved per facet because Facet does not share corners: 1000 facets need
    // 3000 points and 1000 triangles. A call that comes before a solid has begun has no grid to
    // act on and does nothing.
    void Reserve(std::size_t facets) override
    {
        if (m_grid)
            m_grid->Reserve(facets * 3, facets);
    }
    void Facet(const float n[3], const float v[9]) override
    {
        // Facets may arrive with no solid announced; an unnamed one is then started, so m_grid is
        // set from here on.
        if (!m_grid)
            BeginSolid(std::string());
        // The facet's normal is stored with each of its three corners. That is why corners are not
        // merged with those of neighbouring facets: a shared point could carry just one normal.
        const MbFloatVector3D normal(n[0], n[1], n[2]);
        const std::uint32_t a = m_grid->AddPoint(MbFloatPoint3D(v[0], v[1], v[2]), normal);
        const std::uint32_t b = m_grid->AddPoint(MbFloatPoint3D(v[3], v[4], v[5]), normal);
        const std::uint32_t c = m_grid->AddPoint(MbFloatPoint3D(v[6], v[7], v[8]), normal);
        m_grid->AddTriangle(a, b, c);
    }

    // The solids that hold facets.
    std::vector<SPtr<MbMesh>> Finish()
    {
        std::vector<SPtr<MbMesh>> out;
        // A solid that was opened but received no facets is left out, so an empty result really
        // means that nothing was read.
        for (const SPtr<MbMesh>& mesh : m_meshes)
            if (mesh->GridsCount() > 0 && mesh->GetGrid(0)->TrianglesCount() > 0)
                out.push_back(mesh);
        return out;
    }

private:
    std::vector<SPtr<MbMesh>> m_meshes;
    MbGrid* m_grid = nullptr;
};

// Facets are gathered in the sink first and reach the model after reading has ended, so a failed
// or cancelled read adds nothing to it. A partial read goes on with what was gathered and keeps
// its code, unless no mesh holds a facet, which becomes cnv_NothingImported.
MbeConvResType ImportStl(MbModel& target, const std::string* path, const char* data, std::size_t size,
                         const ProgressHooks& hooks, ImportReport& report)
{
    GridSink sink;
    const XReadResult r = ReadStl(path, data, size, hooks, sink);
    report.message = r.message;
    if (r.code != cnv_Success && r.code != cnv_NotAllConverted)
        return r.code;
    const std::vector<SPtr<MbMesh>> meshes = sink.Finish();
    hooks.Stage(pbarId_BuildItems, static_cast<int>(meshes.size()));
    for (const SPtr<MbMesh>& mesh : meshes) {
        target.AddItem(*mesh);
        hooks.Advance(1);
    }
    return meshes.empty() ? cnv_NothingImported : r.code;
}

// Our VRML 2.0 reader; its message has one "file:line: what" line per fault.
MbeConvResType ImportVrml(MbModel& target, const std::string* path, const char* data, std::size_t size,
                          IProgressIndicator* indicator, ImportReport& report)
{
    // A path takes precedence; the memory block is read when there is none.
    VrmlReadResult r = path ? ReadVrml(*path, indicator) : ReadVrml(data, size, indicator);
    report.outOfMemory = r.m_outOfMemory;
    if (r.m_code == cnv_Success || r.m_code == cnv_Cancelled) {
        report.message.clear(); // notes on a full read are no reason to speak up
    } else {
        std::string lines = r.m_message;
        // Puts the faults on one line: "a.wrl:3: x\na.wrl:9: y" becomes "a.wrl:3: x; a.wrl:9: y".
        // The search ends because the replacement holds no line break.
        for (std::size_t nl; (nl = lines.find('\n')) != std::string::npos;)
            lines.replace(nl, 1, "; ");
        report.message =
            (r.m_code == cnv_NotAllConverted ? "read in part: " : "the file could not be read: ") + lines;
    }
    for (const SPtr<MbItem>& item : r.m_items)
        target.AddItem(*item);
    return r.m_code;
}

std::string Joined(const std::vector<std::string>& names)
{
    std::string out;
    for (const std::string& n : names)
        out += (out.empty() ? "" : ", ") + n;
    return out;
}

bool HasSub(const TopoDS_Shape& shape, TopAbs_ShapeEnum kind)
{
    // The explorer stops at the first match, so this does not walk the whole shape. A match may
    // lie at any depth, and the shape itself counts.
    return TopExp_Explorer(shape, kind).More();
}

// Top-level parts that are only loose faces or shells, placed where they were written (IGES
// writes a body as separate trimmed surfaces, each a root of its own), become one part, so
// that sewing can close the shells they make together. Each face keeps its colour.
void MergeLooseRoots(XDoc& doc)
{
    // Counts how many roots point at each node. A node placed by several roots is not merged,
    // since its copies are separate occurrences of one part.
    std::vector<int> uses(doc.nodes.size(), 0);
    for (const XComponent& c : doc.roots)
        if (c.node >= 0 && static_cast<std::size_t>(c.node) < doc.nodes.size())
            ++uses[static_cast<std::size_t>(c.node)];
    std::vector<bool> merge(doc.roots.size(), false);
    std::size_t count = 0;
    for (std::size_t i = 0; i < doc.roots.size(); ++i) {
        const XComponent& c = doc.roots[i];
        // The merged part gets a single plain root, so a root that is hidden or moved cannot go
        // into it. The node tests below serve the same end: a density, meshes or a hidden state
        // would have no place in the merged node, and solids need no sewing.
        if (c.node < 0 || static_cast<std::size_t>(c.node) >= doc.nodes.size() || !c.visible ||
            c.trsf.Form() != gp_Identity || uses[static_cast<std::size_t>(c.node)] != 1)
            continue;
        const XNode& n = doc.nodes[static_cast<std::size_t>(c.node)];
        if (n.assembly || !n.visible || n.shape.IsNull() || !n.meshes.empty() || n.density >= 0.0 ||
            HasSub(n.shape, TopAbs_SOLID) || !HasSub(n.shape, TopAbs_FACE))
            continue;
        merge[i] = true;
        ++count;
    }
    // A single candidate has nothing to be joined with and keeps its own node. The first pass
    // changes nothing in the document, so leaving here is free of side effects.
    if (count < 2)
        return;
    XNode merged;
    BRep_Builder builder;
    TopoDS_Compound compound;
    builder.MakeCompound(compound);
    std::vector<XComponent> roots;
    for (std::size_t i = 0; i < doc.roots.size(); ++i) {
        const XComponent& c = doc.roots[i];
        if (!merge[i]) {
            roots.push_back(c);
            continue;
        }
        const XNode& n = doc.nodes[static_cast<std::size_t>(c.node)];
        // The source nodes stay in the list, so the indices held by other components remain valid;
        // merely their roots are dropped.
        builder.Add(compound, n.shape);
        // Colours go from the specific to the general: the face's own, then the component's, then
        // the node's. They are written out per face because the merged part has no one colour that
        // would fit all its sources.
        const XColor whole = c.color.set ? c.color : n.color;
        for (TopExp_Explorer ex(n.shape, TopAbs_FACE); ex.More(); ex.Next()) {
            const auto own = std::find_if(n.subColors.begin(), n.subColors.end(),
                                          [&ex](const XSubColor& sc) { return sc.sub.IsSame(ex.Current()); });
            const XColor colour = own != n.subColors.end() ? own->color : whole;
            if (colour.set)
                merged.subColors.push_back({ex.Current(), colour});
        }
    }
    merged.shape = compound;
    XComponent root;
    // The index is taken before the push, so it is the slot that the merged node is about to fill.
    // With 12 nodes present it is 12. The new root comes after the roots that were kept.
    root.node = static_cast<int>(doc.nodes.size());
    doc.nodes.push_back(std::move(merged));
    roots.push_back(root);
    doc.roots.swap(roots);
}

MbeConvResType ImportXcaf(MbModel& target, MbeModelExchangeFormat format, const std::string* path, const char* data,
                          std::size_t size, IConvertorProperty3D* props, const ProgressHooks& hooks,
                          ImportReport& report)
{
    XDoc doc;
    // Fills the neutral tree that the steps below work on. The message is passed on even when the
    // read fails, as it may say why.
    const XReadResult r = ReadXcaf(format, path, data, size, hooks, doc);
    report.message = r.message;
    if (r.code != cnv_Success)
        return r.code;
    const bool stitch = props && props->EnableAutostitch();
    // Has to come before the builder is made: it appends a node, and the builder fixes the size of
    // its cache from the node count.
    if (stitch)
        MergeLooseRoots(doc);
    ItemBuilder builder(doc, stitch, props ? props->GetAutostitchPrecision() : 1e-3, hooks);
    hooks.Stage(pbarId_BuildItems, static_cast<int>(doc.roots.size()));
    // Finished roots are held here and given to the model after the last one is built. A cancel
    // halfway therefore leaves the model without a half-read file.
    std::vector<SPtr<MbItem>> items;
    for (const XComponent& root : doc.roots) {
        MbItem* item = builder.Placed(root, 0, false);
        if (builder.Cancelled() || hooks.Cancelled())
            return cnv_Cancelled;
        if (item)
            items.emplace_back(item);
        hooks.Advance(1);
    }
    // Items alone do not suffice, because parts without geometry come back as empty assemblies. If
    // nothing but those was built, the message names the missing files where there are some.
    if (items.empty() || !builder.AnyGeometry()) {
        report.message = r.missingFiles.empty()
                             ? "the file holds no geometry"
                             : "the file could not be read: every part is in a referenced file that is missing: " +
                                   Joined(r.missingFiles);
        return cnv_NothingImported;
    }
    for (const SPtr<MbItem>& item : items)
        target.AddItem(*item);
    // The result codes are tried in a fixed order and the first that applies wins: missing files,
    // then open shells, then skipped pieces. A file with both missing references and open shells
    // is thus reported as cnv_NotAllConverted.
    if (!r.missingFiles.empty()) {
        report.message = (path ? "read in part: referenced files missing: "
                               : "read in part: referenced files are not read for data in memory: ") +
                         Joined(r.missingFiles);
        return cnv_NotAllConverted;
    }
    if (builder.OpenShells() && stitch)
        return cnv_OpenShellsLeft;
    // Two separate counts: the builder's wires, edges and points, and what the reader had already
    // left out.
    if (builder.Skipped() > 0 || r.skipped > 0)
        return cnv_NotAllConverted;
    return cnv_Success;
}

// ---- export ----

class DocMaker
{
public:
    explicit DocMaker(XDoc& doc) : m_doc(doc) {}

    // Turns an item into a reference to a node. An instance supplies the placement, name, colour
    // and visibility of the component, and its target becomes the node; another item becomes the
    // node itself, with nothing set on the component. Callers drop a component whose node is
    // negative, which is how items without a counterpart in the exchange formats vanish.
    XComponent Component(const MbItem* item, int depth)
    {
        XComponent c;
        if (const MbInstance* inst = dynamic_cast<const MbInstance*>(item)) {
            if (!inst->GetItem())
                return c;
            c.node = Node(inst->GetItem(), depth + 1);
            gp_Trsf t;
            // The component's default transform is kept when the matrix cannot be turned into a
            // gp_Trsf.
            if (RowsToTrsf(inst->GetMatrixFrom().GetData(), t))
                c.trsf = t;
            c.name = NameOf(*inst);
            if (inst->HasColor()) {
                c.color.set = true;
                c.color.rgb = inst->GetColor();
            }
            c.visible = inst->IsVisible();
            return c;
        }
        c.node = Node(item, depth);
        return c;
    }

private:
    // Takes the first product attribute with a non-empty name; one that has just an id is passed
    // over. An empty string means that the item is unnamed.
    static std::string NameOf(const MbAttributeContainer& a)
    {
        std::vector<MbAttribute*> infos;
        a.GetAttributes(infos, at_ProductInfo, at_ProductInfo);
        for (MbAttribute* attr : infos) {
            if (const MbProductInfo* p = dynamic_cast<const MbProductInfo*>(attr)) {
                std::wstring id, name, description;
                p->GetData(id, name, description);
                if (!name.empty())
                    return WideToUtf8(name);
            }
        }
        return std::string();
    }

    // Opacity is read only together with a colour, so a visual attribute on an item without one
    // does not reach the file.
    static XColor ColorOf(const MbAttributeContainer& a)
    {
        XColor c;
        if (a.HasColor()) {
            c.set = true;
            c.rgb = a.GetColor();
            if (const MbVisualAttribute* v =
                    dynamic_cast<const MbVisualAttribute*>(a.GetSimpleAttribute(at_Visual)))
                c.alpha = v->GetOpacity();
        }
        return c;
    }

    // Gives the item's index in the document, creating the node on first sight, or -1 if the
    // formats have no form for it. The map makes an item used by many instances into one node, so
    // its geometry is written to the tree once.
    int Node(const MbItem* item, int depth)
    {
        if (!item || depth > 64)
            return -1;
        auto known = m_nodes.find(item);
        if (known != m_nodes.end())
            return known->second;
        XNode node;
        node.name = NameOf(*item);
        node.color = ColorOf(*item);
        node.visible = item->IsVisible();
        if (const MbSolid* solid = dynamic_cast<const MbSolid*>(item)) {
            node.shape = solid->Impl().Shape();
            for (std::size_t i = 0; i < solid->GetFacesCount(); ++i) {
                const MbFace* f = solid->GetFace(i);
                // GetFace counts from 0 and the face map from 1, so face 0 is entry 1. Faces
                // without a colour of their own get no entry and take the body's colour.
                if (f->HasColor())
                    node.subColors.push_back({solid->Impl().m_data->Faces()(static_cast<int>(i + 1)), ColorOf(*f)});
            }
        } else if (const MbMesh* mesh = dynamic_cast<const MbMesh*>(item)) {
            for (std::size_t g = 0; g < mesh->GridsCount(); ++g) {
                const MbGrid* grid = mesh->GetGrid(g);
                XMesh xm;
                for (const MbFloatPoint3D& p : grid->Points())
                    xm.points.insert(xm.points.end(), {p.x, p.y, p.z});
                xm.triangles = grid->TriangleIndices();
                // The grid's own colour comes first, the mesh's colour stands in where it has
                // none.
                xm.color = grid->HasColor() ? ColorOf(*grid) : node.color;
                node.meshes.push_back(std::move(xm));
            }
            if (node.meshes.empty())
                return -1;
        } else if (const MbSpaceInstance* si = dynamic_cast<const MbSpaceInstance*>(item)) {
            const MbFaceSurface* surface = dynamic_cast<const MbFaceSurface*>(si->GetSpaceItem());
            if (!surface || surface->Face().IsNull())
                return -1; // dimensions and other annotations exist only in the native format
            node.shape = surface->Face();
        } else if (dynamic_cast<const MbAssembly*>(item)) {
            node.assembly = true;
        } else if (dynamic_cast<const MbInstance*>(item)) {
            node.assembly = true; // an instance placed elsewhere: an assembly of one component
        } else {
            return -1; // annotations and comments exist only in the native format
        }
        const int index = static_cast<int>(m_doc.nodes.size());
        // Registered before the children are visited, so an item met again further down resolves
        // to this index instead of being walked anew.
        m_nodes[item] = index;
        m_doc.nodes.push_back(std::move(node));
        if (const MbAssembly* assembly = dynamic_cast<const MbAssembly*>(item)) {
            for (std::size_t i = 0; i < assembly->ItemsCount(); ++i) {
                // The component is built before the node is looked up again by index. Building it
                // may append nodes and move the vector's storage, so a reference to the node held
                // across the call could dangle.
                XComponent c = Component(assembly->GetItem(i), depth + 1);
                if (c.node >= 0)
                    m_doc.nodes[index].components.push_back(std::move(c));
            }
        } else if (dynamic_cast<const MbInstance*>(item)) {
            // Reached for an instance of an instance. If I1 places I2 and I2 places a solid, I1's
            // component points to an assembly node made for I2, whose one component carries I2's
            // placement and points to the solid. Both placements are kept that way.
            XComponent c = Component(item, depth + 1);
            if (c.node >= 0)
                m_doc.nodes[index].components.push_back(std::move(c));
        }
        return index;
    }

    XDoc& m_doc;
    std::unordered_map<const MbItem*, int> m_nodes;
};

} // namespace

MbeConvResType ImportForeign(MbModel& target, MbeModelExchangeFormat format, const std::string* path,
                             const char* data, std::size_t size, IConvertorProperty3D* props,
                             IProgressIndicator* indicator, ImportReport& report)
{
    // Picks the reader for the format and turns exceptions from it into a result code and a
    // message. On an exception the target is emptied, so it should hold nothing that the caller
    // wants to keep.
    const ProgressHooks hooks = HooksFor(indicator);
    if (!path && !data)
        return cnv_FileOpenError;
    // Checked here too, not only by the caller: the worker reads a path it is given.
    std::string why;
    if (path && !IsReadableRegularFile(*path, why)) {
        report.message = why;
        return cnv_FileOpenError;
    }
    try {
        MbeConvResType result = cnv_UnsupportedFormat;
        switch (format) {
        case mxf_STEP:
        case mxf_IGES:
            result = ImportXcaf(target, format, path, data, size, props, hooks, report);
            break;
        case mxf_STL:
            result = ImportStl(target, path, data, size, hooks, report);
            break;
        case mxf_VRML:
            result = ImportVrml(target, path, data, size, indicator, report);
            break;
        default:
            return cnv_UnsupportedFormat; // ACIS, Parasolid and JT have no reader here
        }
        // Success is signalled for partial results as well, since items did reach the model; the
        // returned code tells the caller what is lacking.
        if ((result == cnv_Success || result == cnv_NotAllConverted || result == cnv_OpenShellsLeft) && indicator)
            indicator->Success();
        return result;
    } catch (const Standard_OutOfMemory&) {
        report.outOfMemory = true;
        report.message = "the file could not be read: out of memory";
    } catch (const std::bad_alloc&) {
        report.outOfMemory = true;
        report.message = "the file could not be read: out of memory";
    } catch (const Standard_Failure& e) {
        Log(2, std::string("import failed: ") + e.GetMessageString());
        report.message = std::string("the file could not be read: ") + e.GetMessageString();
    } catch (const std::exception& e) {
        Log(2, std::string("import failed: ") + e.what());
        report.message = std::string("the file could not be read: ") + e.what();
    }
    // Reached after an exception only. Items may have been added before it was thrown, and a
    // half-filled model must not pass for a result.
    target.DeleteItems();
    return cnv_Error;
}

// Runs tiny imports through ImportForeign so that set-up done on first use is over before a real
// file comes. A 1 by 2 by 3 box is written to temporary STEP and IGES files and read back, then a
// one-triangle VRML scene is read from memory. The models and reports are thrown away and failures
// are swallowed, because nothing depends on the outcome.
void WarmUpReaders()
{
    try {
        EnsureExchangeInit();
        const TopoDS_Shape box = BRepPrimAPI_MakeBox(1.0, 2.0, 3.0).Shape();
        TempFile step(".step");
        STEPControl_Writer stepWriter;
        if (step.Valid() && stepWriter.Transfer(box, STEPControl_AsIs) == IFSelect_RetDone &&
            stepWriter.Write(step.Path().c_str()) == IFSelect_RetDone) {
            MbModel model(0);
            ImportReport report;
            ImportForeign(model, mxf_STEP, &step.Path(), nullptr, 0, nullptr, nullptr, report);
        }
        TempFile iges(".igs");
        IGESControl_Writer igesWriter("MM", 1);
        igesWriter.AddShape(box);
        igesWriter.ComputeModel();
        if (iges.Valid() && igesWriter.Write(iges.Path().c_str())) {
            MbModel model(0);
            ImportReport report;
            ImportForeign(model, mxf_IGES, &iges.Path(), nullptr, 0, nullptr, nullptr, report);
        }
        static const char kVrml[] = "#VRML V2.0 utf8\nShape { geometry IndexedFaceSet { coord Coordinate { point "
                                    "[0 0 0, 1 0 0, 0 1 0] } coordIndex [0 1 2 -1] } }\n";
        MbModel model(0);
        ImportReport report;
        // The size leaves out the terminating null character, which is not part of the VRML text.
        ImportForeign(model, mxf_VRML, nullptr, kVrml, sizeof kVrml - 1, nullptr, nullptr, report);
    } catch (const std::exception&) {
    } catch (const Standard_Failure&) {
    }
}

MbeConvResType ExportForeign(const MbModel& model, MbeModelExchangeFormat format, const std::wstring& path,
                             IConvertorProperty3D*, IProgressIndicator* indicator)
{
    // Formats without a writer are refused before the model is walked or a file is created.
    switch (format) {
    case mxf_STEP:
    case mxf_IGES:
    case mxf_STL:
    case mxf_VRML:
        break;
    default:
        return cnv_UnsupportedFormat; // ACIS, Parasolid and JT have no writer here
    }
    const ProgressHooks hooks = HooksFor(indicator);
    try {
        XDoc doc;
        // The maker keeps a reference to the document and its item map across the loop, so an item
        // shared by several top-level instances still becomes one node.
        DocMaker maker(doc);
        for (auto it = model.CBegin(); it != model.CEnd(); ++it) {
            XComponent c = maker.Component(*it, 0);
            if (c.node >= 0)
                doc.roots.push_back(std::move(c));
        }
        // Written beside the target and renamed over it, so a failed or cancelled export leaves
        // the old file as it was.
        const std::string target = WideToUtf8(path);
        // mkstemp needs the six X characters at the end and writes the chosen name back into the
        // string. Being in the target's own directory keeps both names on one file system, which
        // rename requires.
        std::string tmp = target + ".XXXXXX";
        const int fd = ::mkstemp(tmp.data());
        if (fd < 0) {
            Log(2, "export failed: cannot create a file beside " + target);
            return cnv_Error;
        }
        // mkstemp creates the file readable by its owner alone, and the rename would carry that
        // over to the target. So an existing regular file passes on its permission bits, and a new
        // one gets 0644.
        mode_t mode = 0644;
        struct stat st {};
        if (::stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode))
            mode = st.st_mode & 07777;
        const bool prepared = ::fchmod(fd, mode) == 0;
        ::close(fd);
        MbeConvResType result = cnv_Error;
        try {
            // If the permissions could not be set, nothing is written and the error path below
            // removes the empty file.
            result = prepared ? WriteExchange(format, doc, tmp, Math::visualSag, hooks) : cnv_Error;
        } catch (...) {
            ::unlink(tmp.c_str());
            throw;
        }
        // The target is replaced in one step and just after a full success. A failed rename turns
        // the result into an error, so the test below then removes the temporary file.
        if (result == cnv_Success && ::rename(tmp.c_str(), target.c_str()) != 0)
            result = cnv_Error;
        if (result != cnv_Success)
            ::unlink(tmp.c_str());
        if (result == cnv_Success && indicator)
            indicator->Success();
        return result;
    } catch (const Standard_Failure& e) {
        Log(2, std::string("export failed: ") + e.GetMessageString());
    } catch (const std::exception& e) {
        Log(2, std::string("export failed: ") + e.what());
    }
    return cnv_Error;
}

} // namespace zyn::detail
