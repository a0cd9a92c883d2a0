#pragma once

// The base of every interactive tool of a view and of the plug-ins' tools: a Qt object that is a
// tool of the rendering library (always handed to it through its ActionInterfaceEx side). It
// saves and restores the selection's settings around a run, re-evaluates the command states,
// shows a temporary preview object ("phantom") and answers an embedding host on the JSON and
// comment-data channels. The order of the virtual operations is shared with plug-ins: never
// reorder. GUI thread only.

#include "viewactions/gr_actioninterfaceex.h"
#include "viewscene/gr_graphicsview.h"
#include "viewer/lyr_graphicview.h"

#include <QJsonObject>
#include <QObject>
#include <QString>

#include <memory>
#include <string>

class ActionBasePrivate;
class ActionEnabler;
class GrCompositeObject;
class GrGraphicsScene;
class GrMeshObject;
class GrObject;
class IEditorDocument;
class MbCartPoint3D;
class MbItem;
class QGraphicsScene;
class SelectManager;

namespace LYR {
class Camera;
} // namespace LYR

// The viewer's own cursors, beside the rendering library's cursor types.
enum ViewerCursors : int {
    CursorCross = 0,
    CursorCrossOnFace = 1,
};

// Shows a kernel item as a temporary graphic object while a tool builds it; the last reference
// going removes the phantom.
class PhantomManager
{
public:
    PhantomManager(QGraphicsScene* scene, IEditorDocument* editor);
    ~PhantomManager();
    PhantomManager(const PhantomManager&) = delete;
    PhantomManager& operator=(const PhantomManager&) = delete;

    // Replaces the phantom by the objects built for `item` (not attached to the document's tree);
    // null item just removes the phantom.
    void create(MbItem* item);
    void destroy();
    void update();
    [[nodiscard]] GrCompositeObject* phantom() const { return m_phantom; }

private:
    GrCompositeObject* m_phantom = nullptr;
    QGraphicsScene* m_scene;
    IEditorDocument* m_editor;
};

class ActionBase : public QObject, public ActionInterfaceEx
{
    Q_OBJECT

public:
    // The identifier is the interned name.
    ActionBase(const std::wstring& name, IEditorDocument* editor);
    // The identifier is the number itself (the built-in tools pass their action code).
    ActionBase(int identifier, const std::wstring& name, IEditorDocument* editor);
    ~ActionBase() override;
    ActionBase(const ActionBase&) = delete;
    ActionBase& operator=(const ActionBase&) = delete;

    // ---- Channels to an embedding host and the selection (after QObject's) ---------------
    // Comment data from the host; nothing here.
    virtual void acceptExternalData(const Viewer::ExportData* data);
    // A parsed request of the host; nothing here.
    virtual void requestCommandJSON(const QJsonObject& request);
    // The name requests and answers carry as "id"; empty here.
    [[nodiscard]] virtual QString processName() const;
    // The selection changed; nothing here.
    virtual void onChangeSelection();

    // ---- LYR::ActionInterface ---------------------------------------------------------------
    // Logs, starts, re-evaluates the command states and saves the selection's settings.
    void Start(int state) override;
    // Clears the selection when run as a command, restores the selection's settings, emits
    // actionStop, stops, re-evaluates the command states and logs.
    void Stop(bool value) override;
    // The default cursor.
    void UpdateMouseCursor() override;
    void KeyPressEvent(LYR::OKeyEvent& event) override;
    void MouseMoveEvent(LYR::OMouseEvent& event) override;
    // Nothing.
    void MousePressEvent(LYR::OMouseEvent& event) override;

    [[nodiscard]] IEditorDocument* editorDocument() const;
    // Null unless the scene had a view when the tool was made.
    [[nodiscard]] ActionEnabler* GetActionEnabler() const;
    [[nodiscard]] bool isAsCommand() const;
    void setAsCommand(bool asCommand);

    [[nodiscard]] QString statusBarMessage() const;
    // Stores the text and shows it as the view's status tip at once.
    void setStatusBarMessage(const QString& message);

    // A deferred repaint of the view.
    void Redraw();
    void updateScene();
    void createPhantom(MbItem* item);
    void destroyPhantom();
    void updatePhantom();
    virtual void updateRepresentation(GrObject* object);

    // Answers the host with {"data": answer, "id": processName} from an embedded view; always
    // logged, emitted only there.
    void responseCommandJSON(const QJsonObject& answer);
    // Asks the host about comment data: 1 accepted, 2 cancelled, 0 without an answer or outside
    // an embedded view.
    Viewer::ExternalDataResult responseCommandOld(Viewer::ExportDataType type);

signals:
    void actionStop(ActionBase* action);

protected:
    [[nodiscard]] GrGraphicsScene* scene() const;
    [[nodiscard]] GrGraphicsView* view() const;
    [[nodiscard]] SelectManager* selectManager() const;
    [[nodiscard]] LYR::Camera* camera() const;
    [[nodiscard]] bool embeded() const;
    void changeCursor(LYR::CursorType cursor);
    void changeCursor(ViewerCursors cursor);

private:
    void init();
    GrObject* findPointOnMesh(GrMeshObject* mesh, MbCartPoint3D& point);

    ActionBasePrivate* d;
};

// The base of plug-ins' tools: made on the current editor, identified by its process name once
// started.
class ActionBasePlugins : public ActionBase
{
    Q_OBJECT

public:
    ActionBasePlugins();
    ~ActionBasePlugins() override;

    void Start(int state) override;
};

// Escapes line breaks and control characters of host text and caps it for a log line.
[[nodiscard]] QString logSafeText(const QString& text);
