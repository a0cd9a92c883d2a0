/*
 * Keeps copies of render objects in one store by key and sorts pointers to them into draw lists:
 * an ordinary list, one list per shader group and a selection list. An unselected object sits in
 * its home list, which is its group's or the ordinary one; a selected object sits in the selection
 * list while its group stays recorded. DoRender and DoRenderShaderGroup prepare the state and call
 * RenderPass, which wraps DrawObjectList in blending or a shader. Lists and partitioning point
 * into the store, so pointers must go before the object they point to.
 */
#include "graphics/lyr_rendercontainer.h"

#include "corelib/common/lyr_globalflags.h"
#include "corelib/lyr_global.h"
#include "graphics/lyr_camera.h"
#include "graphics/lyr_rendercontainer_p.h"
#include "graphics/lyr_spacepartitioning.h"
#include "graphics/lyr_viewport.h"
#include "opengl/lyr_opengl.h"
#include "opengl/lyr_openglcontextinterface.h"
#include "rendering/lyr_material.h"
#include "rendering/lyr_shader.h"

#include <optional>
#include <stdexcept>

namespace LYR {

namespace {

// Enables polygon-offset fill with the given offset and, on leaving, disables it again unless it
// was on before (also when a draw throws).
class RcPolygonOffsetScope
{
public:
    // The switch is read in the initialiser, before the body turns it on. The factor and units are
    // not saved, so they stay as set here after the scope ends.
    RcPolygonOffsetScope(float factor, float units) : m_wasEnabled(::glIsEnabled(GL_POLYGON_OFFSET_FILL) == GL_TRUE)
    {
        ::glPolygonOffset(factor, units);
        ::glEnable(GL_POLYGON_OFFSET_FILL);
    }
    // A copy would run the destructor a second time and could switch the offset off while the
    // first scope is still in use.
    RcPolygonOffsetScope(const RcPolygonOffsetScope&) = delete;
    RcPolygonOffsetScope& operator=(const RcPolygonOffsetScope&) = delete;
    ~RcPolygonOffsetScope()
    {
        if (!m_wasEnabled)
            ::glDisable(GL_POLYGON_OFFSET_FILL);
    }

private:
    bool m_wasEnabled;
};

void lyr_RcAllowLighting(bool allow)
{
    // Without a current context there is no one to tell, and the call does nothing.
    if (OpenGLContextInterface* ctx = OpenGLContextInterface::GetCurrentContext())
        ctx->oglAllowLighting(allow);
}

// Picking draws identification colours only: no blending, lighting or texturing.
void lyr_RcSelectionModeState()
{
    ::glDisable(GL_BLEND);
    lyr_RcAllowLighting(false);
    ::glDisable(GL_TEXTURE_2D);
}

} // namespace

// ---- Private part ----------------------------------------------------------------------------

RenderContainerPrivate::~RenderContainerPrivate() = default;

// Uses find and throws for an unlinked group, where operator[] would quietly add an entry with a
// null list.
RenderContainer::ObjectList& RenderContainerPrivate::GroupList(unsigned group)
{
    const auto it = m_shaderGroups.find(group);
    if (it == m_shaderGroups.end())
        throw std::out_of_range("invalid map<K, T> key");
    return *it->second;
}

// The list an object belongs to while it is not selected. It is worked out from the recorded
// group, so it also answers for an object that is selected now. Throws through GroupList if the
// recorded group has no list.
RenderContainer::ObjectList& RenderContainerPrivate::HomeList(NodeKey key)
{
    const auto it = m_shaderGroupOfObject.find(key);
    return it == m_shaderGroupOfObject.end() ? m_ordinaryObjects : GroupList(it->second);
}

void RenderContainerPrivate::RenderPass(unsigned key, RenderMode mode, Viewport* viewport)
{
    // Picking skips the blend and depth setup here and the reset at the end, so the state chosen
    // by lyr_RcSelectionModeState stays in force.
    const bool selection = GlobalFlags::IsSelectionMode();
    if (!selection && key == RenderContainer::kOrdinaryList) {
        if (mode == ModeTransparent) {
            ::glEnable(GL_BLEND);
            ::glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        } else {
            ::glDisable(GL_BLEND);
            ::glDepthMask(GL_TRUE);
        }
    }

    if (key == RenderContainer::kOrdinaryList) {
        if (!m_ordinaryObjects.empty())
            DrawObjectList(m_ordinaryObjects, mode, viewport);
    } else if (key == RenderContainer::kSelectionList) {
        if (!m_selectedObjects.empty()) {
            // Read once, so that the use and unuse calls stay paired even if the flag changes
            // while the objects are drawn.
            const bool shader = GlobalFlags::IsSelectionShader();
            if (shader)
                SelectionMaterial::UseShaderForSelection();
            try {
                DrawObjectList(m_selectedObjects, mode, viewport);
            } catch (...) {
                // The selection shader must be taken off on the error path too, or later drawing
                // would still run with it.
                if (shader)
                    SelectionMaterial::UnuseShaderForSelection();
                throw;
            }
            if (shader)
                SelectionMaterial::UnuseShaderForSelection();
        }
    } else {
        // A group that is not linked or has no unselected members draws nothing, and its program
        // is not activated.
        const auto it = m_shaderGroups.find(key);
        if (it != m_shaderGroups.end() && !it->second->empty()) {
            // An unknown program (or picking) pushes nothing, so there is nothing to pop.
            const bool active = Shader::ActivateProgram(key);
            try {
                DrawObjectList(*it->second, mode, viewport);
            } catch (...) {
                if (active)
                    Shader::DeactivateProgram();
                throw;
            }
            if (active)
                Shader::DeactivateProgram();
        }
    }

    // Puts blending, depth writing and the depth test back after the transparent, edge and line
    // modes, so that the next pass doesn't inherit what the draws left. Only the ordinary list
    // does this, matching the setup at the top.
    if (!selection && key == RenderContainer::kOrdinaryList && mode != ModeShaded) {
        ::glDisable(GL_BLEND);
        ::glDepthMask(GL_TRUE);
        ::glEnable(GL_DEPTH_TEST);
    }
}

void RenderContainerPrivate::DrawObjectList(const ObjectList& list, RenderMode mode, Viewport* viewport)
{
    // With no viewport or no camera the clip planes are prepared against a default matrix. This
    // runs for each list drawn, before its first object, because the draws receive the same
    // cutting util.
    Camera* camera = viewport ? viewport->GetCamera() : nullptr;
    m_cuttingUtil.PrepareClipMode(camera ? camera->GetModelViewMatrix() : MbMatrix3D());

    // An object is shown when its own flag equals the container's show state, so after
    // SwitchVisibleState the hidden objects are drawn and the visible ones are left out.
    const auto shown = [this](const RenderObject& o) { return o.IsVisible() == m_showState; };
    const auto draw = [&](RenderObject& o, RenderMode m) {
        o.OGLDrawGivenMode(m, m_levelOfDetail, viewport, &m_cuttingUtil);
    };

    // Picking ignores transparency and selection: one walk draws every shown object whose state
    // allows it, so a transparent object can be picked without a separate transparent pass.
    if (GlobalFlags::IsSelectionMode()) {
        for (const auto& [key, object] : list) {
            const auto state = object->GetVisibleState();
            if (state != RenderObject::Invisible && state != 308 && shown(*object))
                draw(*object, mode);
        }
        return;
    }

    // The transparent pass asks for transparent materials, not for IsTransparent, and takes
    // selected objects as well.
    if (mode == ModeTransparent) {
        for (const auto& [key, object] : list) {
            if (object->GetVisibleState() != RenderObject::Invisible && shown(*object) &&
                object->IsExistTransparentMaterials())
                draw(*object, ModeTransparent);
        }
        return;
    }

    if (mode == ModeHiddenLinesRemoved) {
        const auto eligible = [&](const RenderObject& o) {
            return o.GetVisibleState() != RenderObject::Invisible && shown(o) &&
                   (!o.IsTransparent() || o.IsSelected());
        };
        ::glPushAttrib(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_POLYGON_BIT);
        {
            // Popping the polygon bit restores the offset and its switch as they were.
            RcPolygonOffsetScope offset(1.0f, 2.0f);
            ::glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
            ::glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
            ::glDepthFunc(GL_LEQUAL);
            try {
                // Depth only, so that the edges behind faces fail the depth test.
                for (const auto& [key, object] : list)
                    if (eligible(*object))
                        draw(*object, ModeShaded);
                ::glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
                ::glDepthMask(GL_FALSE);
                ::glDepthFunc(GL_LESS);
                // The fill offset pushed the stored faces back, so an edge lying on a visible face
                // is nearer than the stored depth and passes GL_LESS. Depth writing is off, so the
                // edges do not hide one another.
                for (const auto& [key, object] : list)
                    if (eligible(*object))
                        draw(*object, ModeWireframe);
            } catch (...) {
                ::glPopAttrib();
                // The attributes are already popped here, so the caller gets its colour mask,
                // depth function and polygon mode back along with the exception.
                throw;
            }
            ::glPopAttrib();
        }
        return;
    }

    // Mode 1 draws transparent objects here too; the other modes leave the unselected ones to
    // the transparent pass.
    for (const auto& [key, object] : list) {
        if (object->GetVisibleState() == RenderObject::Invisible || !shown(*object))
            continue;
        if (!object->IsTransparent() || object->IsSelected() || mode == ModeShadedWithEdges)
            draw(*object, mode);
    }
}

// ---- Construction and content ----------------------------------------------------------------

RenderContainer::RenderContainer() : m_d(std::make_unique<RenderContainerPrivate>(this)) {}

// Runs Clear explicitly, because a partitioning shared with other holders outlives this container
// and must drop its pointers before the store is destroyed.
RenderContainer::~RenderContainer()
{
    try {
        Clear();
    } catch (...) {
        // A partitioning that fails to forget its tree must not take the container down with it.
    }
}

// Stores a copy, so later changes to the caller's object have no effect here. Returns false, with
// nothing changed, for a key already present or a group that was not linked through SetLinkShader.
// Group 0 means no group.
bool RenderContainer::AddObject(const RenderObject& object, unsigned shaderGroup)
{
    RenderContainerPrivate& d = *lyr_d();
    const NodeKey key = object.GetUniqueKey();
    if (d.m_viewObjectsHash.count(key) != 0)
        return false;
    // A copy in a group without a list would be drawn by no pass and break later moves: refuse it.
    ObjectList* group = nullptr;
    if (shaderGroup != 0) {
        const auto it = d.m_shaderGroups.find(shaderGroup);
        if (it == d.m_shaderGroups.end())
            return false;
        group = it->second.get();
    }

    // The address of the stored copy goes into the lists, so the store must be a container that
    // keeps its elements in place when others are added or removed.
    RenderObject* stored = &d.m_viewObjectsHash.emplace(key, object).first->second;
    if (group)
        d.m_shaderGroupOfObject.emplace(key, shaderGroup);
    // A copy that is already selected goes straight to the selection list. Its group was recorded
    // above, so UnselectObject can still find the right home list.
    if (stored->IsSelected())
        d.m_selectedObjects.emplace(key, stored);
    else
        (group ? *group : d.m_ordinaryObjects).emplace(key, stored);
    return true;
}

bool RenderContainer::RemoveViewObject(NodeKey key)
{
    RenderContainerPrivate& d = *lyr_d();
    const auto it = d.m_viewObjectsHash.find(key);
    if (it == d.m_viewObjectsHash.end())
        return false;
    // Unselecting first moves the object back to its home list, so the erasures below cover
    // selected and unselected objects alike.
    UnselectObject(key);
    d.m_ordinaryObjects.erase(key);
    const auto group = d.m_shaderGroupOfObject.find(key);
    if (group != d.m_shaderGroupOfObject.end()) {
        d.GroupList(group->second).erase(key);
        d.m_shaderGroupOfObject.erase(group);
    }
    // The partitioning holds plain pointers into the store.
    if (d.m_spacePartitioning)
        d.m_spacePartitioning->RemoveObject(&it->second);
    // Comes last: erasing destroys the object that the lists and the partitioning were pointing
    // to.
    d.m_viewObjectsHash.erase(it);
    return true;
}

// Also drops the shader groups and the link to the partitioning, so groups have to be linked again
// before AddObject accepts their ids. The usage flag of the partitioning and the visibility
// switches keep their values.
void RenderContainer::Clear()
{
    RenderContainerPrivate& d = *lyr_d();
    d.m_selectedObjects.clear();
    d.m_ordinaryObjects.clear();
    d.m_shaderGroups.clear();
    d.m_shaderGroupOfObject.clear();
    // Whoever else still holds the partitioning must not reach the objects destroyed below: its
    // tree is dropped and rebuilt on its next use.
    const std::shared_ptr<SpacePartitioning> partitioning = std::move(d.m_spacePartitioning);
    if (partitioning)
        partitioning->Clear();
    d.m_viewObjectsHash.clear();
}

RenderObject* RenderContainer::GetObjectById(NodeKey key) const
{
    // Reached through m_d, which does not pass on the constness of the method, so the returned
    // pointer can be writable. It is valid until the object is removed or the container cleared.
    auto& store = m_d->m_viewObjectsHash;
    const auto it = store.find(key);
    return it == store.end() ? nullptr : &it->second;
}

bool RenderContainer::IsExistViewObject3D(NodeKey key) const
{
    return lyr_d()->m_viewObjectsHash.count(key) != 0;
}

bool RenderContainer::IsEmpty() const
{
    return lyr_d()->m_viewObjectsHash.empty();
}

unsigned RenderContainer::GetSize() const
{
    return static_cast<unsigned>(lyr_d()->m_viewObjectsHash.size());
}

std::list<RenderObject*> RenderContainer::GetObjects() const
{
    std::list<RenderObject*> result;
    for (auto& [key, object] : m_d->m_viewObjectsHash)
        result.push_back(&object);
    return result;
}

std::list<RenderObject*> RenderContainer::GetVisibleObjects() const
{
    std::list<RenderObject*> result;
    for (auto& [key, object] : m_d->m_viewObjectsHash)
        if (object.IsVisible())
            result.push_back(&object);
    return result;
}

// Counts the objects whose flag matches the show state, the same test DrawObjectList makes. The
// container's own visible switch and the partitioning's states play no part.
int RenderContainer::GetShowObjectsCount() const
{
    const RenderContainerPrivate& d = *lyr_d();
    int count = 0;
    for (const auto& [key, object] : d.m_viewObjectsHash)
        if (object.IsVisible() == d.m_showState)
            ++count;
    return count;
}

// With all set, hidden objects count too; otherwise only those matching the show state. Empty
// boxes are left out of the union, and if nothing remains the result is a default MbCube.
MbCube RenderContainer::GetBoundingBox(bool all) const
{
    const RenderContainerPrivate& d = *lyr_d();
    MbCube result;
    for (const auto& [key, object] : d.m_viewObjectsHash) {
        if (!all && object.IsVisible() != d.m_showState)
            continue;
        const MbCube box = object.GetBoundingBox();
        if (!box.IsEmpty())
            result |= box;
    }
    return result;
}

// ---- Selection -------------------------------------------------------------------------------

bool RenderContainer::SetSelectObject(NodeKey key, bool selected)
{
    RenderContainerPrivate& d = *lyr_d();
    const auto it = d.m_viewObjectsHash.find(key);
    if (it == d.m_viewObjectsHash.end() || d.m_selectedObjects.count(key) != 0)
        return false;
    // Looked up before anything changes, so an exception from GroupList leaves the object where it
    // was.
    ObjectList& home = d.HomeList(key);
    d.m_selectedObjects.emplace(key, &it->second);
    home.erase(key);
    // The argument is only handed on to the object; the move to the selection list happens for
    // either value.
    it->second.SetSelect(selected);
    return true;
}

bool RenderContainer::UnselectObject(NodeKey key)
{
    RenderContainerPrivate& d = *lyr_d();
    const auto it = d.m_selectedObjects.find(key);
    if (it == d.m_selectedObjects.end())
        return false;
    // The home list comes from the recorded group: an object of group 5 goes back to list 5, one
    // without a group to the ordinary list.
    ObjectList& home = d.HomeList(key);
    RenderObject* object = it->second;
    object->Unselect();
    d.m_selectedObjects.erase(it);
    home.emplace(key, object);
    return true;
}

void RenderContainer::SelectAll(bool all)
{
    // Starting from an empty selection puts each object in its home list, so the loop can move
    // them all the same way. With all false, objects that do not match the show state end up
    // unselected.
    UnselectAll();
    RenderContainerPrivate& d = *lyr_d();
    for (auto& [key, object] : d.m_viewObjectsHash) {
        if (!all && object.IsVisible() != d.m_showState)
            continue;
        ObjectList& home = d.HomeList(key);
        object.SetSelect(false);
        d.m_selectedObjects.emplace(key, &object);
        home.erase(key);
    }
}

void RenderContainer::UnselectAll()
{
    RenderContainerPrivate& d = *lyr_d();
    for (const auto& [key, object] : d.m_selectedObjects) {
        object->Unselect();
        d.HomeList(key).emplace(key, object);
    }
    // Emptied only after the loop, since the loop walks this list while it fills the home lists.
    d.m_selectedObjects.clear();
}

bool RenderContainer::IsSelected(NodeKey key) const
{
    return lyr_d()->m_selectedObjects.count(key) != 0;
}

const RenderContainer::ObjectList* RenderContainer::GetSelection() const
{
    return &lyr_d()->m_selectedObjects;
}

unsigned RenderContainer::GetSelectionCount() const
{
    return static_cast<unsigned>(lyr_d()->m_selectedObjects.size());
}

// ---- Shader groups ---------------------------------------------------------------------------

bool RenderContainer::SetLinkShader(unsigned group)
{
    // These two values share the key space with the group ids in RenderPass, which tests them
    // first, so a group under either one could never be drawn.
    if (group == kOrdinaryList || group == kSelectionList)
        return false;
    // Linking a group a second time returns false and keeps the existing list with its members.
    return lyr_d()->m_shaderGroups.emplace(group, std::make_unique<ObjectList>()).second;
}

bool RenderContainer::UnlinkShader(unsigned group)
{
    RenderContainerPrivate& d = *lyr_d();
    const auto it = d.m_shaderGroups.find(group);
    if (it == d.m_shaderGroups.end())
        LYR_ASSERT(false);
    ObjectList& members = *it->second;
    // Walks the recorded groups instead of the member list, because selected members are missing
    // from that list. If objects 1 and 2 belong to the group and 2 is selected, the list holds
    // only 1, but both records must go. Afterwards 1 is ordinary, and 2 will become ordinary when
    // unselected.
    for (auto entry = d.m_shaderGroupOfObject.begin(); entry != d.m_shaderGroupOfObject.end();) {
        if (entry->second != group) {
            ++entry;
            continue;
        }
        const NodeKey key = entry->first;
        RenderObject* object = &d.m_viewObjectsHash.find(key)->second;
        members.erase(key);
        // A selected member stays in the selection list, now without a group.
        if (object->IsSelected())
            d.m_selectedObjects.emplace(key, object);
        else
            d.m_ordinaryObjects.emplace(key, object);
        // erase returns the following entry, which keeps the walk going after the current one is
        // gone.
        entry = d.m_shaderGroupOfObject.erase(entry);
    }
    // Must follow the loop, as members refers to the list that this destroys.
    d.m_shaderGroups.erase(it);
    return true;
}

bool RenderContainer::UnlinkAllShader()
{
    // Takes the first group afresh each time, because UnlinkShader erases it and an iterator held
    // across the call would be left dangling.
    while (!lyr_d()->m_shaderGroups.empty())
        UnlinkShader(lyr_d()->m_shaderGroups.begin()->first);
    return true;
}

// Group 0 takes the object out of its group. An unlinked group throws from GroupList, and an
// unknown key asserts. A selected object changes only its record: moved from group 3 to group 5 it
// stays in the selection list, and unselecting it later puts it in list 5.
void RenderContainer::MoveObjectToShaderGroup(NodeKey key, unsigned group)
{
    RenderContainerPrivate& d = *lyr_d();
    const auto it = d.m_viewObjectsHash.find(key);
    LYR_ASSERT(it != d.m_viewObjectsHash.end());
    RenderObject* object = &it->second;
    // Checked before anything changes, so that a failed move leaves no entry behind.
    ObjectList* target = group != 0 ? &d.GroupList(group) : nullptr;

    const auto entry = d.m_shaderGroupOfObject.find(key);
    const bool inSelection = d.m_selectedObjects.count(key) != 0;
    if (entry == d.m_shaderGroupOfObject.end()) {
        // An object without a group has to be in the ordinary or the selection list; being in
        // neither means the lists have lost track of it.
        if (d.m_ordinaryObjects.erase(key) == 0 && !inSelection)
            LYR_ASSERT(false);
    } else {
        // A selected member is not in its group's list, so there is nothing to take out.
        if (!inSelection)
            d.GroupList(entry->second).erase(key);
        d.m_shaderGroupOfObject.erase(entry);
    }

    if (target)
        d.m_shaderGroupOfObject.emplace(key, group);
    if (!object->IsSelected())
        (target ? *target : d.m_ordinaryObjects).emplace(key, object);
}

unsigned RenderContainer::GetShaderGroup(NodeKey key) const
{
    // The answer is the recorded group, so it stays the same while the object is selected; 0
    // stands for no group.
    const auto& groups = lyr_d()->m_shaderGroupOfObject;
    const auto it = groups.find(key);
    return it == groups.end() ? 0u : it->second;
}

bool RenderContainer::IsExistInShaderGroup(NodeKey key) const
{
    return lyr_d()->m_shaderGroupOfObject.count(key) != 0;
}

// Counts the objects that have a group, selected ones included, and not the groups: three objects
// in one group give 3, and an empty group adds nothing.
unsigned RenderContainer::GetShaderGroupCount() const
{
    return static_cast<unsigned>(lyr_d()->m_shaderGroupOfObject.size());
}

std::list<String> RenderContainer::GetObjectNamesOfShaderGroup(unsigned group) const
{
    const RenderContainerPrivate& d = *lyr_d();
    std::list<String> names;
    // Reads the records, so the names of selected members are included. The lookup in the store is
    // not checked; it relies on RemoveViewObject and Clear dropping the record together with the
    // object.
    for (const auto& [key, id] : d.m_shaderGroupOfObject)
        if (id == group)
            names.push_back(d.m_viewObjectsHash.find(key)->second.GetObjectName());
    return names;
}

// ---- Visibility and switches -----------------------------------------------------------------

void RenderContainer::SetVisible(bool visible)
{
    lyr_d()->m_visible = visible;
}

bool RenderContainer::IsVisible() const
{
    return lyr_d()->m_visible;
}

// Changes which objects count as shown, not their own flags, so a second call brings back the
// first picture.
void RenderContainer::SwitchVisibleState()
{
    lyr_d()->m_showState = !lyr_d()->m_showState;
}

bool RenderContainer::GetShowState() const
{
    return lyr_d()->m_showState;
}

void RenderContainer::SetVisibleObject(NodeKey key, bool visible)
{
    if (RenderObject* object = GetObjectById(key))
        object->SetVisible(visible);
}

void RenderContainer::SetVisibleAll()
{
    for (auto& [key, object] : lyr_d()->m_viewObjectsHash)
        object.SetVisible(true);
}

void RenderContainer::SetInvisibleAll()
{
    for (auto& [key, object] : lyr_d()->m_viewObjectsHash)
        object.SetVisible(false);
}

void RenderContainer::SetPolygonModeForAll(unsigned face, unsigned mode)
{
    for (auto& [key, object] : lyr_d()->m_viewObjectsHash)
        object.SetPolygonMode(face, mode);
}

void RenderContainer::SetUseVertexBufferObjects(bool on)
{
    for (auto& [key, object] : lyr_d()->m_viewObjectsHash)
        object.SetUseVertexBufferObjects(on);
}

// Only stored here; DrawObjectList hands the value to each object it draws.
void RenderContainer::SetLevelOfDetailEnabled(bool enabled, Viewport* /*viewport*/)
{
    lyr_d()->m_levelOfDetail = enabled;
}

bool RenderContainer::IsLevelOfDetailEnabled() const
{
    return lyr_d()->m_levelOfDetail;
}

// Keeps nothing: the viewport is passed in with each draw and update call.
void RenderContainer::SetViewport(Viewport* /*viewport*/) {}

// ---- Space partitioning ----------------------------------------------------------------------

void RenderContainer::SetLinkSpatialSplit(std::shared_ptr<SpacePartitioning> partitioning)
{
    // Replaces any earlier partitioning but does not switch its use on; that takes
    // SetSpatialSplitUsage.
    lyr_d()->m_spacePartitioning = std::move(partitioning);
}

std::shared_ptr<SpacePartitioning> RenderContainer::GetSpacePartitioning() const
{
    return lyr_d()->m_spacePartitioning;
}

void RenderContainer::SetSpatialSplitUsage(bool used)
{
    lyr_d()->m_spatialSplitUsed = used;
}

bool RenderContainer::IsSpacePartitioningUsed() const
{
    return lyr_d()->m_spatialSplitUsed;
}

void RenderContainer::UnlinkSpacePartitioning()
{
    RenderContainerPrivate& d = *lyr_d();
    d.m_spacePartitioning.reset();
    d.m_spatialSplitUsed = false;
    // DrawObjectList skips objects whose state is Invisible. With no tree left to change that
    // state, a culled object would stay undrawn, so each one is set back to FullVisible.
    for (auto& [key, object] : d.m_viewObjectsHash)
        object.SetStateVisible(RenderObject::FullVisible);
}

// UpdateFrustumPlanes comes last in the condition because it takes note of the matrix. Called
// while the partitioning is off or absent, it would use up the change, and the first update after
// switching on would be skipped.
void RenderContainer::UpdateObjectVisibleState(Viewport* viewport, MbMatrix3D* matrix)
{
    RenderContainerPrivate& d = *lyr_d();
    if (!viewport)
        return;
    // The frustum is rebuilt (and the tree walked) only when the matrix changed.
    if (d.m_spatialSplitUsed && d.m_spacePartitioning && viewport->UpdateFrustumPlanes(matrix))
        d.m_spacePartitioning->UpdateVisibilityObjects(viewport->GetFrustum());
}

// Walks the tree at each call, without looking at the usage flag or asking whether the frustum has
// changed.
void RenderContainer::UpdateObjectVisibleState(const Frustum& frustum)
{
    if (const std::shared_ptr<SpacePartitioning>& partitioning = lyr_d()->m_spacePartitioning)
        partitioning->UpdateVisibilityObjects(frustum);
}

// ---- Drawing ---------------------------------------------------------------------------------

void RenderContainer::DoRender(unsigned list, RenderMode mode, Viewport* viewport)
{
    RenderContainerPrivate& d = *lyr_d();
    if (d.m_viewObjectsHash.empty() || !d.m_visible)
        return;
    // Optional, so the offset is set up only for the two modes that need it yet lasts until
    // RenderPass has returned or thrown. It pushes filled faces back, which lets lines at the same
    // depth show in front of them.
    std::optional<RcPolygonOffsetScope> offset;
    if (mode == ModeShadedWithEdges || mode == ModeWireframe)
        offset.emplace(1.0f, 1.0f);
    if (GlobalFlags::IsSelectionMode())
        lyr_RcSelectionModeState();
    else
        lyr_RcAllowLighting(true);
    d.RenderPass(list, mode, viewport);
}

void RenderContainer::DoRenderShaderGroup(RenderMode mode, Viewport* viewport)
{
    RenderContainerPrivate& d = *lyr_d();
    if (d.m_viewObjectsHash.empty() || !d.m_visible)
        return;
    if (GlobalFlags::IsSelectionMode())
        lyr_RcSelectionModeState();
    // Selected members are not in these lists, so they are drawn only by the pass over the
    // selection list.
    for (const auto& [id, members] : d.m_shaderGroups)
        d.RenderPass(id, mode, viewport);
}

// The same object goes to each draw. Planes changed here take effect with the next list drawn,
// when DrawObjectList calls PrepareClipMode again.
CuttingUtil& RenderContainer::GetCuttingUtil()
{
    return lyr_d()->m_cuttingUtil;
}

const CuttingUtil& RenderContainer::GetCuttingUtil() const
{
    return lyr_d()->m_cuttingUtil;
}

} // namespace LYR
