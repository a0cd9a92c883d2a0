// Mass properties of placed solids over BRepGProp: each distinct solid is integrated once at
// unit density in its own coordinates, then carried to each placement and weighted.
#include "occ/occ_common.h"
#include "occ/solid_impl.h"

#include "zyn/mass.h"
#include "zyn/progress.h"

#include <BRepGProp.hxx>
#include <GProp_GProps.hxx>
#include <GProp_PrincipalProps.hxx>
#include <Standard_Failure.hxx>
#include <gp_Mat.hxx>

#include <cmath>
#include <map>
#include <mutex>

// Sums area, volume, mass, centre and inertia over a tree of placed solids, then derives the
// central tensor and principal axes. MassInertiaProperties sends a Walker down the tree; it
// composes placements on the way, takes unit-density properties from Integrate, carries them with
// Place and adds them to Totals. Inertia is gathered about the global origin so that solids with
// different centres can be added directly, and it is moved to the common centre only after the
// walk. The caller's result is written in one assignment at the end, so a cancelled or failed run
// leaves it untouched.
SolidMIAttire::SolidMIAttire(const MbSolid& solid, double density, const MbMatrix3D& matrix)
    : m_solid(&solid), m_density(density), m_matrix(matrix)
{
    // Paired with the Release in the destructor, so the raw pointer stays valid for as long as
    // this object lives.
    m_solid->AddRef();
}

SolidMIAttire::~SolidMIAttire()
{
    m_solid->Release();
}

AssemblyMIAttire::AssemblyMIAttire(RPArray<AssemblyMIAttire>& assemblies, RPArray<SolidMIAttire>& solids,
                                   const MbMatrix3D& matrix)
    : m_matrix(matrix)
{
    assemblies.DetachAll(m_assemblies);
    solids.DetachAll(m_solids);
}

AssemblyMIAttire::~AssemblyMIAttire() = default;

MbMatrix InertiaProperties::Zero()
{
    // Only the diagonal is written, so the zeros elsewhere rely on what a default MbMatrix holds.
    MbMatrix m;
    for (std::size_t i = 0; i < 3; ++i)
        m.SetEl(i, i, 0.0);
    return m;
}

namespace {

using Mat3 = double[3][3];

// What one solid holds at unit density, in its own coordinates.
struct UnitProps {
    double area = 0.0;
    double volume = 0.0;
    double centre[3] = {0, 0, 0};
    double central[3][3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}; // about the centroid
};

bool Integrate(const MbSolid& solid, UnitProps& out)
{
    zyn::detail::ShapeData& data = *solid.Impl().m_data;
    // Held for the whole integration, because the shape below is a reference into the guarded
    // data.
    std::lock_guard<std::recursive_mutex> guard(data.Lock());
    const TopoDS_Shape& shape = data.Shape();
    // An empty solid succeeds with every property zero, so it adds nothing instead of failing the
    // whole assembly.
    if (shape.IsNull())
        return true;
    GProp_GProps vol, surf;
    BRepGProp::VolumeProperties(shape, vol);
    BRepGProp::SurfaceProperties(shape, surf);
    out.area = surf.Mass();
    out.volume = vol.Mass();
    // Without volume, as with an open sheet, the centre would be a division by zero; centre and
    // tensor then stay zero while the area still counts. The absolute value lets an inside-out
    // solid with negative volume through.
    if (std::fabs(out.volume) > 0.0) {
        const gp_Pnt c = vol.CentreOfMass();
        out.centre[0] = c.X();
        out.centre[1] = c.Y();
        out.centre[2] = c.Z();
        // OpenCASCADE gives this tensor about the centre of mass, and gp_Mat counts rows and
        // columns from 1.
        const gp_Mat m = vol.MatrixOfInertia();
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                out.central[i][j] = m.Value(i + 1, j + 1);
    }
    for (double v : {out.area, out.volume, out.centre[0], out.centre[1], out.centre[2]})
        if (!std::isfinite(v))
            return false;
    return true;
}

// The placement as s·R + t with R orthogonal (a mirror allowed); false for other matrices.
bool Similarity(const MbMatrix3D& m, double& s, Mat3& r, double t[3])
{
    const double* e = m.GetData();
    for (int i = 0; i < 16; ++i)
        if (!std::isfinite(e[i]))
            return false;
    // Points are row vectors here: translation sits in elements 12 to 14, and elements 3, 7, 11
    // and 15 must read 0, 0, 0, 1 for the matrix to be affine.
    if (std::fabs(e[3]) > 1e-12 || std::fabs(e[7]) > 1e-12 || std::fabs(e[11]) > 1e-12 ||
        std::fabs(e[15] - 1.0) > 1e-12)
        return false;
    const double det = e[0] * (e[5] * e[10] - e[6] * e[9]) - e[1] * (e[4] * e[10] - e[6] * e[8]) +
                       e[2] * (e[4] * e[9] - e[5] * e[8]);
    // The cube root of the determinant's size is the even scale, while the sign stays in R. A
    // doubling mirrored in x, diag(-2, 2, 2), has determinant -8, so s = 2 and R = diag(-1, 1, 1).
    s = std::cbrt(std::fabs(det));
    if (!(s > 1e-12))
        return false;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r[i][j] = e[i * 4 + j] / s;
    // Rows of R must be unit length and square to each other. Uneven scaling fails here: diag(1,
    // 1, 8) gives s = 2 and a first row of (0.5, 0, 0), whose square is 0.25 and not 1.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            double dot = 0.0;
            for (int k = 0; k < 3; ++k)
                dot += r[i][k] * r[j][k];
            if (std::fabs(dot - (i == j ? 1.0 : 0.0)) > 1e-9)
                return false;
        }
    for (int i = 0; i < 3; ++i)
        t[i] = e[12 + i];
    return true;
}

// Carries unit properties to a placement: centre p·sR + t, tensor s^5·RᵀIR.
UnitProps Place(const UnitProps& u, double s, const Mat3& r, const double t[3])
{
    UnitProps p;
    // Area grows with the square of the scale, volume with the cube, and the tensor, being volume
    // times length squared, with the fifth power. At s = 2 the factors are 4, 8 and 32.
    p.area = u.area * s * s;
    p.volume = u.volume * s * s * s;
    for (int j = 0; j < 3; ++j) {
        double v = t[j];
        for (int k = 0; k < 3; ++k)
            v += u.centre[k] * s * r[k][j];
        p.centre[j] = v;
    }
    const double s5 = s * s * s * s * s;
    for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b) {
            double v = 0.0;
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j)
                    v += r[i][a] * u.central[i][j] * r[j][b];
            p.central[a][b] = v * s5;
        }
    return p;
}

// m·(|c|²E − c cᵀ): moves a central tensor of mass m at c to the origin.
void AddShift(Mat3& tensor, double m, const double c[3], double sign)
{
    // With m = 2 and c = (3, 0, 0), c2 is 9, so xx gains 0 while yy and zz gain 18 each. A sign of
    // -1 undoes the move, from the origin back to the centre.
    const double c2 = c[0] * c[0] + c[1] * c[1] + c[2] * c[2];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            tensor[i][j] += sign * m * ((i == j ? c2 : 0.0) - c[i] * c[j]);
}

// Exposes the principal axes of a combined tensor through OpenCASCADE's own solver.
class CombinedProps : public GProp_GProps
{
public:
    CombinedProps(double mass, const double centre[3], const Mat3& aboutOrigin)
    {
        // The base class reads its tensor as taken about loc and subtracts the shift to g itself
        // when asked for principal properties. The tensor passed in must therefore be the one
        // about the origin, not the central one.
        loc = gp_Pnt(0.0, 0.0, 0.0);
        g = gp_Pnt(centre[0], centre[1], centre[2]);
        dim = mass;
        inertia =
            gp_Mat(aboutOrigin[0][0], aboutOrigin[0][1], aboutOrigin[0][2], aboutOrigin[1][0], aboutOrigin[1][1],
                   aboutOrigin[1][2], aboutOrigin[2][0], aboutOrigin[2][1], aboutOrigin[2][2]);
    }
};

// Plain sums over placements, with centres kept as first moments because weighted centres add and
// centres do not. Volume moments are kept beside mass moments for assemblies whose total mass is
// zero.
struct Totals {
    double area = 0.0, volume = 0.0, mass = 0.0;
    double firstMass[3] = {0, 0, 0};   // Σ m·c
    double firstVolume[3] = {0, 0, 0}; // Σ V·c
    double inertia[3][3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
};

struct Walker {
    IProgressIndicator* progress = nullptr;
    // Keyed by address, which cannot be reused during the walk because the attires hold references
    // to their solids. Values are at unit density in the solid's own coordinates, so placements
    // with different densities share one entry.
    std::map<const MbSolid*, UnitProps> cache;
    Totals totals;
    bool cancelled = false;

    bool Solid(const SolidMIAttire& s, const MbMatrix3D& outer)
    {
        if (progress && progress->IsCancel()) {
            cancelled = true;
            return false;
        }
        // The solid's own placement stands on the left so that it acts first on row vectors,
        // followed by those of the enclosing assemblies.
        const MbMatrix3D m = s.GetMatrix() * outer;
        UnitProps placed;
        double scale = 1.0, t[3];
        Mat3 r;
        if (Similarity(m, scale, r, t)) {
            auto it = cache.find(&s.GetSolid());
            if (it == cache.end()) {
                UnitProps u;
                if (!Integrate(s.GetSolid(), u))
                    return false;
                it = cache.emplace(&s.GetSolid(), u).first;
            }
            placed = Place(it->second, scale, r, t);
        } else {
            // Sheared or unevenly scaled: integrate the transformed shape itself.
            SPtr<MbSolid> copy(s.GetSolid().Duplicate());
            // Transforming changes the solid, so a duplicate takes the matrix and other placements
            // still see the solid as it was. The integral then already is in global coordinates
            // and needs no Place.
            copy->Transform(m);
            if (!Integrate(*copy, placed))
                return false;
        }
        // A density that is not finite counts as zero: a solid of volume 8 still adds 8 to the
        // volume but nothing to the mass.
        const double density = std::isfinite(s.GetDensity()) ? s.GetDensity() : 0.0;
        const double mass = placed.volume * density;
        totals.area += placed.area;
        totals.volume += placed.volume;
        totals.mass += mass;
        for (int i = 0; i < 3; ++i) {
            totals.firstMass[i] += mass * placed.centre[i];
            totals.firstVolume[i] += placed.volume * placed.centre[i];
        }
        if (density != 0.0) {
            Mat3 about;
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j)
                    about[i][j] = placed.central[i][j];
            // The tensor is still at unit density, so volume plays the part of mass in the shift;
            // density is applied once, to the sum.
            AddShift(about, placed.volume, placed.centre, 1.0);
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j)
                    totals.inertia[i][j] += density * about[i][j];
        }
        if (progress)
            progress->Progress(1);
        return true;
    }

    // Recurses depth first, a level's own solids before its subassemblies. The first false stops
    // the whole walk, and null entries are skipped.
    bool Assembly(const AssemblyMIAttire& a, const MbMatrix3D& outer)
    {
        const MbMatrix3D m = a.GetMatrix() * outer;
        for (const SolidMIAttire* s : a.GetSolids())
            if (s && !Solid(*s, m))
                return false;
        for (const AssemblyMIAttire* sub : a.GetAssemblies())
            if (sub && !Assembly(*sub, m))
                return false;
        return true;
    }
};

// Counts placements, not distinct solids, because the walker reports one progress step per
// placement even when the cache answers.
std::size_t CountSolids(const AssemblyMIAttire& a)
{
    std::size_t n = a.GetSolids().size();
    for (const AssemblyMIAttire* sub : a.GetAssemblies())
        if (sub)
            n += CountSolids(*sub);
    return n;
}

} // namespace

bool MassInertiaProperties(const AssemblyMIAttire& input, double /*accuracy*/, InertiaProperties& properties,
                           IProgressIndicator* progress)
{
    zyn::detail::EnsureInit();
    Walker walker;
    walker.progress = progress;
    try {
        if (progress)
            progress->Initialize(CountSolids(input), 1, EmptyProgressMsg());
        if (!walker.Assembly(input, MbMatrix3D::identity))
            return false;
    } catch (const Standard_Failure& e) {
        zyn::detail::Log(2, std::string("mass properties failed: ") + e.GetMessageString());
        return false;
    }
    const Totals& t = walker.totals;
    InertiaProperties out;
    out.area = t.area;
    out.volume = t.volume;
    out.mass = t.mass;
    double centre[3] = {0, 0, 0};
    // Without mass, the centroid of the volume stands in for the centre.
    const bool massive = std::fabs(t.mass) > 0.0;
    // Two solids of volume 1 and density 0, centred at x = 0 and x = 4, have a volume moment of 4
    // and a weight of 2, so the centre is x = 2. If the weight is zero as well, the centre stays
    // at the origin.
    const double weight = massive ? t.mass : t.volume;
    if (std::fabs(weight) > 0.0)
        for (int i = 0; i < 3; ++i)
            centre[i] = (massive ? t.firstMass[i] : t.firstVolume[i]) / weight;
    out.centre = MbCartPoint3D(centre[0], centre[1], centre[2]);
    if (massive) {
        Mat3 central;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) {
                out.inertia.SetEl(i, j, t.inertia[i][j]);
                central[i][j] = t.inertia[i][j];
            }
        // Takes the shift of the total mass out of the summed tensor, leaving the tensor about the
        // common centre.
        AddShift(central, t.mass, centre, -1.0);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                out.centralInertia.SetEl(i, j, central[i][j]);
        try {
            const CombinedProps combined(t.mass, centre, t.inertia);
            const GProp_PrincipalProps pp = combined.PrincipalProperties();
            const gp_Vec axes[3] = {pp.FirstAxisOfInertia(), pp.SecondAxisOfInertia(), pp.ThirdAxisOfInertia()};
            // Row i holds axis i, in the same order as the moments read below.
            for (int i = 0; i < 3; ++i)
                out.principalAxes.SetRow(i, MbVector3D(axes[i].X(), axes[i].Y(), axes[i].Z()));
            double m1 = 0.0, m2 = 0.0, m3 = 0.0;
            pp.Moments(m1, m2, m3);
            out.principalMoments = MbVector3D(m1, m2, m3);
        } catch (const Standard_Failure& e) {
            zyn::detail::Log(2, std::string("principal axes failed: ") + e.GetMessageString());
            return false;
        }
    }
    properties = out;
    if (progress)
        progress->Success();
    return true;
}
