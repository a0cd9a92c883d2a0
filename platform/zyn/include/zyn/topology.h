// Faces, edges and vertices of a solid. They belong to their solid, keep their address for the
// solid's lifetime, and carry names whose hashes identify the grids, polygons and apexes made
// from them by tessellation.
#pragma once

#include "zyn/attributes.h"
#include "zyn/codes.h"
#include "zyn/naming.h"
#include "zyn/refcount.h"

#include <cstddef>

class MbCartPoint3D;
class MbCurve3D;
class MbSurface;
class MbPlacement3D;
class MbCube;
class MbFace;

namespace zyn::detail {
struct SolidImpl;
}

class ZYN_API MbTopologyItem : public MbRefItem, public MbAttributeContainer
{
public:
    MbTopologyItem(const MbTopologyItem&) = delete;
    MbTopologyItem& operator=(const MbTopologyItem&) = delete;
    ~MbTopologyItem() override;

    virtual MbeTopologyType IsA() const = 0;
    const MbName& GetName() const { return m_name; }
    // 1-based index among the solid's items of the same kind.
    std::size_t GetIndex() const { return m_name.Index(); }

protected:
    MbTopologyItem(zyn::detail::SolidImpl& owner, const MbName& name) : m_owner(&owner), m_name(name) {}
    zyn::detail::SolidImpl* m_owner; // the solid's data; outlives the item

private:
    MbName m_name;
};

class ZYN_API MbVertex : public MbTopologyItem
{
public:
    MbVertex(zyn::detail::SolidImpl& owner, std::size_t index);
    MbeTopologyType IsA() const override { return tt_Vertex; }
    void GetPoint(MbCartPoint3D& point) const;
    MbCartPoint3D GetCartPoint() const;
};

class ZYN_API MbEdge : public MbTopologyItem
{
public:
    MbEdge(zyn::detail::SolidImpl& owner, std::size_t index);
    MbeTopologyType IsA() const override { return tt_CurveEdge; }
    // The edge's curve bounded to the edge, in the solid's coordinates; owned by the edge.
    // Null for a degenerate edge (a cone's apex).
    const MbCurve3D* GetCurve() const;
    bool IsDegenerate() const;
    // Whether the edge is a seam: a closed face meets itself along it (drawn hidden).
    bool IsSeam() const;
    void GetBegVertex(MbCartPoint3D& point) const;
    void GetEndVertex(MbCartPoint3D& point) const;
};

class ZYN_API MbFace : public MbTopologyItem
{
public:
    MbFace(zyn::detail::SolidImpl& owner, std::size_t index);
    MbeTopologyType IsA() const override { return tt_Face; }
    // The face's surface bounded to the face, in the solid's coordinates; owned by the face.
    const MbSurface* GetSurface() const;
    // The plane's frame (Z = the outward normal) for planar faces; false otherwise.
    bool GetPlacement(MbPlacement3D* placement) const;
    // True when the outward normal is the surface's own normal.
    bool IsSameSense() const;
    bool IsPlanar() const;
};

// The faces of a solid.
class ZYN_API MbShell : public MbRefItem
{
public:
    explicit MbShell(zyn::detail::SolidImpl& owner) : m_owner(&owner) {}
    MbShell(const MbShell&) = delete;
    MbShell& operator=(const MbShell&) = delete;

    std::size_t GetFacesCount() const;
    MbFace* GetFace(std::size_t index) const; // 0-based; null past the end
    void GetFaces(RPArray<MbFace>& faces) const;
    // Whether the faces close a volume.
    bool IsClosed() const;

private:
    zyn::detail::SolidImpl* m_owner;
};
