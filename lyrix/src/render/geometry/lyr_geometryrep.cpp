#include "render/geometry/lyr_geometryrep.h"

#include "corelib/lyr_global.h"
#include "render/geometry/lyr_geometryrep_p.h"
#include "render/geometry/lyr_wireframegeometry.h"

#include <algorithm>
#include <cstring>

namespace LYR {

LYR_OBJECT_IMPL(AbsGeometryRep)
LYR_OBJECT_IMPL(GeometryRep)

GeometryBuilder::~GeometryBuilder() = default;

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

const String& AbsGeometryRep::GetNameRep() const
{
    return lyr_d().m_name;
}

void AbsGeometryRep::SetNameRep(const String& name)
{
    lyr_d().m_name = name;
}

bool AbsGeometryRep::IsLoaded() const
{
    return lyr_d().m_loaded;
}

GeometryRep::GeometryRep(Node* parent) : GeometryRep(*new GeometryRepPrivate, parent)
{
    lyr_d().JoinOnConstruction();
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

bool GeometryRep::IsEmpty() const
{
    return lyr_d().m_geometries.empty();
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
    GeometryRepPrivate& d = lyr_d();
    d.m_geometries.push_back(geometry);
    d.m_loaded = true;
    if (!geometry->GetParent()) {
        geometry->SetParent(this);
        Object::Connect(geometry, &Geometry::GeometryDestroyed, this, &GeometryRep::DetachGeometry);
    }
}

void GeometryRep::DetachGeometry(Geometry* pGeometry)
{
    if (!pGeometry)
        return;
    auto& list = lyr_d().m_geometries;
    auto it = std::find_if(list.begin(), list.end(),
                           [pGeometry](WireframeGeometry* g) { return static_cast<Geometry*>(g) == pGeometry; });
    if (it != list.end())
        list.erase(it);
}

WireframeGeometry* GeometryRep::GetGeomAt(unsigned index) const
{
    LYR_ASSERT(index < lyr_d().m_geometries.size());
    return lyr_d().m_geometries[index];
}

unsigned GeometryRep::GetGeometryCount() const
{
    return static_cast<unsigned>(lyr_d().m_geometries.size());
}

unsigned GeometryRep::GetFaceCount() const
{
    unsigned total = 0;
    for (WireframeGeometry* g : lyr_d().m_geometries)
        total += g ? g->GetFaceCount(0) : 0u;
    return total;
}

unsigned GeometryRep::GetVertexCount() const
{
    unsigned total = 0;
    for (WireframeGeometry* g : lyr_d().m_geometries)
        total += g ? g->GetVertexCount() : 0u;
    return total;
}

unsigned GeometryRep::GetMaterialCount() const
{
    unsigned total = 0;
    for (WireframeGeometry* g : lyr_d().m_geometries)
        total += g ? g->GetMaterialCount() : 0u;
    return total;
}

std::set<Material*> GeometryRep::GetMaterials() const
{
    std::set<Material*> materials;
    for (WireframeGeometry* g : lyr_d().m_geometries)
        if (g) {
            const std::set<Material*> own = g->GetMaterialSet();
            materials.insert(own.begin(), own.end());
        }
    return materials;
}

void GeometryRep::SetGeometryBuilder(const std::shared_ptr<GeometryBuilder>& builder)
{
    GeometryRepPrivate& d = lyr_d();
    if (builder && d.m_builder && builder->IsEqual(d.m_builder.get()))
        return;
    d.m_builder = builder;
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
    static_cast<Geometry*>(value.GetVoidPtr())->UpdateGeometry();
}

std::shared_ptr<NCreatedModificationBasic> GeometryRep::CreateNodeModification() const
{
    auto record = std::make_shared<NCreatedModification<GeometryRepData>>(const_cast<GeometryRep*>(this));
    const GeometryRepPrivate& d = lyr_d();
    record->m_data.m_instanceCount = d.m_instanceCount;
    if (!d.m_geometries.empty() && d.m_geometries.front())
        record->m_data.m_geometryKey = d.m_geometries.front()->GetUniqueKey();
    record->m_data.m_primitiveType = d.m_primitiveType;
    record->m_data.m_builder = d.m_builder;
    return record;
}

} // namespace LYR
