/*
 * Runs the common part of a tool's life: Start and Stop bracket a run and keep the selection's
 * settings and the command states in step with it. Mouse moves decide whether the tool may set the
 * cursor, and answers to an embedding host leave through signals of the embedded view. The private
 * object holds the editor pointer, from which scene, view and selection manager are looked up at
 * each call, so each can be null. It also holds the phantom manager, which goes with the tool and
 * takes a phantom still shown along. The logging helper above the classes turns host text into a
 * single harmless line.
 */
#include "viewactions/gr_actionbase.h"

#include "services/vlog.h"
#include "viewactions/gr_actionenabler.h"
#include "viewdocument/gr_objectbuilder.h"
#include "viewdocument/gr_object.h"
#include "vieweditor/gr_editordocument.h"
#include "vieweditor/gr_ieditordocument.h"
#include "vieweditor/gr_selectmanager.h"
#include "viewscene/gr_graphicsview.h"
#include "viewscene/gr_scene.h"

#include "graphics/lyr_rendercontainer.h"
#include "graphics/lyr_viewport.h"
#include "opengl/lyr_openglcontextinterface.h"
#include "rendering/lyr_scenecontent.h"
#include "viewer/lyr_eventhandler.h"

#include "zyn/naming.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QStatusTipEvent>

#include <exception>
#include <vector>

namespace {

// Counts UTF-16 units of the input, not of the output: an escape takes up to six characters, so a
// log line can grow to about six times this.
constexpr int kLogTextLimit = 4096;

// A free function because the base class needs the view before the private object exists; a null
// editor gives a tool without a view.
LYR::GraphicView* graphicViewOf(IEditorDocument* editor)
{
    return editor ? editor->scene() : nullptr;
}

// C1 controls (a terminal reads U+009B as an escape sequence), the line and paragraph
// separators and the bidirectional overrides and isolates: each can forge or hide a record.
bool forgesRecords(char16_t c)
{
    return (c >= 0x80 && c <= 0x9F) || c == 0x2028 || c == 0x2029 || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069);
}

} // namespace

// Caps first, then escapes unit by unit, so an escape sequence is not cut in half. A line break
// between "a" and "b" comes out as a, backslash, n, b on one line.
QString logSafeText(const QString& text)
{
    QString out;
    const int length = std::min<int>(text.size(), kLogTextLimit);
    out.reserve(length + 16);
    for (int i = 0; i < length; ++i) {
        const QChar c = text.at(i);
        switch (c.unicode()) {
        case '\n':
            out += QLatin1String("\\n");
            break;
        case '\r':
            out += QLatin1String("\\r");
            break;
        case '\t':
            out += QLatin1String("\\t");
            break;
        default:
            if (c.unicode() < 0x20 || c.unicode() == 0x7F)
                out += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
            else if (forgesRecords(c.unicode()))
                out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    // The note carries the full length: of 5000 characters the first 4096 are kept, followed by
    // "... (5000 characters)".
    if (text.size() > length)
        out += QStringLiteral("... (%1 characters)").arg(text.size());
    return out;
}

// ---- PhantomManager ----------------------------------------------------------------------

PhantomManager::PhantomManager(QGraphicsScene* scene, IEditorDocument* editor) : m_scene(scene), m_editor(editor) {}

// An exception leaving a destructor would end the program, so a failed removal is only logged.
PhantomManager::~PhantomManager()
{
    try {
        destroy();
    } catch (...) {
        VLOG_HERE().level4(QStringLiteral("PhantomManager: the phantom could not be removed"));
    }
}

// The old phantom goes before the checks, so a null item, an absent document or a document that
// may not be edited leaves no phantom at all.
void PhantomManager::create(MbItem* item)
{
    destroy();
    if (!item || !m_editor || !m_editor->getDocument())
        return;
    // The phantom joins the document's tree, which a running read builds on its own thread.
    if (auto* facade = dynamic_cast<EditorDocument*>(m_editor); facade && !facade->checkEditable("createPhantom"))
        return;
    GrObjectBuilder builder(m_editor->getDocument());
    m_phantom = dynamic_cast<GrCompositeObject*>(builder.buildGraphicsAll(item, nullptr, MbPath()));
}

void PhantomManager::destroy()
{
    // The member is cleared before the deletion, so a nested call or an exception finds no pointer
    // to an object already going.
    GrCompositeObject* phantom = m_phantom;
    m_phantom = nullptr;
    if (!phantom)
        return;
    // The delete manager does the removal where the editor has one; otherwise the phantom is
    // deleted directly.
    DeleteManager* manager = m_editor ? m_editor->deleteManager() : nullptr;
    if (manager)
        manager->deleteNodes({phantom}, false);
    else
        delete phantom;
}

void PhantomManager::update() {}

// ---- ActionBase --------------------------------------------------------------------------

class ActionBasePrivate
{
public:
    ActionBasePrivate(ActionBase* action, IEditorDocument* editor)
        : m_action(action), m_editor(editor), m_cursorChanger(editor ? editor->cursorChanger() : nullptr)
    {
    }

    ActionBase* m_action;
    IEditorDocument* m_editor;
    // The context current when the tool was made; mouse moves set the cursor only while it is
    // current again.
    LYR::OpenGLContextInterface* m_context = nullptr;
    QString m_statusBarMessage;
    CursorChanger* m_cursorChanger;
    ActionEnabler* m_enabler = nullptr;
    // Set once in init and not reset, which is why the phantom methods use it without a null
    // check.
    std::shared_ptr<PhantomManager> m_phantom;
    // While true, Stop clears the selection.
    bool m_asCommand = true;
    // A tool started again after one stacked above it went keeps the settings of its first start.
    bool m_settingsSaved = false;
};

ActionBase::ActionBase(const std::wstring& name, IEditorDocument* editor)
    : ActionInterfaceEx(name, graphicViewOf(editor)), d(new ActionBasePrivate(this, editor))
{
    // Must follow the creation of d, since init reads the editor through it.
    init();
}

ActionBase::ActionBase(int identifier, const std::wstring& name, IEditorDocument* editor)
    : ActionInterfaceEx(identifier, name, graphicViewOf(editor)), d(new ActionBasePrivate(this, editor))
{
    init();
}

ActionBase::~ActionBase()
{
    // Releases the phantom manager and with it the phantom. Members of derived classes are already
    // gone here, so a tool owning the phantom's item removes the phantom in its own destructor.
    delete d;
}

void ActionBase::init()
{
    GrGraphicsScene* graphicScene = scene();
    d->m_phantom = std::make_shared<PhantomManager>(graphicScene, d->m_editor);
    if (graphicScene && !graphicScene->views().isEmpty())
        d->m_enabler = graphicScene->actionEnabler();
    d->m_context = LYR::OpenGLContextInterface::GetCurrentContext();
}

void ActionBase::acceptExternalData(const Viewer::ExportData*) {}

void ActionBase::requestCommandJSON(const QJsonObject&) {}

QString ActionBase::processName() const
{
    return QString();
}

void ActionBase::onChangeSelection() {}

void ActionBase::Start(int state)
{
    VLOG_HERE().level0(QStringLiteral("Start process %1").arg(processName()));
    LYR::ActionInterface::Start(state);
    if (d->m_enabler)
        d->m_enabler->checkedUpdateAll();
    SelectManager* selection = selectManager();
    // A second Start without a Stop between skips the save, so one save is matched by one restore.
    if (selection && !d->m_settingsSaved) {
        selection->saveSettings();
        d->m_settingsSaved = true;
    }
}

// The selection is cleared before its settings are restored, and the command states are evaluated
// last, when the library already counts the tool as stopped.
void ActionBase::Stop(bool value)
{
    SelectManager* selection = selectManager();
    if (selection && d->m_asCommand)
        selection->unselectAll(false);
    if (selection && d->m_settingsSaved)
        selection->restoreSettings();
    // Lets the next Start save afresh.
    d->m_settingsSaved = false;
    // Slots connected directly run here, before the library's own stop, and the tool is still used
    // below: a receiver may not delete it inside the signal.
    emit actionStop(this);
    LYR::ActionInterface::Stop(value);
    if (d->m_enabler)
        d->m_enabler->checkedUpdateAll();
    VLOG_HERE().level0(QStringLiteral("Stop process %1").arg(processName()));
}

void ActionBase::UpdateMouseCursor()
{
    if (m_view)
        m_view->SetMouseCursor(LYR::ArrowCursor);
}

void ActionBase::KeyPressEvent(LYR::OKeyEvent& event)
{
    LYR::ActionInterface::KeyPressEvent(event);
}

void ActionBase::MouseMoveEvent(LYR::OMouseEvent& event)
{
    LYR::ActionInterface::MouseMoveEvent(event);
    LYR::SceneContent* content = m_view ? m_view->GetSceneContent() : nullptr;
    if (!content)
        return;
    // An enabled level of detail serves as the sign of a navigation drag; without a container no
    // drag is assumed.
    const std::shared_ptr<LYR::RenderContainer> container = content->GetContainer();
    // During a navigation drag the cursor belongs to the navigation.
    if (LYR::OpenGLContextInterface::GetCurrentContext() == d->m_context &&
        !(container && container->IsLevelOfDetailEnabled()))
        UpdateMouseCursor();
}

void ActionBase::MousePressEvent(LYR::OMouseEvent&) {}

IEditorDocument* ActionBase::editorDocument() const
{
    return d->m_editor;
}

ActionEnabler* ActionBase::GetActionEnabler() const
{
    return d->m_enabler;
}

bool ActionBase::isAsCommand() const
{
    return d->m_asCommand;
}

void ActionBase::setAsCommand(bool asCommand)
{
    d->m_asCommand = asCommand;
}

QString ActionBase::statusBarMessage() const
{
    return d->m_statusBarMessage;
}

// The text is stored even without a view, so statusBarMessage still returns it.
void ActionBase::setStatusBarMessage(const QString& message)
{
    d->m_statusBarMessage = message;
    GrGraphicsView* graphicView = view();
    if (!graphicView)
        return;
    graphicView->setStatusTip(message);
    // Setting the tip alone shows nothing until Qt next asks for it; the event sent by hand brings
    // the text up immediately.
    QStatusTipEvent tip(graphicView->statusTip());
    QCoreApplication::sendEvent(graphicView, &tip);
}

void ActionBase::Redraw()
{
    if (m_view)
        m_view->UpdateWindow(false);
}

void ActionBase::updateScene()
{
    if (GrGraphicsScene* graphicScene = scene())
        graphicScene->update();
}

void ActionBase::createPhantom(MbItem* item)
{
    d->m_phantom->create(item);
}

void ActionBase::destroyPhantom()
{
    d->m_phantom->destroy();
}

void ActionBase::updatePhantom()
{
    d->m_phantom->update();
    Redraw();
}

void ActionBase::updateRepresentation(GrObject*) {}

GrObject* ActionBase::findPointOnMesh(GrMeshObject*, MbCartPoint3D&)
{
    return nullptr;
}

void ActionBase::responseCommandJSON(const QJsonObject& answer)
{
    VLOG_HERE().level0(QStringLiteral("ResponseCommandJson: ") +
                       logSafeText(QString::fromUtf8(QJsonDocument(answer).toJson(QJsonDocument::Compact))));
    auto* embedded = qobject_cast<GrGraphicsViewEmbeded*>(view());
    if (!embedded || !embeded())
        return;
    // For the comment tool's announcement the host receives
    // {"data":{"action":"request_data"},"id":"ZynVIewer.Comment"}.
    QJsonObject envelope;
    envelope.insert(QStringLiteral("id"), processName());
    envelope.insert(QStringLiteral("data"), answer);
    const QString text = QString::fromUtf8(QJsonDocument(envelope).toJson(QJsonDocument::Compact));
    // A host answering inside the signal may replace this tool: it is deleted afterwards.
    const LYR::EventHandler::CallGuard guard(m_view ? m_view->GetEventHandler() : nullptr);
    const GrGraphicsViewEmbeded::ReplyScope reply(embedded);
    emit embedded->signalResponseCommandJSON(text);
}

Viewer::ExternalDataResult ActionBase::responseCommandOld(Viewer::ExportDataType type)
{
    Viewer::ExternalDataResult result = Viewer::NoAnswer;
    auto* embedded = qobject_cast<GrGraphicsViewEmbeded*>(view());
    if (!embedded || !embeded())
        return result;
    // The same protection as in responseCommandJSON: the host may replace the tool before the
    // emission returns.
    const LYR::EventHandler::CallGuard guard(m_view ? m_view->GetEventHandler() : nullptr);
    // A slot writes its verdict into result during the emission; if none does, NoAnswer is
    // returned.
    emit embedded->signalExternalData(type, result);
    return result;
}

GrGraphicsScene* ActionBase::scene() const
{
    return d->m_editor ? d->m_editor->scene() : nullptr;
}

GrGraphicsView* ActionBase::view() const
{
    return d->m_editor ? d->m_editor->view() : nullptr;
}

SelectManager* ActionBase::selectManager() const
{
    return d->m_editor ? d->m_editor->selectManager() : nullptr;
}

LYR::Camera* ActionBase::camera() const
{
    LYR::Viewport* viewport = m_view ? m_view->GetViewPort() : nullptr;
    return viewport ? viewport->GetCamera() : nullptr;
}

bool ActionBase::embeded() const
{
    GrGraphicsView* graphicView = view();
    return graphicView && graphicView->embeded();
}

void ActionBase::changeCursor(LYR::CursorType cursor)
{
    if (d->m_cursorChanger)
        d->m_cursorChanger->setCursor(cursorForType(cursor));
}

void ActionBase::changeCursor(ViewerCursors cursor)
{
    if (d->m_cursorChanger)
        d->m_cursorChanger->setCursor(cursorForViewer(cursor));
}

// ---- ActionBasePlugins -------------------------------------------------------------------

ActionBasePlugins::ActionBasePlugins() : ActionBase(std::wstring(), IEditorDocument::currentEditor()) {}

ActionBasePlugins::~ActionBasePlugins() = default;

void ActionBasePlugins::Start(int state)
{
    // The constructor passes an empty name because a virtual processName called there would not
    // reach the plug-in's override. The identifier must be set before the base starts the tool.
    setUniqueId(processName().toStdWString());
    ActionBase::Start(state);
}
