/*
 * Ties the kernel model to the root of the document's tree and answers for its name, extent and
 * tessellation tolerance. setModel() swaps the model and sees to it that a sag factor attribute
 * exists; visualSag() reads that attribute back and scales it by the bounding box. The raw m_model
 * pointer owns one reference, given back on a swap, in deleteAll() or in the destructor.
 */
#include "viewdocument/gr_model.h"

#include "services/gr_icons.h"
#include "viewdocument/gr_sagfactor.h"
#include "zyn/attribute_kinds.h"
#include "zyn/box.h"
#include "zyn/constants.h"
#include "zyn/model.h"

#include "services/vlog.h"

#include <algorithm>
#include <cmath>

QString productName(const MbAttributeContainer* own, const MbAttributeContainer* second, const QString& defaultName)
{
    std::vector<MbAttribute*> attributes;
    if (own)
        own->GetAttributes(attributes, at_ProductInfo, at_ProductInfo4);
    // `second` is asked only when `own` has no such attribute at all; an own attribute with an
    // empty name leads to the default.
    if (attributes.empty() && second)
        second->GetAttributes(attributes, at_ProductInfo, at_ProductInfo4);
    if (attributes.empty())
        return defaultName;
    const auto* info = dynamic_cast<const MbProductInfo*>(attributes.front());
    if (!info)
        return defaultName;
    std::wstring id, name, description;
    info->GetData(id, name, description);
    return name.empty() ? defaultName : QString::fromStdWString(name);
}

bool isValidSagFactor(double factor)
{
    // Zero, negative numbers, NaN and infinity fail; kMaxSagFactor itself passes.
    return std::isfinite(factor) && factor > 0.0 && factor <= kMaxSagFactor;
}

MbDoubleAttribute* sagFactorAttribute(const MbModel& model)
{
    std::vector<MbAttribute*> attributes;
    model.GetCommonAttributes(attributes, kSagFactorName, at_DoubleAttribute);
    // The first match wins if several attributes carry the name.
    for (MbAttribute* a : attributes)
        if (auto* d = dynamic_cast<MbDoubleAttribute*>(a))
            return d;
    return nullptr;
}

GrModel::GrModel()
{
    initName(tr("Model"));
    setIcon(icons(IMG_MODEL));
}

GrModel::~GrModel()
{
    if (m_model)
        m_model->Release();
}

GrObjectType GrModel::type() const
{
    return GrModelType;
}

MbItem* GrModel::mathItem() const
{
    return nullptr;
}

LYR::GeometryRep* GrModel::geometryRep3D() const
{
    return nullptr;
}

void GrModel::setModel(MbModel* model)
{
    // Setting the same model again takes no second reference but still refreshes the name and the
    // id.
    if (model != m_model) {
        if (model)
            model->AddRef();
        if (m_model)
            m_model->Release();
        m_model = model;
    }
    // After a null model the root keeps its former name and id.
    if (!m_model)
        return;
    setName(productName(m_model, nullptr, tr("Model")));
    setId(m_model->GetModelName());
    // A factor already there is left alone even if out of range, since visualSag() checks it on
    // each call.
    if (!sagFactorAttribute(*m_model))
        m_model->AddAttribute(new MbDoubleAttribute(kSagFactorName, true, kDefaultSagFactor), true);
}

MbCube GrModel::gabarit() const
{
    MbCube cube;
    if (m_model)
        m_model->AddYourGabaritTo(cube);
    return cube;
}

double GrModel::visualSag() const
{
    const MbCube box = gabarit();
    // An empty model has no extent to scale by.
    if (!m_model || box.IsEmpty())
        return Math::visualSag;
    const MbDoubleAttribute* factor = sagFactorAttribute(*m_model);
    double value = factor ? factor->GetValue() : kDefaultSagFactor;
    if (!isValidSagFactor(value)) {
        VLOG_HERE().level2(QStringLiteral("sag factor %1 out of range, %2 used").arg(value).arg(kDefaultSagFactor));
        value = kDefaultSagFactor;
    }
    // The longest side decides: a box of 40 by 20 by 10 with a value of 0.01 gives 0.01 * 0.5 * 40
    // = 0.2.
    const double extent = std::max({box.GetLengthX(), box.GetLengthY(), box.GetLengthZ()});
    const double sag = value * 0.5 * extent;
    // A box without any length would give 0, so the kernel's default takes over.
    return sag > 0.0 ? sag : Math::visualSag;
}

void GrModel::createViewStructure(LYR::Viewport*, double)
{
    ensureViewStructure();
}

void GrModel::deleteAll()
{
    while (GrObject* c = firstChild()) {
        // Taken out of the list before it is deleted, so firstChild() moves on to the next one.
        removeChild(c);
        delete c;
    }
    // Tree objects can hold raw pointers to kernel items, as GrInstanceBase does, so the model
    // goes after them.
    if (m_model) {
        m_model->Release();
        m_model = nullptr;
    }
    setDirty(true);
}
