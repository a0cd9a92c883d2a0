/*
 * Stores measured values under integer keys as QVariants and turns them back into kernel vectors
 * and matrices on request. Points and matrices pass through Qt's float types on the way in and
 * come back as doubles, so a coordinate of 0.1 returns as about 0.1000000015, while plain numbers
 * keep double precision. A lookup that finds nothing usable ends in a neutral value, not an error.
 */
#include "measureresult.h"

#include "zyn/dimensions.h"
#include "zyn/matrix.h"

namespace Measure {

int mainValueKey(int kind)
{
    switch (kind) {
    case Diameter:
        return DiameterValue;
    case Area:
        return AreaValue;
    case Mass:
        return MassValue;
    default:
        return Main;
    }
}

MeasureResult::MeasureResult(int kind_, int key, double value) : kind(kind_)
{
    setValue(key, value);
}

void MeasureResult::setValue(int key, double value)
{
    values.insert(key, QVariant(value));
}

void MeasureResult::setPoint(int key, const MbCartPoint3D& point)
{
    values.insert(key, QVariant::fromValue(QVector3D(float(point.x), float(point.y), float(point.z))));
}

void MeasureResult::setMatrix(int key, const MbMatrix& matrix)
{
    // Starting from the identity leaves the fourth row and column neutral, since the loop below
    // overwrites only the upper-left block.
    float rows[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    for (std::size_t i = 0; i < 3; ++i)
        for (std::size_t j = 0; j < 3; ++j)
            rows[i * 4 + j] = float(matrix.El(i, j));
    // This constructor reads its sixteen values row by row.
    values.insert(key, QVariant::fromValue(QMatrix4x4(rows)));
}

void MeasureResult::addDimension(MbDimension* dimension)
{
    // A null item adds nothing. Each call makes a separate owner, so a pointer may be handed over
    // only once.
    if (dimension)
        dimensions.append(std::shared_ptr<MbDimension>(dimension));
}

QVariant MeasureResult::value(int key) const
{
    return values.value(key);
}

MbVector3D MeasureResult::vectorValue(int key) const
{
    const QVariant v = values.value(key);
    QVector3D q;
    // The exact type is read directly; another stored type gets through only if Qt can convert it.
    if (v.userType() == qMetaTypeId<QVector3D>())
        q = v.value<QVector3D>();
    else if (v.isValid() && v.canConvert<QVector3D>())
        q = v.value<QVector3D>();
    else
        return MbVector3D();
    return MbVector3D(q.x(), q.y(), q.z());
}

MbMatrix3D MeasureResult::matrixValue(int key) const
{
    const QVariant v = values.value(key);
    QMatrix4x4 q;
    if (v.userType() == qMetaTypeId<QMatrix4x4>())
        q = v.value<QMatrix4x4>();
    else if (v.isValid() && v.canConvert<QMatrix4x4>())
        q = v.value<QMatrix4x4>();
    else
        return MbMatrix3D();
    MbMatrix3D m;
    for (std::size_t i = 0; i < 4; ++i)
        for (std::size_t j = 0; j < 4; ++j)
            m.SetEl(i, j, double(q(int(i), int(j))));
    return m;
}

void MeasureResult::matrixValue(int key, MbMatrix& matrix) const
{
    // Inherits the identity fallback, so an absent key fills the caller's matrix with the 3x3
    // identity.
    const MbMatrix3D full = matrixValue(key);
    for (std::size_t i = 0; i < 3; ++i)
        for (std::size_t j = 0; j < 3; ++j)
            matrix.SetEl(i, j, full.El(i, j));
}

} // namespace Measure
