// The kernel's own attribute kinds.
#pragma once

#include "zyn/attributes.h"

#include <array>
#include <string>

// One value per owner; copied with the owner and kept when it is moved or transformed.
class ZYN_API MbSimpleAttribute : public MbAttribute {
public:
    MbSimpleAttribute() = default;
    explicit MbSimpleAttribute(TapeInit) : MbAttribute(tapeInit) {}
    MbeAttributeType AttributeFamily() const override { return at_CommonAttribute; }
    void OnCopyOwner(const MbAttributeContainer& owner, MbAttributeContainer& copy, MbRegDuplicate* reg = nullptr) override;
};

// 103: colour, red + 256·green + 65536·blue.
class ZYN_API MbColorAttribute : public MbSimpleAttribute {
public:
    explicit MbColorAttribute(std::uint32_t rgb = 0) : color_(rgb) {}
    explicit MbColorAttribute(TapeInit) : MbSimpleAttribute(tapeInit) {}
    MbeAttributeType AttributeType() const override { return at_Color; }
    MbAttribute* Duplicate(MbRegDuplicate* = nullptr) const override { return new MbColorAttribute(color_); }
    bool IsSame(const MbAttribute& other, double accuracy) const override;
    bool Init(const MbAttribute& other) override;
    std::uint32_t GetColor() const { return color_; }
    void SetColor(std::uint32_t rgb) { color_ = rgb; }
    static void Read(reader& in, MbColorAttribute* attr);
    static void Write(writer& out, const MbColorAttribute* attr);

private:
    std::uint32_t color_ = 0;
};

// 104: line width (integer; 0 means 1).
class ZYN_API MbWidthAttribute : public MbSimpleAttribute {
public:
    explicit MbWidthAttribute(int width = 0) : width_(width) {}
    explicit MbWidthAttribute(TapeInit) : MbSimpleAttribute(tapeInit) {}
    MbeAttributeType AttributeType() const override { return at_Width; }
    MbAttribute* Duplicate(MbRegDuplicate* = nullptr) const override { return new MbWidthAttribute(width_); }
    bool IsSame(const MbAttribute& other, double accuracy) const override;
    bool Init(const MbAttribute& other) override;
    int GetWidth() const { return width_; }
    void SetWidth(int width) { width_ = width; }
    static void Read(reader& in, MbWidthAttribute* attr);
    static void Write(writer& out, const MbWidthAttribute* attr);

private:
    int width_ = 0;
};

// 106: visual properties: ambient, diffuse, specular, shininess, opacity, emission.
class ZYN_API MbVisualAttribute : public MbSimpleAttribute {
public:
    MbVisualAttribute() = default;
    MbVisualAttribute(float ambient, float diffuse, float specular, float shininess, float opacity, float emission)
        : values_{ambient, diffuse, specular, shininess, opacity, emission} {}
    explicit MbVisualAttribute(TapeInit) : MbSimpleAttribute(tapeInit) {}
    MbeAttributeType AttributeType() const override { return at_Visual; }
    MbAttribute* Duplicate(MbRegDuplicate* = nullptr) const override { return new MbVisualAttribute(*this); }
    bool IsSame(const MbAttribute& other, double accuracy) const override;
    bool Init(const MbAttribute& other) override;
    float GetAmbient() const { return values_[0]; }
    float GetDiffuse() const { return values_[1]; }
    float GetSpecularity() const { return values_[2]; }
    float GetShininess() const { return values_[3]; }
    float GetOpacity() const { return values_[4]; }
    float GetEmission() const { return values_[5]; }
    void Get(float& ambient, float& diffuse, float& specular, float& shininess, float& opacity, float& emission) const;
    void Set(float ambient, float diffuse, float specular, float shininess, float opacity, float emission);
    static void Read(reader& in, MbVisualAttribute* attr);
    static void Write(writer& out, const MbVisualAttribute* attr);

private:
    std::array<float, 6> values_{0.3f, 0.7f, 0.5f, 50.0f, 1.0f, 0.0f};
};

// 108: visibility.
class ZYN_API MbVisibilityAttribute : public MbSimpleAttribute {
public:
    explicit MbVisibilityAttribute(bool visible = true) : visible_(visible) {}
    explicit MbVisibilityAttribute(TapeInit) : MbSimpleAttribute(tapeInit) {}
    MbeAttributeType AttributeType() const override { return at_Visible; }
    MbAttribute* Duplicate(MbRegDuplicate* = nullptr) const override { return new MbVisibilityAttribute(visible_); }
    bool IsSame(const MbAttribute& other, double accuracy) const override;
    bool Init(const MbAttribute& other) override;
    bool IsVisible() const { return visible_; }
    void SetVisible(bool visible) { visible_ = visible; }
    static void Read(reader& in, MbVisibilityAttribute* attr);
    static void Write(writer& out, const MbVisibilityAttribute* attr);

private:
    bool visible_ = true;
};

// 111: density of a solid's material.
class ZYN_API MbDensityAttribute : public MbSimpleAttribute {
public:
    explicit MbDensityAttribute(double density = 0.0) : value_(density) {}
    explicit MbDensityAttribute(TapeInit) : MbSimpleAttribute(tapeInit) {}
    MbeAttributeType AttributeType() const override { return at_Density; }
    MbAttribute* Duplicate(MbRegDuplicate* = nullptr) const override { return new MbDensityAttribute(value_); }
    bool IsSame(const MbAttribute& other, double accuracy) const override;
    bool Init(const MbAttribute& other) override;
    double GetValue() const { return value_; }
    void SetValue(double density) { value_ = density; }
    static void Read(reader& in, MbDensityAttribute* attr);
    static void Write(writer& out, const MbDensityAttribute* attr);

private:
    double value_ = 0.0;
};

// Named attribute: a prompt (its name) and whether a user may change it.
class ZYN_API MbCommonAttribute : public MbAttribute {
public:
    MbCommonAttribute(std::wstring prompt, bool changeable) : prompt_(std::move(prompt)), changeable_(changeable) {}
    explicit MbCommonAttribute(TapeInit) : MbAttribute(tapeInit) {}
    MbeAttributeType AttributeFamily() const override { return at_UserAttribute; }
    void OnCopyOwner(const MbAttributeContainer& owner, MbAttributeContainer& copy, MbRegDuplicate* reg = nullptr) override;
    const std::wstring& GetPrompt() const { return prompt_; }
    void SetPrompt(const std::wstring& prompt) { prompt_ = prompt; }
    bool IsChangeable() const { return changeable_; }
    void SetChangeable(bool changeable) { changeable_ = changeable; }
    static void Read(reader& in, MbCommonAttribute* attr);
    static void Write(writer& out, const MbCommonAttribute* attr);

protected:
    bool SameBase(const MbCommonAttribute& o) const { return prompt_ == o.prompt_ && changeable_ == o.changeable_; }

private:
    std::wstring prompt_;
    bool changeable_ = true;
};

// 204: named double.
class ZYN_API MbDoubleAttribute : public MbCommonAttribute {
public:
    MbDoubleAttribute(const std::wstring& prompt, bool changeable, double value)
        : MbCommonAttribute(prompt, changeable), value_(value) {}
    explicit MbDoubleAttribute(TapeInit) : MbCommonAttribute(tapeInit) {}
    MbeAttributeType AttributeType() const override { return at_DoubleAttribute; }
    MbAttribute* Duplicate(MbRegDuplicate* = nullptr) const override { return new MbDoubleAttribute(*this); }
    bool IsSame(const MbAttribute& other, double accuracy) const override;
    bool Init(const MbAttribute& other) override;
    double GetValue() const { return value_; }
    void SetValue(double value) { value_ = value; }
    static void Read(reader& in, MbDoubleAttribute* attr);
    static void Write(writer& out, const MbDoubleAttribute* attr);

private:
    double value_ = 0.0;
};

// 205: named text.
class ZYN_API MbStringAttribute : public MbCommonAttribute {
public:
    MbStringAttribute(const std::wstring& prompt, bool changeable, const std::wstring& value)
        : MbCommonAttribute(prompt, changeable), value_(value) {}
    explicit MbStringAttribute(TapeInit) : MbCommonAttribute(tapeInit) {}
    MbeAttributeType AttributeType() const override { return at_StringAttribute; }
    MbAttribute* Duplicate(MbRegDuplicate* = nullptr) const override { return new MbStringAttribute(*this); }
    bool IsSame(const MbAttribute& other, double accuracy) const override;
    bool Init(const MbAttribute& other) override;
    const std::wstring& GetValue() const { return value_; }
    void SetValue(const std::wstring& value) { value_ = value; }
    static void Read(reader& in, MbStringAttribute* attr);
    static void Write(writer& out, const MbStringAttribute* attr);

private:
    std::wstring value_;
};

// 501: product information: id (part number), name (shown) and description.
class ZYN_API MbProductInfo : public MbAttribute {
public:
    MbProductInfo(const std::wstring& id, const std::wstring& name, const std::wstring& description)
        : id_(id), name_(name), description_(description) {}
    explicit MbProductInfo(TapeInit) : MbAttribute(tapeInit) {}
    MbeAttributeType AttributeFamily() const override { return at_ProductAttribute; }
    MbeAttributeType AttributeType() const override { return at_ProductInfo; }
    MbAttribute* Duplicate(MbRegDuplicate* = nullptr) const override { return new MbProductInfo(*this); }
    bool IsSame(const MbAttribute& other, double accuracy) const override;
    bool Init(const MbAttribute& other) override;
    void OnCopyOwner(const MbAttributeContainer& owner, MbAttributeContainer& copy, MbRegDuplicate* reg = nullptr) override;
    void GetData(std::wstring& id, std::wstring& name, std::wstring& description) const;
    void SetData(const std::wstring& id, const std::wstring& name, const std::wstring& description);
    static void Read(reader& in, MbProductInfo* attr);
    static void Write(writer& out, const MbProductInfo* attr);

private:
    std::wstring id_, name_, description_;
};
