/*
 * Gives the idle tool its fixed type and process name; the context pointer is stored but not
 * deleted here.
 */
#include "viewactions/gr_actiondefault.h"

ActionDefault::ActionDefault(IEditorDocument* editor, QOpenGLContext* context)
    : ActionBase(L"ActionDefault", editor), m_context(context)
{
}

ActionDefault::~ActionDefault() = default;

LYR::ActionType ActionDefault::GetTypeAction()
{
    return LYR::DefaultActionType;
}

QString ActionDefault::processName() const
{
    return QStringLiteral("ZynViewer.Default");
}
