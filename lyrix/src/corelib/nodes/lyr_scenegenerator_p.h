#pragma once

#include "corelib/lyr_export.h"
#include "corelib/nodes/lyr_nodekey.h"
#include "corelib/thread/lyr_mutex.h"

#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

class MbAttribute;
class MbItem;

namespace LYR {

class Material;
class MathGeometry;
class ProgressBuild;
class SceneGenerator;
class SceneSegment;
class SceneSegmentRef;

// The sharing table of one model walk, always held by shared pointer: the walk's segment
// references by kernel item, and one material per distinct attribute. It registers with every
// material it stores under a key of its own, so a material outlives the geometries that used it
// while the table lives; the table's end deletes the materials nobody else uses.
class LYR_API GeometryHash
{
public:
    GeometryHash();
    ~GeometryHash();
    GeometryHash(const GeometryHash&) = delete;
    GeometryHash& operator=(const GeometryHash&) = delete;

    [[nodiscard]] SceneSegmentRef* FindSegmentRef(const MbItem* item) const;
    // The first entry of an item stays.
    void AddSegmentRef(const MbItem* item, SceneSegmentRef* ref);
    // The material of the first stored attribute (in insertion order) that IsSame as this one at
    // Math::lengthMin; null for a null attribute or no match.
    [[nodiscard]] Material* FindMaterial(const MbAttribute* attribute) const;
    // Stores a copy of the attribute with the material unless an equal attribute is stored;
    // null arguments are ignored.
    void AddMaterial(const MbAttribute* attribute, Material* material);

    [[nodiscard]] NodeKey GetKey() const { return m_key; }
    [[nodiscard]] std::size_t GetMaterialCount() const;

private:
    [[nodiscard]] Material* FindMaterialLocked(const MbAttribute* attribute) const;

    mutable Mutex m_mutex;
    std::map<const MbItem*, SceneSegmentRef*> m_segmentRefs;     // not owned
    std::vector<std::pair<MbAttribute*, Material*>> m_materials; // attribute copies owned
    NodeKey m_key;
};

// The generator's state; a private part of its own, not an object's.
class LYR_API SceneGeneratorPrivate
{
public:
    explicit SceneGeneratorPrivate(SceneGenerator* owner);
    virtual ~SceneGeneratorPrivate();
    SceneGeneratorPrivate(const SceneGeneratorPrivate&) = delete;
    SceneGeneratorPrivate& operator=(const SceneGeneratorPrivate&) = delete;

    // The generator's state while it lives (null before the first Instance and once it is being
    // destroyed): what geometries dying at unload may still reach.
    [[nodiscard]] static SceneGeneratorPrivate* GetAlive();

    // Entry points of the geometries: to the current build, if any.
    void RegisterGeometry(MathGeometry* geometry);
    void CompleteGeometry(MathGeometry* geometry);
    // A geometry being destroyed leaves the current build as done if it was pending there.
    void ForgetGeometry(MathGeometry* geometry);

    // The segments of one item under `parent`, recursively.
    void BuildItemSegment(const MbItem* item, SceneSegment* parent);
    [[nodiscard]] SceneSegmentRef* FindOrCreateSegmentRef(const MbItem* item);
    // Segments the item would give (saturating at kMaxSceneSegments + 1, which a cycle gives
    // too), memoised per item in `memo`.
    [[nodiscard]] static std::uint64_t CountSegments(const MbItem* item,
                                                     std::unordered_map<const MbItem*, std::uint64_t>& memo);
    // Hands the current build to deferred deletion and forgets it.
    void EndCurrentBuildLater();
    // A build awaiting its deferred deletion is being destroyed.
    void BuildDestroyed(ProgressBuild* build);

    SceneGenerator* m_owner;
    ProgressBuild* m_pCurrentBuild = nullptr; // owned
    // Handed to deferred deletion and not yet deleted: deleted at unload if the deletion never
    // ran.
    std::vector<ProgressBuild*> m_endingBuilds;
    std::shared_ptr<GeometryHash> m_hash; // only during a walk
    std::uint64_t m_leafCount = 0;
};

} // namespace LYR
