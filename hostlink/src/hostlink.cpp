#include "hostlink.h"

#include "camera.h"
#include "editor.h"
#include "processmanager.h"
#include "scenemanager.h"
#include "selectmanager.h"

#include <axserver/qaxfactory.h>
#include <w32qt/queuepump.h>

#include "PluginsCore/gr_pluginmanager.h"
#include "PluginsCore/gr_pluginscore.h"
#include "graphics/lyr_viewport.h"
#include "services/gr_globalflags.h"
#include "services/gr_languages.h"
#include "services/vlog.h"
#include "viewdocument/gr_document.h"
#include "vieweditor/gr_editordocument.h"
#include "viewer/lyr_application.h"
#include "viewscene/gr_scene.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPointer>

#include <exception>
#include <utility>

namespace {

// What loading the library sets up for every control of the process, and takes down when it goes:
// at process exit, since the library is linked not unloadable.
class LoadTimeState
{
public:
    LoadTimeState()
    {
        try {
            // The log's registry is made before this state, so it goes after it at exit: the
            // destructor can still shut the log down.
            (void)vlog::getLogger(__FILE__, __LINE__, Q_FUNC_INFO);
            auto& builtIn = Ax::ProcessManager::builtInProcesses();
            builtIn[Ax::ProcessManager::comment3D] = static_cast<LYR::ActionType>(0xF0000020);
            builtIn[Ax::ProcessManager::rotate] = static_cast<LYR::ActionType>(0xF0000014);
            builtIn[Ax::ProcessManager::pan] = static_cast<LYR::ActionType>(0xF0000013);
            builtIn[Ax::ProcessManager::crossSection] = static_cast<LYR::ActionType>(0xF0000021);
            auto& plugin = Ax::ProcessManager::pluginProcesses();
            plugin[Ax::ProcessManager::measure] = Id(L"ZynVIewer.Measure");
            plugin[Ax::ProcessManager::componentSummary] = Id(L"ZynVIewer.ComponentCharacter");

            qRegisterMetaType<Ax::ZynViewActiveX*>("Ax::ZynViewActiveX*");
            qRegisterMetaType<Ax::CameraData*>("Ax::CameraData*");
            qRegisterMetaType<Ax::ExportData*>("Ax::ExportData*");
            qRegisterMetaType<Ax::ExportCommentData*>("Ax::ExportCommentData*");
            qRegisterMetaType<Ax::Camera*>("Ax::Camera*");
            qRegisterMetaType<Ax::Editor*>("Ax::Editor*");
            qRegisterMetaType<Ax::ProcessManager*>("Ax::ProcessManager*");
            qRegisterMetaType<Ax::SceneManager*>("Ax::SceneManager*");
            qRegisterMetaType<Ax::SelectManager*>("Ax::SelectManager*");
            qRegisterMetaType<Ax::ViewPort*>("Ax::ViewPort*");
            qRegisterMetaType<Ax::Editor::ObjectType>("Ax::Editor::ObjectType");
            qRegisterMetaType<Ax::Editor::OpenType>("Ax::Editor::OpenType");
            qRegisterMetaType<Ax::ProcessManager::ProcessId>("Ax::ProcessManager::ProcessId");
            qRegisterMetaType<Ax::ProcessManager::ExportDataType>("Ax::ProcessManager::ExportDataType");
            qRegisterMetaType<Ax::ProcessManager::InputDataResult>("Ax::ProcessManager::InputDataResult");
            qRegisterMetaType<Ax::SceneManager::ModeRenderingModel>("Ax::SceneManager::ModeRenderingModel");
            qRegisterMetaType<Ax::SceneManager::ViewOrientation>("Ax::SceneManager::ViewOrientation");

            // The rendering library's dispatcher runs on the loading (GUI) thread from now on.
            m_application = new LYR::Application;
            // An attribute set after the application exists is ignored with a warning.
            if (!QCoreApplication::instance())
                QCoreApplication::setAttribute(Qt::AA_UseDesktopOpenGL, true);
        } catch (const std::exception& e) {
            vlog::getLogger(__FILE__, __LINE__, Q_FUNC_INFO).error(QString::fromUtf8(e.what()));
        } catch (...) {
            vlog::getLogger(__FILE__, __LINE__, Q_FUNC_INFO).error(QStringLiteral("set-up failed"));
        }
    }

    ~LoadTimeState()
    {
        try {
            // Qt's application (and its windows) before the rendering library's, whose dispatcher
            // Qt's windows may still use; at process exit a Qt application the server made stays
            // (Qt's globals are going), and the rendering library's with it. The log last, once,
            // for every control together.
            if (QAxFactory::deleteOwnedApplication())
                delete std::exchange(m_application, nullptr);
            vlog::shutDownLogger();
        } catch (...) {
        }
    }

    LoadTimeState(const LoadTimeState&) = delete;
    LoadTimeState& operator=(const LoadTimeState&) = delete;

private:
    LYR::Application* m_application = nullptr;
};

LoadTimeState g_loadTimeState;

// A host with its own Qt application runs Qt's loop rather than waiting in GetMessageW: the
// rendering library's queue is pumped from Qt's loop then.
void pumpQueueFromHostQtLoop()
{
    static QPointer<QObject> pump;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || pump || QAxFactory::ownsApplication())
        return;
    pump = new w32::QtQueuePump(app);
}

template <class T>
void replace(T*& slot, T* made)
{
    delete std::exchange(slot, made);
}

} // namespace

namespace Ax {

struct ZynViewActiveX::Private {
    // Qt children of the control.
    QPointer<GrGraphicsScene> scene;
    QPointer<GrDocument> document;
    ViewPort* viewPort = nullptr;
    Editor* editor = nullptr;
    ProcessManager* processManager = nullptr;
    SelectManager* selectManager = nullptr;
    SceneManager* sceneManager = nullptr;
    std::shared_ptr<PluginManager> pluginManager;
    // Events that reach a dying control build nothing.
    bool destroying = false;
};

int languageIndex(int lang)
{
    return lang == ZynViewActiveX::ru ? 1 : 0;
}

ZynViewActiveX::ZynViewActiveX(QWidget* parent) : GrGraphicsViewEmbeded(parent), d(new Private)
{
    pumpQueueFromHostQtLoop();
}

ZynViewActiveX::~ZynViewActiveX()
{
    try {
        d->destroying = true;
        if (d->processManager) {
            // This control's tool, not whichever control's happens to be current; the current
            // editor goes back to the one before unless it was ours.
            IEditorDocument* previous = IEditorDocument::currentEditor();
            PluginManager* previousManager = PluginManager::current();
            makeCurrent();
            d->processManager->stopCurrentProcess();
            if (previous != GrGraphicsView::editorDocument())
                IEditorDocument::setCurrentEditor(previous);
            if (previousManager && previousManager != d->pluginManager.get())
                previousManager->makeCurrent();
        }
        if (d->scene) {
            if (LYR::Viewport* viewport = d->scene->GetViewPort())
                viewport->DeleteBackgroundImage();
            delete std::exchange(d->viewPort, nullptr);
            delete std::exchange(d->processManager, nullptr);
            delete std::exchange(d->selectManager, nullptr);
            delete std::exchange(d->sceneManager, nullptr);
        }
        d->pluginManager.reset();
        delete std::exchange(d->sceneManager, nullptr);
        delete std::exchange(d->selectManager, nullptr);
        delete std::exchange(d->processManager, nullptr);
        delete std::exchange(d->editor, nullptr);
        delete std::exchange(d->viewPort, nullptr);
        // The scene's tools reach the view through the editor document while they stop: the scene
        // goes now, while the view is whole, rather than among the widget's children later.
        delete d->scene.data();
    } catch (const std::exception& e) {
        VLOG_HERE().error(QString::fromUtf8(e.what()));
    } catch (...) {
        VLOG_HERE().error(QStringLiteral("control shutdown failed"));
    }
    delete std::exchange(d, nullptr);
}

bool ZynViewActiveX::init()
{
    if (!GrGraphicsView::init())
        return false;
    VLOG_HERE().trace(QStringLiteral("ActiveX View initialization"));
    d->document = new GrDocument(this);
    d->scene = crateScene();
    setDocument(d->document);
    setScene(d->scene);
    d->document->init();
    createActionDefault(false);
    d->scene->setEditor(GrGraphicsView::editorDocument());
    GrGlobalFlags::SetContinuesOrbit(true);

    EditorDocument* editor = GrGraphicsView::editorDocument();
    replace(d->viewPort, new ViewPort(d->scene));
    replace(d->editor, new Editor(editor));
    replace(d->sceneManager, new SceneManager(d->scene));
    replace(d->selectManager, new SelectManager(editor));
    replace(d->processManager, new ProcessManager(this));
    IEditorDocument::setCurrentEditor(editor);
    d->scene->setSceneAndViewportRect(geometry());

    connect(d->document, &GrDocument::rebuildAllReps, d->scene, &GrGraphicsScene::slotStartRebuildAllReps,
            Qt::QueuedConnection);
    connect(d->document, &GrDocument::signalCountObjects, d->scene, &GrGraphicsScene::signalCountObjects);
    connect(d->document, &GrDocument::signalCurrentIndexObject, d->scene, &GrGraphicsScene::signalCurrentIndexObject);
    connect(d->document, &GrDocument::clearContents, d->scene, &GrGraphicsScene::cleanPresentation);

    d->pluginManager = loadViewerPlugins();
    return true;
}

IEditorDocument* ZynViewActiveX::editorDocument()
{
    return GrGraphicsView::editorDocument();
}

PluginManager* ZynViewActiveX::pluginManager() const
{
    return d ? d->pluginManager.get() : nullptr;
}

void ZynViewActiveX::makeCurrent()
{
    if (EditorDocument* editor = GrGraphicsView::editorDocument())
        IEditorDocument::setCurrentEditor(editor);
    if (d->pluginManager)
        d->pluginManager->makeCurrent();
}

void ZynViewActiveX::setLanguage(Ax::ZynViewActiveX::Language lang)
{
    VLOG_HERE().trace(QString());
    Languages::setLanguage(languageIndex(lang) == 1 ? Languages::Russian : Languages::English);
}

Ax::ViewPort* ZynViewActiveX::getViewPort()
{
    VLOG_HERE().trace(QString());
    init();
    return d->viewPort;
}

Ax::Editor* ZynViewActiveX::getEditor()
{
    VLOG_HERE().trace(QString());
    init();
    return d->editor;
}

Ax::ProcessManager* ZynViewActiveX::getProcessManager()
{
    VLOG_HERE().trace(QString());
    init();
    return d->processManager;
}

Ax::SelectManager* ZynViewActiveX::getSelectManager()
{
    VLOG_HERE().trace(QString());
    init();
    return d->selectManager;
}

Ax::SceneManager* ZynViewActiveX::getSceneManager()
{
    VLOG_HERE().trace(QString());
    init();
    return d->sceneManager;
}

bool ZynViewActiveX::event(QEvent* event)
{
    if (d && !d->destroying) {
        try {
            if (!isInitialized())
                init();
            if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->matches(QKeySequence::Cancel)) {
                // A key in this control stops this control's tool, whichever control was current.
                makeCurrent();
                if (d->processManager)
                    d->processManager->stopCurrentProcess();
            } else if (event->type() == QEvent::WindowActivate) {
                makeCurrent();
            }
        } catch (const std::exception& e) {
            VLOG_HERE().error(QString::fromUtf8(e.what()));
        } catch (...) {
            VLOG_HERE().error(QStringLiteral("control event handling failed"));
        }
    }
    return QGraphicsView::event(event);
}

} // namespace Ax

QAXFACTORY_BEGIN(HOSTLINK_TYPELIB_ID, HOSTLINK_APP_ID)
QAXCLASS(Ax::ZynViewActiveX)
QAXCLASS(Ax::CameraData)
QAXTYPE(Ax::ExportData)
QAXTYPE(Ax::ExportCommentData)
QAXTYPE(Ax::Camera)
QAXTYPE(Ax::Editor)
QAXTYPE(Ax::ProcessManager)
QAXTYPE(Ax::SceneManager)
QAXTYPE(Ax::SelectManager)
QAXTYPE(Ax::ViewPort)
QAXFACTORY_END()
