// STL and VRML 2.0 import into triangle sets.
#include "occ/exchange_tree.h"
#include "occ/temp_file.h"

#include <BRep_Tool.hxx>
#include <Poly_Triangulation.hxx>
#include <Standard_Failure.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Face.hxx>
#include <VrmlData_Appearance.hxx>
#include <VrmlData_DataMapOfShapeAppearance.hxx>
#include <VrmlData_Material.hxx>
#include <VrmlData_Scene.hxx>

#include <charconv>
#include <cmath>
#include <cstring>
#include <sstream>

namespace zyn::detail {

namespace {

const std::size_t kStlHeader = 84;
const std::size_t kStlFacet = 50;

float ReadFloatLE(const unsigned char* p)
{
    std::uint32_t u = static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
                      (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}

// Facets keep their own nodes: a merged node would smooth normals across hard edges.
void AddFacet(FacetSink& sink, const float n[3], const float v[9])
{
    float nn[3] = {n[0], n[1], n[2]};
    // Recompute the normal from the winding when the file's is missing or unusable.
    const float ux = v[3] - v[0], uy = v[4] - v[1], uz = v[5] - v[2];
    const float wx = v[6] - v[0], wy = v[7] - v[1], wz = v[8] - v[2];
    float cx = uy * wz - uz * wy, cy = uz * wx - ux * wz, cz = ux * wy - uy * wx;
    const float cl = std::sqrt(cx * cx + cy * cy + cz * cz);
    const float nl = std::sqrt(nn[0] * nn[0] + nn[1] * nn[1] + nn[2] * nn[2]);
    if (cl > 0.0f) {
        nn[0] = cx / cl;
        nn[1] = cy / cl;
        nn[2] = cz / cl;
    } else if (nl > 0.0f && std::isfinite(nl)) {
        nn[0] /= nl;
        nn[1] /= nl;
        nn[2] /= nl;
    } else {
        nn[0] = 0.0f;
        nn[1] = 0.0f;
        nn[2] = 1.0f;
    }
    sink.Facet(nn, v);
}

bool AllFinite(const float* v, int n)
{
    for (int i = 0; i < n; ++i)
        if (!std::isfinite(v[i]))
            return false;
    return true;
}

// Tokeniser for ASCII STL.
struct Tokens {
    const char* p;
    const char* end;

    bool Next(std::string_view& tok)
    {
        while (p < end && static_cast<unsigned char>(*p) <= ' ')
            ++p;
        if (p >= end)
            return false;
        const char* s = p;
        while (p < end && static_cast<unsigned char>(*p) > ' ')
            ++p;
        tok = std::string_view(s, static_cast<std::size_t>(p - s));
        return true;
    }
    bool Expect(const char* word)
    {
        std::string_view t;
        return Next(t) && t == word;
    }
    bool Float(float& f)
    {
        std::string_view t;
        if (!Next(t))
            return false;
        double d = 0.0;
        const char* b = t.data();
        if (!t.empty() && *b == '+')
            ++b;
        auto r = std::from_chars(b, t.data() + t.size(), d);
        if (r.ec != std::errc() || r.ptr != t.data() + t.size() || !std::isfinite(d))
            return false;
        f = static_cast<float>(d);
        return true;
    }
};

MbeConvResType ParseAsciiStl(const char* data, std::size_t size, const ProgressHooks& hooks, FacetSink& mesh)
{
    Tokens tk{data, data + size};
    std::string_view t;
    if (!tk.Next(t) || t != "solid")
        return cnv_FileOpenError;
    // The rest of the first line is the solid's name.
    const char* nl = static_cast<const char*>(std::memchr(tk.p, '\n', static_cast<std::size_t>(tk.end - tk.p)));
    const char* nameEnd = nl ? nl : tk.end;
    std::string name(tk.p, nameEnd);
    while (!name.empty() && static_cast<unsigned char>(name.back()) <= ' ')
        name.pop_back();
    while (!name.empty() && static_cast<unsigned char>(name.front()) <= ' ')
        name.erase(name.begin());
    mesh.Name(name);
    tk.p = nameEnd;
    std::size_t facets = 0;
    while (tk.Next(t)) {
        if (t == "endsolid")
            return facets > 0 ? cnv_Success : cnv_NothingImported;
        if (t != "facet" || !tk.Expect("normal"))
            return cnv_FileOpenError;
        float n[3], v[9];
        for (float& f : n)
            if (!tk.Float(f))
                return cnv_FileOpenError;
        if (!tk.Expect("outer") || !tk.Expect("loop"))
            return cnv_FileOpenError;
        for (int k = 0; k < 3; ++k)
            if (!tk.Expect("vertex") || !tk.Float(v[k * 3]) || !tk.Float(v[k * 3 + 1]) || !tk.Float(v[k * 3 + 2]))
                return cnv_FileOpenError;
        if (!tk.Expect("endloop") || !tk.Expect("endfacet"))
            return cnv_FileOpenError;
        AddFacet(mesh, n, v);
        if ((++facets & 0xFFFF) == 0 && hooks.Cancelled())
            return cnv_Cancelled;
    }
    return cnv_FileOpenError;  // no "endsolid": truncated
}

MbeConvResType ParseBinaryStl(const char* data, std::size_t size, std::uint32_t count, const ProgressHooks& hooks,
                              FacetSink& mesh)
{
    // Refuse before allocating when the header claims more facets than the data holds.
    if (count == 0)
        return cnv_NothingImported;
    if (static_cast<std::uint64_t>(count) * kStlFacet > size - kStlHeader)
        return cnv_FileOpenError;
    mesh.Reserve(count);
    const unsigned char* p = reinterpret_cast<const unsigned char*>(data) + kStlHeader;
    for (std::uint32_t i = 0; i < count; ++i, p += kStlFacet) {
        float f[12];
        for (int k = 0; k < 12; ++k)
            f[k] = ReadFloatLE(p + 4 * k);
        if (!AllFinite(f + 3, 9))
            return cnv_FileOpenError;
        if (!AllFinite(f, 3))
            f[0] = f[1] = f[2] = 0.0f;
        AddFacet(mesh, f, f + 3);
        if ((i & 0xFFFF) == 0xFFFF && hooks.Cancelled())
            return cnv_Cancelled;
    }
    return cnv_Success;
}

bool LooksAscii(const char* data, std::size_t size)
{
    std::size_t i = 0;
    while (i < size && static_cast<unsigned char>(data[i]) <= ' ')
        ++i;
    if (size - i < 5 || std::memcmp(data + i, "solid", 5) != 0)
        return false;
    // Binary files may start with "solid" too: ASCII ones hold "facet" or "endsolid" soon after.
    const std::size_t window = std::min<std::size_t>(size, 1024);
    const std::string_view head(data, window);
    return head.find("facet") != std::string_view::npos || head.find("endsolid") != std::string_view::npos;
}

}  // namespace

void XMeshSink::Reserve(std::size_t facets)
{
    m_mesh.points.reserve(facets * 9);
    m_mesh.normals.reserve(facets * 9);
    m_mesh.triangles.reserve(facets * 3);
}

void XMeshSink::Facet(const float n[3], const float v[9])
{
    const std::uint32_t base = static_cast<std::uint32_t>(m_mesh.points.size() / 3);
    m_mesh.points.insert(m_mesh.points.end(), v, v + 9);
    for (int k = 0; k < 3; ++k)
        m_mesh.normals.insert(m_mesh.normals.end(), n, n + 3);
    m_mesh.triangles.insert(m_mesh.triangles.end(), {base, base + 1, base + 2});
}

XReadResult ReadStl(const std::string* path, const char* data, std::size_t size,
                    const ProgressHooks& hooks, FacetSink& sink)
{
    XReadResult result;
    MappedFile file;
    if (path) {
        if (!file.Open(*path)) {
            result.code = cnv_FileOpenError;
            return result;
        }
        data = file.Data();
        size = file.Size();
    }
    hooks.Stage(pbarId_ReadFile, 1);
    if (!data || size == 0) {
        result.code = cnv_FileOpenError;
        return result;
    }
    MbeConvResType code;
    if (size >= kStlHeader) {
        const unsigned char* c = reinterpret_cast<const unsigned char*>(data) + 80;
        const std::uint32_t count = static_cast<std::uint32_t>(c[0]) | (static_cast<std::uint32_t>(c[1]) << 8) |
                                    (static_cast<std::uint32_t>(c[2]) << 16) | (static_cast<std::uint32_t>(c[3]) << 24);
        const bool exactBinary = static_cast<std::uint64_t>(count) * kStlFacet + kStlHeader == size;
        if (!exactBinary && LooksAscii(data, size))
            code = ParseAsciiStl(data, size, hooks, sink);
        else
            code = ParseBinaryStl(data, size, count, hooks, sink);
    } else {
        code = LooksAscii(data, size) ? ParseAsciiStl(data, size, hooks, sink) : cnv_FileOpenError;
    }
    hooks.Advance(1);
    if (code == cnv_Success && hooks.Cancelled())
        code = cnv_Cancelled;
    result.code = code;
    return result;
}

XReadResult ReadVrml(const std::string* path, const char* data, std::size_t size,
                     const ProgressHooks& hooks, std::vector<XMesh>& out)
{
    EnsureInit();
    XReadResult result;
    out.clear();
    std::string file;
    if (path) {
        if (!ReadWholeFile(*path, file)) {
            result.code = cnv_FileOpenError;
            return result;
        }
        data = file.data();
        size = file.size();
    }
    hooks.Stage(pbarId_ReadFile, 1);
    // VrmlData reads VRML 2.0 only; refuse anything else up front.
    static const char kHeader[] = "#VRML V2.0";
    if (!data || size < sizeof(kHeader) - 1 || std::memcmp(data, kHeader, sizeof(kHeader) - 1) != 0) {
        result.code = cnv_FileOpenError;
        return result;
    }
    try {
        VrmlData_Scene scene;
        std::istringstream in(std::string(data, size));
        scene << in;
        hooks.Advance(1);
        if (scene.Status() != VrmlData_StatusOK) {
            result.code = cnv_FileOpenError;
            return result;
        }
        if (hooks.Cancelled()) {
            result.code = cnv_Cancelled;
            return result;
        }
        hooks.Stage(pbarId_TransferRoots, 1);
        VrmlData_DataMapOfShapeAppearance appearances;
        const TopoDS_Shape shape = scene.GetShape(appearances);
        if (!shape.IsNull()) {
            for (TopExp_Explorer ex(shape, TopAbs_FACE); ex.More(); ex.Next()) {
                const TopoDS_Face& face = TopoDS::Face(ex.Current());
                TopLoc_Location loc;
                const Handle(Poly_Triangulation)& tri = BRep_Tool::Triangulation(face, loc);
                if (tri.IsNull() || tri->NbTriangles() == 0)
                    continue;
                XMesh mesh;
                const gp_Trsf& trsf = loc.Transformation();
                AppendFaceNodes(*tri, trsf, mesh.points);
                if (tri->HasNormals()) {
                    for (int i = 1; i <= tri->NbNodes(); ++i) {
                        gp_Dir d(tri->Normal(i));
                        d.Transform(trsf);
                        mesh.normals.insert(mesh.normals.end(), {float(d.X()), float(d.Y()), float(d.Z())});
                    }
                }
                AppendFaceTriangles(*tri, face.Orientation() == TopAbs_REVERSED, mesh.triangles);
                Handle(VrmlData_Appearance) app;
                if (appearances.Find(face.TShape(), app) && !app.IsNull() && !app->Material().IsNull()) {
                    Standard_Real r, g, b;
                    app->Material()->DiffuseColor().Values(r, g, b, Quantity_TOC_RGB);
                    mesh.color.set = true;
                    mesh.color.rgb = PackColor(r, g, b);
                    mesh.color.alpha = static_cast<float>(1.0 - app->Material()->Transparency());
                }
                if (!mesh.triangles.empty())
                    out.push_back(std::move(mesh));
            }
        }
        hooks.Advance(1);
        result.code = out.empty() ? cnv_NothingImported : cnv_Success;
    } catch (const Standard_Failure& e) {
        Log(2, std::string("VRML read failed: ") + e.GetMessageString());
        out.clear();
        result.code = cnv_Error;
    } catch (const std::exception& e) {
        Log(2, std::string("VRML read failed: ") + e.what());
        out.clear();
        result.code = cnv_Error;
    }
    return result;
}

}  // namespace zyn::detail
