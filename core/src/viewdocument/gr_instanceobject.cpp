/*
 * Gives the objects that stand for instances, assemblies and space instances their type, icon and
 * name; the shared behaviour sits in the header's templates. Most names come from product
 * information with a translated default behind it, but GrSpaceInstance is named after the kind of
 * item it holds.
 */
#include "viewdocument/gr_instanceobject.h"

#include "corelib/nodes/lyr_scenesegment.h"

LYR::SceneSegment* newGroupSegment()
{
    // The cast fixes the argument's type, so that the constructor taking a node is chosen.
    return new LYR::SceneSegment(static_cast<LYR::Node*>(nullptr));
}

GrInstanceObject::GrInstanceObject(MbInstance* instance, unsigned id)
    : GrComponentBase<MbInstance>(instance, id, icons(IMG_INSTANCE))
{
    // An instance without product information takes the name of the item it places.
    calcObjectName(tr("Instance"), instance ? instance->GetItem() : nullptr);
}

GrObjectType GrInstanceObject::type() const
{
    return GrInstanceType;
}

GrAssemblyObject::GrAssemblyObject(MbAssembly* assembly, unsigned id)
    : GrComponentBase<MbAssembly>(assembly, id, icons(IMG_ASSEMBLY))
{
    // The first component lends its name when the assembly has no product information.
    calcObjectName(tr("Assembly"), assembly ? assembly->GetItem(0) : nullptr);
}

GrObjectType GrAssemblyObject::type() const
{
    return GrAssemblyType;
}

GrSpaceInstance::GrSpaceInstance(MbSpaceInstance* spaceInstance, unsigned id)
    : GrInstanceBase<MbSpaceInstance>(spaceInstance, id, QIcon())
{
    // Name and icon both depend on the held item, so the base gets an empty icon first.
    const auto [name, icon] = metaData(spaceInstance);
    initName(name);
    setIcon(icons(icon));
}

GrObjectType GrSpaceInstance::type() const
{
    return GrSpaceInstanceType;
}

bool GrSpaceInstance::isSupported(MbSpaceInstance* spaceInstance)
{
    const MbSpaceItem* item = spaceInstance ? spaceInstance->GetSpaceItem() : nullptr;
    return item && (item->Family() == st_Surface || item->Family() == st_Legend);
}

std::pair<QString, ImagesId> GrSpaceInstance::metaData(MbSpaceInstance* spaceInstance)
{
    const MbSpaceItem* item = spaceInstance ? spaceInstance->GetSpaceItem() : nullptr;
    if (item && item->Family() == st_Surface)
        return {tr("Solid"), IMG_DETAIL};
    if (item && item->IsA() == st_LinearDimension)
        return {tr("Linear Dimension"), IMG_LINEARDIMENSION};
    // Reached for a null instance, one without an item, and an item that is neither a surface nor
    // a linear dimension.
    return {QString(), IMG_NEW};
}

GrSpaceInstanceObject::GrSpaceInstanceObject(MbSpaceInstance* spaceInstance, unsigned id)
    : GrInstanceBase<MbSpaceInstance>(spaceInstance, id, icons(IMG_INSTANCE))
{
    calcObjectName(tr("Instance"), nullptr);
}

GrObjectType GrSpaceInstanceObject::type() const
{
    // The same value as GrSpaceInstance gives, so type() alone does not tell the two apart.
    return GrSpaceInstanceType;
}
