// Mass and inertia of solids and assemblies of solids.
#pragma once

#include "zyn/matrix.h"
#include "zyn/refcount.h"

class IProgressIndicator;
class MbSolid;

// A solid, its density and the matrix that places it. Holds a reference on the solid.
class ZYN_API SolidMIAttire
{
public:
    SolidMIAttire(const MbSolid& solid, double density, const MbMatrix3D& matrix);
    ~SolidMIAttire();
    SolidMIAttire(const SolidMIAttire&) = delete;
    SolidMIAttire& operator=(const SolidMIAttire&) = delete;

    const MbSolid& GetSolid() const { return *m_solid; }
    double GetDensity() const { return m_density; }
    const MbMatrix3D& GetMatrix() const { return m_matrix; }

private:
    const MbSolid* m_solid;
    double m_density;
    MbMatrix3D m_matrix;
};

// Solids and sub-assemblies placed together by a matrix (applied after their own). The
// attire takes the elements of both arrays over (the arrays are left empty) and deletes them.
class ZYN_API AssemblyMIAttire
{
public:
    AssemblyMIAttire(RPArray<AssemblyMIAttire>& assemblies, RPArray<SolidMIAttire>& solids,
                     const MbMatrix3D& matrix);
    ~AssemblyMIAttire();
    AssemblyMIAttire(const AssemblyMIAttire&) = delete;
    AssemblyMIAttire& operator=(const AssemblyMIAttire&) = delete;

    const RPArray<AssemblyMIAttire>& GetAssemblies() const { return m_assemblies; }
    const RPArray<SolidMIAttire>& GetSolids() const { return m_solids; }
    const MbMatrix3D& GetMatrix() const { return m_matrix; }

private:
    RPArray<AssemblyMIAttire> m_assemblies{0, true};
    RPArray<SolidMIAttire> m_solids{0, true};
    MbMatrix3D m_matrix;
};

// Mass properties in the coordinates the attires place their solids in. Tensors follow the
// usual convention: diagonal ∫(y²+z²) dm …, off-diagonal −∫xy dm ….
struct ZYN_API InertiaProperties {
    double area = 0.0;
    double volume = 0.0;
    double mass = 0.0;
    // The centre of mass; with no mass (every density 0) the centroid of the volume.
    MbCartPoint3D centre;
    // About the origin of the current coordinates.
    MbMatrix inertia = Zero();
    // About the centre of mass, along the current axes.
    MbMatrix centralInertia = Zero();
    // Principal axes of the central tensor, one unit direction per row (the world axes when
    // there is no mass), and the moments about them.
    MbMatrix principalAxes;
    MbVector3D principalMoments;

    static MbMatrix Zero();
};

// Area, volume, mass, centre and tensors of everything the input places. Solids are integrated
// at unit density and weighted by their own; a solid placed several times is integrated once.
// The progress indicator, when given, is asked between solids and cancels the computation
// (false, properties left as they were); false also when a solid's geometry cannot be integrated.
ZYN_API bool MassInertiaProperties(const AssemblyMIAttire& input, double accuracy, InertiaProperties& properties,
                                   IProgressIndicator* progress = nullptr);
