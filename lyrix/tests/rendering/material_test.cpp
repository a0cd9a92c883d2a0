// Materials: what each glPerform leaves in OpenGL, texturing over (texture, program, variant),
// the appearance hash, users from several threads; the selection material and its programs.

#include "rendering_test_support.h"

#include "corelib/common/lyr_globalflags.h"
#include "corelib/global/lyr_uniqueid.h"
#include "opengl/lyr_openglshaderprogram.h"
#include "rendering/lyr_material.h"
#include "rendering/lyr_rendering_p.h"
#include "rendering/lyr_shader.h"
#include "rendering/lyr_texture2d.h"

#include <array>
#include <atomic>
#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using LYR::Color;
using LYR::GlobalFlags;
using LYR::Material;
using LYR::NodeKey;
using LYR::SelectionMaterial;
using LYR::Shader;
using LYR::Texture2D;

using Rgba = std::array<float, 4>;

// Reads the front-face material from the current context. For GL_SHININESS only the first element
// is written, so callers look at [0] there.
Rgba lyr_MaterialValue(GLenum pname)
{
    Rgba v{-9.0f, -9.0f, -9.0f, -9.0f};
    ::glGetMaterialfv(GL_FRONT, pname, v.data());
    return v;
}

Rgba lyr_CurrentColor()
{
    Rgba v{};
    ::glGetFloatv(GL_CURRENT_COLOR, v.data());
    return v;
}

// Makes a 2 x 2 RGBA texture of 16 zero bytes; its content does not matter, only that it is
// loaded. The caller gets a raw pointer, which the tests hand straight to a Material and do not
// delete themselves.
Texture2D* lyr_LoadedTexture()
{
    const unsigned char pixels[4 * 4] = {};
    auto* texture = new Texture2D();
    texture->Init(Texture2D::RGBA, LYR::Size(2, 2), pixels);
    return texture;
}

constexpr char kTexturedVertex[] = "void main() { gl_Position = ftransform(); }\n";
// Both uniforms take part in the result, because a linker may drop an unused one and its location
// would then be -1.
constexpr char kTexturedFragment[] = "uniform sampler2D tex;\n"
                                     "uniform int useTexture;\n"
                                     "void main() { gl_FragColor = useTexture == 1 ? texture2D(tex, vec2(0.5)) :"
                                     " vec4(1.0); }\n";

// Compiles and links from memory through the stream constructor; a context must be current. The
// program is not activated here.
std::unique_ptr<Shader> lyr_LinkedShader(const char* vertex, const char* fragment)
{
    std::istringstream v(vertex);
    std::istringstream f(fragment);
    auto shader = std::make_unique<Shader>(v, f);
    shader->CreateLinkProgrammShader();
    return shader;
}

// FNV-1a 32 written out again, over the text the hash is defined on.
unsigned lyr_Fnv1a(const std::string& text)
{
    unsigned hash = 2166136261u;
    // The bytes are taken as unsigned, since a negative char would be sign-extended and change the
    // upper bits in the XOR.
    for (const unsigned char c : text) {
        // XOR before multiplying is what makes this the 1a variant. The product may overflow:
        // unsigned arithmetic wraps, as the hash requires.
        hash ^= c;
        hash *= 16777619u;
    }
    return hash;
}

// Gives each test a current context and a fresh set of global flags, and afterwards clears the
// state that outlives a test: the shading-language switch and the active programs.
class MaterialTest : public lyr_test::RenderingGLTest
{
protected:
    void SetUp() override
    {
        lyr_test::RenderingGLTest::SetUp();
        GlobalFlags::Initialize(); // the shading-language switch needs the context's abilities
    }
    void TearDown() override
    {
        GlobalFlags::SetGlsLanguage(false);
        // A test that stops at a failed ASSERT can leave a program active. Deactivating goes on
        // until none is left, and before the base class tears down the context.
        while (Shader::IsExistActiveShader())
            Shader::DeactivateProgram();
        lyr_test::RenderingGLTest::TearDown();
    }
};

TEST_F(MaterialTest, BothVariantsSetTheMaterialAndTheColour)
{
    Material material;
    material.SetDiffuse(Color(255, 0, 0, 255));
    material.SetShininess(200.0f); // above what OpenGL accepts: sent clamped, kept as given
    material.glPerform();
    lyr_test::lyr_ExpectNear4(lyr_MaterialValue(GL_AMBIENT), {0.8f, 0.8f, 0.8f, 1.0f});
    lyr_test::lyr_ExpectNear4(lyr_MaterialValue(GL_DIFFUSE), {1.0f, 0.0f, 0.0f, 1.0f});
    lyr_test::lyr_ExpectNear4(lyr_MaterialValue(GL_SPECULAR), {0.5f, 0.5f, 0.5f, 1.0f});
    lyr_test::lyr_ExpectNear4(lyr_MaterialValue(GL_EMISSION), {0.0f, 0.0f, 0.0f, 1.0f});
    EXPECT_FLOAT_EQ(lyr_MaterialValue(GL_SHININESS)[0], 128.0f);
    EXPECT_FLOAT_EQ(material.GetShininess(), 200.0f);
    // The diffuse colour also becomes the current colour, which is what shows when lighting is
    // off.
    lyr_test::lyr_ExpectNear4(lyr_CurrentColor(), {1.0f, 0.0f, 0.0f, 1.0f});
    EXPECT_EQ(::glGetError(), GLenum(GL_NO_ERROR));

    // The given alpha replaces that of the colours while their RGB stays: ambient goes from (0.8,
    // 0.8, 0.8, 1) to (0.8, 0.8, 0.8, 0.25), and the current colour stays red.
    material.glPerform(0.25f);
    lyr_test::lyr_ExpectNear4(lyr_MaterialValue(GL_AMBIENT), {0.8f, 0.8f, 0.8f, 0.25f});
    lyr_test::lyr_ExpectNear4(lyr_MaterialValue(GL_EMISSION), {0.0f, 0.0f, 0.0f, 0.25f});
    lyr_test::lyr_ExpectNear4(lyr_CurrentColor(), {1.0f, 0.0f, 0.0f, 0.25f});
    EXPECT_EQ(::glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(MaterialTest, TexturingFollowsTextureProgramAndVariant)
{
    // One combination of texture, active program and glPerform variant. m_enabledBefore is the
    // opposite of m_enabledAfter in each row, so a glPerform that left GL_TEXTURE_2D alone would
    // fail.
    struct Row {
        const char* m_name;
        bool m_texture;
        bool m_program;
        bool m_alphaVariant;
        bool m_enabledBefore;
        bool m_enabledAfter;
    };
    // The variants differ in one case: with a program but no texture, the plain one enables
    // texturing and the alpha one disables it. With a texture both enable it, and with neither
    // both disable it.
    const Row rows[] = {
        {"list, texture", true, false, false, false, true},
        {"list, texture, program", true, true, false, false, true},
        {"list, no texture, program", false, true, false, false, true},
        {"list, no texture, no program", false, false, false, true, false},
        {"alpha, texture", true, false, true, false, true},
        {"alpha, texture, program", true, true, true, false, true},
        {"alpha, no texture, program", false, true, true, true, false},
        {"alpha, no texture, no program", false, false, true, true, false},
    };
    auto shader = lyr_LinkedShader(kTexturedVertex, kTexturedFragment);
    ASSERT_TRUE(shader->IsShaderUsed());
    auto* f = lyr_test::lyr_CurrentFunctions();
    const GLuint program = shader->GetProgramShader()->GetProgramId();
    const GLint useTexture = f->glGetUniformLocation(program, "useTexture");
    ASSERT_NE(useTexture, -1);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.m_name);
        Material material;
        if (row.m_texture)
            material.SetTexture(lyr_LoadedTexture());
        // Set in each row, on or off, so that the switch of the row before does not carry over.
        GlobalFlags::SetGlsLanguage(row.m_program);
        if (row.m_program) {
            shader->ActivateProgram();
            // 7 is neither of the values expected later, so the 1 or 0 read back must have been
            // written by glPerform. The program has to be active before a uniform can be set.
            shader->GetProgramShader()->setUniformValue("useTexture", 7);
        }
        if (row.m_enabledBefore)
            ::glEnable(GL_TEXTURE_2D);
        else
            ::glDisable(GL_TEXTURE_2D);
        if (row.m_alphaVariant)
            material.glPerform(0.5f);
        else
            material.glPerform();
        EXPECT_EQ(::glIsEnabled(GL_TEXTURE_2D) == GL_TRUE, row.m_enabledAfter);
        if (row.m_texture) {
            GLint bound = 0;
            ::glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
            EXPECT_EQ(static_cast<unsigned>(bound), material.GetTextureID());
        }
        if (row.m_program) {
            GLint value = -1;
            f->glGetUniformiv(program, useTexture, &value);
            EXPECT_EQ(value, row.m_texture ? 1 : 0);
            // Left active, the program would also apply to the next row, which may expect none.
            Shader::DeactivateProgram();
        }
        EXPECT_EQ(::glGetError(), GLenum(GL_NO_ERROR));
    }
}

TEST_F(MaterialTest, WithoutAContextBothVariantsAssert)
{
    m_context->m_context->DoneCurrent();
    Material material;
    // The helper returns the text of the condition that failed, so the expected string follows the
    // source of glPerform: renaming the variable there means changing it here.
    EXPECT_EQ(lyr_test::lyr_AssertedCondition([&] { material.glPerform(); }), "func != nullptr");
    EXPECT_EQ(lyr_test::lyr_AssertedCondition([&] { material.glPerform(0.5f); }), "func != nullptr");
    // TearDown works on OpenGL state and needs the context current again.
    ASSERT_TRUE(m_context->MakeCurrent());
}

TEST_F(MaterialTest, CopiesTakeTheAppearanceAndAShareOfTheTexture)
{
    Material original(lyr_LoadedTexture(), "textured");
    const NodeKey user = NodeKey::GenerationKey();
    // Gives the original a user, so that an unused copy shows the users were left out.
    ASSERT_TRUE(original.AddObjectId(user));
    original.SetOpacity(0.5);
    Material copy(original);
    EXPECT_TRUE(copy.IsMaterialUnused()); // the users are not copied
    EXPECT_EQ(copy.GetObjectName(), LYR::String("textured"));
    // The copy has a Texture2D object of its own that refers to the same OpenGL texture: equal
    // ids, different pointers.
    EXPECT_EQ(copy.GetTextureID(), original.GetTextureID());
    EXPECT_NE(copy.GetTexture(), original.GetTexture());
    EXPECT_TRUE(copy == original);
    EXPECT_EQ(copy.GetHashMaterial(), original.GetHashMaterial());
    EXPECT_TRUE(original.DetachObjectId(user));

    Material plain;
    // Assignment replaces the whole appearance, so the copy loses its texture and its opacity of
    // 0.5. The original must keep its texture, which is checked further down by IsTextureLoaded.
    copy = plain;
    EXPECT_FALSE(copy.IsMaterialPresentedTexture());
    EXPECT_FALSE(copy.IsTransparent());
    copy = copy; // nothing
    EXPECT_TRUE(copy == plain);
    EXPECT_FALSE(copy == original);

    EXPECT_EQ(lyr_test::lyr_AssertedCondition([] { Material m(nullptr, "none"); }), "d.m_pTexture != nullptr");
    Texture2D* texture = original.GetTexture();
    // The null pointer is refused before anything changes, so the old texture is still there
    // afterwards.
    EXPECT_EQ(lyr_test::lyr_AssertedCondition([&] { original.SetTexture(nullptr); }), "pTexture != nullptr");
    EXPECT_EQ(original.GetTexture(), texture);
    // Replacing a texture with itself must not release it first, or the material would be left
    // with a dangling pointer.
    original.SetTexture(texture); // the same one again: kept
    EXPECT_TRUE(original.IsTextureLoaded());
    original.DeleteTexture();
    EXPECT_EQ(original.GetTextureID(), 0u);
}

TEST(MaterialValueTest, OpacityIsClampedAndForcedIntoTheColours)
{
    Material m;
    m.SetOpacity(0.5);
    // The colour comes with alpha 255, but the opacity set before wins: the diffuse alpha ends up
    // equal to GetOpacity.
    m.SetDiffuse(Color(255, 0, 0, 255));
    EXPECT_DOUBLE_EQ(m.GetOpacity(), m.GetDiffuse().GetAlphaF());
    // One 8-bit step is allowed, because 0.5 has no exact 8-bit alpha: 127/255 is about 0.498 and
    // 128/255 about 0.502.
    EXPECT_NEAR(m.GetOpacity(), 0.5, 1.0 / 255);
    EXPECT_TRUE(m.IsTransparent());
    // NaN compares false with both limits, so clamping alone would not stop it; the value set
    // before has to stay.
    m.SetOpacity(std::numeric_limits<double>::quiet_NaN());
    EXPECT_NEAR(m.GetOpacity(), 0.5, 1.0 / 255);
    m.SetOpacity(2.0);
    EXPECT_DOUBLE_EQ(m.GetOpacity(), 1.0);
    EXPECT_FALSE(m.IsTransparent());
    m.SetOpacity(-1.0);
    EXPECT_DOUBLE_EQ(m.GetOpacity(), 0.0);
    EXPECT_DOUBLE_EQ(m.GetEmission().GetAlphaF(), 0.0);
}

TEST(MaterialValueTest, TheHashCoversTheAppearanceOnly)
{
    Material a;
    Material b;
    // Only b gets a user, so equal hashes show that users do not count.
    ASSERT_TRUE(b.AddObjectId(NodeKey::GenerationKey()));
    EXPECT_EQ(a.GetHashMaterial(), b.GetHashMaterial());
    // The hashed text is the four colours as decimal numbers in this order, without separators,
    // then shininess and opacity with six decimals. Another order or number format would give
    // another hash.
    std::string text;
    for (const Color& c : {a.GetAmbient(), a.GetDiffuse(), a.GetSpecular(), a.GetEmission()})
        text += std::to_string(c.GetRgba());
    EXPECT_EQ(a.GetHashMaterial(), lyr_Fnv1a(text + "50.000000" + "1.000000"));
    b.SetShininess(20.0f);
    EXPECT_NE(a.GetHashMaterial(), b.GetHashMaterial());
}

TEST(MaterialValueTest, UsersRegisterFromSeveralThreads)
{
    Material m;
    constexpr int kThreads = 4;
    constexpr int kIds = 200;
    // The keys are made before the threads start, so the threads contend only for the material's
    // set of users. Each one works on its own 200 keys, and thus every add and every detach should
    // succeed.
    std::vector<std::vector<NodeKey>> ids(kThreads);
    for (auto& list : ids)
        for (int i = 0; i < kIds; ++i)
            list.push_back(NodeKey::GenerationKey());
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // The index is captured by value because the loop changes it; the rest is captured by
        // reference and outlives the threads, which are joined below.
        threads.emplace_back([&, t] {
            for (const NodeKey& id : ids[t])
                if (!m.AddObjectId(id))
                    ++failures;
            (void)m.GetUseCount();
            for (const NodeKey& id : ids[t])
                if (!m.DetachObjectId(id))
                    ++failures;
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_TRUE(m.IsMaterialUnused());
    // The key was already detached by its thread, so a second detach reports false.
    EXPECT_FALSE(m.DetachObjectId(ids[0][0]));
}

// ---- the selection material ----

class WatchedMaterial : public Material
{
public:
    // Stores a pointer to the caller's flag, which must outlive the material: the destructor
    // writes through it, also when the material is deleted through a Material pointer.
    explicit WatchedMaterial(bool* deleted) : m_deleted(deleted) {}
    ~WatchedMaterial() override { *m_deleted = true; }

private:
    bool* m_deleted;
};

// The selection material, its lock, its highlight mode and its programs are static, so each test
// has to put them back for the next one.
class SelectionMaterialTest : public MaterialTest
{
protected:
    void TearDown() override
    {
        SelectionMaterial::SetLockSelectionMaterial(false);
        SelectionMaterial::SetHighlightMode(false);
        SelectionMaterial::ResetSelectionMaterial();
        // Only some tests install a program and one deletes it itself, hence the check. This comes
        // before the base TearDown, while the context is still there.
        if (SelectionMaterial::IsExistShader(m_context->m_context.get()))
            SelectionMaterial::DeleteShader(m_context->m_context.get());
        MaterialTest::TearDown();
    }
};

TEST_F(SelectionMaterialTest, GreenThenYellowAndTheLockTouchesNothing)
{
    SelectionMaterial::glPerform();
    lyr_test::lyr_ExpectNear4(lyr_CurrentColor(), {0.0f, 1.0f, 0.0f, 1.0f});
    lyr_test::lyr_ExpectNear4(lyr_MaterialValue(GL_DIFFUSE), {0.0f, 1.0f, 0.0f, 1.0f});
    SelectionMaterial::SetHighlightMode(true);
    SelectionMaterial::glPerform();
    lyr_test::lyr_ExpectNear4(lyr_CurrentColor(), {1.0f, 1.0f, 0.0f, 1.0f});
    lyr_test::lyr_ExpectNear4(lyr_MaterialValue(GL_SPECULAR), {1.0f, 1.0f, 1.0f, 1.0f});

    bool deleted = false;
    // The selection material takes over the new object: nothing here deletes it, and the reset
    // below does, as it has no other user.
    SelectionMaterial::SetSelectionMaterial(new WatchedMaterial(&deleted));
    // While locked, glPerform must send nothing, so the colour set by hand on the next line has to
    // survive it.
    SelectionMaterial::SetLockSelectionMaterial(true);
    ::glColor4f(0.25f, 0.5f, 0.75f, 1.0f);
    SelectionMaterial::glPerform();
    lyr_test::lyr_ExpectNear4(lyr_CurrentColor(), {0.25f, 0.5f, 0.75f, 1.0f});
    // Highlight mode is still on, yet the colour that follows is the replacement's white and not
    // yellow.
    SelectionMaterial::SetLockSelectionMaterial(false);
    SelectionMaterial::glPerform(); // the replacement: white diffuse
    lyr_test::lyr_ExpectNear4(lyr_CurrentColor(), {1.0f, 1.0f, 1.0f, 1.0f});
    SelectionMaterial::ResetSelectionMaterial();
    EXPECT_TRUE(deleted);
    EXPECT_EQ(lyr_test::lyr_AssertedCondition([] { SelectionMaterial::SetSelectionMaterial(nullptr); }),
              "pMaterial != nullptr");
}

TEST_F(SelectionMaterialTest, ReplacementsCountTheirUse)
{
    bool firstDeleted = false;
    bool secondDeleted = false;
    auto* first = new WatchedMaterial(&firstDeleted);
    auto* second = new WatchedMaterial(&secondDeleted);
    const NodeKey other = NodeKey::GenerationKey();
    // Stands for a second owner. With the selection material's own registration the count becomes
    // 2, and that keeps the object alive when it is replaced.
    ASSERT_TRUE(first->AddObjectId(other));
    SelectionMaterial::SetSelectionMaterial(first);
    EXPECT_EQ(first->GetUseCount(), 2u);
    // Setting the same material again must neither count it twice nor release it.
    SelectionMaterial::SetSelectionMaterial(first); // again: nothing
    EXPECT_EQ(first->GetUseCount(), 2u);
    // The selection material gives up its use of the first one: its count goes from 2 to 1 and it
    // lives on. The second has no other user, so the reset takes it from 1 to 0 and deletes it.
    SelectionMaterial::SetSelectionMaterial(second);
    EXPECT_FALSE(firstDeleted); // still used by the other
    EXPECT_EQ(first->GetUseCount(), 1u);
    EXPECT_EQ(second->GetUseCount(), 1u);
    SelectionMaterial::ResetSelectionMaterial();
    EXPECT_TRUE(secondDeleted);
    // Detaching the last user does not delete the material by itself, so the test does that on the
    // next line.
    ASSERT_TRUE(first->DetachObjectId(other));
    delete first;
}

constexpr char kSelectVertex[] = "void main() { gl_Position = ftransform(); }\n";
constexpr char kSelectFragment[] = "void main() { gl_FragColor = vec4(0.0, 1.0, 0.0, 1.0); }\n";

TEST_F(SelectionMaterialTest, ProgramsPerContextAndThroughTheSharingGroup)
{
    LYR::OpenGLContext* mine = m_context->m_context.get();
    std::istringstream v(kSelectVertex);
    std::istringstream f(kSelectFragment);
    // Registers the sources under this context and has to come before CreateShader, which asserts
    // when the context has no entry.
    SelectionMaterial::SetShadersFromFile(v, f, mine);
    ASSERT_TRUE(SelectionMaterial::IsExistShader(mine));
    SelectionMaterial::CreateShader(mine);
    GLint program = 0;
    SelectionMaterial::UseShaderForSelection();
    ::glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    // Kept to compare with the program that the sharing context ends up using.
    const GLint selectionProgram = program;
    EXPECT_NE(selectionProgram, 0);
    SelectionMaterial::UnuseShaderForSelection();
    ::glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    EXPECT_EQ(program, 0);

    {
        // This context has no entry of its own, but it shares objects with the first, so the
        // program found through the group has the same id here.
        auto sharing = MakeCurrentContext(lyr_test::lyr_CompatibilityFormat(), mine);
        ASSERT_TRUE(sharing->m_context->IsSharing());
        EXPECT_FALSE(SelectionMaterial::IsExistShader(sharing->m_context.get()));
        SelectionMaterial::UseShaderForSelection();
        ::glGetIntegerv(GL_CURRENT_PROGRAM, &program);
        EXPECT_EQ(program, selectionProgram);
        SelectionMaterial::UnuseShaderForSelection();
    }
    {
        // Neither an entry nor a sharing group: there is no program to fall back on, so using one
        // asserts, and so does creating one without registered sources.
        auto alone = MakeCurrentContext(lyr_test::lyr_CompatibilityFormat());
        EXPECT_EQ(lyr_test::lyr_AssertedCondition([] { SelectionMaterial::UseShaderForSelection(); }),
                  "pContext->IsSharing()");
        EXPECT_EQ(lyr_test::lyr_AssertedCondition([&] { SelectionMaterial::CreateShader(alone->m_context.get()); }),
                  "it != SelectionMaterialPrivate::m_selectionShaders.end()");
    }
    // The other contexts were made current in the blocks above, so this one must be made current
    // again before its program is deleted.
    ASSERT_TRUE(m_context->MakeCurrent());
    SelectionMaterial::DeleteShader(mine);
    EXPECT_FALSE(SelectionMaterial::IsExistShader(mine));
    // With no current context the null check fails first, before the question of sharing comes up.
    m_context->m_context->DoneCurrent();
    EXPECT_EQ(lyr_test::lyr_AssertedCondition([] { SelectionMaterial::UseShaderForSelection(); }),
              "pContext != nullptr");
    ASSERT_TRUE(m_context->MakeCurrent());
}

TEST_F(SelectionMaterialTest, UnloadWithoutAContextDropsThePrograms)
{
    LYR::OpenGLContext* mine = m_context->m_context.get();
    std::istringstream v(kSelectVertex);
    std::istringstream f(kSelectFragment);
    SelectionMaterial::SetShadersFromFile(v, f, mine);
    SelectionMaterial::CreateShader(mine);
    // Taken after the program was created, so unloading has to bring the count down by exactly
    // one.
    const unsigned shaders = Shader::GetShaderCount();
    // Unloading has to work without a current context and still drop the entry and its Shader
    // object.
    mine->DoneCurrent();
    LYR::detail::lyr_UnloadSelectionMaterial();
    EXPECT_FALSE(SelectionMaterial::IsExistShader(mine));
    EXPECT_EQ(Shader::GetShaderCount(), shaders - 1);
    // Loads the static state again, since the checks below, TearDown and later tests use it.
    LYR::detail::lyr_LoadSelectionMaterial();
    ASSERT_TRUE(m_context->MakeCurrent());
    SelectionMaterial::glPerform(); // the defaults again
    lyr_test::lyr_ExpectNear4(lyr_CurrentColor(), {0.0f, 1.0f, 0.0f, 1.0f});
}

} // namespace
