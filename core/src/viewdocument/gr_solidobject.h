#pragma once

// Graphic objects of kernel bodies: solids, free surfaces and meshes.

#include "viewdocument/gr_object.h"

class MbRefItem;
class MbSolid;
class MbSurface;

class GrSolidBase : public GrCompositeObject
{
    Q_DECLARE_TR_FUNCTIONS(GrSolidBase)

public:
    ~GrSolidBase() override;

    [[nodiscard]] LYR::GeometryRep* geometryRep3D() const override;
    [[nodiscard]] virtual MbRefItem* getMathObject() const = 0;
    // Takes the caller's reference on the mesh; a surface's mesh shows its space instance's colour.
    virtual void setMeshRepresentation(MbItem* mesh);
    // Shares the representation of a kernel object already built in the running build; false
    // when there is none.
    bool shareCachedRepresentation();

protected:
    GrSolidBase(MbRefItem* object, MbItem* item, unsigned id);

    LYR::AbsGeometryRep* m_surfaceRep = nullptr;
    MbRefItem* m_mathObject = nullptr;
    MbItem* m_item = nullptr;
};

class GrSolidObject : public GrSolidBase
{
    Q_DECLARE_TR_FUNCTIONS(GrSolidObject)

public:
    GrSolidObject(MbSolid* solid, unsigned id);

    // Stores the colour in the solid, or for one copy of a shared solid in the item this copy alone
    // owns (copyHolder); alpha is not kept.
    void SetColor(const LYR::Color& color) override;
    [[nodiscard]] GrObjectType type() const override;
    [[nodiscard]] MbItem* mathItem() const override;
    [[nodiscard]] MbRefItem* getMathObject() const override;
    [[nodiscard]] MbSolid* mathSolid() const;
    void createViewStructure(LYR::Viewport* viewport, double sag) override;
};

// A surface has no item of its own: it is held by the space instance above it.
class GrSurfaceObject : public GrSolidBase
{
    Q_DECLARE_TR_FUNCTIONS(GrSurfaceObject)

public:
    GrSurfaceObject(MbSurface* surface, unsigned id);

    [[nodiscard]] GrObjectType type() const override;
    [[nodiscard]] MbItem* mathItem() const override;
    [[nodiscard]] MbRefItem* getMathObject() const override;
    [[nodiscard]] MbMesh* createMesh(double sag) override;
    void createViewStructure(LYR::Viewport* viewport, double sag) override;
};

class GrMeshObject : public GrCompositeObject
{
    Q_DECLARE_TR_FUNCTIONS(GrMeshObject)

public:
    GrMeshObject(MbMesh* mesh, unsigned id);

    [[nodiscard]] GrObjectType type() const override;
    [[nodiscard]] MbItem* mathItem() const override;
    void createViewStructure(LYR::Viewport* viewport, double sag) override;

private:
    MbItem* m_mesh = nullptr;
};

// One channel of a colour as the kernel stores it (0 to 255 comes back unchanged).
[[nodiscard]] unsigned kernelColorChannel(int channel);
