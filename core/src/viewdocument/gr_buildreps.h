#pragma once

// One build of a document's scene segments: walks the dirty graphic objects, gives each a
// segment under its parent's and registers the representations of kernel items with a fresh
// progress build, whose completion it passes on. GUI thread only.

#include "corelib/kernel/lyr_object.h"

#include <unordered_map>

class GrGraphicsScene;
class GrObject;
class MbRefItem;
struct GrViewStructure;

namespace LYR {
class ProgressBuild;
class SceneContent;
class SceneSegment;
class SceneSegmentRef;
} // namespace LYR

class BuildReps : public LYR::Object
{
    LYR_OBJECT(BuildReps, LYR::Object)

public:
    LYR_SIGNAL("void BuildAllCompleted()", BuildAllCompleted)

public:
    explicit BuildReps(GrGraphicsScene* scene);
    // The kernel's multithreaded mode returns to what it was before the first of the builds
    // alive in the process.
    ~BuildReps() override;
    BuildReps(const BuildReps&) = delete;
    BuildReps& operator=(const BuildReps&) = delete;

    void setSag(double sag) { m_sag = sag; }
    [[nodiscard]] double sag() const { return m_sag; }
    // Segments for the dirty objects at and below `object`, the first under `parentObject`'s.
    void buildSegments(GrObject* object, GrObject* parentObject);

    void BuildAllCompleted();

    // The build whose walk is running, null outside a walk: the objects share representations
    // through its cache.
    [[nodiscard]] static BuildReps* current();
    [[nodiscard]] LYR::SceneSegmentRef* cachedRef(const MbRefItem* item) const;
    void cacheRef(const MbRefItem* item, LYR::SceneSegmentRef* ref);

    // Builds alive in the process (tests).
    [[nodiscard]] static int aliveCount();

private:
    void walk(GrObject* object, GrObject* parentObject);
    void makeSegment(GrViewStructure* structure, GrObject* parent, GrObject* object);

    GrGraphicsScene* m_scene;
    LYR::SceneContent* m_content;
    LYR::SceneSegment* m_root;
    double m_sag = 0.0;
    // Kernel items of this build to the reference made for them: two objects over one solid
    // share it. Keys are only compared, never followed.
    std::unordered_map<const MbRefItem*, LYR::SceneSegmentRef*> m_cache;
};
