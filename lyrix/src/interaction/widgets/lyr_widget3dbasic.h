#pragma once

// The base of overlay widgets that a renderer draws by itself over the scene: an essence that
// knows the viewport it is drawn for and can be switched on and off. Used on the thread that
// owns the view.

#include "corelib/lyr_export.h"
#include "corelib/nodes/lyr_essence.h"

namespace LYR {

class Viewport;
class Widget3DBasicPrivate;

class LYR_API Widget3DBasic : public Essence
{
    LYR_OBJECT(Widget3DBasic, Essence)

public:
    ~Widget3DBasic() override;
    Widget3DBasic(const Widget3DBasic&) = delete;
    Widget3DBasic& operator=(const Widget3DBasic&) = delete;

    // The viewport is not owned; derived widgets may react to the change.
    void SetViewport(Viewport* viewport);
    [[nodiscard]] Viewport* GetViewport() const;
    // Read by the renderer before each frame; true at first.
    void SetVisible(bool visible);
    [[nodiscard]] bool IsVisible() const;

    [[nodiscard]] Widget3DBasicPrivate& lyr_d();
    [[nodiscard]] const Widget3DBasicPrivate& lyr_d() const;

protected:
    Widget3DBasic(Widget3DBasicPrivate& d, Node* parent);
};

} // namespace LYR
