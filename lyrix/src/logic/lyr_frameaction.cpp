/*
 * Emits a frame's dt to the connected slots, and hands the feature base a private part of the
 * derived type, which is what makes the downcasts in both accessors valid.
 */
#include "logic/lyr_frameaction.h"

#include "logic/lyr_frameaction_p.h"

namespace LYR {

LYR_OBJECT_IMPL(FrameAction)

FrameAction::FrameAction(Node* parent) : FrameAction(*new FrameActionPrivate, parent)
{
    // The protected constructor does not make this call.
    lyr_d().JoinOnConstruction();
}

FrameAction::FrameAction(FrameActionPrivate& d, Node* parent) : Feature(d, parent) {}

FrameAction::~FrameAction() = default;

void FrameAction::triggered(float dt)
{
    lyr_Emit(&FrameAction::triggered, dt);
}

FrameActionPrivate& FrameAction::lyr_d()
{
    return static_cast<FrameActionPrivate&>(Feature::lyr_d());
}

const FrameActionPrivate& FrameAction::lyr_d() const
{
    return static_cast<const FrameActionPrivate&>(Feature::lyr_d());
}

} // namespace LYR
