#pragma once

// The retained drawing list of one scene or overlay: the container's own copies of render
// objects by key, sorted into the ordinary list, the selection list and one list per shader
// group, each drawn in ascending key order in a render mode with the OpenGL state that mode
// needs. It owns the section planes applied to every object draw and may link a space
// partitioning that culls its objects against the view frustum. No lock of its own: callers
// serialise access (drawing runs on the thread of the view's context).

#include "corelib/lyr_export.h"
#include "corelib/lyr_string.h"
#include "corelib/nodes/lyr_nodekey.h"

#include <zyn/box.h>
#include <zyn/matrix.h>

#include <cstdint>
#include <list>
#include <map>
#include <memory>

namespace LYR {

class CuttingUtil;
class Frustum;
class RenderContainerPrivate;
class RenderObject;
class SpacePartitioning;
class Viewport;
enum RenderMode : std::int32_t;

class LYR_API RenderContainer
{
public:
    // A draw list: objects of the store by key.
    using ObjectList = std::map<NodeKey, RenderObject*>;

    // Draw-list keys of DoRender; shader group ids (program ids) start above them.
    static constexpr unsigned kOrdinaryList = 0;
    static constexpr unsigned kSelectionList = 1;

    // Empty, visible, show state true, level of detail off, no partitioning.
    RenderContainer();
    RenderContainer(const RenderContainer&) = delete;
    RenderContainer& operator=(const RenderContainer&) = delete;
    virtual ~RenderContainer();

    // ---- Content --------------------------------------------------------------------------
    // Stores a copy under the object's key. False, with nothing stored, for a key that is stored
    // already or a non-zero group that was never linked. The copy goes to the selection list when
    // its render state is selected, else to its group's list (or the ordinary list for group 0).
    bool AddObject(const RenderObject& object, unsigned shaderGroup);
    // False for a key that is not stored. Otherwise unselects the object, takes it out of every
    // list and out of the linked partitioning, and destroys the copy.
    bool RemoveViewObject(NodeKey key);
    // Drops every object and list; the linked partitioning forgets its tree and is released
    // (the partitioning-use switch keeps its value).
    void Clear();
    // The stored copy, or null. Valid until the object is removed or the container cleared.
    [[nodiscard]] RenderObject* GetObjectById(NodeKey key) const;
    [[nodiscard]] bool IsExistViewObject3D(NodeKey key) const;
    [[nodiscard]] bool IsEmpty() const;
    [[nodiscard]] unsigned GetSize() const;
    // In key order.
    [[nodiscard]] std::list<RenderObject*> GetObjects() const;
    // Objects whose visible flag is true, in key order (the show state is not consulted).
    [[nodiscard]] std::list<RenderObject*> GetVisibleObjects() const;
    // Objects whose visible flag equals the show state.
    [[nodiscard]] int GetShowObjectsCount() const;
    // Union of the objects' valid boxes; with `all` false only of the shown objects. Empty when
    // no object counts.
    [[nodiscard]] MbCube GetBoundingBox(bool all) const;

    // ---- Selection ------------------------------------------------------------------------
    // False for a key that is not stored or already in the selection list. Otherwise moves the
    // object into the selection list and calls RenderObject::SetSelect(selected): its render
    // state becomes selected either way, only true switches on the selection colouring.
    bool SetSelectObject(NodeKey key, bool selected);
    // False for a key that is not in the selection list.
    bool UnselectObject(NodeKey key);
    // UnselectAll, then selects (with false) every object, or only the shown ones.
    void SelectAll(bool all);
    void UnselectAll();
    [[nodiscard]] bool IsSelected(NodeKey key) const;
    // Iterated by callers (they may toggle the objects' visible flags through it).
    [[nodiscard]] const ObjectList* GetSelection() const;
    [[nodiscard]] unsigned GetSelectionCount() const;

    // ---- Shader groups --------------------------------------------------------------------
    // Creates an empty list for the group; false when it exists, and for the ids 0 and 1, which
    // name the ordinary and the selection list.
    bool SetLinkShader(unsigned group);
    // Expects an existing group (lyr_Assert "false"). Its members leave the group: to the
    // selection list when their render state is selected, else to the ordinary list.
    bool UnlinkShader(unsigned group);
    // UnlinkShader for every group in ascending id order.
    bool UnlinkAllShader();
    // Expects a stored key (lyr_Assert "it != d.m_viewObjectsHash.end()"); a non-zero group that
    // was never linked throws std::out_of_range "invalid map<K, T> key". Either way nothing
    // changes. Group 0 means the ordinary list. A selected object stays in the selection list.
    void MoveObjectToShaderGroup(NodeKey key, unsigned group);
    // 0 when the object has no group.
    [[nodiscard]] unsigned GetShaderGroup(NodeKey key) const;
    [[nodiscard]] bool IsExistInShaderGroup(NodeKey key) const;
    // The number of objects that belong to a group (not the number of groups).
    [[nodiscard]] unsigned GetShaderGroupCount() const;
    // Names of the group's members, in key order.
    [[nodiscard]] std::list<String> GetObjectNamesOfShaderGroup(unsigned group) const;

    // ---- Visibility and switches ----------------------------------------------------------
    // Container-wide draw switch.
    void SetVisible(bool visible);
    [[nodiscard]] bool IsVisible() const;
    // An object is shown (drawn, counted, boxed) while its visible flag equals the show state.
    void SwitchVisibleState();
    [[nodiscard]] bool GetShowState() const;
    // Nothing for a key that is not stored.
    void SetVisibleObject(NodeKey key, bool visible);
    void SetVisibleAll();
    void SetInvisibleAll();
    void SetPolygonModeForAll(unsigned face, unsigned mode);
    void SetUseVertexBufferObjects(bool on);
    // The viewport is not used.
    void SetLevelOfDetailEnabled(bool enabled, Viewport* viewport);
    [[nodiscard]] bool IsLevelOfDetailEnabled() const;
    // Does nothing.
    void SetViewport(Viewport* viewport);

    // ---- Space partitioning ---------------------------------------------------------------
    void SetLinkSpatialSplit(std::shared_ptr<SpacePartitioning> partitioning);
    [[nodiscard]] std::shared_ptr<SpacePartitioning> GetSpacePartitioning() const;
    void SetSpatialSplitUsage(bool used);
    [[nodiscard]] bool IsSpacePartitioningUsed() const;
    // Releases the partitioning, switches its use off and makes every object fully visible.
    void UnlinkSpacePartitioning();
    // With the partitioning in use and linked: walks it when the viewport's frustum changed
    // (Viewport::UpdateFrustumPlanes with `matrix`, null for the viewport's own). Nothing for a
    // null viewport.
    void UpdateObjectVisibleState(Viewport* viewport, MbMatrix3D* matrix);
    // Walks the linked partitioning with the frustum, whether its use is switched on or not.
    void UpdateObjectVisibleState(const Frustum& frustum);

    // ---- Drawing (with the calling thread's current context) ------------------------------
    // Draws list 0 (ordinary) or 1 (selection) in `mode`. An empty or invisible container
    // touches no OpenGL state. The viewport may be null.
    void DoRender(unsigned list, RenderMode mode, Viewport* viewport);
    // Draws every shader group's list with its program active, in ascending id order.
    void DoRenderShaderGroup(RenderMode mode, Viewport* viewport);

    // The section planes applied to every object draw of this container.
    [[nodiscard]] CuttingUtil& GetCuttingUtil();
    [[nodiscard]] const CuttingUtil& GetCuttingUtil() const;

    [[nodiscard]] RenderContainerPrivate* lyr_d() { return m_d.get(); }
    [[nodiscard]] const RenderContainerPrivate* lyr_d() const { return m_d.get(); }

private:
    std::unique_ptr<RenderContainerPrivate> m_d;
};

} // namespace LYR
