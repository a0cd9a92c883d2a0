// Base of every geometric object in space, and the tessellation parameters.
#pragma once

#include "zyn/codes.h"
#include "zyn/refcount.h"
#include "zyn/stream.h"

class MbMesh;
class MbRegDuplicate;
class MbRegTransform;

// How finely to tessellate: step type 1 (ist_SpaceStep) bounds the chordal deviation (sag).
class ZYN_API MbStepData
{
public:
    MbStepData() = default;
    MbStepData(int stepType, double sag) : m_stepType(stepType), m_sag(sag) {}
    int GetStepType() const { return m_stepType; }
    double GetSag() const { return m_sag; }
    void SetSag(double sag) { m_sag = sag; }
    void Init(int stepType, double sag)
    {
        m_stepType = stepType;
        m_sag = sag;
    }

private:
    int m_stepType = ist_SpaceStep;
    double m_sag = 0.1;
};

// What a tessellation produces, as five one-byte flags in this order: wire only, no normals,
// grids (triangles of faces), polygons of edges with apexes of vertices, quadrangles allowed.
class ZYN_API MbFormNote
{
public:
    MbFormNote() = default;
    MbFormNote(bool wire, bool noNormals, bool grid, bool seam, bool quad = false)
        : m_wire(wire), m_noNormals(noNormals), m_grid(grid), m_seam(seam), m_quad(quad)
    {
    }
    bool Wire() const { return m_wire; }
    bool NoNormals() const { return m_noNormals; }
    bool Grid() const { return m_grid; }
    bool Seam() const { return m_seam; }
    bool Quad() const { return m_quad; }

private:
    bool m_wire = false;
    bool m_noNormals = false;
    bool m_grid = true;
    bool m_seam = true;
    bool m_quad = false;
};

class ZYN_API MbSpaceItem : public TapeBase, public MbRefItem
{
public:
    MbSpaceItem() = default;
    explicit MbSpaceItem(TapeInit) : TapeBase(tapeInit) {}
    MbSpaceItem(const MbSpaceItem&) = default;
    ~MbSpaceItem() override;

    virtual MbeSpaceType IsA() const = 0;
    virtual MbeSpaceType Family() const = 0;

    // Polygons of the item's wire form within the step's sag.
    virtual void CalculateWire(const MbStepData& step, MbMesh& mesh) const;
    virtual void Transform(const MbMatrix3D& matrix, MbRegTransform* reg = nullptr) = 0;
    // Transform by a translation; items that move otherwise override it.
    virtual void Move(const MbVector3D& to, MbRegTransform* reg = nullptr);
    // Transform by a turn of `angle` about `axis`; items that turn otherwise override it.
    virtual void Rotate(const MbAxis3D& axis, double angle, MbRegTransform* reg = nullptr);
    // A copy; with a registrator, an object already copied in the same operation is answered.
    virtual MbSpaceItem* Duplicate(MbRegDuplicate* reg = nullptr) const = 0;
    virtual bool IsSame(const MbSpaceItem& other, double accuracy) const = 0;
    virtual bool IsSimilar(const MbSpaceItem& other) const;
    virtual bool SetEqual(const MbSpaceItem& other);
    virtual double DistanceToPoint(const MbCartPoint3D& point) const = 0;
    virtual void AddYourGabaritTo(MbCube& cube) const = 0;
    // The box of the item after the matrix; by default the transformed box of the item.
    virtual void CalculateLocalGabarit(const MbMatrix3D& into, MbCube& cube) const;
    // Tessellation; by default the wire form.
    virtual void CalculateMesh(const MbStepData& step, const MbFormNote& note, MbMesh& mesh) const;
};
