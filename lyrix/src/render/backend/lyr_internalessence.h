#pragma once

// The back-end twin of an Essence: its place in the back-end tree (parent and child
// handles in the entity manager), its slot in the world-transform manager, its three
// bounding spheres and the keys of the features the renderer cares about (transform,
// representation, picker). Changed on the engine thread while records are distributed;
// render works read it on pool threads in between, and the bounding works write its
// spheres (each essence's by one work at a time).

#include "corelib/engine/lyr_abslyrixcomponent.h"
#include "corelib/lyr_export.h"
#include "corelib/nodes/lyr_nodekey.h"
#include "corelib/resources/lyr_handleprivate.h"
#include "render/internal/lyr_internalnode.h"
#include "render/internal/lyr_sphere.h"

#include <zyn/matrix.h>

#include <memory>
#include <vector>

namespace LYR {

class AbsRenderer;
class InternalGeometryRep;
class InternalObjectPicker;
class InternalTransform;
class MetaObject;
class NodeManagers;

class LYR_API InternalEssence final : public InternalNode
{
public:
    // Any change of an essence marks everything.
    static constexpr unsigned kDirtyAll = 0xFFFFFF;

    InternalEssence();
    // Runs Cleanup: with node managers still set (an essence dying outside its manager) it
    // leaves them tidy; the entity manager takes them away from its essences before it goes.
    ~InternalEssence() override;

    // Node added or removed under "children" (essences only), feature added or removed;
    // each record then marks the renderer with kDirtyAll. Expects a renderer.
    void OnModification(const std::shared_ptr<SceneModification>& record) override;
    // The EssenceData of the created record: a world-transform slot for the essence's key
    // (identity when new), three new spheres (centre at the origin, radius 0, this key),
    // the feature keys and, with a parent essence already in the entity manager, the place
    // below it.
    void InitFromCreatedRecord(const std::shared_ptr<SceneModification>& record) override;

    // Set by the functor that creates the twin; not owned.
    void SetNodeManagers(NodeManagers* managers) { m_pNodeManagers = managers; }
    [[nodiscard]] NodeManagers* GetNodeManagers() const { return m_pNodeManagers; }
    void SetHandle(Handle handle) { m_handle = handle; }
    [[nodiscard]] Handle GetHandle() const { return m_handle; }
    [[nodiscard]] Handle GetParentHandle() const { return m_parentHandle; }
    [[nodiscard]] const std::vector<Handle>& GetChildHandles() const { return m_childHandles; }

    // Null without parent or managers.
    [[nodiscard]] InternalEssence* GetParent() const;
    // Child handles that no longer resolve are skipped.
    [[nodiscard]] std::vector<InternalEssence*> GetChildren() const;
    // The essence's slot in the world-transform manager: identity until the world-transform
    // work sets it; null without managers or before initialisation.
    [[nodiscard]] MbMatrix3D* GetWorldTransform() const;
    [[nodiscard]] Handle GetWorldTransformHandle() const { return m_worldTransformHandle; }

    // The sphere of the essence's own geometry, in its own coordinates; that sphere in world
    // coordinates; and the same again (children are not merged in). Null before
    // initialisation and after Cleanup.
    [[nodiscard]] const std::shared_ptr<Sphere>& GetLocalBoundingVolume() const { return m_localBoundingVolume; }
    [[nodiscard]] const std::shared_ptr<Sphere>& GetWorldBoundingVolume() const { return m_worldBoundingVolume; }
    [[nodiscard]] const std::shared_ptr<Sphere>& GetWorldBoundingVolumeWithChildren() const
    {
        return m_worldBoundingVolumeWithChildren;
    }

    [[nodiscard]] NodeKey GetTransformKey() const { return m_transformKey; }
    [[nodiscard]] NodeKey GetGeometryRepKey() const { return m_geometryRepKey; }
    [[nodiscard]] NodeKey GetObjectPickerKey() const { return m_objectPickerKey; }
    // The features' twins in the managers, or null.
    [[nodiscard]] InternalTransform* GetTransform() const;
    [[nodiscard]] InternalGeometryRep* GetGeometryRep() const;
    [[nodiscard]] InternalObjectPicker* GetObjectPicker() const;

    // Set when a representation feature comes or goes; the bounding computation clears it.
    [[nodiscard]] bool IsGeometryChanged() const { return m_geometryChanged; }
    void ClearGeometryChanged() { m_geometryChanged = false; }

    // Expects managers (lyr_Assert "m_pNodeManagers"). Leaves the old parent's list and
    // joins the new parent's once; 0 detaches.
    void SetParentHandle(Handle handle);
    // A listed handle changes nothing; a live child gets this essence as its parent.
    void AddChildHandle(Handle handle);
    // The first occurrence goes; an unlisted handle changes nothing.
    void RemoveChildHandle(Handle handle);
    // A Transform, GeometryRep or ObjectPickerFeature (or a subclass) fills its slot; any
    // other feature is ignored.
    void AddComponent(NodeKey key, const MetaObject* meta);
    // The slot holding the key empties; the representation's sets geometry changed.
    void RemoveComponent(NodeKey key);

    // With managers: leaves the parent, orphans the children (they keep their slots until
    // their own destruction) and frees the world-transform slot. Then, in every case, resets
    // every field, drops the spheres and disables the node.
    void Cleanup();
    // The slot is parked: forget everything, the managers too, without reaching them.
    void ReleaseResources();

private:
    void ResetFields();

    NodeManagers* m_pNodeManagers = nullptr;
    Handle m_handle = 0;
    Handle m_parentHandle = 0;
    std::vector<Handle> m_childHandles;
    Handle m_worldTransformHandle = 0;
    std::shared_ptr<Sphere> m_localBoundingVolume;
    std::shared_ptr<Sphere> m_worldBoundingVolume;
    std::shared_ptr<Sphere> m_worldBoundingVolumeWithChildren;
    NodeKey m_transformKey;
    NodeKey m_geometryRepKey;
    NodeKey m_objectPickerKey;
    bool m_geometryChanged = false;
};

// The node maps of Essence: twins in the entity manager. Both pointers must outlive the
// functor's use.
class LYR_API RenderEntityFunctor final : public InternalNodeMaps
{
public:
    RenderEntityFunctor(AbsRenderer* renderer, NodeManagers* managers);
    ~RenderEntityFunctor() override;

    InternalNodeBasic* Create(const std::shared_ptr<SceneModification>& record) override;
    [[nodiscard]] InternalNodeBasic* Lookup(NodeKey key) override;
    // Cleans the essence up, then frees its slot; an unknown key does nothing.
    void Destroy(NodeKey key) override;

private:
    AbsRenderer* m_pRenderer;
    NodeManagers* m_pNodeManagers;
};

} // namespace LYR
