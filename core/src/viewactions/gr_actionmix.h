#pragma once

// The "MIX" command's tool: it starts and stops at once, computing nothing.

#include "viewactions/gr_actionbase.h"

class ActionMIX : public ActionBase
{
    Q_OBJECT
public:
    static constexpr LYR::ActionType kType = static_cast<LYR::ActionType>(0xF000001E);

    explicit ActionMIX(IEditorDocument* editor);
    ~ActionMIX() override;

    LYR::ActionType GetTypeAction() override;
    void Start(int state) override;
    [[nodiscard]] bool IsAutoStop() const override;
    void Trigger() override;
};
