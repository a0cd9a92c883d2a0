/*
 * Stores a placement matrix and packs it, with scale and translation, into a creation record. The
 * state sits in a TransformPrivate handed up to Feature, and lyr_d casts it back to that type.
 * SetMatrix changes only this state, so a matrix must be set before the record is made to be part
 * of it.
 */
#include "corelib/nodes/lyr_transform.h"

#include "corelib/nodes/lyr_transform_p.h"

namespace LYR {

namespace {

constexpr double kMatrixAccuracy = 1e-8;

} // namespace

LYR_OBJECT_IMPL(Transform)

Transform::Transform(Node* parent) : Transform(*new TransformPrivate, parent)
{
    lyr_d().JoinOnConstruction();
}

Transform::Transform(TransformPrivate& d, Node* parent) : Feature(d, parent) {}

// Takes over the other's key and has no parent.
Transform::Transform(const Transform& other) : Transform(*new TransformPrivate(other.GetUniqueKey()), nullptr)
{
    Object::operator=(other);
}

Transform& Transform::operator=(const Transform& other)
{
    Feature::operator=(other);
    return *this;
}

Transform::~Transform() = default;

TransformPrivate& Transform::lyr_d()
{
    return static_cast<TransformPrivate&>(Feature::lyr_d());
}

const TransformPrivate& Transform::lyr_d() const
{
    return static_cast<const TransformPrivate&>(Feature::lyr_d());
}

MbMatrix3D Transform::GetMatrix() const
{
    return lyr_d().m_matrix;
}

void Transform::SetMatrix(const MbMatrix3D& matrix)
{
    TransformPrivate& d = lyr_d();
    // The comparison is with the stored matrix, so a difference within the tolerance leaves the
    // old value in place.
    if (!d.m_matrix.IsSame(matrix, kMatrixAccuracy))
        d.m_matrix = matrix;
}

void Transform::MatrixModified()
{
    lyr_Emit(&Transform::MatrixModified);
}

std::shared_ptr<NCreatedModificationBasic> Transform::CreateNodeModification() const
{
    auto record = std::make_shared<NCreatedModification<TransformData>>(const_cast<Transform*>(this));
    const TransformPrivate& d = lyr_d();
    record->m_data.m_matrix = d.m_matrix;
    // TransformData starts with a zero scale, so this must be filled in; an untouched transform
    // gives 1, 1, 1.
    record->m_data.m_scale3D = d.m_scale3D;
    record->m_data.m_translation = d.m_translation;
    return record;
}

TransformPrivate::TransformPrivate() = default;

TransformPrivate::TransformPrivate(NodeKey key) : FeaturePrivate(key) {}

} // namespace LYR
