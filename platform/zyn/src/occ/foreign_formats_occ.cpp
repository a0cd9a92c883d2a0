// Exchange formats over OpenCASCADE: STEP, IGES, STL and VRML into and out of the item model.
#include "foreign_formats.h"
#include "occ/exchange_tree.h"
#include "occ/face_geometry.h"
#include "occ/solid_impl.h"
#include "text_convert.h"

#include "zyn/assembly.h"
#include "zyn/attribute_kinds.h"
#include "zyn/constants.h"
#include "zyn/exchange.h"
#include "zyn/matrix.h"
#include "zyn/mesh.h"
#include "zyn/model.h"
#include "zyn/placement.h"
#include "zyn/progress.h"

#include <BRepBuilderAPI_Sewing.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <TopoDS_Compound.hxx>
#include <ShapeFix_Solid.hxx>
#include <Standard_Failure.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Iterator.hxx>
#include <TopoDS_Shell.hxx>
#include <TopoDS_Solid.hxx>

#include <cmath>
#include <map>
#include <unordered_map>

namespace zyn::detail {

namespace {

using namespace zyn::occ;

ProgressHooks HooksFor(IProgressIndicator* indicator)
{
    ProgressHooks hooks;
    if (!indicator)
        return hooks;
    hooks.stage = [indicator](int stage, int range) {
        indicator->Initialize(static_cast<std::size_t>(range), 1,
                              StageMsg<MbeProgBarId_Converters>(static_cast<MbeProgBarId_Converters>(stage)));
    };
    hooks.advance = [indicator](int n) { indicator->Progress(static_cast<std::size_t>(n)); };
    hooks.cancel = [indicator] { return indicator->IsCancel(); };
    return hooks;
}

MbPlacement3D PlacementOf(const gp_Trsf& t)
{
    double m[16];
    TrsfToRows(t, m);
    return MbPlacement3D(MbVector3D(m[0], m[1], m[2]), MbVector3D(m[4], m[5], m[6]), MbCartPoint3D(m[12], m[13], m[14]));
}

void ApplyColor(MbAttributeContainer& target, const XColor& c)
{
    if (!c.set)
        return;
    target.SetColor(c.rgb);
    if (c.alpha < 1.0f)
        target.AddAttribute(new MbVisualAttribute(0.3f, 0.7f, 0.5f, 50.0f, c.alpha, 0.0f), false);
}

void ApplyProduct(MbAttributeContainer& target, const std::string& id, const std::string& name)
{
    if (!name.empty() || !id.empty())
        target.AddAttribute(new MbProductInfo(Utf8ToWide(id), Utf8ToWide(name), std::wstring()), false);
}

// Builds items from the neutral tree.
class ItemBuilder {
public:
    ItemBuilder(const XDoc& doc, bool stitch, double precision, const ProgressHooks& hooks)
        : myDoc(doc), myStitch(stitch), myPrecision(precision > 0.0 ? precision : 1e-3), myHooks(hooks),
          myItems(doc.nodes.size(), nullptr)
    {
    }

    ~ItemBuilder()
    {
        for (MbItem* item : myItems)
            if (item)
                item->Release();
    }

    bool Cancelled() const { return myCancelled; }
    int Skipped() const { return mySkipped; }
    bool OpenShells() const { return myOpenShells; }

    // The item of a node, shared by every component that refers to it (null: nothing usable).
    MbItem* Item(int index, int depth)
    {
        if (index < 0 || static_cast<std::size_t>(index) >= myItems.size() || depth > 64)
            return nullptr;
        if (myItems[index] || myDone.count(index))
            return myItems[index];
        myDone.insert({index, true});
        if (myHooks.Cancelled()) {
            myCancelled = true;
            return nullptr;
        }
        const XNode& node = myDoc.nodes[index];
        MbItem* item = node.assembly ? Assembly(node, depth) : Part(node);
        if (!item)
            return nullptr;
        ApplyProduct(*item, node.id, node.name);
        if (item->IsA() != st_Solid)  // solids got the part colour under their face colours
            ApplyColor(*item, node.color);
        if (!node.visible)
            item->SetVisible(false);
        if (node.density >= 0.0)
            item->AddAttribute(new MbDensityAttribute(node.density), false);
        item->AddRef();
        myItems[index] = item;
        return item;
    }

    // An item placed by a component: the shared item itself, or an instance of it.
    MbItem* Placed(const XComponent& c, int depth, bool forceInstance)
    {
        MbItem* item = Item(c.node, depth + 1);
        if (!item)
            return nullptr;
        const bool identity = c.trsf.Form() == gp_Identity;
        if (!forceInstance && identity && c.name.empty() && !c.color.set && c.visible)
            return item;
        MbInstance* inst = new MbInstance(*item, PlacementOf(c.trsf));
        ApplyProduct(*inst, std::string(), c.name);
        ApplyColor(*inst, c.color);
        if (!c.visible)
            inst->SetVisible(false);
        return inst;
    }

private:
    MbItem* Assembly(const XNode& node, int depth)
    {
        MbAssembly* assembly = new MbAssembly();
        for (const XComponent& c : node.components) {
            MbItem* child = Placed(c, depth, true);
            if (child)
                assembly->AddItem(*child);
            if (myCancelled)
                break;
        }
        return assembly;
    }

    MbSolid* SolidOf(const TopoDS_Shape& shape, const XNode& node)
    {
        MbSolid* solid = zyn::detail::MakeSolid(shape);
        for (const XSubColor& sc : node.subColors) {
            if (sc.sub.ShapeType() == TopAbs_FACE) {
                const int i = solid->Impl().data->IndexOf(sc.sub);
                if (i > 0)
                    ApplyColor(*solid->GetFace(static_cast<std::size_t>(i - 1)), sc.color);
            } else if (sc.sub.IsSame(shape)) {
                ApplyColor(*solid, sc.color);
            }
        }
        if (node.color.set && !solid->HasColor())
            ApplyColor(*solid, node.color);
        return solid;
    }

    // Sews loose faces and open shells; closed results become solids.
    std::vector<TopoDS_Shape> Stitch(const std::vector<TopoDS_Shape>& pieces)
    {
        myHooks.Stage(stageStitch, 1);
        std::vector<TopoDS_Shape> out;
        BRepBuilderAPI_Sewing sewing(myPrecision);
        for (const TopoDS_Shape& p : pieces)
            sewing.Add(p);
        sewing.Perform();
        const TopoDS_Shape sewed = sewing.SewedShape();
        myHooks.Advance(1);
        if (sewed.IsNull())
            return pieces;
        std::vector<TopoDS_Shape> shells;
        if (sewed.ShapeType() == TopAbs_SHELL) {
            shells.push_back(sewed);
        } else {
            for (TopExp_Explorer ex(sewed, TopAbs_SHELL); ex.More(); ex.Next())
                shells.push_back(ex.Current());
            for (TopExp_Explorer ex(sewed, TopAbs_FACE, TopAbs_SHELL); ex.More(); ex.Next()) {
                out.push_back(ex.Current());
                myOpenShells = true;
            }
        }
        for (const TopoDS_Shape& s : shells) {
            if (BRep_Tool::IsClosed(s)) {
                ShapeFix_Solid fix;
                const TopoDS_Solid solid = fix.SolidFromShell(TopoDS::Shell(s));
                if (!solid.IsNull()) {
                    out.push_back(solid);
                    continue;
                }
            }
            myOpenShells = true;
            out.push_back(s);
        }
        return out;
    }

    MbItem* Part(const XNode& node)
    {
        if (node.shape.IsNull())
            return nullptr;
        // Sort the part's pieces: solids, and shells/faces that belong to no solid.
        std::vector<TopoDS_Shape> solids, loose;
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
                stack.insert(stack.end(), kids.rbegin(), kids.rend());
                break;
            }
            case TopAbs_SOLID: solids.push_back(s); break;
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
            case TopAbs_FACE: loose.push_back(s); break;
            default: ++mySkipped; break;  // wires, edges, points
            }
        }
        if (!loose.empty() && myStitch) {
            std::vector<TopoDS_Shape> sewn = Stitch(loose);
            loose.clear();
            for (const TopoDS_Shape& s : sewn)
                (s.ShapeType() == TopAbs_SOLID ? solids : loose).push_back(s);
        }
        std::vector<MbItem*> items;
        for (const TopoDS_Shape& s : solids)
            items.push_back(SolidOf(s, node));
        // Loose faces without stitching are shown as free surfaces, one per face.
        std::vector<TopoDS_Shape> shells;
        for (const TopoDS_Shape& s : loose) {
            if (s.ShapeType() != TopAbs_FACE) {
                shells.push_back(s);
                continue;
            }
            MbSpaceInstance* inst = new MbSpaceInstance(*new MbFaceSurface(TopoDS::Face(s)));
            ApplyColor(*inst, node.color);
            items.push_back(inst);
        }
        loose.swap(shells);
        if (!loose.empty()) {
            // Open pieces stay one body so that a part keeps one item.
            if (loose.size() == 1) {
                items.push_back(SolidOf(loose.front(), node));
            } else {
                BRep_Builder b;
                TopoDS_Compound comp;
                b.MakeCompound(comp);
                for (const TopoDS_Shape& s : loose)
                    b.Add(comp, s);
                items.push_back(SolidOf(comp, node));
            }
        }
        if (items.empty())
            return nullptr;
        if (items.size() == 1)
            return items.front();
        MbAssembly* assembly = new MbAssembly();
        for (MbItem* i : items)
            assembly->AddItem(*i);
        return assembly;
    }

    const XDoc& myDoc;
    bool myStitch;
    double myPrecision;
    const ProgressHooks& myHooks;
    std::vector<MbItem*> myItems;       // one reference each
    std::map<int, bool> myDone;
    bool myCancelled = false;
    bool myOpenShells = false;
    int mySkipped = 0;
};

MbMesh* MeshOf(const XMesh& m)
{
    MbMesh* mesh = new MbMesh(false);
    MbGrid& grid = mesh->AddGrid();
    const std::size_t n = m.points.size() / 3;
    std::vector<float> normals = m.normals;
    if (normals.size() != m.points.size()) {
        // Averaged triangle normals for sets that come without them.
        normals.assign(m.points.size(), 0.0f);
        for (std::size_t t = 0; t + 2 < m.triangles.size(); t += 3) {
            const float* a = &m.points[m.triangles[t] * 3];
            const float* b = &m.points[m.triangles[t + 1] * 3];
            const float* c = &m.points[m.triangles[t + 2] * 3];
            const float ux = b[0] - a[0], uy = b[1] - a[1], uz = b[2] - a[2];
            const float vx = c[0] - a[0], vy = c[1] - a[1], vz = c[2] - a[2];
            const float nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
            for (int k = 0; k < 3; ++k) {
                normals[m.triangles[t + k] * 3] += nx;
                normals[m.triangles[t + k] * 3 + 1] += ny;
                normals[m.triangles[t + k] * 3 + 2] += nz;
            }
        }
        for (std::size_t i = 0; i < n; ++i) {
            float* v = &normals[i * 3];
            const float l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
            if (l > 0.0f)
                v[0] /= l, v[1] /= l, v[2] /= l;
        }
    }
    grid.Reserve(n, m.triangles.size() / 3);
    for (std::size_t i = 0; i < n; ++i)
        grid.AddPoint(MbFloatPoint3D(m.points[i * 3], m.points[i * 3 + 1], m.points[i * 3 + 2]),
                      MbFloatVector3D(normals[i * 3], normals[i * 3 + 1], normals[i * 3 + 2]));
    for (std::size_t t = 0; t + 2 < m.triangles.size(); t += 3)
        if (m.triangles[t] < n && m.triangles[t + 1] < n && m.triangles[t + 2] < n)
            grid.AddTriangle(m.triangles[t], m.triangles[t + 1], m.triangles[t + 2]);
    ApplyColor(*mesh, m.color);
    ApplyProduct(*mesh, std::string(), m.name);
    return mesh;
}

// Facets straight into a mesh's grid: no intermediate copy of large STL files.
class GridSink : public FacetSink {
public:
    GridSink() : myMesh(new MbMesh(false)), myGrid(myMesh->AddGrid()) {}
    void Reserve(std::size_t facets) override { myGrid.Reserve(facets * 3, facets); }
    void Facet(const float n[3], const float v[9]) override
    {
        const MbFloatVector3D normal(n[0], n[1], n[2]);
        const std::uint32_t a = myGrid.AddPoint(MbFloatPoint3D(v[0], v[1], v[2]), normal);
        const std::uint32_t b = myGrid.AddPoint(MbFloatPoint3D(v[3], v[4], v[5]), normal);
        const std::uint32_t c = myGrid.AddPoint(MbFloatPoint3D(v[6], v[7], v[8]), normal);
        myGrid.AddTriangle(a, b, c);
    }
    void Name(const std::string& name) override { myName = name; }

    SPtr<MbMesh> Finish()
    {
        ApplyProduct(*myMesh, std::string(), myName);
        return myMesh;
    }

private:
    SPtr<MbMesh> myMesh;
    MbGrid& myGrid;
    std::string myName;
};

MbeConvResType ImportStl(MbModel& target, const std::string* path, const char* data, std::size_t size,
                         const ProgressHooks& hooks)
{
    GridSink sink;
    const XReadResult r = ReadStl(path, data, size, hooks, sink);
    if (r.code != 0)
        return static_cast<MbeConvResType>(r.code);
    hooks.Stage(stageBuildItems, 1);
    SPtr<MbMesh> mesh = sink.Finish();
    target.AddItem(*mesh);
    hooks.Advance(1);
    return cnv_Success;
}

MbeConvResType ImportMeshes(MbModel& target, std::vector<XMesh>& meshes, const ProgressHooks& hooks)
{
    hooks.Stage(stageBuildItems, static_cast<int>(meshes.size()));
    std::vector<SPtr<MbItem>> items;
    for (const XMesh& m : meshes) {
        if (hooks.Cancelled())
            return cnv_Cancelled;
        items.emplace_back(MeshOf(m));
        hooks.Advance(1);
    }
    for (const SPtr<MbItem>& item : items)
        target.AddItem(*item);
    return items.empty() ? cnv_NothingImported : cnv_Success;
}

MbeConvResType ImportXcaf(MbModel& target, XFormat format, const std::string* path, const char* data,
                          std::size_t size, IConvertorProperty3D* props, const ProgressHooks& hooks)
{
    XDoc doc;
    const XReadResult r = ReadXcaf(format, path, data, size, hooks, doc);
    if (r.code != 0)
        return static_cast<MbeConvResType>(r.code);
    const bool stitch = props && props->EnableAutostitch();
    ItemBuilder builder(doc, stitch, props ? props->GetAutostitchPrecision() : 1e-3, hooks);
    hooks.Stage(stageBuildItems, static_cast<int>(doc.roots.size()));
    std::vector<SPtr<MbItem>> items;
    for (const XComponent& root : doc.roots) {
        MbItem* item = builder.Placed(root, 0, false);
        if (builder.Cancelled() || hooks.Cancelled())
            return cnv_Cancelled;
        if (item)
            items.emplace_back(item);
        hooks.Advance(1);
    }
    if (items.empty())
        return cnv_NothingImported;
    for (const SPtr<MbItem>& item : items)
        target.AddItem(*item);
    if (builder.OpenShells() && stitch)
        return cnv_OpenShellsLeft;
    if (builder.Skipped() > 0 || r.skipped > 0)
        return cnv_NotAllConverted;
    return cnv_Success;
}

// ---- export ----

class DocMaker {
public:
    explicit DocMaker(XDoc& doc) : myDoc(doc) {}

    XComponent Component(const MbItem* item, int depth)
    {
        XComponent c;
        if (const MbInstance* inst = dynamic_cast<const MbInstance*>(item)) {
            if (!inst->GetItem())
                return c;
            c.node = Node(inst->GetItem(), depth + 1);
            gp_Trsf t;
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

    static XColor ColorOf(const MbAttributeContainer& a)
    {
        XColor c;
        if (a.HasColor()) {
            c.set = true;
            c.rgb = a.GetColor();
            if (const MbVisualAttribute* v = dynamic_cast<const MbVisualAttribute*>(a.GetSimpleAttribute(at_Visual)))
                c.alpha = v->GetOpacity();
        }
        return c;
    }

    int Node(const MbItem* item, int depth)
    {
        if (!item || depth > 64)
            return -1;
        auto known = myNodes.find(item);
        if (known != myNodes.end())
            return known->second;
        XNode node;
        node.name = NameOf(*item);
        node.color = ColorOf(*item);
        node.visible = item->IsVisible();
        if (const MbSolid* solid = dynamic_cast<const MbSolid*>(item)) {
            node.shape = solid->Impl().Shape();
            for (std::size_t i = 0; i < solid->GetFacesCount(); ++i) {
                const MbFace* f = solid->GetFace(i);
                if (f->HasColor())
                    node.subColors.push_back({solid->Impl().data->Faces()(static_cast<int>(i + 1)), ColorOf(*f)});
            }
        } else if (const MbMesh* mesh = dynamic_cast<const MbMesh*>(item)) {
            for (std::size_t g = 0; g < mesh->GridsCount(); ++g) {
                const MbGrid* grid = mesh->GetGrid(g);
                XMesh xm;
                for (const MbFloatPoint3D& p : grid->Points())
                    xm.points.insert(xm.points.end(), {p.x, p.y, p.z});
                xm.triangles = grid->TriangleIndices();
                xm.color = grid->HasColor() ? ColorOf(*grid) : node.color;
                node.meshes.push_back(std::move(xm));
            }
            if (node.meshes.empty())
                return -1;
        } else if (const MbSpaceInstance* si = dynamic_cast<const MbSpaceInstance*>(item)) {
            const MbFaceSurface* surface = dynamic_cast<const MbFaceSurface*>(si->GetSpaceItem());
            if (!surface || surface->Face().IsNull())
                return -1;  // dimensions and other annotations exist only in the native format
            node.shape = surface->Face();
        } else if (dynamic_cast<const MbAssembly*>(item)) {
            node.assembly = true;
        } else if (dynamic_cast<const MbInstance*>(item)) {
            node.assembly = true;  // an instance placed elsewhere: an assembly of one component
        } else {
            return -1;  // annotations and comments exist only in the native format
        }
        const int index = static_cast<int>(myDoc.nodes.size());
        myNodes[item] = index;
        myDoc.nodes.push_back(std::move(node));
        if (const MbAssembly* assembly = dynamic_cast<const MbAssembly*>(item)) {
            for (std::size_t i = 0; i < assembly->ItemsCount(); ++i) {
                XComponent c = Component(assembly->GetItem(i), depth + 1);
                if (c.node >= 0)
                    myDoc.nodes[index].components.push_back(std::move(c));
            }
        } else if (dynamic_cast<const MbInstance*>(item)) {
            XComponent c = Component(item, depth + 1);
            if (c.node >= 0)
                myDoc.nodes[index].components.push_back(std::move(c));
        }
        return index;
    }

    XDoc& myDoc;
    std::unordered_map<const MbItem*, int> myNodes;
};

}  // namespace

MbeConvResType ImportForeign(MbModel& target, MbeModelExchangeFormat format, const std::wstring* path,
                             const char* data, std::size_t size, IConvertorProperty3D* props,
                             IProgressIndicator* indicator)
{
    const ProgressHooks hooks = HooksFor(indicator);
    if (!path && !data)
        return cnv_FileOpenError;
    try {
        const std::string file = path ? WideToUtf8(*path) : std::string();
        const std::string* p = path ? &file : nullptr;
        MbeConvResType result = cnv_UnsupportedFormat;
        switch (format) {
        case mxf_STEP: result = ImportXcaf(target, XFormat::step, p, data, size, props, hooks); break;
        case mxf_IGES: result = ImportXcaf(target, XFormat::iges, p, data, size, props, hooks); break;
        case mxf_STL: result = ImportStl(target, p, data, size, hooks); break;
        case mxf_VRML: {
            std::vector<XMesh> meshes;
            const XReadResult r = ReadVrml(p, data, size, hooks, meshes);
            result = r.code != 0 ? static_cast<MbeConvResType>(r.code) : ImportMeshes(target, meshes, hooks);
            break;
        }
        default: return cnv_UnsupportedFormat;  // ACIS, Parasolid and JT have no reader here
        }
        if ((result == cnv_Success || result == cnv_NotAllConverted || result == cnv_OpenShellsLeft) && indicator)
            indicator->Success();
        return result;
    } catch (const Standard_Failure& e) {
        Log(2, std::string("import failed: ") + e.GetMessageString());
    } catch (const std::exception& e) {
        Log(2, std::string("import failed: ") + e.what());
    }
    return cnv_Error;
}

MbeConvResType ExportForeign(const MbModel& model, MbeModelExchangeFormat format, const std::wstring& path,
                             IConvertorProperty3D*, IProgressIndicator* indicator)
{
    XFormat xf;
    switch (format) {
    case mxf_STEP: xf = XFormat::step; break;
    case mxf_IGES: xf = XFormat::iges; break;
    case mxf_STL: xf = XFormat::stl; break;
    case mxf_VRML: xf = XFormat::vrml; break;
    default: return cnv_UnsupportedFormat;
    }
    const ProgressHooks hooks = HooksFor(indicator);
    try {
        XDoc doc;
        DocMaker maker(doc);
        for (auto it = model.CBegin(); it != model.CEnd(); ++it) {
            XComponent c = maker.Component(*it, 0);
            if (c.node >= 0)
                doc.roots.push_back(std::move(c));
        }
        const int code = WriteExchange(xf, doc, WideToUtf8(path), Math::visualSag, hooks);
        if (code == 0 && indicator)
            indicator->Success();
        return static_cast<MbeConvResType>(code);
    } catch (const Standard_Failure& e) {
        Log(2, std::string("export failed: ") + e.GetMessageString());
    } catch (const std::exception& e) {
        Log(2, std::string("export failed: ") + e.what());
    }
    return cnv_Error;
}

}  // namespace zyn::detail
