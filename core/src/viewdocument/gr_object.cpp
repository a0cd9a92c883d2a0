/*
 * Keeps the graphic-object tree as parent pointers and doubly linked sibling lists. GrObject
 * answers as a childless leaf, while GrCompositeObject owns its children and changes the list
 * through link, removeChild and its destructor. Those three also advance a global generation
 * number, which makes the per-thread item counts behind copyHolder stale. copyHolder in turn
 * decides which kernel item isVisible and setVisible use. Scene data is made on demand:
 * viewStructure builds it while the dirty flag is set and afterwards returns the stored result.
 */
#include "viewdocument/gr_object.h"

#include "corelib/nodes/lyr_scsegmentdata.h"
#include "render/geometry/lyr_geometryrep.h"
#include "zyn/item.h"

#include <atomic>
#include <cstdint>
#include <unordered_map>
#include <vector>

EventObjectInterface::~EventObjectInterface() = default;

// --- GrObject ---

GrObject::GrObject() = default;
GrObject::~GrObject() = default;

// The defaults from here on describe a leaf: lookups find nothing and edits are refused, so a tree
// walk can treat leaves and composites alike.
GrObject* GrObject::child(int) const
{
    return nullptr;
}

GrObject* GrObject::firstChild() const
{
    return nullptr;
}

GrObject* GrObject::lastChild() const
{
    return nullptr;
}

GrObject* GrObject::findById(unsigned) const
{
    return nullptr;
}

// Both hooks run after the links are final, so an override sees the tree as it stands after the
// change.
void GrObject::childRemoved(GrObject*) {}
void GrObject::childAdded(GrObject*) {}

bool GrObject::removeChildAt(int)
{
    return false;
}

bool GrObject::removeChild(GrObject*)
{
    return false;
}

bool GrObject::appendChild(GrObject*)
{
    return false;
}

int GrObject::childCount() const
{
    return 0;
}

void GrObject::refresh() {}

namespace {

// Bumped by every change of any tree's links, so that a cached count never outlives its tree.
std::atomic<std::uint64_t> g_treeGeneration{0};

void treeChanged()
{
    // Relaxed order is enough because only the number matters; it does not make tree data written
    // by one thread visible to another.
    g_treeGeneration.fetch_add(1, std::memory_order_relaxed);
}

// Whether a kernel item stands under two objects of the tree below `root`. The counts of one tree
// are taken in one walk and kept until some tree changes: a tree of many copies asks for each.
bool heldTwice(const GrObject* root, const MbItem* item)
{
    struct Counts {
        const GrObject* root = nullptr;
        // All ones differs from the starting generation 0, so the first query takes a count.
        std::uint64_t generation = ~std::uint64_t(0);
        std::unordered_map<const MbItem*, int> held;
    };
    // One map per thread needs no lock, but it holds one tree only: queries that alternate between
    // two roots walk the tree each time.
    thread_local Counts counts;
    const std::uint64_t generation = g_treeGeneration.load(std::memory_order_relaxed);
    if (counts.root != root || counts.generation != generation) {
        counts.root = root;
        counts.generation = generation;
        counts.held.clear();
        // An explicit stack keeps a deep tree from using up the call stack; the root's own item is
        // counted too.
        std::vector<const GrObject*> pending{root};
        while (!pending.empty()) {
            const GrObject* object = pending.back();
            pending.pop_back();
            if (const MbItem* held = object->mathItem())
                ++counts.held[held];
            for (const GrObject* child = object->firstChild(); child; child = child->nextSibling())
                pending.push_back(child);
        }
    }
    const auto found = counts.held.find(item);
    return found != counts.held.end() && found->second > 1;
}

} // namespace

// Example: an assembly holds instances I1 and I2 of one part P, which holds solid S. S and P each
// stand twice in the tree, I1 once. From S under I1 the climb marks S, then P, so the answer is
// I1. P and S below I1 thus share I1's flag: hiding that S also makes P and I1 read as hidden,
// while the copy under I2 keeps its own state.
MbItem* GrObject::copyHolder() const
{
    const GrObject* root = this;
    while (root->parent())
        root = root->parent();
    const GrObject* highestShared = nullptr;
    // Climbs to the root without stopping, since a later hit is a higher one. S may be held once,
    // by P alone, and be passed over; P, held by both instances, is still caught further up.
    for (const GrObject* o = this; o; o = o->parent()) {
        const MbItem* item = o->mathItem();
        // A kernel item held once cannot stand in two places: the tree walk only when it may.
        if (item && item->GetUseCount() > 1 && heldTwice(root, item))
            highestShared = o;
    }
    if (highestShared) {
        for (const GrObject* o = highestShared->parent(); o; o = o->parent())
            if (MbItem* item = o->mathItem())
                return item;
    }
    return mathItem();
}

bool GrObject::isVisible() const
{
    if (const MbItem* item = copyHolder())
        return item->IsVisible();
    // Reached when copyHolder finds no kernel item; otherwise the item's flag wins over m_visible.
    return m_visible;
}

void GrObject::setVisible(bool visible)
{
    m_visible = visible;
    if (MbItem* item = copyHolder())
        item->SetVisible(visible);
    for (GrObject* c = firstChild(); c; c = c->nextSibling())
        c->setVisible(visible);
}

void GrObject::SetColor(const LYR::Color&) {}

GrObjectType GrObject::type() const
{
    return GrNoneType;
}

LYR::NodeKey GrObject::repId() const
{
    return LYR::NodeKey();
}

void GrObject::setName(const QString& name)
{
    if (name == m_name)
        return;
    // Stored before the observer is told, so that it reads the new name.
    m_name = name;
    if (m_observer)
        m_observer->ChangedNameObject(this);
}

bool GrObject::isSelfOrAncestorOf(const GrObject* object) const
{
    for (const GrObject* o = object; o; o = o->m_parent)
        if (o == this)
            return true;
    return false;
}

// --- GrCompositeObject ---

GrCompositeObject::GrCompositeObject() = default;

// Each child is unlinked before its deletion, so its destructor sees no parent or siblings, and
// childRemoved is not called. The generation must advance because the cached counts are keyed by
// object addresses, which may be reused.
GrCompositeObject::~GrCompositeObject()
{
    GrObject* c = m_first;
    m_first = m_last = nullptr;
    if (c)
        treeChanged();
    while (c) {
        GrObject* next = c->m_next;
        c->m_parent = c->m_previous = c->m_next = nullptr;
        delete c;
        c = next;
    }
    // The segments and data handed to the scene belong to the scene.
    delete m_viewStructure;
}

GrObject* GrCompositeObject::child(int index) const
{
    return index < 0 ? nullptr : childAt(static_cast<unsigned>(index));
}

GrObject* GrCompositeObject::firstChild() const
{
    return m_first;
}

GrObject* GrCompositeObject::lastChild() const
{
    return m_last;
}

// When ids repeat, the first match in walk order wins.
GrObject* GrCompositeObject::findById(unsigned id) const
{
    for (GrObject* c = m_first; c; c = c->m_next) {
        if (c->id() == id)
            return c;
        if (GrObject* found = c->findById(id))
            return found;
    }
    return nullptr;
}

// The unlinked child is not returned, so a caller that wants to keep or delete it must fetch it
// with child(index) first.
bool GrCompositeObject::removeChildAt(int index)
{
    GrObject* c = child(index);
    return c && removeChild(c);
}

bool GrCompositeObject::removeChild(GrObject* c)
{
    if (!c || c->m_parent != this)
        return false;
    (c->m_previous ? c->m_previous->m_next : m_first) = c->m_next;
    (c->m_next ? c->m_next->m_previous : m_last) = c->m_previous;
    // Cleared only after the neighbours were joined through these links; a null parent lets
    // canAdopt accept the object again. From here the caller owns it.
    c->m_parent = c->m_previous = c->m_next = nullptr;
    treeChanged();
    childRemoved(c);
    return true;
}

bool GrCompositeObject::appendChild(GrObject* c)
{
    if (!canAdopt(c))
        return false;
    link(c, nullptr);
    return true;
}

int GrCompositeObject::childCount() const
{
    int count = 0;
    for (GrObject* c = m_first; c; c = c->m_next)
        ++count;
    return count;
}

LYR::NodeKey GrCompositeObject::repId() const
{
    return m_repId;
}

GrObject* GrCompositeObject::childAt(unsigned index) const
{
    GrObject* c = m_first;
    for (; c && index > 0; --index)
        c = c->m_next;
    return c;
}

bool GrCompositeObject::isParentOf(const GrObject* object) const
{
    return object && object->m_parent == this;
}

GrObject* GrCompositeObject::childById(unsigned id) const
{
    for (GrObject* c = m_first; c; c = c->m_next)
        if (c->id() == id)
            return c;
    return nullptr;
}

int GrCompositeObject::indexOfChild(const GrObject* object) const
{
    if (!isParentOf(object))
        return -1;
    int index = 0;
    for (GrObject* c = m_first; c; c = c->m_next, ++index)
        if (c == object)
            return index;
    return -1;
}

GrObject* GrCompositeObject::findByRepId(LYR::NodeKey key) const
{
    for (GrObject* c = m_first; c; c = c->m_next) {
        auto* composite = dynamic_cast<GrCompositeObject*>(c);
        if (!composite)
            continue;
        if (composite->repId() == key)
            return composite;
        if (GrObject* found = composite->findByRepId(key))
            return found;
    }
    return nullptr;
}

bool GrCompositeObject::insertChild(GrObject* c, int index)
{
    if (!canAdopt(c))
        return false;
    if (index < 0) {
        link(c, nullptr);
        return true;
    }
    if (index == 0) {
        link(c, m_first);
        return true;
    }
    // With children A, B, C, index 2 finds B and links before C; index 3 finds C, whose next is
    // null, and so appends; index 4 finds nothing and is refused.
    GrObject* after = child(index - 1);
    if (!after)
        return false;
    link(c, after->m_next);
    return true;
}

bool GrCompositeObject::insertChildAfter(GrObject* c, GrObject* after)
{
    if (!isParentOf(after) || !canAdopt(c))
        return false;
    link(c, after->m_next);
    return true;
}

bool GrCompositeObject::insertChildBefore(GrObject* c, GrObject* before)
{
    if (!isParentOf(before) || !canAdopt(c))
        return false;
    link(c, before);
    return true;
}

int GrCompositeObject::counter() const
{
    return m_counter;
}

void GrCompositeObject::refreshState() {}

bool GrCompositeObject::isDirty() const
{
    return m_dirty;
}

MbMesh* GrCompositeObject::createMesh(double)
{
    return nullptr;
}

void GrCompositeObject::UpdateRepr() {}

// The answer is the delta asked for, not the change made: a counter of 2 with delta -5 becomes 0
// and -5 is returned.
int GrCompositeObject::addToCounter(int delta)
{
    m_counter += delta;
    if (m_counter < 0)
        m_counter = 0;
    return delta;
}

int GrCompositeObject::beforeViewStructure()
{
    return 0;
}

int GrCompositeObject::viewStructureHint()
{
    return 0;
}

bool GrCompositeObject::skipViewStructure()
{
    return false;
}

void GrCompositeObject::createViewStructure(LYR::Viewport*, double) {}

LYR::GeometryRep* GrCompositeObject::geometryRep3D() const
{
    return nullptr;
}

// The viewport and sag count only while the object is dirty, so a new sag needs setDirty(true)
// first. The flag is cleared even when creation is skipped, and the result is null if nothing has
// made a structure yet.
GrViewStructure* GrCompositeObject::viewStructure(LYR::Viewport* viewport, double sag)
{
    if (m_dirty) {
        beforeViewStructure();
        if (!skipViewStructure())
            createViewStructure(viewport, sag);
        m_dirty = false;
    }
    return m_viewStructure;
}

LYR::SceneSegmentRef* GrCompositeObject::setRepresentation(LYR::AbsGeometryRep* representation)
{
    // An empty representation is gone after this call, so the caller must not use its pointer
    // again.
    if (!representation || representation->IsEmpty()) {
        delete representation;
        m_representation = nullptr;
        return nullptr;
    }
    auto* ref = new LYR::SceneSegmentRef(representation);
    ensureViewStructure().segmentData = new LYR::SceneSegmentData(ref);
    m_representation = representation;
    return ref;
}

// Checks itself first because findById covers descendants only; null also when the first match is
// not a composite.
GrCompositeObject* GrCompositeObject::findCompositeById(unsigned id)
{
    if (this->id() == id)
        return this;
    return dynamic_cast<GrCompositeObject*>(findById(id));
}

GrCompositeObject* GrCompositeObject::findCompositeByRepId(LYR::NodeKey key)
{
    if (repId() == key)
        return this;
    return dynamic_cast<GrCompositeObject*>(findByRepId(key));
}

GrViewStructure& GrCompositeObject::ensureViewStructure()
{
    if (!m_viewStructure)
        m_viewStructure = new GrViewStructure;
    return *m_viewStructure;
}

bool GrCompositeObject::canAdopt(const GrObject* c) const
{
    // A linked object belongs to one list; an ancestor would make a cycle.
    return c && !c->m_parent && !c->isSelfOrAncestorOf(this);
}

void GrCompositeObject::link(GrObject* c, GrObject* before)
{
    c->m_parent = this;
    c->m_next = before;
    // The old previous of the reference child must be read before it is overwritten below. Putting
    // B before C in A, C gives B the previous A, then points A's next and C's previous at B; a
    // null reference appends after m_last.
    c->m_previous = before ? before->m_previous : m_last;
    (c->m_previous ? c->m_previous->m_next : m_first) = c;
    (before ? before->m_previous : m_last) = c;
    treeChanged();
    childAdded(c);
}
