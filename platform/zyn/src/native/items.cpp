// Reference counting, registrators, items, models, assemblies and instances.
#include "native/stream_internal.h"
#include "value/geom_util.h"

#include "zyn/assembly.h"
#include "zyn/box.h"
#include "zyn/constants.h"
#include "zyn/mesh.h"
#include "zyn/model.h"
#include "zyn/naming.h"
#include "zyn/progress.h"

#include <algorithm>
#include <atomic>
#include <limits>
#include <unordered_set>

// ---------------------------------------------------------------------------------------------
// Reference counting and registrators

MbRefItem::~MbRefItem() = default;

std::size_t MbRefItem::AddRef() const noexcept
{
    // Relaxed order is enough, since a caller adding a reference must already have valid access to
    // the object. fetch_add gives the old value, hence the + 1.
    return m_useCount.fetch_add(1, std::memory_order_relaxed) + 1;
}

// Drops one reference and deletes the object when the last one goes. A count of 2 returns 1; a
// count of 1 deletes and returns 0; a count of 0 returns 0 and deletes nothing, which a plain
// decrement would turn into a wrapped count.
std::size_t MbRefItem::Release() const noexcept
{
    std::size_t c = m_useCount.load(std::memory_order_acquire);
    while (c != 0) {
        // A failed exchange reloads c, so the loop tests for 0 again with the current value. The
        // acquire-release order makes changes by other threads that dropped their references
        // visible before the delete.
        if (m_useCount.compare_exchange_weak(c, c - 1, std::memory_order_acq_rel, std::memory_order_acquire)) {
            if (c == 1)
                delete this;
            // c is a local copy, so this line touches no member of an object that may just have
            // been deleted.
            return c - 1;
        }
    }
    return 0;
}

bool MbRegDuplicate::IsReg(const void* original, const void*& copy) const
{
    auto it = m_copies.find(original);
    // On a miss copy is left as the caller set it, so it may be used only after a true result.
    if (it == m_copies.end())
        return false;
    copy = it->second;
    return true;
}

void MbRegDuplicate::SetReg(const void* original, const void* copy)
{
    // Registering the same original again replaces the earlier copy.
    m_copies[original] = copy;
}

MbSyncItem::~MbSyncItem() = default;
MbTransactions::~MbTransactions() = default;

Visitor::~Visitor() = default;
IGetMsg::~IGetMsg() = default;
IProgressMsg::~IProgressMsg() = default;
IProgressIndicator::~IProgressIndicator() = default;

// ---------------------------------------------------------------------------------------------
// MbSpaceItem

MbSpaceItem::~MbSpaceItem() = default;

void MbSpaceItem::CalculateWire(const MbStepData&, MbMesh&) const {}
bool MbSpaceItem::IsSimilar(const MbSpaceItem& other) const
{
    return IsA() == other.IsA();
}
// The base refuses and changes nothing; a type that can take over another's data has to override
// it.
bool MbSpaceItem::SetEqual(const MbSpaceItem&)
{
    return false;
}

// Expressed through Transform, so a type that implements Transform gets Move and Rotate as well.
// Passing reg on keeps the once-per-operation rule for shared objects.
void MbSpaceItem::Move(const MbVector3D& to, MbRegTransform* reg)
{
    MbMatrix3D m;
    m.Move(to);
    Transform(m, reg);
}

void MbSpaceItem::Rotate(const MbAxis3D& axis, double angle, MbRegTransform* reg)
{
    Transform(zyn::detail::RotationAbout(axis, angle), reg);
}

void MbSpaceItem::CalculateLocalGabarit(const MbMatrix3D& into, MbCube& cube) const
{
    cube.SetEmpty();
    AddYourGabaritTo(cube);
    // An item without extent leaves the cube empty; there is no box to transform in that case.
    if (!cube.IsEmpty())
        cube.Transform(into);
}

void MbSpaceItem::CalculateMesh(const MbStepData& step, const MbFormNote&, MbMesh& mesh) const
{
    // Types without a surface mesh fall back to their wire. Since the base CalculateWire adds
    // nothing, a type that overrides neither leaves the mesh unchanged.
    CalculateWire(step, mesh);
}

// ---------------------------------------------------------------------------------------------
// Names

namespace {
// One counter for the whole process, so new names don't depend on the model an item ends up in.
std::atomic<SimpleName> nextItemName{1};

bool IsUsableName(SimpleName name)
{
    // 0 marks an item without a name yet, as in the constructor for reading, and -1 means "no name
    // given" in MbModel::AddItem, so neither may name an item.
    return name != 0 && name != SimpleName(-1);
}
} // namespace

// The loop steps over the two reserved values should the counter run into them. Relaxed order
// suffices because only the number matters, not the order of other memory accesses.
SimpleName MbItem::NewItemName()
{
    for (;;) {
        SimpleName n = nextItemName.fetch_add(1, std::memory_order_relaxed);
        if (IsUsableName(n))
            return n;
    }
}

// Moves the counter past a name that came from outside. With the counter at 5, a used name of 9
// sets it to 10, while a used name of 3 leaves it at 5. If another thread changes the counter
// first, the failed exchange reloads cur and the comparison is made anew.
void MbItem::NoteItemName(SimpleName used)
{
    if (!IsUsableName(used))
        return;
    SimpleName cur = nextItemName.load(std::memory_order_relaxed);
    while (cur <= used && !nextItemName.compare_exchange_weak(cur, used + 1, std::memory_order_relaxed)) {
    }
}

namespace zyn::detail {
// Keeps the item's name if it is usable and free among the siblings, otherwise draws new ones
// until one is. The item itself is skipped, so it may already be in the list. The name is stored
// in the item, so a change made for one container shows in any other that shares the item.
void MakeNameUnique(MbItem& item, const std::vector<MbItem*>& siblings)
{
    auto taken = [&](SimpleName n) {
        for (const MbItem* s : siblings)
            if (s != &item && s->GetItemName() == n)
                return true;
        return false;
    };
    SimpleName name = item.GetItemName();
    while (!IsUsableName(name) || taken(name))
        name = MbItem::NewItemName();
    if (name != item.GetItemName())
        item.SetItemName(name);
}

// The batch form of adding: hash sets replace a scan of the siblings for each item. With siblings
// A and items A, B, null, B it appends B once and returns 3. It neither checks for cycles nor
// calls reactors, so callers must have that covered.
std::size_t AppendUnique(std::vector<MbItem*>& siblings, const std::vector<MbItem*>& items)
{
    std::unordered_set<const MbItem*> present(siblings.begin(), siblings.end());
    std::unordered_set<SimpleName> names;
    for (const MbItem* s : siblings)
        names.insert(s->GetItemName());
    std::size_t skipped = 0;
    for (MbItem* item : items) {
        if (!item || !present.insert(item).second) {
            ++skipped;
            continue;
        }
        SimpleName name = item->GetItemName();
        while (!IsUsableName(name) || names.count(name))
            name = MbItem::NewItemName();
        if (name != item->GetItemName())
            item->SetItemName(name);
        // Recorded right away, so that a later item of the same batch can't take the same name.
        names.insert(name);
        // The list's own reference; skipped items get none.
        item->AddRef();
        siblings.push_back(item);
    }
    return skipped;
}

} // namespace zyn::detail

writer& operator<<(writer& out, const MbName& name)
{
    return out << name.Kind() << name.Index();
}
reader& operator>>(reader& in, MbName& name)
{
    SimpleName kind = 0, index = 0;
    in >> kind >> index;
    // Both numbers are taken together or not at all: a failed read yields a default name rather
    // than half of one.
    name = in.good() ? MbName(kind, index) : MbName();
    return in;
}
writer& operator<<(writer& out, const MbPath& path)
{
    out << static_cast<std::uint32_t>(path.Count());
    for (SimpleName n : path)
        out << n;
    return out;
}
reader& operator>>(reader& in, MbPath& path)
{
    path.Clear();
    const std::uint32_t count = in.ReadCount(4);
    for (std::uint32_t i = 0; i < count && in.good(); ++i) {
        SimpleName n = 0;
        in >> n;
        path.Add(n);
    }
    // A path cut short would still be a valid path, but to a different item, so a failed read
    // leaves it empty.
    if (!in.good())
        path.Clear();
    return in;
}

// ---------------------------------------------------------------------------------------------
// MbItem

MbItem::MbItem() : m_name(NewItemName()) {}
// Used when an object is about to be read: name 0 is a placeholder that Read replaces, and no
// number is drawn from the counter for it.
MbItem::MbItem(TapeInit) : MbSpaceItem(tapeInit), m_name(0) {}
// The copy gets a name of its own and a newly constructed MbSyncItem part, while attributes are
// copied through the registrator.
MbItem::MbItem(const MbItem& other, MbRegDuplicate* reg)
    : MbSpaceItem(other), MbTransactions(other), MbAttributeContainer(other, reg), MbSyncItem(),
      m_name(NewItemName())
{
}
MbItem::~MbItem() = default;

void MbItem::SetItemName(SimpleName name)
{
    m_name = name;
    // Keeps NewItemName from handing out this name later.
    NoteItemName(name);
}

// Builds a mesh that carries the item's attributes and name and refers back to it. With a
// registrator, an item met a second time returns the mesh made the first time. CreateMesh takes no
// reference on the result for the caller.
MbItem* MbItem::CreateMesh(const MbStepData& step, const MbFormNote& note, MbRegDuplicate* reg) const
{
    MbScopedItemLock lock(*this);
    if (reg) {
        MbItem* made = nullptr;
        if (reg->IsReg(this, made))
            return made;
    }
    auto* mesh = new MbMesh(false);
    CalculateMesh(step, note, *mesh);
    mesh->AttributesAssign(*this);
    AttributesConvert(*mesh);
    mesh->SetItemName(m_name);
    mesh->SetRefItem(this);
    // Registered as MbItem* because the lookup above reads it back as MbItem*. The registrator
    // keeps untyped pointers, and with several base classes the address of a MbMesh* need not be
    // the same.
    if (reg)
        reg->SetReg(this, static_cast<MbItem*>(mesh));
    return mesh;
}

// An item counts as containing itself, since the walk starts with it; this is how
// MbAssembly::AddItem refuses to add an assembly to itself. For null the answer is false, as null
// pointers are never queued.
bool MbItem::Contains(const MbItem* item) const
{
    // Iterative and visiting each shared item once, so deep or heavily shared graphs stay cheap.
    std::vector<const MbItem*> todo{this};
    std::unordered_set<const MbItem*> seen{this};
    while (!todo.empty()) {
        const MbItem* cur = todo.back();
        todo.pop_back();
        if (cur == item)
            return true;
        auto visit = [&](const MbItem* next) {
            if (next && seen.insert(next).second)
                todo.push_back(next);
        };
        if (auto* a = dynamic_cast<const MbAssembly*>(cur))
            for (std::size_t i = 0; i < a->ItemsCount(); ++i)
                visit(a->GetItem(i));
        else if (auto* inst = dynamic_cast<const MbInstance*>(cur))
            visit(inst->GetItem());
    }
    return false;
}

void MbItem::GetItems(MbeSpaceType type, const MbMatrix3D& from, RPArray<MbItem>& items,
                      std::vector<MbMatrix3D>& matrices) const
{
    // Both arrays grow together, so entry i of matrices belongs to entry i of items.
    if (type == st_Undefined || IsA() == type) {
        items.Add(const_cast<MbItem*>(this));
        matrices.push_back(from);
    }
}

// Takes the fields in the order Write puts them: name, attributes, count of creators. Derived
// classes call this first and then read their own part.
void MbItem::Read(reader& in, MbItem* item)
{
    SimpleName name = 0;
    in >> name;
    // A missing or reserved name is replaced by a fresh one.
    item->SetItemName(IsUsableName(name) ? name : NewItemName());
    MbAttributeContainer::Read(in, *item);
    std::uint32_t creators = 0;
    in >> creators;
    if (creators != 0)
        in.setBad(); // items carry no construction history
}

void MbItem::Write(writer& out, const MbItem* item)
{
    out << item->m_name;
    MbAttributeContainer::Write(out, *item);
    // The count of creators, which Read requires to be 0.
    out << std::uint32_t(0);
}

namespace {

// The copy of `self` within one deep copy: made once, so that an object shared in the original
// stays shared in the copy. Without a registrator a local one serves the copy's own graph.
template <class T>
T* DuplicateShared(const T& self, MbRegDuplicate* reg)
{
    // Lives until the whole copy is done, so nested duplicates called with reg share it. That is
    // why the constructor is passed reg and not the null the caller gave.
    MbRegDuplicate local;
    if (!reg)
        reg = &local;
    return DuplicateRegistered(self, reg, [&] { return new T(self, reg); });
}

// Reads the object an instance refers to into `slot`, which keeps a reference. An object of
// another kind marks the stream bad and answers false.
template <class T>
bool ReadShared(reader& in, T*& slot)
{
    TapeBase* obj = in.ReadObject();
    if (!in.good() || !obj)
        return true;
    auto* item = dynamic_cast<T*>(obj);
    if (!item) {
        in.setBad();
        return false;
    }
    // The new reference is taken before the old one is dropped, so reading the object that slot
    // already holds can't delete it.
    item->AddRef();
    if (slot)
        slot->Release();
    slot = item;
    return true;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// MbAssembly

ItAssemblyReactor::~ItAssemblyReactor() = default;
void ItAssemblyReactor::OnAddItem(MbAssembly&, MbItem&) {}
void ItAssemblyReactor::OnDeleteItem(MbAssembly&, MbItem&) {}
void ItAssemblyReactor::OnDestroyAssembly(MbAssembly&) {}

// The children are copied with the same registrator, so one shared between two branches is shared
// in the copy too. Reactors are not carried over; they stay with the original.
MbAssembly::MbAssembly(const MbAssembly& other, MbRegDuplicate* reg) : MbItem(other, reg)
{
    for (MbItem* item : other.m_items)
        if (MbItem* copy = item->Duplicate(reg))
            AddItem(*copy);
}

MbAssembly::~MbAssembly()
{
    std::vector<ItAssemblyReactor*> reactors;
    // The list is emptied before the calls, so a reactor that calls RemoveReactor from its
    // callback doesn't disturb the loop. The items are released afterwards and are still present
    // during the callbacks.
    reactors.swap(m_reactors);
    for (ItAssemblyReactor* r : reactors)
        r->OnDestroyAssembly(*this);
    for (MbItem* item : m_items)
        item->Release();
}

MbAssembly* MbAssembly::Duplicate(MbRegDuplicate* reg) const
{
    return DuplicateShared(*this, reg);
}

void MbAssembly::Transform(const MbMatrix3D& matrix, MbRegTransform* reg)
{
    MbRegTransform local;
    if (!reg)
        reg = &local;
    // SetReference answers false for an object already handled in this operation. Without it, an
    // item reached through two branches would be transformed twice, and a move by 10 would shift
    // it by 20. The local registrator gives the same protection when the caller passes none.
    if (!reg->SetReference(this))
        return;
    for (MbItem* item : m_items)
        item->Transform(matrix, reg);
    AttributesTransform(matrix, reg);
}

void MbAssembly::Move(const MbVector3D& to, MbRegTransform* reg)
{
    MbRegTransform local;
    if (!reg)
        reg = &local;
    if (!reg->SetReference(this))
        return;
    // Items are asked to Move rather than Transform, so each type's own handling of a move
    // applies, and the same goes for the attributes below.
    for (MbItem* item : m_items)
        item->Move(to, reg);
    AttributesMove(to, reg);
}

void MbAssembly::Rotate(const MbAxis3D& axis, double angle, MbRegTransform* reg)
{
    MbRegTransform local;
    if (!reg)
        reg = &local;
    if (!reg->SetReference(this))
        return;
    for (MbItem* item : m_items)
        item->Rotate(axis, angle, reg);
    AttributesRotate(axis, angle, reg);
}

bool MbAssembly::IsSame(const MbSpaceItem& other, double accuracy) const
{
    auto* o = dynamic_cast<const MbAssembly*>(&other);
    if (!o || o->m_items.size() != m_items.size())
        return false;
    // Items are compared by position, so the same items in another order generally don't match.
    for (std::size_t i = 0; i < m_items.size(); ++i)
        if (!m_items[i]->IsSame(*o->m_items[i], accuracy))
            return false;
    return true;
}

double MbAssembly::DistanceToPoint(const MbCartPoint3D& point) const
{
    // An empty assembly answers the largest double, which also makes it drop out of a parent's
    // minimum.
    double d = std::numeric_limits<double>::max();
    for (MbItem* item : m_items)
        d = std::min(d, item->DistanceToPoint(point));
    return d;
}

void MbAssembly::AddYourGabaritTo(MbCube& cube) const
{
    for (MbItem* item : m_items)
        item->AddYourGabaritTo(cube);
}

void MbAssembly::CalculateMesh(const MbStepData& step, const MbFormNote& note, MbMesh& mesh) const
{
    for (MbItem* item : m_items)
        item->CalculateMesh(step, note, mesh);
}

void MbAssembly::GetItems(MbeSpaceType type, const MbMatrix3D& from, RPArray<MbItem>& items,
                          std::vector<MbMatrix3D>& matrices) const
{
    // The assembly comes before its contents. Its items get the same matrix, as an assembly has no
    // placement of its own.
    MbItem::GetItems(type, from, items, matrices);
    for (MbItem* item : m_items)
        item->GetItems(type, from, items, matrices);
}

// Refuses an item already listed here and one that contains this assembly. A cycle would make
// recursive walks such as AddYourGabaritTo endless and keep the reference counts from ever
// reaching 0.
bool MbAssembly::AddItem(MbItem& item)
{
    if (std::find(m_items.begin(), m_items.end(), &item) != m_items.end() || item.Contains(this))
        return false;
    Append(item);
    return true;
}

// Makes no checks itself; AddItem has to have passed first.
void MbAssembly::Append(MbItem& item)
{
    zyn::detail::MakeNameUnique(item, m_items);
    item.AddRef();
    m_items.push_back(&item);
    // Runs over a copy of the list, so a callback may add or remove reactors. One removed during
    // the round is still called in it and must stay alive until then.
    for (ItAssemblyReactor* r : std::vector<ItAssemblyReactor*>(m_reactors))
        r->OnAddItem(*this, item);
}

bool MbAssembly::DeleteItem(MbItem* item)
{
    auto it = std::find(m_items.begin(), m_items.end(), item);
    if (!item || it == m_items.end())
        return false;
    m_items.erase(it);
    for (ItAssemblyReactor* r : std::vector<ItAssemblyReactor*>(m_reactors))
        r->OnDeleteItem(*this, *item);
    // The list's reference is dropped after the callbacks, so reactors still get a live item,
    // though it is no longer in the assembly.
    item->Release();
    return true;
}

void MbAssembly::AddReactor(ItAssemblyReactor* reactor)
{
    // Null and repeated reactors are ignored, so one reactor isn't called twice. The assembly
    // stores the bare pointer and doesn't own it.
    if (reactor && std::find(m_reactors.begin(), m_reactors.end(), reactor) == m_reactors.end())
        m_reactors.push_back(reactor);
}

void MbAssembly::RemoveReactor(ItAssemblyReactor* reactor)
{
    m_reactors.erase(std::remove(m_reactors.begin(), m_reactors.end(), reactor), m_reactors.end());
}

void MbAssembly::Read(reader& in, MbAssembly* assembly)
{
    MbItem::Read(in, assembly);
    const std::uint32_t count = in.ReadCount(1);
    // Items are gathered first and appended after the whole list has been read, so a bad stream
    // leaves the assembly without any of them.
    std::vector<MbItem*> read;
    for (std::uint32_t i = 0; i < count && in.good(); ++i) {
        TapeBase* obj = in.ReadObject();
        if (!in.good())
            break;
        if (!obj)
            continue; // an item of an unknown class was skipped
        auto* item = dynamic_cast<MbItem*>(obj);
        if (!item) {
            in.setBad();
            break;
        }
        read.push_back(item);
    }
    // A record cannot contain itself (references reach finished records only), so no cycle
    // check is needed; an item listed twice is malformed.
    if (in.good() && zyn::detail::AppendUnique(assembly->m_items, read) != 0)
        in.setBad();
}

void MbAssembly::Write(writer& out, const MbAssembly* assembly)
{
    MbItem::Write(out, assembly);
    out << static_cast<std::uint32_t>(assembly->m_items.size());
    for (const MbItem* item : assembly->m_items)
        out.WriteObject(item);
}

// ---------------------------------------------------------------------------------------------
// MbInstance

MbInstance::MbInstance(MbItem& item, const MbPlacement3D& placement) : m_item(&item), m_placement(placement)
{
    // The instance holds its own reference, released in the destructor; the item may be shared
    // with other instances.
    m_item->AddRef();
}

MbInstance::MbInstance(const MbInstance& other, MbRegDuplicate* reg)
    : MbItem(other, reg), m_placement(other.m_placement)
{
    if (other.m_item) {
        // Duplicating through the registrator means that two instances of one item become two
        // instances of one copy.
        m_item = other.m_item->Duplicate(reg);
        if (m_item)
            m_item->AddRef();
    }
}

MbInstance::~MbInstance()
{
    if (m_item)
        m_item->Release();
}

MbInstance* MbInstance::Duplicate(MbRegDuplicate* reg) const
{
    return DuplicateShared(*this, reg);
}

// Only the placement changes. The item stays untouched because other instances may show it
// elsewhere, and with nothing to descend into, no local registrator is needed.
void MbInstance::Transform(const MbMatrix3D& matrix, MbRegTransform* reg)
{
    if (reg && !reg->SetReference(this))
        return;
    m_placement.Transform(matrix);
    AttributesTransform(matrix, reg);
}

void MbInstance::Move(const MbVector3D& to, MbRegTransform* reg)
{
    if (reg && !reg->SetReference(this))
        return;
    m_placement.Move(to);
    AttributesMove(to, reg);
}

void MbInstance::Rotate(const MbAxis3D& axis, double angle, MbRegTransform* reg)
{
    if (reg && !reg->SetReference(this))
        return;
    m_placement.Transform(zyn::detail::RotationAbout(axis, angle));
    AttributesRotate(axis, angle, reg);
}

bool MbInstance::IsSame(const MbSpaceItem& other, double accuracy) const
{
    auto* o = dynamic_cast<const MbInstance*>(&other);
    if (!o || !m_placement.IsSame(o->m_placement, accuracy))
        return false;
    // Two instances without an item are the same; one with and one without are not.
    if (!m_item || !o->m_item)
        return m_item == o->m_item;
    return m_item->IsSame(*o->m_item, accuracy);
}

double MbInstance::DistanceToPoint(const MbCartPoint3D& point) const
{
    if (!m_item)
        return std::numeric_limits<double>::max();
    MbCartPoint3D local = point;
    // The point is brought into the item's own coordinates, which avoids transforming a shared
    // item.
    local.Transform(m_placement.GetMatrixInto());
    return m_item->DistanceToPoint(local);
}

void MbInstance::AddYourGabaritTo(MbCube& cube) const
{
    if (!m_item)
        return;
    // A separate box is needed: transforming cube itself would also move what the caller had
    // gathered in it before.
    MbCube local;
    m_item->AddYourGabaritTo(local);
    if (local.IsEmpty())
        return;
    local.Transform(GetMatrixFrom());
    cube |= local;
}

void MbInstance::CalculateMesh(const MbStepData& step, const MbFormNote& note, MbMesh& mesh) const
{
    if (!m_item)
        return;
    // Meshed on its own first for the same reason: the placement must apply to this item's part
    // and not to what mesh already holds. The last call then adds the placed result to mesh.
    MbMesh local(false);
    m_item->CalculateMesh(step, note, local);
    local.Transform(GetMatrixFrom());
    local.CalculateMesh(step, note, mesh);
}

void MbInstance::GetItems(MbeSpaceType type, const MbMatrix3D& from, RPArray<MbItem>& items,
                          std::vector<MbMatrix3D>& matrices) const
{
    MbItem::GetItems(type, from, items, matrices);
    if (m_item)
        m_item->GetItems(type, GetMatrixFrom() * from, items, matrices);
}

MbMatrix3D MbInstance::GetMatrixFrom() const
{
    return m_placement.GetMatrixFrom();
}

void MbInstance::Read(reader& in, MbInstance* instance)
{
    MbItem::Read(in, instance);
    // On an object of the wrong kind the stream is already bad and reading stops. A null item
    // still goes on to the placement, which Write stores in that case too.
    if (!ReadShared(in, instance->m_item))
        return;
    in >> instance->m_placement;
}

void MbInstance::Write(writer& out, const MbInstance* instance)
{
    MbItem::Write(out, instance);
    out.WriteObject(instance->m_item);
    out << instance->m_placement;
}

// ---------------------------------------------------------------------------------------------
// MbSpaceInstance

MbSpaceInstance::MbSpaceInstance(MbSpaceItem& item) : m_spaceItem(&item)
{
    m_spaceItem->AddRef();
}

MbSpaceInstance::MbSpaceInstance(MbSpaceItem& item, const MbPlacement3D& placement)
    : m_spaceItem(&item), m_placement(placement)
{
    m_spaceItem->AddRef();
}

MbSpaceInstance::MbSpaceInstance(const MbSpaceInstance& other, MbRegDuplicate* reg)
    : MbItem(other, reg), m_placement(other.m_placement)
{
    if (other.m_spaceItem) {
        m_spaceItem = other.m_spaceItem->Duplicate(reg);
        if (m_spaceItem)
            m_spaceItem->AddRef();
    }
}

MbSpaceInstance::~MbSpaceInstance()
{
    if (m_spaceItem)
        m_spaceItem->Release();
}

MbSpaceInstance* MbSpaceInstance::Duplicate(MbRegDuplicate* reg) const
{
    return DuplicateShared(*this, reg);
}

// Unlike MbInstance, this changes the referred item itself along with the placement. The
// registrator therefore matters here: two of these sharing one item must not transform it twice
// within one operation.
void MbSpaceInstance::Transform(const MbMatrix3D& matrix, MbRegTransform* reg)
{
    MbRegTransform local;
    if (!reg)
        reg = &local;
    if (!reg->SetReference(this))
        return;
    if (m_spaceItem)
        m_spaceItem->Transform(matrix, reg);
    m_placement.Transform(matrix);
    AttributesTransform(matrix, reg);
}

void MbSpaceInstance::Move(const MbVector3D& to, MbRegTransform* reg)
{
    MbRegTransform local;
    if (!reg)
        reg = &local;
    if (!reg->SetReference(this))
        return;
    if (m_spaceItem)
        m_spaceItem->Move(to, reg);
    m_placement.Move(to);
    AttributesMove(to, reg);
}

void MbSpaceInstance::Rotate(const MbAxis3D& axis, double angle, MbRegTransform* reg)
{
    MbRegTransform local;
    if (!reg)
        reg = &local;
    if (!reg->SetReference(this))
        return;
    if (m_spaceItem)
        m_spaceItem->Rotate(axis, angle, reg);
    m_placement.Transform(zyn::detail::RotationAbout(axis, angle));
    AttributesRotate(axis, angle, reg);
}

bool MbSpaceInstance::IsSame(const MbSpaceItem& other, double accuracy) const
{
    auto* o = dynamic_cast<const MbSpaceInstance*>(&other);
    if (!o || !m_placement.IsSame(o->m_placement, accuracy))
        return false;
    if (!m_spaceItem || !o->m_spaceItem)
        return m_spaceItem == o->m_spaceItem;
    return m_spaceItem->IsSame(*o->m_spaceItem, accuracy);
}

double MbSpaceInstance::DistanceToPoint(const MbCartPoint3D& point) const
{
    // The point is used as it is: the item's geometry is not moved by the placement in distances,
    // boxes or meshes here.
    return m_spaceItem ? m_spaceItem->DistanceToPoint(point) : std::numeric_limits<double>::max();
}

void MbSpaceInstance::AddYourGabaritTo(MbCube& cube) const
{
    if (m_spaceItem)
        m_spaceItem->AddYourGabaritTo(cube);
}

void MbSpaceInstance::CalculateMesh(const MbStepData& step, const MbFormNote& note, MbMesh& mesh) const
{
    if (m_spaceItem)
        m_spaceItem->CalculateMesh(step, note, mesh);
}

void MbSpaceInstance::Read(reader& in, MbSpaceInstance* instance)
{
    MbItem::Read(in, instance);
    if (!ReadShared(in, instance->m_spaceItem))
        return;
    in >> instance->m_placement;
}

void MbSpaceInstance::Write(writer& out, const MbSpaceInstance* instance)
{
    MbItem::Write(out, instance);
    out.WriteObject(instance->m_spaceItem);
    out << instance->m_placement;
}

ZYN_REGISTER_STREAM_CLASS(MbAssembly);
ZYN_REGISTER_STREAM_CLASS(MbInstance);
ZYN_REGISTER_STREAM_CLASS(MbSpaceInstance);

// ---------------------------------------------------------------------------------------------
// MbModel

MbModel::~MbModel()
{
    for (MbItem* item : m_items)
        item->Release();
}

// Adds the item unless it is already listed; in that case the name argument is ignored. A name of
// -1 keeps the item's own. A requested name that is taken is replaced, so asking for 7 beside a
// sibling named 7 gives a new name, and callers should read it back.
MbItem* MbModel::AddItem(MbItem& item, SimpleName name)
{
    if (std::find(m_items.begin(), m_items.end(), &item) != m_items.end())
        return &item;
    if (name != SimpleName(-1))
        item.SetItemName(name);
    zyn::detail::MakeNameUnique(item, m_items);
    item.AddRef();
    m_items.push_back(&item);
    return &item;
}

void MbModel::AddItems(const std::vector<MbItem*>& items)
{
    // Nulls and items already in the model are passed over silently, as the returned count is not
    // used.
    zyn::detail::AppendUnique(m_items, items);
}

bool MbModel::DeleteItem(MbItem* item)
{
    auto it = std::find(m_items.begin(), m_items.end(), item);
    if (!item || it == m_items.end())
        return false;
    m_items.erase(it);
    item->Release();
    return true;
}

void MbModel::DeleteItems()
{
    std::vector<MbItem*> old;
    // The list is emptied before the first release, so code run by an item's destructor finds no
    // pointers to items that are going away.
    old.swap(m_items);
    for (MbItem* item : old)
        item->Release();
}

// Follows the names level by level and multiplies in the matrix of each MbInstance it passes
// through. The matrix in from is the outer one on entry and is replaced only if the whole path is
// found.
const MbItem* MbModel::GetItemByPath(const MbPath& path, MbMatrix3D& from) const
{
    if (path.empty())
        return nullptr;
    MbMatrix3D matrix = from;
    const MbItem* current = nullptr;
    for (std::size_t i = 0; i < path.Count(); ++i) {
        const SimpleName name = path[i];
        const MbItem* next = nullptr;
        if (i == 0) {
            for (const MbItem* item : m_items)
                if (item->GetItemName() == name) {
                    next = item;
                    break;
                }
        } else if (auto* assembly = dynamic_cast<const MbAssembly*>(current)) {
            for (std::size_t k = 0; k < assembly->ItemsCount(); ++k) {
                const MbItem* item = assembly->GetItem(k);
                if (item && item->GetItemName() == name) {
                    next = item;
                    break;
                }
            }
        } else if (auto* instance = dynamic_cast<const MbInstance*>(current)) {
            const MbItem* item = instance->GetItem();
            if (item && item->GetItemName() == name) {
                next = item;
                // Applied when stepping into the instance. Path {3, 8}, with 3 an instance of item
                // 8, gives its matrix * from; path {3} returns the instance itself and leaves from
                // unchanged.
                matrix = instance->GetMatrixFrom() * matrix;
            }
        }
        // Also reached when the path goes on below an item that is neither an assembly nor an
        // instance.
        if (!next)
            return nullptr;
        current = next;
    }
    from = matrix;
    return current;
}

void MbModel::AddYourGabaritTo(MbCube& cube) const
{
    for (const MbItem* item : m_items)
        item->AddYourGabaritTo(cube);
}

void MbModel::GetItems(MbeSpaceType type, const MbMatrix3D& from, RPArray<MbItem>& items,
                       std::vector<MbMatrix3D>& matrices) const
{
    for (const MbItem* item : m_items)
        item->GetItems(type, from, items, matrices);
}

// ---------------------------------------------------------------------------------------------
// The model record

namespace zyn::detail {

// Writes the model record, one progress step per top-level item; a cancel leaves the writer
// not good so that nothing reaches its file.
bool WriteModelRecord(writer& out, const MbModel& model, IProgressIndicator* indicator, bool& cancelled)
{
    cancelled = false;
    if (indicator) {
        StageMsg<MbeProgBarId_Converters> msg(pbarId_WriteNativeItems);
        indicator->Initialize(model.ItemsCount(), 1, msg);
    }
    // The record is the name, attributes, item count, the items and an end tag; ReadModelRecord
    // must take them in this same order.
    out << model.GetModelName();
    MbAttributeContainer::Write(out, model);
    out << static_cast<std::uint32_t>(model.ItemsCount());
    for (auto it = model.CBegin(); it != model.CEnd() && out.good(); ++it) {
        // Asked before each item, so a cancel takes effect between items and not inside one.
        if (indicator && indicator->IsCancel()) {
            cancelled = true;
            out.setBad();
            return false;
        }
        out.WriteObject(*it);
        if (indicator)
            indicator->Progress(1);
    }
    // Lets the reader notice a record that was cut short or has got out of step.
    out << static_cast<unsigned char>(tagEnd);
    return out.good();
}

} // namespace zyn::detail

bool WriteModelItems(writer& out, const MbModel& model)
{
    // Without an indicator no cancel can occur, so the flag is there just to satisfy the call.
    bool cancelled = false;
    return zyn::detail::WriteModelRecord(out, model, nullptr, cancelled);
}

namespace zyn::detail {

// Reads the model record into fresh containers; the model is filled only when all went well.
bool ReadModelRecord(reader& in, MbModel& model, IProgressIndicator* indicator, bool& cancelled)
{
    cancelled = false;
    if (!in.good() || in.MathVersion() > GetCurrentMathFileVersion())
        return false;
    SimpleName name = 0;
    in >> name; // the model keeps the name it was made with
    // Holds the attributes until the end tag has been checked; items wait in a plain vector.
    MbModel staging(0);
    MbAttributeContainer::Read(in, staging);
    const std::uint32_t count = in.ReadCount(1);
    if (indicator) {
        StageMsg<MbeProgBarId_Converters> msg(pbarId_ReadNativeItems);
        indicator->Initialize(count, 1, msg);
    }
    std::vector<MbItem*> items;
    for (std::uint32_t i = 0; i < count && in.good(); ++i) {
        if (indicator && indicator->IsCancel()) {
            // Unlike the writer, the stream is not marked bad here, so the caller must look at the
            // flag to tell a cancel from a failure.
            cancelled = true;
            return false;
        }
        TapeBase* obj = in.ReadObject();
        if (!in.good())
            break;
        // A null object on a good stream is an item of an unknown class. It is left out but still
        // counts as a step, which keeps the progress in line with count.
        if (obj) {
            auto* item = dynamic_cast<MbItem*>(obj);
            if (!item) {
                in.setBad();
                break;
            }
            items.push_back(item);
        }
        if (indicator)
            indicator->Progress(1);
    }
    // The top level lists each item once.
    if (std::unordered_set<MbItem*>(items.begin(), items.end()).size() != items.size())
        in.setBad();
    unsigned char end = 0;
    in >> end;
    if (!in.good() || end != tagEnd) {
        in.setBad();
        return false;
    }
    for (std::size_t i = 0; i < staging.AttributesCount(); ++i)
        model.AddAttribute(staging.GetAttribute(i), false);
    // The model takes its references here; the vector itself held none. Names that clash with
    // items already in the model are replaced on the way.
    model.AddItems(items);
    if (indicator)
        indicator->Success();
    return true;
}

} // namespace zyn::detail

bool ReadModelItems(reader& in, MbModel& model)
{
    bool cancelled = false;
    // The plain result doesn't say why a read failed; a caller that needs to know has to look at
    // the stream.
    return zyn::detail::ReadModelRecord(in, model, nullptr, cancelled);
}
