#pragma once

// The viewport's background views: what it draws behind the scene of a view besides its clear
// colour, an image stretched over the whole view or a vertical two-colour gradient. The viewport
// owns at most one view and draws it each frame, after the lights and before the scene, on the
// thread whose context is current.

#include "corelib/kernel/lyr_color.h"
#include "corelib/lyr_export.h"

#include <memory>

namespace LYR {

class GeometryRep;
class Image;
class Material;
class OpenGLShaderProgram;
class RenderObject;

class LYR_API AbsBackgroundView
{
public:
    virtual ~AbsBackgroundView();
    virtual void OGLDraw() = 0;

protected:
    AbsBackgroundView() = default;
    AbsBackgroundView(const AbsBackgroundView&) = delete;
    AbsBackgroundView& operator=(const AbsBackgroundView&) = delete;
};

// The image as the texture of a 2 x 2 rectangle drawn under an orthographic (-1, 1) projection,
// replacing the lit colour. Expects the model-view to be the identity when drawn.
class LYR_API BackgroundView : public AbsBackgroundView
{
public:
    // Uploads the image at once when a context is current; otherwise at the first draw.
    explicit BackgroundView(const Image& image);
    ~BackgroundView() override;

    // Nothing without a current context; fails lyr_Assert ("func != nullptr") when it has no
    // function list. Leaves blending off.
    void OGLDraw() override;
    // Whether the image is on the graphics card.
    [[nodiscard]] bool IsTextureLoaded() const;

private:
    GeometryRep* m_rectangle;
    std::unique_ptr<RenderObject> m_object;
    // Not owned: the rectangle's geometry holds it.
    Material* m_material = nullptr;
    // Kept only while no texture could be made from it.
    std::unique_ptr<Image> m_pending;
};

// Bottom colour at the bottom edge, top colour at the top edge, linear in between, drawn by a
// small GLSL program built at the first draw.
class LYR_API GradientBackgroundView : public AbsBackgroundView
{
public:
    explicit GradientBackgroundView(const Color& top = Color(), const Color& bottom = Color());
    ~GradientBackgroundView() override;

    // Nothing without a current context with both function lists, or with an invalid colour.
    // Builds the program at the first such draw; a program that did not link is never tried again
    // and never drawn.
    void OGLDraw() override;

    [[nodiscard]] const Color& GetTopColour() const { return m_topColour; }
    [[nodiscard]] const Color& GetBottomColour() const { return m_bottomColour; }
    void SetTopColour(const Color& colour) { m_topColour = colour; }
    void SetBottomColour(const Color& colour) { m_bottomColour = colour; }
    [[nodiscard]] bool IsProgramBuilt() const { return m_programBuilt; }
    [[nodiscard]] bool IsProgramLinked() const;

private:
    bool m_programBuilt = false;
    Color m_topColour;
    Color m_bottomColour;
    std::shared_ptr<OpenGLShaderProgram> m_program;
};

} // namespace LYR
