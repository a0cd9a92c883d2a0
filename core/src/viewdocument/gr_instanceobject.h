#pragma once

// Graphic objects that group others under a placement: instances, assemblies and space
// instances.

#include "services/gr_icons.h"
#include "viewdocument/gr_model.h"
#include "zyn/assembly.h"
#include "zyn/placement.h"

#include <utility>

// A new segment without data: the group segment of an instance, assembly or space instance.
[[nodiscard]] LYR::SceneSegment* newGroupSegment();

class IGrInstanceBase
{
public:
    // The placement of the object's group segment.
    [[nodiscard]] virtual MbMatrix3D matrixFrom() const = 0;

protected:
    ~IGrInstanceBase() = default;
};

template <class T>
class GrInstanceBase : public GrCompositeObject, public IGrInstanceBase
{
public:
    GrInstanceBase(T* item, unsigned id, const QIcon& icon) : m_item(item)
    {
        setId(id);
        setIcon(icon);
    }

    [[nodiscard]] MbItem* mathItem() const override { return m_item; }
    [[nodiscard]] MbMatrix3D matrixFrom() const override { return MbMatrix3D(); }
    [[nodiscard]] T* item() const { return m_item; }

    void createViewStructure(LYR::Viewport*, double) override
    {
        GrViewStructure& structure = ensureViewStructure();
        if (!structure.groupSegment)
            structure.groupSegment = newGroupSegment();
        structure.matrix = matrixFrom();
    }

    // The product name of the item (or of `second` when the item carries none), else the default.
    void calcObjectName(const QString& defaultName, const MbItem* item)
    {
        initName(productName(m_item, item, defaultName));
    }
    void setMatrixFrom(const MbMatrix3D&) {}

protected:
    T* m_item = nullptr;
};

template <class T>
class GrComponentBase : public GrInstanceBase<T>
{
public:
    using GrInstanceBase<T>::GrInstanceBase;
    [[nodiscard]] MbMatrix3D matrixFrom() const override;
};

template <>
inline MbMatrix3D GrComponentBase<MbInstance>::matrixFrom() const
{
    return this->m_item ? this->m_item->GetPlacement().GetMatrixFrom() : MbMatrix3D();
}

template <>
inline MbMatrix3D GrComponentBase<MbAssembly>::matrixFrom() const
{
    return MbPlacement3D::global.GetMatrixFrom();
}

class GrInstanceObject : public GrComponentBase<MbInstance>
{
    Q_DECLARE_TR_FUNCTIONS(GrInstanceObject)

public:
    GrInstanceObject(MbInstance* instance, unsigned id);
    [[nodiscard]] GrObjectType type() const override;
};

class GrAssemblyObject : public GrComponentBase<MbAssembly>
{
    Q_DECLARE_TR_FUNCTIONS(GrAssemblyObject)

public:
    GrAssemblyObject(MbAssembly* assembly, unsigned id);
    [[nodiscard]] GrObjectType type() const override;
};

// A space instance shown by what it holds (a surface, a linear dimension).
class GrSpaceInstance : public GrInstanceBase<MbSpaceInstance>
{
    Q_DECLARE_TR_FUNCTIONS(GrSpaceInstance)

public:
    GrSpaceInstance(MbSpaceInstance* spaceInstance, unsigned id);
    [[nodiscard]] GrObjectType type() const override;

    // Whether the held item is a surface or an annotation.
    [[nodiscard]] static bool isSupported(MbSpaceInstance* spaceInstance);
    [[nodiscard]] static std::pair<QString, ImagesId> metaData(MbSpaceInstance* spaceInstance);
};

class GrSpaceInstanceObject : public GrInstanceBase<MbSpaceInstance>
{
    Q_DECLARE_TR_FUNCTIONS(GrSpaceInstanceObject)

public:
    GrSpaceInstanceObject(MbSpaceInstance* spaceInstance, unsigned id);
    [[nodiscard]] GrObjectType type() const override;
};
