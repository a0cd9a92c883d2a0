// The exchange stage a progress message names, for indicators in tests and benchmarks.
#pragma once

#include "zyn/codes.h"
#include "zyn/progress.h"

namespace zyn::testkit {

// Takes the stage out of a message that carries one.
class StageVisitor : public Visitor, public VisitorImpl<MbeProgBarId_Converters>
{
public:
    void Visit(MbeProgBarId_Converters& stage) override { m_stage = stage; }
    MbeProgBarId_Converters Stage() const { return m_stage; }

private:
    MbeProgBarId_Converters m_stage = pbarId_None;
};

// pbarId_None for a message without an exchange stage.
inline MbeProgBarId_Converters StageOf(const IProgressMsg& msg)
{
    StageVisitor visitor;
    msg.Accept(visitor);
    return visitor.Stage();
}

} // namespace zyn::testkit
