/*
 * Makes a section plane an attribute the kernel can identify, duplicate and stream. The static
 * TapeClass object hands the kernel a builder, a cast and the Read and Write functions, so a plane
 * met in a model file is first built empty and then filled. Write and Read must stay mirror
 * images: base attribute, placement, then one flag byte. The owner callbacks are empty, so the
 * placement and flags change only through the setters or Read.
 */
#include "viewdocument/mb_sectionplane.h"

#include "zyn/constants.h"

namespace {

// Stored flag bits differ from the ones in memory.
constexpr std::uint8_t kStoredEnabled = 0x01;
// Closed and reversed swap places compared with MbSectionPlane::Flag: an enabled, closed plane is
// 0x05 in memory but 0x03 in the record, so m_flags cannot be streamed as it is.
constexpr std::uint8_t kStoredClosed = 0x02;
constexpr std::uint8_t kStoredReversed = 0x04;

// The tape constructor leaves the member defaults in place, so the plane is enabled and closed
// until Read sets its flags.
TapeBase* buildPlane()
{
    return new MbSectionPlane(tapeInit);
}

MbSectionPlane* castPlane(const TapeBase* object)
{
    // Null for an object of another class; the const is dropped because Read needs a plane it can
    // change.
    return const_cast<MbSectionPlane*>(dynamic_cast<const MbSectionPlane*>(object));
}

// Entered while the library is loaded, under the name files carry whatever the compiler.
const TapeClass planeClass("class MbSectionPlane", Math::MathID(), &buildPlane, &castPlane, &MbSectionPlane::Read,
                           &MbSectionPlane::Write);

} // namespace

MbSectionPlane::MbSectionPlane() = default;

MbSectionPlane::MbSectionPlane(const MbSectionPlane& other)
    : MbAttribute(), m_flags(other.m_flags), m_placement(other.m_placement)
{
}

MbSectionPlane::MbSectionPlane(TapeInit) : MbAttribute(tapeInit) {}

MbSectionPlane::~MbSectionPlane() = default;

MbeAttributeType MbSectionPlane::AttributeFamily() const
{
    return at_SectionPlaneFamily;
}

MbeAttributeType MbSectionPlane::AttributeType() const
{
    return at_SectionPlane;
}

MbSectionPlane* MbSectionPlane::Duplicate(MbRegDuplicate*) const
{
    return new MbSectionPlane(*this);
}

// Two planes are never merged into one by a container.
bool MbSectionPlane::IsSame(const MbAttribute&, double) const
{
    return false;
}

bool MbSectionPlane::Init(const MbAttribute&)
{
    return true;
}

void MbSectionPlane::OnChangeOwner(const MbAttributeContainer&) {}
void MbSectionPlane::OnConvertOwner(const MbAttributeContainer&, MbAttributeContainer&) {}
void MbSectionPlane::OnTransformOwner(const MbAttributeContainer&, const MbMatrix3D&, MbRegTransform*) {}
void MbSectionPlane::OnMoveOwner(const MbAttributeContainer&, const MbVector3D&, MbRegTransform*) {}
void MbSectionPlane::OnRotateOwner(const MbAttributeContainer&, const MbAxis3D&, double, MbRegTransform*) {}
void MbSectionPlane::OnCopyOwner(const MbAttributeContainer&, MbAttributeContainer&, MbRegDuplicate*) {}
void MbSectionPlane::OnMergeOwner(const MbAttributeContainer&, MbAttributeContainer&) {}
void MbSectionPlane::OnReplaceOwner(const MbAttributeContainer&, MbAttributeContainer&) {}
void MbSectionPlane::OnSplitOwner(const MbAttributeContainer&, const std::vector<MbAttributeContainer*>&) {}
void MbSectionPlane::OnDeleteOwner(const MbAttributeContainer&) {}

int MbSectionPlane::GetPropertyName() const
{
    return 0;
}

ClassDescriptor MbSectionPlane::GetClassDescriptor(const VersionContainer& versions) const
{
    return ClassDescriptor(GetPureName(versions), Math::MathID());
}

void MbSectionPlane::Write(writer& out, const MbSectionPlane* plane)
{
    MbAttribute::Write(out, plane);
    out << plane->m_placement;
    std::uint8_t stored = 0;
    if (plane->isEnabled())
        stored |= kStoredEnabled;
    if (plane->isClosed())
        stored |= kStoredClosed;
    if (plane->isReversed())
        stored |= kStoredReversed;
    out << static_cast<unsigned char>(stored);
}

void MbSectionPlane::Read(reader& in, MbSectionPlane* plane)
{
    MbAttribute::Read(in, plane);
    if (!in.good())
        return;
    // Read into a local first, so a record that breaks off inside the placement leaves the plane's
    // own placement untouched.
    MbPlacement3D placement;
    in >> placement;
    if (!in.good())
        return;
    // From here the new placement stays even if the flag byte is missing; the flags then keep
    // their earlier values.
    plane->m_placement = placement;
    unsigned char stored = 0;
    in >> stored;
    if (!in.good())
        return;
    // Each bit is translated by its own setter, and stored bits other than these three are
    // ignored.
    plane->setEnabled(stored & kStoredEnabled);
    plane->setClosed(stored & kStoredClosed);
    plane->setReversed(stored & kStoredReversed);
}
