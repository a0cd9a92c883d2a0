// The record every measurement answers with: what was measured, for whom, the numbers and the
// dimension items the tool draws.
#pragma once

#include <QList>
#include <QMap>
#include <QMatrix4x4>
#include <QString>
#include <QVariant>
#include <QVector3D>

#include "zyn/matrix.h"

#include <memory>

class MbDimension;

namespace Measure {

enum MeasureKind {
    None = 0,
    Angle = 1,
    Distance = 2,
    Diameter = 3,
    Radius = 4,
    Area = 5,
    Mass = 6,
    Summary = 7,
    Length = 8,
    Point = 9,
};

enum ValueKey {
    Main = 0,
    MassValue = 1,
    Volume = 2,
    AreaValue = 3,
    CenterOfMass = 4,
    InertiaMatrix = 5,
    CentralInertiaMatrix = 6,
    PrincipalAxes = 7,
    MaxDistance = 8,
    AxisDistance = 9,
    RadiusMin = 10,
    RadiusMax = 11,
    DiameterValue = 12,
    // The density a summary's mass was computed with; only when every solid had one.
    DensityValue = 13,
};

// The key holding a kind's main value: 12 for diameters, 3 for areas, 1 for masses, else 0.
int mainValueKey(int kind);

class MeasureResult
{
public:
    // The empty result: kind 0, no text, no values, no dimensions.
    MeasureResult() = default;
    MeasureResult(int kind, int key, double value);

    // Each replaces the key's value. Points and matrices are stored in single precision.
    void setValue(int key, double value);
    void setPoint(int key, const MbCartPoint3D& point);
    // Row i of the stored matrix is row i of the kernel matrix, in the upper-left block.
    void setMatrix(int key, const MbMatrix& matrix);
    // Takes the new dimension item over.
    void addDimension(MbDimension* dimension);

    // The stored value; invalid when the key is absent.
    QVariant value(int key) const;
    // The zero vector when absent or not convertible.
    MbVector3D vectorValue(int key) const;
    // The identity when absent or not convertible.
    MbMatrix3D matrixValue(int key) const;
    // The upper-left 3x3 block of matrixValue.
    void matrixValue(int key, MbMatrix& matrix) const;
    QString text() const { return m_text; }
    void setText(const QString& text) { m_text = text; }

    // What result lists leave out.
    bool isEmpty() const { return kind == None && values.isEmpty(); }

    int kind = None;

private:
    QString m_text;

public:
    QMap<int, QVariant> values;
    QList<std::shared_ptr<MbDimension>> dimensions;
};

} // namespace Measure
