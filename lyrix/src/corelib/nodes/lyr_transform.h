#pragma once

// The placement feature of an essence: its local matrix. The matrix reaches the engine in
// the transform's created record only; a new placement replaces the feature.

#include "corelib/lyr_export.h"
#include "corelib/nodes/lyr_feature.h"

#include <zyn/matrix.h>
#include <zyn/values3d.h>

namespace LYR {

class TransformPrivate;

// The data of a transform's created record.
struct TransformData {
    MbMatrix3D m_matrix;
    MbVector3D m_scale3D{0.0, 0.0, 0.0};
    MbVector3D m_translation{0.0, 0.0, 0.0};
};

class LYR_API Transform : public Feature
{
    LYR_OBJECT(Transform, Feature)
    LYR_PROPERTY("matrix", GetMatrix, SetMatrix, MatrixModified)

public:
    LYR_SLOT("void SetMatrix(const MbMatrix3D& matrix)", SetMatrix)
    LYR_SIGNAL("void MatrixModified()", MatrixModified)

public:
    explicit Transform(Node* parent = nullptr);
    // A feature copy whose transform fields have their initial values.
    Transform(const Transform& other);
    Transform& operator=(const Transform& other);
    ~Transform() override;

    [[nodiscard]] MbMatrix3D GetMatrix() const;
    // Stores the matrix unless it is the same within 1e-8. Sends no record and emits no
    // signal: the engine learns a placement only from a transform's created record.
    void SetMatrix(const MbMatrix3D& matrix);
    // Declared for reflection; never emitted.
    void MatrixModified();

    [[nodiscard]] TransformPrivate& lyr_d();
    [[nodiscard]] const TransformPrivate& lyr_d() const;

protected:
    Transform(TransformPrivate& d, Node* parent);

private:
    [[nodiscard]] std::shared_ptr<NCreatedModificationBasic> CreateNodeModification() const override;
};

} // namespace LYR
