// A boundary-represented body: a closed solid, an open shell, or several of them.
#pragma once

#include "zyn/item.h"
#include "zyn/topology.h"

#include <memory>
#include <string>

class MbCube;

class ZYN_API MbSolid : public MbItem
{
public:
    // An empty solid (no faces); reading fills it.
    MbSolid();
    explicit MbSolid(TapeInit);
    MbSolid(const MbSolid& other, MbRegDuplicate* reg);
    ~MbSolid() override;

    MbeSpaceType IsA() const override { return st_Solid; }
    MbSolid* Duplicate(MbRegDuplicate* reg = nullptr) const override;
    void Transform(const MbMatrix3D& matrix, MbRegTransform* reg = nullptr) override;
    bool IsSame(const MbSpaceItem& other, double accuracy) const override;
    double DistanceToPoint(const MbCartPoint3D& point) const override;
    void AddYourGabaritTo(MbCube& cube) const override;
    void CalculateWire(const MbStepData& step, MbMesh& mesh) const override;
    // One grid per face, one polygon per edge (seams hidden), one apex per vertex, each
    // identified by its topology name hash. Safe to call from several threads.
    void CalculateMesh(const MbStepData& step, const MbFormNote& note, MbMesh& mesh) const override;

    std::size_t GetFacesCount() const;
    std::size_t GetEdgesCount() const;
    std::size_t GetVerticesCount() const;
    MbFace* GetFace(std::size_t index) const; // 0-based; null past the end
    MbEdge* GetEdge(std::size_t index) const;
    MbVertex* GetVertex(std::size_t index) const;
    void GetFaces(RPArray<MbFace>& faces) const;
    void GetEdges(RPArray<MbEdge>& edges) const;
    void GetVertices(RPArray<MbVertex>& vertices) const;
    MbShell* GetShell() const;
    // The face, edge or vertex whose name hashes to `hash`; null when none.
    MbTopologyItem* FindByHash(SimpleName hash) const;
    // Whether every shell of the body is closed.
    bool IsClosed() const;

    static void Read(reader& in, MbSolid* solid);
    static void Write(writer& out, const MbSolid* solid);

    // The layer's own data behind the solid.
    zyn::detail::SolidImpl& Impl() const { return *m_impl; }

private:
    std::unique_ptr<zyn::detail::SolidImpl> m_impl;
};
