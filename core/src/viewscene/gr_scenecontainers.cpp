/*
 * Spreads selection, lookup and removal over a list of scene contents, so callers need not know
 * which content holds a segment. Document objects and segments are matched by key: an object's
 * repId is compared with a segment's unique key, and the editor translates ids and keys into
 * objects. Lookups go through the contents in the order they were added and stop at the first
 * match, while selection and clearing visit every content. Deleting objects and clearing both end
 * in the same recursive removal, which frees the segments but leaves the document objects alone.
 */
#include "viewscene/gr_scenecontainers.h"

#include "vieweditor/gr_ieditordocument.h"
#include "viewdocument/gr_object.h"

#include "corelib/nodes/lyr_scenesegment.h"
#include "graphics/lyr_rendercontainer.h"
#include "rendering/lyr_scenecontent.h"

ISceneContainers::~ISceneContainers() = default;

SceneContainers::~SceneContainers() = default;

void SceneContainers::addContent(LYR::SceneContent* content)
{
    m_contents.push_back(content);
}

// Replaces the selection rather than adding to it: each content is cleared before the ids are
// applied. An id with no object, or whose object has a null repId, selects nothing but is still
// listed in the result.
QStringList SceneContainers::selectObjects(const std::vector<unsigned>& ids, IEditorDocument* editor)
{
    QStringList result;
    for (LYR::SceneContent* content : m_contents) {
        content->UnselectAllSegments();
        for (unsigned id : ids) {
            GrCompositeObject* object = editor ? editor->findObjectById(id) : nullptr;
            result.append(QString::number(id));
            if (object && !object->repId().IsNull())
                content->SelectSegment(object->repId());
        }
    }
    return result;
}

QStringList SceneContainers::selectedObjectIds(IEditorDocument* editor)
{
    QStringList result;
    for (GrObject* object : selectedObjects(editor))
        result.append(QString::number(object->id()));
    return result;
}

std::list<GrObject*> SceneContainers::selectedObjects(IEditorDocument* editor)
{
    std::list<GrObject*> result;
    if (!editor)
        return result;
    for (LYR::SceneContent* content : m_contents) {
        for (LYR::SceneSegment* selected : content->GetMinimumSelectedSegments()) {
            // A selected segment whose key belongs to no document object is left out.
            if (GrCompositeObject* object = editor->findObjectByRepId(selected->GetUniqueKey()))
                result.push_back(object);
        }
    }
    return result;
}

bool SceneContainers::removeViewObject(const LYR::NodeKey& key)
{
    bool removed = false;
    for (LYR::SceneContent* content : m_contents) {
        const std::shared_ptr<LYR::RenderContainer> container = content->GetContainer();
        removed = container && container->RemoveViewObject(key);
        if (removed)
            break;
    }
    return removed;
}

LYR::SceneSegment* SceneContainers::segment(const LYR::NodeKey& key)
{
    for (LYR::SceneContent* content : m_contents) {
        if (LYR::SceneSegment* found = content->GetSegment(key))
            return found;
    }
    return nullptr;
}

bool SceneContainers::containsSegment(const LYR::NodeKey& key)
{
    for (LYR::SceneContent* content : m_contents) {
        if (content->IsExistSegment(key))
            return true;
    }
    return false;
}

void SceneContainers::clearSegments()
{
    for (LYR::SceneContent* content : m_contents) {
        LYR::SceneSegment* root = content->GetRootSegment();
        if (!root)
            continue;
        for (LYR::SceneSegment* child : root->GetSegmets())
            removeSegment(child);
    }
}

void SceneContainers::deleteObjects(const std::vector<GrObject*>& objects)
{
    for (GrObject* object : objects) {
        auto* composite = dynamic_cast<GrCompositeObject*>(object);
        if (!composite)
            continue;
        // A key found in no content gives null here, which removeSegment accepts.
        removeSegment(segment(composite->repId()));
    }
}

std::list<LYR::SceneSegment*> SceneContainers::selectedSegments() const
{
    std::list<LYR::SceneSegment*> result;
    for (LYR::SceneContent* content : m_contents)
        result.splice(result.end(), content->GetSelectedSegments());
    return result;
}

// Deletes the subtree depth first, so pointers to any segment below, and to a non-root segment
// itself, dangle afterwards.
void SceneContainers::removeSegment(LYR::SceneSegment* segment)
{
    if (!segment)
        return;
    // Each call takes a child out of this segment, so counting down keeps the remaining indices
    // valid: three children go as 2, 1, 0. Without children the index starts at -1 and the loop is
    // skipped.
    for (int index = segment->GetCountOfSegment() - 1; index >= 0; --index)
        removeSegment(segment->GetSegmentAt(static_cast<unsigned>(index)));
    // A root belongs to its scene content: only its subtree goes.
    LYR::SceneSegment* parent = segment->GetParentSegment();
    if (!parent)
        return;
    // Detached first, so the parent never lists a freed segment.
    parent->RemoveSegment(segment);
    delete segment;
}
