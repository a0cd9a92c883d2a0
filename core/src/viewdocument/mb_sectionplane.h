#pragma once

// A section plane as a kernel attribute of the model, so that planes are saved into and read
// from native model files with it. The stream class "class MbSectionPlane" is registered while
// core is loaded.

#include "zyn/attributes.h"
#include "zyn/placement.h"

#include <cstdint>

class MbSectionPlane : public MbAttribute
{
public:
    static constexpr int kFamily = at_SectionPlaneFamily;
    static constexpr int kType = at_SectionPlane;

    // Flag bits in memory.
    enum Flag : std::uint8_t { Enabled = 0x01, Reversed = 0x02, Closed = 0x04 };

    // Enabled and closed, not reversed, at the kernel's default placement.
    MbSectionPlane();
    // The flags and the placement only; the attribute base starts fresh.
    MbSectionPlane(const MbSectionPlane& other);
    explicit MbSectionPlane(TapeInit);
    MbSectionPlane& operator=(const MbSectionPlane&) = delete;
    ~MbSectionPlane() override;

    MbeAttributeType AttributeFamily() const override;
    MbeAttributeType AttributeType() const override;
    MbSectionPlane* Duplicate(MbRegDuplicate* reg = nullptr) const override;
    bool IsSame(const MbAttribute& other, double accuracy) const override;
    bool Init(const MbAttribute& other) override;

    // The plane stays as it is whatever happens to its owner.
    void OnChangeOwner(const MbAttributeContainer& owner) override;
    void OnConvertOwner(const MbAttributeContainer& owner, MbAttributeContainer& other) override;
    void OnTransformOwner(const MbAttributeContainer& owner, const MbMatrix3D& matrix,
                          MbRegTransform* reg = nullptr) override;
    void OnMoveOwner(const MbAttributeContainer& owner, const MbVector3D& to, MbRegTransform* reg = nullptr) override;
    void OnRotateOwner(const MbAttributeContainer& owner, const MbAxis3D& axis, double angle,
                       MbRegTransform* reg = nullptr) override;
    void OnCopyOwner(const MbAttributeContainer& owner, MbAttributeContainer& copy,
                     MbRegDuplicate* reg = nullptr) override;
    void OnMergeOwner(const MbAttributeContainer& owner, MbAttributeContainer& other) override;
    void OnReplaceOwner(const MbAttributeContainer& owner, MbAttributeContainer& other) override;
    void OnSplitOwner(const MbAttributeContainer& owner, const std::vector<MbAttributeContainer*>& parts) override;
    void OnDeleteOwner(const MbAttributeContainer& owner) override;
    int GetPropertyName() const override;

    ClassDescriptor GetClassDescriptor(const VersionContainer& versions) const override;

    [[nodiscard]] std::uint8_t flags() const { return m_flags; }
    void setFlags(std::uint8_t flags) { m_flags = flags & (Enabled | Reversed | Closed); }
    [[nodiscard]] bool isEnabled() const { return m_flags & Enabled; }
    [[nodiscard]] bool isReversed() const { return m_flags & Reversed; }
    [[nodiscard]] bool isClosed() const { return m_flags & Closed; }
    void setEnabled(bool on) { setFlag(Enabled, on); }
    void setReversed(bool on) { setFlag(Reversed, on); }
    void setClosed(bool on) { setFlag(Closed, on); }
    [[nodiscard]] const MbPlacement3D& placement() const { return m_placement; }
    void setPlacement(const MbPlacement3D& placement) { m_placement = placement; }

    // The record: the attribute's own, the placement, one flag byte (stored bit 0 enabled,
    // bit 1 closed, bit 2 reversed). A record that breaks off leaves the stream bad.
    static void Write(writer& out, const MbSectionPlane* plane);
    static void Read(reader& in, MbSectionPlane* plane);

private:
    void setFlag(Flag flag, bool on) { m_flags = on ? (m_flags | flag) : (m_flags & ~flag); }

    std::uint8_t m_flags = Enabled | Closed;
    MbPlacement3D m_placement;
};
