// Face sets to triangles: polygons ear-clipped in their plane, normals from the file or
// smoothed within the crease angle, triangles grouped by colour.
#include "vrml/vrml_mesh.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

namespace zyn::detail {

namespace {

const double kPi = 3.14159265358979323846;
// Each distinct triangle colour becomes a mesh group, so this bounds the number of groups a face
// set can produce.
const std::size_t kMaxColourGroups = 256;
const int kRoundSegments = 32; // primitives: segments around a full circle

VrmlVec Sub(const VrmlVec& a, const VrmlVec& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
VrmlVec Add(const VrmlVec& a, const VrmlVec& b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
VrmlVec Scale(const VrmlVec& a, double s)
{
    return {a.x * s, a.y * s, a.z * s};
}
double Dot(const VrmlVec& a, const VrmlVec& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
VrmlVec Cross(const VrmlVec& a, const VrmlVec& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double Length(const VrmlVec& a)
{
    return std::sqrt(Dot(a, a));
}

bool Finite(const VrmlVec& a)
{
    return std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(a.z);
}

// Unit vector, or zero when the input has no direction.
VrmlVec Unit(const VrmlVec& a)
{
    // The negated comparison below also catches NaN, which fails every ordering test.
    const double l = Length(a);
    if (!(l > 0.0) || !std::isfinite(l))
        return {};
    return Scale(a, 1.0 / l);
}

// Newell's normal: the area vector of the polygon's best-fit plane.
VrmlVec Newell(const std::vector<VrmlVec>& p)
{
    VrmlVec n;
    const std::size_t count = p.size();
    // Each edge adds its share of the area projected on the three coordinate planes, so concave
    // and slightly warped polygons work too. The length is twice the area: the unit square (0,0),
    // (1,0), (1,1), (0,1) gives (0,0,2), pointing to the side from which it runs
    // counter-clockwise.
    for (std::size_t i = 0; i < count; ++i) {
        const VrmlVec& a = p[i];
        const VrmlVec& b = p[(i + 1) % count];
        n.x += (a.y - b.y) * (a.z + b.z);
        n.y += (a.z - b.z) * (a.x + b.x);
        n.z += (a.x - b.x) * (a.y + b.y);
    }
    return n;
}

struct P2 {
    double u = 0.0, v = 0.0;
};

double Cross2(const P2& o, const P2& a, const P2& b)
{
    // Twice the signed area of triangle o, a, b: positive for a left turn at a. For (0,0), (1,0),
    // (0,1) it is 1, and swapping a and b gives -1.
    return (a.u - o.u) * (b.v - o.v) - (a.v - o.v) * (b.u - o.u);
}

bool Same(const P2& a, const P2& b)
{
    return a.u == b.u && a.v == b.v;
}

// Inside or on the border of the counter-clockwise triangle abc.
bool InTriangle(const P2& p, const P2& a, const P2& b, const P2& c, double eps)
{
    return Cross2(a, b, p) >= -eps && Cross2(b, c, p) >= -eps && Cross2(c, a, p) >= -eps;
}

std::uint32_t Channel(double c)
{
    // Written as a negation so that NaN becomes 0 as well and never reaches lround.
    if (!(c > 0.0))
        return 0;
    if (c >= 1.0)
        return 255;
    return static_cast<std::uint32_t>(std::lround(c * 255.0));
}

std::uint32_t Pack(double r, double g, double b)
{
    // Red sits in the low byte: (1, 0.5, 0) gives channels 255, 128, 0 and the value 0x80FF.
    return Channel(r) | (Channel(g) << 8) | (Channel(b) << 16);
}

// An index given as a number: false when it is not a whole number in [0, count).
bool Index(double v, std::size_t count, std::size_t& out)
{
    // The range is checked while the value is still a double, because converting a negative, huge
    // or NaN value to an integer is undefined. Callers use -1 for "no index" and rely on it
    // failing here.
    if (!(v >= 0.0) || v >= double(count) || v != std::floor(v))
        return false;
    out = static_cast<std::size_t>(v);
    return true;
}

std::vector<VrmlVec> Triples(const std::vector<double>* numbers)
{
    std::vector<VrmlVec> out;
    if (!numbers)
        return out;
    out.reserve(numbers->size() / 3);
    // An incomplete triple at the end is dropped, so 7 numbers give 2 vectors. Writing the test as
    // i + 2 < size avoids the unsigned wrap that size - 2 would have on a short list.
    for (std::size_t i = 0; i + 2 < numbers->size(); i += 3)
        out.push_back({(*numbers)[i], (*numbers)[i + 1], (*numbers)[i + 2]});
    return out;
}

// Numbers of the field `field` of the node in SFNode field `child`, when that node has the type.
const std::vector<double>* ChildNumbers(const VrmlNode& node, const char* child, const char* type,
                                        const char* field)
{
    const VrmlNode* c = VrmlChild(node, child);
    if (!c || c->m_type != type)
        return nullptr;
    return VrmlNumbers(*c, field);
}

struct VertexKey {
    std::uint32_t m_coord;
    float m_normal[3];
    bool operator==(const VertexKey& o) const
    {
        // Normals are compared by their bytes, which matches the hash below: equal keys are sure
        // to hash alike. It also means 0.0 and -0.0 make separate points.
        return m_coord == o.m_coord && std::memcmp(m_normal, o.m_normal, sizeof(m_normal)) == 0;
    }
};

struct VertexKeyHash {
    std::size_t operator()(const VertexKey& k) const
    {
        // Hashes exactly the fields that operator== compares; a field added to one has to be added
        // to the other.
        std::uint32_t n[3];
        std::memcpy(n, k.m_normal, sizeof(n));
        std::size_t h = k.m_coord * 0x9E3779B97F4A7C15ull;
        for (std::uint32_t x : n)
            h = (h ^ x) * 0x100000001B3ull;
        return h ^ (h >> 29);
    }
};

// Collects triangles by colour and shares the points that agree in coordinate and normal.
class GroupBuilder
{
public:
    // `expected`: about how many points the first group will have.
    explicit GroupBuilder(VrmlLocalMesh& out, std::size_t expected = 0) : m_out(out), m_expected(expected) {}

    // colour < 0: no colour of its own.
    std::size_t Group(std::int64_t colour)
    {
        // The returned number indexes both m_out.m_groups and m_maps, so the two grow together and
        // the mesh must have no groups when the builder starts.
        auto it = m_groupOf.find(colour);
        if (it != m_groupOf.end())
            return it->second;
        VrmlMeshGroup g;
        g.m_hasColour = colour >= 0;
        g.m_rgb = colour >= 0 ? static_cast<std::uint32_t>(colour) : 0;
        m_out.m_groups.push_back(std::move(g));
        m_maps.emplace_back();
        // Only the first group gets the reservation, since a mesh without its own colours puts
        // everything there.
        if (m_maps.size() == 1 && m_expected > 0)
            m_maps.back().reserve(m_expected);
        m_groupOf[colour] = m_out.m_groups.size() - 1;
        return m_out.m_groups.size() - 1;
    }

    std::uint32_t Vertex(std::size_t group, std::uint32_t coord, const VrmlVec& p, const VrmlVec& n)
    {
        // Position isn't part of the key, so a given coord has to come with the same p each time.
        // Normals are narrowed to float first, which lets corners whose normals differ only beyond
        // float precision share one point.
        VertexKey key{coord, {float(n.x), float(n.y), float(n.z)}};
        auto& map = m_maps[group];
        auto it = map.find(key);
        if (it != map.end())
            return it->second;
        VrmlMeshGroup& g = m_out.m_groups[group];
        const std::uint32_t index = static_cast<std::uint32_t>(g.m_points.size() / 3);
        g.m_points.insert(g.m_points.end(), {float(p.x), float(p.y), float(p.z)});
        g.m_normals.insert(g.m_normals.end(), {key.m_normal[0], key.m_normal[1], key.m_normal[2]});
        map.emplace(key, index);
        return index;
    }

    void Triangle(std::size_t group, std::uint32_t a, std::uint32_t b, std::uint32_t c)
    {
        m_out.m_groups[group].m_triangles.insert(m_out.m_groups[group].m_triangles.end(), {a, b, c});
        ++m_out.m_triangles;
    }

private:
    // The builder writes straight into the caller's mesh, which must outlive it.
    VrmlLocalMesh& m_out;
    std::size_t m_expected;
    std::unordered_map<std::int64_t, std::size_t> m_groupOf;
    // One lookup per group, because point indices count from 0 within each group and can't be
    // shared between groups.
    std::vector<std::unordered_map<VertexKey, std::uint32_t, VertexKeyHash>> m_maps;
};

// Merges similar colours until at most kMaxColourGroups remain.
bool LimitColours(std::vector<std::int64_t>& colours)
{
    // Works on the distinct values to find a coarseness that fits, then applies it to the full
    // list. Uncoloured triangles carry -1, which counts as one entry and passes through unchanged.
    // Returns true when colours were altered.
    std::vector<std::int64_t> distinct(colours);
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    if (distinct.size() <= kMaxColourGroups)
        return false;
    for (int bits = 7; bits >= 1; --bits) {
        // Keeps the top bits of each channel and sets the next one, which puts the result in the
        // middle of its step. With 4 bits the mask is 0xF0 and half is 8, so 0x37 becomes 0x38.
        const std::uint32_t mask = (0xFFu >> (8 - bits)) << (8 - bits);
        const std::uint32_t half = 1u << (7 - bits);
        auto quantise = [&](std::int64_t c) -> std::int64_t {
            if (c < 0)
                return c;
            std::uint32_t out = 0;
            for (int k = 0; k < 3; ++k) {
                const std::uint32_t ch = (static_cast<std::uint32_t>(c) >> (8 * k)) & 0xFF;
                out |= std::min<std::uint32_t>((ch & mask) | half, 255u) << (8 * k);
            }
            return out;
        };
        std::vector<std::int64_t> q;
        q.reserve(distinct.size());
        for (std::int64_t c : distinct)
            q.push_back(quantise(c));
        std::sort(q.begin(), q.end());
        q.erase(std::unique(q.begin(), q.end()), q.end());
        // With 2 bits per channel at most 64 colours plus -1 remain, so the limit is met by then
        // at the latest.
        if (q.size() <= kMaxColourGroups || bits == 1) {
            for (std::int64_t& c : colours)
                c = quantise(c);
            return true;
        }
    }
    return true;
}

// ---- IndexedFaceSet ----

class FaceSet
{
public:
    // Holds references to the node, the shared work budgets and the output, so all three must
    // outlive the object.
    FaceSet(const VrmlNode& node, VrmlMeshWork& work, VrmlLocalMesh& out) : m_node(node), m_work(work), m_out(out)
    {
    }

    void Build()
    {
        // The steps build on each other: Faces fills the corner and face tables, Normals and
        // Colours attach data to them, and Emit reads everything. If coordinates or indices are
        // absent, the output stays untouched.
        const std::vector<double>* points = ChildNumbers(m_node, "coord", "Coordinate", "point");
        const std::vector<double>* index = VrmlNumbers(m_node, "coordIndex");
        if (!points || !index)
            return;
        m_points = Triples(points);
        m_index = index;
        m_ccw = VrmlBool(m_node, "ccw", true);
        Faces();
        // m_faceStart holds the leading 0 from the start, so a size of 1 means no face was kept.
        if (m_faceStart.size() <= 1)
            return;
        Normals();
        Colours();
        Emit();
    }

private:
    // Splits coordIndex into polygons and triangulates each.
    void Faces()
    {
        // Kept faces and the file's faces are numbered separately. For 0 1 2 -1 3 3 4 -1 5 6 7 the
        // middle face shrinks to two corners and is dropped, leaving m_faceStart = {0, 3, 6},
        // m_faceNumber = {0, 2} and m_cornerPos = {0, 1, 2, 8, 9, 10}.
        const std::vector<double>& idx = *m_index;
        std::vector<VrmlVec> polygon;
        std::vector<std::uint32_t> local;
        std::size_t face = 0; // faces as counted by the file, for per-face colours and normals
        std::size_t k = 0;
        m_faceStart.push_back(0);
        while (k < idx.size()) {
            const std::size_t begin = k;
            // Any negative value ends a face, and so does the end of the list, which covers a last
            // face without a terminator.
            while (k < idx.size() && idx[k] >= 0.0)
                ++k;
            const std::size_t end = k;
            if (k < idx.size())
                ++k; // the -1
            // Corners with repeated neighbours dropped.
            const std::size_t first = m_cornerPos.size();
            bool bad = false;
            for (std::size_t c = begin; c < end; ++c) {
                std::size_t coord;
                // One unusable index or non-finite coordinate condemns the whole face, as leaving
                // out just that corner would change its shape.
                if (!Index(idx[c], m_points.size(), coord) || !Finite(m_points[coord])) {
                    bad = true;
                    break;
                }
                // m_cornerPos keeps the original position even when neighbours are skipped,
                // because normalIndex and colorIndex run parallel to coordIndex.
                if (m_cornerPos.size() > first && m_cornerCoord.back() == coord)
                    continue;
                m_cornerPos.push_back(c);
                m_cornerCoord.push_back(static_cast<std::uint32_t>(coord));
            }
            // Some faces repeat their first corner at the end: 4 5 6 4 becomes 4 5 6. The polygon
            // is closed implicitly, so the repeat would add an edge of zero length.
            while (!bad && m_cornerPos.size() > first + 1 && m_cornerCoord.back() == m_cornerCoord[first]) {
                m_cornerPos.pop_back();
                m_cornerCoord.pop_back();
            }
            const std::size_t count = m_cornerPos.size() - first;
            // The corners already pushed are rolled back so the tables hold kept faces only. Only
            // invalid data counts as a bad face, while a face that is merely too small is dropped
            // quietly.
            if (bad || count < 3) {
                m_out.m_badFaces += bad ? 1 : 0;
                m_cornerPos.resize(first);
                m_cornerCoord.resize(first);
                // A dropped face still uses up its number, otherwise later faces would pick up the
                // wrong per-face colour or normal. An empty run, as between two terminators, takes
                // no number.
                if (end > begin)
                    ++face;
                continue;
            }
            polygon.clear();
            for (std::size_t c = first; c < m_cornerPos.size(); ++c)
                polygon.push_back(m_points[m_cornerCoord[c]]);
            local.clear();
            switch (VrmlTriangulate(polygon, local, m_work.m_earClipBudget)) {
            case VrmlTriangulation::kExact:
                break;
            case VrmlTriangulation::kCornerCuts:
                m_out.m_cornerCuts = true;
                break;
            case VrmlTriangulation::kWorkLimit:
                m_out.m_roughTriangulation = true;
                break;
            }
            // The triangulator numbers corners within the polygon; adding first makes them indices
            // into the corner tables.
            for (std::uint32_t t : local)
                m_triangles.push_back(static_cast<std::uint32_t>(first + t));
            for (std::size_t t = 0; t < local.size(); t += 3)
                m_triangleFace.push_back(static_cast<std::uint32_t>(m_faceStart.size() - 1));
            // A face without triangles has no direction to lend its neighbours' normals.
            VrmlVec n = local.empty() ? VrmlVec() : Unit(Newell(polygon));
            // For clockwise faces the normal is turned here, but the triangles keep the polygon's
            // winding until Emit swaps them.
            if (!m_ccw)
                n = Scale(n, -1.0);
            m_faceNormal.push_back(n);
            m_faceNumber.push_back(face);
            m_faceStart.push_back(m_cornerPos.size());
            ++face;
        }
    }

    // A normal per corner: from the file where it gives a usable one, else computed.
    void Normals()
    {
        // Works in two passes: take what the file gives, then compute the rest. An index out of
        // range or a zero vector leaves a corner unmarked in given, so a partly broken normal list
        // still yields a full set.
        const std::size_t corners = m_cornerPos.size();
        m_cornerNormal.assign(corners, VrmlVec());
        std::vector<bool> given(corners, false);
        const std::vector<VrmlVec> normals = Triples(ChildNumbers(m_node, "normal", "Normal", "vector"));
        if (!normals.empty()) {
            const std::vector<double>* normalIndex = VrmlNumbers(m_node, "normalIndex");
            if (normalIndex && normalIndex->empty())
                normalIndex = nullptr;
            const bool perVertex = VrmlBool(m_node, "normalPerVertex", true);
            for (std::size_t f = 0; f + 1 < m_faceStart.size(); ++f) {
                for (std::size_t c = m_faceStart[f]; c < m_faceStart[f + 1]; ++c) {
                    double v;
                    // Per vertex, the lookup goes by the corner's place in coordIndex, or by the
                    // coordinate number if there is no normalIndex. Per face, it goes by the
                    // file's face number rather than the kept one.
                    if (perVertex)
                        v = normalIndex ? At(*normalIndex, m_cornerPos[c]) : double(m_cornerCoord[c]);
                    else
                        v = normalIndex ? At(*normalIndex, m_faceNumber[f]) : double(m_faceNumber[f]);
                    std::size_t i;
                    if (Index(v, normals.size(), i)) {
                        const VrmlVec n = Unit(normals[i]);
                        if (Length(n) > 0.0) {
                            m_cornerNormal[c] = n;
                            given[c] = true;
                        }
                    }
                }
            }
        }
        const double crease = VrmlNumber(m_node, "creaseAngle", 0.0);
        // With an angle this small only coplanar faces could blend, so the adjacency tables are
        // not built and each corner takes its face normal.
        const bool smooth = crease > 1e-6;
        std::vector<std::uint32_t> adjStart, adj;
        if (smooth)
            Adjacency(adjStart, adj);
        // An angle of pi or more must accept every neighbour, so the limit goes below the lowest
        // possible cosine. The small subtraction keeps faces that meet at exactly the crease angle
        // from being lost to rounding.
        const double cosCrease = crease >= kPi ? -2.0 : std::cos(crease) - 1e-9;
        for (std::size_t f = 0; f + 1 < m_faceStart.size(); ++f) {
            const VrmlVec& nf = m_faceNormal[f];
            for (std::size_t c = m_faceStart[f]; c < m_faceStart[f + 1]; ++c) {
                if (given[c])
                    continue;
                if (!smooth || Length(nf) == 0.0) {
                    m_cornerNormal[c] = nf;
                    continue;
                }
                const std::uint32_t v = m_cornerCoord[c];
                const std::size_t degree = adjStart[v + 1] - adjStart[v];
                // A corner costs as many steps as there are faces around its coordinate, so a fan
                // of n faces around one point costs about n squared. Once the budget can't cover a
                // corner, it gets the flat face normal, while cheaper corners may still be
                // smoothed.
                if (degree > m_work.m_smoothBudget) {
                    m_cornerNormal[c] = nf;
                    continue;
                }
                m_work.m_smoothBudget -= degree;
                VrmlVec sum;
                for (std::size_t a = adjStart[v]; a < adjStart[v + 1]; ++a) {
                    const VrmlVec& ng = m_faceNormal[adj[a]];
                    // Faces are compared with this corner's own face, so one coordinate can get
                    // different normals on either side of an edge. Two faces at a right angle have
                    // dot product 0: a crease of 1.0 (cosine 0.54) keeps them apart, and 1.6
                    // (cosine -0.03) blends them.
                    if (Dot(nf, ng) >= cosCrease)
                        sum = Add(sum, ng);
                }
                const VrmlVec n = Unit(sum);
                // Normals that cancel out give a zero sum; the face's own normal then stands in.
                m_cornerNormal[c] = Length(n) > 0.0 ? n : nf;
            }
        }
    }

    // Gives -1 past the end, which Index rejects, so a list that is too short reads as "not
    // given".
    static double At(const std::vector<double>& v, std::size_t i) { return i < v.size() ? v[i] : -1.0; }

    // Faces around each coordinate, each face once.
    void Adjacency(std::vector<std::uint32_t>& start, std::vector<std::uint32_t>& adj) const
    {
        // Builds one flat list instead of a vector per coordinate: count, prefix sum, then fill.
        // The faces of coordinate v are adj[start[v]] up to adj[start[v + 1]]; if coordinate 0 is
        // in two faces and coordinate 1 in one, start is {0, 2, 3}.
        start.assign(m_points.size() + 1, 0);
        // Remembers the last face seen at each coordinate, so a face that touches a coordinate
        // twice is entered once and doesn't weigh double in the smoothing.
        std::vector<std::uint32_t> last(m_points.size(), std::uint32_t(-1));
        for (std::size_t f = 0; f + 1 < m_faceStart.size(); ++f)
            for (std::size_t c = m_faceStart[f]; c < m_faceStart[f + 1]; ++c)
                if (last[m_cornerCoord[c]] != f) {
                    last[m_cornerCoord[c]] = static_cast<std::uint32_t>(f);
                    ++start[m_cornerCoord[c] + 1];
                }
        for (std::size_t i = 1; i < start.size(); ++i)
            start[i] += start[i - 1];
        adj.assign(start.back(), 0);
        // A moving write position per coordinate; start itself has to stay as it is for the
        // readers.
        std::vector<std::uint32_t> fill(start.begin(), start.end() - 1);
        // The marks from the counting pass must be cleared, or the second pass would skip faces it
        // has yet to store.
        std::fill(last.begin(), last.end(), std::uint32_t(-1));
        for (std::size_t f = 0; f + 1 < m_faceStart.size(); ++f)
            for (std::size_t c = m_faceStart[f]; c < m_faceStart[f + 1]; ++c)
                if (last[m_cornerCoord[c]] != f) {
                    last[m_cornerCoord[c]] = static_cast<std::uint32_t>(f);
                    adj[fill[m_cornerCoord[c]]++] = static_cast<std::uint32_t>(f);
                }
    }

    // A colour per triangle (-1: none), from a Color node per face or per vertex.
    void Colours()
    {
        const std::size_t triangles = m_triangles.size() / 3;
        m_triangleColour.assign(triangles, -1);
        const std::vector<VrmlVec> colours = Triples(ChildNumbers(m_node, "color", "Color", "color"));
        if (colours.empty())
            return;
        const std::vector<double>* colourIndex = VrmlNumbers(m_node, "colorIndex");
        if (colourIndex && colourIndex->empty())
            colourIndex = nullptr;
        if (!VrmlBool(m_node, "colorPerVertex", true)) {
            for (std::size_t t = 0; t < triangles; ++t) {
                // Goes from the triangle to its kept face and on to the number in the file, which
                // is what the colour list is ordered by.
                const std::size_t face = m_faceNumber[m_triangleFace[t]];
                std::size_t i;
                if (Index(colourIndex ? At(*colourIndex, face) : double(face), colours.size(), i))
                    m_triangleColour[t] = Pack(colours[i].x, colours[i].y, colours[i].z);
            }
        } else {
            for (std::size_t t = 0; t < triangles; ++t) {
                VrmlVec sum;
                int n = 0;
                // Groups carry a single colour, so vertex colours are averaged over the corners
                // that have a valid one. With (1,0,0), (0,0,1) and one invalid index the result is
                // (0.5, 0, 0.5), packed as 128, 0, 128.
                for (int k = 0; k < 3; ++k) {
                    const std::uint32_t c = m_triangles[3 * t + k];
                    const double v = colourIndex ? At(*colourIndex, m_cornerPos[c]) : double(m_cornerCoord[c]);
                    std::size_t i;
                    if (Index(v, colours.size(), i)) {
                        sum = Add(sum, colours[i]);
                        ++n;
                    }
                }
                if (n > 0)
                    m_triangleColour[t] = Pack(sum.x / n, sum.y / n, sum.z / n);
            }
        }
        // Has to run after all triangles have their colour and before Emit, which opens a group
        // for each value it meets.
        if (LimitColours(m_triangleColour))
            m_out.m_coloursMerged = true;
    }

    void Emit()
    {
        // The estimate allows two normals per coordinate but no more points than there are
        // corners; it only affects reservation, not the result.
        GroupBuilder builder(m_out, std::min(m_cornerPos.size(), m_points.size() * 2));
        const std::size_t triangles = m_triangles.size() / 3;
        for (std::size_t t = 0; t < triangles; ++t) {
            const std::size_t g = builder.Group(m_triangleColour[t]);
            std::uint32_t v[3];
            for (int k = 0; k < 3; ++k) {
                const std::uint32_t c = m_triangles[3 * t + k];
                v[k] = builder.Vertex(g, m_cornerCoord[c], m_points[m_cornerCoord[c]], m_cornerNormal[c]);
            }
            // Swapping two corners makes clockwise faces run counter-clockwise seen from the
            // front, in agreement with the normals that Faces turned round.
            if (m_ccw)
                builder.Triangle(g, v[0], v[1], v[2]);
            else
                builder.Triangle(g, v[0], v[2], v[1]);
        }
    }

    const VrmlNode& m_node;
    VrmlMeshWork& m_work;
    VrmlLocalMesh& m_out;
    std::vector<VrmlVec> m_points;
    // Points into the node's own field data; Build sets it before Faces runs.
    const std::vector<double>* m_index = nullptr;
    bool m_ccw = true;
    // Corners of the kept faces, face by face.
    std::vector<std::size_t> m_cornerPos;     // position in coordIndex
    std::vector<std::uint32_t> m_cornerCoord; // coordinate index
    // Parallel to m_cornerPos and m_cornerCoord, and filled by Normals.
    std::vector<VrmlVec> m_cornerNormal;
    std::vector<std::size_t> m_faceStart;      // first corner of each kept face, and the end
    std::vector<std::size_t> m_faceNumber;     // the face's number in the file
    // Zero for a face that yielded no triangles.
    std::vector<VrmlVec> m_faceNormal;         // unit, towards the front side
    std::vector<std::uint32_t> m_triangles;    // corners, three per triangle, in polygon winding
    std::vector<std::uint32_t> m_triangleFace; // kept face of each triangle
    std::vector<std::int64_t> m_triangleColour;
};

// ---- lines and points ----

void BuildLineSet(const VrmlNode& node, VrmlLocalMesh& out)
{
    const std::vector<VrmlVec> points = Triples(ChildNumbers(node, "coord", "Coordinate", "point"));
    const std::vector<double>* index = VrmlNumbers(node, "coordIndex");
    if (points.empty() || !index)
        return;
    const std::vector<VrmlVec> colours = Triples(ChildNumbers(node, "color", "Color", "color"));
    const std::vector<double>* colourIndex = VrmlNumbers(node, "colorIndex");
    if (colourIndex && colourIndex->empty())
        colourIndex = nullptr;
    const bool perVertex = VrmlBool(node, "colorPerVertex", true);
    // As in the face set, a missing entry reads as -1 and so gives no colour.
    auto at = [](const std::vector<double>& v, std::size_t i) { return i < v.size() ? v[i] : -1.0; };
    std::size_t line = 0;
    std::size_t k = 0;
    while (k < index->size()) {
        const std::size_t begin = k;
        while (k < index->size() && (*index)[k] >= 0.0)
            ++k;
        const std::size_t end = k;
        if (k < index->size())
            ++k;
        if (end == begin)
            continue;
        VrmlPolyline polyline;
        bool bad = false;
        // Stops at the first unusable point. The colour step and the line count below still run,
        // so the numbering of later polylines holds.
        for (std::size_t c = begin; c < end && !bad; ++c) {
            std::size_t i;
            bad = !Index((*index)[c], points.size(), i) || !Finite(points[i]);
            if (!bad)
                polyline.m_points.insert(polyline.m_points.end(), {points[i].x, points[i].y, points[i].z});
        }
        if (!colours.empty()) {
            // A colour per polyline, or the colour of its first vertex.
            const double v = perVertex ? (colourIndex ? at(*colourIndex, begin) : (*index)[begin])
                                       : (colourIndex ? at(*colourIndex, line) : double(line));
            std::size_t i;
            if (Index(v, colours.size(), i))
                polyline.m_colour = Pack(colours[i].x, colours[i].y, colours[i].z);
        }
        ++line;
        if (bad) {
            ++out.m_badFaces;
            continue;
        }
        // Six numbers are two points, the least that makes a line.
        if (polyline.m_points.size() >= 6)
            out.m_polylines.push_back(std::move(polyline));
    }
}

void BuildPointSet(const VrmlNode& node, VrmlLocalMesh& out)
{
    // Points go out as a flat x, y, z list; non-finite ones are skipped without being counted as
    // bad.
    for (const VrmlVec& p : Triples(ChildNumbers(node, "coord", "Coordinate", "point")))
        if (Finite(p))
            out.m_apexes.insert(out.m_apexes.end(), {p.x, p.y, p.z});
}

// ---- primitives ----

class Primitive
{
public:
    explicit Primitive(VrmlLocalMesh& out) : m_builder(out), m_group(m_builder.Group(-1)) {}

    // Each call takes a fresh coordinate number, so the builder never merges points of a
    // primitive, even those at the same place.
    std::uint32_t Point(const VrmlVec& p, const VrmlVec& n) { return m_builder.Vertex(m_group, m_next++, p, n); }
    void Triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c) { m_builder.Triangle(m_group, a, b, c); }
    void Quad(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d)
    {
        // Splits along the diagonal from a to c, so the corners must be passed in order around the
        // quad.
        Triangle(a, b, c);
        Triangle(a, c, d);
    }

    // A flat disc at height y facing +Y (up) or -Y.
    void Disc(double radius, double y, bool up)
    {
        const VrmlVec n{0.0, up ? 1.0 : -1.0, 0.0};
        const std::uint32_t centre = Point({0.0, y, 0.0}, n);
        std::uint32_t ring[kRoundSegments];
        for (int i = 0; i < kRoundSegments; ++i) {
            const double a = 2.0 * kPi * i / kRoundSegments;
            // The angle starts at +Z and turns towards +X, which is counter-clockwise seen from
            // +Y. That is why the downward disc swaps a and b below.
            ring[i] = Point({radius * std::sin(a), y, radius * std::cos(a)}, n);
        }
        for (int i = 0; i < kRoundSegments; ++i) {
            const std::uint32_t a = ring[i], b = ring[(i + 1) % kRoundSegments];
            if (up)
                Triangle(centre, a, b);
            else
                Triangle(centre, b, a);
        }
    }

private:
    // Must be declared before m_group, whose initialiser already calls the builder; members are
    // initialised in declaration order.
    GroupBuilder m_builder;
    std::size_t m_group;
    std::uint32_t m_next = 0;
};

VrmlVec Vec3(const VrmlNode& node, const char* field, const VrmlVec& fallback)
{
    const std::vector<double>* v = VrmlNumbers(node, field);
    // Anything other than exactly three numbers falls back as a whole.
    if (!v || v->size() != 3)
        return fallback;
    return {(*v)[0], (*v)[1], (*v)[2]};
}

// A positive finite size, or the default.
double Size(double v, double fallback)
{
    return (v > 0.0 && std::isfinite(v)) ? v : fallback;
}

void BuildBox(const VrmlNode& node, VrmlLocalMesh& out)
{
    const VrmlVec s = Vec3(node, "size", {2.0, 2.0, 2.0});
    // Each side is checked by itself: a size of (-1, 2, 4) gives half sizes 1, 1 and 2.
    const double hx = Size(s.x, 2.0) / 2.0, hy = Size(s.y, 2.0) / 2.0, hz = Size(s.z, 2.0) / 2.0;
    Primitive p(out);
    // Each face: normal, then corners counter-clockwise seen from outside.
    const VrmlVec faces[6][5] = {
        {{1, 0, 0}, {hx, -hy, hz}, {hx, -hy, -hz}, {hx, hy, -hz}, {hx, hy, hz}},
        {{-1, 0, 0}, {-hx, -hy, -hz}, {-hx, -hy, hz}, {-hx, hy, hz}, {-hx, hy, -hz}},
        {{0, 1, 0}, {-hx, hy, hz}, {hx, hy, hz}, {hx, hy, -hz}, {-hx, hy, -hz}},
        {{0, -1, 0}, {-hx, -hy, -hz}, {hx, -hy, -hz}, {hx, -hy, hz}, {-hx, -hy, hz}},
        {{0, 0, 1}, {-hx, -hy, hz}, {hx, -hy, hz}, {hx, hy, hz}, {-hx, hy, hz}},
        {{0, 0, -1}, {hx, -hy, -hz}, {-hx, -hy, -hz}, {-hx, hy, -hz}, {hx, hy, -hz}},
    };
    // Every face gets four points of its own, as the three faces at a corner need different
    // normals. C++ leaves the order of the Point calls open, so the numbering may vary, but each
    // index still lands in its own argument.
    for (const auto& f : faces)
        p.Quad(p.Point(f[1], f[0]), p.Point(f[2], f[0]), p.Point(f[3], f[0]), p.Point(f[4], f[0]));
}

void BuildSphere(const VrmlNode& node, VrmlLocalMesh& out)
{
    const double r = Size(VrmlNumber(node, "radius", 1.0), 1.0);
    const int stacks = kRoundSegments / 2;
    Primitive p(out);
    std::vector<std::uint32_t> prev, cur;
    for (int s = 0; s <= stacks; ++s) {
        const double phi = kPi * s / stacks; // from +Y down
        cur.clear();
        // The ring has one point more than it has segments; the last repeats the position of the
        // first, so the triangles can use i + 1 without wrapping.
        for (int i = 0; i <= kRoundSegments; ++i) {
            const double a = 2.0 * kPi * i / kRoundSegments;
            const VrmlVec n{std::sin(phi) * std::sin(a), std::cos(phi), std::sin(phi) * std::cos(a)};
            cur.push_back(p.Point(Scale(n, r), n));
        }
        if (s > 0)
            for (int i = 0; i < kRoundSegments; ++i) {
                // On the topmost band prev is the pole, so prev[i] and prev[i + 1] coincide and
                // this triangle would have no area. The second triangle is left out at the bottom
                // pole for the same reason, which makes 960 triangles in total.
                if (s > 1)
                    p.Triangle(prev[i], cur[i], prev[i + 1]);
                if (s < stacks)
                    p.Triangle(prev[i + 1], cur[i], cur[i + 1]);
            }
        prev.swap(cur);
    }
}

void BuildCylinder(const VrmlNode& node, VrmlLocalMesh& out)
{
    const double r = Size(VrmlNumber(node, "radius", 1.0), 1.0);
    // This is half the height: the body runs from -h to h, centred on the origin.
    const double h = Size(VrmlNumber(node, "height", 2.0), 2.0) / 2.0;
    Primitive p(out);
    if (VrmlBool(node, "side", true)) {
        for (int i = 0; i < kRoundSegments; ++i) {
            const double a0 = 2.0 * kPi * i / kRoundSegments, a1 = 2.0 * kPi * (i + 1) / kRoundSegments;
            // The normals are radial at each edge and not per strip, so neighbouring strips agree
            // along their shared edge and the side shades as a round surface.
            const VrmlVec n0{std::sin(a0), 0.0, std::cos(a0)}, n1{std::sin(a1), 0.0, std::cos(a1)};
            p.Quad(p.Point({r * n0.x, -h, r * n0.z}, n0), p.Point({r * n1.x, -h, r * n1.z}, n1),
                   p.Point({r * n1.x, h, r * n1.z}, n1), p.Point({r * n0.x, h, r * n0.z}, n0));
        }
    }
    if (VrmlBool(node, "top", true))
        p.Disc(r, h, true);
    if (VrmlBool(node, "bottom", true))
        p.Disc(r, -h, false);
}

void BuildCone(const VrmlNode& node, VrmlLocalMesh& out)
{
    const double r = Size(VrmlNumber(node, "bottomRadius", 1.0), 1.0);
    const double h = Size(VrmlNumber(node, "height", 2.0), 2.0);
    Primitive p(out);
    if (VrmlBool(node, "side", true)) {
        // The side normal rises by r / h for each unit outwards, which makes it perpendicular to
        // the line from the apex to the rim: for r = 1 and h = 2, (1, 0.5) dotted with (1, -2) is
        // 0.
        const double slope = r / h;
        for (int i = 0; i < kRoundSegments; ++i) {
            const double a0 = 2.0 * kPi * i / kRoundSegments, a1 = 2.0 * kPi * (i + 1) / kRoundSegments;
            // The apex has no single normal, so each strip uses the one at its middle angle there.
            const double am = (a0 + a1) / 2.0;
            const VrmlVec n0 = Unit({std::sin(a0), slope, std::cos(a0)});
            const VrmlVec n1 = Unit({std::sin(a1), slope, std::cos(a1)});
            const VrmlVec nm = Unit({std::sin(am), slope, std::cos(am)});
            p.Triangle(p.Point({r * std::sin(a0), -h / 2.0, r * std::cos(a0)}, n0),
                       p.Point({r * std::sin(a1), -h / 2.0, r * std::cos(a1)}, n1),
                       p.Point({0.0, h / 2.0, 0.0}, nm));
        }
    }
    if (VrmlBool(node, "bottom", true))
        p.Disc(r, -h / 2.0, false);
}

} // namespace

std::size_t VrmlElements(const VrmlLocalMesh& mesh)
{
    // Counts triangles, single points and polyline vertices together: 10 triangles, 2 points and
    // one polyline of 3 vertices make 15.
    std::size_t n = mesh.m_triangles + mesh.m_apexes.size() / 3;
    for (const VrmlPolyline& p : mesh.m_polylines)
        n += p.m_points.size() / 3;
    return n;
}

VrmlTriangulation VrmlTriangulate(const std::vector<VrmlVec>& polygon, std::vector<std::uint32_t>& triangles,
                                  std::size_t& budget)
{
    // Appends corner numbers of the polygon, three per triangle, and takes the work it does from
    // budget, which the caller can share between polygons.
    const std::size_t n = polygon.size();
    if (n < 3)
        return VrmlTriangulation::kExact;
    // No area against its own extent (a line, a point, rounding noise): nothing to show.
    VrmlVec low = polygon[0], high = polygon[0];
    for (const VrmlVec& q : polygon) {
        low = {std::min(low.x, q.x), std::min(low.y, q.y), std::min(low.z, q.z)};
        high = {std::max(high.x, q.x), std::max(high.y, q.y), std::max(high.z, q.z)};
    }
    const VrmlVec extent = Sub(high, low);
    const VrmlVec area = Newell(polygon);
    // The area is compared with the squared extent, so the test doesn't depend on the model's
    // units. The negation also sends NaN this way. The caller sees no triangles and gives the face
    // a zero normal.
    if (!(Length(area) > 1e-12 * Dot(extent, extent)))
        return VrmlTriangulation::kExact;
    const VrmlVec normal = Unit(area);
    if (n == 3) {
        triangles.insert(triangles.end(), {0, 1, 2});
        return VrmlTriangulation::kExact;
    }
    // A frame in the best-fit plane with u x v = normal, so the polygon runs counter-clockwise.
    const double ax = std::fabs(normal.x), ay = std::fabs(normal.y), az = std::fabs(normal.z);
    // The axis along which the normal is smallest is the farthest from parallel to it, so the
    // cross product below can't come out near zero.
    const VrmlVec axis =
        (ax <= ay && ax <= az) ? VrmlVec{1, 0, 0} : (ay <= az ? VrmlVec{0, 1, 0} : VrmlVec{0, 0, 1});
    const VrmlVec u = Unit(Cross(normal, axis));
    const VrmlVec v = Cross(normal, u);
    std::vector<P2> p(n);
    // Corner 0 is the origin of the frame, so starting both limits at 0 only includes a point that
    // is there anyway.
    double lo = 0.0, hi = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const VrmlVec d = Sub(polygon[i], polygon[0]);
        p[i] = {Dot(d, u), Dot(d, v)};
        lo = std::min({lo, p[i].u, p[i].v});
        hi = std::max({hi, p[i].u, p[i].v});
    }
    // Cross2 yields areas, so the tolerance scales with the square of the size.
    const double eps = (hi - lo) * (hi - lo) * 1e-12;

    // The corners still to be cut form a ring linked both ways, so removing one takes constant
    // time and the numbers stay those of the original polygon.
    std::vector<std::uint32_t> prev(n), next(n);
    bool convex = true;
    for (std::size_t i = 0; i < n; ++i) {
        prev[i] = static_cast<std::uint32_t>((i + n - 1) % n);
        next[i] = static_cast<std::uint32_t>((i + 1) % n);
        if (Cross2(p[prev[i]], p[i], p[next[i]]) < -eps)
            convex = false;
    }
    if (convex) {
        // With no reflex corner a fan from corner 0 is enough: n - 2 triangles, and no budget
        // spent.
        for (std::uint32_t i = 1; i + 1 < n; ++i)
            triangles.insert(triangles.end(), {0, i, i + 1});
        return VrmlTriangulation::kExact;
    }

    VrmlTriangulation outcome = VrmlTriangulation::kExact;
    std::size_t remaining = n;
    std::uint32_t i = 0;
    std::size_t misses = 0;
    // Cuts corner c off and returns the corner before it, whose angle has just changed and which
    // may now be an ear. Clearing misses starts a new round of tests on the smaller ring.
    auto clip = [&](std::uint32_t c) {
        triangles.insert(triangles.end(), {prev[c], c, next[c]});
        next[prev[c]] = next[c];
        prev[next[c]] = prev[c];
        --remaining;
        misses = 0;
        return prev[c];
    };
    while (remaining > 3) {
        // Each step costs one unit, an ear test one more per remaining point.
        if (budget <= remaining) {
            // Out of work: fan what is left.
            const std::uint32_t first = i;
            // The fan ignores reflex corners, so triangles may overlap or leave the outline; the
            // return value tells the caller so.
            for (std::uint32_t a = next[first]; next[a] != first; a = next[a])
                triangles.insert(triangles.end(), {first, a, next[a]});
            return VrmlTriangulation::kWorkLimit;
        }
        --budget;
        const std::uint32_t a = prev[i], c = next[i];
        // For (0,0), (4,0), (1,1), (0,4), corner 0 turns left but the reflex corner 2 lies in its
        // triangle, so it is no ear. Corner 1 is one, giving (0, 1, 2), and the three left over
        // give (3, 0, 2).
        const double turn = Cross2(p[a], p[i], p[c]);
        bool ear = false;
        if (std::fabs(turn) <= eps) {
            ear = true; // on a straight line or a spike: cutting it changes no area
        } else if (turn > 0.0) {
            ear = true;
            budget -= remaining;
            // Walks the remaining corners other than the three of the candidate ear.
            for (std::uint32_t j = next[c]; j != a; j = next[j]) {
                if (Same(p[j], p[a]) || Same(p[j], p[i]) || Same(p[j], p[c]))
                    continue; // the same point again, as where a bridge to a hole returns
                if (Cross2(p[prev[j]], p[j], p[next[j]]) > eps)
                    continue; // only reflex points can lie in an ear
                if (InTriangle(p[j], p[a], p[i], p[c], eps)) {
                    ear = false;
                    break;
                }
            }
        }
        if (ear) {
            i = clip(i);
            continue;
        }
        i = next[i];
        // Counts the failed corners since the last cut; more of them than corners left means the
        // whole ring was tried in vain. Cutting one anyway shrinks the ring, so the loop is sure
        // to end.
        if (++misses > remaining) {
            // No ear: the polygon crosses itself. Cut the first convex corner, or any.
            outcome = VrmlTriangulation::kCornerCuts;
            std::uint32_t pick = i;
            for (std::uint32_t j = next[i]; j != i; j = next[j])
                if (Cross2(p[prev[j]], p[j], p[next[j]]) > 0.0) {
                    pick = j;
                    break;
                }
            i = clip(pick);
        }
    }
    // Exactly three corners are left here, as the ring began with at least four and each cut
    // removes one.
    triangles.insert(triangles.end(), {prev[i], i, next[i]});
    return outcome;
}

VrmlGeometryKind VrmlBuildGeometry(const VrmlNode& geometry, VrmlMeshWork& work, VrmlLocalMesh& out)
{
    // Only face sets draw on the work budgets. An unknown type leaves the output untouched, while
    // kMesh means the type was handled, even if its fields gave nothing to show.
    const std::string& type = geometry.m_type;
    if (type == "IndexedFaceSet")
        FaceSet(geometry, work, out).Build();
    else if (type == "Box")
        BuildBox(geometry, out);
    else if (type == "Sphere")
        BuildSphere(geometry, out);
    else if (type == "Cylinder")
        BuildCylinder(geometry, out);
    else if (type == "Cone")
        BuildCone(geometry, out);
    else if (type == "IndexedLineSet")
        BuildLineSet(geometry, out);
    else if (type == "PointSet")
        BuildPointSet(geometry, out);
    else
        return VrmlGeometryKind::kUnsupported;
    return VrmlGeometryKind::kMesh;
}

} // namespace zyn::detail
