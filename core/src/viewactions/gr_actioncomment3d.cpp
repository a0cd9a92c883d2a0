/*
 * Places a comment by stepping m_state: 0 waits for a press on a face, 1 lets the text position
 * follow the mouse, 2 waits for the release and 3 means done. Both presses write into one comment
 * item, and the phantom built from it is refreshed after each change. The release fills in camera,
 * user and time, asks the host and, if needed, the user, and then adds a copy to the document.
 * Host data arrives through two channels that write into the same item. Because foreign code can
 * run during the questions, the tool checks after each one that its run still goes on.
 */
#include "viewactions/gr_actioncomment3d.h"

#include "services/gr_messageshower.h"
#include "services/vlog.h"
#include "viewdocument/gr_document.h"
#include "viewdocument/gr_model.h"
#include "viewdocument/mb_comment3d.h"
#include "vieweditor/gr_editordocument.h"
#include "vieweditor/gr_ieditordocument.h"
#include "vieweditor/gr_selectmanager.h"
#include "viewscene/gr_scene.h"

#include "graphics/lyr_camera.h"
#include "graphics/lyr_rendercontainer.h"
#include "graphics/lyr_viewport.h"
#include "interaction/lyr_processmanager.h"
#include "corelib/kernel/lyr_event.h"
#include "rendering/lyr_scenecontent.h"
#include "viewer/lyr_viewevent.h"

#include <QApplication>
#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>

#include <cmath>
#include <limits>

namespace {

QString environmentUser()
{
    QByteArray name = qgetenv("USERNAME");
    // The null test turns to USER only when USERNAME is not set at all; with neither set the name
    // is empty.
    if (name.isNull())
        name = qgetenv("USER");
    return QString::fromUtf8(name);
}

} // namespace

// The id is written only on success. -5 and 4294967291 give the same id, while 1.5 and 4294967296
// are refused.
bool objectIdFromJson(const QJsonValue& value, unsigned int& id)
{
    double number = 0.0;
    if (value.isDouble()) {
        number = value.toDouble();
    } else if (value.isString()) {
        bool ok = false;
        const qlonglong parsed = value.toString().toLongLong(&ok, 10);
        if (!ok)
            return false;
        // A double cannot hold every 64-bit integer exactly, but rounding starts far beyond the
        // accepted range, so no accepted id is altered.
        number = static_cast<double>(parsed);
    } else {
        return false;
    }
    if (!std::isfinite(number) || std::floor(number) != number || number < -2147483648.0 || number > 4294967295.0)
        return false;
    // Converting a negative double straight to unsigned is undefined, hence the step through the
    // signed type: -1 becomes 4294967295.
    id = number < 0 ? static_cast<unsigned int>(static_cast<std::int32_t>(number)) : static_cast<unsigned int>(number);
    return true;
}

ActionComment3D::ActionComment3D(IEditorDocument* editor)
    : ActionBase(static_cast<int>(0xF0000020U), L"ActionComment3D", editor)
{
}

ActionComment3D::~ActionComment3D()
{
    destroyPhantom();
    m_comment.reset();
}

LYR::ActionType ActionComment3D::GetTypeAction()
{
    // The same number the constructor passes as identifier; change both together.
    return static_cast<LYR::ActionType>(static_cast<int>(0xF0000020U));
}

QString ActionComment3D::processName() const
{
    return QStringLiteral("ZynVIewer.Comment");
}

MbComment3D* ActionComment3D::commentItem() const
{
    return m_comment.get();
}

void ActionComment3D::Start(int state)
{
    // The old phantom shows the old item: it goes first.
    destroyPhantom();
    // Each start takes a new item, so a tool started again loses the points set so far and begins
    // at state 0.
    m_comment.reset(new MbComment3D());
    createPhantom(m_comment.get());
    ActionBase::Start(state);
    m_state = 0;
    UpdateMouseButtonHints();
}

void ActionComment3D::Stop(bool update)
{
    ActionBase::Stop(update);
    Redraw();
}

void ActionComment3D::Trigger()
{
    // Ends the run only; an accepted comment was already added by finishComment.
    Stop(false);
}

void ActionComment3D::UpdateMouseCursor()
{
    // In state 0 the cursor shows whether a press would find an object; states 2 and 3 leave it as
    // it is.
    if (m_state == 0) {
        SelectManager* selection = selectManager();
        changeCursor(selection && selection->isObjectUnderCursor() ? CursorCrossOnFace : CursorCross);
    } else if (m_state == 1) {
        changeCursor(CursorCross);
    }
}

void ActionComment3D::UpdateStatusBarMessage(int state)
{
    if (state == 0)
        setStatusBarMessage(tr("Set leader start point on face"));
    else if (state == 1)
        setStatusBarMessage(tr("Set point of text position"));
    else
        setStatusBarMessage(QString());
}

MbCartPoint3D ActionComment3D::projected(const MbCartPoint3D& screen) const
{
    // Without a viewport the origin is returned. The z of the screen point is not used.
    MbCartPoint3D result(0.0, 0.0, 0.0);
    if (LYR::Viewport* viewport = m_view ? m_view->GetViewPort() : nullptr)
        viewport->ConvertScreenPointToParallelScreenPlane(MbCartPoint(screen.x, screen.y), MbCartPoint3D(0, 0, 0),
                                                          result);
    return result;
}

void ActionComment3D::MouseMoveEvent(LYR::OMouseEvent& event)
{
    // Kept for the first press, which looks for the face at this position.
    m_cursor = event.GetScreenPos();
    if (m_state == 1 && m_comment) {
        m_comment->SetPoint2(projected(m_cursor));
        updatePhantom();
        LYR::ProcessManager* processes = m_view ? m_view->GetInteractorManager() : nullptr;
        if (processes && processes->IsExistActiveProcess()) {
            LYR::CameraEvent step(m_cursor.x, m_cursor.y);
            processes->MoveActivateProcess(&step);
        }
    }
    // Comes last, after the phantom has moved; the base then calls UpdateMouseCursor for the
    // current state.
    ActionBase::MouseMoveEvent(event);
}

void ActionComment3D::MousePressEvent(LYR::OMouseEvent& event)
{
    // The item is null before the first start, so a press then does nothing.
    if (event.GetButton() != LYR::LeftButton || !m_comment)
        return;
    if (m_state == 0) {
        // A press that finds no face leaves state 0, and the user can simply press again.
        SelectManager* selection = selectManager();
        MbCartPoint3D onFace(0.0, 0.0, 0.0);
        // The face under the last move, not under the press.
        if (!selection || !selection->findPointOnObject(MbCartPoint(m_cursor.x, m_cursor.y), onFace))
            return;
        m_comment->SetPoint1(onFace);
        updatePhantom();
        // The text end starts at the press position, so the leader has both ends before the first
        // move.
        m_comment->SetPoint2(projected(event.GetScreenPos()));
        updatePhantom();
        SetState(1);
    } else if (m_state == 1) {
        // State 2 fixes the text position: moves no longer change it, and the next release
        // finishes the comment.
        m_comment->SetPoint2(projected(event.GetScreenPos()));
        updatePhantom();
        SetState(2);
    }
}

bool ActionComment3D::stillRunning()
{
    // The state is checked too because a restart inside a host's answer puts it back to 0: the
    // tool would be running, but with a new comment.
    return !IsStoped() && !IsSuspend() && m_state == 2;
}

bool ActionComment3D::finishComment(const LYR::OMouseEvent& event)
{
    if (LYR::Camera* view = camera()) {
        m_comment->SetCameraPosition(view->GetPosition());
        m_comment->SetCameraTargetPosition(view->GetTargetPosition());
        m_comment->SetCameraUpVector(view->GetUpVector());
    }
    // User and time are set before the host is asked, so what the host sends during its answer
    // replaces them.
    m_comment->SetUser(environmentUser().toStdWString());
    m_comment->SetDateTime(QDateTime::currentDateTimeUtc().toString(Qt::TextDate).toStdWString());

    // A host may answer inside either emission, and may stop this tool or start another there.
    const Viewer::ExternalDataResult answer = responseCommandOld(Viewer::CommentData);
    if (!stillRunning())
        return false;
    bool accepted = answer == Viewer::Accepted;
    QJsonObject announce;
    announce.insert(QStringLiteral("action"), QStringLiteral("request_data"));
    responseCommandJSON(announce);
    if (!stillRunning())
        return false;

    bool ask = true;
    // Cancelled drops the comment without a dialog, and Accepted with a text already set skips the
    // dialog. Accepted with an empty text, or no answer, leads to the dialog.
    if (embeded()) {
        if (answer == Viewer::Cancelled) {
            accepted = false;
            ask = false;
        } else if (answer != Viewer::NoAnswer && !m_comment->GetText().empty()) {
            ask = false;
        }
    }
    if (ask) {
        MbCartPoint3D world(0.0, 0.0, 0.0);
        if (LYR::Viewport* viewport = m_view ? m_view->GetViewPort() : nullptr)
            viewport->ScreenPointToWorldPoint(event.GetScreenPos(), world);
        // The dialog proposes the position of the release: a world point 1.5, 0, -2 reads
        // "(1.5;0;-2)".
        const QString initial = QStringLiteral("(%1;%2;%3)")
                                    .arg(world.x, 0, 'g', -1)
                                    .arg(world.y, 0, 'g', -1)
                                    .arg(world.z, 0, 'g', -1);
        bool ok = false;
        // The field takes no more than a comment shows.
        const QString text =
            getTextInput(QApplication::activeWindow(), tr("Enter comment"), tr("Comment") + ":", QLineEdit::Normal,
                         initial, &ok, Qt::WindowFlags(), Qt::ImhNone, static_cast<int>(MbComment3D::kTextLimit));
        // The dialog runs its own event loop, so the tool may have been stopped or covered while
        // it was open.
        if (!stillRunning())
            return false;
        // Once the dialog was shown it alone decides, whatever the host answered; cancelling or an
        // empty text drops the comment.
        accepted = ok && !text.isEmpty();
        if (accepted)
            m_comment->SetText(text.toStdWString());
    }

    // The phantom goes first, so it does not stand beside the real comment.
    destroyPhantom();
    if (accepted) {
        IEditorDocument* editor = editorDocument();
        GrDocument* document = editor ? editor->getDocument() : nullptr;
        AddManager* adder = editor ? editor->addManager() : nullptr;
        if (adder && document)
            adder->addItem(m_comment->Duplicate(nullptr), document->graphicsModel());
        else
            VLOG_HERE().level2(QStringLiteral("comment not added: the view has no document"));
    }
    // Reached for a dropped comment too: either way the release handler then ends the tool.
    m_state = 3;
    return true;
}

void ActionComment3D::MouseReleaseEvent(LYR::OMouseEvent& event)
{
    // The release of the first press arrives in state 1 and passes by. The result is not needed,
    // as only a completed run leaves state 3.
    if (m_state == 2 && m_comment)
        finishComment(event);
    LYR::SceneContent* content = m_view ? m_view->GetSceneContent() : nullptr;
    const std::shared_ptr<LYR::RenderContainer> container = content ? content->GetContainer() : nullptr;
    if (container)
        container->SetLevelOfDetailEnabled(false, m_view->GetViewPort());
    Redraw();
    // Last, since stopping announces the end of the tool; a run the host already ended is not in
    // state 3 and is not stopped twice.
    if (m_state == 3)
        Trigger();
}

namespace {

// A comment shows a few thousand characters; a longer text from a host is refused, not cut.
bool fitsAComment(const std::wstring& text)
{
    // A text of exactly the limit still passes.
    if (text.size() <= MbComment3D::kTextLimit)
        return true;
    VLOG_HERE().level3(QStringLiteral("comment data refused: the text has %1 characters, more than %2")
                           .arg(text.size())
                           .arg(MbComment3D::kTextLimit));
    return false;
}

} // namespace

void ActionComment3D::acceptExternalData(const Viewer::ExportData* data)
{
    if (!data || data->type() != Viewer::CommentData || !m_comment)
        return;
    // The cast relies on the type check above.
    const auto* record = static_cast<const Viewer::ExportCommentData*>(data);
    const std::wstring text = record->text.toStdWString();
    // Checked before the first setter, so a refused record leaves text, user and time as they
    // were.
    if (!fitsAComment(text))
        return;
    m_comment->SetText(text);
    m_comment->SetUser(record->user.toStdWString());
    m_comment->SetDateTime(record->dateTime.toString(Qt::TextDate).toStdWString());
}

void ActionComment3D::requestCommandJSON(const QJsonObject& request)
{
    if (request.value(QStringLiteral("id")).toString() != processName() ||
        request.value(QStringLiteral("action")).toString() != QLatin1String("data") || !m_comment)
        return;
    // A field of another type would read as empty and wipe what the comment holds.
    for (const char* key : {"text", "user", "datatime"}) {
        // An absent field is undefined and passes, whereas a JSON null is a value of another type
        // and refuses the whole request.
        const QJsonValue value = request.value(QLatin1String(key));
        if (!value.isUndefined() && !value.isString()) {
            VLOG_HERE().level3(QStringLiteral("comment data refused: \"%1\" is not a string").arg(QLatin1String(key)));
            return;
        }
    }
    // An absent field reads as empty text here and is stored as such.
    const std::wstring text = request.value(QStringLiteral("text")).toString().toStdWString();
    if (!fitsAComment(text))
        return;
    m_comment->SetText(text);
    m_comment->SetUser(request.value(QStringLiteral("user")).toString().toStdWString());
    m_comment->SetDateTime(request.value(QStringLiteral("datatime")).toString().toStdWString());
}
