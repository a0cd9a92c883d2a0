#pragma once

// The scene contents (segment trees with their render containers) of one scene, worked on all
// at once in the order they were added: segment lookup, selection by object id, the selected
// objects, and removal of render objects and segments. GUI thread only.

#include <QStringList>

#include "corelib/nodes/lyr_nodekey.h"

#include <list>
#include <vector>

class GrObject;
class IEditorDocument;

namespace LYR {
class SceneContent;
class SceneSegment;
} // namespace LYR

class ISceneContainers
{
public:
    virtual ~ISceneContainers();
    // Each content unselects everything, then selects the segment of each id's object; the id
    // texts once per content, in the order of the ids. An id that names no object selects
    // nothing.
    virtual QStringList selectObjects(const std::vector<unsigned>& ids, IEditorDocument* editor) = 0;
    virtual QStringList selectedObjectIds(IEditorDocument* editor) = 0;
    virtual std::list<GrObject*> selectedObjects(IEditorDocument* editor) = 0;
    // Asks the contents' render containers in turn; stops at the first that removes one.
    virtual bool removeViewObject(const LYR::NodeKey& key) = 0;
    // The first segment with the key, content by content; null when none.
    virtual LYR::SceneSegment* segment(const LYR::NodeKey& key) = 0;
    virtual bool containsSegment(const LYR::NodeKey& key) = 0;
    // Removes every segment below the roots; the roots stay.
    virtual void clearSegments() = 0;
    // Removes the segments (with their subtrees) of the composite objects among `objects`.
    virtual void deleteObjects(const std::vector<GrObject*>& objects) = 0;
};

class SceneContainers : public ISceneContainers
{
public:
    SceneContainers() = default;
    ~SceneContainers() override;
    SceneContainers(const SceneContainers&) = delete;
    SceneContainers& operator=(const SceneContainers&) = delete;

    // Not owned; the index is the container type.
    void addContent(LYR::SceneContent* content);
    [[nodiscard]] const std::vector<LYR::SceneContent*>& contents() const { return m_contents; }

    QStringList selectObjects(const std::vector<unsigned>& ids, IEditorDocument* editor) override;
    QStringList selectedObjectIds(IEditorDocument* editor) override;
    std::list<GrObject*> selectedObjects(IEditorDocument* editor) override;
    bool removeViewObject(const LYR::NodeKey& key) override;
    LYR::SceneSegment* segment(const LYR::NodeKey& key) override;
    bool containsSegment(const LYR::NodeKey& key) override;
    void clearSegments() override;
    void deleteObjects(const std::vector<GrObject*>& objects) override;

    // The selected segments of every content, content after content.
    [[nodiscard]] std::list<LYR::SceneSegment*> selectedSegments() const;

    // The segment and its subtree, children first from the last down; null does nothing, and of
    // a root segment only the subtree goes.
    static void removeSegment(LYR::SceneSegment* segment);

private:
    std::vector<LYR::SceneContent*> m_contents;
};
