// Surface and curve copies bounded to a face or an edge (private).
#pragma once

#include "occ/shape_data.h"

#include "zyn/curves.h"
#include "zyn/surfaces.h"

#include <BRepAdaptor_Curve.hxx>
#include <BRepAdaptor_Surface.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Face.hxx>

#include <memory>
#include <mutex>

class reader;
class writer;

namespace zyn::detail {

// A face's surface within the face's boundary. Meshing goes through its own shape data, so
// free surfaces tessellate like solids.
class MbFaceSurface : public MbSurface {
public:
    MbFaceSurface();
    explicit MbFaceSurface(const TopoDS_Face& face);
    MbFaceSurface(const MbFaceSurface& other);

    const TopoDS_Face& Face() const { return m_face; }
    void SetFace(const TopoDS_Face& face);

    MbeSpaceType IsA() const override { return st_Surface; }
    bool IsPlanar() const override;
    double GetRadius() const override;
    bool GetCylinderAxis(MbAxis3D& axis) const override;
    double GetUMin() const override { return m_u0; }
    double GetUMax() const override { return m_u1; }
    double GetVMin() const override { return m_v0; }
    double GetVMax() const override { return m_v1; }
    void PointOn(double u, double v, MbCartPoint3D& p) const override;
    void Normal(double u, double v, MbVector3D& n) const override;
    bool NearPointProjection(const MbCartPoint3D& p, double& u, double& v, bool ext = false) const override;
    bool DistanceToCurve(const MbCurve3D& curve, double& u, double& v, double& t, double& dist) const override;
    bool DistanceToSurface(const MbSurface& other, double& u1, double& v1, double& u2, double& v2,
                           double& dist) const override;
    bool GetPlacement(MbPlacement3D& place, bool exact) const override;

    void Transform(const MbMatrix3D& matrix, MbRegTransform* reg = nullptr) override;
    MbSpaceItem* Duplicate(MbRegDuplicate* reg = nullptr) const override;
    bool IsSame(const MbSpaceItem& other, double accuracy) const override;
    void AddYourGabaritTo(MbCube& cube) const override;
    void CalculateMesh(const MbStepData& step, const MbFormNote& note, MbMesh& mesh) const override;

    // Files name the class by the namespace it had first; the name on disk stays.
    static constexpr const char* kStreamName = "class zyn::occ::MbFaceSurface";
    ClassDescriptor GetClassDescriptor(const VersionContainer& versions) const override;

    static void Read(reader& in, MbFaceSurface* s);
    static void Write(writer& out, const MbFaceSurface* s);

private:
    TopoDS_Face m_face;
    // Adaptors cache B-spline spans as they evaluate: one query at a time per copy.
    mutable std::mutex m_evalLock;
    std::unique_ptr<BRepAdaptor_Surface> m_surface;
    std::shared_ptr<ShapeData> m_data;
    double m_u0 = 0, m_u1 = 0, m_v0 = 0, m_v1 = 0;
};

// An edge's curve over the edge's parameter range.
class MbEdgeCurve : public MbCurve3D {
public:
    explicit MbEdgeCurve(const TopoDS_Edge& edge);
    MbEdgeCurve(const MbEdgeCurve& other) : MbCurve3D(other) { SetEdge(other.m_edge); }
    void SetEdge(const TopoDS_Edge& edge);

    MbeSpaceType IsA() const override { return st_Curve3D; }
    double GetTMin() const override { return m_t0; }
    double GetTMax() const override { return m_t1; }
    bool IsClosed() const override;
    bool IsStraight() const override;
    double GetRadius() const override;
    bool GetCircleAxis(MbAxis3D& axis) const override;
    void PointOn(double t, MbCartPoint3D& p) const override;
    void FirstDer(double t, MbVector3D& v) const override;
    // Exact: the nearest point of the edge, its ends included.
    bool NearPointProjection(const MbCartPoint3D& p, double& t, bool ext = false,
                             const std::pair<double, double>* range = nullptr) const override;
    double CalculateMetricLength() const override;
    void CalculatePolygon(const MbStepData& step, std::vector<MbCartPoint3D>& points) const override;

    void Transform(const MbMatrix3D& matrix, MbRegTransform* reg = nullptr) override;
    MbSpaceItem* Duplicate(MbRegDuplicate* reg = nullptr) const override;
    bool IsSame(const MbSpaceItem& other, double accuracy) const override;

    const TopoDS_Edge& Edge() const { return m_edge; }

private:
    TopoDS_Edge m_edge;
    mutable std::mutex m_evalLock;
    std::unique_ptr<BRepAdaptor_Curve> m_curve;
    double m_t0 = 0, m_t1 = 0;
};

// Shape bytes inside native records: u32 length, u32 checksum, BinTools bytes (no triangles).
void WriteShapeBlob(writer& out, const TopoDS_Shape& shape);
bool ReadShapeBlob(reader& in, TopoDS_Shape& shape);

}  // namespace zyn::detail
