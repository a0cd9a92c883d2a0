// Attributes of items and models, and the container that holds them.
#pragma once

#include "zyn/codes.h"
#include "zyn/refcount.h"
#include "zyn/stream.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class MbAttributeContainer;
class MbRegDuplicate;
class MbRegTransform;
class MbMatrix3D;
class MbVector3D;
class MbAxis3D;

// Named values an attribute shows in a property list.
struct MbProperties {
    std::vector<std::pair<std::wstring, std::wstring>> items;
};

// Base of all attributes. An attribute belongs to one container, which holds a reference on it.
// The owner notifications do nothing by default: an attribute that must follow its owner's
// changes overrides them.
class ZYN_API MbAttribute : public TapeBase, public MbRefItem
{
public:
    MbAttribute() = default;
    explicit MbAttribute(TapeInit) : TapeBase(tapeInit) {}
    ~MbAttribute() override;

    virtual MbeAttributeType AttributeFamily() const = 0;
    virtual MbeAttributeType AttributeType() const = 0;
    // A new attribute equal to this one, owned by the caller.
    virtual MbAttribute* Duplicate(MbRegDuplicate* reg = nullptr) const = 0;
    virtual bool IsSame(const MbAttribute& other, double accuracy) const = 0;
    // Takes the value of an attribute of the same kind; false when it is not one.
    virtual bool Init(const MbAttribute& other) = 0;

    virtual void OnChangeOwner(const MbAttributeContainer& owner);
    virtual void OnConvertOwner(const MbAttributeContainer& owner, MbAttributeContainer& other);
    virtual void OnTransformOwner(const MbAttributeContainer& owner, const MbMatrix3D& matrix,
                                  MbRegTransform* reg = nullptr);
    virtual void OnMoveOwner(const MbAttributeContainer& owner, const MbVector3D& to,
                             MbRegTransform* reg = nullptr);
    virtual void OnRotateOwner(const MbAttributeContainer& owner, const MbAxis3D& axis, double angle,
                               MbRegTransform* reg = nullptr);
    virtual void OnCopyOwner(const MbAttributeContainer& owner, MbAttributeContainer& copy,
                             MbRegDuplicate* reg = nullptr);
    virtual void OnMergeOwner(const MbAttributeContainer& owner, MbAttributeContainer& other);
    virtual void OnReplaceOwner(const MbAttributeContainer& owner, MbAttributeContainer& other);
    virtual void OnSplitOwner(const MbAttributeContainer& owner, const std::vector<MbAttributeContainer*>& parts);
    virtual void OnDeleteOwner(const MbAttributeContainer& owner);

    virtual int GetPropertyName() const;
    virtual int RefType() const;
    virtual int ImplicationType() const;
    virtual void GetProperties(MbProperties& properties) const;
    virtual void SetProperties(const MbProperties& properties);

    // The record of the attribute base, first in every attribute record.
    static void Read(reader& in, MbAttribute* attr);
    static void Write(writer& out, const MbAttribute* attr);
};

// Ordered set of attributes. Simple attributes (colour, width, visual properties, visibility,
// density) exist at most once per type; adding another replaces the value.
class ZYN_API MbAttributeContainer
{
public:
    MbAttributeContainer() = default;
    // Copies what the source's attributes pass on to a copy of their owner (OnCopyOwner).
    MbAttributeContainer(const MbAttributeContainer& other, MbRegDuplicate* reg);
    MbAttributeContainer(const MbAttributeContainer& other) : MbAttributeContainer(other, nullptr) {}
    MbAttributeContainer& operator=(const MbAttributeContainer& other);
    virtual ~MbAttributeContainer();

    std::size_t AttributesCount() const { return m_attributes.size(); }
    MbAttribute* GetAttribute(std::size_t index) const
    {
        return index < m_attributes.size() ? m_attributes[index] : nullptr;
    }

    // Takes over the attribute. With checkSame, an attribute equal to one already held (same
    // type and IsSame) is not added: the held one is answered and the new one deleted unless
    // somebody else holds it. A simple attribute replaces the value of one of its type.
    // Answers the attribute now in the container, or null for a null argument.
    MbAttribute* AddAttribute(MbAttribute* attr, bool checkSame = true);
    // Removes and releases (so deletes) the attribute; false when it is not held.
    bool RemoveAttribute(MbAttribute* attr);
    // Removes every attribute of a type.
    void RemoveAttributes(int type);
    void RemoveAllAttributes();

    // Attributes whose type lies between the two bounds (inclusive, in either order).
    void GetAttributes(std::vector<MbAttribute*>& out, int type1, int type2) const;
    // Named attributes (204, 205 …) of a type whose prompt is the name.
    void GetCommonAttributes(std::vector<MbAttribute*>& out, const std::wstring& name, int type) const;
    // The first attribute of a type, or null.
    MbAttribute* GetSimpleAttribute(int type) const;

    bool IsVisible() const; // no visibility attribute: visible
    void SetVisible(bool visible);
    bool HasColor() const { return GetSimpleAttribute(at_Color) != nullptr; }
    std::uint32_t GetColor() const; // red + 256·green + 65536·blue; grey when none
    void SetColor(std::uint32_t rgb);
    int GetWidth() const; // 0 when none (drawn as 1)
    void SetWidth(int width);

    // Replaces the attributes by copies of the other container's.
    void AttributesAssign(const MbAttributeContainer& other);
    // Lets each attribute carry itself over to a container made from this one.
    void AttributesConvert(MbAttributeContainer& other) const;
    void AttributesChange();
    void AttributesTransform(const MbMatrix3D& matrix, MbRegTransform* reg = nullptr);
    void AttributesMove(const MbVector3D& to, MbRegTransform* reg = nullptr);
    void AttributesRotate(const MbAxis3D& axis, double angle, MbRegTransform* reg = nullptr);
    void AttributesMerge(MbAttributeContainer& other) const;
    void AttributesReplace(MbAttributeContainer& other) const;

    static void Read(reader& in, MbAttributeContainer& container);
    static void Write(writer& out, const MbAttributeContainer& container);

    static constexpr std::uint32_t defaultColor = 0x7F7F7F;

private:
    std::vector<MbAttribute*> m_attributes; // each holds one reference
};
