/*
 * Holds a surface's colours, shininess, opacity and texture, and sends them to OpenGL, with or
 * without a shader program. A material also records its users, geometries by key and other users
 * by id; a change of opacity is passed on to the geometries, and the use count tells whether
 * anyone still needs the material. The selection part below keeps one process-wide state with two
 * colours, an optional replacement material and a shader program per context. Its glPerform sends
 * the replacement if there is one, otherwise the highlight or selection colour.
 */
#include "rendering/lyr_material.h"

#include "corelib/common/lyr_globalflags.h"
#include "corelib/lyr_global.h"
#include "corelib/nodes/lyr_feature_p.h"
#include "corelib/thread/lyr_mutex.h"
#include "opengl/lyr_openglcontextinterface.h"
#include "opengl/lyr_openglcontextinterface_p.h"
#include "opengl/lyr_openglfunctionlistinterface.h"
#include "opengl/lyr_openglshaderprogram.h"
#include "render/geometry/lyr_geometry.h"
#include "rendering/lyr_rendering_p.h"
#include "rendering/lyr_shader.h"
#include "rendering/lyr_texture2d.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace LYR {

// The data behind a Material. Code that changes a colour must also clear m_floatsValid, or
// glPerform goes on sending the old values.
class MaterialPrivate : public FeaturePrivate
{
public:
    Color m_ambient{0.8, 0.8, 0.8, 1.0};
    Color m_diffuse{1.0, 1.0, 1.0, 1.0};
    Color m_specular{0.5, 0.5, 0.5, 1.0};
    Color m_emission{0.0, 0.0, 0.0, 1.0};
    float m_shininess = 50.0f;
    // The geometries that use this material, not owned; they are told when its opacity may have
    // changed.
    std::map<NodeKey, Geometry*> m_geometries;
    // Users that are not geometries and need no notice; SelectionMaterial registers its
    // replacement this way.
    std::set<NodeKey> m_objectIds;
    // Owned: deleted with the material or when another texture takes its place.
    Texture2D* m_pTexture = nullptr;
    // Also written into the alpha of the colours by the setters.
    double m_opacity = 1.0;
    // Guards the two user containers only; the colours, the texture and the cached floats are read
    // and written without it.
    mutable Mutex m_mutex;
    // The four colours as OpenGL takes them, rebuilt after a colour changed.
    mutable float m_floats[4][4] = {};
    mutable bool m_floatsValid = false;

    using Floats = float[4][4];
    // Fills the cache on demand although it is const, and without the mutex, so it must not run
    // beside a colour change on another thread.
    const Floats& GetFloats() const
    {
        if (!m_floatsValid) {
            // This order fixes the row numbers: both glPerform overloads take 0 as ambient, 1 as
            // diffuse, 2 as specular and 3 as emission.
            const Color* colours[4] = {&m_ambient, &m_diffuse, &m_specular, &m_emission};
            for (int i = 0; i < 4; ++i) {
                double rgba[4];
                colours[i]->GetRgbF(&rgba[0], &rgba[1], &rgba[2], &rgba[3]);
                for (int k = 0; k < 4; ++k)
                    m_floats[i][k] = static_cast<float>(rgba[k]);
            }
            m_floatsValid = true;
        }
        return m_floats;
    }

    ~MaterialPrivate() override { delete m_pTexture; }

    // Leaves the texture and the registered users alone; callers deal with the texture themselves.
    void CopyAppearance(const MaterialPrivate& o)
    {
        m_ambient = o.m_ambient;
        m_diffuse = o.m_diffuse;
        m_specular = o.m_specular;
        m_emission = o.m_emission;
        m_floatsValid = false;
        m_shininess = o.m_shininess;
        m_opacity = o.m_opacity;
    }
    // A copy of the geometries, so that they are called without the mutex.
    [[nodiscard]] std::map<NodeKey, Geometry*> GeometriesCopy() const
    {
        MutexLocker lock(&m_mutex);
        return m_geometries;
    }
};

namespace {

// Returns the colour with its own alpha replaced.
Color lyr_WithAlpha(const Color& c, double alpha)
{
    Color result = c;
    result.SetAlphaF(alpha);
    return result;
}

// Asserts that a context is current and has its function list, so callers use the result without a
// test.
OpenGLFunctionListInterface* lyr_Functions()
{
    OpenGLContextInterface* ctx = detail::lyr_CurrentContext();
    OpenGLFunctionListInterface* func = ctx ? ctx->GetFunctionList() : nullptr;
    LYR_ASSERT(func != nullptr);
    return func;
}

// OpenGL refuses a shininess outside 0..128.
float lyr_SentShininess(float shininess)
{
    // NaN is caught first because the comparisons in clamp are false for it and would let it
    // through. A shininess of 200 is sent as 128, and -5 as 0.
    return std::isnan(shininess) ? 0.0f : std::clamp(shininess, 0.0f, 128.0f);
}

// Each material call of a glPerform, with `drain` after each one.
template <class Drain>
void lyr_ApplyColours(const float ambient[4], const float diffuse[4], const float specular[4],
                      const float emission[4], float shininess, Drain drain)
{
    const GLfloat sentShininess = lyr_SentShininess(shininess);
    ::glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, ambient);
    drain();
    ::glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, diffuse);
    drain();
    ::glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, specular);
    drain();
    ::glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, emission);
    drain();
    ::glMaterialfv(GL_FRONT_AND_BACK, GL_SHININESS, &sentShininess);
    // The diffuse colour is then set as the current colour too, which is what OpenGL draws with
    // when lighting is off.
    drain();
    ::glColor4fv(diffuse);
    drain();
}

// The shading-language program the texture uniforms go to, or null.
OpenGLShaderProgram* lyr_ActiveProgram()
{
    return detail::lyr_ActiveProgramForUniforms();
}

void lyr_AppendFixed(std::string& text, double value)
{
    // "%f" in the C locale, whatever the process locale.
    char buffer[400];
    // The largest double has 309 digits before the point; with sign, point and six decimals that
    // makes 317 characters, so 400 suffice and the error code need not be tested. 50 becomes
    // "50.000000".
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
    text.append(buffer, result.ptr);
}

} // namespace

LYR_OBJECT_IMPL(Material)

Material::Material() : Feature(*new MaterialPrivate, nullptr)
{
    SetObjectName("Material");
}

Material::Material(const Color& diffuse) : Material()
{
    // Written directly, since SetDiffuse would replace the colour's alpha by the opacity of 1.0.
    lyr_d().m_diffuse = diffuse;
    lyr_d().m_floatsValid = false;
}

Material::Material(const String& name, const float* rgba) : Material()
{
    SetObjectName(name);
    // A null pointer keeps the white default; otherwise four floats are read in the order red,
    // green, blue, alpha.
    if (rgba) {
        lyr_d().m_diffuse = Color(double(rgba[0]), double(rgba[1]), double(rgba[2]), double(rgba[3]));
        lyr_d().m_floatsValid = false;
    }
}

Material::Material(Texture2D* texture, const String& name) : Material()
{
    MaterialPrivate& d = lyr_d();
    // The material takes ownership of the texture, which must not be null.
    d.m_pTexture = texture;
    LYR_ASSERT(d.m_pTexture != nullptr);
    SetObjectName(name);
}

Material::Material(const Material& other) : Material()
{
    // The appearance only: users registered with the other never detach from a copy.
    SetObjectName(other.GetObjectName());
    MaterialPrivate& d = lyr_d();
    const MaterialPrivate& o = other.lyr_d();
    d.CopyAppearance(o);
    if (o.m_pTexture) {
        // A texture object of its own, because each material deletes the one it holds.
        d.m_pTexture = new Texture2D(*o.m_pTexture);
        LYR_ASSERT(d.m_pTexture != nullptr);
    }
}

Material& Material::operator=(const Material& other)
{
    // The object name and the registered users of this material stay as they were.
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
    if (o.m_pTexture) {
        // Made before the old texture is deleted, so an exception from the copy leaves this
        // material with the texture it had.
        Texture2D* pTexture = new Texture2D(*o.m_pTexture);
        LYR_ASSERT(pTexture != nullptr);
        delete d.m_pTexture;
        d.m_pTexture = pTexture;
    } else {
        DeleteTexture();
    }
    d.CopyAppearance(o);
    // The opacity may have changed, so each geometry recounts its transparent materials. Walking a
    // copy leaves a geometry free to call AddGeomObject or DetachGeomObject, which take the mutex.
    for (auto& entry : d.GeometriesCopy())
        entry.second->UpdateTransparentMaterialCount();
}

// Compares the appearance only; the name and the users do not count.
bool Material::operator==(const Material& other) const
{
    if (&other == this)
        return true;
    const MaterialPrivate& d = lyr_d();
    const MaterialPrivate& o = other.lyr_d();
    // Two textures are compared by value. If just one side has a texture, the materials differ.
    return d.m_ambient == o.m_ambient && d.m_diffuse == o.m_diffuse && d.m_specular == o.m_specular &&
           d.m_emission == o.m_emission && d.m_shininess == o.m_shininess && d.m_opacity == o.m_opacity &&
           (d.m_pTexture && o.m_pTexture ? *d.m_pTexture == *o.m_pTexture : !d.m_pTexture && !o.m_pTexture);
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

// The alpha of the given colour is ignored: an opaque colour set at opacity 0.3 is stored with
// alpha 0.3. The other three colour setters do the same.
void Material::SetAmbient(const Color& c)
{
    lyr_d().m_ambient = lyr_WithAlpha(c, lyr_d().m_opacity);
    lyr_d().m_floatsValid = false;
}

void Material::SetDiffuse(const Color& c)
{
    lyr_d().m_diffuse = lyr_WithAlpha(c, lyr_d().m_opacity);
    lyr_d().m_floatsValid = false;
}

void Material::SetSpecular(const Color& c)
{
    lyr_d().m_specular = lyr_WithAlpha(c, lyr_d().m_opacity);
    lyr_d().m_floatsValid = false;
}

void Material::SetEmission(const Color& c)
{
    lyr_d().m_emission = lyr_WithAlpha(c, lyr_d().m_opacity);
    lyr_d().m_floatsValid = false;
}

float Material::GetShininess() const
{
    return lyr_d().m_shininess;
}

void Material::SetShininess(float shininess)
{
    // Stored as given, so comparison and hash see the raw value; the limits of OpenGL are applied
    // only when it is sent.
    lyr_d().m_shininess = shininess;
}

double Material::GetOpacity() const
{
    // Reads the diffuse alpha, whereas IsTransparent reads m_opacity; SetOpacity writes both.
    return lyr_d().m_diffuse.GetAlphaF();
}

void Material::SetOpacity(double opacity)
{
    // NaN is ignored, since clamp would pass it on into the colours.
    if (std::isnan(opacity))
        return;
    // Out-of-range values are pulled in: 1.7 is stored as 1.0 and -0.2 as 0.0.
    opacity = std::clamp(opacity, 0.0, 1.0);
    MaterialPrivate& d = lyr_d();
    d.m_opacity = opacity;
    d.m_ambient.SetAlphaF(opacity);
    d.m_diffuse.SetAlphaF(opacity);
    d.m_specular.SetAlphaF(opacity);
    d.m_emission.SetAlphaF(opacity);
    d.m_floatsValid = false;
    // Each geometry counts its transparent materials, and this change may have moved the material
    // across that line.
    for (auto& entry : d.GeometriesCopy())
        entry.second->UpdateTransparentMaterialCount();
}

bool Material::IsTransparent() const
{
    return lyr_d().m_opacity < 1.0;
}

bool Material::IsMaterialPresentedTexture() const
{
    return lyr_d().m_pTexture != nullptr;
}

Texture2D* Material::GetTexture() const
{
    return lyr_d().m_pTexture;
}

void Material::SetTexture(Texture2D* pTexture)
{
    LYR_ASSERT(pTexture != nullptr);
    MaterialPrivate& d = lyr_d();
    // Without this test, setting the same texture again would delete it and keep the dangling
    // pointer.
    if (d.m_pTexture == pTexture)
        return;
    delete d.m_pTexture;
    d.m_pTexture = pTexture;
}

void Material::DeleteTexture()
{
    MaterialPrivate& d = lyr_d();
    delete d.m_pTexture;
    d.m_pTexture = nullptr;
}

bool Material::IsTextureLoaded() const
{
    const Texture2D* texture = lyr_d().m_pTexture;
    return texture && texture->IsLoaded();
}

unsigned Material::GetTextureID() const
{
    const Texture2D* texture = lyr_d().m_pTexture;
    // 0 stands for no texture.
    return texture ? texture->GetUniqueKey() : 0;
}

// Writes the appearance as one text and hashes it with 32-bit FNV-1a. The four packed colours come
// first in decimal, then shininess and opacity with six decimals, then the texture's key if there
// is one. The order and format are part of the result: changing either gives the same material
// another hash.
unsigned Material::GetHashMaterial() const
{
    const MaterialPrivate& d = lyr_d();
    std::string text;
    for (const Color* c : {&d.m_ambient, &d.m_diffuse, &d.m_specular, &d.m_emission})
        text += std::to_string(c->GetRgba());
    lyr_AppendFixed(text, static_cast<double>(d.m_shininess));
    lyr_AppendFixed(text, d.m_opacity);
    // The texture counts by its key and not by its content.
    if (d.m_pTexture)
        text += std::to_string(d.m_pTexture->GetUniqueKey());
    std::uint32_t hash = 2166136261u;
    for (const char ch : text) {
        // FNV-1a combines the byte before it multiplies. The cast keeps characters above 127 from
        // being sign-extended, and the product wraps modulo 2^32.
        hash ^= static_cast<unsigned char>(ch);
        hash *= 16777619u;
    }
    return hash;
}

bool Material::AddGeomObject(Geometry* geometry)
{
    if (!geometry)
        return false;
    MaterialPrivate& d = lyr_d();
    MutexLocker lock(&d.m_mutex);
    // False when the key is already registered; the pointer stored first then stays.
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
    // Two geometries and one id give 3.
    return static_cast<unsigned>(d.m_geometries.size() + d.m_objectIds.size());
}

bool Material::IsMaterialUnused() const
{
    return GetUseCount() == 0;
}

// Sends the material with the given alpha in place of its own, without changing the stored
// colours.
void Material::glPerform(float alpha)
{
    (void)lyr_Functions();
    const MaterialPrivate& d = lyr_d();
    float c[4][4];
    // A local copy, because the alpha is overwritten below and the cache must keep the material's
    // own.
    std::memcpy(c, d.GetFloats(), sizeof c);
    for (auto& colour : c)
        colour[3] = alpha;
    float* const ambient = c[0];
    float* const diffuse = c[1];
    float* const specular = c[2];
    float* const emission = c[3];
    // Texturing is switched through the OpenGL entry points directly; errors are drained once.
    const bool textureEnabled = ::glIsEnabled(GL_TEXTURE_2D) == GL_TRUE;
    if (d.m_pTexture) {
        if (!textureEnabled)
            ::glEnable(GL_TEXTURE_2D);
        d.m_pTexture->OGLBindTexture();
    } else if (textureEnabled) {
        ::glDisable(GL_TEXTURE_2D);
    }
    // The sampler "tex" reads texture unit 0, and "useTexture" tells the program whether to sample
    // it at all.
    if (OpenGLShaderProgram* program = lyr_ActiveProgram()) {
        program->setUniformValue("tex", 0);
        program->setUniformValue("useTexture", d.m_pTexture ? 1 : 0);
    }
    // The empty drain leaves errors pending during these calls; the single glGetError afterwards
    // collects one.
    lyr_ApplyColours(ambient, diffuse, specular, emission, d.m_shininess, [] {});
    (void)::glGetError();
}

// Sends the material with its own alpha, which SetOpacity has put into the colours. Unlike the
// overload with an alpha, it goes through the function list for the texturing switch and drains
// after each step.
void Material::glPerform()
{
    OpenGLFunctionListInterface* func = lyr_Functions();
    // An error left pending would show up at some later, unrelated glGetError call.
    const auto drain = [func] { (void)func->glGetError(); };
    const MaterialPrivate& d = lyr_d();
    const MaterialPrivate::Floats& c = d.GetFloats();
    const float* const ambient = c[0];
    const float* const diffuse = c[1];
    const float* const specular = c[2];
    const float* const emission = c[3];
    // Texturing is switched through the context's function list; every call's error is drained.
    drain();
    // Asked first so that texturing is switched only where the state differs.
    const bool textureEnabled = func->glIsEnabled(GL_TEXTURE_2D) == GL_TRUE;
    drain();
    OpenGLShaderProgram* program = lyr_ActiveProgram();
    if (d.m_pTexture) {
        if (!textureEnabled) {
            func->glEnable(GL_TEXTURE_2D);
            drain();
        }
        d.m_pTexture->OGLBindTexture();
        drain();
        if (program) {
            program->setUniformValue("tex", 0);
            drain();
            program->setUniformValue("useTexture", 1);
            drain();
        }
    } else if (program) {
        // With a program active, texturing is on even without a texture, and "useTexture" 0 is
        // what tells the program so. Only fixed-function drawing without a texture turns it off.
        if (!textureEnabled) {
            func->glEnable(GL_TEXTURE_2D);
            drain();
        }
        program->setUniformValue("tex", 0);
        drain();
        program->setUniformValue("useTexture", 0);
        drain();
    } else if (textureEnabled) {
        func->glDisable(GL_TEXTURE_2D);
        drain();
    }
    lyr_ApplyColours(ambient, diffuse, specular, emission, d.m_shininess, drain);
}

// ---- SelectionMaterial --------------------------------------------------------------

// The process-wide selection state, built at library load.
class SelectionMaterialPrivate
{
public:
    using ShaderEntries = std::vector<std::pair<const OpenGLContextInterface*, Shader*>>;

    // Guards the members below. The shader list is used without it, so calls that touch programs
    // need to stay on one thread.
    Mutex m_mutex;
    Color m_selection{0, 255, 0, 255};
    Color m_highlight{255, 255, 0, 255};
    // Chooses the highlight colour over the selection colour; a replacement material overrides
    // both.
    bool m_highlightMode = false;
    // While set, glPerform sends nothing and the OpenGL material stays as it was.
    bool m_locked = false;
    // Held by registration: m_objectId is entered among its users, and it is deleted on release if
    // no other user remains.
    Material* m_pReplacement = nullptr;
    // Null until the first SetSelectionMaterial, then the same for every replacement.
    NodeKey m_objectId;
    // One program per context, in insertion order (the sharing fallback walks it in order).
    // Never destroyed: the library's unload, which runs after static destructors at process
    // exit, still empties it.
    static ShaderEntries& m_selectionShaders;
};

SelectionMaterialPrivate::ShaderEntries& SelectionMaterialPrivate::m_selectionShaders =
    *new SelectionMaterialPrivate::ShaderEntries;

namespace {

SelectionMaterialPrivate* g_selection = nullptr;

SelectionMaterialPrivate& lyr_Selection()
{
    if (!g_selection)
        g_selection = new SelectionMaterialPrivate();
    return *g_selection;
}

// Lets go of the replacement, if any. Both callers hold the mutex.
void lyr_ReleaseReplacement(SelectionMaterialPrivate& s)
{
    if (!s.m_pReplacement)
        return;
    // Our own id must go first, or the material would still count as used and never be deleted.
    s.m_pReplacement->DetachObjectId(s.m_objectId);
    if (s.m_pReplacement->IsMaterialUnused())
        delete s.m_pReplacement;
    s.m_pReplacement = nullptr;
}

SelectionMaterialPrivate::ShaderEntries::iterator lyr_FindSelectionShader(const OpenGLContextInterface* context)
{
    auto& entries = SelectionMaterialPrivate::m_selectionShaders;
    return std::find_if(entries.begin(), entries.end(), [context](const auto& e) { return e.first == context; });
}

void lyr_RemoveSelectionShader(SelectionMaterialPrivate::ShaderEntries::iterator it)
{
    // Fetched before the erase, which invalidates the iterator.
    Shader* shader = it->second;
    SelectionMaterialPrivate::m_selectionShaders.erase(it);
    shader->DeleteShader();
    delete shader;
}

// The program for the current context: its own, or the first of its sharing group.
Shader* lyr_SelectionShaderForCurrentContext()
{
    OpenGLContextInterface* pContext = OpenGLContextInterface::GetCurrentContext();
    LYR_ASSERT(pContext != nullptr);
    LYR_ASSERT(pContext->IsValid());
    const auto it = lyr_FindSelectionShader(pContext);
    if (it != SelectionMaterialPrivate::m_selectionShaders.end())
        return it->second;
    // A context without a program of its own must share with another, whose program it can then
    // use.
    LYR_ASSERT(pContext->IsSharing());
    for (const auto& entry : SelectionMaterialPrivate::m_selectionShaders) {
        if (entry.first && OpenGLContextInterface::IsSame(entry.first, pContext))
            return entry.second;
    }
    // Reached when no context of the group has a program. No value is returned after it, so
    // lyr_Assert must not come back.
    lyr_Assert("pContext != nullptr", __FILE__, __LINE__);
}

} // namespace

namespace detail {

void lyr_LoadSelectionMaterial()
{
    (void)lyr_Selection();
}

void lyr_UnloadSelectionMaterial()
{
    // The programs' OpenGL objects go through their group: freed now only where a context of
    // the group is current, otherwise with the group.
    auto& entries = SelectionMaterialPrivate::m_selectionShaders;
    // Asks for begin() anew each time, since removing an entry shifts the vector.
    while (!entries.empty())
        lyr_RemoveSelectionShader(entries.begin());
    delete g_selection;
    g_selection = nullptr;
}

} // namespace detail

void SelectionMaterial::SetSelectionColor(const Color& c)
{
    SelectionMaterialPrivate& s = lyr_Selection();
    MutexLocker lock(&s.m_mutex);
    s.m_selection = c;
}

void SelectionMaterial::SetHighlightColor(const Color& c)
{
    SelectionMaterialPrivate& s = lyr_Selection();
    MutexLocker lock(&s.m_mutex);
    s.m_highlight = c;
}

void SelectionMaterial::SetHighlightMode(bool on)
{
    SelectionMaterialPrivate& s = lyr_Selection();
    MutexLocker lock(&s.m_mutex);
    s.m_highlightMode = on;
}

void SelectionMaterial::SetLockSelectionMaterial(bool lock)
{
    SelectionMaterialPrivate& s = lyr_Selection();
    MutexLocker locker(&s.m_mutex);
    s.m_locked = lock;
}

void SelectionMaterial::SetSelectionMaterial(Material* pMaterial)
{
    LYR_ASSERT(pMaterial != nullptr);
    SelectionMaterialPrivate& s = lyr_Selection();
    MutexLocker lock(&s.m_mutex);
    if (s.m_objectId.IsNull())
        s.m_objectId = NodeKey::GenerationKey();
    // Tested before the release: if the selection were the only user, releasing would delete the
    // very material being set.
    if (s.m_pReplacement == pMaterial)
        return;
    lyr_ReleaseReplacement(s);
    s.m_pReplacement = pMaterial;
    pMaterial->AddObjectId(s.m_objectId);
}

void SelectionMaterial::ResetSelectionMaterial()
{
    SelectionMaterialPrivate& s = lyr_Selection();
    MutexLocker lock(&s.m_mutex);
    lyr_ReleaseReplacement(s);
}

void SelectionMaterial::glPerform()
{
    SelectionMaterialPrivate& s = lyr_Selection();
    Color c;
    {
        MutexLocker lock(&s.m_mutex);
        if (s.m_locked)
            return;
        if (s.m_pReplacement) {
            Material* replacement = s.m_pReplacement;
            // Unlocked before the material is sent, so its OpenGL calls do not hold up threads
            // that change the selection state.
            lock.Unlock();
            replacement->glPerform();
            return;
        }
        // Copied under the lock, so that a colour set meanwhile cannot change it halfway through.
        c = s.m_highlightMode ? s.m_highlight : s.m_selection;
    }
    const float r = static_cast<float>(c.GetRedF());
    const float g = static_cast<float>(c.GetGreenF());
    const float b = static_cast<float>(c.GetBlueF());
    // Opaque whatever alpha was set. Ambient and diffuse both get this colour, so the selected
    // shape keeps its hue in the shade as well.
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

void SelectionMaterial::SetShadersFromFile(std::istream& vertexSource, std::istream& fragmentSource,
                                           const OpenGLContextInterface* context)
{
    // A context has at most one program here, so an earlier one is deleted first.
    const auto it = lyr_FindSelectionShader(context);
    if (it != SelectionMaterialPrivate::m_selectionShaders.end())
        lyr_RemoveSelectionShader(it);
    auto* shader = new Shader();
    // The entry is made before the sources are read. CreateShader has to follow, as it compiles
    // and links the program of an existing entry.
    SelectionMaterialPrivate::m_selectionShaders.emplace_back(context, shader);
    shader->SetupVertexFragmentShader(vertexSource, fragmentSource);
}

void SelectionMaterial::CreateShader(const OpenGLContextInterface* context)
{
    // SetShadersFromFile must have run for this very context; a program of a sharing context does
    // not count here.
    const auto it = lyr_FindSelectionShader(context);
    if (it == SelectionMaterialPrivate::m_selectionShaders.end())
        lyr_Assert("it != SelectionMaterialPrivate::m_selectionShaders.end()", __FILE__, __LINE__);
    it->second->CreateLinkProgrammShader();
}

void SelectionMaterial::DeleteShader(const OpenGLContextInterface* context)
{
    const auto it = lyr_FindSelectionShader(context);
    if (it == SelectionMaterialPrivate::m_selectionShaders.end())
        lyr_Assert("it != SelectionMaterialPrivate::m_selectionShaders.end()", __FILE__, __LINE__);
    lyr_RemoveSelectionShader(it);
}

// Looks for the context's own entry only. False does not rule out UseShaderForSelection, which
// also accepts a program from the sharing group.
bool SelectionMaterial::IsExistShader(const OpenGLContextInterface* context)
{
    return lyr_FindSelectionShader(context) != SelectionMaterialPrivate::m_selectionShaders.end();
}

void SelectionMaterial::UseShaderForSelection()
{
    lyr_SelectionShaderForCurrentContext()->ActivateProgram();
}

// The lookup is made for its assertions alone: a valid context must be current and have a program
// within reach, just as for UseShaderForSelection.
void SelectionMaterial::UnuseShaderForSelection()
{
    (void)lyr_SelectionShaderForCurrentContext();
    Shader::DeactivateProgram();
}

} // namespace LYR
