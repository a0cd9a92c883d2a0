#pragma once

// The one-shot view commands (orientation, projection, render mode, zoom, show and hide) and the
// placeholder tool of the open and save commands. GUI thread only.

#include "viewactions/gr_actionbase.h"

// Performs its command at start and stops; pushed on the stack only for that one step.
class ActionView : public ActionBase
{
    Q_OBJECT
public:
    ActionView(int code, IEditorDocument* editor);
    ~ActionView() override;

    void Start(int state) override;
    [[nodiscard]] bool IsAutoStop() const override;
    void Trigger() override;

private:
    int m_code;
};

// Stays on the stack until removed; it has no behaviour of its own.
class ActionOpenSave : public ActionBase
{
    Q_OBJECT
public:
    ActionOpenSave(int code, IEditorDocument* editor);
    ~ActionOpenSave() override;

    [[nodiscard]] LYR::ActionType GetTypeAction() override;

private:
    int m_code;
};
