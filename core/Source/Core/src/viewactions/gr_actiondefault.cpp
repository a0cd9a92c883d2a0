#include "viewactions/gr_actiondefault.h"

#include "vieweditor/gr_ieditordocument.h"
#include "viewscene/gr_scene.h"

ActionDefault::ActionDefault(IEditorDocument* editor, QOpenGLContext* context)
    : ActionInterfaceEx(L"ActionDefault", editor ? editor->scene() : nullptr), m_editor(editor), m_context(context)
{
}

ActionDefault::~ActionDefault() = default;

LYR::ActionType ActionDefault::GetTypeAction()
{
    return LYR::DefaultActionType;
}
