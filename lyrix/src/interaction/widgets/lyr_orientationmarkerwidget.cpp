/*
 * Draws the orientation triad into a square in one corner of the viewport, turned like the camera.
 * The model fills the private part's container, and Render draws that container with a viewport,
 * projection and cleared depth of its own. A new corner or view size only marks the rectangle
 * dirty; the next Render recomputes it. Render returns before changing any OpenGL state when
 * rectangle, box, camera or function lists are not usable, and afterwards a local guard puts
 * matrices and viewport back however the function is left.
 */
#include "interaction/widgets/lyr_orientationmarkerwidget.h"

#include "corelib/common/lyr_globalflags.h"
#include "corelib/lyr_global.h"
#include "graphics/lyr_camera.h"
#include "graphics/lyr_rendercontainer.h"
#include "graphics/lyr_viewport.h"
#include "interaction/widgets/lyr_lyrixnativemarkermodel.h"
#include "interaction/widgets/lyr_orientationmarkerwidget_p.h"
#include "opengl/lyr_openglcontextinterface.h"
#include "opengl/lyr_openglfunctionlistinterface.h"
#include "rendering/lyr_renderstate.h"

#include <zyn/matrix.h>

#include <cmath>

namespace LYR {

namespace {

constexpr int kCornerSize = 130;
// The triad is scaled by 1 / (kDiagonalShare x its box diagonal), which keeps the turning triad
// inside its square.
constexpr double kDiagonalShare = 0.65;

} // namespace

// ---- Private part ---------------------------------------------------------------------

OrientationMarkerWidgetPrivate::OrientationMarkerWidgetPrivate() : m_pContainer(std::make_unique<RenderContainer>())
{
}

OrientationMarkerWidgetPrivate::~OrientationMarkerWidgetPrivate() = default;

void OrientationMarkerWidgetPrivate::SetViewport(Viewport* viewport)
{
    // A null viewport is passed to the base as well; it just gets no connection.
    Widget3DBasicPrivate::SetViewport(viewport);
    // Once per viewport: the renderer may hand the same one over again.
    if (viewport)
        (void)Object::Connect(viewport, "ViewportSizeModified(const Size&)", &lyr_p(),
                              "ViewportSizeModified(const Size&)", AutoConnection | UniqueConnection);
}

void OrientationMarkerWidgetPrivate::UpdateCornerRect()
{
    // The flag stays set while the viewport is missing or the container is empty, so the next
    // Render tries again.
    if (!m_cornerDirty || !m_pViewport || m_pContainer->GetBoundingBox(false).IsEmpty())
        return;
    int w = 0;
    int h = 0;
    m_pViewport->GetViewportSize(w, h);
    int x0 = 0;
    int y0 = 0;
    int x1 = 0;
    int y1 = 0;
    // y counts from the bottom, as glViewport takes it. In a view of 800 x 600, TopRight gives
    // (670, 470) to (800, 600) and BottomLeft gives (0, 0) to (130, 130).
    switch (m_corner) {
    case OrientationMarkerWidget::TopLeft:
        x0 = 0, y0 = h - kCornerSize, x1 = kCornerSize, y1 = h;
        break;
    case OrientationMarkerWidget::TopRight:
        x0 = w - kCornerSize, y0 = h - kCornerSize, x1 = w, y1 = h;
        break;
    case OrientationMarkerWidget::BottomLeft:
        x0 = 0, y0 = 0, x1 = kCornerSize, y1 = kCornerSize;
        break;
    case OrientationMarkerWidget::BottomRight:
        x0 = w - kCornerSize, y0 = 0, x1 = w, y1 = kCornerSize;
        break;
    default:
        // An unknown corner keeps the previous rectangle and leaves the flag set.
        return;
    }
    if (x0 <= x1 && y0 <= y1) {
        m_x0 = x0;
        m_y0 = y0;
        m_x1 = x1;
        m_y1 = y1;
        m_cornerDirty = false;
    }
}

// ---- Widget ---------------------------------------------------------------------------

LYR_OBJECT_IMPL(OrientationMarkerWidget)

OrientationMarkerWidget::OrientationMarkerWidget(Node* parent)
    : Widget3DBasic(*new OrientationMarkerWidgetPrivate, parent)
{
    lyr_d().JoinOnConstruction();
    // The model gets this widget as its object parent, which is how it later finds the container
    // to fill.
    SetModel(new LyrixNativeMarkerModel(this));
}

OrientationMarkerWidget::~OrientationMarkerWidget()
{
    // The copies point at geometries the widget's features own.
    lyr_d().m_pContainer->Clear();
}

void OrientationMarkerWidget::SetModel(AbstractRenderModel* model)
{
    Widget3DBasic::SetModel(model);
}

MbCube OrientationMarkerWidget::GetBoundingBox() const
{
    return lyr_d().m_pContainer->GetBoundingBox(false);
}

OrientationMarkerWidget::Corner OrientationMarkerWidget::GetCorner() const
{
    return lyr_d().m_corner;
}

void OrientationMarkerWidget::SetCorner(Corner corner)
{
    OrientationMarkerWidgetPrivate& d = lyr_d();
    // Setting the same corner again sends no signal and causes no new computation.
    if (d.m_corner == corner)
        return;
    d.m_corner = corner;
    CornerModified(corner);
    d.m_cornerDirty = true;
}

void OrientationMarkerWidget::GetCornerRect(int& x0, int& y0, int& x1, int& y1) const
{
    const OrientationMarkerWidgetPrivate& d = lyr_d();
    // These are the values of the last update, in logical pixels. After SetCorner or a resize they
    // stay the old ones until Render has run.
    x0 = d.m_x0;
    y0 = d.m_y0;
    x1 = d.m_x1;
    y1 = d.m_y1;
}

RenderContainer* OrientationMarkerWidget::GetRenderContainer() const
{
    return lyr_d().m_pContainer.get();
}

void OrientationMarkerWidget::CornerModified(Corner corner)
{
    lyr_Emit(&OrientationMarkerWidget::CornerModified, corner);
}

void OrientationMarkerWidget::ViewportSizeModified(const Size& /*size*/)
{
    // The size passed in is not needed, because UpdateCornerRect asks the viewport itself at the
    // next draw.
    lyr_d().m_cornerDirty = true;
}

void OrientationMarkerWidget::lyr_OnProcessed(float /*dValue*/) {}

void OrientationMarkerWidget::Render()
{
    OrientationMarkerWidgetPrivate& d = lyr_d();
    d.UpdateCornerRect();
    const MbCube box = d.m_pContainer->GetBoundingBox(false);
    // The comparisons are negated as a whole so that a NaN bound is turned away together with a
    // box whose minimum lies above its maximum.
    if (!d.IsCornerRectValid() ||
        !(box.pmin.x <= box.pmax.x && box.pmin.y <= box.pmax.y && box.pmin.z <= box.pmax.z))
        return;
    Camera* camera = d.m_pViewport ? d.m_pViewport->GetCamera() : nullptr;
    const double diagonal = box.GetDiagonal();
    // Turns away NaN too; a diagonal of zero would make the scale below infinite.
    if (!camera || !(diagonal > 0.0))
        return;
    OpenGLContextInterface* pContext = OpenGLContextInterface::GetCurrentContext();
    LYR_ASSERT(pContext != nullptr);
    OpenGLFunctionListInterface* f = pContext->GetFunctionList();
    if (!f || !pContext->GetExtraFunctionList())
        return;

    // The triad turns with the camera, at a size fixed by its own box.
    MbMatrix3D orientation = camera->GetViewMatrix();
    orientation.Normalize();
    // A diagonal of 4 gives 1 / (0.65 x 4), about 0.385, so a letter 2.18 out on its axis lands
    // about 0.84 from the centre, inside the range of -1 to 1 set up below.
    const double s = 1.0 / (kDiagonalShare * diagonal);
    orientation.ScaleX(s);
    orientation.ScaleY(s);
    orientation.ScaleZ(s);

    GLint saved[4] = {0, 0, 0, 0};
    // Read from OpenGL and not from the viewport object, so that whatever was in force before this
    // call is what returns.
    f->glGetIntegerv(GL_VIEWPORT, saved);
    // The corner is kept in logical pixels; a scaled screen's picture has more pixels.
    const double ratio = d.m_pViewport->GetDevicePixelRatio();
    // With a ratio of 1.5, a left edge of 670 becomes 1005 and the width of 130 becomes 195.
    const int x0 = static_cast<int>(std::lround(d.m_x0 * ratio));
    const int y0 = static_cast<int>(std::lround(d.m_y0 * ratio));
    const int width = static_cast<int>(std::lround((d.m_x1 - d.m_x0) * ratio));
    const int height = static_cast<int>(std::lround((d.m_y1 - d.m_y0) * ratio));
    f->glViewport(x0, y0, width, height);

    // Through the context, so that its matrix emulation follows the real stacks.
    pContext->oglMatrixMode(GL_PROJECTION);
    pContext->oglPushMatrix();
    pContext->oglLoadIdentity();
    // No perspective, and the same range of -1 to 1 in depth, so the scaled triad has to fit in
    // that direction too.
    pContext->oglOrtho(-1.0, 1.0, -1.0, 1.0, -1.0, 1.0);
    pContext->oglMatrixMode(GL_MODELVIEW);
    pContext->oglPushMatrix();
    pContext->oglLoadIdentity();
    // The flag is global and shared with other drawing, so its value is kept here for the guard to
    // put back.
    const bool pixelCulling = GlobalFlags::IsPixelCulling();
    // Everything below is undone also when a draw throws.
    struct Restore {
        OpenGLContextInterface* context;
        OpenGLFunctionListInterface* f;
        const GLint* viewport;
        bool pixelCulling;
        bool attributesPushed = false;
        ~Restore()
        {
            // The guard exists before the attributes are pushed. Without this flag, a throw in
            // between would pop an entry that belongs to the caller.
            if (attributesPushed) {
                // The pushed depth and scissor groups do not include face culling, so it is
                // switched off by hand.
                f->glDisable(GL_CULL_FACE);
                ::glPopAttrib();
            }
            GlobalFlags::SetPixelCulling(pixelCulling);
            // Each stack is popped in its own mode, and the modelview mode is left current.
            context->oglMatrixMode(GL_MODELVIEW);
            context->oglPopMatrix();
            f->glDisable(GL_BLEND);
            context->oglMatrixMode(GL_PROJECTION);
            context->oglPopMatrix();
            context->oglMatrixMode(GL_MODELVIEW);
            ::glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
        }
    } restore{pContext, f, saved, pixelCulling};

    f->glDisable(GL_TEXTURE_2D);
    f->glEnable(GL_BLEND);
    f->glEnable(GL_NORMALIZE);
    pContext->oglMultMatrix(orientation);
    GlobalFlags::SetPixelCulling(false);

    // Enabled before the push, so the pop leaves the depth test on.
    f->glEnable(GL_DEPTH_TEST);
    ::glPushAttrib(GL_DEPTH_BUFFER_BIT | GL_SCISSOR_BIT);
    restore.attributesPushed = true;
    // Only the square's depth: the scene's depth elsewhere stays readable (points under the
    // cursor are unprojected from it). A clear honours the write mask, restored with the
    // attributes.
    f->glEnable(GL_SCISSOR_TEST);
    f->glScissor(x0, y0, width, height);
    f->glDepthMask(GL_TRUE);
    f->glClear(GL_DEPTH_BUFFER_BIT);
    f->glEnable(GL_CULL_FACE);
    f->glCullFace(GL_BACK);
    // The transparent pass comes second, so that it blends over the shaded parts and is tested
    // against their depth.
    d.m_pContainer->DoRender(RenderContainer::kOrdinaryList, ModeShadedWithEdges, nullptr);
    d.m_pContainer->DoRender(RenderContainer::kOrdinaryList, ModeTransparent, nullptr);
}

OrientationMarkerWidgetPrivate& OrientationMarkerWidget::lyr_d()
{
    return static_cast<OrientationMarkerWidgetPrivate&>(Widget3DBasic::lyr_d());
}

const OrientationMarkerWidgetPrivate& OrientationMarkerWidget::lyr_d() const
{
    return static_cast<const OrientationMarkerWidgetPrivate&>(Widget3DBasic::lyr_d());
}

} // namespace LYR
