/*
 * Compiles and links shader pairs, caches the locations of their attributes and uniforms, and
 * tracks which program is active. Each Shader registers under its id on construction and takes
 * itself out on destruction. Activation pushes the id on a stack, binds the program and has the
 * current context upload its variables; deactivation pops the id and binds the one below. Calls
 * must therefore come in pairs, and both do nothing in selection mode. Uniform uploads find their
 * target through the registry's active shader, so that pointer has to follow each change of the
 * active id.
 */
#include "rendering/lyr_shader.h"

#include "corelib/common/lyr_globalflags.h"
#include "corelib/global/lyr_uniqueid.h"
#include "corelib/kernel/lyr_exception.h"
#include "opengl/lyr_openglcontextinterface.h"
#include "opengl/lyr_openglshaderprogram.h"
#include "opengl/lyr_openglshaderprogram_p.h"
#include "rendering/lyr_light.h"
#include "rendering/lyr_rendering_p.h"

#include <algorithm>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace LYR {

// Holds one shader's two stages, its program and the locations read after linking, so that drawing
// does not look names up again.
class ShaderPrivate
{
public:
    explicit ShaderPrivate(Shader* owner)
        : m_owner(owner), m_vertex(std::make_unique<OpenGLShader>(OpenGLShader::VertexShader)),
          m_fragment(std::make_unique<OpenGLShader>(OpenGLShader::FragmentShader)),
          m_program(std::make_unique<OpenGLShaderProgram>()), m_id(static_cast<unsigned>(lyr_NextShaderId()))
    {
    }

    void ReadLocations();
    // Every light id of the maps with -1.
    void ResetLightLocations();

    Shader* m_owner;
    std::unique_ptr<OpenGLShader> m_vertex;
    std::unique_ptr<OpenGLShader> m_fragment;
    // Declared after the two stages and so destroyed before them: the program is given raw
    // pointers to both.
    std::unique_ptr<OpenGLShaderProgram> m_program;
    unsigned m_id;
    String m_name = "Empty Shader";
    // In OpenGL -1 means that the program has no such active variable; here it is also the value
    // before the first successful link.
    int m_positionAttr = -1;
    int m_textureAttr = -1;
    int m_colorAttr = -1;
    int m_normalAttr = -1;
    int m_modelViewMatrix = -1;
    int m_modelViewProjMatrix = -1;
    int m_modelViewInverseMatrix = -1;
    int m_enableLighting = -1;
    int m_enableLightingState = -1;
    // Light id (GL_LIGHT0 + n) -> location, one map per member of kLightMembers.
    std::map<unsigned, int> m_lightLocations[9];
};

namespace {

// The members of "light_state[<light id>]", in the order of the per-light maps.
constexpr const char* kLightMembers[9] = {
    "].position",       "].ambient_color",     "].diffuse_color",
    "].specular_color", "].spot_direction",    "].attenuation_factors",
    "].spot_exponent",  "].spot_cutoff_angle", "].compute_distance_attenuation"};
// Light ids are the OpenGL enumerants themselves. GL_LIGHT0 is 16384, so the second light has id
// 16385.
constexpr unsigned kFirstLightId = GL_LIGHT0;

// The registry in insertion order, the active-id stack and the active id; drawing thread only.
struct ShaderRegistry {
    // The pointers are not owned; a shader removes its own entry in DeleteShader.
    std::unordered_map<unsigned, Shader*> m_byId;
    std::list<unsigned> m_order;
    // Holds one id per open activation, so the same id may stand in it several times.
    std::vector<unsigned> m_stack;
    unsigned m_activeId = 0;
    // The shader of m_activeId (kept with it: drawing asks for it on every upload).
    Shader* m_activeShader = nullptr;

    void SetActive(unsigned id)
    {
        // An id that is not registered, such as 0 for no shader, leaves the cached pointer null.
        const auto it = m_byId.find(id);
        SetActive(id, it == m_byId.end() ? nullptr : it->second);
    }
    void SetActive(unsigned id, Shader* shader)
    {
        m_activeId = id;
        m_activeShader = shader;
    }
};

// Null before the first use and after the unload; lyr_ShaderRegistry creates it on demand.
ShaderRegistry* g_shaderRegistry = nullptr;

ShaderRegistry& lyr_ShaderRegistry()
{
    // Shaders made before the load or destroyed after the unload still find a registry.
    if (!g_shaderRegistry)
        g_shaderRegistry = new ShaderRegistry();
    return *g_shaderRegistry;
}

void lyr_Register(Shader* shader)
{
    // Called from the default constructor, to which the other constructors delegate, so a shader
    // is entered once however it is made.
    ShaderRegistry& r = lyr_ShaderRegistry();
    r.m_byId[shader->GetId()] = shader;
    r.m_order.push_back(shader->GetId());
}

int lyr_LightLocation(const std::map<unsigned, int>& map, unsigned lightId)
{
    // 0 is a valid location: an unknown light must not alias the first uniform.
    const auto it = map.find(lightId);
    return it == map.end() ? -1 : it->second;
}

void lyr_BindAndUpload(Shader* shader)
{
    // Binding comes first, then the upload through the current context. A null shader, a failed
    // bind or a missing context ends the work without an upload.
    if (!shader)
        return;
    // After a failed bind another program is bound: the upload would land in it.
    OpenGLShaderProgram* program = shader->GetProgramShader();
    if (!program->bind())
        return;
    OpenGLContextInterface* context = OpenGLContextInterface::GetCurrentContext();
    if (!context)
        return;
    // Marks the program as the bound one for this upload only (an assertion may throw through it).
    struct JustBound {
        OpenGLShaderProgramPrivate& m_program;
        explicit JustBound(OpenGLShaderProgramPrivate& p) : m_program(p) { m_program.m_justBound = true; }
        ~JustBound() { m_program.m_justBound = false; }
    } justBound(program->lyr_d());
    context->UpdateVariables();
}

} // namespace

void ShaderPrivate::ReadLocations()
{
    // Linking assigns the locations, so this must run again after each successful link; older
    // values may no longer fit.
    OpenGLShaderProgram& p = *m_program;
    m_positionAttr = p.GetAttribLocation("a_position");
    m_textureAttr = p.GetAttribLocation("a_textcoord0");
    m_colorAttr = p.GetAttribLocation("a_color");
    m_normalAttr = p.GetAttribLocation("a_normal");
    m_modelViewMatrix = p.uniformLocation("modelview_matrix");
    m_modelViewProjMatrix = p.uniformLocation("mvp_matrix");
    m_modelViewInverseMatrix = p.uniformLocation("inv_modelview_matrix");
    m_enableLighting = p.uniformLocation("enable_lighting");
    m_enableLightingState = p.uniformLocation("light_enable_state");
    const unsigned count = static_cast<unsigned>(Light::GetLightMaxCount());
    for (unsigned light = kFirstLightId; light < kFirstLightId + count; ++light) {
        for (int member = 0; member < 9; ++member) {
            // Builds the full uniform name from the light id, not from an index starting at 0: the
            // first light's position is "light_state[16384].position".
            const std::string name = "light_state[" + std::to_string(light) + kLightMembers[member];
            m_lightLocations[member][light] = p.uniformLocation(name.c_str());
        }
    }
}

void ShaderPrivate::ResetLightLocations()
{
    // Gives each known light an entry in all nine maps, so the tables are complete before anything
    // is linked.
    const unsigned count = static_cast<unsigned>(Light::GetLightMaxCount());
    for (auto& map : m_lightLocations) {
        map.clear();
        for (unsigned light = kFirstLightId; light < kFirstLightId + count; ++light)
            map.emplace(light, -1);
    }
}

namespace detail {

OpenGLShaderProgram* lyr_ActiveProgramForUniforms()
{
    // Reads the pointer directly rather than through lyr_ShaderRegistry, so that a mere query does
    // not create a registry. The result is null when no shader is active or GLSL is switched off.
    const ShaderRegistry* r = g_shaderRegistry;
    if (!r || r->m_activeId == 0 || !r->m_activeShader || !GlobalFlags::IsGlsLanguage())
        return nullptr;
    return r->m_activeShader->GetProgramShader();
}

void lyr_LoadShaderRegistry()
{
    (void)lyr_ShaderRegistry();
}

void lyr_UnloadShaderRegistry()
{
    // Only the table goes; the shaders belong to others. One destroyed later gets a fresh registry
    // in which its id is not found.
    delete g_shaderRegistry;
    g_shaderRegistry = nullptr;
}

} // namespace detail

Shader::Shader() : m_d(new ShaderPrivate(this))
{
    // The light maps are filled before the shader is registered, so one found by id already has
    // them.
    m_d->ResetLightLocations();
    lyr_Register(this);
}

Shader::Shader(std::istream& vertexSource, std::istream& fragmentSource) : Shader()
{
    // This only hands over the two sources for compiling. CreateLinkProgrammShader must follow
    // before the program has any locations.
    SetupVertexFragmentShader(vertexSource, fragmentSource);
}

Shader::Shader(const Shader& other) : Shader()
{
    // The copy keeps the name but has its own id and its own program: the stages are compiled
    // again from the source text and linked anew. A stage the other has not compiled is left as it
    // is.
    m_d->m_name = other.m_d->m_name;
    try {
        if (other.m_d->m_vertex->isCompiled())
            m_d->m_vertex->compileSourceCode(other.m_d->m_vertex->sourceCode());
        if (other.m_d->m_fragment->isCompiled())
            m_d->m_fragment->compileSourceCode(other.m_d->m_fragment->sourceCode());
        CreateLinkProgrammShader();
    } catch (...) {
        // The delegated-to constructor has finished, so the destructor runs on the way out; the
        // registry must not keep the address in any case.
        DeleteShader();
        throw;
    }
}

Shader& Shader::operator=(const Shader& other)
{
    ReplaceShader(other);
    return *this;
}

Shader::~Shader()
{
    // Must come before the private data is deleted, since it reads the id and may release the
    // program.
    DeleteShader();
    delete m_d;
}

unsigned Shader::GetId() const
{
    return m_d->m_id;
}

const String& Shader::GetName() const
{
    return m_d->m_name;
}

void Shader::SetName(const String& name)
{
    m_d->m_name = name;
}

void Shader::SetupVertexFragmentShader(std::istream& vertexSource, std::istream& fragmentSource)
{
    m_d->m_vertex->compileSourceFile(vertexSource);
    m_d->m_fragment->compileSourceFile(fragmentSource);
}

void Shader::CreateLinkProgrammShader()
{
    ShaderPrivate& d = *m_d;
    d.m_program->addShader(d.m_vertex.get());
    d.m_program->addShader(d.m_fragment.get());
    if (!d.m_program->link())
        throw Exception(String("Shader::SetupVertexFragmentShader ошибка линковки программы"), 0);
    // Reached only after a successful link; a failed one has thrown, and the locations stay as
    // they were.
    d.ReadLocations();
}

void Shader::ReplaceShader(const Shader& other)
{
    // Replacing a shader by itself would take its own program apart for nothing.
    if (&other == this)
        return;
    ShaderPrivate& d = *m_d;
    const ShaderPrivate& o = *other.m_d;
    // Both stages are attached again below, so the old ones are taken out first. Id and name stay
    // with this shader, so activations on the stack remain valid.
    d.m_program->removeAllShaders();
    if (o.m_vertex->isCompiled())
        d.m_vertex->compileSourceCode(o.m_vertex->sourceCode());
    if (o.m_fragment->isCompiled())
        d.m_fragment->compileSourceCode(o.m_fragment->sourceCode());
    d.m_program->addShader(d.m_vertex.get());
    d.m_program->addShader(d.m_fragment.get());
    if (d.m_program->link())
        d.ReadLocations();
}

OpenGLShaderProgram* Shader::GetProgramShader() const
{
    return m_d->m_program.get();
}

bool Shader::IsShaderUsed() const
{
    // Answers whether the program is linked, not whether it is the active one.
    return m_d->m_program->isLinked();
}

bool Shader::IsCanBeDeleted() const
{
    // Looks at the active id alone: a shader further down the stack also answers true, and
    // DeleteShader takes its id out of the stack.
    return m_d->m_id != lyr_ShaderRegistry().m_activeId;
}

int Shader::GetPositionAttrId() const
{
    return m_d->m_positionAttr;
}

int Shader::GetTextureAttrId() const
{
    return m_d->m_textureAttr;
}

int Shader::GetColorAttrId() const
{
    return m_d->m_colorAttr;
}

int Shader::GetNormalAttrId() const
{
    return m_d->m_normalAttr;
}

int Shader::GetModelViewMatrixId() const
{
    return m_d->m_modelViewMatrix;
}

int Shader::GetModelViewProjMatrixId() const
{
    return m_d->m_modelViewProjMatrix;
}

int Shader::GetModelViewInverseMatrixId() const
{
    return m_d->m_modelViewInverseMatrix;
}

int Shader::GetEnableLightingId() const
{
    return m_d->m_enableLighting;
}

int Shader::GetEnableLightingStateId() const
{
    return m_d->m_enableLightingState;
}

int Shader::GetPositionLightingId(unsigned lightId) const
{
    // The map numbers here and in the getters below follow the order of kLightMembers: 0 is the
    // position, 8 the distance attenuation. The two must be changed together. An unknown light
    // gives -1, a location that glUniform calls ignore.
    return lyr_LightLocation(m_d->m_lightLocations[0], lightId);
}

int Shader::GetAmbientLightingId(unsigned lightId) const
{
    return lyr_LightLocation(m_d->m_lightLocations[1], lightId);
}

int Shader::GetDiffuseLightingId(unsigned lightId) const
{
    return lyr_LightLocation(m_d->m_lightLocations[2], lightId);
}

int Shader::GetSpecularLightingId(unsigned lightId) const
{
    return lyr_LightLocation(m_d->m_lightLocations[3], lightId);
}

int Shader::GetSpotDirectionLightingId(unsigned lightId) const
{
    return lyr_LightLocation(m_d->m_lightLocations[4], lightId);
}

int Shader::GetAttebuationFactorsLightingId(unsigned lightId) const
{
    return lyr_LightLocation(m_d->m_lightLocations[5], lightId);
}

int Shader::GetSpotExponentLightingId(unsigned lightId) const
{
    return lyr_LightLocation(m_d->m_lightLocations[6], lightId);
}

int Shader::GetSpotCutoffLightingId(unsigned lightId) const
{
    return lyr_LightLocation(m_d->m_lightLocations[7], lightId);
}

int Shader::GetDistanceAttenuationLightingId(unsigned lightId) const
{
    return lyr_LightLocation(m_d->m_lightLocations[8], lightId);
}

void Shader::ActivateProgram()
{
    if (GlobalFlags::IsSelectionMode())
        return;
    ShaderRegistry& r = lyr_ShaderRegistry();
    // Pushed even when the shader is active already, so that each activation has its own entry to
    // pop. Activating 3, 3 and 5 gives the stack 3, 3, 5; one deactivation makes 3 active again,
    // and the next leaves it active.
    r.m_stack.push_back(m_d->m_id);
    if (m_d->m_id == r.m_activeId)
        return;
    // The active id is set before the upload, because the upload finds its program through the
    // active shader.
    r.SetActive(m_d->m_id);
    lyr_BindAndUpload(r.m_activeShader);
}

bool Shader::ActivateProgram(unsigned id)
{
    if (GlobalFlags::IsSelectionMode())
        return false;
    Shader* shader = GetShaderById(id);
    // An unknown id is refused before anything is pushed. After a false result the caller must not
    // deactivate, or it would pop somebody else's activation.
    if (!shader)
        return false;
    ShaderRegistry& r = lyr_ShaderRegistry();
    r.m_stack.push_back(id);
    if (id != r.m_activeId) {
        r.SetActive(id, shader);
        lyr_BindAndUpload(shader);
    }
    return true;
}

void Shader::DeactivateProgram()
{
    // Mirrors the test in ActivateProgram. The mode has to be the same at both ends of a pair, or
    // the stack gets out of step.
    if (GlobalFlags::IsSelectionMode())
        return;
    ShaderRegistry& r = lyr_ShaderRegistry();
    if (r.m_stack.empty())
        return;
    const unsigned popped = r.m_stack.back();
    r.m_stack.pop_back();
    if (r.m_stack.empty()) {
        // The popped id is the active one, whose shader is at hand.
        Shader* shader = popped == r.m_activeId ? r.m_activeShader : GetShaderById(popped);
        // The last activation has ended: no shader is active from here on, and the popped program
        // is released.
        r.SetActive(0, nullptr);
        if (shader)
            shader->GetProgramShader()->release();
        return;
    }
    // The stack keeps ids, not pointers, so the shader below is looked up again.
    r.SetActive(r.m_stack.back());
    if (r.m_activeShader)
        r.m_activeShader->GetProgramShader()->bind();
}

void Shader::DeleteShader()
{
    const unsigned id = m_d->m_id;
    if (id == 0)
        return;
    ShaderRegistry& r = lyr_ShaderRegistry();
    // Removes each occurrence of the id, not just the top one. With the stack 3, 5, 3 and shader 3
    // going, 5 remains and becomes active.
    r.m_stack.erase(std::remove(r.m_stack.begin(), r.m_stack.end(), id), r.m_stack.end());
    const auto it = r.m_byId.find(id);
    // The entry is removed only if it still points to this object. That also makes a second call
    // harmless, as happens when the copy constructor fails and the destructor follows.
    if (it != r.m_byId.end() && it->second == this) {
        r.m_byId.erase(it);
        r.m_order.remove(id);
    }
    if (r.m_activeId != id)
        return;
    // The active program went: the new top becomes current and bound (none: program 0), so the
    // active id never names a shader that is gone.
    r.SetActive(r.m_stack.empty() ? 0 : r.m_stack.back());
    if (!OpenGLContextInterface::GetCurrentContext())
        return; // nothing is bound without a context
    // This shader's own program still exists here, because the destructor deletes the private data
    // afterwards.
    if (r.m_activeId == 0)
        m_d->m_program->release();
    else if (r.m_activeShader)
        r.m_activeShader->GetProgramShader()->bind();
}

Shader* Shader::GetActiveShader()
{
    return lyr_ShaderRegistry().m_activeShader;
}

bool Shader::IsExistActiveShader()
{
    // Judges by the id, whereas GetActiveShader returns the cached pointer, which is null for an
    // id that is not registered.
    return lyr_ShaderRegistry().m_activeId != 0;
}

Shader* Shader::GetShaderById(unsigned id)
{
    // The shared lookup for ids; an unknown one gives null, which IsExistIdAsShader and the static
    // ActivateProgram rely on.
    const ShaderRegistry& r = lyr_ShaderRegistry();
    const auto it = r.m_byId.find(id);
    return it == r.m_byId.end() ? nullptr : it->second;
}

bool Shader::IsExistIdAsShader(unsigned id)
{
    return GetShaderById(id) != nullptr;
}

unsigned Shader::GetShaderCount()
{
    return static_cast<unsigned>(lyr_ShaderRegistry().m_byId.size());
}

} // namespace LYR
