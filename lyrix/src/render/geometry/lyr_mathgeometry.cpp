/*
 * Fills a mesh geometry from a kernel mesh that is made elsewhere and handed over through a
 * pending slot. Setting an item registers the geometry with the scene generator's build; a changed
 * sag also gives the data buffer a generator that makes a new mesh. When the buffer reports new
 * data, UpdateGeometry takes the pending mesh, converts it to triangles, polylines and points,
 * tells the build that this geometry is complete and emits BuildCompleted. The id maps, the points
 * and the triangles belong to one mesh and are cleared and refilled together.
 */
#include "render/geometry/lyr_mathgeometry.h"

#include "corelib/common/lyr_globalflags.h"
#include "corelib/lyr_global.h"
#include "corelib/nodes/lyr_scenegenerator_p.h"
#include "opengl/lyr_opengl.h"
#include "opengl/lyr_openglcontextinterface.h"
#include "render/geometry/lyr_geometrybuffer.h"
#include "render/geometry/lyr_mathgeometry_p.h"
#include "rendering/lyr_material.h"

#include <zyn/attributes.h>
#include <zyn/codes.h>
#include <zyn/constants.h>
#include <zyn/item.h>
#include <zyn/mesh.h>

#include <cmath>
#include <functional>
#include <utility>

namespace LYR {

namespace {

constexpr unsigned kMathPositionSize = 3;
constexpr unsigned kMathPositionStride = 3;

// Without a generator (none made yet, or gone at unload) there is no build to join.
void lyr_RegisterWithBuild(MathGeometry* geometry)
{
    if (SceneGeneratorPrivate* generator = SceneGeneratorPrivate::GetAlive())
        generator->RegisterGeometry(geometry);
}

} // namespace

MathGeometryPrivate::MathGeometryPrivate()
    : m_visualSag(Math::visualSag), m_pendingMesh(std::make_shared<PendingMeshSlot>()),
      m_points(std::make_unique<VertexsData>())
{
}

MathGeometryPrivate::~MathGeometryPrivate() = default;

// Picks the material for grids without a colour: one set on the geometry wins, then one shared by
// colour, then a new one from the mesh's attributes. Rebuild passes the result to
// lyr_ConvertKernelMesh, which takes it over.
Material* MathGeometryPrivate::ChooseDefaultMaterial(const MbMesh& mesh)
{
    MathGeometry& p = lyr_p();
    if (p.HasMaterial()) {
        Material* head = p.GetHeadMaterial();
        // A head material equal to a default-constructed one is taken for the placeholder the
        // constructor adds.
        if (!(*head == Material()))
            return head;
        // The placeholder of construction gives way to the mesh's own colours.
        RemoveMaterialById(head->GetUniqueKey());
    }
    if (Material* shared = SharedMaterial(mesh))
        return shared;
    return lyr_MaterialFromAttributes(mesh, false);
}

// Looks up or makes the material for a plain colour in the table shared between geometries. Null
// means that sharing does not apply, and the caller or the converter makes a separate material.
Material* MathGeometryPrivate::SharedMaterial(const MbAttributeContainer& attributes)
{
    // Shared by plain colour only: a finish (106) would need the pair as the key.
    const MbAttribute* colour = attributes.GetSimpleAttribute(at_Color);
    if (!m_hash || colour == nullptr || attributes.GetSimpleAttribute(at_Visual) != nullptr)
        return nullptr;
    if (Material* found = m_hash->FindMaterial(colour))
        return found;
    // The colour is known to be present here, so the result is not null despite the `true`.
    Material* made = lyr_MaterialFromAttributes(attributes, true);
    m_hash->AddMaterial(colour, made);
    return made;
}

// Replaces the whole content by that of `mesh`. The old content has to go first, since the
// conversion appends, and the mesh must still be open while it does.
void MathGeometryPrivate::Rebuild(const MbMesh& mesh)
{
    MathGeometry& p = lyr_p();
    if (!p.IsEmpty()) {
        p.Clear();
    } else {
        // Without triangles there may still be polylines and points of an earlier mesh:
        // dropped too, so a rebuild never doubles them. Materials stay for the choice below.
        m_maps.Clear();
        p.ClearMeshGeometry();
        m_wireframe.Reset();
        m_points->Reset();
    }
    std::function<Material*(const MbAttributeContainer&)> shared;
    if (m_hash)
        shared = [this](const MbAttributeContainer& grid) { return SharedMaterial(grid); };
    lyr_ConvertKernelMesh(mesh, p, ChooseDefaultMaterial(mesh), *m_points, m_maps, shared, m_prepared.get());
    // The conversion may have moved the arrays out, so they are of no use for another mesh.
    m_prepared.reset();
    // A mesh of polylines or points alone has no triangles to close.
    if (!p.IsEmpty())
        p.CloseMesh();
    // The cached box belonged to the previous content.
    m_pBoundingBox.reset();
}

LYR_OBJECT_IMPL(MathGeometry)

MathGeometry::MathGeometry(Node* parent) : MeshGeometry(*new MathGeometryPrivate, parent)
{
    MathGeometryPrivate& d = lyr_d();
    d.m_pDataBuffer = new GeometryBuffer(GeometryBuffer::VertexBuffer, this);
    d.m_pPositionTraits = new GeometryTraits(this);
    d.m_pPositionTraits->SetName(String("vertexPosition"));
    d.m_pPositionTraits->SetVertexBaseType(GeometryTraits::Float);
    d.m_pPositionTraits->SetVertexSize(kMathPositionSize);
    d.m_pPositionTraits->SetAttributeType(GeometryTraits::VertexAttribute);
    d.m_pPositionTraits->SetGeometryBuffer(d.m_pDataBuffer);
    d.m_pPositionTraits->SetByteStride(kMathPositionStride);
    d.m_pDataBuffer->SetSyncData(true);
    AddGeometryTraits(d.m_pPositionTraits);
    // This connection drives the rebuild: new data in the buffer leads to UpdateGeometry.
    Object::Connect(d.m_pDataBuffer, &GeometryBuffer::DataModified, this, &MathGeometry::slotDataModified);
    // A placeholder, so that there is a material before any mesh arrives; ChooseDefaultMaterial
    // recognises and removes it.
    AddMaterial(new Material);
    d.JoinOnConstruction();
}

MathGeometry::~MathGeometry()
{
    // A generator still running on a pool thread now writes nothing.
    lyr_d().m_pendingMesh->Close();
    // Still pending, the build would wait for it for ever (and a new geometry at this address
    // would pass for it).
    try {
        if (SceneGeneratorPrivate* generator = SceneGeneratorPrivate::GetAlive())
            generator->ForgetGeometry(this);
    } catch (...) {
        // Nothing leaves a destructor.
    }
}

MathGeometryPrivate& MathGeometry::lyr_d()
{
    return static_cast<MathGeometryPrivate&>(MeshGeometry::lyr_d());
}

const MathGeometryPrivate& MathGeometry::lyr_d() const
{
    return static_cast<const MathGeometryPrivate&>(MeshGeometry::lyr_d());
}

// The same item again returns early, and its `sag` is then ignored; SetVisualSag changes the sag
// of an item already set. A null item is stored without joining a build.
void MathGeometry::SetMathItem(const MbItem* item, double sag)
{
    MathGeometryPrivate& d = lyr_d();
    if (item == d.m_item.get())
        return;
    d.m_item = item;
    d.m_visualSag = sag;
    if (item != nullptr)
        lyr_RegisterWithBuild(this);
}

const MbItem* MathGeometry::GetMathItem() const
{
    return lyr_d().m_item.get();
}

double MathGeometry::GetVisualSag() const
{
    return lyr_d().m_visualSag;
}

void MathGeometry::SetVisualSag(double sag)
{
    MathGeometryPrivate& d = lyr_d();
    // Without an item there is nothing to mesh, and a change within the tolerance is not worth a
    // new one.
    if (!d.m_item || std::fabs(sag - d.m_visualSag) <= kVisualSagTolerance)
        return;
    d.m_visualSag = sag;
    // Registered before the generator is set, so the build knows this geometry by the time its
    // mesh is complete.
    lyr_RegisterWithBuild(this);
    d.m_pDataBuffer->SetDataGenerator(std::make_shared<MeshBuilder>(d.m_pendingMesh, d.m_item.get(), sag));
    VisualSagModified(d.m_visualSag);
}

void MathGeometry::SetPendingMesh(const MbItem* mesh)
{
    lyr_d().m_pendingMesh->Put(mesh);
}

bool MathGeometry::HasPendingMesh() const
{
    return lyr_d().m_pendingMesh->HasMesh();
}

std::shared_ptr<PendingMeshSlot> MathGeometry::GetPendingMeshSlot() const
{
    return lyr_d().m_pendingMesh;
}

// With nothing pending it returns without a rebuild and without a signal, so extra calls are
// harmless. The local reference keeps the mesh alive through the conversion.
void MathGeometry::UpdateGeometry()
{
    MathGeometryPrivate& d = lyr_d();
    const SPtr<const MbItem> pending = d.m_pendingMesh->Take();
    if (!pending)
        return;
    if (pending->IsA() == st_Mesh) {
        d.Rebuild(static_cast<const MbMesh&>(*pending));
    } else {
        // Not a mesh (cannot come from the loader or the generator): shown as an empty one.
        d.Rebuild(MbMesh(false));
    }
    // The walk's table lives until its last geometry has filled.
    d.m_hash.reset();
    d.m_points->SetUseBufferObjects(IsUsedVertexBuffer());
    // Without a generator (none made yet, or gone at unload) there is no build to tell.
    if (SceneGeneratorPrivate* generator = SceneGeneratorPrivate::GetAlive())
        generator->CompleteGeometry(this);
    // Emitted last, when content, maps and points are in place for the receivers.
    BuildCompleted();
}

void MathGeometry::SetGeometryHash(std::shared_ptr<GeometryHash> hash)
{
    lyr_d().m_hash = std::move(hash);
}

std::shared_ptr<GeometryHash> MathGeometry::GetGeometryHash() const
{
    return lyr_d().m_hash;
}

// Maps and points go with the triangles, so no id is left that refers to a removed primitive.
void MathGeometry::Clear()
{
    MathGeometryPrivate& d = lyr_d();
    d.m_maps.Clear();
    MeshGeometry::Clear();
    d.m_points->Reset();
}

const MbCube& MathGeometry::GetBoundingBox()
{
    // A mesh of polylines has no triangles, so its box comes from the wireframe.
    if (IsEmpty())
        return GetWireBoundingBox();
    return MeshGeometry::GetBoundingBox();
}

void MathGeometry::SetUseVertexBufferObjects(bool use)
{
    lyr_d().m_points->SetUseBufferObjects(use);
    MeshGeometry::SetUseVertexBufferObjects(use);
}

MathGeometry::InfoPrimitive MathGeometry::QueryGeomByMath(unsigned kernelId) const
{
    return lyr_d().m_maps.QueryGeometry(kernelId);
}

MathGeometry::InfoPrimitive MathGeometry::QueryMathByGeometry(unsigned geometryId) const
{
    return lyr_d().m_maps.QueryKernel(geometryId);
}

const VertexsData& MathGeometry::GetPoints() const
{
    return *lyr_d().m_points;
}

GeometryBuffer* MathGeometry::GetDataBuffer() const
{
    return lyr_d().m_pDataBuffer;
}

GeometryTraits* MathGeometry::GetPositionAttribute() const
{
    return lyr_d().m_pPositionTraits;
}

void MathGeometry::VisualSagModified(double sag)
{
    lyr_Emit(&MathGeometry::VisualSagModified, sag);
}

void MathGeometry::BuildCompleted()
{
    lyr_Emit(&MathGeometry::BuildCompleted);
}

// The buffer's floats are ignored: they serve as a notice, while the mesh itself comes through the
// pending slot.
void MathGeometry::slotDataModified(const std::vector<float>&)
{
    UpdateGeometry();
}

// Draws triangles if there are any, else the polylines, and after either the points. Lighting is
// off for lines and points and is then set back to what it was.
void MathGeometry::OpenGLDraw(const RenderState& state)
{
    if (!IsEmpty()) {
        MeshGeometry::OpenGLDraw(state);
    } else if (!IsWireframeEmpty()) {
        OpenGLContextInterface* ctx = OpenGLContextInterface::GetCurrentContext();
        LYR_ASSERT(ctx != nullptr);
        const bool lighting = ctx->oglAllowLighting(false);
        // Selection mode draws the lines directly as strips; otherwise they take the normal
        // wireframe path.
        if (GlobalFlags::IsSelectionMode())
            OGLDrawWireframe(state, GL_LINE_STRIP);
        else
            RenderWireframe(state);
        (void)ctx->oglAllowLighting(lighting);
    }
    VertexsData& points = *lyr_d().m_points;
    if (points.GetPointCount() == 0)
        return;
    OpenGLContextInterface* ctx = OpenGLContextInterface::GetCurrentContext();
    LYR_ASSERT(ctx != nullptr);
    const bool lighting = ctx->oglAllowLighting(false);
    points.Draw(state, GL_POINTS);
    (void)ctx->oglAllowLighting(lighting);
}

} // namespace LYR
