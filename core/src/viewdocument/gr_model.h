#pragma once

// The root of a document's graphic-object tree; it holds one kernel reference on the model.

#include "viewdocument/gr_object.h"

class MbAttributeContainer;
class MbCube;
class MbModel;

// The name the product information of `own` gives (or, when it has none, that of `second`),
// else `defaultName`.
[[nodiscard]] QString productName(const MbAttributeContainer* own, const MbAttributeContainer* second,
                                  const QString& defaultName);

class GrModel : public GrCompositeObject
{
    Q_DECLARE_TR_FUNCTIONS(GrModel)

public:
    GrModel();
    ~GrModel() override;

    [[nodiscard]] GrObjectType type() const override;
    [[nodiscard]] MbItem* mathItem() const override;
    [[nodiscard]] LYR::GeometryRep* geometryRep3D() const override;
    void createViewStructure(LYR::Viewport* viewport, double sag) override;

    // Takes a reference on a new model and releases the old one; names the root after the
    // model and gives the model its sag factor when it has none.
    void setModel(MbModel* model);
    [[nodiscard]] MbModel* model() const { return m_model; }
    // The model's bounding box; empty without a model.
    [[nodiscard]] MbCube gabarit() const;
    // The tessellation tolerance of the model: its sag factor times half its largest extent. A
    // factor out of range (a damaged file) counts as the default; an empty model takes the
    // kernel's default sag.
    [[nodiscard]] double visualSag() const;
    // Deletes every object below the root and releases the model.
    void deleteAll();

private:
    MbModel* m_model = nullptr;
};
