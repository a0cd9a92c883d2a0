/*
 * Carries a host's view settings to the scene, its viewport and its camera. The pointers fetched
 * on the way are checked for null, and a call that lacks one it needs changes nothing in the view.
 * Fitting and turning have two paths: the animated one goes through the scene's zoomFit or
 * changeView, the immediate one changes the viewport or camera directly and then repaints. The
 * constructor pushes the default rendering mode, so the stored mode and the scene agree from the
 * start.
 */
#include "scenemanager.h"

#include "guard.h"

#include "corelib/nodes/lyr_scenesegment.h"
#include "graphics/lyr_camera.h"
#include "graphics/lyr_viewport.h"
#include "rendering/lyr_renderstate.h"
#include "rendering/lyr_scenecontent.h"
#include "services/vlog.h"
#include "viewscene/gr_scene.h"

#include <zyn/box.h>

namespace Ax {

namespace {

// Shared by the immediate fits and the animated turn, so that they frame the same box alike.
constexpr double kFitFactor = 1.8;

} // namespace

SceneManager::SceneManager(GrGraphicsScene* scene, QObject* parent) : QObject(parent), m_scene(scene)
{
    setRenderingMode(DimmedWireframeImage);
}

SceneManager::~SceneManager() = default;

int SceneManager::viewRenderMode(int mode)
{
    switch (mode) {
    case Wireframe:
        return LYR::ModeWireframe;
    case HiddenLinesRemoved:
        return LYR::ModeHiddenLinesRemoved;
    case Shaded:
        return LYR::ModeShaded;
    // DimmedWireframeImage (3) and numbers outside the enumeration, such as 9 or -1, all end here.
    default:
        return LYR::ModeShadedWithEdges;
    }
}

void SceneManager::repaint()
{
    if (m_scene)
        m_scene->update();
}

void SceneManager::setRenderingMode(Ax::SceneManager::ModeRenderingModel mode)
{
    VLOG_HERE().trace(QString());
    guarded(Q_FUNC_INFO, [&] {
        // Stored as given, before the mapping: after a host passes 9, renderingMode() returns 9
        // while the scene draws shaded with edges.
        m_renderingMode = mode;
        if (m_scene)
            m_scene->SetRenderMode(static_cast<LYR::RenderMode>(viewRenderMode(mode)));
    });
}

void SceneManager::setBackgroundScene(const QColor& color1, const QColor& color2)
{
    VLOG_HERE().trace(QString());
    guarded(Q_FUNC_INFO, [&] {
        if (!m_scene)
            return;
        m_scene->setBackgroundScene(color1, color2);
        repaint();
    });
}

void SceneManager::setOrthographicProjection(bool ortho)
{
    VLOG_HERE().trace(QString());
    guarded(Q_FUNC_INFO, [&] {
        if (LYR::Viewport* viewport = m_scene ? m_scene->GetViewPort() : nullptr) {
            viewport->SetOrthographicProjection(ortho);
            repaint();
        }
    });
}

bool SceneManager::isOrthographicProjection()
{
    return guarded(Q_FUNC_INFO, false, [&]() -> bool {
        const LYR::Viewport* viewport = m_scene ? m_scene->GetViewPort() : nullptr;
        return viewport && viewport->IsOrthographicProjection();
    });
}

void SceneManager::setZoomToFit(bool smoothTransition)
{
    VLOG_HERE().trace(QString());
    guarded(Q_FUNC_INFO, [&] {
        if (!m_scene)
            return;
        if (smoothTransition) {
            // The empty box asks the scene for a fit to its whole content.
            m_scene->zoomFit(MbCube(), true);
            return;
        }
        // The whole content at once, the same box the animated fit takes.
        const LYR::SceneContent* content = m_scene->GetSceneContent();
        LYR::Viewport* viewport = m_scene->GetViewPort();
        if (content && viewport) {
            const MbCube box = content->GetBoundingBox();
            // A scene without content has no box to frame, so its camera stays where it is.
            if (!box.IsEmpty())
                viewport->ZoomToFit(box, kFitFactor);
        }
        repaint();
    });
}

void SceneManager::setZoomToFitOnSelection(bool smoothTransition)
{
    VLOG_HERE().trace(QString());
    guarded(Q_FUNC_INFO, [&] {
        if (!m_scene)
            return;
        // Starts empty and grows to enclose each selected segment's box, so two parts that lie
        // apart are framed together.
        MbCube box;
        if (const LYR::SceneContent* content = m_scene->GetSceneContent())
            for (const LYR::SceneSegment* segment : content->GetMinimumSelectedSegments())
                if (segment)
                    box |= segment->GetBoundingBox();
        if (smoothTransition) {
            m_scene->zoomFit(box, true);
            return;
        }
        LYR::Viewport* viewport = m_scene->GetViewPort();
        if (viewport && !box.IsEmpty())
            viewport->ZoomToFit(box, kFitFactor);
        repaint();
    });
}

void SceneManager::setViewOrientation(Ax::SceneManager::ViewOrientation orientation, bool smoothTransition)
{
    VLOG_HERE().trace(QString());
    guarded(Q_FUNC_INFO, [&] {
        LYR::Viewport* viewport = m_scene ? m_scene->GetViewPort() : nullptr;
        LYR::Camera* camera = viewport ? viewport->GetCamera() : nullptr;
        // The camera knows seven views; any other value turns nothing.
        if (!camera || orientation < FrontView || orientation > IsoXYZView)
            return;
        const auto turned = static_cast<LYR::Orientation>(orientation);
        if (!smoothTransition) {
            camera->SetViewOrientation(turned);
            repaint();
            return;
        }
        // The animation needs both end positions. The live camera is turned and fitted to work out
        // the target, then put back to the saved start before changeView moves it. Without that
        // step back the view would already stand at the target and there would be no movement to
        // show.
        const LYR::Camera start(*camera);
        // Turned first: the fit frames the box as seen from the new side.
        camera->SetViewOrientation(turned);
        if (const LYR::SceneContent* content = m_scene->GetSceneContent()) {
            const MbCube box = content->GetBoundingBox();
            if (!box.IsEmpty())
                viewport->ZoomToFit(box, kFitFactor);
        }
        const LYR::Camera target(*camera);
        camera->Init(start);
        m_scene->changeView(target, true);
    });
}

} // namespace Ax
