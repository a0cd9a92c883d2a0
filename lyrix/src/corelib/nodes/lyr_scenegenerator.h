#pragma once

// The one process-wide factory through which a host turns kernel content into scene content:
// the parametric and annotation representations with their parameters already set, one
// MathRepresentation per kernel item to tessellate, a segment tree per kernel model (sharing
// one representation and one material per equal colour within a walk), models read from memory
// images, and the current build progress. Application thread only, except Instance.

#include "corelib/kernel/lyr_object.h"
#include "corelib/lyr_export.h"

#include <cstddef>
#include <cstdint>
#include <string>

class MbItem;
class MbModel;

namespace LYR {

class AngleDimensionRep;
class BoxRep;
class CommentRep;
class ConeRep;
class CylinderRep;
class DiameterDimensionRep;
class GeometryRep;
class LinearDimensionRep;
class Node;
class ProgressBuild;
class RectangleRep;
class SceneGeneratorPrivate;
class SceneSegment;
class SphereRep;

class LYR_API SceneGenerator : public Object
{
public:
    // A walk refuses models that would give more segments than this (shared sub-assemblies can
    // describe 2^n paths in a few kilobytes).
    static constexpr std::uint64_t kMaxSceneSegments = std::uint64_t(1) << 22;

    // Made at the first call (thread-safe), destroyed when the library unloads.
    [[nodiscard]] static SceneGenerator* Instance();

    ~SceneGenerator() override;
    SceneGenerator(const SceneGenerator&) = delete;
    SceneGenerator& operator=(const SceneGenerator&) = delete;

    // The factories: a non-null parent owns the result, otherwise the caller does. Parameters
    // are set in the order given; their checks are the representations' own.
    [[nodiscard]] BoxRep* CreateBox(double width, double length, double height, Node* parent) const;
    [[nodiscard]] ConeRep* CreateCone(double radius, double height, Node* parent) const;
    [[nodiscard]] CylinderRep* CreateCylinder(double radius, double height, Node* parent) const;
    // A width x height rectangle in the xy plane centred on the origin, texture coordinates
    // spanning the texture. Extents must be positive (the geometry asserts).
    [[nodiscard]] RectangleRep* CreateRectangle(double width, double height, Node* parent) const;
    [[nodiscard]] SphereRep* CreateSphere(double radius, Node* parent) const;
    [[nodiscard]] CommentRep* CreateComment(const std::wstring& text, Node* parent) const;
    [[nodiscard]] LinearDimensionRep* CreateLinearDimension(Node* parent) const;
    [[nodiscard]] AngleDimensionRep* CreateAngleDimension(Node* parent) const;
    [[nodiscard]] DiameterDimensionRep* CreateDiameterDimension(Node* parent) const;

    // A new parentless representation of the item (lyr_Assert "pItem != nullptr"), its geometry
    // keyed by the item's name and registered with the current build; the caller owns it. No
    // sharing: each call gives its own representation. `segment` is not used.
    [[nodiscard]] GeometryRep* CreateMathRep(const MbItem* pItem, SceneSegment* segment, double sag);

    // Deletes the current build at once (it emits BuildAllCompleted inside this call), then makes
    // a new one current. The generator owns it.
    ProgressBuild* CreateProgressBuild();
    // The current build, null when there is none.
    [[nodiscard]] ProgressBuild* GetCurrentProgressBuild() const;

    // The model's segment tree under `parent` (lyr_Assert "pModel != nullptr"): assemblies and
    // instances become segments (an instance carrying its placement as relative matrix), solids
    // and meshes leaves; other kinds are skipped with everything below them. Answers the parent,
    // or a new root the caller owns when it is null. A walk without leaves hands the current
    // build to deferred deletion. A model over kMaxSceneSegments segments (or with a cycle) is
    // refused with a warning: no segment is made (null for a null parent) and it counts as a
    // walk without leaves.
    SceneSegment* CreateSceneSegment(const MbModel* pModel, SceneSegment* parent);

    // A model read from a stream image (one reference, the caller's), or null for null data or
    // an image the kernel refuses; nothing stays allocated then. The unsized form trusts the
    // image's own length: only for images known to be complete.
    [[nodiscard]] MbModel* LoadModel(const char* data);
    [[nodiscard]] MbModel* LoadModel(const char* data, std::size_t size);

    [[nodiscard]] SceneGeneratorPrivate* lyr_d() { return m_d; }
    [[nodiscard]] const SceneGeneratorPrivate* lyr_d() const { return m_d; }

protected:
    SceneGenerator();

private:
    SceneGeneratorPrivate* m_d;
};

} // namespace LYR
