#pragma once

// The graphic object of a 3D comment: shown in the scene by a comment representation laid out
// between the comment's two points.

#include "viewdocument/gr_object.h"

class MbComment3D;

namespace LYR {
class CommentRep;
}

class GrComment3DObject : public GrCompositeObject
{
    Q_DECLARE_TR_FUNCTIONS(GrComment3DObject)

public:
    // The item stays the kernel model's: no reference is taken.
    GrComment3DObject(MbComment3D* comment, unsigned id);
    ~GrComment3DObject() override;

    [[nodiscard]] GrObjectType type() const override;
    [[nodiscard]] MbItem* mathItem() const override;
    void createViewStructure(LYR::Viewport* viewport, double sag) override;
    // Lays the representation out again with the item's points and text.
    void UpdateRepr() override;
    // A kernel mesh of the item (one reference for the caller), or null.
    [[nodiscard]] MbMesh* createMesh(double sag) override;

    [[nodiscard]] MbComment3D* comment() const { return m_comment; }
    [[nodiscard]] LYR::CommentRep* commentRep() const;

private:
    MbComment3D* m_comment = nullptr;
};
