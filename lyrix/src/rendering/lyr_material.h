#pragma once

// The appearance of a surface in the fixed-function sense, and the process-wide selection
// appearance. A material has no reference count: its users (geometries by key, other
// objects by id) register with it, and the user that leaves it unused deletes it.

#include "corelib/kernel/lyr_color.h"
#include "corelib/lyr_export.h"
#include "corelib/nodes/lyr_feature.h"

#include <istream>

namespace LYR {

class Geometry;
class MaterialPrivate;
class OpenGLContextInterface;
class Texture2D;

class LYR_API Material : public Feature
{
    LYR_OBJECT(Material, Feature)

public:
    Material();
    // That diffuse colour, its alpha included; the opacity stays 1.
    explicit Material(const Color& diffuse);
    // Diffuse from four floats (0 to 1); null gives white.
    Material(const String& name, const float* rgba);
    // Takes the texture, which must not be null (lyr_Assert "d.m_pTexture != nullptr"); diffuse white.
    Material(Texture2D* texture, const String& name);
    // The appearance only, with a copy of the texture (sharing its OpenGL texture); the copy has
    // no users.
    Material(const Material& other);
    Material& operator=(const Material& other);
    ~Material() override;

    // Copies the appearance (not the registries) and has every attached geometry recount
    // its transparent materials.
    void CopyFrom(const Material& other);
    // Same object, or the same colours, shininess and opacity and equal textures (or none).
    bool operator==(const Material& other) const;
    bool operator!=(const Material& other) const { return !(*this == other); }

    [[nodiscard]] Color GetAmbient() const;
    [[nodiscard]] Color GetDiffuse() const;
    [[nodiscard]] Color GetSpecular() const;
    [[nodiscard]] Color GetEmission() const;
    // Each colour takes the current opacity as its alpha.
    void SetAmbient(const Color& c);
    void SetDiffuse(const Color& c);
    void SetSpecular(const Color& c);
    void SetEmission(const Color& c);
    [[nodiscard]] float GetShininess() const;
    // Stored as given; sent clamped to 0..128, the range OpenGL accepts.
    void SetShininess(float shininess);
    // The diffuse colour's alpha.
    [[nodiscard]] double GetOpacity() const;
    // Clamped to 0..1 (NaN is ignored); rewrites the alpha of all four colours; attached
    // geometries recount.
    void SetOpacity(double opacity);
    // The stored opacity is below 1.
    [[nodiscard]] bool IsTransparent() const;
    [[nodiscard]] bool IsMaterialPresentedTexture() const;
    [[nodiscard]] Texture2D* GetTexture() const;
    // Takes the texture (lyr_Assert "pTexture != nullptr") and deletes the previous one; the
    // current texture again changes nothing.
    void SetTexture(Texture2D* pTexture);
    void DeleteTexture();
    [[nodiscard]] bool IsTextureLoaded() const;
    // The texture's OpenGL name, 0 without texture.
    [[nodiscard]] unsigned GetTextureID() const;
    // FNV-1a 32 of the appearance (colours, shininess, opacity, texture name).
    [[nodiscard]] unsigned GetHashMaterial() const;

    // False when the key is registered already / absent.
    bool AddGeomObject(Geometry* geometry);
    bool DetachGeomObject(NodeKey key);
    bool AddObjectId(NodeKey id);
    bool DetachObjectId(NodeKey id);
    [[nodiscard]] unsigned GetUseCount() const;
    [[nodiscard]] bool IsMaterialUnused() const;

    // Apply the material to the current context's fixed-function state (a current context
    // with a function list is required: lyr_Assert "func != nullptr").
    virtual void glPerform(float alpha);
    virtual void glPerform();

    [[nodiscard]] MaterialPrivate& lyr_d();
    [[nodiscard]] const MaterialPrivate& lyr_d() const;
};

class LYR_API SelectionMaterial
{
public:
    SelectionMaterial() = delete;

    static void SetSelectionColor(const Color& c);
    static void SetHighlightColor(const Color& c);
    static void SetHighlightMode(bool on);
    static void SetLockSelectionMaterial(bool lock);
    // Expects a material (lyr_Assert "pMaterial != nullptr"); releases the previous one.
    static void SetSelectionMaterial(Material* pMaterial);
    static void ResetSelectionMaterial();

    // Applies the selection appearance unless locked.
    static void glPerform();

    // Per-context selection programs. SetShadersFromFile compiles (replacing the context's
    // program); CreateShader links (throws LYR::Exception when that fails). CreateShader and
    // DeleteShader expect an entry for the context (lyr_Assert).
    static void SetShadersFromFile(std::istream& vertexSource, std::istream& fragmentSource,
                                   const OpenGLContextInterface* context);
    static void CreateShader(const OpenGLContextInterface* context);
    static void DeleteShader(const OpenGLContextInterface* context);
    [[nodiscard]] static bool IsExistShader(const OpenGLContextInterface* context);
    // Activate / deactivate the current context's program, or the first one of its sharing
    // group. Needs a valid current context; without an own program it must share, and a program
    // of its group must exist (lyr_Assert).
    static void UseShaderForSelection();
    static void UnuseShaderForSelection();
};

} // namespace LYR
