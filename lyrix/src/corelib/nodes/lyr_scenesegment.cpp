/*
 * Implements the tree of scene segments that place geometry and show it in a scene. A segment
 * points to instance data, the data to a reference, and the reference to the representation, so
 * several segments can show the same geometry. Linking a child passes on the parent's scene
 * descriptor if the child has none and recomputes absolute matrices down the branch; unlinking
 * takes the branch out of the scene. Matrix, visibility and render state are passed to the render
 * object found under the segment's key while there is one, and what is kept in the private part is
 * applied when CreateViewObject3D builds a new one. Instance data must be in place before a
 * segment is linked, because placement and registration depend on it.
 */
#include "corelib/nodes/lyr_scenesegment.h"

#include "corelib/kernel/lyr_color.h"
#include "corelib/lyr_global.h"
#include "corelib/nodes/lyr_scenesegment_p.h"
#include "corelib/nodes/lyr_scsegmentdata.h"
#include "corelib/nodes/lyr_scsegmentdata_p.h"
#include "corelib/nodes/lyr_transform.h"
#include "graphics/lyr_rendercontainer.h"
#include "graphics/lyr_renderobject.h"
#include "render/geometry/lyr_geometryrep.h"
#include "render/geometry/lyr_wireframegeometry.h"
#include "rendering/lyr_material.h"
#include "rendering/lyr_renderstate.h"
#include "rendering/lyr_scenecontentprivate.h"

#include <algorithm>
#include <iterator>

namespace LYR {

namespace {

// True when `segment` is `node` or one of its ancestors (attaching it would close a loop).
bool lyr_IsSegmentInLine(const SceneSegment* segment, const SceneSegment* node)
{
    // Climbs from `node` to the top. With root > A > B, attaching A below B is caught because A is
    // met on the way up from B.
    for (const SceneSegment* s = node; s; s = s->GetParentSegment())
        if (s == segment)
            return true;
    return false;
}

// Null for a segment outside a scene; otherwise the container is asked by key on each call, so a
// removed render object is not reached through a stale pointer.
RenderObject* lyr_ViewObjectOf(const SceneSegmentPrivate& d, NodeKey key)
{
    return d.m_pSceneDescriptor ? d.m_pSceneDescriptor->GetContainer()->GetObjectById(key) : nullptr;
}

// What every constructor does once the private part exists: the segment's own data, the
// reference's representation (if any) as a feature, the place under a parent segment.
void lyr_StartSegment(SceneSegment& segment, SceneSegmentData* data, Node* parent)
{
    SceneSegmentPrivate& d = segment.lyr_d();
    d.m_pSegmentData = data;
    // The count covers the segments that share this data; this one is the first. The destructor
    // that brings it to zero frees both data and counter.
    d.m_pSegmentRefCount = new int(1);
    data->SegmentCreated(&segment);
    if (AbsGeometryRep* held = data->GetDataReference()->GetRepresentation())
        segment.AddFeature(held);
    // A parent of another node class gets no segment link. Linking comes after the data is set,
    // since LinkChild computes the matrix from it and SetSceneDescriptor needs its reference.
    if (auto* parentSegment = dynamic_cast<SceneSegment*>(parent))
        parentSegment->AddSegment(&segment);
    d.JoinOnConstruction();
}

} // namespace

LYR_OBJECT_IMPL(SceneSegment)

// ---- Construction -----------------------------------------------------------------------------

SceneSegment::SceneSegment(SceneSegmentPrivate& d, Node* parent) : Essence(d, parent) {}

SceneSegment::SceneSegment(Node* parent) : SceneSegment(*new SceneSegmentPrivate, parent)
{
    // The cast picks the constructor from a reference; a bare nullptr would fit the one from a
    // representation as well.
    lyr_StartSegment(*this, new SceneSegmentData(static_cast<SceneSegmentRef*>(nullptr)), parent);
}

// Without this overload a literal nullptr would be ambiguous between Node* and GeometryRep*.
SceneSegment::SceneSegment(std::nullptr_t) : SceneSegment(static_cast<Node*>(nullptr)) {}

SceneSegment::SceneSegment(GeometryRep* rep) : SceneSegment(rep, static_cast<Node*>(nullptr)) {}

SceneSegment::SceneSegment(NodeKey key, Node* parent) : SceneSegment(*new SceneSegmentPrivate(key), parent)
{
    lyr_StartSegment(*this, new SceneSegmentData(static_cast<SceneSegmentRef*>(nullptr)), parent);
}

SceneSegment::SceneSegment(GeometryRep* rep, Node* parent) : SceneSegment(*new SceneSegmentPrivate, parent)
{
    lyr_StartSegment(*this, new SceneSegmentData(static_cast<AbsGeometryRep*>(rep)), parent);
}

SceneSegment::SceneSegment(GeometryRep* rep, NodeKey key, Node* parent)
    : SceneSegment(*new SceneSegmentPrivate(key), parent)
{
    lyr_StartSegment(*this, new SceneSegmentData(static_cast<AbsGeometryRep*>(rep)), parent);
}

namespace {

// The shared part of the two constructors from instance data.
void lyr_InitFromData(SceneSegment* self, SceneSegmentData* pData, SceneDescriptor* descriptor, unsigned select)
{
    LYR_ASSERT(pData != nullptr && pData->GetDataReference() != nullptr);
    SceneSegmentPrivate& d = self->lyr_d();
    if (descriptor && descriptor->IsExistEntranceNode(self->GetUniqueKey()))
        descriptor->AddEntranceNode(self, false, 0); // fails its assertion, nothing changed
    // Data already in use lends the counter of its first segment: with two users the count goes
    // from 2 to 3. This has to come before SegmentCreated, so that the segment found is an earlier
    // user and not this one, whose counter is still unset.
    if (pData->HasSegmentData()) {
        d.m_pSegmentRefCount = pData->GetFirstSegmentData()->lyr_d().m_pSegmentRefCount;
        ++*d.m_pSegmentRefCount;
    } else {
        d.m_pSegmentRefCount = new int(1);
    }
    d.m_pSegmentData = pData;
    if (descriptor) {
        // Set directly rather than through SetSceneDescriptor, which registers with false and
        // would lose `select`.
        d.m_pSceneDescriptor = descriptor;
        descriptor->AddEntranceNode(self, select != 0, 0);
    }
    // There is no parent segment yet, so this is the segment's own placement; LinkChild computes
    // it again once a parent is known.
    self->RefreshAbsoluteMatrix();
    pData->SegmentCreated(self);
    if (AbsGeometryRep* held = pData->GetDataReference()->GetRepresentation())
        self->AddFeature(held);
}

} // namespace

SceneSegment::SceneSegment(SceneSegmentData* data, Node* parent, SceneDescriptor* descriptor, unsigned select)
    : SceneSegment(*new SceneSegmentPrivate, parent)
{
    lyr_InitFromData(this, data, descriptor, select);
    // If a descriptor was given, the parent must belong to the same one, or the assertion in
    // AddSegment fails.
    if (auto* parentSegment = dynamic_cast<SceneSegment*>(parent))
        parentSegment->AddSegment(this);
    lyr_d().JoinOnConstruction();
}

SceneSegment::SceneSegment(SceneSegmentData* data, NodeKey key, SceneDescriptor* descriptor, unsigned select)
    : SceneSegment(*new SceneSegmentPrivate(key), nullptr)
{
    lyr_InitFromData(this, data, descriptor, select);
    lyr_d().JoinOnConstruction();
}

SceneSegment::~SceneSegment()
{
    SceneSegmentPrivate& d = lyr_d();
    try {
        // RemoveSegment unlinks the child before it is deleted, so the child's own destructor
        // finds no parent and does not reach back into this list. The front is read anew each
        // round because its entry has just been erased.
        while (!d.m_subSegments.empty()) {
            SceneSegment* child = d.m_subSegments.front();
            RemoveSegment(child);
            delete child;
        }
        // Has to precede the unlinking below, which ends in LeaveScene and clears
        // m_pSceneDescriptor.
        if (d.m_pSceneDescriptor && d.m_pSceneDescriptor->m_pRootSegment == this)
            d.m_pSceneDescriptor->m_pRootSegment = nullptr;
        if (d.m_pParent)
            d.m_pParent->RemoveSegment(this);
        else
            d.LeaveScene();
    } catch (...) {
        // Nothing leaves a destructor.
    }

    // The representation is a feature owned through its segments: when this segment is its
    // Object parent, another segment of the reference takes it over, so that the others keep
    // showing it. Where it cannot move, nobody shows it any more.
    SceneSegmentRef* ref = d.m_pSegmentData ? d.m_pSegmentData->GetDataReference() : nullptr;
    AbsGeometryRep* rep = ref ? ref->GetRepresentation() : nullptr;
    if (rep && rep->GetParent() == this) {
        std::set<SceneSegment*> others = ref->GetSceneSegmentsSet();
        // This segment can still be in the set, as SegmentDeleted is called further down; it must
        // not be chosen as the new parent.
        others.erase(this);
        if (!others.empty()) {
            try {
                rep->SetParent(*others.begin());
            } catch (...) {
                // The representation goes away with this segment, so the others drop their render
                // objects before the reference forgets it. Each removal has its own try, so that
                // one failure does not keep the rest from being done.
                for (SceneSegment* other : others) {
                    try {
                        other->RemoveViewObject();
                    } catch (...) {
                    }
                }
                ref->lyr_d().m_pRepresentation = nullptr;
            }
        } else {
            // No other segment can take the representation over, so the reference must not keep a
            // pointer to it.
            ref->lyr_d().m_pRepresentation = nullptr;
        }
    }

    if (d.m_pSegmentRefCount) {
        // With three users the first destructor takes the count from 3 to 2 and the data merely
        // forgets that segment; the last takes it from 1 to 0 and frees data and counter. Data
        // that has no segment left after SegmentDeleted is freed even while the count is above
        // zero.
        if (--*d.m_pSegmentRefCount == 0) {
            delete d.m_pSegmentData;
            delete d.m_pSegmentRefCount;
        } else if (d.m_pSegmentData) {
            d.m_pSegmentData->SegmentDeleted(this);
            if (!d.m_pSegmentData->HasSegmentData())
                delete d.m_pSegmentData;
        }
    }
    d.m_pSegmentData = nullptr;
    d.m_pSegmentRefCount = nullptr;
    // The waiting render state and the floating matrix belong to this segment alone and are not
    // shared through the data.
    delete d.m_pRenderState;
    d.m_pRenderState = nullptr;
    delete d.m_pFloatingMatrix;
    d.m_pFloatingMatrix = nullptr;
}

SceneSegmentPrivate& SceneSegment::lyr_d()
{
    return static_cast<SceneSegmentPrivate&>(Essence::lyr_d());
}

const SceneSegmentPrivate& SceneSegment::lyr_d() const
{
    return static_cast<const SceneSegmentPrivate&>(Essence::lyr_d());
}

std::list<Node*> SceneSegment::GetChildren() const
{
    const SceneSegmentPrivate& d = lyr_d();
    return {d.m_subSegments.begin(), d.m_subSegments.end()};
}

// ---- Tree -------------------------------------------------------------------------------------

void SceneSegmentPrivate::LinkChild(SceneSegment* child, std::list<SceneSegment*>::iterator where)
{
    // The child goes in before `where`, so end() appends. Callers have checked that the child
    // closes no loop and is in no other scene.
    m_subSegments.insert(where, child);
    SceneSegmentPrivate& c = child->lyr_d();
    c.m_pParent = &Self();
    // A child already in a scene keeps it. When this segment has no scene either, the call returns
    // at once because both descriptors are null.
    if (!c.m_pSceneDescriptor)
        child->SetSceneDescriptor(m_pSceneDescriptor);
    // Needs m_pParent from above, since the parent's absolute matrix is a factor. The child is
    // refreshed first and its branches after it, because each level multiplies with the level
    // above.
    child->RefreshAbsoluteMatrix();
    for (SceneSegment* grandChild : c.m_subSegments)
        grandChild->RefreshSubSegmentAbsoluteMatrix();
}

void SceneSegment::AddSegment(SceneSegment* pSegment)
{
    SceneSegmentPrivate& d = lyr_d();
    // A segment that already has a parent segment is left where it is; to move it, call
    // RemoveSegment on the old parent first.
    if (!pSegment || pSegment->lyr_d().m_pParent)
        return;
    LYR_ASSERT((pSegment->lyr_d().m_pSceneDescriptor == nullptr) ||
               (d.m_pSceneDescriptor == pSegment->lyr_d().m_pSceneDescriptor));
    LYR_ASSERT(!lyr_IsSegmentInLine(pSegment, this));
    // An Object parent set earlier is kept, so the Object parent and the parent segment can be
    // different nodes.
    if (!pSegment->GetParent())
        pSegment->SetParent(this);
    d.LinkChild(pSegment, d.m_subSegments.end());
}

SceneSegment* SceneSegment::AddSegment(SceneSegmentData* data)
{
    // Built without a parent but in this segment's scene, so it is registered before it is linked.
    // AddSegment then makes this segment its Object parent and computes its placement.
    auto* segment = new SceneSegment(data, nullptr, lyr_d().m_pSceneDescriptor, 0);
    AddSegment(segment);
    return segment;
}

void SceneSegment::InsertSegment(int nIndex, SceneSegment* pChild)
{
    SceneSegmentPrivate& d = lyr_d();
    LYR_ASSERT(pChild != nullptr);
    LYR_ASSERT(!pChild->IsRootSegment());
    LYR_ASSERT((pChild->lyr_d().m_pSceneDescriptor == nullptr) ||
               (d.m_pSceneDescriptor == pChild->lyr_d().m_pSceneDescriptor));
    // Compared as unsigned, so that a negative index fails.
    const std::size_t index = static_cast<unsigned>(nIndex);
    // An index equal to the size is allowed and appends: with three children, 0 to 3 are valid.
    LYR_ASSERT(d.m_subSegments.size() >= index);
    LYR_ASSERT(!lyr_IsSegmentInLine(pChild, this));
    d.LinkChild(pChild, std::next(d.m_subSegments.begin(), static_cast<std::ptrdiff_t>(index)));
}

bool SceneSegment::RemoveSegment(SceneSegment* pSegment)
{
    SceneSegmentPrivate& d = lyr_d();
    LYR_ASSERT(pSegment != nullptr);
    LYR_ASSERT(pSegment->lyr_d().m_pParent == this);
    auto it = std::find(d.m_subSegments.begin(), d.m_subSegments.end(), pSegment);
    if (it == d.m_subSegments.end())
        return false;
    // Neither deletes the child nor changes its Object parent. Its absolute matrix keeps the last
    // value until the next refresh.
    pSegment->lyr_d().m_pParent = nullptr;
    // The whole branch leaves the scene, not just the child.
    pSegment->lyr_d().LeaveScene();
    d.m_subSegments.erase(it);
    return true;
}

void SceneSegment::RemoveEmptySubSegment()
{
    // A copy, because RemoveSegment erases from the list that would otherwise be walked.
    const std::list<SceneSegment*> children = lyr_d().m_subSegments;
    for (SceneSegment* child : children) {
        // A child with children is cleaned but stays in this pass, even if it ends up empty. With
        // this > A > B and no representation in either, the first call deletes B and a second one
        // deletes A.
        if (child->HasSegments()) {
            child->RemoveEmptySubSegment();
            continue;
        }
        if (child->HasRep())
            continue;
        RemoveSegment(child);
        delete child;
    }
}

// Makes the segment the top of its own branch, outside any scene. Its children stay linked to it
// and leave the scene along with it.
void SceneSegment::DoSegmentAlone()
{
    SceneSegmentPrivate& d = lyr_d();
    if (d.m_pParent)
        d.m_pParent->RemoveSegment(this);
    else
        d.LeaveScene();
}

bool SceneSegment::ExistSegment(const SceneSegment* segment) const
{
    return segment && segment->lyr_d().m_pParent == this;
}

bool SceneSegment::HasParent() const
{
    return lyr_d().m_pParent != nullptr;
}

bool SceneSegment::IsRootSegment() const
{
    return lyr_d().m_pParent != nullptr;
}

SceneSegment* SceneSegment::GetParentSegment() const
{
    return lyr_d().m_pParent;
}

bool SceneSegment::HasSegments() const
{
    return !lyr_d().m_subSegments.empty();
}

int SceneSegment::GetCountOfSegment() const
{
    return static_cast<int>(lyr_d().m_subSegments.size());
}

SceneSegment* SceneSegment::GetSegmentAt(unsigned index) const
{
    const SceneSegmentPrivate& d = lyr_d();
    LYR_ASSERT(index < d.m_subSegments.size());
    return *std::next(d.m_subSegments.begin(), index);
}

int SceneSegment::GetIndexOf(const SceneSegment* segment) const
{
    int index = 0;
    for (const SceneSegment* child : lyr_d().m_subSegments) {
        if (child == segment)
            return index;
        ++index;
    }
    return -1;
}

std::list<SceneSegment*> SceneSegment::GetSegmets() const
{
    return lyr_d().m_subSegments;
}

std::list<SceneSegment*> SceneSegment::GetSubSegmets() const
{
    std::list<SceneSegment*> result;
    // Iterative pre-order, so that deep chains cannot exhaust the stack.
    std::vector<std::pair<const SceneSegment*, std::list<SceneSegment*>::const_iterator>> stack;
    // Each stack entry holds a segment and the next of its children to visit. For this > (A > C,
    // B) the result is A, C, B; the starting segment is not in it.
    stack.emplace_back(this, lyr_d().m_subSegments.begin());
    while (!stack.empty()) {
        auto& [segment, next] = stack.back();
        if (next == segment->lyr_d().m_subSegments.end()) {
            stack.pop_back();
            continue;
        }
        // The position must advance before emplace_back, which can reallocate the vector and leave
        // `segment` and `next` dangling.
        SceneSegment* child = *next++;
        result.push_back(child);
        stack.emplace_back(child, child->lyr_d().m_subSegments.begin());
    }
    return result;
}

std::list<SceneSegment*> SceneSegment::GetAncestorsSegment() const
{
    std::list<SceneSegment*> ancestors;
    // The nearest parent comes first, the top of the tree last.
    for (SceneSegment* s = lyr_d().m_pParent; s; s = s->lyr_d().m_pParent)
        ancestors.push_back(s);
    return ancestors;
}

int SceneSegment::GetCountSegmentsOfLine() const
{
    // The one added is this segment itself, which GetSubSegmets leaves out.
    return static_cast<int>(GetSubSegmets().size()) + 1;
}

// Numbers the branch in pre-order and returns the next free number. For this > (A > C, B) with n =
// 0: this 0, A 1, C 2, B 3, and 4 is returned.
unsigned SceneSegment::UpdateSegmentCount(unsigned n)
{
    SceneSegmentPrivate& d = lyr_d();
    d.m_segmentNumber = n++;
    for (SceneSegment* child : d.m_subSegments)
        n = child->UpdateSegmentCount(n);
    return n;
}

unsigned SceneSegment::GetSegmentCount() const
{
    return lyr_d().m_segmentNumber;
}

void SceneSegment::SetSegmentCount(unsigned n)
{
    lyr_d().m_segmentNumber = n;
}

void SceneSegment::SwapSegment(unsigned i, unsigned j)
{
    const SceneSegmentPrivate& d = lyr_d();
    LYR_ASSERT(i != j);
    LYR_ASSERT(d.m_pSegmentData != nullptr);
    LYR_ASSERT(false);
}

bool SceneSegment::CanInsertToSegment(SceneSegment* candidate) const
{
    const SceneSegmentPrivate& d = lyr_d();
    // Without data or a reference on either side there is nothing to compare, so the insertion is
    // allowed.
    if (!d.m_pSegmentData || !d.m_pSegmentData->HasSegmentData())
        return true;
    SceneSegmentData* theirData = candidate ? candidate->lyr_d().m_pSegmentData : nullptr;
    SceneSegmentRef* theirRef = theirData ? theirData->GetDataReference() : nullptr;
    if (!theirRef)
        return true;
    // Tested separately because GetSegmentReferences starts at the parent and leaves out this
    // segment's own reference.
    if (theirRef == d.m_pSegmentData->GetDataReference())
        return false;
    // Showing an ancestor's part inside it would make the part contain itself.
    return GetSegmentReferences(this).count(theirRef) == 0;
}

std::set<SceneSegmentRef*> SceneSegment::GetChildrenReferences() const
{
    // Covers direct children, not deeper levels; children that share a reference give one entry.
    std::set<SceneSegmentRef*> refs;
    for (SceneSegment* child : lyr_d().m_subSegments) {
        SceneSegmentData* data = child->lyr_d().m_pSegmentData;
        if (data && data->GetDataReference())
            refs.insert(data->GetDataReference());
    }
    return refs;
}

std::set<SceneSegmentRef*> SceneSegment::GetSegmentReferences(const SceneSegment* segment)
{
    std::set<SceneSegmentRef*> refs;
    if (!segment)
        return refs;
    // Climbs from the parent and stops at the first ancestor without data or a reference, so
    // anything above that one is not reported.
    for (SceneSegment* s = segment->lyr_d().m_pParent; s; s = s->lyr_d().m_pParent) {
        SceneSegmentData* data = s->lyr_d().m_pSegmentData;
        if (!data || !data->GetDataReference())
            break;
        refs.insert(data->GetDataReference());
    }
    return refs;
}

// ---- Instance data and representation ---------------------------------------------------------

SceneSegmentData* SceneSegment::GetSegmentData() const
{
    return lyr_d().m_pSegmentData;
}

SceneSegmentRef* SceneSegment::GetSegmentRef() const
{
    const SceneSegmentPrivate& d = lyr_d();
    LYR_ASSERT(d.m_pSegmentData != nullptr);
    return d.m_pSegmentData->GetDataReference();
}

bool SceneSegment::HasRep() const
{
    const SceneSegmentData* data = lyr_d().m_pSegmentData;
    return data && data->GetDataReference() && data->GetDataReference()->IsHasRep();
}

String SceneSegment::GetDataName() const
{
    const SceneSegmentData* data = lyr_d().m_pSegmentData;
    return data ? data->GetName() : String();
}

void SceneSegment::SetDataName(const String& name)
{
    if (SceneSegmentData* data = lyr_d().m_pSegmentData)
        data->SetName(name);
}

void SceneSegment::SetRepresentation(GeometryRep* rep)
{
    SceneSegmentData* data = lyr_d().m_pSegmentData;
    SceneSegmentRef* ref = data ? data->GetDataReference() : nullptr;
    if (!ref)
        return;
    // The representation is set on the reference, which other segments may share, while the
    // feature is added to this segment alone. A null `rep` is passed on but adds no feature.
    ref->SetRepresentation(rep);
    if (rep)
        AddFeature(rep);
}

unsigned SceneSegment::GetFaceCount() const
{
    // Geometry counts once per segment that shows it: two children that show the same part of 12
    // faces add 24.
    unsigned count = HasRep() ? GetSegmentRef()->GetFaceCount() : 0;
    for (SceneSegment* child : lyr_d().m_subSegments)
        count += child->GetFaceCount();
    return count;
}

unsigned SceneSegment::GetVertexCount() const
{
    unsigned count = HasRep() ? GetSegmentRef()->GetVertexCount() : 0;
    for (SceneSegment* child : lyr_d().m_subSegments)
        count += child->GetVertexCount();
    return count;
}

std::set<Material*> SceneSegment::GetMaterials() const
{
    // A set, so a material used by several segments appears once, unlike shared faces and vertices
    // in the counts above.
    std::set<Material*> materials;
    if (HasRep())
        materials = GetSegmentRef()->GetMaterials();
    for (SceneSegment* child : lyr_d().m_subSegments) {
        const std::set<Material*> theirs = child->GetMaterials();
        materials.insert(theirs.begin(), theirs.end());
    }
    return materials;
}

unsigned SceneSegment::GetMaterialCount() const
{
    return static_cast<unsigned>(GetMaterials().size());
}

void SceneSegment::SetColorPresentationMaterial(const Color& color)
{
    const SceneSegmentPrivate& d = lyr_d();
    LYR_ASSERT(d.m_pSegmentData != nullptr);
    GeometryRep* rep = d.GetGeometryRep();
    if (!rep)
        return;
    // Changes the materials of the representation itself, so the colour also shows in other
    // segments that share it. Child segments are not visited; geometries without a head material
    // are skipped.
    for (unsigned i = 0; i < rep->GetGeometryCount(); ++i) {
        WireframeGeometry* geometry = rep->GetGeomAt(i);
        if (Material* head = geometry ? geometry->GetHeadMaterial() : nullptr)
            head->SetDiffuse(color);
    }
}

// ---- Placement --------------------------------------------------------------------------------

MbMatrix3D SceneSegmentPrivate::ComputeAbsoluteMatrix() const
{
    MbMatrix3D relative;
    // A floating matrix replaces the matrix of the instance data; the two are not combined.
    if (m_pFloatingMatrix)
        relative = *m_pFloatingMatrix;
    else if (m_pSegmentData)
        relative = m_pSegmentData->GetRelativeMatrix();
    // The parent's absolute matrix already contains its ancestors, so it must be up to date. With
    // own matrices R0 for the root, R1 for its child and R2 for the grandchild, the grandchild
    // gets R2 * R1 * R0.
    return m_pParent ? relative * m_pParent->GetAbsoluteMatrix() : relative;
}

const MbMatrix3D& SceneSegment::GetAbsoluteMatrix() const
{
    return lyr_d().m_absoluteMatrix;
}

// Updates this segment and its render object; children keep their old matrices until they are
// refreshed, for which there is RefreshSubSegmentAbsoluteMatrix.
SceneSegment* SceneSegment::RefreshAbsoluteMatrix()
{
    SceneSegmentPrivate& d = lyr_d();
    d.m_absoluteMatrix = d.ComputeAbsoluteMatrix();
    if (RenderObject* object = lyr_ViewObjectOf(d, GetUniqueKey()))
        object->SetMatrix(d.m_absoluteMatrix);
    return this;
}

SceneSegment* SceneSegment::RefreshSubSegmentAbsoluteMatrix()
{
    // Parent before children, since each child multiplies with the value just stored here.
    RefreshAbsoluteMatrix();
    for (SceneSegment* child : lyr_d().m_subSegments)
        child->RefreshSubSegmentAbsoluteMatrix();
    return this;
}

void SceneSegment::CreateRelativeMatrix(const MbMatrix3D& matrix)
{
    SceneSegmentPrivate& d = lyr_d();
    for (Feature* feature : GetFeatures()) {
        if (auto* transform = dynamic_cast<Transform*>(feature)) {
            RemoveFeature(transform);
            delete transform;
            // Leaves the loop straight after the removal, so that it does not go on through
            // features that have just changed.
            break;
        }
    }
    delete d.m_pFloatingMatrix;
    // The matrix is held twice: ComputeAbsoluteMatrix reads this copy, and the new Transform
    // carries it as a feature.
    d.m_pFloatingMatrix = new MbMatrix3D(matrix);
    auto* transform = new Transform;
    transform->SetMatrix(matrix);
    AddFeature(transform);
    RefreshSubSegmentAbsoluteMatrix();
}

void SceneSegment::RemoveRelativeMatrix()
{
    SceneSegmentPrivate& d = lyr_d();
    delete d.m_pFloatingMatrix;
    // From here on the placement comes from the instance data again, so the whole branch has to be
    // recomputed.
    d.m_pFloatingMatrix = nullptr;
    RefreshSubSegmentAbsoluteMatrix();
}

bool SceneSegment::IsFloating() const
{
    return lyr_d().m_pFloatingMatrix != nullptr;
}

MbMatrix3D SceneSegment::GetRelativeMatrix() const
{
    const SceneSegmentPrivate& d = lyr_d();
    // Reports the floating matrix alone: a segment placed by its instance data gets a
    // default-built matrix here, not the one from the data.
    return d.m_pFloatingMatrix ? *d.m_pFloatingMatrix : MbMatrix3D();
}

// ---- Scene and view object --------------------------------------------------------------------

void SceneSegmentPrivate::LeaveScene()
{
    // Ends the recursion as well: no segment is registered below an unregistered one, so there is
    // nothing to do further down.
    if (!m_pSceneDescriptor)
        return;
    const NodeKey key = GetUniqueKey();
    if (RenderObject* object = m_pSceneDescriptor->GetContainer()->GetObjectById(key)) {
        // A state that differs from the default is saved before the render object is lost;
        // CreateViewObject3D gives it to the next one.
        const RenderState* state = object->GetRenderState();
        if (state && !state->IsRenderStateDefault()) {
            // A state is either on the render object or waiting here, not both; otherwise the
            // waiting one would be overwritten and leaked.
            LYR_ASSERT(m_pRenderState == nullptr);
            m_pRenderState = new RenderState(*state);
        }
    }
    m_pSceneDescriptor->RemoveEntranceNode(&Self());
    m_pSceneDescriptor = nullptr;
    for (SceneSegment* child : m_subSegments)
        child->lyr_d().LeaveScene();
}

GeometryRep* SceneSegmentPrivate::GetGeometryRep() const
{
    SceneSegmentRef* ref = m_pSegmentData ? m_pSegmentData->GetDataReference() : nullptr;
    // Null also when the reference holds a representation of another class than GeometryRep.
    return ref ? dynamic_cast<GeometryRep*>(ref->GetRepresentation()) : nullptr;
}

void SceneSegment::SetSceneDescriptor(SceneDescriptor* descriptor)
{
    SceneSegmentPrivate& d = lyr_d();
    if (descriptor == d.m_pSceneDescriptor)
        return;
    const NodeKey key = GetUniqueKey();
    if (descriptor) {
        // A registration that would fail fails here, before anything changes.
        SceneSegmentRef* ref = d.m_pSegmentData ? d.m_pSegmentData->GetDataReference() : nullptr;
        if (descriptor->IsExistEntranceNode(key) || !ref)
            descriptor->AddEntranceNode(this, false, 0);
    }
    // Has to run while m_pSceneDescriptor still names the old scene.
    if (d.m_pSceneDescriptor)
        d.m_pSceneDescriptor->RemoveEntranceNode(this);
    d.m_pSceneDescriptor = descriptor;
    if (!descriptor) {
        // The sub-tree goes with it: a segment is never registered below an unregistered one.
        for (SceneSegment* child : d.m_subSegments)
            child->SetSceneDescriptor(nullptr);
        return;
    }
    descriptor->AddEntranceNode(this, false, 0);
    // Brings in a visibility that was set while the segment was outside this scene.
    descriptor->GetContainer()->SetVisibleObject(key, d.m_visible);
    // Children follow once this segment is registered, which keeps the rule that no segment is
    // registered below an unregistered one.
    for (SceneSegment* child : d.m_subSegments)
        child->SetSceneDescriptor(descriptor);
}

SceneDescriptor* SceneSegment::GetSceneDescriptor() const
{
    return lyr_d().m_pSceneDescriptor;
}

bool SceneSegment::HasViewObject3D() const
{
    const SceneSegmentPrivate& d = lyr_d();
    return d.m_pSceneDescriptor && d.m_pSceneDescriptor->GetContainer()->IsExistViewObject3D(GetUniqueKey());
}

bool SceneSegment::CreateViewObject3D(unsigned shaderId)
{
    SceneSegmentPrivate& d = lyr_d();
    // Fails without changing anything if there is already a render object, no scene or nothing to
    // show.
    if (HasViewObject3D() || !d.m_pSceneDescriptor || !HasRep())
        return false;
    GeometryRep* rep = d.GetGeometryRep();
    if (!rep)
        return false;
    const NodeKey key = GetUniqueKey();
    const std::shared_ptr<RenderContainer> container = d.m_pSceneDescriptor->GetContainer();
    RenderObject object(*rep, key);
    object.SetObjectName(d.m_pSegmentData->GetName());
    // The new object starts where the segment is.
    object.SetMatrix(d.m_absoluteMatrix);
    // The waiting state moves to the object and is cleared here, which the assertion in LeaveScene
    // relies on. It must be set before AddObject, since the calls after that address the container
    // by key and not this local object.
    if (d.m_pRenderState) {
        object.SetStateRender(*d.m_pRenderState);
        delete d.m_pRenderState;
        d.m_pRenderState = nullptr;
    }
    if (shaderId != 0)
        container->SetLinkShader(shaderId);
    const bool added = container->AddObject(object, shaderId);
    container->SetVisibleObject(key, d.m_visible);
    // The segment may have been selected before it had a render object, so the selection is passed
    // on to the new one.
    if (d.m_pSceneDescriptor->GetGroupSelection().IsSelected(key))
        container->SetSelectObject(key, false);
    return added;
}

bool SceneSegment::RemoveViewObject()
{
    const SceneSegmentPrivate& d = lyr_d();
    // Takes away the render object alone: the segment stays in its scene, and CreateViewObject3D
    // can build another.
    return d.m_pSceneDescriptor && d.m_pSceneDescriptor->GetContainer()->RemoveViewObject(GetUniqueKey());
}

void SceneSegment::SetIndependentCreateViewObject(bool on)
{
    lyr_d().m_independentCreation = on;
}

bool SceneSegment::IsIndependentCreationObject3D() const
{
    return lyr_d().m_independentCreation;
}

RenderState* SceneSegment::GetRenderState() const
{
    // The state waiting for a render object, not the one an existing object uses; null when none
    // is waiting.
    return lyr_d().m_pRenderState;
}

void SceneSegment::SetRenderStates(const RenderState& state)
{
    SceneSegmentPrivate& d = lyr_d();
    delete d.m_pRenderState;
    d.m_pRenderState = nullptr;
    RenderObject* object = lyr_ViewObjectOf(d, GetUniqueKey());
    if (object)
        object->SetStateRender(state);
    // A segment with children passes the state down and keeps none itself. Of two leaves, one
    // shown and one not, the first has it set on its render object and the second stores it for
    // CreateViewObject3D.
    if (!d.m_subSegments.empty()) {
        for (SceneSegment* child : d.m_subSegments)
            child->SetRenderStates(state);
    } else if (!object) {
        d.m_pRenderState = new RenderState(state);
    }
}

void SceneSegment::SetVisible(bool visible)
{
    SceneSegmentPrivate& d = lyr_d();
    // Stored even without a render object, so that one created later starts with this visibility.
    d.m_visible = visible;
    if (HasViewObject3D())
        d.m_pSceneDescriptor->GetContainer()->SetVisibleObject(GetUniqueKey(), visible);
    for (SceneSegment* child : d.m_subSegments)
        child->SetVisible(visible);
}

bool SceneSegment::IsVisible() const
{
    const SceneSegmentPrivate& d = lyr_d();
    // The render object decides if there is one, then the stored flag for a leaf. A group without
    // an object counts as visible if at least one child is, whatever its own flag says.
    if (const RenderObject* object = lyr_ViewObjectOf(d, GetUniqueKey()))
        return object->IsVisible();
    if (d.m_subSegments.empty())
        return d.m_visible;
    return std::any_of(d.m_subSegments.begin(), d.m_subSegments.end(),
                       [](const SceneSegment* child) { return child->IsVisible(); });
}

void SceneSegment::ReverseNormalsOfSegment()
{
    // Acts on the render object, so it has no effect while the segment is not shown; children are
    // left as they are.
    if (RenderObject* object = lyr_ViewObjectOf(lyr_d(), GetUniqueKey()))
        object->ReverseNormalsOfGeometry();
}

MbCube SceneSegment::GetBoundingBox() const
{
    const SceneSegmentPrivate& d = lyr_d();
    if (!d.m_pSceneDescriptor)
        return MbCube();
    // A segment with a render object reports that object's box alone, without its children; one
    // without joins the boxes of its children.
    if (HasViewObject3D()) {
        LYR_ASSERT(d.m_pSceneDescriptor->GetContainer()->IsExistViewObject3D(GetUniqueKey()));
        return d.m_pSceneDescriptor->GetContainer()->GetObjectById(GetUniqueKey())->GetBoundingBox();
    }
    MbCube box;
    for (const SceneSegment* child : d.m_subSegments)
        box |= child->GetBoundingBox();
    return box;
}

// ---- Private part -----------------------------------------------------------------------------

SceneSegmentPrivate::SceneSegmentPrivate() = default;

SceneSegmentPrivate::SceneSegmentPrivate(NodeKey key) : EssencePrivate(key) {}

SceneSegmentPrivate::~SceneSegmentPrivate() = default;

} // namespace LYR
