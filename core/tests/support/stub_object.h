#pragma once

// A graphic object made by hand: an id, a representation key, a name and a type, no mathematics.

#include "viewdocument/gr_object.h"

#include <QString>

namespace core_test {

class StubObject : public GrCompositeObject
{
public:
    StubObject(unsigned id, LYR::NodeKey key, const QString& name, GrObjectType type) : m_type(type)
    {
        setId(id);
        setRepId(key);
        initName(name);
    }
    MbItem* mathItem() const override { return nullptr; }
    GrObjectType type() const override { return m_type; }

private:
    GrObjectType m_type;
};

} // namespace core_test
