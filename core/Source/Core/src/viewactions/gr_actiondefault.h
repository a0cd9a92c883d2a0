#pragma once

// The idle tool of a view, the graphic view's default action. It does nothing yet beyond being
// the tool that is active when no other is.

#include "viewactions/gr_actionbase.h"

class IEditorDocument;
class QOpenGLContext;

class ActionDefault : public ActionBase
{
    Q_OBJECT

public:
    ActionDefault(IEditorDocument* editor, QOpenGLContext* context);
    ~ActionDefault() override;

    [[nodiscard]] LYR::ActionType GetTypeAction() override;
    [[nodiscard]] QString processName() const override;
    [[nodiscard]] IEditorDocument* editor() const { return editorDocument(); }
    [[nodiscard]] QOpenGLContext* contextGL() const { return m_context; }

private:
    QOpenGLContext* m_context;
};
