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
int MbAttribute::GetPropertyName() const { return 0; }
int MbAttribute::RefType() const { return 0; }
int MbAttribute::ImplicationType() const { return 0; }
void MbAttribute::GetProperties(MbProperties&) const {}
void MbAttribute::SetProperties(const MbProperties&) {}

// The base has no fields of its own.
void MbAttribute::Read(reader&, MbAttribute*) {}
void MbAttribute::Write(writer&, const MbAttribute*) {}

// ---------------------------------------------------------------------------------------------
// MbAttributeContainer

namespace {

bool IsSimpleType(int type)
{
    return type == at_Color || type == at_Width || type == at_Visual || type == at_Visible || type == at_Density;
}

// Deletes an attribute nobody holds; leaves one that somebody holds.
void DropUnheld(MbAttribute* attr)
{
    attr->AddRef();
    attr->Release();
}

} // namespace

MbAttributeContainer::MbAttributeContainer(const MbAttributeContainer& other, MbRegDuplicate* reg)
{
    for (MbAttribute* a : other.attributes_) a->OnCopyOwner(other, *this, reg);
}

MbAttributeContainer& MbAttributeContainer::operator=(const MbAttributeContainer& other)
{
    if (this != &other) AttributesAssign(other);
    return *this;
}

MbAttributeContainer::~MbAttributeContainer() { RemoveAllAttributes(); }

MbAttribute* MbAttributeContainer::AddAttribute(MbAttribute* attr, bool checkSame)
{
    if (!attr) return nullptr;
    if (std::find(attributes_.begin(), attributes_.end(), attr) != attributes_.end()) return attr;
    const int type = attr->AttributeType();
    if (checkSame) {
        for (MbAttribute* held : attributes_) {
            if (held->AttributeType() == type && held->IsSame(*attr, Math::lengthMin)) {
                DropUnheld(attr);
                return held;
            }
        }
    }
    if (IsSimpleType(type)) {
        for (MbAttribute* held : attributes_) {
            if (held->AttributeType() == type && held->Init(*attr)) {
                DropUnheld(attr);
                return held;
            }
        }
    }
    attr->AddRef();
    attributes_.push_back(attr);
    return attr;
}

bool MbAttributeContainer::RemoveAttribute(MbAttribute* attr)
{
    auto it = std::find(attributes_.begin(), attributes_.end(), attr);
    if (!attr || it == attributes_.end()) return false;
    attributes_.erase(it);
    attr->Release();
    return true;
}

void MbAttributeContainer::RemoveAttributes(int type)
{
    std::vector<MbAttribute*> keep;
    std::vector<MbAttribute*> gone;
    for (MbAttribute* a : attributes_) (a->AttributeType() == type ? gone : keep).push_back(a);
    attributes_.swap(keep);
    for (MbAttribute* a : gone) a->Release();
}

void MbAttributeContainer::RemoveAllAttributes()
{
    std::vector<MbAttribute*> gone;
    gone.swap(attributes_);
    for (MbAttribute* a : gone) a->Release();
}

void MbAttributeContainer::GetAttributes(std::vector<MbAttribute*>& out, int type1, int type2) const
{
    const int lo = std::min(type1, type2), hi = std::max(type1, type2);
    for (MbAttribute* a : attributes_) {
        const int t = a->AttributeType();
        if (t >= lo && t <= hi) out.push_back(a);
    }
}

void MbAttributeContainer::GetCommonAttributes(std::vector<MbAttribute*>& out, const std::wstring& name, int type) const
{
    for (MbAttribute* a : attributes_) {
        if (a->AttributeType() != type) continue;
        auto* common = dynamic_cast<MbCommonAttribute*>(a);
        if (common && common->GetPrompt() == name) out.push_back(a);
    }
}

MbAttribute* MbAttributeContainer::GetSimpleAttribute(int type) const
{
    for (MbAttribute* a : attributes_)
        if (a->AttributeType() == type) return a;
    return nullptr;
}

bool MbAttributeContainer::IsVisible() const
{
    auto* v = dynamic_cast<MbVisibilityAttribute*>(GetSimpleAttribute(at_Visible));
    return v ? v->IsVisible() : true;
}

void MbAttributeContainer::SetVisible(bool visible)
{
    if (auto* v = dynamic_cast<MbVisibilityAttribute*>(GetSimpleAttribute(at_Visible))) v->SetVisible(visible);
    else AddAttribute(new MbVisibilityAttribute(visible), false);
}

std::uint32_t MbAttributeContainer::GetColor() const
{
    auto* c = dynamic_cast<MbColorAttribute*>(GetSimpleAttribute(at_Color));
    return c ? c->GetColor() : defaultColor;
}

void MbAttributeContainer::SetColor(std::uint32_t rgb)
{
    if (auto* c = dynamic_cast<MbColorAttribute*>(GetSimpleAttribute(at_Color))) c->SetColor(rgb);
    else AddAttribute(new MbColorAttribute(rgb), false);
}

int MbAttributeContainer::GetWidth() const
{
    auto* w = dynamic_cast<MbWidthAttribute*>(GetSimpleAttribute(at_Width));
    return w ? w->GetWidth() : 0;
}

void MbAttributeContainer::SetWidth(int width)
{
    if (auto* w = dynamic_cast<MbWidthAttribute*>(GetSimpleAttribute(at_Width))) w->SetWidth(width);
    else AddAttribute(new MbWidthAttribute(width), false);
}

void MbAttributeContainer::AttributesAssign(const MbAttributeContainer& other)
{
    if (this == &other) return;
    std::vector<MbAttribute*> copies;
    copies.reserve(other.attributes_.size());
    for (MbAttribute* a : other.attributes_)
        if (MbAttribute* c = a->Duplicate()) copies.push_back(c);
    RemoveAllAttributes();
    for (MbAttribute* c : copies) {
        c->AddRef();
        attributes_.push_back(c);
    }
}

namespace {
// Owner notifications may add or remove attributes; work on a held snapshot.
template <class F>
void ForEachHeld(const std::vector<MbAttribute*>& attrs, F f)
{
    std::vector<MbAttribute*> snapshot(attrs);
    for (MbAttribute* a : snapshot) a->AddRef();
    for (MbAttribute* a : snapshot) f(a);
    for (MbAttribute* a : snapshot) a->Release();
}
} // namespace

void MbAttributeContainer::AttributesConvert(MbAttributeContainer& other) const
{
    ForEachHeld(attributes_, [&](MbAttribute* a) { a->OnConvertOwner(*this, other); });
}
void MbAttributeContainer::AttributesChange()
{
    ForEachHeld(attributes_, [&](MbAttribute* a) { a->OnChangeOwner(*this); });
}
void MbAttributeContainer::AttributesTransform(const MbMatrix3D& matrix, MbRegTransform* reg)
{
    ForEachHeld(attributes_, [&](MbAttribute* a) { a->OnTransformOwner(*this, matrix, reg); });
}
void MbAttributeContainer::AttributesMove(const MbVector3D& to, MbRegTransform* reg)
{
    ForEachHeld(attributes_, [&](MbAttribute* a) { a->OnMoveOwner(*this, to, reg); });
}
void MbAttributeContainer::AttributesRotate(const MbAxis3D& axis, double angle, MbRegTransform* reg)
{
    ForEachHeld(attributes_, [&](MbAttribute* a) { a->OnRotateOwner(*this, axis, angle, reg); });
}
void MbAttributeContainer::AttributesMerge(MbAttributeContainer& other) const
{
    ForEachHeld(attributes_, [&](MbAttribute* a) { a->OnMergeOwner(*this, other); });
}
void MbAttributeContainer::AttributesReplace(MbAttributeContainer& other) const
{
    ForEachHeld(attributes_, [&](MbAttribute* a) { a->OnReplaceOwner(*this, other); });
}

void MbAttributeContainer::Read(reader& in, MbAttributeContainer& container)
{
    // Gathered first and merged with sets, so that long lists stay linear.
    std::vector<MbAttribute*> read;
    const std::uint32_t count = in.ReadCount(1);
    for (std::uint32_t i = 0; i < count && in.good(); ++i) {
        TapeBase* obj = in.ReadObject();
        if (!in.good()) break;
        if (!obj) continue;   // a class this process does not know was skipped
        auto* attr = dynamic_cast<MbAttribute*>(obj);
        if (!attr) {
            in.setBad();
            return;
        }
        read.push_back(attr);
    }
    if (!in.good()) return;
    std::unordered_set<const MbAttribute*> present(container.attributes_.begin(), container.attributes_.end());
    std::unordered_map<int, MbAttribute*> simple;
    for (MbAttribute* a : container.attributes_)
        if (IsSimpleType(a->AttributeType())) simple.emplace(a->AttributeType(), a);
    for (MbAttribute* attr : read) {
        if (!present.insert(attr).second) continue;
        const int type = attr->AttributeType();
        if (IsSimpleType(type)) {
            auto it = simple.find(type);
            if (it != simple.end() && it->second->Init(*attr)) continue;   // the reader still holds it
            simple[type] = attr;
        }
        attr->AddRef();
        container.attributes_.push_back(attr);
    }
}

void MbAttributeContainer::Write(writer& out, const MbAttributeContainer& container)
{
    out << static_cast<std::uint32_t>(container.attributes_.size());
    for (const MbAttribute* a : container.attributes_) out.WriteObject(a);
}

// ---------------------------------------------------------------------------------------------
// Kinds

void MbSimpleAttribute::OnCopyOwner(const MbAttributeContainer&, MbAttributeContainer& copy, MbRegDuplicate* reg)
{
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
template <class T>
const T* Same(const MbAttribute& a)
{
    return dynamic_cast<const T*>(&a);
}
} // namespace

bool MbColorAttribute::IsSame(const MbAttribute& other, double) const
{
    auto* o = Same<MbColorAttribute>(other);
    return o && o->color_ == color_;
}
bool MbColorAttribute::Init(const MbAttribute& other)
{
    auto* o = Same<MbColorAttribute>(other);
    if (o) color_ = o->color_;
    return o != nullptr;
}
void MbColorAttribute::Read(reader& in, MbColorAttribute* a)
{
    MbAttribute::Read(in, a);
    in >> a->color_;
}
void MbColorAttribute::Write(writer& out, const MbColorAttribute* a)
{
    MbAttribute::Write(out, a);
    out << a->color_;
}

bool MbWidthAttribute::IsSame(const MbAttribute& other, double) const
{
    auto* o = Same<MbWidthAttribute>(other);
    return o && o->width_ == width_;
}
bool MbWidthAttribute::Init(const MbAttribute& other)
{
    auto* o = Same<MbWidthAttribute>(other);
    if (o) width_ = o->width_;
    return o != nullptr;
}
void MbWidthAttribute::Read(reader& in, MbWidthAttribute* a)
{
    MbAttribute::Read(in, a);
    std::int32_t w = 0;
    in >> w;
    a->width_ = w;
}
void MbWidthAttribute::Write(writer& out, const MbWidthAttribute* a)
{
    MbAttribute::Write(out, a);
    out << static_cast<std::int32_t>(a->width_);
}

bool MbVisualAttribute::IsSame(const MbAttribute& other, double accuracy) const
{
    auto* o = Same<MbVisualAttribute>(other);
    if (!o) return false;
    for (std::size_t i = 0; i < values_.size(); ++i)
        if (std::fabs(double(values_[i]) - double(o->values_[i])) > accuracy) return false;
    return true;
}
bool MbVisualAttribute::Init(const MbAttribute& other)
{
    auto* o = Same<MbVisualAttribute>(other);
    if (o) values_ = o->values_;
    return o != nullptr;
}
void MbVisualAttribute::Get(float& ambient, float& diffuse, float& specular, float& shininess, float& opacity,
                            float& emission) const
{
    ambient = values_[0];
    diffuse = values_[1];
    specular = values_[2];
    shininess = values_[3];
    opacity = values_[4];
    emission = values_[5];
}
void MbVisualAttribute::Set(float ambient, float diffuse, float specular, float shininess, float opacity,
                            float emission)
{
    values_ = {ambient, diffuse, specular, shininess, opacity, emission};
}
void MbVisualAttribute::Read(reader& in, MbVisualAttribute* a)
{
    MbAttribute::Read(in, a);
    for (float& v : a->values_) in >> v;
}
void MbVisualAttribute::Write(writer& out, const MbVisualAttribute* a)
{
    MbAttribute::Write(out, a);
    for (float v : a->values_) out << v;
}

bool MbVisibilityAttribute::IsSame(const MbAttribute& other, double) const
{
    auto* o = Same<MbVisibilityAttribute>(other);
    return o && o->visible_ == visible_;
}
bool MbVisibilityAttribute::Init(const MbAttribute& other)
{
    auto* o = Same<MbVisibilityAttribute>(other);
    if (o) visible_ = o->visible_;
    return o != nullptr;
}
void MbVisibilityAttribute::Read(reader& in, MbVisibilityAttribute* a)
{
    MbAttribute::Read(in, a);
    in >> a->visible_;
}
void MbVisibilityAttribute::Write(writer& out, const MbVisibilityAttribute* a)
{
    MbAttribute::Write(out, a);
    out << a->visible_;
}

bool MbDensityAttribute::IsSame(const MbAttribute& other, double accuracy) const
{
    auto* o = Same<MbDensityAttribute>(other);
    return o && std::fabs(o->value_ - value_) <= accuracy;
}
bool MbDensityAttribute::Init(const MbAttribute& other)
{
    auto* o = Same<MbDensityAttribute>(other);
    if (o) value_ = o->value_;
    return o != nullptr;
}
void MbDensityAttribute::Read(reader& in, MbDensityAttribute* a)
{
    MbAttribute::Read(in, a);
    in >> a->value_;
}
void MbDensityAttribute::Write(writer& out, const MbDensityAttribute* a)
{
    MbAttribute::Write(out, a);
    out << a->value_;
}

void MbCommonAttribute::Read(reader& in, MbCommonAttribute* a)
{
    MbAttribute::Read(in, a);
    a->prompt_ = in.__readWcharT();
    in >> a->changeable_;
}
void MbCommonAttribute::Write(writer& out, const MbCommonAttribute* a)
{
    MbAttribute::Write(out, a);
    out.__writeWcharT(a->prompt_);
    out << a->changeable_;
}

bool MbDoubleAttribute::IsSame(const MbAttribute& other, double accuracy) const
{
    auto* o = Same<MbDoubleAttribute>(other);
    return o && SameBase(*o) && std::fabs(o->value_ - value_) <= accuracy;
}
bool MbDoubleAttribute::Init(const MbAttribute& other)
{
    auto* o = Same<MbDoubleAttribute>(other);
    if (o) value_ = o->value_;
    return o != nullptr;
}
void MbDoubleAttribute::Read(reader& in, MbDoubleAttribute* a)
{
    MbCommonAttribute::Read(in, a);
    in >> a->value_;
}
void MbDoubleAttribute::Write(writer& out, const MbDoubleAttribute* a)
{
    MbCommonAttribute::Write(out, a);
    out << a->value_;
}

bool MbStringAttribute::IsSame(const MbAttribute& other, double) const
{
    auto* o = Same<MbStringAttribute>(other);
    return o && SameBase(*o) && o->value_ == value_;
}
bool MbStringAttribute::Init(const MbAttribute& other)
{
    auto* o = Same<MbStringAttribute>(other);
    if (o) value_ = o->value_;
    return o != nullptr;
}
void MbStringAttribute::Read(reader& in, MbStringAttribute* a)
{
    MbCommonAttribute::Read(in, a);
    a->value_ = in.__readWcharT();
}
void MbStringAttribute::Write(writer& out, const MbStringAttribute* a)
{
    MbCommonAttribute::Write(out, a);
    out.__writeWcharT(a->value_);
}

bool MbProductInfo::IsSame(const MbAttribute& other, double) const
{
    auto* o = Same<MbProductInfo>(other);
    return o && o->id_ == id_ && o->name_ == name_ && o->description_ == description_;
}
bool MbProductInfo::Init(const MbAttribute& other)
{
    auto* o = Same<MbProductInfo>(other);
    if (o) SetData(o->id_, o->name_, o->description_);
    return o != nullptr;
}
void MbProductInfo::GetData(std::wstring& id, std::wstring& name, std::wstring& description) const
{
    id = id_;
    name = name_;
    description = description_;
}
void MbProductInfo::SetData(const std::wstring& id, const std::wstring& name, const std::wstring& description)
{
    id_ = id;
    name_ = name;
    description_ = description;
}
void MbProductInfo::Read(reader& in, MbProductInfo* a)
{
    MbAttribute::Read(in, a);
    a->id_ = in.__readWcharT();
    a->name_ = in.__readWcharT();
    a->description_ = in.__readWcharT();
}
void MbProductInfo::Write(writer& out, const MbProductInfo* a)
{
    MbAttribute::Write(out, a);
    out.__writeWcharT(a->id_);
    out.__writeWcharT(a->name_);
    out.__writeWcharT(a->description_);
}

ZYN_REGISTER_STREAM_CLASS(MbColorAttribute);
ZYN_REGISTER_STREAM_CLASS(MbWidthAttribute);
ZYN_REGISTER_STREAM_CLASS(MbVisualAttribute);
ZYN_REGISTER_STREAM_CLASS(MbVisibilityAttribute);
ZYN_REGISTER_STREAM_CLASS(MbDensityAttribute);
ZYN_REGISTER_STREAM_CLASS(MbDoubleAttribute);
ZYN_REGISTER_STREAM_CLASS(MbStringAttribute);
ZYN_REGISTER_STREAM_CLASS(MbProductInfo);
