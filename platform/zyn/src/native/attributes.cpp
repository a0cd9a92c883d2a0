// Attributes, their container and the kernel's attribute kinds.
#include "native/stream_internal.h"

#include "zyn/attribute_kinds.h"
#include "zyn/constants.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

// ---------------------------------------------------------------------------------------------
// MbAttribute

MbAttribute::~MbAttribute() = default;

// The default reactions do nothing, so a kind responds only to the events it overrides. This
// matters most for OnCopyOwner: a kind that leaves it empty is not carried over by the container's
// copy constructor, though AttributesAssign still duplicates it.
void MbAttribute::OnChangeOwner(const MbAttributeContainer&) {}
void MbAttribute::OnConvertOwner(const MbAttributeContainer&, MbAttributeContainer&) {}
void MbAttribute::OnTransformOwner(const MbAttributeContainer&, const MbMatrix3D&, MbRegTransform*) {}
void MbAttribute::OnMoveOwner(const MbAttributeContainer&, const MbVector3D&, MbRegTransform*) {}
void MbAttribute::OnRotateOwner(const MbAttributeContainer&, const MbAxis3D&, double, MbRegTransform*) {}
void MbAttribute::OnCopyOwner(const MbAttributeContainer&, MbAttributeContainer&, MbRegDuplicate*) {}
void MbAttribute::OnMergeOwner(const MbAttributeContainer&, MbAttributeContainer&) {}
void MbAttribute::OnReplaceOwner(const MbAttributeContainer&, MbAttributeContainer&) {}
void MbAttribute::OnSplitOwner(const MbAttributeContainer&, const std::vector<MbAttributeContainer*>&) {}
void MbAttribute::OnDeleteOwner(const MbAttributeContainer&) {}
int MbAttribute::GetPropertyName() const
{
    return 0;
}
int MbAttribute::RefType() const
{
    return 0;
}
int MbAttribute::ImplicationType() const
{
    return 0;
}
void MbAttribute::GetProperties(MbProperties&) const {}
void MbAttribute::SetProperties(const MbProperties&) {}

// The base has no fields of its own.
void MbAttribute::Read(reader&, MbAttribute*) {}
void MbAttribute::Write(writer&, const MbAttribute*) {}

// ---------------------------------------------------------------------------------------------
// MbAttributeContainer

namespace {

// Types for which a container updates the attribute it already holds instead of adding a second
// one; AddAttribute and Read both rely on this.
bool IsSimpleType(int type)
{
    return type == at_Color || type == at_Width || type == at_Visual || type == at_Visible || type == at_Density;
}

// Deletes an attribute nobody holds; leaves one that somebody holds.
void DropUnheld(MbAttribute* attr)
{
    // An attribute with no holder goes from 0 to 1 and back to 0, and that last Release deletes
    // it. One with holders returns to its former count.
    attr->AddRef();
    attr->Release();
}

} // namespace

// Starts empty and lets each source attribute decide through OnCopyOwner whether and how it joins
// the copy. Assignment works differently: it duplicates the attributes directly.
MbAttributeContainer::MbAttributeContainer(const MbAttributeContainer& other, MbRegDuplicate* reg)
{
    for (MbAttribute* a : other.m_attributes)
        a->OnCopyOwner(other, *this, reg);
}

MbAttributeContainer& MbAttributeContainer::operator=(const MbAttributeContainer& other)
{
    if (this != &other)
        AttributesAssign(other);
    return *this;
}

// Gives up only the container's own references; an attribute that is also held elsewhere lives on.
MbAttributeContainer::~MbAttributeContainer()
{
    RemoveAllAttributes();
}

// Returns the attribute the container holds in the end, which need not be `attr`. When an equal or
// simple attribute absorbs it, `attr` is deleted unless somebody else holds it, so callers must go
// on with the returned pointer.
MbAttribute* MbAttributeContainer::AddAttribute(MbAttribute* attr, bool checkSame)
{
    if (!attr)
        return nullptr;
    // A pointer already in the list is returned without a further reference: the container keeps
    // one reference per entry, and a second entry would need a second one.
    if (std::find(m_attributes.begin(), m_attributes.end(), attr) != m_attributes.end())
        return attr;
    const int type = attr->AttributeType();
    if (checkSame) {
        for (MbAttribute* held : m_attributes) {
            // The tolerance matters only to kinds that compare real numbers, such as density;
            // colour and width ignore it and compare exactly.
            if (held->AttributeType() == type && held->IsSame(*attr, Math::lengthMin)) {
                DropUnheld(attr);
                return held;
            }
        }
    }
    if (IsSimpleType(type)) {
        for (MbAttribute* held : m_attributes) {
            // Init copies the new value into the held object, so pointers to that object stay
            // valid. Adding a blue colour to a container with a red one leaves a single colour
            // attribute, the old object, now blue. When Init refuses, the search goes on and the
            // attribute may be appended after all.
            if (held->AttributeType() == type && held->Init(*attr)) {
                DropUnheld(attr);
                return held;
            }
        }
    }
    attr->AddRef();
    m_attributes.push_back(attr);
    return attr;
}

// Returns false for null or for an attribute not in this container. On success the Release may
// delete `attr`, so a caller who still needs it must hold a reference of its own.
bool MbAttributeContainer::RemoveAttribute(MbAttribute* attr)
{
    auto it = std::find(m_attributes.begin(), m_attributes.end(), attr);
    if (!attr || it == m_attributes.end())
        return false;
    // The entry goes before the reference does, so the list does not hold a pointer to a deleted
    // object.
    m_attributes.erase(it);
    attr->Release();
    return true;
}

void MbAttributeContainer::RemoveAttributes(int type)
{
    // Splits the list in two, keeping the order of what stays. The shortened list is in place
    // before the first Release, so code run by a deletion does not find the removed attributes in
    // it.
    std::vector<MbAttribute*> keep;
    std::vector<MbAttribute*> gone;
    for (MbAttribute* a : m_attributes)
        (a->AttributeType() == type ? gone : keep).push_back(a);
    m_attributes.swap(keep);
    for (MbAttribute* a : gone)
        a->Release();
}

void MbAttributeContainer::RemoveAllAttributes()
{
    std::vector<MbAttribute*> gone;
    // Emptying the list by a swap first means that a deletion triggered below sees a container
    // without attributes.
    gone.swap(m_attributes);
    for (MbAttribute* a : gone)
        a->Release();
}

// Both ends of the type range are included and may come in either order: 9 and 3 select types 3 to
// 9. Results are appended to `out` without clearing it, and no references are added for the
// caller.
void MbAttributeContainer::GetAttributes(std::vector<MbAttribute*>& out, int type1, int type2) const
{
    const int lo = std::min(type1, type2), hi = std::max(type1, type2);
    for (MbAttribute* a : m_attributes) {
        const int t = a->AttributeType();
        if (t >= lo && t <= hi)
            out.push_back(a);
    }
}

void MbAttributeContainer::GetCommonAttributes(std::vector<MbAttribute*>& out, const std::wstring& name,
                                               int type) const
{
    for (MbAttribute* a : m_attributes) {
        if (a->AttributeType() != type)
            continue;
        // A matching type number is not enough: the cast drops attributes that carry no prompt.
        // The prompt must match exactly, and matches are appended to `out`.
        auto* common = dynamic_cast<MbCommonAttribute*>(a);
        if (common && common->GetPrompt() == name)
            out.push_back(a);
    }
}

// Finds the first attribute of the type, or null. The pointer is borrowed: the container keeps its
// reference and the caller receives none.
MbAttribute* MbAttributeContainer::GetSimpleAttribute(int type) const
{
    for (MbAttribute* a : m_attributes)
        if (a->AttributeType() == type)
            return a;
    return nullptr;
}

bool MbAttributeContainer::IsVisible() const
{
    auto* v = dynamic_cast<MbVisibilityAttribute*>(GetSimpleAttribute(at_Visible));
    // Without a visibility attribute the owner counts as visible.
    return v ? v->IsVisible() : true;
}

void MbAttributeContainer::SetVisible(bool visible)
{
    // Changes the held attribute in place and creates one only when there is none, so repeated
    // calls do not lengthen the list. SetColor and SetWidth work in the same way.
    if (auto* v = dynamic_cast<MbVisibilityAttribute*>(GetSimpleAttribute(at_Visible)))
        v->SetVisible(visible);
    else
        AddAttribute(new MbVisibilityAttribute(visible), false);
}

std::uint32_t MbAttributeContainer::GetColor() const
{
    auto* c = dynamic_cast<MbColorAttribute*>(GetSimpleAttribute(at_Color));
    // Without a colour attribute the default colour is reported, and nothing is added to the
    // container.
    return c ? c->GetColor() : defaultColor;
}

void MbAttributeContainer::SetColor(std::uint32_t rgb)
{
    if (auto* c = dynamic_cast<MbColorAttribute*>(GetSimpleAttribute(at_Color)))
        c->SetColor(rgb);
    else
        AddAttribute(new MbColorAttribute(rgb), false);
}

int MbAttributeContainer::GetWidth() const
{
    auto* w = dynamic_cast<MbWidthAttribute*>(GetSimpleAttribute(at_Width));
    // A width of 0 is also the answer when there is no width attribute, so the result alone does
    // not tell the two cases apart.
    return w ? w->GetWidth() : 0;
}

void MbAttributeContainer::SetWidth(int width)
{
    if (auto* w = dynamic_cast<MbWidthAttribute*>(GetSimpleAttribute(at_Width)))
        w->SetWidth(width);
    else
        AddAttribute(new MbWidthAttribute(width), false);
}

// Replaces the whole list with duplicates. They are made before the old attributes are released,
// and a kind whose Duplicate returns null is left out. The duplicates bypass AddAttribute, so
// nothing is merged and the source order is kept.
void MbAttributeContainer::AttributesAssign(const MbAttributeContainer& other)
{
    if (this == &other)
        return;
    std::vector<MbAttribute*> copies;
    copies.reserve(other.m_attributes.size());
    for (MbAttribute* a : other.m_attributes)
        if (MbAttribute* c = a->Duplicate())
            copies.push_back(c);
    RemoveAllAttributes();
    for (MbAttribute* c : copies) {
        // The first reference to the new duplicate; RemoveAllAttributes or another removal gives
        // it back later.
        c->AddRef();
        m_attributes.push_back(c);
    }
}

namespace {
// Owner notifications may add or remove attributes; work on a held snapshot.
template <class F>
void ForEachHeld(const std::vector<MbAttribute*>& attrs, F f)
{
    // The copy keeps the loop valid when a callback changes the container's list. Attributes added
    // meanwhile are not called in this round, while removed ones still are.
    std::vector<MbAttribute*> snapshot(attrs);
    // All references are taken before the first callback, because the callback of one attribute
    // may remove another that comes later; without them that later pointer could already be
    // deleted.
    for (MbAttribute* a : snapshot)
        a->AddRef();
    for (MbAttribute* a : snapshot)
        f(a);
    for (MbAttribute* a : snapshot)
        a->Release();
}
} // namespace

void MbAttributeContainer::AttributesConvert(MbAttributeContainer& other) const
{
    // The attributes notified are those of this container; `other` is handed to them so that they
    // can act on it. AttributesMerge and AttributesReplace pass their two containers in the same
    // roles.
    ForEachHeld(m_attributes, [&](MbAttribute* a) { a->OnConvertOwner(*this, other); });
}
void MbAttributeContainer::AttributesChange()
{
    ForEachHeld(m_attributes, [&](MbAttribute* a) { a->OnChangeOwner(*this); });
}
void MbAttributeContainer::AttributesTransform(const MbMatrix3D& matrix, MbRegTransform* reg)
{
    ForEachHeld(m_attributes, [&](MbAttribute* a) { a->OnTransformOwner(*this, matrix, reg); });
}
void MbAttributeContainer::AttributesMove(const MbVector3D& to, MbRegTransform* reg)
{
    ForEachHeld(m_attributes, [&](MbAttribute* a) { a->OnMoveOwner(*this, to, reg); });
}
void MbAttributeContainer::AttributesRotate(const MbAxis3D& axis, double angle, MbRegTransform* reg)
{
    ForEachHeld(m_attributes, [&](MbAttribute* a) { a->OnRotateOwner(*this, axis, angle, reg); });
}
void MbAttributeContainer::AttributesMerge(MbAttributeContainer& other) const
{
    ForEachHeld(m_attributes, [&](MbAttribute* a) { a->OnMergeOwner(*this, other); });
}
void MbAttributeContainer::AttributesReplace(MbAttributeContainer& other) const
{
    ForEachHeld(m_attributes, [&](MbAttribute* a) { a->OnReplaceOwner(*this, other); });
}

void MbAttributeContainer::Read(reader& in, MbAttributeContainer& container)
{
    // Gathered first and merged with sets, so that long lists stay linear.
    std::vector<MbAttribute*> read;
    const std::uint32_t count = in.ReadCount(1);
    // The loop also ends once the stream goes bad, so a damaged count does not keep it running.
    for (std::uint32_t i = 0; i < count && in.good(); ++i) {
        TapeBase* obj = in.ReadObject();
        // The stream state must be tested before the pointer: null from a good stream means a
        // skipped class, while after a failure reading has to stop.
        if (!in.good())
            break;
        if (!obj)
            continue; // a class this process does not know was skipped
        // An object of some other class in this place spoils the stream, and the container stays
        // untouched.
        auto* attr = dynamic_cast<MbAttribute*>(obj);
        if (!attr) {
            in.setBad();
            return;
        }
        read.push_back(attr);
    }
    // Up to here only the local list has been filled, so a failed read leaves the container as it
    // was.
    if (!in.good())
        return;
    // Pointers already in the container or already taken from this list. A failed insert below
    // marks a repeat, which keeps it to one entry and one reference.
    std::unordered_set<const MbAttribute*> present(container.m_attributes.begin(), container.m_attributes.end());
    std::unordered_map<int, MbAttribute*> simple;
    // If several attributes of one simple type are present, emplace keeps the first, the one that
    // AddAttribute would try first as well.
    for (MbAttribute* a : container.m_attributes)
        if (IsSimpleType(a->AttributeType()))
            simple.emplace(a->AttributeType(), a);
    for (MbAttribute* attr : read) {
        if (!present.insert(attr).second)
            continue;
        const int type = attr->AttributeType();
        if (IsSimpleType(type)) {
            auto it = simple.find(type);
            // The same merging as in AddAttribute, but with a map lookup in place of a search.
            // Reading widths 1 and 3 into an empty container adds the first object and then copies
            // 3 into it, leaving one width of 3.
            if (it != simple.end() && it->second->Init(*attr))
                continue; // the reader still holds it
            // Recorded so that a later attribute of this type in the same list merges into this
            // one.
            simple[type] = attr;
        }
        attr->AddRef();
        container.m_attributes.push_back(attr);
    }
}

void MbAttributeContainer::Write(writer& out, const MbAttributeContainer& container)
{
    // The count comes first as a 32-bit value, then the objects in list order; Read depends on
    // this layout.
    out << static_cast<std::uint32_t>(container.m_attributes.size());
    for (const MbAttribute* a : container.m_attributes)
        out.WriteObject(a);
}

// ---------------------------------------------------------------------------------------------
// Kinds

void MbSimpleAttribute::OnCopyOwner(const MbAttributeContainer&, MbAttributeContainer& copy, MbRegDuplicate* reg)
{
    // The duplicate starts without a holder and the container takes the reference. Passing false
    // skips the search for an equal attribute, but a simple type still merges into one the copy
    // already has.
    copy.AddAttribute(Duplicate(reg), false);
}
void MbCommonAttribute::OnCopyOwner(const MbAttributeContainer&, MbAttributeContainer& copy, MbRegDuplicate* reg)
{
    copy.AddAttribute(Duplicate(reg), false);
}
void MbProductInfo::OnCopyOwner(const MbAttributeContainer&, MbAttributeContainer& copy, MbRegDuplicate* reg)
{
    copy.AddAttribute(Duplicate(reg), false);
}

namespace {
// Null when the attribute is not of kind T. The IsSame and Init methods below build on this: a
// foreign kind is never the same and cannot be taken over.
template <class T>
const T* Same(const MbAttribute& a)
{
    return dynamic_cast<const T*>(&a);
}
} // namespace

bool MbColorAttribute::IsSame(const MbAttribute& other, double) const
{
    auto* o = Same<MbColorAttribute>(other);
    return o && o->m_color == m_color;
}
// The result tells the container whether the value was taken over. On false this attribute is
// unchanged, and the container has to keep the other one separately.
bool MbColorAttribute::Init(const MbAttribute& other)
{
    auto* o = Same<MbColorAttribute>(other);
    if (o)
        m_color = o->m_color;
    return o != nullptr;
}
void MbColorAttribute::Read(reader& in, MbColorAttribute* a)
{
    MbAttribute::Read(in, a);
    in >> a->m_color;
}
void MbColorAttribute::Write(writer& out, const MbColorAttribute* a)
{
    MbAttribute::Write(out, a);
    out << a->m_color;
}

bool MbWidthAttribute::IsSame(const MbAttribute& other, double) const
{
    auto* o = Same<MbWidthAttribute>(other);
    return o && o->m_width == m_width;
}
bool MbWidthAttribute::Init(const MbAttribute& other)
{
    auto* o = Same<MbWidthAttribute>(other);
    if (o)
        m_width = o->m_width;
    return o != nullptr;
}
void MbWidthAttribute::Read(reader& in, MbWidthAttribute* a)
{
    MbAttribute::Read(in, a);
    // Goes through a fixed 32-bit integer, as Write does, so that the stored size does not depend
    // on the platform's int.
    std::int32_t w = 0;
    in >> w;
    a->m_width = w;
}
void MbWidthAttribute::Write(writer& out, const MbWidthAttribute* a)
{
    MbAttribute::Write(out, a);
    out << static_cast<std::int32_t>(a->m_width);
}

// Every one of the values must agree within the accuracy. With 0.01, values of 0.5 and 0.505 pass,
// while a single pair of 0.5 and 0.52 makes the attributes differ.
bool MbVisualAttribute::IsSame(const MbAttribute& other, double accuracy) const
{
    auto* o = Same<MbVisualAttribute>(other);
    if (!o)
        return false;
    for (std::size_t i = 0; i < m_values.size(); ++i)
        if (std::fabs(double(m_values[i]) - double(o->m_values[i])) > accuracy)
            return false;
    return true;
}
bool MbVisualAttribute::Init(const MbAttribute& other)
{
    auto* o = Same<MbVisualAttribute>(other);
    if (o)
        m_values = o->m_values;
    return o != nullptr;
}
void MbVisualAttribute::Get(float& ambient, float& diffuse, float& specular, float& shininess, float& opacity,
                            float& emission) const
{
    // The positions in the array carry the meaning, so this order has to match Set and the order
    // in the stream.
    ambient = m_values[0];
    diffuse = m_values[1];
    specular = m_values[2];
    shininess = m_values[3];
    opacity = m_values[4];
    emission = m_values[5];
}
void MbVisualAttribute::Set(float ambient, float diffuse, float specular, float shininess, float opacity,
                            float emission)
{
    m_values = {ambient, diffuse, specular, shininess, opacity, emission};
}
void MbVisualAttribute::Read(reader& in, MbVisualAttribute* a)
{
    MbAttribute::Read(in, a);
    // No count is stored, so the array size is part of the format: changing it would shift
    // everything read afterwards.
    for (float& v : a->m_values)
        in >> v;
}
void MbVisualAttribute::Write(writer& out, const MbVisualAttribute* a)
{
    MbAttribute::Write(out, a);
    for (float v : a->m_values)
        out << v;
}

bool MbVisibilityAttribute::IsSame(const MbAttribute& other, double) const
{
    auto* o = Same<MbVisibilityAttribute>(other);
    return o && o->m_visible == m_visible;
}
bool MbVisibilityAttribute::Init(const MbAttribute& other)
{
    auto* o = Same<MbVisibilityAttribute>(other);
    if (o)
        m_visible = o->m_visible;
    return o != nullptr;
}
void MbVisibilityAttribute::Read(reader& in, MbVisibilityAttribute* a)
{
    MbAttribute::Read(in, a);
    in >> a->m_visible;
}
void MbVisibilityAttribute::Write(writer& out, const MbVisibilityAttribute* a)
{
    MbAttribute::Write(out, a);
    out << a->m_visible;
}

bool MbDensityAttribute::IsSame(const MbAttribute& other, double accuracy) const
{
    auto* o = Same<MbDensityAttribute>(other);
    // The tolerance is absolute and not relative to the size of the density.
    return o && std::fabs(o->m_value - m_value) <= accuracy;
}
bool MbDensityAttribute::Init(const MbAttribute& other)
{
    auto* o = Same<MbDensityAttribute>(other);
    if (o)
        m_value = o->m_value;
    return o != nullptr;
}
void MbDensityAttribute::Read(reader& in, MbDensityAttribute* a)
{
    MbAttribute::Read(in, a);
    in >> a->m_value;
}
void MbDensityAttribute::Write(writer& out, const MbDensityAttribute* a)
{
    MbAttribute::Write(out, a);
    out << a->m_value;
}

void MbCommonAttribute::Read(reader& in, MbCommonAttribute* a)
{
    MbAttribute::Read(in, a);
    // These shared fields come before the value of a derived kind, whose Read and Write call this
    // pair first. The prompt must precede the flag in both.
    a->m_prompt = in.__readWcharT();
    in >> a->m_changeable;
}
void MbCommonAttribute::Write(writer& out, const MbCommonAttribute* a)
{
    MbAttribute::Write(out, a);
    out.__writeWcharT(a->m_prompt);
    out << a->m_changeable;
}

// The shared part must match through SameBase as well, so equal numbers alone do not make two
// attributes the same.
bool MbDoubleAttribute::IsSame(const MbAttribute& other, double accuracy) const
{
    auto* o = Same<MbDoubleAttribute>(other);
    return o && SameBase(*o) && std::fabs(o->m_value - m_value) <= accuracy;
}
// Takes over the value only; the prompt and the changeable flag stay. After a successful Init,
// IsSame may therefore still be false.
bool MbDoubleAttribute::Init(const MbAttribute& other)
{
    auto* o = Same<MbDoubleAttribute>(other);
    if (o)
        m_value = o->m_value;
    return o != nullptr;
}
void MbDoubleAttribute::Read(reader& in, MbDoubleAttribute* a)
{
    MbCommonAttribute::Read(in, a);
    in >> a->m_value;
}
void MbDoubleAttribute::Write(writer& out, const MbDoubleAttribute* a)
{
    MbCommonAttribute::Write(out, a);
    out << a->m_value;
}

bool MbStringAttribute::IsSame(const MbAttribute& other, double) const
{
    auto* o = Same<MbStringAttribute>(other);
    return o && SameBase(*o) && o->m_value == m_value;
}
// As with the double attribute, only the value is copied and the prompt stays.
bool MbStringAttribute::Init(const MbAttribute& other)
{
    auto* o = Same<MbStringAttribute>(other);
    if (o)
        m_value = o->m_value;
    return o != nullptr;
}
void MbStringAttribute::Read(reader& in, MbStringAttribute* a)
{
    MbCommonAttribute::Read(in, a);
    a->m_value = in.__readWcharT();
}
void MbStringAttribute::Write(writer& out, const MbStringAttribute* a)
{
    MbCommonAttribute::Write(out, a);
    out.__writeWcharT(a->m_value);
}

// All three strings must match exactly; the accuracy argument has no effect.
bool MbProductInfo::IsSame(const MbAttribute& other, double) const
{
    auto* o = Same<MbProductInfo>(other);
    return o && o->m_id == m_id && o->m_name == m_name && o->m_description == m_description;
}
bool MbProductInfo::Init(const MbAttribute& other)
{
    auto* o = Same<MbProductInfo>(other);
    if (o)
        SetData(o->m_id, o->m_name, o->m_description);
    return o != nullptr;
}
void MbProductInfo::GetData(std::wstring& id, std::wstring& name, std::wstring& description) const
{
    id = m_id;
    name = m_name;
    description = m_description;
}
void MbProductInfo::SetData(const std::wstring& id, const std::wstring& name, const std::wstring& description)
{
    m_id = id;
    m_name = name;
    m_description = description;
}
void MbProductInfo::Read(reader& in, MbProductInfo* a)
{
    MbAttribute::Read(in, a);
    // The three strings look alike in the stream, so swapping two of them in Read or Write alone
    // would exchange their contents without an error.
    a->m_id = in.__readWcharT();
    a->m_name = in.__readWcharT();
    a->m_description = in.__readWcharT();
}
void MbProductInfo::Write(writer& out, const MbProductInfo* a)
{
    MbAttribute::Write(out, a);
    out.__writeWcharT(a->m_id);
    out.__writeWcharT(a->m_name);
    out.__writeWcharT(a->m_description);
}

// Makes the kinds known to the stream under their classes. MbCommonAttribute has no entry: its
// fields travel inside the records of the kinds that call its Read and Write.
ZYN_REGISTER_STREAM_CLASS(MbColorAttribute);
ZYN_REGISTER_STREAM_CLASS(MbWidthAttribute);
ZYN_REGISTER_STREAM_CLASS(MbVisualAttribute);
ZYN_REGISTER_STREAM_CLASS(MbVisibilityAttribute);
ZYN_REGISTER_STREAM_CLASS(MbDensityAttribute);
ZYN_REGISTER_STREAM_CLASS(MbDoubleAttribute);
ZYN_REGISTER_STREAM_CLASS(MbStringAttribute);
ZYN_REGISTER_STREAM_CLASS(MbProductInfo);
