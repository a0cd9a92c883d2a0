// Measured objects: picked vertices, edges and faces as placed copies of their geometry, and
// referenced solids, assemblies, instances and models.
#pragma once

#include "measureresult.h"

#include "zyn/matrix.h"
#include "zyn/placement.h"

#include <QList>
#include <QString>

#include <memory>
#include <stdexcept>
#include <vector>

class IProgressIndicator;
class MbCurve3D;
class MbItem;
class MbModel;
class MbPlacement3D;
class MbSolid;
class MbSurface;
class MbTopologyItem;

namespace Measure {

class AbsMeasureObject
{
public:
    AbsMeasureObject() = default;
    AbsMeasureObject(const AbsMeasureObject&) = delete;
    AbsMeasureObject& operator=(const AbsMeasureObject&) = delete;

    virtual ~AbsMeasureObject();
    // The measurement of a kind, of this object alone (other null) or against the other one;
    // the empty result when the kind does not apply. accuracy may be null.
    virtual MeasureResult measure(int kind, const AbsMeasureObject* other, const double* accuracy) const = 0;
    // 0 curve, 1 solid, 2 vertex, 3 surface, 5 model, 6 assembly.
    virtual int type() const = 0;

    const QString& name() const { return m_name; }
    void setName(const QString& name) { m_name = name; }

private:
    QString m_name;
};

using MeasureObjectList = QList<std::shared_ptr<AbsMeasureObject>>;

// A solid and the matrix placing it, for one mass-property calculation (not referenced).
struct SolidPlacement {
    const MbSolid* solid = nullptr;
    MbMatrix3D matrix;
};

// Raised by solids() when an item describes more placements than a summary may walk.
class TooManyPlacements : public std::runtime_error
{
public:
    TooManyPlacements() : std::runtime_error("too many placements") {}
};

// Placements a summary walks at most; far beyond real assemblies.
constexpr unsigned long long kMaxPlacements = 1ull << 22;

class CompositeObjectMeasure : public AbsMeasureObject
{
public:
    // Area (5), mass (6) and the summary (7), with an accuracy; the other object is ignored.
    MeasureResult measure(int kind, const AbsMeasureObject* other, const double* accuracy) const override;
    virtual std::vector<SolidPlacement> solids() const = 0;
    // Writes the result's text: the object's name.
    virtual void describe(MeasureResult& result) const;

    // As measure, asking the progress indicator between solids; a cancelled computation gives
    // the empty result.
    MeasureResult measureComposite(int kind, const double* accuracy, IProgressIndicator* progress) const;
};

class SolidMeasure : public CompositeObjectMeasure
{
public:
    SolidMeasure(const MbSolid* solid, const MbMatrix3D& matrix);
    ~SolidMeasure() override;
    int type() const override { return 1; }
    std::vector<SolidPlacement> solids() const override;
    void describe(MeasureResult& result) const override;

    const MbSolid* solid() const { return m_solid; }
    const MbMatrix3D& matrix() const { return m_matrix; }

private:
    const MbSolid* m_solid;
    MbMatrix3D m_matrix;
};

// An assembly or an instance: the placements of its own sub-instances apply, its parents' do not.
class AssemblyMeasure : public CompositeObjectMeasure
{
public:
    explicit AssemblyMeasure(const MbItem* item);
    ~AssemblyMeasure() override;
    int type() const override { return 6; }
    std::vector<SolidPlacement> solids() const override;

    const MbItem* item() const { return m_item; }

private:
    const MbItem* m_item;
};

// A whole model; not referenced (the document owns it).
class ModelMeasure : public CompositeObjectMeasure
{
public:
    explicit ModelMeasure(const MbModel* model) : m_model(model) {}
    int type() const override { return 5; }
    std::vector<SolidPlacement> solids() const override;

    const MbModel* model() const { return m_model; }

private:
    const MbModel* m_model;
};

class VertexMeasure : public AbsMeasureObject
{
public:
    explicit VertexMeasure(const MbCartPoint3D& point) : m_point(point) {}
    MeasureResult measure(int kind, const AbsMeasureObject* other, const double* accuracy) const override;
    int type() const override { return 2; }

    const MbCartPoint3D& point() const { return m_point; }

private:
    MbCartPoint3D m_point;
};

class CurveMeasure : public AbsMeasureObject
{
public:
    // Takes a reference on the curve (may be null).
    explicit CurveMeasure(const MbCurve3D* curve);
    ~CurveMeasure() override;
    MeasureResult measure(int kind, const AbsMeasureObject* other, const double* accuracy) const override;
    int type() const override { return 0; }

    const MbCurve3D* curve() const { return m_curve; }

private:
    const MbCurve3D* m_curve;
};

class SurfaceMeasure : public AbsMeasureObject
{
public:
    // Takes a reference on the surface (may be null) and a copy of the plane placement.
    SurfaceMeasure(const MbSurface* surface, const MbPlacement3D* placement, bool sense);
    ~SurfaceMeasure() override;
    MeasureResult measure(int kind, const AbsMeasureObject* other, const double* accuracy) const override;
    int type() const override { return 3; }

    const MbSurface* surface() const { return m_surface; }
    const MbPlacement3D* placement() const { return m_placement.get(); }
    bool sense() const { return m_sense; }

private:
    const MbSurface* m_surface;
    std::unique_ptr<MbPlacement3D> m_placement; // the kernel's allocator
    bool m_sense;
};

// Kernel type 505: a solid with a copy of the matrix; 506 or 507: an assembly object (the
// matrix is not kept); other types or null: nothing. A non-empty name is given to the object.
MeasureObjectList createItemMeasures(const MbItem* item, const MbMatrix3D& matrix, const QString& name);
// One model object (the matrix is not used); null: nothing.
MeasureObjectList createModelMeasures(const MbModel* model, const MbMatrix3D& matrix, const QString& name);
// A vertex, edge or face as its geometry placed by the matrix; other items or null: nothing.
// The name is not used.
MeasureObjectList createTopologyMeasures(const MbTopologyItem* item, const MbMatrix3D& matrix, const QString& name);

} // namespace Measure
