// A small concrete item for the object-model and stream tests: an axis-aligned block.
#pragma once

#include "zyn/assembly.h"
#include "zyn/box.h"
#include "zyn/constants.h"
#include "zyn/model.h"

#include <memory>

// The whole state is a box and a text, so copying, comparing and streaming each have to cover
// both. Build makes a blank block through the TapeInit constructor, and Read fills it in.
class TestBlock : public MbItem
{
public:
    TestBlock(const MbCartPoint3D& lo, const MbCartPoint3D& hi) : m_box(lo, hi) {}
    explicit TestBlock(TapeInit) : MbItem(tapeInit) {}
    TestBlock(const TestBlock& o, MbRegDuplicate* reg) : MbItem(o, reg), m_box(o.m_box), m_text(o.m_text) {}

    MbeSpaceType IsA() const override { return st_Solid; }
    TestBlock* Duplicate(MbRegDuplicate* reg = nullptr) const override
    {
        TestBlock* copy = nullptr;
        // An item already copied under this registry gives back that same copy, so sharing between
        // items survives duplication.
        if (reg && reg->IsReg(this, copy))
            return copy;
        copy = new TestBlock(*this, reg);
        if (reg)
            reg->SetReg(this, copy);
        return copy;
    }
    void Transform(const MbMatrix3D& m, MbRegTransform* = nullptr) override { m_box.Transform(m); }
    void Move(const MbVector3D& v, MbRegTransform* = nullptr) override
    {
        m_box.pmin += v;
        m_box.pmax += v;
    }
    void Rotate(const MbAxis3D&, double, MbRegTransform* = nullptr) override {}
    // The tolerance plays no part. The text has to match as well as the box, and an item of
    // another class gives false.
    bool IsSame(const MbSpaceItem& o, double) const override
    {
        auto* b = dynamic_cast<const TestBlock*>(&o);
        return b && b->m_box == m_box && b->m_text == m_text;
    }
    double DistanceToPoint(const MbCartPoint3D& p) const override { return m_box.GetCenter().DistanceToPoint(p); }
    void AddYourGabaritTo(MbCube& cube) const override { cube |= m_box; }

    const MbCube& Box() const { return m_box; }
    const std::wstring& Text() const { return m_text; }
    void SetText(const std::wstring& t) { m_text = t; }

    // Takes the base part, the box and the text in exactly the order Write puts them; a change to
    // one needs the same change in the other.
    static void Read(reader& in, TestBlock* b)
    {
        MbItem::Read(in, b);
        in >> b->m_box;
        b->m_text = in.__readWcharT();
    }
    static void Write(writer& out, const TestBlock* b)
    {
        MbItem::Write(out, b);
        out << b->m_box;
        out.__writeWcharT(b->m_text);
    }

    static TapeBase* Build() { return new TestBlock(tapeInit); }
    // Gives null for an object of another class.
    static TestBlock* Cast(const TapeBase* b) { return const_cast<TestBlock*>(dynamic_cast<const TestBlock*>(b)); }

private:
    MbCube m_box;
    std::wstring m_text;
};

// Registers TestBlock for as long as it lives.
inline std::unique_ptr<TapeClass> RegisterTestBlock()
{
    // The caller has to hold the result while blocks are streamed; a discarded result is destroyed
    // at once.
    return std::make_unique<TapeClass>("class TestBlock", Math::MathID(), &TestBlock::Build, &TestBlock::Cast,
                                       &TestBlock::Read, &TestBlock::Write);
}

// Comes from a plain new, so the caller has to give it an owner.
inline TestBlock* UnitBlock()
{
    return new TestBlock(MbCartPoint3D(0, 0, 0), MbCartPoint3D(1, 1, 1));
}
