#pragma once

// The appearance of a surface in the fixed-function sense, and the process-wide selection
// appearance. A material has no reference count: its users (geometries by key, other
// objects by id) register with it, and the user that leaves it unused deletes it.
// Textures and the selection shaders are added with the rendering subsystem.

#include "corelib/kernel/lyr_color.h"
#include "corelib/lyr_export.h"
#include "corelib/nodes/lyr_feature.h"

namespace LYR {

class Geometry;
class MaterialPrivate;

class LYR_API Material : public Feature
{
    LYR_OBJECT(Material, Feature)

public:
    Material();
    // That diffuse colour, its alpha included; the opacity stays 1.
    explicit Material(const Color& diffuse);
    // Diffuse from four floats (0 to 1); null gives white.
    Material(const String& name, const float* rgba);
    // The appearance and both registries.
    Material(const Material& other);
    Material& operator=(const Material& other);
    ~Material() override;

    // Copies the appearance (not the registries) and has every attached geometry recount
    // its transparent materials.
    void CopyFrom(const Material& other);
    // Same object, or the same colours, shininess and opacity.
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
    void SetShininess(float shininess);
    // The diffuse colour's alpha.
    [[nodiscard]] double GetOpacity() const;
    // Rewrites the alpha of all four colours; attached geometries recount.
    void SetOpacity(double opacity);
    // The stored opacity is below 1.
    [[nodiscard]] bool IsTransparent() const;
    [[nodiscard]] bool IsMaterialPresentedTexture() const;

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
};

} // namespace LYR
