#pragma once

// The private part of a render container. The store keeps the objects by value in map nodes,
// so an object's address is fixed for its whole stay and the draw lists hold plain pointers into
// it. Invariants: every listed object is stored; every group entry names a linked group; an
// unselected object lies in its group's list or, without a group, in the ordinary list; a
// selected one lies in the selection list and keeps its group entry.

#include "graphics/lyr_cuttingutil.h"
#include "graphics/lyr_rendercontainer.h"
#include "graphics/lyr_renderobject.h"

#include <map>
#include <memory>

namespace LYR {

class RenderContainerPrivate
{
public:
    explicit RenderContainerPrivate(RenderContainer* owner) : m_owner(owner) {}
    RenderContainerPrivate(const RenderContainerPrivate&) = delete;
    RenderContainerPrivate& operator=(const RenderContainerPrivate&) = delete;
    virtual ~RenderContainerPrivate();

    using ObjectList = RenderContainer::ObjectList;

    // The group's list; std::out_of_range "invalid map<K, T> key" for a group never linked.
    ObjectList& GroupList(unsigned group);
    // The list an unselected object belongs in: its group's, else the ordinary one.
    ObjectList& HomeList(NodeKey key);
    void RenderPass(unsigned key, RenderMode mode, Viewport* viewport);
    void DrawObjectList(const ObjectList& list, RenderMode mode, Viewport* viewport);

    RenderContainer* m_owner;
    std::map<NodeKey, RenderObject> m_viewObjectsHash;
    ObjectList m_selectedObjects;
    std::map<unsigned, std::unique_ptr<ObjectList>> m_shaderGroups;
    std::map<NodeKey, unsigned> m_shaderGroupOfObject;
    ObjectList m_ordinaryObjects;
    bool m_showState = true;
    bool m_levelOfDetail = false;
    std::shared_ptr<SpacePartitioning> m_spacePartitioning;
    bool m_spatialSplitUsed = false;
    bool m_visible = true;
    CuttingUtil m_cuttingUtil;
};

} // namespace LYR
