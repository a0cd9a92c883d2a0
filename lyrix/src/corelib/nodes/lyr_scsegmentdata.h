#pragma once

// Instance data and shared representation holders of scene segments. A SceneSegmentRef holds
// one geometry representation (not owned: the segments that show it own it as a feature) and
// knows every instance data pointing at it; a SceneSegmentData is one occurrence of it: a name,
// a placement relative to the parent segment and the segments that use it. Sharing is counted
// by heap counters shared between the participants, so one part is shown many times without
// copying its geometry. Application thread only; no locks.

#include "corelib/lyr_export.h"
#include "corelib/lyr_string.h"

#include <zyn/matrix.h>
#include <zyn/values3d.h>

#include <list>
#include <memory>
#include <set>

namespace LYR {

class AbsGeometryRep;
class GeometryRep;
class Material;
class SceneSegment;
class SceneSegmentDataPrivate;
class SceneSegmentRef;
class SceneSegmentRefPrivate;

class LYR_API SceneSegmentData
{
public:
    // No reference and no counter: attach one with SetReference before a segment uses it.
    explicit SceneSegmentData(const String& name);
    // Joins `ref`, or a new unnamed reference when null; takes the reference's name.
    explicit SceneSegmentData(SceneSegmentRef* ref);
    // Joins a new reference holding `rep`.
    explicit SceneSegmentData(AbsGeometryRep* rep);
    // Shares the other's reference, counter, matrix and name, with no segments. Expects the other
    // to have a reference (lyr_Assert).
    SceneSegmentData(const SceneSegmentData& other);
    explicit SceneSegmentData(SceneSegmentData* other);
    SceneSegmentData& operator=(const SceneSegmentData&) = delete;
    // The last data of a reference destroys the reference (not its representation).
    virtual ~SceneSegmentData();

    // Only for a data built from a name (lyr_Assert otherwise). Takes the reference's name when
    // its own is empty.
    void SetReference(SceneSegmentRef* ref);
    [[nodiscard]] SceneSegmentRef* GetDataReference() const;
    // Expects a counter (a reference was set).
    [[nodiscard]] int GetDataUseCount() const;

    [[nodiscard]] const String& GetName() const;
    void SetName(const String& name);

    // None of these refreshes the segments: UpdateDataAbsoluteMatrix does.
    [[nodiscard]] const MbMatrix3D& GetRelativeMatrix() const;
    SceneSegmentData* SetMatrix(const MbMatrix3D& matrix);
    SceneSegmentData* ResetToIdentityMatrix();
    // matrix := m · matrix.
    SceneSegmentData* Move(const MbMatrix3D& m);
    SceneSegmentData* Translate(double x, double y, double z);
    SceneSegmentData* Translate(const MbVector3D& v);
    void UpdateDataAbsoluteMatrix();

    // Expects a segment that is not listed yet (lyr_Assert).
    void SegmentCreated(SceneSegment* segment);
    void SegmentDeleted(SceneSegment* segment);
    [[nodiscard]] std::list<SceneSegment*> GetSegmentData() const;
    [[nodiscard]] int GetSegmentCount() const;
    [[nodiscard]] bool HasSegmentData() const;
    // Expects a non-empty list.
    [[nodiscard]] SceneSegment* GetFirstSegmentData() const;

    [[nodiscard]] SceneSegmentDataPrivate& lyr_d() { return *m_d; }
    [[nodiscard]] const SceneSegmentDataPrivate& lyr_d() const { return *m_d; }

private:
    std::unique_ptr<SceneSegmentDataPrivate> m_d;
};

class LYR_API SceneSegmentRef
{
public:
    explicit SceneSegmentRef(const String& name);
    // Holds `rep` (may be null) and takes its name.
    explicit SceneSegmentRef(AbsGeometryRep* rep);
    SceneSegmentRef(const SceneSegmentRef&) = delete;
    SceneSegmentRef& operator=(const SceneSegmentRef&) = delete;
    // Destroys neither the representation nor the instance data.
    virtual ~SceneSegmentRef();

    void AddSegmentData(SceneSegmentData* data);
    void RemoveSegmentData(SceneSegmentData* data);
    [[nodiscard]] bool HasDataSegment() const;
    // Expects a non-empty set.
    [[nodiscard]] SceneSegmentData* GetHeadDataSegment() const;
    [[nodiscard]] std::list<SceneSegmentData*> GetSegmentData() const;
    [[nodiscard]] std::set<SceneSegment*> GetSceneSegmentsSet() const;
    [[nodiscard]] std::list<SceneSegment*> GetSceneSegmentsList() const;

    [[nodiscard]] AbsGeometryRep* GetRepresentation() const;
    [[nodiscard]] bool IsHasRep() const;
    [[nodiscard]] bool IsEmptyRep() const;
    [[nodiscard]] bool IsLoadedRep() const;
    // Removes every segment's view object, takes `rep` and re-creates the view objects when it is
    // loaded. A representation already held is taken off the segments and destroyed first.
    void SetRepresentation(GeometryRep* rep);

    [[nodiscard]] const String& GetName() const;
    void SetName(const String& name);
    [[nodiscard]] String GetNameRep() const;
    void SetRepName(const String& name);

    // Of a GeometryRep; 0 or empty otherwise.
    [[nodiscard]] unsigned GetGeometryCount() const;
    [[nodiscard]] unsigned GetFaceCount() const;
    [[nodiscard]] unsigned GetVertexCount() const;
    [[nodiscard]] unsigned GetMaterialCount() const;
    [[nodiscard]] std::set<Material*> GetMaterials() const;

    [[nodiscard]] SceneSegmentRefPrivate& lyr_d() { return *m_d; }
    [[nodiscard]] const SceneSegmentRefPrivate& lyr_d() const { return *m_d; }

private:
    std::unique_ptr<SceneSegmentRefPrivate> m_d;
};

} // namespace LYR
