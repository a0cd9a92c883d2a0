// Turns OCCT's progress scopes into plain progress hooks (private).
#pragma once

#include "occ/occ_common.h"

#include <Message_ProgressIndicator.hxx>
#include <Message_ProgressRange.hxx>

namespace zyn::detail {

// Reports OCCT's position (0..1) as advances on a stage range of 100 and answers
// UserBreak from the cancel hook.
class ProgressBridge : public Message_ProgressIndicator
{
public:
    explicit ProgressBridge(const ProgressHooks& hooks) : m_hooks(hooks) {}

    // Announces a stage of range 100 and returns the range OCCT should fill.
    Message_ProgressRange StartStage(MbeProgBarId_Converters stage);
    // Tops the current stage up to 100.
    void FinishStage();

    Standard_Boolean UserBreak() override { return m_hooks.Cancelled(); }
    void Show(const Message_ProgressScope& scope, const Standard_Boolean force) override;

private:
    const ProgressHooks& m_hooks;
    int m_reported = 0;
};

} // namespace zyn::detail
