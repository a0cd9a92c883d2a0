/*
 * Runs a scene in a window of its own by wiring an engine, its three components, a root essence
 * and a forward renderer to that window. The private object makes the parts, the constructor
 * connects them, and the first show event hangs the shown tree and the settings under the root and
 * hands the root to the engine. Ownership moves in stages, so one release helper serves both a
 * failed constructor and the destructor, using the engine's component list and m_started to tell
 * which parts are still the window's to delete.
 */
#include "viewer/lyr_renderwindow.h"
#include "viewer/lyr_renderwindow_p.h"

#include "corelib/kernel/lyr_event.h"
#include "corelib/nodes/lyr_essence.h"
#include "corelib/visual/lyr_lyrixengine.h"
#include "corelib/visual/lyr_renderlyrix.h"
#include "interaction/frontend/lyr_inputdeviceslyrix.h"
#include "interaction/frontend/lyr_inputinstallation.h"
#include "logic/lyr_logiclyrix.h"
#include "render/framegraph/lyr_forwardrenderer.h"
#include "render/frontend/lyr_rendersettings.h"
#include "viewer/lyr_renderingareaformat.h"

#include <memory>

namespace LYR {

LYR_OBJECT_IMPL(RenderWindow)

RenderWindowPrivate::RenderWindowPrivate()
    : m_pRenderLyrix(new RenderLyrix(nullptr)), m_pInputDevices(new InputDevicesLyrix(nullptr)),
      m_pEngine(new LyrixEngine(nullptr)), m_pRenderSettings(new RenderSettings(nullptr)),
      m_pForwardRenderer(new ForwardRenderer()), m_pInputInstallation(new InputInstallation(nullptr)),
      m_pLogic(new LogicLyrix(nullptr)), m_pRootEntity(new Essence(nullptr))
{
}

RenderWindowPrivate::~RenderWindowPrivate() = default;

namespace {

// Deletes what the window made and still owns: the engine with whatever it took over (the
// installed components, and the root essence with its features and the shown tree once
// shown), then what never reached it.
void lyr_ReleaseRenderWindowParts(RenderWindowPrivate& d)
{
    // Read before the engine is deleted, because the component list goes with it.
    bool installed = false;
    if (d.m_pEngine) {
        installed = !d.m_pEngine->GetComponents().empty();
        delete d.m_pEngine;
        d.m_pEngine = nullptr;
    }
    // An empty list means construction failed before the first component went in. Otherwise the
    // engine has already deleted what it took, and deleting again here would free it twice.
    if (!installed) {
        delete d.m_pRenderLyrix;
        delete d.m_pInputDevices;
        delete d.m_pLogic;
    }
    d.m_pRenderLyrix = nullptr;
    d.m_pInputDevices = nullptr;
    d.m_pLogic = nullptr;
    // The forward renderer has no parent if construction failed before SetActiveFrameGraph. Its
    // parent is checked before the settings are deleted, since a child goes with them and the
    // pointer could no longer be followed.
    if (!d.m_started) {
        // Never shown: the root holds nothing yet, and the frame graph is the settings' child.
        if (d.m_pForwardRenderer && !d.m_pForwardRenderer->GetParent())
            delete d.m_pForwardRenderer;
        delete d.m_pRootEntity;
        delete d.m_pInputInstallation;
        delete d.m_pRenderSettings;
    }
    d.m_pRootEntity = nullptr;
    d.m_pInputInstallation = nullptr;
    d.m_pRenderSettings = nullptr;
    d.m_pForwardRenderer = nullptr;
}

} // namespace

RenderWindow::RenderWindow(Window* parent) : Window(*new RenderWindowPrivate, parent)
{
    RenderWindowPrivate& d = lyr_d();
    // A constructor that throws never reaches ~RenderWindow, and the private part's destructor
    // deletes none of its raw pointers, so the catch block has to release them.
    try {
        SetRenderingAreaType(RenderingArea::OpenGLArea);
        SetSize(1024, 768);

        RenderingAreaFormat format;
        format.SetDepthBufferSize(24);
        format.SetSamples(4);
        format.SetStencilBufferSize(8);
        SetFormat(format);
        RenderingAreaFormat::SetDefaultFormat(format);

        Create();

        // The renderer takes its surface when the component is installed, so the area comes
        // first.
        d.m_pRenderLyrix->SetRenderingArea(this);
        d.m_pRenderLyrix->SetRenderContainer(std::shared_ptr<RenderContainer>());
        d.m_pEngine->ComponentInstallation(d.m_pRenderLyrix);
        d.m_pEngine->ComponentInstallation(d.m_pInputDevices);
        d.m_pEngine->ComponentInstallation(d.m_pLogic);
        d.m_pForwardRenderer->SetSurface(this);
        d.m_pRenderSettings->SetActiveFrameGraph(d.m_pForwardRenderer);
        d.m_pInputInstallation->SetEventTranslator(this);
    } catch (...) {
        lyr_ReleaseRenderWindowParts(d);
        throw;
    }
}

// The parts are released here, while the window they draw into and take input from still exists;
// the Window base is destroyed only after this body.
RenderWindow::~RenderWindow()
{
    lyr_ReleaseRenderWindowParts(lyr_d());
}

// Only stores the pointer, which OnShowEvent reads once. A second call before the first show
// replaces the earlier tree, and null leaves the root with just its two features.
void RenderWindow::SetTopAnything(Essence* tree)
{
    lyr_d().m_pShownTree = tree;
}

ForwardRenderer* RenderWindow::GetDefaultForwardRenderer() const
{
    return lyr_d().m_pForwardRenderer;
}

Camera* RenderWindow::GetCamera() const
{
    const ForwardRenderer* frameGraph = lyr_d().m_pForwardRenderer;
    return frameGraph ? frameGraph->GetCamera() : nullptr;
}

SceneContent* RenderWindow::GetSceneContent() const
{
    return nullptr;
}

void RenderWindow::OnShowEvent(ShowEvent* event)
{
    RenderWindowPrivate& d = lyr_d();
    // Later shows skip this block: wrapping the same root in a second shared_ptr would delete it
    // twice.
    if (!d.m_started && d.m_pEngine) {
        if (d.m_pShownTree)
            d.m_pShownTree->SetParent(d.m_pRootEntity);
        d.m_pRootEntity->AddFeature(d.m_pRenderSettings);
        d.m_pRootEntity->AddFeature(d.m_pInputInstallation);
        // From here the engine owns the root, and with it the features and the shown tree.
        std::shared_ptr<Essence> root(d.m_pRootEntity);
        // Set before the hand-over because the shared_ptr already owns the root; if SetTopEssence
        // throws, the release helper must not delete the root again.
        d.m_started = true;
        d.m_pEngine->SetTopEssence(std::move(root));
    }
    Window::OnShowEvent(event);
}

// Takes the size from the window's current geometry, not from the event.
void RenderWindow::OnResizeEvent(ResizeEvent*)
{
    if (RenderLyrix* renderLyrix = lyr_d().m_pRenderLyrix)
        renderLyrix->SetSize(GetGeometry().GetSize(), nullptr);
}

// The downcast holds because the constructor gives Window a RenderWindowPrivate.
RenderWindowPrivate& RenderWindow::lyr_d()
{
    return static_cast<RenderWindowPrivate&>(Window::lyr_d());
}

const RenderWindowPrivate& RenderWindow::lyr_d() const
{
    return static_cast<const RenderWindowPrivate&>(Window::lyr_d());
}

} // namespace LYR
