/*
 * Lets many placements of a part share one geometry representation. Each SceneSegmentData
 * registers with a SceneSegmentRef and counts itself in a heap counter, which it finds through the
 * data already registered there; the destructor that brings the counter to zero deletes the
 * reference. Segments report themselves through SegmentCreated and SegmentDeleted, and the
 * reference reaches them by walking its data, which is how SetRepresentation swaps geometry under
 * them. Matrix changes stay in the data until UpdateDataAbsoluteMatrix makes the segments refresh.
 */
#include "corelib/nodes/lyr_scsegmentdata.h"

#include "corelib/lyr_global.h"
#include "corelib/nodes/lyr_scenesegment.h"
#include "corelib/nodes/lyr_scenesegment_p.h"
#include "corelib/nodes/lyr_scsegmentdata_p.h"
#include "render/geometry/lyr_geometryrep.h"

#include <algorithm>

namespace LYR {

namespace {

// Joins the counter of the reference's first instance data, or starts one.
int* lyr_JoinDataCounter(SceneSegmentRef* ref)
{
    // The reference does not store the counter itself, so it is borrowed from a registered data; a
    // third data joining a counter of 2 makes it 3.
    if (ref->HasDataSegment()) {
        int* counter = ref->GetHeadDataSegment()->lyr_d().m_pDataCount;
        if (counter) {
            ++*counter;
            return counter;
        }
    }
    return new int(1);
}

} // namespace

// ---- SceneSegmentData -------------------------------------------------------------------------

SceneSegmentData::SceneSegmentData(const String& name) : m_d(new SceneSegmentDataPrivate)
{
    m_d->m_name = name;
}

SceneSegmentData::SceneSegmentData(SceneSegmentRef* ref) : m_d(new SceneSegmentDataPrivate)
{
    SceneSegmentDataPrivate& d = *m_d;
    if (!ref)
        ref = new SceneSegmentRef(String());
    d.m_pDataReference = ref;
    d.m_name = ref->GetName();
    // The counter must be joined before registering: the set is ordered by address, so this data
    // could become the head while its own counter is still null, and a second counter would start
    // at 1.
    d.m_pDataCount = lyr_JoinDataCounter(ref);
    ref->AddSegmentData(this);
}

SceneSegmentData::SceneSegmentData(AbsGeometryRep* rep) : SceneSegmentData(new SceneSegmentRef(rep)) {}

SceneSegmentData::SceneSegmentData(const SceneSegmentData& other) : m_d(new SceneSegmentDataPrivate)
{
    const SceneSegmentDataPrivate& d = *other.m_d;
    LYR_ASSERT(d.m_pDataReference != nullptr);
    m_d->m_pDataReference = d.m_pDataReference;
    m_d->m_pDataCount = d.m_pDataCount;
    m_d->m_matrix = d.m_matrix;
    m_d->m_name = d.m_name;
    // The counter pointer was copied above, so the increment completes the join; without it the
    // first destructor of the pair could delete a reference still in use.
    ++*m_d->m_pDataCount;
    m_d->m_pDataReference->AddSegmentData(this);
}

SceneSegmentData::SceneSegmentData(SceneSegmentData* other) : SceneSegmentData(*other) {}

SceneSegmentData::~SceneSegmentData()
{
    SceneSegmentDataPrivate& d = *m_d;
    // A data built from a name and never given a reference has nothing to give back.
    if (!d.m_pDataCount)
        return;
    // With two data the counter is 2: the first destructor leaves 1 and only unregisters, the
    // second reaches 0 and deletes reference and counter.
    if (--*d.m_pDataCount == 0) {
        delete d.m_pDataReference;
        delete d.m_pDataCount;
        return;
    }
    // Otherwise the set would keep a dangling pointer, which lyr_JoinDataCounter or
    // GetSceneSegmentsSet would later read.
    if (d.m_pDataReference)
        d.m_pDataReference->RemoveSegmentData(this);
}

void SceneSegmentData::SetReference(SceneSegmentRef* ref)
{
    SceneSegmentDataPrivate& d = *m_d;
    LYR_ASSERT(d.m_pDataReference == nullptr);
    LYR_ASSERT(d.m_pDataCount == nullptr);
    // A null reference changes nothing, so the data can still be given one later.
    if (!ref)
        return;
    d.m_pDataReference = ref;
    d.m_pDataCount = lyr_JoinDataCounter(ref);
    ref->AddSegmentData(this);
    if (d.m_name.IsEmpty())
        d.m_name = ref->GetName();
}

SceneSegmentRef* SceneSegmentData::GetDataReference() const
{
    return m_d->m_pDataReference;
}

int SceneSegmentData::GetDataUseCount() const
{
    // Zero means that no reference has been set.
    return m_d->m_pDataCount ? *m_d->m_pDataCount : 0;
}

const String& SceneSegmentData::GetName() const
{
    return m_d->m_name;
}

void SceneSegmentData::SetName(const String& name)
{
    m_d->m_name = name;
}

const MbMatrix3D& SceneSegmentData::GetRelativeMatrix() const
{
    return m_d->m_matrix;
}

SceneSegmentData* SceneSegmentData::SetMatrix(const MbMatrix3D& matrix)
{
    m_d->m_matrix = matrix;
    return this;
}

SceneSegmentData* SceneSegmentData::ResetToIdentityMatrix()
{
    m_d->m_matrix.Init();
    return this;
}

SceneSegmentData* SceneSegmentData::Move(const MbMatrix3D& m)
{
    // The new matrix is the left factor. Matrix products do not commute in general, so swapping
    // the operands would change the resulting placement.
    m_d->m_matrix = m * m_d->m_matrix;
    return this;
}

SceneSegmentData* SceneSegmentData::Translate(double x, double y, double z)
{
    // Row 3 takes the offset, and the other elements rely on a default-constructed matrix being
    // the identity. From an identity placement, Translate(5, 0, 0) called twice gives 10 in
    // element (3, 0).
    MbMatrix3D t;
    t.SetEl(3, 0, x);
    t.SetEl(3, 1, y);
    t.SetEl(3, 2, z);
    return Move(t);
}

SceneSegmentData* SceneSegmentData::Translate(const MbVector3D& v)
{
    return Translate(v.x, v.y, v.z);
}

void SceneSegmentData::UpdateDataAbsoluteMatrix()
{
    // Walks the live list, so a refresh must not take a segment off this data.
    for (SceneSegment* segment : m_d->m_segments)
        segment->RefreshSubSegmentAbsoluteMatrix();
}

void SceneSegmentData::SegmentCreated(SceneSegment* segment)
{
    SceneSegmentDataPrivate& d = *m_d;
    auto it = std::find(d.m_segments.begin(), d.m_segments.end(), segment);
    // SegmentDeleted erases a single match, so a segment listed twice would leave a dangling
    // pointer behind.
    LYR_ASSERT(it == d.m_segments.end());
    d.m_segments.push_back(segment);
}

void SceneSegmentData::SegmentDeleted(SceneSegment* segment)
{
    auto it = std::find(m_d->m_segments.begin(), m_d->m_segments.end(), segment);
    if (it != m_d->m_segments.end())
        m_d->m_segments.erase(it);
}

std::list<SceneSegment*> SceneSegmentData::GetSegmentData() const
{
    // Returns a copy, so the caller may add or remove segments while walking it.
    return m_d->m_segments;
}

int SceneSegmentData::GetSegmentCount() const
{
    return static_cast<int>(m_d->m_segments.size());
}

bool SceneSegmentData::HasSegmentData() const
{
    return !m_d->m_segments.empty();
}

SceneSegment* SceneSegmentData::GetFirstSegmentData() const
{
    return m_d->m_segments.empty() ? nullptr : m_d->m_segments.front();
}

// ---- SceneSegmentRef --------------------------------------------------------------------------

SceneSegmentRef::SceneSegmentRef(const String& name) : m_d(new SceneSegmentRefPrivate)
{
    m_d->m_name = name;
}

SceneSegmentRef::SceneSegmentRef(AbsGeometryRep* rep) : m_d(new SceneSegmentRefPrivate)
{
    m_d->m_pRepresentation = rep;
    if (rep)
        m_d->m_name = rep->GetNameRep();
}

SceneSegmentRef::~SceneSegmentRef() = default;

void SceneSegmentRef::AddSegmentData(SceneSegmentData* data)
{
    // Registering does not count: the set ignores a repeated pointer, and the shared counter is
    // kept by SceneSegmentData alone.
    m_d->m_dataSet.insert(data);
}

void SceneSegmentRef::RemoveSegmentData(SceneSegmentData* data)
{
    m_d->m_dataSet.erase(data);
}

bool SceneSegmentRef::HasDataSegment() const
{
    return !m_d->m_dataSet.empty();
}

SceneSegmentData* SceneSegmentRef::GetHeadDataSegment() const
{
    // The head is the data with the lowest address, not the oldest one.
    return m_d->m_dataSet.empty() ? nullptr : *m_d->m_dataSet.begin();
}

std::list<SceneSegmentData*> SceneSegmentRef::GetSegmentData() const
{
    return {m_d->m_dataSet.begin(), m_d->m_dataSet.end()};
}

std::set<SceneSegment*> SceneSegmentRef::GetSceneSegmentsSet() const
{
    // A segment listed by several data appears once, and the order follows addresses rather than
    // creation.
    std::set<SceneSegment*> segments;
    for (SceneSegmentData* data : m_d->m_dataSet)
        for (SceneSegment* segment : data->lyr_d().m_segments)
            segments.insert(segment);
    return segments;
}

std::list<SceneSegment*> SceneSegmentRef::GetSceneSegmentsList() const
{
    const std::set<SceneSegment*> segments = GetSceneSegmentsSet();
    return {segments.begin(), segments.end()};
}

AbsGeometryRep* SceneSegmentRef::GetRepresentation() const
{
    return m_d->m_pRepresentation;
}

bool SceneSegmentRef::IsHasRep() const
{
    return m_d->m_pRepresentation != nullptr;
}

bool SceneSegmentRef::IsEmptyRep() const
{
    // A missing representation counts as empty here and as not loaded in IsLoadedRep.
    return !m_d->m_pRepresentation || m_d->m_pRepresentation->IsEmpty();
}

bool SceneSegmentRef::IsLoadedRep() const
{
    return m_d->m_pRepresentation && m_d->m_pRepresentation->IsLoaded();
}

void SceneSegmentRef::SetRepresentation(GeometryRep* rep)
{
    SceneSegmentRefPrivate& d = *m_d;
    // Passing the representation already held skips both branches below, so the view objects are
    // removed and rebuilt without touching any feature.
    const std::set<SceneSegment*> segments = GetSceneSegmentsSet();
    for (SceneSegment* segment : segments)
        segment->RemoveViewObject();
    if (d.m_pRepresentation && d.m_pRepresentation != rep) {
        // The old representation goes: off every segment that shows it, then destroyed; the
        // segments that showed it show the new one.
        AbsGeometryRep* old = d.m_pRepresentation;
        // Cleared before the segments drop the old representation, so a query made meanwhile finds
        // none instead of one about to be deleted.
        d.m_pRepresentation = nullptr;
        std::vector<SceneSegment*> holders;
        for (SceneSegment* segment : segments) {
            const std::vector<Feature*> features = segment->GetFeatures();
            // If two of three segments list the old representation as a feature, those two lose it
            // and later receive the new one; the third gets neither call.
            if (std::find(features.begin(), features.end(), old) != features.end()) {
                segment->RemoveFeature(old);
                holders.push_back(segment);
            }
        }
        delete old;
        d.m_pRepresentation = rep;
        if (rep)
            for (SceneSegment* segment : holders)
                segment->AddFeature(rep);
    } else if (!d.m_pRepresentation) {
        // With nothing held before there are no holders: the representation is stored, but this
        // method adds it to no segment as a feature.
        d.m_pRepresentation = rep;
    }
    // With a null or unloaded representation the segments stay without the view objects removed
    // above.
    if (!IsLoadedRep())
        return;
    for (SceneSegment* segment : segments)
        if (segment->IsIndependentCreationObject3D())
            segment->CreateViewObject3D(0);
}

const String& SceneSegmentRef::GetName() const
{
    return m_d->m_name;
}

void SceneSegmentRef::SetName(const String& name)
{
    m_d->m_name = name;
}

String SceneSegmentRef::GetNameRep() const
{
    return m_d->m_pRepresentation ? m_d->m_pRepresentation->GetNameRep() : String();
}

void SceneSegmentRef::SetRepName(const String& name)
{
    // Without a representation the name is dropped, not kept for a later one.
    if (m_d->m_pRepresentation)
        m_d->m_pRepresentation->SetNameRep(name);
}

namespace {

const GeometryRep* lyr_AsGeometryRep(const AbsGeometryRep* rep)
{
    // A null pointer and a representation of another kind both give null, which the getters below
    // turn into 0 or an empty set.
    return dynamic_cast<const GeometryRep*>(rep);
}

} // namespace

unsigned SceneSegmentRef::GetGeometryCount() const
{
    const GeometryRep* rep = lyr_AsGeometryRep(m_d->m_pRepresentation);
    return rep ? rep->GetGeometryCount() : 0;
}

unsigned SceneSegmentRef::GetFaceCount() const
{
    const GeometryRep* rep = lyr_AsGeometryRep(m_d->m_pRepresentation);
    return rep ? rep->GetFaceCount() : 0;
}

unsigned SceneSegmentRef::GetVertexCount() const
{
    const GeometryRep* rep = lyr_AsGeometryRep(m_d->m_pRepresentation);
    return rep ? rep->GetVertexCount() : 0;
}

unsigned SceneSegmentRef::GetMaterialCount() const
{
    const GeometryRep* rep = lyr_AsGeometryRep(m_d->m_pRepresentation);
    return rep ? rep->GetMaterialCount() : 0;
}

std::set<Material*> SceneSegmentRef::GetMaterials() const
{
    const GeometryRep* rep = lyr_AsGeometryRep(m_d->m_pRepresentation);
    return rep ? rep->GetMaterials() : std::set<Material*>();
}

} // namespace LYR
