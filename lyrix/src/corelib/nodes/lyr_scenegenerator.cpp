/*
 * Turns kernel models into trees of scene segments, makes representations with their parameters
 * set, reads models from memory and keeps the current tessellation build. CreateSceneSegment first
 * counts what a model would give, then BuildItemSegment walks it, while FindOrCreateSegmentRef
 * shares one representation per item through the GeometryHash of that walk. Geometries report to
 * the current build through SceneGeneratorPrivate. A build is deleted at once or handed to
 * EndCurrentBuildLater, and in both cases m_pCurrentBuild is cleared first.
 */
#include "corelib/nodes/lyr_scenegenerator.h"

#include "corelib/lyr_global.h"
#include "corelib/nodes/lyr_progressbuild.h"
#include "corelib/nodes/lyr_progressbuild_p.h"
#include "corelib/nodes/lyr_scenegenerator_p.h"
#include "corelib/nodes/lyr_scenesegment.h"
#include "corelib/nodes/lyr_scsegmentdata.h"
#include "render/geometry/lyr_commentrep.h"
#include "render/geometry/lyr_dimensionrep.h"
#include "render/geometry/lyr_mathgeometry.h"
#include "render/geometry/lyr_mathrepresentation.h"
#include "render/geometry/lyr_primitiverep.h"
#include "rendering/lyr_material.h"

#include <zyn/assembly.h>
#include <zyn/attributes.h>
#include <zyn/codes.h>
#include <zyn/constants.h>
#include <zyn/item.h>
#include <zyn/model.h>
#include <zyn/stream.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <limits>
#include <memory>

namespace LYR {

namespace {

std::atomic<SceneGeneratorPrivate*> g_aliveGenerator{nullptr};

// Deeper nesting than this is refused before the walk recurses (the stream reader nests at most
// 128 records; a model built in memory could nest without end).
constexpr unsigned kMaxSegmentDepth = 4096;
// One past the limit, 4194305, so a single refused item is enough to push a sum of counts over
// kMaxSceneSegments.
constexpr std::uint64_t kOverBudget = SceneGenerator::kMaxSceneSegments + 1;
// Marks an item whose count is still being worked out; finished counts are capped at kOverBudget,
// so none can equal it.
constexpr std::uint64_t kCounting = std::numeric_limits<std::uint64_t>::max();
// Builds made by slots of the builds being replaced are replaced too, this many times at most.
constexpr int kMaxReplacements = 8;

NodeKey lyr_SegmentKey(const MbItem& item)
{
    // The inner cast keeps the low 32 bits and widens them with zeros, so a name of -1 becomes
    // 4294967295 rather than a key with all 64 bits set.
    return NodeKey(static_cast<unsigned long long>(static_cast<std::uint32_t>(item.GetItemName())));
}

// Counts paths, not distinct items, yet the memo keeps shared items from being walked again. With
// a solid at the bottom and each assembly holding the one below it twice, the counts run 1, 3, 7
// and so on: 21 such assemblies give 4194303, which fits, and the 22nd would give 8388607 and is
// capped. The kinds handled here must match those in BuildItemSegment, or the limit no longer
// bounds what is built.
std::uint64_t lyr_CountSegments(const MbItem* item, std::unordered_map<const MbItem*, std::uint64_t>& memo,
                                unsigned depth)
{
    if (item == nullptr)
        return 0;
    const MbeSpaceType kind = item->IsA();
    if (kind == st_Solid || kind == st_Mesh)
        return 1;
    if (kind != st_Instance && kind != st_Assembly)
        return 0;
    if (depth >= kMaxSegmentDepth)
        return kOverBudget;
    const auto found = memo.find(item);
    if (found != memo.end())
        return found->second == kCounting ? kOverBudget : found->second; // kCounting: a cycle
    // Has to be stored before the recursion: an item that contains itself then meets its own mark
    // and is refused, where it would otherwise recurse down to the depth limit.
    memo[item] = kCounting;
    std::uint64_t count = 1;
    if (kind == st_Instance) {
        count += lyr_CountSegments(static_cast<const MbInstance*>(item)->GetItem(), memo, depth + 1);
    } else {
        const auto* assembly = static_cast<const MbAssembly*>(item);
        for (std::size_t i = 0; i < assembly->ItemsCount() && count <= SceneGenerator::kMaxSceneSegments; ++i)
            count += lyr_CountSegments(assembly->GetItem(i), memo, depth + 1);
    }
    if (count > SceneGenerator::kMaxSceneSegments)
        count = kOverBudget;
    memo[item] = count;
    return count;
}

// Under a parent the parent owns the new representation even when a setter throws; otherwise it
// is ours until returned.
template <class Rep, class Setup>
Rep* lyr_MakeRep(Node* parent, Setup&& setup)
{
    std::unique_ptr<Rep> rep(new Rep(parent));
    Rep* result = rep.get();
    if (parent)
        (void)rep.release();
    setup(*result);
    (void)rep.release();
    return result;
}

// The model is returned with the one reference taken here. The stream is checked again after the
// read because it can go bad on the way, and Release then drops the partly filled model.
MbModel* lyr_ReadModel(membuf& buffer)
{
    reader in(buffer, 1);
    if (!in.good())
        return nullptr;
    auto* model = new MbModel;
    model->AddRef();
    if (!ReadModelItems(in, *model) || !in.good()) {
        model->Release();
        return nullptr;
    }
    return model;
}

} // namespace

// ---- GeometryHash -----------------------------------------------------------------------------

GeometryHash::GeometryHash() : m_key(NodeKey::GenerationKey()) {}

// Each material has its own try block, so one that throws does not keep the rest from being let
// go.
GeometryHash::~GeometryHash()
{
    for (auto& entry : m_materials) {
        entry.first->Release();
        try {
            // The table's own key counts as a use, so it must be detached before asking whether
            // the material is unused.
            entry.second->DetachObjectId(m_key);
            if (entry.second->IsMaterialUnused())
                delete entry.second;
        } catch (...) {
            // Nothing leaves a destructor.
        }
    }
}

SceneSegmentRef* GeometryHash::FindSegmentRef(const MbItem* item) const
{
    MutexLocker lock(&m_mutex);
    const auto it = m_segmentRefs.find(item);
    return it == m_segmentRefs.end() ? nullptr : it->second;
}

void GeometryHash::AddSegmentRef(const MbItem* item, SceneSegmentRef* ref)
{
    MutexLocker lock(&m_mutex);
    (void)m_segmentRefs.emplace(item, ref);
}

// The caller holds m_mutex, which lets AddMaterial search and insert under one lock. The scan is
// linear because IsSame compares within a tolerance, which gives no key to sort or hash by.
Material* GeometryHash::FindMaterialLocked(const MbAttribute* attribute) const
{
    if (attribute == nullptr)
        return nullptr;
    for (const auto& entry : m_materials)
        if (entry.first->IsSame(*attribute, Math::lengthMin))
            return entry.second;
    return nullptr;
}

Material* GeometryHash::FindMaterial(const MbAttribute* attribute) const
{
    MutexLocker lock(&m_mutex);
    return FindMaterialLocked(attribute);
}

// Search and insertion share one lock, so two threads with equal attributes cannot both store
// theirs.
void GeometryHash::AddMaterial(const MbAttribute* attribute, Material* material)
{
    if (attribute == nullptr || material == nullptr)
        return;
    MbAttribute* copy = attribute->Duplicate();
    if (copy == nullptr)
        return;
    copy->AddRef();
    {
        MutexLocker lock(&m_mutex);
        if (FindMaterialLocked(attribute) == nullptr) {
            m_materials.emplace_back(copy, material);
            copy = nullptr;
        }
    }
    // A copy still held here means that an equal attribute was already stored: the copy is dropped
    // and the given material does not get this table's key.
    if (copy != nullptr) {
        copy->Release();
        return;
    }
    // The material's own lock is never taken under the table's.
    material->AddObjectId(m_key);
}

std::size_t GeometryHash::GetMaterialCount() const
{
    MutexLocker lock(&m_mutex);
    return m_materials.size();
}

// ---- SceneGeneratorPrivate --------------------------------------------------------------------

SceneGeneratorPrivate::SceneGeneratorPrivate(SceneGenerator* owner) : m_owner(owner)
{
    g_aliveGenerator.store(this);
}

SceneGeneratorPrivate::~SceneGeneratorPrivate()
{
    // A failed exchange writes the value it found into its first argument, hence the local
    // variable. It fails when ~SceneGenerator has already cleared the pointer.
    SceneGeneratorPrivate* self = this;
    (void)g_aliveGenerator.compare_exchange_strong(self, nullptr);
}

SceneGeneratorPrivate* SceneGeneratorPrivate::GetAlive()
{
    return g_aliveGenerator.load();
}

void SceneGeneratorPrivate::RegisterGeometry(MathGeometry* geometry)
{
    if (m_pCurrentBuild)
        m_pCurrentBuild->lyr_d().AddGeometry(geometry);
}

void SceneGeneratorPrivate::CompleteGeometry(MathGeometry* geometry)
{
    if (m_pCurrentBuild)
        m_pCurrentBuild->lyr_d().CompleteGeometry(geometry);
}

void SceneGeneratorPrivate::ForgetGeometry(MathGeometry* geometry)
{
    if (m_pCurrentBuild)
        m_pCurrentBuild->lyr_d().ForgetGeometry(geometry);
}

// The build stops being current before its deletion is requested, so later registrations no longer
// reach it. With no current build nothing happens.
void SceneGeneratorPrivate::EndCurrentBuildLater()
{
    ProgressBuild* build = m_pCurrentBuild;
    m_pCurrentBuild = nullptr;
    if (build) {
        m_endingBuilds.push_back(build);
        build->DeferredDelete();
    }
}

// Removing the entry keeps ~SceneGenerator from deleting the build a second time; a build that was
// not listed changes nothing.
void SceneGeneratorPrivate::BuildDestroyed(ProgressBuild* build)
{
    m_endingBuilds.erase(std::remove(m_endingBuilds.begin(), m_endingBuilds.end(), build), m_endingBuilds.end());
}

std::uint64_t SceneGeneratorPrivate::CountSegments(const MbItem* item,
                                                   std::unordered_map<const MbItem*, std::uint64_t>& memo)
{
    return lyr_CountSegments(item, memo, 0);
}

// One solid placed by ten instances gives ten leaf segments but a single MathRepresentation, made
// at the first visit. Until the SceneSegmentRef takes it, the unique_ptr frees it if a setter
// throws.
SceneSegmentRef* SceneGeneratorPrivate::FindOrCreateSegmentRef(const MbItem* item)
{
    if (SceneSegmentRef* found = m_hash->FindSegmentRef(item))
        return found;
    auto rep = std::make_unique<MathRepresentation>(nullptr);
    MathGeometry* geometry = rep->GetMathGeometry();
    geometry->SetCustomKey(lyr_SegmentKey(*item));
    rep->SetMathItem(item, Math::visualSag);
    geometry->SetGeometryHash(m_hash);
    auto* ref = new SceneSegmentRef(rep.release());
    m_hash->AddSegmentRef(item, ref);
    return ref;
}

// Has no guard of its own against cycles or size, so CountSegments must have accepted the item
// first, as CreateSceneSegment sees to.
void SceneGeneratorPrivate::BuildItemSegment(const MbItem* item, SceneSegment* parent)
{
    if (item == nullptr)
        return;
    switch (item->IsA()) {
    case st_Solid:
    case st_Mesh: {
        SceneSegmentRef* ref = FindOrCreateSegmentRef(item);
        auto* segment = new SceneSegment(new SceneSegmentData(ref), parent, nullptr, 0);
        segment->SetCustomKey(lyr_SegmentKey(*item));
        ++m_leafCount;
        break;
    }
    case st_Instance: {
        const auto* instance = static_cast<const MbInstance*>(item);
        auto* segment = new SceneSegment(static_cast<Node*>(parent));
        segment->SetCustomKey(lyr_SegmentKey(*item));
        // The placement sits on this segment alone; the item below keeps its own coordinates,
        // which is what lets instances at different places share one representation.
        segment->CreateRelativeMatrix(instance->GetPlacement().GetMatrixFrom());
        BuildItemSegment(instance->GetItem(), segment);
        break;
    }
    case st_Assembly: {
        const auto* assembly = static_cast<const MbAssembly*>(item);
        auto* segment = new SceneSegment(static_cast<Node*>(parent));
        segment->SetCustomKey(lyr_SegmentKey(*item));
        for (std::size_t i = 0; i < assembly->ItemsCount(); ++i)
            BuildItemSegment(assembly->GetItem(i), segment);
        break;
    }
    default:
        break;
    }
}

// ---- SceneGenerator ---------------------------------------------------------------------------

SceneGenerator::SceneGenerator() : Object(static_cast<Object*>(nullptr)), m_d(new SceneGeneratorPrivate(this)) {}

// The builds emit BuildAllCompleted while they are deleted, so their slots run in here. The global
// pointer and the current build are therefore cleared first, and m_d is deleted last because a
// slot may still call the generator.
SceneGenerator::~SceneGenerator()
{
    g_aliveGenerator.store(nullptr);
    ProgressBuild* build = m_d->m_pCurrentBuild;
    m_d->m_pCurrentBuild = nullptr;
    // Builds whose deferred deletion never ran (no event loop turned again) go too; a deleted
    // object takes its posted events with it.
    std::vector<ProgressBuild*> ending;
    // The list is swapped out because BuildDestroyed erases from m_endingBuilds, which must not
    // change under the loop.
    ending.swap(m_d->m_endingBuilds);
    if (build)
        ending.insert(ending.begin(), build);
    for (ProgressBuild* each : ending) {
        try {
            delete each;
        } catch (...) {
            // Nothing leaves a destructor.
        }
    }
    delete m_d;
}

SceneGenerator* SceneGenerator::Instance()
{
    static SceneGenerator generator;
    return &generator;
}

BoxRep* SceneGenerator::CreateBox(double width, double length, double height, Node* parent) const
{
    return lyr_MakeRep<BoxRep>(parent, [&](BoxRep& rep) {
        rep.SetWidth(width);
        rep.SetLength(length);
        rep.SetHeight(height);
    });
}

ConeRep* SceneGenerator::CreateCone(double radius, double height, Node* parent) const
{
    return lyr_MakeRep<ConeRep>(parent, [&](ConeRep& rep) {
        rep.SetRadius(radius);
        rep.SetHeight(height);
    });
}

CylinderRep* SceneGenerator::CreateCylinder(double radius, double height, Node* parent) const
{
    return lyr_MakeRep<CylinderRep>(parent, [&](CylinderRep& rep) {
        rep.SetRadius(radius);
        rep.SetHeight(height);
    });
}

RectangleRep* SceneGenerator::CreateRectangle(double width, double height, Node* parent) const
{
    return lyr_MakeRep<RectangleRep>(parent, [&](RectangleRep& rep) {
        rep.SetWidth(width);
        rep.SetHeight(height);
    });
}

SphereRep* SceneGenerator::CreateSphere(double radius, Node* parent) const
{
    return lyr_MakeRep<SphereRep>(parent, [&](SphereRep& rep) { rep.SetRadius(radius); });
}

CommentRep* SceneGenerator::CreateComment(const std::wstring& text, Node* parent) const
{
    return lyr_MakeRep<CommentRep>(parent, [&](CommentRep& rep) { rep.SetText(text); });
}

LinearDimensionRep* SceneGenerator::CreateLinearDimension(Node* parent) const
{
    return new LinearDimensionRep(parent);
}

AngleDimensionRep* SceneGenerator::CreateAngleDimension(Node* parent) const
{
    return new AngleDimensionRep(parent);
}

DiameterDimensionRep* SceneGenerator::CreateDiameterDimension(Node* parent) const
{
    return new DiameterDimensionRep(parent);
}

// Unlike FindOrCreateSegmentRef it sets no sharing table, and it takes the sag from the caller
// instead of Math::visualSag.
GeometryRep* SceneGenerator::CreateMathRep(const MbItem* pItem, SceneSegment* /*segment*/, double sag)
{
    LYR_ASSERT(pItem != nullptr);
    auto rep = std::make_unique<MathRepresentation>(nullptr);
    rep->GetMathGeometry()->SetCustomKey(lyr_SegmentKey(*pItem));
    rep->SetMathItem(pItem, sag);
    return rep.release();
}

// Deleting a build runs its slots, and a slot may call this method again and leave a new build
// current, which the next pass deletes too. If the slots do so each time, eight builds are deleted
// here and the ninth goes to deferred deletion, which ends the chain.
ProgressBuild* SceneGenerator::CreateProgressBuild()
{
    // Never current while it is deleted: its slots may ask for the next build.
    for (int i = 0; i < kMaxReplacements && m_d->m_pCurrentBuild; ++i) {
        ProgressBuild* previous = m_d->m_pCurrentBuild;
        m_d->m_pCurrentBuild = nullptr;
        delete previous;
    }
    auto* build = new ProgressBuild;
    // Slots kept making builds: the last of them is handed to deferred deletion.
    m_d->EndCurrentBuildLater();
    // Set only after EndCurrentBuildLater, which would otherwise hand over the new build.
    m_d->m_pCurrentBuild = build;
    return build;
}

ProgressBuild* SceneGenerator::GetCurrentProgressBuild() const
{
    return m_d->m_pCurrentBuild;
}

SceneSegment* SceneGenerator::CreateSceneSegment(const MbModel* pModel, SceneSegment* parent)
{
    LYR_ASSERT(pModel != nullptr);
    SceneGeneratorPrivate& d = *m_d;

    // Shared by the top-level items, so a part used by several of them is worked out only once.
    std::unordered_map<const MbItem*, std::uint64_t> memo;
    std::uint64_t total = 0;
    for (auto it = pModel->CBegin(); it != pModel->CEnd() && total <= kMaxSceneSegments; ++it)
        total += SceneGeneratorPrivate::CountSegments(*it, memo);
    if (total > kMaxSceneSegments) {
        Bugcheck::Warning("SceneGenerator::CreateSceneSegment: the model has too many segments; nothing is built",
                          __FILE__, __LINE__);
        // No geometry will come from this walk to complete the build, so it is ended here for
        // BuildAllCompleted to be emitted.
        d.EndCurrentBuildLater();
        return parent;
    }

    // Owns a new root until the end, so an exception during the walk frees the tree built so far.
    std::unique_ptr<SceneSegment> root;
    if (parent == nullptr) {
        root = std::make_unique<SceneSegment>(nullptr);
        parent = root.get();
    }
    d.m_hash = std::make_shared<GeometryHash>();
    d.m_leafCount = 0;
    // Drops the generator's hold on the table when the walk throws; on the normal path the reset
    // below has already done so.
    struct HashRelease {
        SceneGeneratorPrivate& d;
        ~HashRelease() { d.m_hash.reset(); }
    } release{d};
    for (auto it = pModel->CBegin(); it != pModel->CEnd(); ++it)
        d.BuildItemSegment(*it, parent);
    d.m_hash.reset();
    if (d.m_leafCount == 0)
        d.EndCurrentBuildLater();
    (void)root.release();
    return parent;
}

MbModel* SceneGenerator::LoadModel(const char* data)
{
    if (data == nullptr)
        return nullptr;
    membuf buffer;
    if (!buffer.fromMemory(data))
        return nullptr;
    return lyr_ReadModel(buffer);
}

// Differs from the unsized form only in passing the size on; in both, refused data returns before
// a model is allocated.
MbModel* SceneGenerator::LoadModel(const char* data, std::size_t size)
{
    if (data == nullptr)
        return nullptr;
    membuf buffer;
    if (!buffer.fromMemory(data, size))
        return nullptr;
    return lyr_ReadModel(buffer);
}

} // namespace LYR
