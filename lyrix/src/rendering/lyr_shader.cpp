#include "rendering/lyr_shader.h"

#include "corelib/common/lyr_globalflags.h"
#include "corelib/global/lyr_uniqueid.h"
#include "corelib/kernel/lyr_exception.h"
#include "opengl/lyr_openglcontextinterface.h"
#include "opengl/lyr_openglshaderprogram.h"

#include <algorithm>
#include <list>
#include <memory>
#include <unordered_map>
#include <vector>

namespace LYR {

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

    Shader* m_owner;
    std::unique_ptr<OpenGLShader> m_vertex;
    std::unique_ptr<OpenGLShader> m_fragment;
    std::unique_ptr<OpenGLShaderProgram> m_program;
    unsigned m_id;
    String m_name = "Empty Shader";
    int m_positionAttr = -1;
    int m_textureAttr = -1;
    int m_colorAttr = -1;
    int m_normalAttr = -1;
    int m_modelViewMatrix = -1;
    int m_modelViewProjMatrix = -1;
    int m_modelViewInverseMatrix = -1;
    int m_enableLighting = -1;
    int m_enableLightingState = -1;
};

namespace {

// The registry in insertion order, the active-id stack and the active id; drawing thread only.
struct ShaderRegistry {
    std::unordered_map<unsigned, Shader*> m_byId;
    std::list<unsigned> m_order;
    std::vector<unsigned> m_stack;
    unsigned m_activeId = 0;
};

ShaderRegistry& lyr_ShaderRegistry()
{
    static ShaderRegistry* registry = new ShaderRegistry(); // outlives static destructors
    return *registry;
}

void lyr_BindAndUpload(Shader* shader)
{
    if (!shader)
        return;
    shader->GetProgramShader()->bind();
    if (OpenGLContextInterface* context = OpenGLContextInterface::GetCurrentContext())
        context->UpdateVariables();
}

} // namespace

void ShaderPrivate::ReadLocations()
{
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
}

Shader::Shader() : m_d(new ShaderPrivate(this))
{
    ShaderRegistry& r = lyr_ShaderRegistry();
    r.m_byId[m_d->m_id] = this;
    r.m_order.push_back(m_d->m_id);
}

Shader::Shader(std::istream& vertexSource, std::istream& fragmentSource) : Shader()
{
    SetupVertexFragmentShader(vertexSource, fragmentSource);
}

Shader::~Shader()
{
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
    d.ReadLocations();
}

OpenGLShaderProgram* Shader::GetProgramShader() const
{
    return m_d->m_program.get();
}

bool Shader::IsShaderUsed() const
{
    return m_d->m_program->isLinked();
}

bool Shader::IsCanBeDeleted() const
{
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

void Shader::ActivateProgram()
{
    if (GlobalFlags::IsSelectionMode())
        return;
    ShaderRegistry& r = lyr_ShaderRegistry();
    r.m_stack.push_back(m_d->m_id);
    if (m_d->m_id == r.m_activeId)
        return;
    r.m_activeId = m_d->m_id;
    lyr_BindAndUpload(GetShaderById(m_d->m_id));
}

bool Shader::ActivateProgram(unsigned id)
{
    if (GlobalFlags::IsSelectionMode())
        return false;
    Shader* shader = GetShaderById(id);
    if (!shader)
        return false;
    ShaderRegistry& r = lyr_ShaderRegistry();
    r.m_stack.push_back(id);
    if (id != r.m_activeId) {
        r.m_activeId = id;
        lyr_BindAndUpload(shader);
    }
    return true;
}

void Shader::DeactivateProgram()
{
    if (GlobalFlags::IsSelectionMode())
        return;
    ShaderRegistry& r = lyr_ShaderRegistry();
    if (r.m_stack.empty())
        return;
    const unsigned popped = r.m_stack.back();
    r.m_stack.pop_back();
    if (r.m_stack.empty()) {
        r.m_activeId = 0;
        if (Shader* shader = GetShaderById(popped))
            shader->GetProgramShader()->release();
        return;
    }
    r.m_activeId = r.m_stack.back();
    if (Shader* shader = GetShaderById(r.m_activeId))
        shader->GetProgramShader()->bind();
}

void Shader::DeleteShader()
{
    const unsigned id = m_d->m_id;
    if (id == 0)
        return;
    ShaderRegistry& r = lyr_ShaderRegistry();
    r.m_stack.erase(std::remove(r.m_stack.begin(), r.m_stack.end(), id), r.m_stack.end());
    const auto it = r.m_byId.find(id);
    if (it != r.m_byId.end() && it->second == this) {
        r.m_byId.erase(it);
        r.m_order.remove(id);
    }
}

Shader* Shader::GetActiveShader()
{
    return GetShaderById(lyr_ShaderRegistry().m_activeId);
}

bool Shader::IsExistActiveShader()
{
    return lyr_ShaderRegistry().m_activeId != 0;
}

Shader* Shader::GetShaderById(unsigned id)
{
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
