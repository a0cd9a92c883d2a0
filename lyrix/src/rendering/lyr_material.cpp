#include "rendering/lyr_material.h"

#include "corelib/lyr_global.h"
#include "corelib/nodes/lyr_feature_p.h"
#include "corelib/thread/lyr_mutex.h"
#include "opengl/lyr_openglcontextinterface.h"
#include "opengl/lyr_openglfunctionlistinterface.h"
#include "render/geometry/lyr_geometry.h"

#include <map>
#include <set>

namespace LYR {

class MaterialPrivate : public FeaturePrivate
{
public:
    Color m_ambient{0.8, 0.8, 0.8, 1.0};
    Color m_diffuse{1.0, 1.0, 1.0, 1.0};
    Color m_specular{0.5, 0.5, 0.5, 1.0};
    Color m_emission{0.0, 0.0, 0.0, 1.0};
    float m_shininess = 50.0f;
    std::map<NodeKey, Geometry*> m_geometries;
    std::set<NodeKey> m_objectIds;
    double m_opacity = 1.0;
    mutable Mutex m_mutex;
};

namespace {

void lyr_ToFloats(const Color& c, float alpha, float out[4])
{
    out[0] = static_cast<float>(c.GetRedF());
    out[1] = static_cast<float>(c.GetGreenF());
    out[2] = static_cast<float>(c.GetBlueF());
    out[3] = alpha;
}

Color lyr_WithAlpha(const Color& c, double alpha)
{
    Color result = c;
    result.SetAlphaF(alpha);
    return result;
}

OpenGLFunctionListInterface* lyr_Functions()
{
    OpenGLContextInterface* ctx = OpenGLContextInterface::GetCurrentContext();
    OpenGLFunctionListInterface* func = ctx ? ctx->GetFunctionList() : nullptr;
    LYR_ASSERT(func != nullptr);
    return func;
}

void lyr_ApplyColours(const float ambient[4], const float diffuse[4], const float specular[4],
                      const float emission[4], float shininess)
{
    ::glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, ambient);
    ::glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, diffuse);
    ::glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, specular);
    ::glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, emission);
    ::glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, shininess);
    ::glColor4fv(diffuse);
}

} // namespace

LYR_OBJECT_IMPL(Material)

Material::Material() : Feature(*new MaterialPrivate, nullptr)
{
    SetObjectName("Material");
}

Material::Material(const Color& diffuse) : Material()
{
    lyr_d().m_diffuse = diffuse;
}

Material::Material(const String& name, const float* rgba) : Material()
{
    SetObjectName(name);
    if (rgba)
        lyr_d().m_diffuse = Color(double(rgba[0]), double(rgba[1]), double(rgba[2]), double(rgba[3]));
}

Material::Material(const Material& other) : Material()
{
    SetObjectName(other.GetObjectName());
    MaterialPrivate& d = lyr_d();
    const MaterialPrivate& o = other.lyr_d();
    d.m_ambient = o.m_ambient;
    d.m_diffuse = o.m_diffuse;
    d.m_specular = o.m_specular;
    d.m_emission = o.m_emission;
    d.m_shininess = o.m_shininess;
    d.m_opacity = o.m_opacity;
    MutexLocker lock(&o.m_mutex);
    d.m_geometries = o.m_geometries;
    d.m_objectIds = o.m_objectIds;
}

Material& Material::operator=(const Material& other)
{
    CopyFrom(other);
    return *this;
}

Material::~Material() = default;

MaterialPrivate& Material::lyr_d()
{
    return static_cast<MaterialPrivate&>(Feature::lyr_d());
}

const MaterialPrivate& Material::lyr_d() const
{
    return static_cast<const MaterialPrivate&>(Feature::lyr_d());
}

void Material::CopyFrom(const Material& other)
{
    if (&other == this)
        return;
    MaterialPrivate& d = lyr_d();
    const MaterialPrivate& o = other.lyr_d();
    d.m_ambient = o.m_ambient;
    d.m_diffuse = o.m_diffuse;
    d.m_specular = o.m_specular;
    d.m_emission = o.m_emission;
    d.m_shininess = o.m_shininess;
    d.m_opacity = o.m_opacity;
    std::map<NodeKey, Geometry*> users;
    {
        MutexLocker lock(&d.m_mutex);
        users = d.m_geometries;
    }
    for (auto& entry : users)
        entry.second->UpdateTransparentMaterialCount();
}

bool Material::operator==(const Material& other) const
{
    if (&other == this)
        return true;
    const MaterialPrivate& d = lyr_d();
    const MaterialPrivate& o = other.lyr_d();
    return d.m_ambient == o.m_ambient && d.m_diffuse == o.m_diffuse && d.m_specular == o.m_specular &&
           d.m_emission == o.m_emission && d.m_shininess == o.m_shininess && d.m_opacity == o.m_opacity;
}

Color Material::GetAmbient() const
{
    return lyr_d().m_ambient;
}

Color Material::GetDiffuse() const
{
    return lyr_d().m_diffuse;
}

Color Material::GetSpecular() const
{
    return lyr_d().m_specular;
}

Color Material::GetEmission() const
{
    return lyr_d().m_emission;
}

void Material::SetAmbient(const Color& c)
{
    lyr_d().m_ambient = lyr_WithAlpha(c, lyr_d().m_opacity);
}

void Material::SetDiffuse(const Color& c)
{
    lyr_d().m_diffuse = lyr_WithAlpha(c, lyr_d().m_opacity);
}

void Material::SetSpecular(const Color& c)
{
    lyr_d().m_specular = lyr_WithAlpha(c, lyr_d().m_opacity);
}

void Material::SetEmission(const Color& c)
{
    lyr_d().m_emission = lyr_WithAlpha(c, lyr_d().m_opacity);
}

float Material::GetShininess() const
{
    return lyr_d().m_shininess;
}

void Material::SetShininess(float shininess)
{
    lyr_d().m_shininess = shininess;
}

double Material::GetOpacity() const
{
    return lyr_d().m_diffuse.GetAlphaF();
}

void Material::SetOpacity(double opacity)
{
    MaterialPrivate& d = lyr_d();
    d.m_opacity = opacity;
    d.m_ambient.SetAlphaF(opacity);
    d.m_diffuse.SetAlphaF(opacity);
    d.m_specular.SetAlphaF(opacity);
    d.m_emission.SetAlphaF(opacity);
    std::map<NodeKey, Geometry*> users;
    {
        MutexLocker lock(&d.m_mutex);
        users = d.m_geometries;
    }
    for (auto& entry : users)
        entry.second->UpdateTransparentMaterialCount();
}

bool Material::IsTransparent() const
{
    return lyr_d().m_opacity < 1.0;
}

bool Material::IsMaterialPresentedTexture() const
{
    return false;
}

bool Material::AddGeomObject(Geometry* geometry)
{
    if (!geometry)
        return false;
    MaterialPrivate& d = lyr_d();
    MutexLocker lock(&d.m_mutex);
    return d.m_geometries.emplace(geometry->GetUniqueKey(), geometry).second;
}

bool Material::DetachGeomObject(NodeKey key)
{
    MaterialPrivate& d = lyr_d();
    MutexLocker lock(&d.m_mutex);
    return d.m_geometries.erase(key) > 0;
}

bool Material::AddObjectId(NodeKey id)
{
    MaterialPrivate& d = lyr_d();
    MutexLocker lock(&d.m_mutex);
    return d.m_objectIds.insert(id).second;
}

bool Material::DetachObjectId(NodeKey id)
{
    MaterialPrivate& d = lyr_d();
    MutexLocker lock(&d.m_mutex);
    return d.m_objectIds.erase(id) > 0;
}

unsigned Material::GetUseCount() const
{
    const MaterialPrivate& d = lyr_d();
    MutexLocker lock(&d.m_mutex);
    return static_cast<unsigned>(d.m_geometries.size() + d.m_objectIds.size());
}

bool Material::IsMaterialUnused() const
{
    return GetUseCount() == 0;
}

void Material::glPerform(float alpha)
{
    (void)lyr_Functions();
    const MaterialPrivate& d = lyr_d();
    float ambient[4], diffuse[4], specular[4], emission[4];
    lyr_ToFloats(d.m_ambient, alpha, ambient);
    lyr_ToFloats(d.m_diffuse, alpha, diffuse);
    lyr_ToFloats(d.m_specular, alpha, specular);
    lyr_ToFloats(d.m_emission, alpha, emission);
    if (::glIsEnabled(GL_TEXTURE_2D))
        ::glDisable(GL_TEXTURE_2D);
    lyr_ApplyColours(ambient, diffuse, specular, emission, d.m_shininess);
    (void)::glGetError();
}

void Material::glPerform()
{
    OpenGLFunctionListInterface* func = lyr_Functions();
    const MaterialPrivate& d = lyr_d();
    float ambient[4], diffuse[4], specular[4], emission[4];
    lyr_ToFloats(d.m_ambient, static_cast<float>(d.m_ambient.GetAlphaF()), ambient);
    lyr_ToFloats(d.m_diffuse, static_cast<float>(d.m_diffuse.GetAlphaF()), diffuse);
    lyr_ToFloats(d.m_specular, static_cast<float>(d.m_specular.GetAlphaF()), specular);
    lyr_ToFloats(d.m_emission, static_cast<float>(d.m_emission.GetAlphaF()), emission);
    if (func->glIsEnabled(GL_TEXTURE_2D))
        func->glDisable(GL_TEXTURE_2D);
    lyr_ApplyColours(ambient, diffuse, specular, emission, d.m_shininess);
    (void)::glGetError();
}

// ---- SelectionMaterial --------------------------------------------------------------

namespace {

struct SelectionState {
    Mutex m_mutex;
    Color m_selection{0, 255, 0, 255};
    Color m_highlight{255, 255, 0, 255};
    bool m_highlightMode = false;
    bool m_locked = false;
    Material* m_pReplacement = nullptr;
    NodeKey m_objectId;
};

SelectionState& lyr_Selection()
{
    static SelectionState state;
    return state;
}

void lyr_ReleaseReplacement(SelectionState& s)
{
    if (!s.m_pReplacement)
        return;
    s.m_pReplacement->DetachObjectId(s.m_objectId);
    if (s.m_pReplacement->IsMaterialUnused())
        delete s.m_pReplacement;
    s.m_pReplacement = nullptr;
}

} // namespace

void SelectionMaterial::SetSelectionColor(const Color& c)
{
    SelectionState& s = lyr_Selection();
    MutexLocker lock(&s.m_mutex);
    s.m_selection = c;
}

void SelectionMaterial::SetHighlightColor(const Color& c)
{
    SelectionState& s = lyr_Selection();
    MutexLocker lock(&s.m_mutex);
    s.m_highlight = c;
}

void SelectionMaterial::SetHighlightMode(bool on)
{
    SelectionState& s = lyr_Selection();
    MutexLocker lock(&s.m_mutex);
    s.m_highlightMode = on;
}

void SelectionMaterial::SetLockSelectionMaterial(bool lock)
{
    SelectionState& s = lyr_Selection();
    MutexLocker locker(&s.m_mutex);
    s.m_locked = lock;
}

void SelectionMaterial::SetSelectionMaterial(Material* pMaterial)
{
    LYR_ASSERT(pMaterial != nullptr);
    SelectionState& s = lyr_Selection();
    MutexLocker lock(&s.m_mutex);
    if (s.m_objectId.IsNull())
        s.m_objectId = NodeKey::GenerationKey();
    if (s.m_pReplacement == pMaterial)
        return;
    lyr_ReleaseReplacement(s);
    s.m_pReplacement = pMaterial;
    pMaterial->AddObjectId(s.m_objectId);
}

void SelectionMaterial::ResetSelectionMaterial()
{
    SelectionState& s = lyr_Selection();
    MutexLocker lock(&s.m_mutex);
    lyr_ReleaseReplacement(s);
}

void SelectionMaterial::glPerform()
{
    SelectionState& s = lyr_Selection();
    Color c;
    {
        MutexLocker lock(&s.m_mutex);
        if (s.m_locked)
            return;
        if (s.m_pReplacement) {
            Material* replacement = s.m_pReplacement;
            lock.Unlock();
            replacement->glPerform();
            return;
        }
        c = s.m_highlightMode ? s.m_highlight : s.m_selection;
    }
    const float r = static_cast<float>(c.GetRedF());
    const float g = static_cast<float>(c.GetGreenF());
    const float b = static_cast<float>(c.GetBlueF());
    const float colour[4] = {r, g, b, 1.0f};
    const float specular[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    const float emission[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    ::glColor4fv(colour);
    ::glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, colour);
    ::glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, colour);
    ::glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, specular);
    ::glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, emission);
    ::glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 50.0f);
}

} // namespace LYR
