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
    std::uint32_t rgb = 0; // red + 256*green + 65536*blue
    float alpha = 1.0f;
};

struct XSubColor {
    TopoDS_Shape sub; // a face or a solid of the part's shape
    XColor color;
};

struct XComponent {
    int node = -1; // index into XDoc::nodes
    gp_Trsf trsf;
    std::string name;
    XColor color;
    bool visible = true;
};

// A triangle set without topology (STL, VRML, or a mesh item to export).
struct XMesh {
    std::vector<float> points;  // xyz
    std::vector<float> normals; // xyz per point; may be empty
    std::vector<std::uint32_t> triangles;
    XColor color;
    std::string name;
};

struct XNode {
    bool assembly = false;
    std::string name; // label name (part or assembly)
    std::string id;   // part number or label entry
    XColor color;
    bool visible = true;
    double density = -1.0; // < 0: none
    TopoDS_Shape shape;    // part geometry
    std::vector<XSubColor> subColors;
    std::vector<XComponent> components; // assembly children
    std::vector<XMesh> meshes;          // part given as triangles only (export of mesh items)
};

struct XDoc {
    std::vector<XNode> nodes;
    std::vector<XComponent> roots;
};

// What a reader made of its input: cnv_Success, cnv_FileOpenError (unreadable),
// cnv_Cancelled, cnv_NothingImported or cnv_Error.
struct XReadResult {
    MbeConvResType code = cnv_Error;
    int skipped = 0;                       // entities that could not be transferred
    std::string message;                   // why it failed, or what was left out
    std::vector<std::string> missingFiles; // referenced files that could not be read
};

// STEP or IGES (mxf_STEP, mxf_IGES) through XCAF. Exactly one of `path` and `data` is given.
XReadResult ReadXcaf(MbeModelExchangeFormat format, const std::string* path, const char* data, std::size_t size,
                     const ProgressHooks& hooks, XDoc& out);

// Receives STL facets as they are parsed: three vertices each, with the facet's unit normal.
class FacetSink
{
public:
    virtual ~FacetSink() = default;
    // A solid begins; its facets follow. ASCII files name theirs (each "solid" line); a binary
    // file holds one, unnamed.
    virtual void BeginSolid(const std::string& name) = 0;
    // Room for `facets` facets in the current solid in all; grown in bounded steps as facets
    // arrive, never from a count the file merely claims.
    virtual void Reserve(std::size_t facets) = 0;
    virtual void Facet(const float normal[3], const float vertices[9]) = 0;
};

// STL (binary or ASCII, every solid of an ASCII file). On failure the sink may have received
// some facets: discard them. A file that would need more than the import memory limit fails
// with cnv_Error before its facets are stored.
XReadResult ReadStl(const std::string* path, const char* data, std::size_t size, const ProgressHooks& hooks,
                    FacetSink& sink);

// Writes the tree as STEP, IGES, STL or VRML: cnv_Success, cnv_Cancelled or cnv_Error. `sag`
// meshes shapes for the triangle formats.
MbeConvResType WriteExchange(MbeModelExchangeFormat format, const XDoc& doc, const std::string& path, double sag,
                             const ProgressHooks& hooks);

// Whole-file helpers.
bool ReadWholeFile(const std::string& path, std::string& out);

} // namespace zyn::detail
