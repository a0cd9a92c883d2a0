/*
 * Hands out the eight fixed-function light numbers per OpenGL context and sends a light's state to
 * OpenGL. A light takes its number when it is constructed, or in a later oglPerform if none was to
 * be had, and its destructor returns it to the pool. Most setters only store a value and mark the
 * parameters changed; oglPerform sends them and clears the mark. The pool is one process-wide map
 * without a lock, so lights must stay on one thread.
 */
#include "rendering/lyr_light.h"

#include "opengl/lyr_opengl.h"
#include "opengl/lyr_openglcontextinterface.h"
#include "rendering/lyr_rendering_p.h"

#include <map>
#include <set>

namespace LYR {

namespace {

// OpenGL guarantees at least eight lights, GL_LIGHT0 to GL_LIGHT7.
constexpr int kLightMaxCount = 8;

// Context -> its free light numbers; an entry lives while one of its numbers is taken.
using LightPool = std::map<const OpenGLContextInterface*, std::set<unsigned>>;

LightPool* g_lightPool = nullptr;

LightPool& lyr_LightPool()
{
    // Lights made before the load or after the unload still get a pool.
    if (!g_lightPool)
        g_lightPool = new LightPool();
    return *g_lightPool;
}

// Gives out the lowest free number: a fresh context yields GL_LIGHT0, then GL_LIGHT1, and a
// returned GL_LIGHT0 is the next one taken.
unsigned lyr_TakeLightNumber(const OpenGLContextInterface* context)
{
    LightPool& pool = lyr_LightPool();
    auto it = pool.find(context);
    // A context without an entry has all eight numbers free.
    if (it == pool.end()) {
        std::set<unsigned> all;
        for (int i = 0; i < kLightMaxCount; ++i)
            all.insert(GL_LIGHT0 + static_cast<unsigned>(i));
        it = pool.emplace(context, std::move(all)).first;
    }
    if (it->second.empty())
        return Light::kNoLight; // all eight are taken
    const unsigned number = *it->second.begin();
    it->second.erase(it->second.begin());
    return number;
}

void lyr_GiveLightNumber(const OpenGLContextInterface* context, unsigned number)
{
    LightPool& pool = lyr_LightPool();
    const auto it = pool.find(context);
    // Happens when the pool was unloaded while the light lived: its number has nowhere to go back
    // to and is dropped.
    if (it == pool.end())
        return;
    it->second.insert(number);
    // With the eighth number back the entry goes, so the map keeps no pointer to a context without
    // lights.
    if (it->second.size() >= static_cast<std::size_t>(kLightMaxCount))
        pool.erase(it);
}

void lyr_SendColor(GLenum light, GLenum pname, const Color& c)
{
    const GLfloat v[4] = {static_cast<GLfloat>(c.GetRedF()), static_cast<GLfloat>(c.GetGreenF()),
                          static_cast<GLfloat>(c.GetBlueF()), static_cast<GLfloat>(c.GetAlphaF())};
    ::glLightfv(light, pname, v);
}

} // namespace

// The state behind a Light: its number, its bound context and the parameters as last set, which
// may be newer than what OpenGL holds.
class LightPrivate
{
public:
    explicit LightPrivate(Light* owner) : m_owner(owner) {}

    // Binds to the current context when unbound, then takes a number when it holds none.
    void TakeNumber()
    {
        if (!m_context)
            m_context = OpenGLContextInterface::GetCurrentContext();
        if (m_context && m_lightNumber == Light::kNoLight)
            m_lightNumber = lyr_TakeLightNumber(m_context);
    }

    Light* m_owner;
    unsigned m_lightNumber = Light::kNoLight;
    Light::LightTypes m_type = Light::DirectionalLight;
    Color m_ambient{0, 0, 0, 255};
    Color m_diffuse{255, 255, 255, 255};
    Color m_specular{255, 255, 255, 255};
    MbCartPoint3D m_position{0.0, 0.0, 0.0};
    // These spot and attenuation values equal OpenGL's own defaults: straight down the negative z
    // axis, an even spread, no cone (a cutoff of 180) and no falloff with distance.
    MbVector3D m_spotDirection{0.0, 0.0, -1.0};
    float m_spotExponent = 0.0f;
    float m_spotCutoff = 180.0f;
    float m_constantAttenuation = 1.0f;
    float m_linearAttenuation = 0.0f;
    float m_quadraticAttenuation = 0.0f;
    bool m_doubleSided = false;
    // True from the start, so that the first perform sends the full set.
    bool m_parametersChanged = true;
    bool m_enabled = true;
    // Not owned; null while the light is unbound.
    const OpenGLContextInterface* m_context = nullptr;
};

namespace detail {

void lyr_LoadLightPool()
{
    (void)lyr_LightPool();
}

void lyr_UnloadLightPool()
{
    // A light destroyed later makes lyr_LightPool build an empty pool, finds no entry there and
    // returns nothing.
    delete g_lightPool;
    g_lightPool = nullptr;
}

} // namespace detail

Light::Light(const OpenGLContextInterface* context, const Color& diffuse)
    : Light(DirectionalLight, context, diffuse)
{
}

Light::Light(LightTypes type, const OpenGLContextInterface* context, const Color& diffuse)
    : Object(String("Light")), m_d(new LightPrivate(this))
{
    m_d->m_type = type;
    m_d->m_diffuse = diffuse;
    // Stored before TakeNumber, which would otherwise bind the light to the current context
    // instead of the one given.
    m_d->m_context = context;
    m_d->TakeNumber();
}

Light::Light(const Light& other) : Object(other), m_d(new LightPrivate(this))
{
    const LightPrivate& o = *other.m_d;
    m_d->m_type = o.m_type;
    m_d->m_ambient = o.m_ambient;
    m_d->m_diffuse = o.m_diffuse;
    m_d->m_specular = o.m_specular;
    m_d->m_position = o.m_position;
    m_d->m_spotDirection = o.m_spotDirection;
    m_d->m_spotExponent = o.m_spotExponent;
    m_d->m_spotCutoff = o.m_spotCutoff;
    m_d->m_constantAttenuation = o.m_constantAttenuation;
    m_d->m_linearAttenuation = o.m_linearAttenuation;
    m_d->m_quadraticAttenuation = o.m_quadraticAttenuation;
    m_d->m_doubleSided = o.m_doubleSided;
    m_d->m_parametersChanged = o.m_parametersChanged;
    m_d->m_enabled = o.m_enabled;
    m_d->m_context = o.m_context;
    // The source's number is not copied: two lights with one number would overwrite each other's
    // state and both give it back. The number comes from the source's context, or from the current
    // one if the source is unbound.
    m_d->TakeNumber();
}

Light::~Light()
{
    // Only a number the light holds goes back: a light left without one gives nothing.
    if (m_d->m_context && m_d->m_lightNumber != kNoLight)
        lyr_GiveLightNumber(m_d->m_context, m_d->m_lightNumber);
    delete m_d;
}

void Light::oglPerform()
{
    LightPrivate& d = *m_d;
    OpenGLContextInterface* current = OpenGLContextInterface::GetCurrentContext();
    if (!current)
        return;
    // Gives a light that was made without a context, or when all eight were taken, another chance
    // each frame.
    d.TakeNumber();
    if (d.m_lightNumber == kNoLight)
        return; // no number free in its context: glEnable would raise GL_INVALID_ENUM
    const GLenum light = d.m_lightNumber;
    current->oglAllowLighting(true);
    if (d.m_enabled)
        ::glEnable(light);
    else
        ::glDisable(light);
    // The parameters were sent to the light's own context; another one may hold different values
    // under the same number.
    if (current != d.m_context)
        d.m_parametersChanged = true;
    // Sent each time because OpenGL transforms the position by the modelview matrix of the moment.
    // The fourth component tells the kinds apart: 0 makes the vector a direction, so (0, 0, 1)
    // shines from the positive z side, and 1 makes it a place.
    const GLfloat position[4] = {static_cast<GLfloat>(d.m_position.x), static_cast<GLfloat>(d.m_position.y),
                                 static_cast<GLfloat>(d.m_position.z), d.m_type == DirectionalLight ? 0.0f : 1.0f};
    ::glLightfv(light, GL_POSITION, position);
    // From here on only changed parameters go out. The two-sided switch that follows belongs to
    // the whole context and not to one light, so the last light to send it decides for all.
    if (!d.m_parametersChanged)
        return;
    ::glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, d.m_doubleSided ? 1 : 0);
    lyr_SendColor(light, GL_AMBIENT, d.m_ambient);
    lyr_SendColor(light, GL_DIFFUSE, d.m_diffuse);
    lyr_SendColor(light, GL_SPECULAR, d.m_specular);
    // OpenGL applies no attenuation to a light whose position has a fourth component of 0.
    if (d.m_type != DirectionalLight)
        ::glLightf(light, GL_CONSTANT_ATTENUATION, d.m_constantAttenuation);
    ::glLightf(light, GL_LINEAR_ATTENUATION, d.m_linearAttenuation);
    ::glLightf(light, GL_QUADRATIC_ATTENUATION, d.m_quadraticAttenuation);
    if (d.m_type == SpotLight) {
        const GLfloat direction[3] = {static_cast<GLfloat>(d.m_spotDirection.x),
                                      static_cast<GLfloat>(d.m_spotDirection.y),
                                      static_cast<GLfloat>(d.m_spotDirection.z)};
        ::glLightfv(light, GL_SPOT_DIRECTION, direction);
        ::glLightf(light, GL_SPOT_EXPONENT, d.m_spotExponent);
        ::glLightf(light, GL_SPOT_CUTOFF, d.m_spotCutoff);
    }
    d.m_parametersChanged = false;
}

// Makes no OpenGL call, so no context need be current; the next oglPerform sends the value. The
// other setters that mark the parameters work the same way.
void Light::SetAmbientColor(const Color& c)
{
    m_d->m_ambient = c;
    m_d->m_parametersChanged = true;
}

void Light::SetDiffuseColor(const Color& c)
{
    m_d->m_diffuse = c;
    m_d->m_parametersChanged = true;
}

void Light::SetSpecularColor(const Color& c)
{
    m_d->m_specular = c;
    m_d->m_parametersChanged = true;
}

void Light::SetConstantAttenuation(float v)
{
    m_d->m_constantAttenuation = v;
    m_d->m_parametersChanged = true;
}

void Light::SetLinearAttenuation(float v)
{
    m_d->m_linearAttenuation = v;
    m_d->m_parametersChanged = true;
}

void Light::SetQuadraticAttenuation(float v)
{
    m_d->m_quadraticAttenuation = v;
    m_d->m_parametersChanged = true;
}

// Stored unchecked. OpenGL accepts 0 to 90 degrees, or 180 for no cone, and refuses other values
// when they are sent.
void Light::SetSpotCutoffAngle(float degrees)
{
    m_d->m_spotCutoff = degrees;
    m_d->m_parametersChanged = true;
}

void Light::SetSpotDirection(const MbVector3D& direction)
{
    m_d->m_spotDirection = direction;
    m_d->m_parametersChanged = true;
}

// Stored unchecked as well; OpenGL accepts 0 to 128.
void Light::SetSpotExponent(float v)
{
    m_d->m_spotExponent = v;
    m_d->m_parametersChanged = true;
}

void Light::SetType(LightTypes type)
{
    m_d->m_type = type;
    m_d->m_parametersChanged = true;
}

void Light::SetDoubleSided(bool on)
{
    m_d->m_doubleSided = on;
    m_d->m_parametersChanged = true;
}

void Light::SetPosition(const MbCartPoint3D& position)
{
    m_d->m_position = position;
}

void Light::SetPosition(float x, float y, float z)
{
    m_d->m_position = MbCartPoint3D(x, y, z);
}

void Light::SetLightEnabled(bool enabled)
{
    if (!m_d->m_context)
        return;
    // Kept even when the light has no number, so that oglPerform applies it once one is found.
    m_d->m_enabled = enabled;
    if (m_d->m_lightNumber == kNoLight)
        return;
    // Acts on whichever context is current, so the light's own should be current here.
    if (enabled)
        ::glEnable(m_d->m_lightNumber);
    else
        ::glDisable(m_d->m_lightNumber);
}

Color Light::GetAmbientColor() const
{
    return m_d->m_ambient;
}

Color Light::GetDiffuseColor() const
{
    return m_d->m_diffuse;
}

Color Light::GetSpecularColor() const
{
    return m_d->m_specular;
}

float Light::GetConstantAttenuation() const
{
    return m_d->m_constantAttenuation;
}

float Light::GetLinearAttenuation() const
{
    return m_d->m_linearAttenuation;
}

float Light::GetQuadraticAttenuation() const
{
    return m_d->m_quadraticAttenuation;
}

float Light::GetSpotExponent() const
{
    return m_d->m_spotExponent;
}

float Light::GetSpotCutoffAngle() const
{
    return m_d->m_spotCutoff;
}

MbCartPoint3D Light::GetPosition() const
{
    return m_d->m_position;
}

MbVector3D Light::GetSpotDirection() const
{
    return m_d->m_spotDirection;
}

Light::LightTypes Light::GetType() const
{
    return m_d->m_type;
}

bool Light::IsDoubleSided() const
{
    return m_d->m_doubleSided;
}

bool Light::IsLightEnabled() const
{
    return m_d->m_enabled;
}

unsigned Light::GetGlLightID() const
{
    return m_d->m_lightNumber;
}

int Light::GetLightMaxCount()
{
    return kLightMaxCount;
}

unsigned Light::GetOperatingLightCount(const OpenGLContextInterface* context)
{
    // Counts what is free, not what is in use: with three numbers taken the answer is 5.
    const LightPool& pool = lyr_LightPool();
    const auto it = pool.find(context);
    return it == pool.end() ? static_cast<unsigned>(kLightMaxCount) : static_cast<unsigned>(it->second.size());
}

} // namespace LYR
