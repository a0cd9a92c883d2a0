/*
 * Shows the view's context menu and answers requests that arrive as JSON. For each context event a
 * MenuFactory is built, which re-evaluates the command states before the menu is filled from them.
 * requestCommandJSON picks a free function by the request's id; the comment command finds the
 * object in the current editor, copies its fields into an answer and sends that through a tool
 * made for this one reply.
 */
#include "viewactions/gr_actiondefault.h"

#include "services/vlog.h"
#include "viewactions/gr_actioncomment3d.h"
#include "viewactions/gr_actionenabler.h"
#include "viewdocument/gr_comment3dobject.h"
#include "viewdocument/mb_comment3d.h"
#include "vieweditor/gr_ieditordocument.h"
#include "vieweditor/gr_selectmanager.h"

#include "viewer/lyr_viewevent.h"

#include <QJsonObject>
#include <QMenu>

#include <exception>

namespace {

QJsonObject pointObject(const MbCartPoint3D& point)
{
    QJsonObject object;
    object.insert(QStringLiteral("x"), point.x);
    object.insert(QStringLiteral("y"), point.y);
    object.insert(QStringLiteral("z"), point.z);
    return object;
}

QJsonObject vectorObject(const MbVector3D& vector)
{
    QJsonObject object;
    object.insert(QStringLiteral("x"), vector.x);
    object.insert(QStringLiteral("y"), vector.y);
    object.insert(QStringLiteral("z"), vector.z);
    return object;
}

} // namespace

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

void ActionDefault::Suspend()
{
    ActionBase::Suspend();
    if (SelectManager* selection = selectManager())
        selection->unhighlight(true);
}

void ActionDefault::UpdateMouseCursor() {}

// The state argument is ignored: the text comes from statusBarMessage() alone.
void ActionDefault::UpdateStatusBarMessage(int)
{
    setStatusBarMessage(statusBarMessage());
}

void ActionDefault::MouseMoveEvent(LYR::OMouseEvent& event)
{
    ActionBase::MouseMoveEvent(event);
}

// Not passed on to the base, unlike the mouse move.
void ActionDefault::MouseReleaseEvent(LYR::OMouseEvent&) {}

void ActionDefault::ContextMenuEvent(LYR::ContextEvent& event)
{
    try {
        // The menu only borrows the actions: QMenu::addAction takes no ownership of an existing
        // action, so destroying this local menu leaves them alive.
        QMenu menu;
        MenuFactory factory(GetActionEnabler());
        factory.fillMenu(0, &menu);
        // Without an enabler fillMenu adds nothing, and no empty popup is opened.
        if (!menu.isEmpty()) {
            const MbCartPoint3D& at = event.GetScreenPos();
            // exec blocks until the menu closes, so the local menu and factory outlive the choice.
            // The casts drop the fraction: 10.9 becomes 10.
            menu.exec(QPoint(static_cast<int>(at.x), static_cast<int>(at.y)));
        }
    } catch (const std::exception& e) {
        VLOG_HERE().level2(QStringLiteral("context menu: %1").arg(QString::fromUtf8(e.what())));
    }
}

void ActionDefault::requestCommandJSON(const QJsonObject& request)
{
    // A missing id, or one that is not a string, reads as empty and ends the request.
    const QString id = request.value(QStringLiteral("id")).toString();
    if (id.isEmpty())
        return;
    // The section command takes the scene by reference, hence the null check here; the comment
    // command takes a pointer and does without a scene.
    if (id == QLatin1String("ZynViewer.CrossSection") && scene())
        crossSectionEnableCommand(*scene(), request);
    if (id == QLatin1String("ZynVIewer.Comment"))
        commentParametersCommand(scene(), request);
}

void commentParametersCommand(GrGraphicsScene*, const QJsonObject& request)
{
    if (request.value(QStringLiteral("action")).toString() != QLatin1String("get parameters"))
        return;
    IEditorDocument* editor = IEditorDocument::currentEditor();
    if (!editor) {
        VLOG_HERE().level1(QStringLiteral("comment parameters: no current editor"));
        return;
    }
    unsigned int id = 0;
    if (!objectIdFromJson(request.value(QStringLiteral("objectid")), id)) {
        VLOG_HERE().level1(QStringLiteral("comment parameters: \"objectid\" is no 32-bit id"));
        return;
    }
    // dynamic_cast of null gives null, so an unknown id, an object of another type and an item of
    // another type all end at the one check below.
    auto* object = dynamic_cast<GrComment3DObject*>(editor->findObjectById(id));
    MbComment3D* comment = object ? dynamic_cast<MbComment3D*>(object->mathItem()) : nullptr;
    if (!comment) {
        VLOG_HERE().level1(QStringLiteral("comment parameters: %1 is no 3D comment").arg(id));
        return;
    }
    QJsonObject answer;
    answer.insert(QStringLiteral("action"), QStringLiteral("data"));
    answer.insert(QStringLiteral("text"), QString::fromStdWString(comment->GetText()));
    answer.insert(QStringLiteral("user"), QString::fromStdWString(comment->GetUser()));
    answer.insert(QStringLiteral("datatime"), QString::fromStdWString(comment->GetDateTime()));
    answer.insert(QStringLiteral("point1"), pointObject(comment->GetPoint1()));
    answer.insert(QStringLiteral("point2"), pointObject(comment->GetPoint2()));
    answer.insert(QStringLiteral("position"), pointObject(comment->GetCameraPosition()));
    answer.insert(QStringLiteral("target"), pointObject(comment->GetCameraTargetPosition()));
    answer.insert(QStringLiteral("upVector"), vectorObject(comment->GetCameraUpVector()));
    // Lives on the stack just for this reply; it is not started as a tool of the view.
    ActionComment3D responder(editor);
    responder.responseCommandJSON(answer);
}
