/*
 * Builds what the viewer draws for solids, free surfaces and meshes of the kernel.
 * createViewStructure is the entry: solids and surfaces first look for a representation cached in
 * the running build under their kernel object, and only without one generate it and cache it for
 * the next copy. Surfaces have to be tessellated into a mesh first, while a mesh object goes
 * straight to the scene generator. Without a scene generator no new representation is made.
 */
#include "viewdocument/gr_solidobject.h"

#include "corelib/kernel/lyr_color.h"
#include "corelib/nodes/lyr_scenegenerator.h"
#include "corelib/nodes/lyr_scsegmentdata.h"
#include "viewdocument/gr_buildreps.h"
#include "zyn/constants.h"
#include "render/geometry/lyr_geometryrep.h"
#include "services/gr_icons.h"
#include "zyn/mesh.h"
#include "zyn/solid.h"
#include "zyn/surfaces.h"

#include <cmath>

unsigned kernelColorChannel(int channel)
{
    // 0.99609375 is 255/256, so the factors cancel out: 255 gives 1.0 * 256 * 0.99609375 = 255.
    // Values out of range are clamped, -5 to 0 and 300 to 255.
    const double value = std::trunc(static_cast<double>(channel) / 255.0 * 256.0 * 0.99609375);
    if (value <= 0.0)
        return 0;
    return value >= 255.0 ? 255u : static_cast<unsigned>(value);
}

// --- GrSolidBase ---

GrSolidBase::GrSolidBase(MbRefItem* object, MbItem* item, unsigned id) : m_mathObject(object), m_item(item)
{
    setId(id);
}

GrSolidBase::~GrSolidBase() = default;

LYR::GeometryRep* GrSolidBase::geometryRep3D() const
{
    // Null until a representation is set, and also when the one set is of another kind.
    return dynamic_cast<LYR::GeometryRep*>(m_surfaceRep);
}

void GrSolidBase::setMeshRepresentation(MbItem* mesh)
{
    if (!mesh)
        return;
    if (type() == GrSurfaceType) {
        // The owner's attributes have to be on the mesh before CreateMathRep reads it.
        if (const MbItem* owner = parent() ? parent()->mathItem() : nullptr)
            mesh->AttributesAssign(*owner);
    }
    LYR::SceneGenerator* generator = LYR::SceneGenerator::Instance();
    // The mesh is tessellated already: its representation takes the kernel's default sag.
    LYR::AbsGeometryRep* rep = generator ? generator->CreateMathRep(mesh, nullptr, Math::visualSag) : nullptr;
    // An empty representation counts as none, so no segment is made or cached for it.
    if (rep && rep->IsEmpty()) {
        delete rep;
        rep = nullptr;
    }
    m_surfaceRep = rep;
    if (rep) {
        // One reference serves both the segment data and the cache, which is how later copies come
        // to share the representation.
        auto* ref = new LYR::SceneSegmentRef(rep);
        ensureViewStructure().segmentData = new LYR::SceneSegmentData(ref);
        if (BuildReps* build = BuildReps::current())
            build->cacheRef(m_mathObject, ref);
    }
    // Gives up the caller's reference, also when no representation came out.
    mesh->Release();
}

bool GrSolidBase::shareCachedRepresentation()
{
    BuildReps* build = BuildReps::current();
    // Null outside a build, without a kernel object, or when this object is the first of its kind
    // in the build; the caller then has to build the representation itself.
    LYR::SceneSegmentRef* ref = build && m_mathObject ? build->cachedRef(m_mathObject) : nullptr;
    if (!ref)
        return false;
    ensureViewStructure().segmentData = new LYR::SceneSegmentData(ref);
    return true;
}

// --- GrSolidObject ---

GrSolidObject::GrSolidObject(MbSolid* solid, unsigned id) : GrSolidBase(solid, solid, id)
{
    initName(tr("Solid"));
    setIcon(icons(IMG_DETAIL));
}

// Red is packed into the lowest byte, then green, then blue: pure blue (0, 0, 255) is stored as
// 65536 * 255 = 16711680.
void GrSolidObject::SetColor(const LYR::Color& color)
{
    MbSolid* solid = mathSolid();
    if (!solid)
        return;
    // A part shared by several copies takes its colour on this copy's own item.
    MbItem* holder = copyHolder();
    (holder ? holder : solid)
        ->SetColor(kernelColorChannel(color.GetRed()) + 256u * kernelColorChannel(color.GetGreen()) +
                   65536u * kernelColorChannel(color.GetBlue()));
}

GrObjectType GrSolidObject::type() const
{
    return GrSolidType;
}

MbItem* GrSolidObject::mathItem() const
{
    return m_item;
}

MbRefItem* GrSolidObject::getMathObject() const
{
    return m_mathObject;
}

MbSolid* GrSolidObject::mathSolid() const
{
    return dynamic_cast<MbSolid*>(m_item);
}

void GrSolidObject::createViewStructure(LYR::Viewport*, double sag)
{
    if (!m_mathObject || !m_item)
        return;
    // A copy of a shared part that was given a colour of its own is drawn from a duplicate that
    // carries it; the other copies share the part's representation.
    const MbItem* holder = copyHolder();
    if (holder && holder != m_item && holder->HasColor()) {
        LYR::SceneGenerator* generator = LYR::SceneGenerator::Instance();
        MbItem* coloured = generator ? m_item->Duplicate() : nullptr;
        if (coloured) {
            coloured->SetColor(holder->GetColor());
            // Left out of the cache: its key is the kernel object common to all copies, so the
            // others would take on this copy's colour.
            setRepresentation(generator->CreateMathRep(coloured, nullptr, sag));
            return;
        }
    }
    // Tried only after the check for an own colour, since the cached representation carries the
    // shared one.
    if (shareCachedRepresentation())
        return;
    LYR::SceneGenerator* generator = LYR::SceneGenerator::Instance();
    if (!generator)
        return;
    LYR::SceneSegmentRef* ref = setRepresentation(generator->CreateMathRep(m_item, nullptr, sag));
    if (BuildReps* build = BuildReps::current())
        build->cacheRef(m_mathObject, ref);
}

// --- GrSurfaceObject ---

GrSurfaceObject::GrSurfaceObject(MbSurface* surface, unsigned id) : GrSolidBase(surface, nullptr, id)
{
    initName(tr("Solid"));
    setIcon(icons(IMG_DETAIL));
}

GrObjectType GrSurfaceObject::type() const
{
    return GrSurfaceType;
}

MbItem* GrSurfaceObject::mathItem() const
{
    // Null keeps callers from taking the surface for an item; setMeshRepresentation asks the
    // parent for one instead.
    return nullptr;
}

MbRefItem* GrSurfaceObject::getMathObject() const
{
    return m_mathObject;
}

void GrSurfaceObject::createViewStructure(LYR::Viewport*, double sag)
{
    // The cache is asked first because a hit saves the whole tessellation.
    if (!m_mathObject || shareCachedRepresentation())
        return;
    setMeshRepresentation(createMesh(sag));
}

// The caller owns one reference on the result and has to release it, as setMeshRepresentation
// does. Null when the kernel object is not a surface, which that method accepts.
MbMesh* GrSurfaceObject::createMesh(double sag)
{
    auto* surface = dynamic_cast<MbSurface*>(m_mathObject);
    if (!surface)
        return nullptr;
    auto* mesh = new MbMesh(false);
    surface->CalculateMesh(MbStepData(ist_SpaceStep, sag), MbFormNote(false, false, true, true), *mesh);
    mesh->AddRef();
    return mesh;
}

// --- GrMeshObject ---

GrMeshObject::GrMeshObject(MbMesh* mesh, unsigned id) : m_mesh(mesh)
{
    setId(id);
    initName(tr("Mesh"));
    setIcon(icons(IMG_MESH));
}

GrObjectType GrMeshObject::type() const
{
    return GrMeshType;
}

MbItem* GrMeshObject::mathItem() const
{
    return m_mesh;
}

void GrMeshObject::createViewStructure(LYR::Viewport*, double sag)
{
    // Mesh objects do not use the build's cache: each one generates its own representation.
    LYR::SceneGenerator* generator = LYR::SceneGenerator::Instance();
    if (m_mesh && generator)
        setRepresentation(generator->CreateMathRep(m_mesh, nullptr, sag));
}
