// The per-context pool of light numbers, and what a light sends to OpenGL.

#include "../opengl/fake_context.h"
#include "rendering_test_support.h"

#include "rendering/lyr_light.h"
#include "rendering/lyr_material.h"

#include <array>
#include <memory>
#include <vector>

namespace {

using LYR::Color;
using LYR::Light;

// Reads one parameter of a light back from the current context, so the tests compare what OpenGL
// holds with what a Light was told to send. It needs a current context with the fixed-function
// lights.
std::array<float, 4> lyr_LightValue(GLenum light, GLenum pname)
{
    // OpenGL fills four values for a colour or a position but one for a cutoff, an exponent or an
    // attenuation. The -9 that stays in the rest matches no expectation here, so a query that
    // fails cannot pass for a result.
    std::array<float, 4> v{-9.0f, -9.0f, -9.0f, -9.0f};
    ::glGetLightfv(light, pname, v.data());
    return v;
}

// No OpenGL here: the pool only keys on the context.
TEST(LightPoolTest, NumbersPerContext)
{
    // The contexts are declared before the lights, so they are destroyed after them: each light
    // can still give its number back under a context that exists.
    lyr_test::FakeContext a;
    lyr_test::FakeContext b;
    EXPECT_EQ(Light::GetLightMaxCount(), 8);
    EXPECT_EQ(Light::GetOperatingLightCount(&a), 8u);

    auto first = std::make_unique<Light>(&a);
    auto second = std::make_unique<Light>(&a);
    auto other = std::make_unique<Light>(Light::SpotLight, &b);
    EXPECT_EQ(first->GetGlLightID(), unsigned(GL_LIGHT0));
    EXPECT_EQ(second->GetGlLightID(), unsigned(GL_LIGHT1));
    EXPECT_EQ(other->GetGlLightID(), unsigned(GL_LIGHT0)); // each context has its own numbers
    EXPECT_EQ(Light::GetOperatingLightCount(&a), 6u);
    // The lights on a hold 0 and 1, so this one gets 2; the spot light on b took nothing from a.
    auto third = std::make_unique<Light>(&a);
    EXPECT_EQ(third->GetGlLightID(), unsigned(GL_LIGHT2));

    // Giving back 1 while 0 and 2 stay in use leaves a gap, and the next light fills it instead of
    // going on to 3.
    second.reset();
    auto next = std::make_unique<Light>(&a);
    EXPECT_EQ(next->GetGlLightID(), unsigned(GL_LIGHT1));
    // A copy cannot share a number, or two lights would overwrite each other's state. It draws its
    // own from the same context: 0, 1 and 2 are in use, so it gets 3.
    const Light copy(*next);
    EXPECT_EQ(copy.GetGlLightID(), unsigned(GL_LIGHT3));

    other.reset();
    EXPECT_EQ(Light::GetOperatingLightCount(&b), 8u); // the entry went with its last light
}

TEST(LightPoolTest, ANinthLightGetsNoNumberAndGivesNoneBack)
{
    lyr_test::FakeContext a;
    std::vector<std::unique_ptr<Light>> lights;
    for (int i = 0; i < 8; ++i)
        lights.push_back(std::make_unique<Light>(&a));
    EXPECT_EQ(Light::GetOperatingLightCount(&a), 0u);
    auto ninth = std::make_unique<Light>(&a);
    EXPECT_EQ(ninth->GetGlLightID(), Light::kNoLight);
    // A light without a number must not add to the pool when it goes: the count stays 0 as long as
    // the other eight hold theirs.
    ninth.reset();
    EXPECT_EQ(Light::GetOperatingLightCount(&a), 0u);
    lights.clear();
    EXPECT_EQ(Light::GetOperatingLightCount(&a), 8u);
}

TEST(LightPoolTest, WithoutAContextALightStaysUnbound)
{
    // With no context given and none current, the constructor has nothing to take a number from.
    Light light;
    EXPECT_EQ(light.GetGlLightID(), Light::kNoLight);
    EXPECT_EQ(light.GetObjectName(), LYR::String("Light"));
    light.SetLightEnabled(false); // unbound: ignored
    EXPECT_TRUE(light.IsLightEnabled());
    light.oglPerform(); // no current context either: nothing
    EXPECT_EQ(light.GetGlLightID(), Light::kNoLight);
}

// Adds nothing to the base fixture; the separate name groups the tests that need a real current
// context.
class LightGLTest : public lyr_test::RenderingGLTest
{};

TEST_F(LightGLTest, PositionIsTakenInEyeSpace)
{
    Light point(Light::PointLight);
    Light directional(Light::DirectionalLight);
    ASSERT_EQ(point.GetGlLightID(), unsigned(GL_LIGHT0));
    // A point light is sent with w = 1, so the whole modelview matrix applies: the rotation about
    // x leaves (1, 0, 0) as it is and the translation makes it (2, 2, 3). A directional light has
    // w = 0, so only the rotation counts and (0, 0, 1) becomes (0, -1, 0).
    point.SetPosition(1.0f, 0.0f, 0.0f);
    directional.SetPosition(0.0f, 0.0f, 1.0f);
    // If a directional light sent its attenuation, 5 would be read back below; the 1 expected
    // there is OpenGL's initial value.
    directional.SetConstantAttenuation(5.0f);
    point.SetConstantAttenuation(3.0f);
    ::glTranslatef(1.0f, 2.0f, 3.0f);
    ::glRotatef(90.0f, 1.0f, 0.0f, 0.0f); // z -> -y
    point.oglPerform();
    directional.oglPerform();
    EXPECT_EQ(::glGetError(), GLenum(GL_NO_ERROR));
    lyr_test::lyr_ExpectNear4(lyr_LightValue(GL_LIGHT0, GL_POSITION), {2.0f, 2.0f, 3.0f, 1.0f});
    lyr_test::lyr_ExpectNear4(lyr_LightValue(GL_LIGHT1, GL_POSITION), {0.0f, -1.0f, 0.0f, 0.0f});
    EXPECT_FLOAT_EQ(lyr_LightValue(GL_LIGHT0, GL_CONSTANT_ATTENUATION)[0], 3.0f);
    EXPECT_FLOAT_EQ(lyr_LightValue(GL_LIGHT1, GL_CONSTANT_ATTENUATION)[0], 1.0f); // never sent
    EXPECT_TRUE(::glIsEnabled(GL_LIGHT0));
    EXPECT_TRUE(::glIsEnabled(GL_LIGHTING));
}

TEST_F(LightGLTest, SpotParametersGoOnlyWithASpotLight)
{
    Light spot(Light::SpotLight);
    Light point(Light::PointLight);
    // Both lights get the same settings, so only their type can explain a difference. The 180
    // expected for the point light is OpenGL's initial cutoff, which means no cone.
    for (Light* light : {&spot, &point}) {
        light->SetSpotCutoffAngle(30.0f);
        light->SetSpotExponent(2.0f);
        light->SetSpotDirection(MbVector3D(1.0, 0.0, 0.0));
        light->SetDoubleSided(true);
        light->oglPerform();
    }
    EXPECT_FLOAT_EQ(lyr_LightValue(spot.GetGlLightID(), GL_SPOT_CUTOFF)[0], 30.0f);
    EXPECT_FLOAT_EQ(lyr_LightValue(spot.GetGlLightID(), GL_SPOT_EXPONENT)[0], 2.0f);
    EXPECT_FLOAT_EQ(lyr_LightValue(point.GetGlLightID(), GL_SPOT_CUTOFF)[0], 180.0f);
    // Two-sided lighting belongs to the light model and not to one light, so it is read once for
    // both.
    GLint twoSided = 0;
    ::glGetIntegerv(GL_LIGHT_MODEL_TWO_SIDE, &twoSided);
    EXPECT_EQ(twoSided, 1);
}

TEST_F(LightGLTest, UnchangedParametersAreNotResentButAnotherContextGetsThemAll)
{
    Light light(Light::PointLight, nullptr, Color(128, 64, 192, 255));
    const unsigned number = light.GetGlLightID();
    const std::array<float, 4> diffuse{128 / 255.0f, 64 / 255.0f, 192 / 255.0f, 1.0f};
    light.oglPerform();
    lyr_test::lyr_ExpectNear4(lyr_LightValue(number, GL_DIFFUSE), diffuse);
    // Overwrites the diffuse colour without the light knowing. If the second oglPerform sent it
    // again, the red would be gone; finding it shows that the unchanged value was skipped.
    const GLfloat behind[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    ::glLightfv(number, GL_DIFFUSE, behind);
    light.oglPerform();
    lyr_test::lyr_ExpectNear4(lyr_LightValue(number, GL_DIFFUSE), {1.0f, 0.0f, 0.0f, 1.0f});

    // The new context starts with OpenGL's initial values, so what was sent to the first one no
    // longer counts and the diffuse colour has to arrive here too.
    auto other = MakeCurrentContext(lyr_test::lyr_CompatibilityFormat());
    light.oglPerform();
    EXPECT_EQ(light.GetGlLightID(), number); // keeps its number
    lyr_test::lyr_ExpectNear4(lyr_LightValue(number, GL_DIFFUSE), diffuse);
    ASSERT_TRUE(m_context->MakeCurrent());
}

TEST_F(LightGLTest, ANinthLightMakesNoCallAndRetries)
{
    std::vector<std::unique_ptr<Light>> lights;
    for (int i = 0; i < 8; ++i)
        lights.push_back(std::make_unique<Light>());
    Light ninth;
    ninth.SetLightEnabled(false);
    ninth.oglPerform();
    EXPECT_EQ(ninth.GetGlLightID(), Light::kNoLight);
    EXPECT_EQ(::glGetError(), GLenum(GL_NO_ERROR));
    // The lights took their numbers in order, so index 3 holds GL_LIGHT3. Erasing it frees the
    // number that the ninth light picks up on its next oglPerform.
    lights.erase(lights.begin() + 3);
    ninth.oglPerform();
    EXPECT_EQ(ninth.GetGlLightID(), unsigned(GL_LIGHT3));
    EXPECT_FALSE(::glIsEnabled(GL_LIGHT3)); // the flag stored while it had no number
    EXPECT_EQ(::glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(LightGLTest, OneLitPixelWithAMaterial)
{
    Light light(Light::DirectionalLight);
    light.SetPosition(0.0f, 0.0f, 1.0f);
    // The black specular and ambient colours leave only the diffuse term. A black material ambient
    // also cancels OpenGL's global ambient light, so the pixel should show the material's diffuse
    // colour: 128, 64, 255.
    light.SetSpecularColor(Color(0, 0, 0, 255));
    LYR::Material material(Color(128, 64, 255, 255));
    material.SetAmbient(Color(0, 0, 0, 255));
    material.SetSpecular(Color(0, 0, 0, 255));
    ::glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    ::glClear(GL_COLOR_BUFFER_BIT);
    light.oglPerform();
    material.glPerform();
    DrawQuad();
    const std::array<int, 4> pixel = Pixel(kSide / 2, kSide / 2);
    const std::array<int, 4> expected{128, 64, 255, 255};
    // The tolerance of 3 steps in 255 leaves room for rounding in the lighting and in the
    // framebuffer.
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(pixel[i], expected[i], 3) << "component " << i;
}

} // namespace
