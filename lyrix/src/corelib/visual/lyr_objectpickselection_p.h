#pragma once

#include "corelib/engine/lyr_abslyrixcomponent_p.h"
#include "corelib/kernel/lyr_geometry.h"
#include "corelib/nodes/lyr_nodekey.h"
#include "corelib/thread/lyr_mutex.h"
#include "corelib/visual/lyr_objectpickselection.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

namespace LYR {

class PickSelectionEvent;
class PickSelectionEventListener;
class RenderObject;
class RenderSelection;

// What one pick found.
struct PickResult {
    NodeKey essenceKey;
    int geometryIndex = -1;
    NodeKey geometryKey;
    unsigned primitiveId = 0;
};

// The identifier that most pixels of a block of RGBA bytes carry (alpha ignored, 0 the
// background); of equally frequent ones the first to reach that count wins. 0 for background.
LYR_API unsigned lyr_PickDecideIdentifier(const unsigned char* rgba, std::size_t pixelCount);

class LYR_API ObjectPickSelectionPrivate : public AbsLyrixComponentPrivate
{
public:
    ObjectPickSelectionPrivate();
    ~ObjectPickSelectionPrivate() override;

    // Binds the component to its scene, once (lyr_Assert "m_pGraphicsScene == nullptr").
    void SetGraphicsScene(GraphicsScene* scene);

    // Picks at (x, y), pixels from the top left; nothing without a current context.
    std::optional<PickResult> Pick(int x, int y);
    // The kernel side of a pick, read from the bound scene.
    std::shared_ptr<PickSelectionEvent> BuildEvent(const PickResult& pick, unsigned flags, const IntPoint& pos) const;

    // The identifier under a block of the current read framebuffer (0 without a scene).
    unsigned ReadIdentifier(int left, int bottom, int width, int height) const;
    // The render object whose key carries the identifier in its low 24 bits; keys come from a
    // process-wide counter, so the identifier alone does not give the key.
    RenderObject* ResolveIdentifier(unsigned identifier) const;
    void PrimitivePass(RenderObject* object, int x, int y, int height, int& geometryIndex, unsigned& primitiveId) const;

    GraphicsScene* m_pGraphicsScene = nullptr;
    std::shared_ptr<RenderSelection> m_selection;
    std::unique_ptr<PickSelectionEventListener> m_listener;
    bool m_hoverEnabled = false;
    bool m_filterRegistered = false;
    // Replaces the GL pick (tests drive the listener without a view).
    std::function<std::optional<PickResult>(int, int)> m_pickOverride;
};

class PickSelectionEventListenerPrivate
{
public:
    Mutex m_mutex;
    bool m_pressed = false;
    PickResult m_lastPick;
    ObjectPickSelection* m_owner = nullptr;
    IntPoint m_lastHoverPos{0, 0};
    // The thread that is emitting a signal, so that its handler's own pointer events pass on.
    std::thread::id m_emittingThread;
};

} // namespace LYR
