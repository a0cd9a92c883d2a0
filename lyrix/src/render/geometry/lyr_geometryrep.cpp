/*
 * Keeps representations and the geometry lists they share. Name, loaded flag and share count live
 * in a counted group, the type and the geometries in a list that goes with it. Assigning one
 * GeometryRep to another moves it to the other's group and list, so later edits show in both,
 * while primitive type and builder stay with the single representation. Towards the engine,
 * CreateNodeModification gives the starting state and SetGeometryBuilder reports later builders;
 * coming back, SceneModificationEvent receives a geometry pointer and updates that geometry if it
 * is still listed.
 */
#include "render/geometry/lyr_geometryrep.h"

#include "corelib/lyr_global.h"
#include "render/geometry/lyr_geometryrep_p.h"
#include "render/geometry/lyr_meshgeometry.h"
#include "render/geometry/lyr_wireframegeometry.h"

#include <algorithm>
#include <cstring>

namespace LYR {

LYR_OBJECT_IMPL(AbsGeometryRep)
LYR_OBJECT_IMPL(GeometryRep)

GeometryBuilder::~GeometryBuilder() = default;

// ---- Sharing groups ---------------------------------------------------------------------

AbsGeometryRepPrivate::AbsGeometryRepPrivate() : m_pGroup(new detail::AbsGeometryRepGroup) {}

AbsGeometryRepPrivate::~AbsGeometryRepPrivate()
{
    LeaveGroup();
}

void AbsGeometryRepPrivate::LeaveGroup()
{
    // The member that brings the count to 0 deletes the group. The pointer is cleared in either
    // case, so a second call does nothing.
    if (m_pGroup && --m_pGroup->m_shareCount == 0)
        delete m_pGroup;
    m_pGroup = nullptr;
}

void AbsGeometryRepPrivate::JoinGroup(detail::AbsGeometryRepGroup* group)
{
    // Counted in before the old group is left. If `group` is already the current one with a count
    // of 1, it goes to 2 and back to 1; the other way round it would reach 0 and be deleted before
    // being stored again.
    ++group->m_shareCount;
    LeaveGroup();
    m_pGroup = group;
}

GeometryRepPrivate::GeometryRepPrivate() : m_pList(new detail::GeometryRepList) {}

// Runs before the base destructor leaves the group, so the count still includes this member: 1
// means nobody else uses the list, 2 means another member goes on using it.
GeometryRepPrivate::~GeometryRepPrivate()
{
    // The list goes with the last member of the group; the group is left afterwards.
    if (m_pGroup && m_pGroup->m_shareCount == 1)
        delete m_pList;
    m_pList = nullptr;
}

// ---- AbsGeometryRep ----------------------------------------------------------------------

AbsGeometryRep::AbsGeometryRep(Node* parent) : AbsGeometryRep(*new AbsGeometryRepPrivate, parent) {}

AbsGeometryRep::AbsGeometryRep(AbsGeometryRepPrivate& d, Node* parent) : Feature(d, parent) {}

AbsGeometryRep::~AbsGeometryRep() = default;

AbsGeometryRepPrivate& AbsGeometryRep::lyr_d()
{
    return static_cast<AbsGeometryRepPrivate&>(Feature::lyr_d());
}

const AbsGeometryRepPrivate& AbsGeometryRep::lyr_d() const
{
    return static_cast<const AbsGeometryRepPrivate&>(Feature::lyr_d());
}

AbsGeometryRep& AbsGeometryRep::operator=(const AbsGeometryRep& other)
{
    if (this != &other && lyr_d().m_pGroup != other.lyr_d().m_pGroup)
        lyr_d().JoinGroup(other.lyr_d().m_pGroup);
    return *this;
}

bool AbsGeometryRep::operator==(const AbsGeometryRep& other) const
{
    return lyr_d().m_pGroup == other.lyr_d().m_pGroup;
}

const String& AbsGeometryRep::GetNameRep() const
{
    return lyr_d().m_pGroup->m_name;
}

void AbsGeometryRep::SetNameRep(const String& name)
{
    lyr_d().m_pGroup->m_name = name;
}

bool AbsGeometryRep::IsLoaded() const
{
    return lyr_d().m_pGroup->m_loaded;
}

void AbsGeometryRep::SetLoaded(bool loaded)
{
    lyr_d().m_pGroup->m_loaded = loaded;
}

bool AbsGeometryRep::IsReferenceEmpty() const
{
    return lyr_d().m_pGroup->m_shareCount == 1;
}

// ---- GeometryRep -------------------------------------------------------------------------

GeometryRep::GeometryRep(Node* parent) : GeometryRep(*new GeometryRepPrivate, parent)
{
    lyr_d().JoinOnConstruction();
}

GeometryRep::GeometryRep(WireframeGeometry* geometry, Node* parent) : GeometryRep(parent)
{
    AddGeometry(geometry);
    if (geometry)
        SetNameRep(geometry->GetObjectName());
}

GeometryRep::GeometryRep(GeometryRepPrivate& d, Node* parent) : AbsGeometryRep(d, parent) {}

GeometryRep::~GeometryRep() = default;

GeometryRepPrivate& GeometryRep::lyr_d()
{
    return static_cast<GeometryRepPrivate&>(AbsGeometryRep::lyr_d());
}

const GeometryRepPrivate& GeometryRep::lyr_d() const
{
    return static_cast<const GeometryRepPrivate&>(AbsGeometryRep::lyr_d());
}

AbsGeometryRep& GeometryRep::operator=(const AbsGeometryRep& other)
{
    return AbsGeometryRep::operator=(other);
}

GeometryRep& GeometryRep::operator=(const GeometryRep& other)
{
    GeometryRepPrivate& d = lyr_d();
    const GeometryRepPrivate& o = other.lyr_d();
    if (this == &other || d.m_pList == o.m_pList)
        return *this;
    // Has to come before the join. Afterwards the count is that of the other's group, at least 2,
    // and would no longer tell whether the old list had another user. With other members left in
    // the old group, the list stays with them.
    if (IsReferenceEmpty())
        delete d.m_pList;
    AbsGeometryRep::operator=(other);
    d.m_pList = o.m_pList;
    // In reference mode geometries are only listed, so no destruction signals are connected.
    // Otherwise this member needs its own connections to the geometries it has just come to share.
    if (d.m_referenceMode)
        return *this;
    for (WireframeGeometry* geometry : d.Geometries())
        if (geometry)
            Object::Connect(geometry, &Geometry::GeometryDestroyed, this, &GeometryRep::DetachGeometry);
    return *this;
}

int GeometryRep::GetRepType() const
{
    return lyr_d().m_pList->m_repType;
}

bool GeometryRep::IsEmpty() const
{
    return lyr_d().Geometries().empty();
}

void GeometryRep::ReplaceRep(AbsGeometryRep* other)
{
    auto* rep = dynamic_cast<GeometryRep*>(other);
    LYR_ASSERT(rep != nullptr);
    GeometryRepPrivate& d = lyr_d();
    d.m_pList->m_repType = rep->GetRepType();
    // Drops the entries only; the geometries that were listed are not destroyed. As the list is
    // shared, the whole group sees the new type and content.
    d.Geometries().clear();
    SetNameRep(rep->GetNameRep());
    // Type and name have been taken over by now; with nothing to move, the loaded flag keeps its
    // former value.
    if (rep->IsEmpty())
        return;
    std::vector<WireframeGeometry*>& theirs = rep->lyr_d().Geometries();
    const std::vector<WireframeGeometry*> moved = theirs;
    theirs.clear();
    d.Geometries().insert(d.Geometries().end(), moved.begin(), moved.end());
    SetLoaded(true);
}

TypeTriangulation GeometryRep::GetPrimitiveType() const
{
    return lyr_d().m_primitiveType;
}

void GeometryRep::SetPrimitiveType(TypeTriangulation type)
{
    lyr_d().m_primitiveType = type;
}

void GeometryRep::AddGeometry(WireframeGeometry* geometry)
{
    if (!geometry)
        return;
    lyr_d().Geometries().push_back(geometry);
    SetLoaded(true);
    // The entry is already in the list, whatever happens here. A geometry that has a parent keeps
    // it and gets no connection, so its destruction does not remove the entry by itself.
    if (!lyr_d().m_referenceMode && !geometry->GetParent()) {
        geometry->SetParent(this);
        Object::Connect(geometry, &Geometry::GeometryDestroyed, this, &GeometryRep::DetachGeometry);
    }
}

void GeometryRep::DetachGeometry(Geometry* pGeometry)
{
    if (!pGeometry)
        return;
    auto& list = lyr_d().Geometries();
    // Only addresses are compared and nothing is called on the geometry, because the signal may
    // come while it is being destroyed. A pointer that is not listed changes nothing.
    auto it = std::find_if(list.begin(), list.end(),
                           [pGeometry](WireframeGeometry* g) { return static_cast<Geometry*>(g) == pGeometry; });
    if (it != list.end())
        list.erase(it);
}

void GeometryRep::ShiftGeometryFromRep(GeometryRep* other)
{
    if (!other || other == this)
        return;
    const std::vector<WireframeGeometry*> moved = other->lyr_d().Geometries();
    for (WireframeGeometry* geometry : moved) {
        if (geometry)
            geometry->SetParent(this);
        AddGeometry(geometry);
    }
    other->lyr_d().Geometries().clear();
}

void GeometryRep::DeleteEmptyGeometry()
{
    // A copy: each destruction detaches the geometry from the list through its signal.
    const std::vector<WireframeGeometry*> snapshot = lyr_d().Geometries();
    for (WireframeGeometry* geometry : snapshot) {
        if (!geometry || geometry->GetVertexCount() != 0)
            continue;
        // Needed although destruction sends a signal: a geometry that was added with a parent has
        // no connection to this representation, and its entry would be left pointing at freed
        // memory.
        DetachGeometry(geometry);
        delete geometry;
    }
}

WireframeGeometry* GeometryRep::GetGeomAt(unsigned index) const
{
    LYR_ASSERT(index < lyr_d().Geometries().size());
    return lyr_d().Geometries()[index];
}

WireframeGeometry* GeometryRep::GetGeomByKey(NodeKey key) const
{
    for (WireframeGeometry* g : lyr_d().Geometries())
        if (g && g->GetUniqueKey() == key)
            return g;
    return nullptr;
}

bool GeometryRep::IsGeometryInRep(const WireframeGeometry* geometry) const
{
    const auto& list = lyr_d().Geometries();
    return std::find(list.begin(), list.end(), geometry) != list.end();
}

const std::vector<WireframeGeometry*>* GeometryRep::GetGeometryList() const
{
    // The live list, not a copy: additions and removals by any group member show through it. It
    // can be deleted when this representation is assigned to another, so the pointer should not be
    // kept across that.
    return &lyr_d().Geometries();
}

unsigned GeometryRep::GetGeometryCount() const
{
    return static_cast<unsigned>(lyr_d().Geometries().size());
}

MbCube GeometryRep::GetBoundingBox() const
{
    MbCube box;
    for (WireframeGeometry* g : lyr_d().Geometries())
        if (g)
            box |= g->GetBoundingBox();
    return box;
}

bool GeometryRep::IsBoundingBoxValid() const
{
    // One geometry with an invalid box makes the answer false; null entries are passed over, and
    // an empty list gives true.
    for (WireframeGeometry* g : lyr_d().Geometries())
        if (g && !g->IsBoundingBoxValid())
            return false;
    return true;
}

unsigned GeometryRep::GetFaceCount() const
{
    unsigned total = 0;
    for (WireframeGeometry* g : lyr_d().Geometries())
        total += g ? g->GetFaceCount(0) : 0u;
    return total;
}

unsigned GeometryRep::GetVertexCount() const
{
    unsigned total = 0;
    for (WireframeGeometry* g : lyr_d().Geometries())
        total += g ? g->GetVertexCount() : 0u;
    return total;
}

double GeometryRep::GetVolume() const
{
    double total = 0.0;
    for (WireframeGeometry* g : lyr_d().Geometries())
        total += g ? g->GetVolume() : 0.0;
    return total;
}

unsigned GeometryRep::GetMaterialCount() const
{
    // Adds up the counts of the geometries without looking for materials they share: two
    // geometries with two materials each, one of them common, give 4, while GetMaterials returns a
    // set of 3.
    unsigned total = 0;
    for (WireframeGeometry* g : lyr_d().Geometries())
        total += g ? g->GetMaterialCount() : 0u;
    return total;
}

std::set<Material*> GeometryRep::GetMaterials() const
{
    std::set<Material*> materials;
    for (WireframeGeometry* g : lyr_d().Geometries())
        if (g) {
            const std::set<Material*> own = g->GetMaterialSet();
            materials.insert(own.begin(), own.end());
        }
    return materials;
}

void GeometryRep::SetUseVertexBufferObjects(bool on)
{
    for (WireframeGeometry* g : lyr_d().Geometries())
        if (g)
            g->SetUseVertexBufferObjects(on);
}

void GeometryRep::CreateVertexBufferClientSide(bool update)
{
    for (WireframeGeometry* g : lyr_d().Geometries())
        if (g)
            g->ReleaseVertexBufferClientSide(update);
}

void GeometryRep::DuplicateVertexBufferToClientSide()
{
    for (WireframeGeometry* g : lyr_d().Geometries())
        if (g)
            g->CopyVertexBufferToClientSide();
}

void GeometryRep::ReverseNormals()
{
    for (WireframeGeometry* g : lyr_d().Geometries())
        if (g)
            g->InvertNormals();
}

void GeometryRep::TransformGeometriesByMatrix(const MbMatrix3D& matrix)
{
    for (WireframeGeometry* g : lyr_d().Geometries())
        if (g)
            g->TransformVerticesByMatrix(matrix);
}

void GeometryRep::ReplaceMaterialById(NodeKey key, Material* material)
{
    // Finding the key is not enough: a geometry that has the material but is not a MeshGeometry is
    // left as it is.
    for (WireframeGeometry* g : lyr_d().Geometries())
        if (g && g->HasMaterialById(key))
            if (auto* mesh = dynamic_cast<MeshGeometry*>(g))
                mesh->ReplaceMaterial(key, material);
}

void GeometryRep::SetGeometryBuilder(const std::shared_ptr<GeometryBuilder>& builder)
{
    GeometryRepPrivate& d = lyr_d();
    // Builders are compared only when both exist. Setting null therefore gets past this check,
    // clears the stored builder and is reported like any other change.
    if (builder && d.m_builder && builder->IsEqual(d.m_builder.get()))
        return;
    d.m_builder = builder;
    // Without a watcher the builder is just stored; CreateNodeModification puts it into the
    // created record later.
    if (d.m_pWatcher) {
        auto record = std::make_shared<PropUpdatedModification>(GetUniqueKey());
        record->SetStaticPropertyName("geometryFactory");
        record->SetValue(Variant(std::shared_ptr<GeometryBuilder>(builder)));
        d.NotifyWatcher(record);
    }
}

std::shared_ptr<GeometryBuilder> GeometryRep::GetGeometryBuilder() const
{
    return lyr_d().m_builder;
}

void GeometryRep::SceneModificationEvent(const std::shared_ptr<SceneModification>& record)
{
    const auto updated = lyr_RecordCast<PropUpdatedModification>(record);
    if (!updated || std::strcmp(updated->GetPropertyName().c_str(), "geometry") != 0)
        return;
    const Variant& value = updated->PeekValue();
    if (value.GetType() != VariantType::VoidPtr || !value.GetVoidPtr())
        return;
    // The pointer was taken on a pool thread; the geometry may have gone since.
    const auto& list = lyr_d().Geometries();
    const auto it = std::find_if(list.begin(), list.end(), [&value](WireframeGeometry* g) {
        // The address is compared as that of the Geometry part, since a base part may lie at
        // another address than the whole object. The sender has to convert to Geometry* before
        // void* too, or the entry is not found.
        return g && static_cast<void*>(static_cast<Geometry*>(g)) == value.GetVoidPtr();
    });
    if (it != list.end())
        (*it)->UpdateGeometry();
}

std::shared_ptr<NCreatedModificationBasic> GeometryRep::CreateNodeModification() const
{
    auto record = std::make_shared<NCreatedModification<GeometryRepData>>(const_cast<GeometryRep*>(this));
    const GeometryRepPrivate& d = lyr_d();
    record->m_data.m_instanceCount = d.m_instanceCount;
    // Only the first geometry is named in the record. With an empty list, or a null first entry,
    // the key stays default-constructed. The primitive type travels as a plain int, so
    // TriangleStrip arrives as 1.
    if (!d.Geometries().empty() && d.Geometries().front())
        record->m_data.m_geometryKey = d.Geometries().front()->GetUniqueKey();
    record->m_data.m_primitiveType = d.m_primitiveType;
    record->m_data.m_builder = d.m_builder;
    return record;
}

} // namespace LYR
