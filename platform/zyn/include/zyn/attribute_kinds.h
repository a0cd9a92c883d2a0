// The kernel's own attribute kinds.
#pragma once

#include "zyn/attributes.h"

#include <array>
#include <string>

// One value per owner; copied with the owner and kept when it is moved or transformed.
class ZYN_API MbSimpleAttribute : public MbAttribute
{
public:
    MbSimpleAttribute() = default;
    // Stream constructor: it passes the tag down to the base and sets no value, so in the kinds
    // below each member starts from its own default initialiser.
    explicit MbSimpleAttribute(TapeInit) : MbAttribute(tapeInit) {}
    // Despite its name, at_CommonAttribute (100) is the family of these simple kinds.
    // MbCommonAttribute below answers at_UserAttribute (200), so a family test must not be chosen
    // by class name.
    MbeAttributeType AttributeFamily() const override { return at_CommonAttribute; }
    // The base version does nothing, and a container copy receives only what attributes pass on
    // through this call. Without the override, a copied owner would lose its colour, width and the
    // other simple values.
    void OnCopyOwner(const MbAttributeContainer& owner, MbAttributeContainer& copy,
                     MbRegDuplicate* reg = nullptr) override;
};

// 103: colour, red + 256·green + 65536·blue.
class ZYN_API MbColorAttribute : public MbSimpleAttribute
{
public:
    // Red sits in the lowest byte, so a hex literal reads blue, green, red: red 255, green 128,
    // blue 0 is 255 + 256·128 = 33023, or 0x0080FF.
    explicit MbColorAttribute(std::uint32_t rgb = 0) : m_color(rgb) {}
    explicit MbColorAttribute(TapeInit) : MbSimpleAttribute(tapeInit) {}
    MbeAttributeType AttributeType() const override { return at_Color; }
    // The value is the whole state, so the copy is rebuilt from it and the registry is ignored.
    // The new object belongs to the caller.
    MbAttribute* Duplicate(MbRegDuplicate* = nullptr) const override { return new MbColorAttribute(m_color); }
    bool IsSame(const MbAttribute& other, double accuracy) const override;
    bool Init(const MbAttribute& other) override;
    std::uint32_t GetColor() const { return m_color; }
    // Stores the value only; the owner notifications such as OnChangeOwner are not raised from
    // here.
    void SetColor(std::uint32_t rgb) { m_color = rgb; }
    static void Read(reader& in, MbColorAttribute* attr);
    static void Write(writer& out, const MbColorAttribute* attr);

private:
    // Black, which differs from an owner without a colour attribute: there the container answers
    // its grey defaultColor.
    std::uint32_t m_color = 0;
};

// 104: line width (integer; 0 means 1).
class ZYN_API MbWidthAttribute : public MbSimpleAttribute
{
public:
    explicit MbWidthAttribute(int width = 0) : m_width(width) {}
    explicit MbWidthAttribute(TapeInit) : MbSimpleAttribute(tapeInit) {}
    MbeAttributeType AttributeType() const override { return at_Width; }
    MbAttribute* Duplicate(MbRegDuplicate* = nullptr) const override { return new MbWidthAttribute(m_width); }
    bool IsSame(const MbAttribute& other, double accuracy) const override;
    bool Init(const MbAttribute& other) override;
    // Answers the stored number as it is, so a caller that draws must turn 0 into 1 itself. The
    // container also answers 0 when there is no width attribute, so its result does not tell the
    // two cases apart.
    int GetWidth() const { return m_width; }
    void SetWidth(int width) { m_width = width; }
    static void Read(reader& in, MbWidthAttribute* attr);
    static void Write(writer& out, const MbWidthAttribute* attr);

private:
    int m_width = 0;
};

// 106: visual properties: ambient, diffuse, specular, shininess, opacity, emission.
class ZYN_API MbVisualAttribute : public MbSimpleAttribute
{
public:
    MbVisualAttribute() = default;
    // The arguments go into the array in the order the getters index it, without clamping or range
    // checks.
    MbVisualAttribute(float ambient, float diffuse, float specular, float shininess, float opacity, float emission)
        : m_values{ambient, diffuse, specular, shininess, opacity, emission}
    {
    }
    explicit MbVisualAttribute(TapeInit) : MbSimpleAttribute(tapeInit) {}
    MbeAttributeType AttributeType() const override { return at_Visual; }
    // Copies the object whole, so all six values come along without being listed here.
    MbAttribute* Duplicate(MbRegDuplicate* = nullptr) const override { return new MbVisualAttribute(*this); }
    bool IsSame(const MbAttribute& other, double accuracy) const override;
    bool Init(const MbAttribute& other) override;
    float GetAmbient() const { return m_values[0]; }
    float GetDiffuse() const { return m_values[1]; }
    float GetSpecularity() const { return m_values[2]; }
    float GetShininess() const { return m_values[3]; }
    float GetOpacity() const { return m_values[4]; }
    float GetEmission() const { return m_values[5]; }
    void Get(float& ambient, float& diffuse, float& specular, float& shininess, float& opacity,
             float& emission) const;
    void Set(float ambient, float diffuse, float specular, float shininess, float opacity, float emission);
    static void Read(reader& in, MbVisualAttribute* attr);
    static void Write(writer& out, const MbVisualAttribute* attr);

private:
    // The position is the meaning: 0 ambient, 1 diffuse, 2 specular, 3 shininess, 4 opacity, 5
    // emission. The constructor and the getters rely on this order, so a reordering must change
    // them together. An attribute made without values starts from these numbers, fully opaque and
    // with no emission.
    std::array<float, 6> m_values{0.3f, 0.7f, 0.5f, 50.0f, 1.0f, 0.0f};
};

// 108: visibility.
class ZYN_API MbVisibilityAttribute : public MbSimpleAttribute
{
public:
    // The default agrees with the container, which treats an owner without this attribute as
    // visible. Adding a default-made one therefore changes nothing in what is shown.
    explicit MbVisibilityAttribute(bool visible = true) : m_visible(visible) {}
    explicit MbVisibilityAttribute(TapeInit) : MbSimpleAttribute(tapeInit) {}
    MbeAttributeType AttributeType() const override { return at_Visible; }
    MbAttribute* Duplicate(MbRegDuplicate* = nullptr) const override
    {
        return new MbVisibilityAttribute(m_visible);
    }
    bool IsSame(const MbAttribute& other, double accuracy) const override;
    bool Init(const MbAttribute& other) override;
    bool IsVisible() const { return m_visible; }
    void SetVisible(bool visible) { m_visible = visible; }
    static void Read(reader& in, MbVisibilityAttribute* attr);
    static void Write(writer& out, const MbVisibilityAttribute* attr);

private:
    bool m_visible = true;
};

// 111: density of a solid's material.
class ZYN_API MbDensityAttribute : public MbSimpleAttribute
{
public:
    // The density is stored unchecked; 0.0 is also what an attribute made without a value holds.
    explicit MbDensityAttribute(double density = 0.0) : m_value(density) {}
    explicit MbDensityAttribute(TapeInit) : MbSimpleAttribute(tapeInit) {}
    MbeAttributeType AttributeType() const override { return at_Density; }
    MbAttribute* Duplicate(MbRegDuplicate* = nullptr) const override { return new MbDensityAttribute(m_value); }
    bool IsSame(const MbAttribute& other, double accuracy) const override;
    bool Init(const MbAttribute& other) override;
    double GetValue() const { return m_value; }
    void SetValue(double density) { m_value = density; }
    static void Read(reader& in, MbDensityAttribute* attr);
    static void Write(writer& out, const MbDensityAttribute* attr);

private:
    double m_value = 0.0;
};

// Named attribute: a prompt (its name) and whether a user may change it.
class ZYN_API MbCommonAttribute : public MbAttribute
{
public:
    // The prompt is taken by value and moved into the member, so a temporary string is not copied
    // a second time.
    MbCommonAttribute(std::wstring prompt, bool changeable) : m_prompt(std::move(prompt)), m_changeable(changeable)
    {
    }
    explicit MbCommonAttribute(TapeInit) : MbAttribute(tapeInit) {}
    MbeAttributeType AttributeFamily() const override { return at_UserAttribute; }
    // This class does not derive from MbSimpleAttribute, so it needs its own override to be
    // carried to a copied owner. The double and string kinds inherit it.
    void OnCopyOwner(const MbAttributeContainer& owner, MbAttributeContainer& copy,
                     MbRegDuplicate* reg = nullptr) override;
    // The reference points into the attribute: take a copy if the text must outlive the attribute
    // or a later SetPrompt.
    const std::wstring& GetPrompt() const { return m_prompt; }
    void SetPrompt(const std::wstring& prompt) { m_prompt = prompt; }
    bool IsChangeable() const { return m_changeable; }
    // The flag is only recorded. SetPrompt here and SetValue in the derived kinds store their
    // argument whatever it says, so code that edits on behalf of a user has to ask IsChangeable
    // first.
    void SetChangeable(bool changeable) { m_changeable = changeable; }
    static void Read(reader& in, MbCommonAttribute* attr);
    static void Write(writer& out, const MbCommonAttribute* attr);

protected:
    // Compares the part shared by the named kinds, for use by derived classes. The prompt must
    // match exactly, including case, and no accuracy applies. The attribute type is not compared:
    // a double and a string attribute with equal prompt and flag pass, so the kind has to be
    // established separately.
    bool SameBase(const MbCommonAttribute& o) const
    {
        return m_prompt == o.m_prompt && m_changeable == o.m_changeable;
    }

private:
    std::wstring m_prompt;
    bool m_changeable = true;
};

// 204: named double.
class ZYN_API MbDoubleAttribute : public MbCommonAttribute
{
public:
    MbDoubleAttribute(const std::wstring& prompt, bool changeable, double value)
        : MbCommonAttribute(prompt, changeable), m_value(value)
    {
    }
    explicit MbDoubleAttribute(TapeInit) : MbCommonAttribute(tapeInit) {}
    MbeAttributeType AttributeType() const override { return at_DoubleAttribute; }
    // The copy constructor brings the prompt and the changeable flag along with the value;
    // building from m_value alone would lose them.
    MbAttribute* Duplicate(MbRegDuplicate* = nullptr) const override { return new MbDoubleAttribute(*this); }
    bool IsSame(const MbAttribute& other, double accuracy) const override;
    bool Init(const MbAttribute& other) override;
    double GetValue() const { return m_value; }
    void SetValue(double value) { m_value = value; }
    static void Read(reader& in, MbDoubleAttribute* attr);
    static void Write(writer& out, const MbDoubleAttribute* attr);

private:
    double m_value = 0.0;
};

// 205: named text.
class ZYN_API MbStringAttribute : public MbCommonAttribute
{
public:
    MbStringAttribute(const std::wstring& prompt, bool changeable, const std::wstring& value)
        : MbCommonAttribute(prompt, changeable), m_value(value)
    {
    }
    explicit MbStringAttribute(TapeInit) : MbCommonAttribute(tapeInit) {}
    MbeAttributeType AttributeType() const override { return at_StringAttribute; }
    MbAttribute* Duplicate(MbRegDuplicate* = nullptr) const override { return new MbStringAttribute(*this); }
    bool IsSame(const MbAttribute& other, double accuracy) const override;
    bool Init(const MbAttribute& other) override;
    // Refers to the stored text itself, so a later SetValue changes what the caller sees through
    // the reference.
    const std::wstring& GetValue() const { return m_value; }
    void SetValue(const std::wstring& value) { m_value = value; }
    static void Read(reader& in, MbStringAttribute* attr);
    static void Write(writer& out, const MbStringAttribute* attr);

private:
    std::wstring m_value;
};

// 501: product information: id (part number), name (shown) and description.
class ZYN_API MbProductInfo : public MbAttribute
{
public:
    MbProductInfo(const std::wstring& id, const std::wstring& name, const std::wstring& description)
        : m_id(id), m_name(name), m_description(description)
    {
    }
    explicit MbProductInfo(TapeInit) : MbAttribute(tapeInit) {}
    // Product information is a family of its own (500), so a search by type bounds for simple or
    // named attributes, such as 100 to 205, does not reach it.
    MbeAttributeType AttributeFamily() const override { return at_ProductAttribute; }
    MbeAttributeType AttributeType() const override { return at_ProductInfo; }
    MbAttribute* Duplicate(MbRegDuplicate* = nullptr) const override { return new MbProductInfo(*this); }
    bool IsSame(const MbAttribute& other, double accuracy) const override;
    bool Init(const MbAttribute& other) override;
    // Derived straight from MbAttribute, whose version does nothing, so this kind too must carry
    // itself over to a copied owner.
    void OnCopyOwner(const MbAttributeContainer& owner, MbAttributeContainer& copy,
                     MbRegDuplicate* reg = nullptr) override;
    void GetData(std::wstring& id, std::wstring& name, std::wstring& description) const;
    void SetData(const std::wstring& id, const std::wstring& name, const std::wstring& description);
    static void Read(reader& in, MbProductInfo* attr);
    static void Write(writer& out, const MbProductInfo* attr);

private:
    // Members are initialised in this order, which the constructor's list follows. After the
    // stream constructor all three are empty.
    std::wstring m_id, m_name, m_description;
};
