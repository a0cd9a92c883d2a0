#pragma once

// The base of overlay widgets that a renderer draws by itself over the scene: an essence that
// knows the viewport it is drawn for, can be switched on and off, owns render objects by key, and
// has a model object that builds its render objects. Used on the thread that owns the view.

#include "corelib/kernel/lyr_object.h"
#include "corelib/lyr_export.h"
#include "corelib/nodes/lyr_essence.h"

namespace LYR {

class RenderObject;
class Viewport;
class Widget3DBasicPrivate;

// Builds the render objects of the widget it belongs to (its object parent).
class LYR_API AbstractRenderModel : public Object
{
    LYR_OBJECT(AbstractRenderModel, Object)

public:
    ~AbstractRenderModel() override;

    virtual void BuildModel() = 0;

protected:
    explicit AbstractRenderModel(Object* parent);
};

class LYR_API Widget3DBasic : public Essence
{
    LYR_OBJECT(Widget3DBasic, Essence)

public:
    // Deletes the held objects; the model goes with the widget's object children.
    ~Widget3DBasic() override;
    Widget3DBasic(const Widget3DBasic&) = delete;
    Widget3DBasic& operator=(const Widget3DBasic&) = delete;

    // Makes `model` the current model and has it build at once; the previous model is deleted
    // later, from the event loop of its thread. The current model again does nothing; null is
    // refused with a warning.
    virtual void SetModel(AbstractRenderModel* model);
    [[nodiscard]] AbstractRenderModel* GetModel() const;
    // The viewport is not owned; derived widgets may react to the change.
    void SetViewport(Viewport* viewport);
    [[nodiscard]] Viewport* GetViewport() const;
    // Read by the renderer before each frame; true at first.
    void SetVisible(bool visible);
    [[nodiscard]] bool IsVisible() const;
    // Takes `object` under its node key. False, with `object` left to the caller, for null or
    // for a key held already (the held object stays).
    [[nodiscard]] bool AddObject(RenderObject* object);
    // Deletes every held object, in key order.
    void RemoveAllObjects();

    [[nodiscard]] Widget3DBasicPrivate& lyr_d();
    [[nodiscard]] const Widget3DBasicPrivate& lyr_d() const;

protected:
    Widget3DBasic(Widget3DBasicPrivate& d, Node* parent);
};

} // namespace LYR
