#pragma once

// The per-draw state of one drawable: selection, highlighting, and the pass it is drawn in.
// A render state is a material user: it registers its key with every material it refers to
// and deletes a material that it leaves unused. The pass context (cutting tool, model-view
// matrix, scale, body index) is written by the render object before each geometry draws.

#include "corelib/lyr_export.h"
#include "corelib/nodes/lyr_nodekey.h"

#include <zyn/matrix.h>

#include <cstdint>
#include <map>
#include <memory>
#include <set>

namespace LYR {

class CuttingUtil;
class Material;
class RenderStatePrivate;

// The render passes' modes (prefixed, so that they stay clear of class names).
enum RenderMode : std::int32_t {
    ModeShaded = 0,
    ModeShadedWithEdges = 1,
    ModeWireframe = 2,
    ModeHiddenLinesRemoved = 3,
    ModeTransparent = 4,
    ModeOutline = 5,
};

enum RenderingState : std::int32_t {
    StateDefault = 0,
    StateSpecialMaterial = 1,
    StateSpecialTransparency = 2,
    StateSpecialMaterialTransparency = 3,
    StatePrimitiveMaterials = 4,
    StateSelected = 5,
    StateBodySelection = 6,
    StatePrimitiveSelection = 7,
};

class LYR_API RenderState
{
public:
    RenderState();
    // A new key; the selection, highlighting and pass copied, the materials registered
    // under the new key.
    RenderState(const RenderState& other);
    RenderState& operator=(const RenderState& other);
    virtual ~RenderState();

    [[nodiscard]] NodeKey GetKey() const;
    [[nodiscard]] bool IsRenderStateDefault() const;

    // Marks the state selected whatever the flag: containers pass false to mark without
    // colouring. Only true remembers the rendering state and switches to Selected.
    void SetSelected(bool selected);
    // Returns to the remembered rendering state only from Selected.
    void Unselect();
    [[nodiscard]] bool IsSelected() const;

    [[nodiscard]] RenderingState GetRenderingState() const;
    void SetRenderingState(RenderingState state);
    // The rendering state remembered when the state was selected.
    [[nodiscard]] RenderingState GetProperRenderingState() const;
    [[nodiscard]] RenderMode GetRenderingMode() const;
    void SetRenderingMode(RenderMode mode);
    [[nodiscard]] int GetCurrentBodyIndex() const;
    void SetCurrentBodyIndex(int index);
    // Not owned; null when the pass has no section planes.
    void SetCuttingTool(CuttingUtil* cutting);
    [[nodiscard]] CuttingUtil* GetCuttingTool() const;
    void SetModelViewMatrix(const MbMatrix3D& matrix);
    [[nodiscard]] const MbMatrix3D& GetModelViewMatrix() const;
    void SetScale(double scale);
    [[nodiscard]] double GetScale() const;
    // The arguments of glPolygonMode (GL_FRONT_AND_BACK, GL_FILL by default).
    void SetPolygonMode(unsigned face, unsigned mode);
    [[nodiscard]] unsigned GetPolyFaceMode() const;
    [[nodiscard]] unsigned GetPolygonMode() const;

    void AddSelectedPrimitiveId(unsigned primitiveId, int bodyIndex);
    void AddSelectedPrimitivesId(const std::set<unsigned>& ids, int bodyIndex);
    void RemoveSelectedPrimitiveId(unsigned primitiveId, int bodyIndex);
    void ClearSelectedPrimitives();
    // Of the current body.
    [[nodiscard]] bool IsSelectedPrimitive(unsigned primitiveId) const;
    [[nodiscard]] bool IsSelectedPrimitive(int bodyIndex, unsigned primitiveId) const;
    [[nodiscard]] bool IsNoSelectedPrimitive() const;
    // Of the current body: null when it has none.
    [[nodiscard]] const std::set<unsigned>* GetSelectedPrimitives() const;

    // The state registers with the material; one it leaves unused is deleted.
    void AddSpecialMaterial(unsigned primitiveId, Material* material, int bodyIndex);
    void ClearSpecialMaterials();
    // Of the current body: null when it has none.
    [[nodiscard]] const std::map<unsigned, Material*>* GetSpecialMaterials() const;
    [[nodiscard]] bool IsSpecialMaterialsEmpty() const;
    void SetSpecialMaterial(Material* material);
    [[nodiscard]] Material* GetSpecialMaterial() const;
    void SetSpecialMaterialTransparency(float transparency);
    // -1 when none is set.
    [[nodiscard]] float GetSpecialTransparency() const;

    // Counts a use of the material up or down; the first use registers this state's key, the
    // last detaches it and deletes the material when nobody else uses it. The special
    // material and the per-primitive ones share the count, so a material in both roles is
    // released only when neither uses it. Excluding a material without count does nothing.
    void ApplyMaterial(Material* material);
    void ExcludeMaterial(Material* material);
    [[nodiscard]] bool IsTransparencyRequired() const;
    // Releases the special material, the selected primitives and the special materials.
    void Clear();

private:
    std::unique_ptr<RenderStatePrivate> m_d;
};

} // namespace LYR
