/*
 * Turns dirty graphic objects into scene segments. The constructor takes the scene's root segment
 * and hooks up a fresh progress build; buildSegments then marks this build as the current one and
 * walks the tree from parent to child, makeSegment attaching each segment under the one already
 * made for its parent. That order matters, because a child finds its parent's segment through the
 * parent's representation id. The current build and the count of live builds are process-wide.
 */
#include "viewdocument/gr_buildreps.h"

#include "services/vlog.h"
#include "viewdocument/gr_object.h"
#include "viewscene/gr_scene.h"

#include "corelib/nodes/lyr_progressbuild.h"
#include "corelib/nodes/lyr_scenegenerator.h"
#include "corelib/nodes/lyr_scenesegment.h"
#include "corelib/nodes/lyr_scsegmentdata.h"
#include "rendering/lyr_scenecontent.h"
#include "zyn/constants.h"
#include "zyn/model.h"

namespace {

BuildReps* g_walking = nullptr;
// Builds of every scene count together: two documents may end theirs in any order, and the mode
// in force before the first must come back after the last.
int g_alive = 0;
MbeMultithreadedMode g_savedMode = mtm_Off;

} // namespace

BuildReps::BuildReps(GrGraphicsScene* scene)
    : LYR::Object(LYR::String()), m_scene(scene), m_content(scene ? scene->GetSceneContent() : nullptr),
      m_root(m_content ? m_content->GetRootSegment() : nullptr)
{
    // The test sees the count before the increment, so only the first build saves the mode. With A
    // and B made in turn, the count goes 0, 1, 2; ending A leaves 1 and changes nothing, ending B
    // gives 0 and restores what A found.
    if (g_alive++ == 0)
        g_savedMode = Math::MultithreadedMode();
    Math::SetMultithreadedMode(mtm_Items);
    if (LYR::SceneGenerator* generator = LYR::SceneGenerator::Instance()) {
        LYR::ProgressBuild* progress = generator->CreateProgressBuild();
        LYR::Object::Connect(progress, &LYR::ProgressBuild::BuildAllCompleted, this,
                             [this] { BuildAllCompleted(); });
    }
}

BuildReps::~BuildReps()
{
    VLOG_HERE().level0(QString());
    if (g_walking == this)
        g_walking = nullptr;
    m_cache.clear();
    if (--g_alive == 0)
        Math::SetMultithreadedMode(g_savedMode);
}

BuildReps* BuildReps::current()
{
    return g_walking;
}

int BuildReps::aliveCount()
{
    return g_alive;
}

LYR::SceneSegmentRef* BuildReps::cachedRef(const MbRefItem* item) const
{
    const auto found = m_cache.find(item);
    return found == m_cache.end() ? nullptr : found->second;
}

void BuildReps::cacheRef(const MbRefItem* item, LYR::SceneSegmentRef* ref)
{
    // A second reference for an item already cached is ignored: emplace keeps the first.
    if (item && ref)
        m_cache.emplace(item, ref);
}

void BuildReps::BuildAllCompleted()
{
    lyr_Emit(&BuildReps::BuildAllCompleted);
}

void BuildReps::buildSegments(GrObject* object, GrObject* parentObject)
{
    // Restoring the outer build rather than null lets one build's walk run inside another's.
    BuildReps* outer = g_walking;
    g_walking = this;
    walk(object, parentObject);
    g_walking = outer;
}

void BuildReps::walk(GrObject* object, GrObject* parentObject)
{
    if (!object)
        return;
    if (auto* composite = dynamic_cast<GrCompositeObject*>(object); composite && composite->isDirty()) {
        LYR::Viewport* viewport = m_scene ? m_scene->GetViewPort() : nullptr;
        if (GrViewStructure* structure = composite->viewStructure(viewport, m_sag))
            makeSegment(structure, parentObject, object);
    }
    // Children are visited even under a clean object, since a dirty one may lie below it.
    for (GrObject* child = object->firstChild(); child; child = child->nextSibling())
        walk(child, child->parent());
}

void BuildReps::makeSegment(GrViewStructure* structure, GrObject* parent, GrObject* object)
{
    if (!m_root || !m_content)
        return;
    // The model object gets no segment of its own but takes over the root's key.
    if (object->type() == GrModelType) {
        m_root->SetObjectName(LYR::String("MbModel"));
        if (auto* composite = dynamic_cast<GrCompositeObject*>(object))
            composite->setRepId(m_root->GetUniqueKey());
        return;
    }
    LYR::SceneSegment* segment = structure->groupSegment;
    if (!segment) {
        if (!structure->segmentData)
            return;
        segment = new LYR::SceneSegment(structure->segmentData, static_cast<LYR::Node*>(nullptr), nullptr, 0);
        structure->groupSegment = nullptr;
    }
    // Set before the walk goes down to the children, which look this id up to find their parent
    // segment.
    if (auto* composite = dynamic_cast<GrCompositeObject*>(object))
        composite->setRepId(segment->GetUniqueKey());
    segment->SetObjectName(LYR::String(object->name().toUtf8().constData()));
    if (MbItem* item = object->mathItem())
        segment->SetCustomKey(LYR::NodeKey(static_cast<unsigned long long>(item->GetItemName())));
    segment->SetVisible(object->isVisible());

    // The root serves as the parent when the parent object is null or its id names no segment in
    // the scene.
    LYR::SceneSegment* parentSegment = m_root;
    if (parent && m_content->IsExistSegment(parent->repId()))
        parentSegment = m_content->GetSegment(parent->repId());
    // A reused group segment may already hang here and must not be added twice.
    if (!parentSegment->ExistSegment(segment))
        parentSegment->AddSegment(segment);
    segment->CreateRelativeMatrix(structure->matrix);
}

LYR_OBJECT_IMPL(BuildReps)
