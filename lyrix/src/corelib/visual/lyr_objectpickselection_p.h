#pragma once

#include "corelib/engine/lyr_abslyrixcomponent_p.h"
#include "corelib/visual/lyr_objectpickselection.h"

#include <memory>

namespace LYR {

class LYR_API ObjectPickSelectionPrivate : public AbsLyrixComponentPrivate
{
public:
    ObjectPickSelectionPrivate();
    ~ObjectPickSelectionPrivate() override;

    // Binds the component to its scene, once (lyr_Assert "m_pGraphicsScene == nullptr").
    void SetGraphicsScene(GraphicsScene* scene);

    GraphicsScene* m_pGraphicsScene = nullptr;
    // Receives the filtered events; owned.
    std::unique_ptr<Object> m_listener;
    bool m_hoverEnabled = false;
    bool m_filterRegistered = false;
};

} // namespace LYR
