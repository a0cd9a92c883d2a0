#pragma once

// One light of the fixed-function lighting. A light holds one of its context's eight light
// numbers, taken from a per-context pool when it is made and given back when it goes. Each frame
// `oglPerform` enables it and sends the position; the other parameters go out only when they
// changed, or when the light is performed in another context.
//
// Lights are made, performed and destroyed on the thread that owns the OpenGL contexts.

#include "corelib/kernel/lyr_color.h"
#include "corelib/kernel/lyr_object.h"
#include "corelib/lyr_export.h"

#include <zyn/values3d.h>

namespace LYR {

class LightPrivate;
class OpenGLContextInterface;

class LYR_API Light : public Object
{
public:
    enum LightTypes { PointLight = 0, DirectionalLight = 1, SpotLight = 2 };

    // The light number of a light that holds none.
    static constexpr unsigned kNoLight = 0xFFFFFFFFu;

    // Without a context the light takes the current one; with none current it stays unbound
    // until its first oglPerform.
    explicit Light(const OpenGLContextInterface* context = nullptr,
                   const Color& diffuse = Color(255, 255, 255, 255));
    Light(LightTypes type, const OpenGLContextInterface* context = nullptr,
          const Color& diffuse = Color(255, 255, 255, 255));
    // The parameters and the context; a number of its own in that context.
    Light(const Light& other);
    Light& operator=(const Light&) = delete;
    ~Light() override;

    // Needs a current context (does nothing without one). A light whose context has no free
    // number left makes no OpenGL call and asks again at the next perform.
    virtual void oglPerform();

    void SetAmbientColor(const Color& c);
    void SetDiffuseColor(const Color& c);
    void SetSpecularColor(const Color& c);
    void SetConstantAttenuation(float v);
    void SetLinearAttenuation(float v);
    void SetQuadraticAttenuation(float v);
    void SetSpotCutoffAngle(float degrees);
    void SetSpotDirection(const MbVector3D& direction);
    void SetSpotExponent(float v);
    void SetType(LightTypes type);
    void SetDoubleSided(bool on);
    // Sent in every perform anyway: does not mark the parameters changed.
    void SetPosition(const MbCartPoint3D& position);
    void SetPosition(float x, float y, float z);
    // Stores the flag and switches the light at once; ignored by an unbound light.
    void SetLightEnabled(bool enabled);

    [[nodiscard]] Color GetAmbientColor() const;
    [[nodiscard]] Color GetDiffuseColor() const;
    [[nodiscard]] Color GetSpecularColor() const;
    [[nodiscard]] float GetConstantAttenuation() const;
    [[nodiscard]] float GetLinearAttenuation() const;
    [[nodiscard]] float GetQuadraticAttenuation() const;
    [[nodiscard]] float GetSpotExponent() const;
    [[nodiscard]] float GetSpotCutoffAngle() const;
    [[nodiscard]] MbCartPoint3D GetPosition() const;
    [[nodiscard]] MbVector3D GetSpotDirection() const;
    [[nodiscard]] LightTypes GetType() const;
    [[nodiscard]] bool IsDoubleSided() const;
    [[nodiscard]] bool IsLightEnabled() const;
    // GL_LIGHT0 + n, or kNoLight.
    [[nodiscard]] unsigned GetGlLightID() const;

    [[nodiscard]] static int GetLightMaxCount();
    // The numbers still free in the context (8 when none is taken).
    [[nodiscard]] static unsigned GetOperatingLightCount(const OpenGLContextInterface* context);

    [[nodiscard]] LightPrivate& lyr_d() { return *m_d; }
    [[nodiscard]] const LightPrivate& lyr_d() const { return *m_d; }

private:
    LightPrivate* m_d;
};

} // namespace LYR
