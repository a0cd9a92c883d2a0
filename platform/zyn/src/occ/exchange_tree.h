// A neutral tree between OCCT documents and the item model (private).
#pragma once

#include "occ/occ_common.h"

#include <TopoDS_Shape.hxx>
#include <gp_Trsf.hxx>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zyn::detail {

struct XColor {
    bool set = false;
    std::uint32_t rgb = 0;  // red + 256*green + 65536*blue
    float alpha = 1.0f;
};

struct XSubColor {
    TopoDS_Shape sub;  // a face or a solid of the part's shape
    XColor color;
};

struct XComponent {
    int node = -1;          // index into XDoc::nodes
    gp_Trsf trsf;
    std::string name;
    XColor color;
    bool visible = true;
};

// A triangle set without topology (STL, VRML, or a mesh item to export).
struct XMesh {
    std::vector<float> points;           // xyz
    std::vector<float> normals;          // xyz per point; may be empty
    std::vector<std::uint32_t> triangles;
    XColor color;
    std::string name;
};

struct XNode {
    bool assembly = false;
    std::string name;      // label name (part or assembly)
    std::string id;        // part number or label entry
    XColor color;
    bool visible = true;
    double density = -1.0;  // < 0: none
    TopoDS_Shape shape;     // part geometry
    std::vector<XSubColor> subColors;
    std::vector<XComponent> components;  // assembly children
    std::vector<XMesh> meshes;           // part given as triangles only (export of mesh items)
};

struct XDoc {
    std::vector<XNode> nodes;
    std::vector<XComponent> roots;
};

// What a reader made of its input: cnv_Success, cnv_FileOpenError (unreadable),
// cnv_Cancelled, cnv_NothingImported or cnv_Error.
struct XReadResult {
    MbeConvResType code = cnv_Error;
    int skipped = 0;  // entities that could not be transferred
};

// STEP or IGES (mxf_STEP, mxf_IGES) through XCAF. Exactly one of `path` and `data` is given.
XReadResult ReadXcaf(MbeModelExchangeFormat format, const std::string* path, const char* data, std::size_t size,
                     const ProgressHooks& hooks, XDoc& out);

// Receives STL facets as they are parsed: three vertices each, with the facet's unit normal.
class FacetSink {
public:
    virtual ~FacetSink() = default;
    virtual void Reserve(std::size_t facets) = 0;
    virtual void Facet(const float normal[3], const float vertices[9]) = 0;
    virtual void Name(const std::string& name) = 0;
};

// Collects facets into a triangle set (three points per facet, facet normals).
class XMeshSink : public FacetSink {
public:
    explicit XMeshSink(XMesh& mesh) : m_mesh(mesh) {}
    void Reserve(std::size_t facets) override;
    void Facet(const float normal[3], const float vertices[9]) override;
    void Name(const std::string& name) override { m_mesh.name = name; }

private:
    XMesh& m_mesh;
};

// STL (binary or ASCII). On failure the sink may have received some facets: discard them.
XReadResult ReadStl(const std::string* path, const char* data, std::size_t size,
                    const ProgressHooks& hooks, FacetSink& sink);
// VRML 2.0 into triangle sets.
XReadResult ReadVrml(const std::string* path, const char* data, std::size_t size,
                     const ProgressHooks& hooks, std::vector<XMesh>& out);

// Writes the tree as STEP, IGES, STL or VRML: cnv_Success, cnv_Cancelled or cnv_Error. `sag`
// meshes shapes for the triangle formats.
MbeConvResType WriteExchange(MbeModelExchangeFormat format, const XDoc& doc, const std::string& path, double sag,
                             const ProgressHooks& hooks);

// Whole-file helpers.
bool ReadWholeFile(const std::string& path, std::string& out);

}  // namespace zyn::detail
