/*
 * Implements a comment as a kernel item that can be copied, moved, compared, meshed and streamed.
 * The commentClass object registers the functions with which the kernel creates, casts, reads and
 * writes it. Write and Read have to keep the same field order and switch between wide and narrow
 * text at the same stream version. Copying and SetEqual share copyFields, while the geometric
 * operations touch the two anchor points and leave the camera alone.
 */
#include "viewdocument/mb_comment3d.h"

#include "viewdocument/gr_narrowtext_p.h"
#include "services/vlog.h"
#include "zyn/attribute_kinds.h"
#include "zyn/box.h"
#include "zyn/constants.h"
#include "zyn/matrix.h"
#include "zyn/mesh.h"
#include "zyn/placement.h"

#include <algorithm>

namespace {

// Makes the blank object that Read then fills.
TapeBase* buildComment()
{
    return new MbComment3D(tapeInit);
}

// Gives null for an object of another class. The const is cast away because the function takes a
// const pointer but has to return a mutable one.
MbComment3D* castComment(const TapeBase* object)
{
    return const_cast<MbComment3D*>(dynamic_cast<const MbComment3D*>(object));
}

// Entered while the library is loaded, so that native files carry and bring back comments.
const TapeClass commentClass("class MbComment3D", Math::MathID(), &buildComment, &castComment, &MbComment3D::Read,
                             &MbComment3D::Write);

// The version test has to match the one in readText, or a text would be read in the wrong encoding
// and throw off the fields after it. Older streams get the narrow text of GrNarrowText::user().
void writeText(writer& out, const std::wstring& text)
{
    if (out.MathVersion() >= MbComment3D::kWideTextVersion)
        out.__writeWcharT(text);
    else
        out.__writeChar(GrNarrowText::user().toNarrow(text));
}

std::wstring readText(reader& in)
{
    if (!in.good())
        return std::wstring();
    if (in.MathVersion() >= MbComment3D::kWideTextVersion) {
        // The stream is tested again after the read, so a text cut short comes back empty and not
        // in part.
        std::wstring text = in.__readWcharT();
        return in.good() ? text : std::wstring();
    }
    const std::string narrow = in.__readChar();
    return in.good() ? GrNarrowText::user().toWide(narrow) : std::wstring();
}

// Reads into a local first: a read that fails halfway leaves the field as it was.
template <class T>
void readValue(reader& in, T& field)
{
    if (!in.good())
        return;
    T value = field;
    in >> value;
    if (in.good())
        field = value;
}

// Shifts the axis origin to zero, turns, and shifts back. For an axis along Z through (1, 0, 0)
// and half a turn, (3, 0, 0) goes to (2, 0, 0), then (-2, 0, 0), and ends at (-1, 0, 0).
MbMatrix3D rotationAbout(const MbAxis3D& axis, double angle)
{
    const MbCartPoint3D& o = axis.GetOrigin();
    MbMatrix3D m;
    m.Move(MbVector3D(-o.x, -o.y, -o.z));
    m.RotateAbout(axis.GetAxisZ(), angle);
    m.Move(MbVector3D(o.x, o.y, o.z));
    return m;
}

} // namespace

MbComment3D::MbComment3D() = default;

MbComment3D::MbComment3D(const MbCartPoint3D& point1, const MbCartPoint3D& point2, const std::wstring& text)
    : m_point1(point1), m_point2(point2), m_text(text)
{
}

MbComment3D::MbComment3D(TapeInit) : MbItem(tapeInit) {}

MbComment3D::MbComment3D(const MbComment3D& other, MbRegDuplicate* reg) : MbItem(other, reg)
{
    copyFields(other);
}

MbComment3D::~MbComment3D() = default;

// Lists the comment's own fields and not those of MbItem. A new field has to be added here, in
// IsSame and in both Write and Read, or it is lost in copies or files.
void MbComment3D::copyFields(const MbComment3D& other)
{
    m_point1 = other.m_point1;
    m_point2 = other.m_point2;
    m_text = other.m_text;
    m_user = other.m_user;
    m_dateTime = other.m_dateTime;
    m_cameraPosition = other.m_cameraPosition;
    m_cameraTarget = other.m_cameraTarget;
    m_cameraUp = other.m_cameraUp;
}

ClassDescriptor MbComment3D::GetClassDescriptor(const VersionContainer& versions) const
{
    return ClassDescriptor(GetPureName(versions), Math::MathID());
}

MbeSpaceType MbComment3D::IsA() const
{
    return st_Comment3D;
}

MbComment3D* MbComment3D::Duplicate(MbRegDuplicate* reg) const
{
    return DuplicateRegistered(*this, reg, [&] { return new MbComment3D(*this, reg); });
}

// The camera is where the comment was written from: it does not move with the item.
void MbComment3D::Transform(const MbMatrix3D& matrix, MbRegTransform* reg)
{
    // An item already registered has had this transform; applying it again would move the points
    // twice.
    if (reg && reg->IsReg(this))
        return;
    if (matrix.IsSingle())
        return;
    if (reg)
        reg->SetReg(this);
    m_point1.Transform(matrix);
    m_point2.Transform(matrix);
    CreatorsTransform(matrix, reg);
    AttributesTransform(matrix, reg);
}

void MbComment3D::Move(const MbVector3D& to, MbRegTransform* reg)
{
    // Without a registrar the item always moves; with one, only if the registrar accepts the
    // reference.
    if (reg && !reg->SetReference(this))
        return;
    m_point1 += to;
    m_point2 += to;
    CreatorsMove(to, reg);
    AttributesMove(to, reg);
}

void MbComment3D::Rotate(const MbAxis3D& axis, double angle, MbRegTransform* reg)
{
    if (reg && !reg->SetReference(this))
        return;
    // The points take the rotation as a matrix, while creators and attributes get the same axis
    // and angle and work it out themselves.
    const MbMatrix3D rotation = rotationAbout(axis, angle);
    m_point1.Transform(rotation);
    m_point2.Transform(rotation);
    CreatorsRotate(axis, angle, reg);
    AttributesRotate(axis, angle, reg);
}

// The accuracy is not used: points are compared with their own == and texts exactly, so a
// different author or date is enough to make two comments differ.
bool MbComment3D::IsSame(const MbSpaceItem& other, double) const
{
    if (other.IsA() != st_Comment3D)
        return false;
    const auto* o = dynamic_cast<const MbComment3D*>(&other);
    return o && m_point1 == o->m_point1 && m_point2 == o->m_point2 && m_text == o->m_text && m_user == o->m_user &&
           m_dateTime == o->m_dateTime && m_cameraPosition == o->m_cameraPosition &&
           m_cameraTarget == o->m_cameraTarget && m_cameraUp == o->m_cameraUp;
}

bool MbComment3D::IsSimilar(const MbSpaceItem& other) const
{
    return other.IsA() == IsA();
}

bool MbComment3D::SetEqual(const MbSpaceItem& other)
{
    const auto* o = other.IsA() == IsA() ? dynamic_cast<const MbComment3D*>(&other) : nullptr;
    // The creators come before the fields, so a refusal leaves this comment's own fields
    // unchanged.
    if (!o || !IsSimilar(other) || !SetCreatorsEqual(*o))
        return false;
    copyFields(*o);
    return true;
}

double MbComment3D::DistanceToPoint(const MbCartPoint3D& point) const
{
    // Measures to the nearer anchor, not to the line between them: with anchors at (0, 0, 0) and
    // (10, 0, 0), the point (5, 0, 0) is 5 away.
    return std::min(point.DistanceToPoint(m_point1), point.DistanceToPoint(m_point2));
}

void MbComment3D::AddYourGabaritTo(MbCube& cube) const
{
    cube |= m_point1;
    cube |= m_point2;
}

void MbComment3D::CalculateLocalGabarit(const MbMatrix3D&, MbCube& cube) const
{
    // Emptied first, because AddYourGabaritTo only widens the box it is given.
    cube.SetEmpty();
    AddYourGabaritTo(cube);
}

void MbComment3D::CalculateMesh(const MbStepData&, const MbFormNote&, MbMesh& mesh) const
{
    mesh.AddApex(m_point1);
    // The text goes on only if the second apex was made.
    if (MbApex3D* second = mesh.AddApex(m_point2))
        second->AddAttribute(new MbStringAttribute(L"Text", false, m_text), true);
    mesh.SetRefItem(this);
    mesh.SetMeshType(mesh_FromComment);
}

MbItem* MbComment3D::CreateMesh(const MbStepData& step, const MbFormNote&, MbRegDuplicate* reg) const
{
    MbScopedItemLock lock(*this);
    MbItem* made = nullptr;
    // A comment met again under the same registrar gives the mesh made the first time, not a
    // second one.
    if (reg && reg->IsReg(this, made))
        return made;
    auto* mesh = new MbMesh();
    CalculateWire(step, *mesh);
    mesh->AttributesAssign(*this);
    AttributesConvert(*mesh);
    mesh->SetItemName(GetItemName());
    mesh->SetRefItem(this);
    mesh->SetMeshType(mesh_FromComment);
    // Registered only once the mesh is complete, for the lookup above to find.
    if (reg)
        reg->SetReg(this, mesh);
    return mesh;
}

void MbComment3D::Write(writer& out, const MbComment3D* comment)
{
    MbItem::Write(out, comment);
    out << comment->m_point1 << comment->m_point2;
    writeText(out, comment->m_text);
    writeText(out, comment->m_user);
    writeText(out, comment->m_dateTime);
    out << comment->m_cameraPosition << comment->m_cameraTarget << comment->m_cameraUp;
}

void MbComment3D::Read(reader& in, MbComment3D* comment)
{
    MbItem::Read(in, comment);
    readValue(in, comment->m_point1);
    readValue(in, comment->m_point2);
    comment->m_text = readText(in);
    // Cut after the whole text has been read, so the stream already stands at the author field:
    // 5000 characters are consumed and 4096 kept. The author and date have no such limit.
    if (comment->m_text.size() > kTextLimit) {
        VLOG_HERE().warning(QStringLiteral("A comment's text of %1 characters is cut to %2")
                                .arg(comment->m_text.size())
                                .arg(kTextLimit));
        comment->m_text.resize(kTextLimit);
    }
    comment->m_user = readText(in);
    comment->m_dateTime = readText(in);
    readValue(in, comment->m_cameraPosition);
    readValue(in, comment->m_cameraTarget);
    // If the stream fails before this, the up vector keeps its default of (0, 0, 0).
    readValue(in, comment->m_cameraUp);
}
