/*
 * Turns pointer events into pick signals of the owning ObjectPickSelection. OnEventFilter works in
 * two steps: under m_mutex it updates the pointer state and builds a PickSelectionEvent from
 * m_lastPick, then with the mutex released it emits one signal. Only hover moves pick; presses and
 * releases reuse what the last hover stored. EmittingScope records the emitting thread for the
 * time of the emission, so events that a handler causes on that same thread return before they
 * pick or signal.
 */
#include "corelib/visual/lyr_pickselectioneventlistener.h"

#include "corelib/kernel/lyr_event.h"
#include "corelib/visual/lyr_objectpickselection.h"
#include "corelib/visual/lyr_objectpickselection_p.h"
#include "corelib/visual/lyr_pickselectionevent.h"

#include <memory>
#include <thread>

namespace LYR {

namespace {

// Carries the choice made under the lock to the emission after it.
enum class Signal { None, Pressed, Released, HoverMove };

// Marks the emitting thread for the time of one emission.
class EmittingScope
{
public:
    explicit EmittingScope(PickSelectionEventListenerPrivate& d) : m_d(d)
    {
        // Locked for the assignment only; the emission that follows must run without the mutex.
        MutexLocker lock(&m_d.m_mutex);
        m_d.m_emittingThread = std::this_thread::get_id();
    }
    ~EmittingScope()
    {
        try {
            MutexLocker lock(&m_d.m_mutex);
            // A default-constructed id equals that of no running thread, so the next event on this
            // thread is reported again.
            m_d.m_emittingThread = std::thread::id();
        } catch (...) { // NOLINT(bugprone-empty-catch): a destructor must not throw
        }
    }
    EmittingScope(const EmittingScope&) = delete;
    EmittingScope& operator=(const EmittingScope&) = delete;

private:
    PickSelectionEventListenerPrivate& m_d;
};

} // namespace

LYR_OBJECT_IMPL(PickSelectionEventListener)

PickSelectionEventListener::PickSelectionEventListener(ObjectPickSelection* owner)
    : m_p(new PickSelectionEventListenerPrivate)
{
    m_p->m_owner = owner;
}

PickSelectionEventListener::~PickSelectionEventListener()
{
    delete m_p;
}

void PickSelectionEventListener::SetOwner(ObjectPickSelection* owner)
{
    m_p->m_owner = owner;
}

ObjectPickSelection* PickSelectionEventListener::GetOwner() const
{
    return m_p->m_owner;
}

bool PickSelectionEventListener::OnEventFilter(Object*, ProcessEvent* event)
{
    PickSelectionEventListenerPrivate& d = *m_p;
    if (!d.m_owner || !event)
        return false;
    ObjectPickSelectionPrivate& owner = d.m_owner->lyr_d();
    // Until the component is bound there is no scene to pick in.
    if (!owner.m_pGraphicsScene && !owner.m_pickOverride)
        return false;

    Signal signal = Signal::None;
    std::shared_ptr<PickSelectionEvent> pick;
    const auto type = event->GetType();
    switch (type) {
    case ProcessEvent::LeftButtonPress:
    case ProcessEvent::MiddleButtonPress:
    case ProcessEvent::RightButtonPress:
    case ProcessEvent::LeftButtonRelease:
    case ProcessEvent::MiddleButtonRelease:
    case ProcessEvent::RightButtonRelease: {
        auto* mouse = dynamic_cast<MouseEvent*>(event);
        if (!mouse)
            return false;
        const bool press = type == ProcessEvent::LeftButtonPress || type == ProcessEvent::MiddleButtonPress ||
                           type == ProcessEvent::RightButtonPress;
        if (press)
            d.m_pressed = true;
        MutexLocker lock(&d.m_mutex);
        if (!press)
            d.m_pressed = false;
        // A handler's nested event loop: the pointer state follows, nothing is reported twice.
        if (d.m_emittingThread == std::this_thread::get_id())
            return false;
        // Built under the lock because it reads m_lastPick. Flags and position come from the
        // button event itself, the picked object from the last successful hover.
        pick = owner.BuildEvent(d.m_lastPick, mouse->GetFlags(), mouse->GetWindowPos());
        signal = press ? Signal::Pressed : Signal::Released;
        break;
    }
    case ProcessEvent::HoverMove: {
        auto* hover = dynamic_cast<HoverEvent*>(event);
        if (!hover)
            return false;
        MutexLocker lock(&d.m_mutex);
        if (d.m_emittingThread == std::this_thread::get_id())
            return false;
        const IntPoint pos = hover->GetPosition();
        // No picking during a drag: a press of any of the three buttons sets m_pressed and a
        // release of any clears it, so letting go of one of two held buttons lets hovering pick
        // again.
        if (d.m_pressed || !d.m_owner->IsHoverEnabled() || pos == d.m_lastHoverPos)
            return false;
        const std::optional<PickResult> result = owner.Pick(pos.GetX(), pos.GetY());
        // Without a current context nothing was picked: the last pick stays.
        if (!result)
            return false;
        d.m_lastPick = *result;
        pick = owner.BuildEvent(d.m_lastPick, hover->GetFlags(), pos);
        // Stored only after a successful pick, so a position whose pick failed is tried again when
        // it comes in next.
        d.m_lastHoverPos = pos;
        signal = Signal::HoverMove;
        break;
    }
    default:
        return false;
    }

    // Emitted after unlocking: a handler may run a nested event loop that sends more events here.
    EmittingScope scope(d);
    switch (signal) {
    case Signal::Pressed:
        d.m_owner->ObjectPressed(pick);
        break;
    case Signal::Released:
        d.m_owner->ObjectReleased(pick);
        break;
    case Signal::HoverMove:
        d.m_owner->ObjectHoverMove(pick);
        break;
    case Signal::None:
        break;
    }
    return false;
}

} // namespace LYR
