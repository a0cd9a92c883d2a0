/*
 * Converts Qt mouse and hover events into library events built on the stack and hands them to one
 * target. eventFilter sends button events and moves on the spot; a hover move only stores its
 * position and queues a call that sends it through FlushHover. m_hoverPending says that a position
 * waits, m_hoverQueued that a call already sits in the event loop. Both paths end in lyr_Send.
 */
#include "viewscene/gr_qtconvertereventlistener.h"

#include "services/vlog.h"

#include <QEvent>
#include <QGuiApplication>
#include <QHoverEvent>
#include <QMouseEvent>

#include "corelib/kernel/lyr_event.h"
#include "viewer/lyr_base_application.h"

#include <exception>

namespace LYR {
namespace QtLyrix {

namespace {

// Each modifier is mapped bit by bit, so Shift with Ctrl gives both flags; Meta and keypad bits
// are dropped.
unsigned lyr_ModifierFlags(Qt::KeyboardModifiers modifiers)
{
    unsigned flags = 0;
    if (modifiers & Qt::ShiftModifier)
        flags |= InputEvent::ShiftModifier;
    if (modifiers & Qt::ControlModifier)
        flags |= InputEvent::ControlModifier;
    if (modifiers & Qt::AltModifier)
        flags |= InputEvent::AltModifier;
    return flags;
}

unsigned lyr_ButtonFlags(Qt::MouseButtons buttons)
{
    unsigned flags = 0;
    if (buttons & Qt::LeftButton)
        flags |= InputEvent::LeftButton;
    if (buttons & Qt::MiddleButton)
        flags |= InputEvent::MiddleButton;
    if (buttons & Qt::RightButton)
        flags |= InputEvent::RightButton;
    return flags;
}

// The library's type of a press, release or double click (the left-button type of each), moved on
// by 3 for the middle and 6 for the right button; 0 for any other button.
ProcessEvent::EventType lyr_ButtonEventType(int leftType, Qt::MouseButton button)
{
    // The offsets rely on the library's enum keeping the same distances for press, release and
    // double click.
    switch (button) {
    case Qt::LeftButton:
        return static_cast<ProcessEvent::EventType>(leftType);
    case Qt::MiddleButton:
        return static_cast<ProcessEvent::EventType>(leftType + 3);
    case Qt::RightButton:
        return static_cast<ProcessEvent::EventType>(leftType + 6);
    default:
        return ProcessEvent::None;
    }
}

// The casts cut toward zero: 10.9 becomes 10 and -0.5 becomes 0.
IntPoint lyr_Truncated(const QPointF& point)
{
    return IntPoint(static_cast<int>(point.x()), static_cast<int>(point.y()));
}

// Exceptions end here as log entries, because Qt's event delivery, which calls the filter, does
// not support exceptions passing through it.
void lyr_Send(Object* target, ProcessEvent* event)
{
    try {
        BaseApplication::OnProcessSendEvent(target, event);
    } catch (const std::exception& e) {
        VLOG_HERE().level4(QStringLiteral("input event %1: %2").arg(event->GetType()).arg(QString::fromUtf8(e.what())));
    } catch (...) {
        VLOG_HERE().level4(QStringLiteral("input event %1: unknown exception").arg(event->GetType()));
    }
}

} // namespace

QtConverterEventListener::QtConverterEventListener(QObject* parent) : QObject(parent)
{
    if (parent)
        parent->installEventFilter(this);
}

QtConverterEventListener::~QtConverterEventListener()
{
    if (QObject* watched = parent())
        watched->removeEventFilter(this);
}

// Ownership stays with the caller. A hover already waiting goes to the new target, as FlushHover
// reads m_target only when it sends.
void QtConverterEventListener::SetTarget(Object* target)
{
    m_target = target;
}

bool QtConverterEventListener::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove: {
        const auto* qtEvent = static_cast<QMouseEvent*>(event);
        if (event->type() == QEvent::MouseMove) {
            // A move with a button held belongs to a drag: the hover waiting is stale.
            if (qtEvent->buttons() != Qt::NoButton)
                m_hoverPending = false;
        } else {
            // A press or release reports the pick at the pointer's latest place.
            FlushHover();
        }
        unsigned flags = lyr_ModifierFlags(qtEvent->modifiers());
        ProcessEvent::EventType type = ProcessEvent::MouseMove;
        // A move reports all the buttons held, but a press or release only the one that changed:
        // letting go of the right button while the left is held gives LeftButtonRelease + 6 with
        // the RightButton flag alone.
        if (event->type() == QEvent::MouseMove) {
            flags |= lyr_ButtonFlags(qtEvent->buttons());
        } else {
            const int leftType = event->type() == QEvent::MouseButtonPress     ? ProcessEvent::LeftButtonPress
                                 : event->type() == QEvent::MouseButtonRelease ? ProcessEvent::LeftButtonRelease
                                                                               : ProcessEvent::LeftButtonDblClick;
            type = lyr_ButtonEventType(leftType, qtEvent->button());
            flags |= lyr_ButtonFlags(qtEvent->button());
        }
        MouseEvent converted(type);
        converted.SetFlags(flags);
        converted.SetScreenPos(lyr_Truncated(qtEvent->screenPos()));
        converted.SetWindowPos(lyr_Truncated(qtEvent->windowPos()));
        lyr_Send(m_target, &converted);
        return false;
    }
    case QEvent::HoverMove: {
        const auto* qtEvent = static_cast<QHoverEvent*>(event);
        const IntPoint position = lyr_Truncated(qtEvent->posF());
        // A hover event carries no button state, so the application's is asked.
        if (QGuiApplication::mouseButtons() != Qt::NoButton) {
            m_hoverPending = false;
            return false;
        }
        m_hoverPos = position;
        m_hoverPending = true;
        // One queued call serves any number of moves: after hovers at x = 1, 2 and 3 in one pass
        // of the loop, only 3 is sent. With this object as the call's context, Qt drops the call
        // if the listener is destroyed first.
        if (!m_hoverQueued) {
            m_hoverQueued = true;
            QMetaObject::invokeMethod(
                this,
                [this] {
                    // Cleared before sending, so that a hover arriving during the send can queue
                    // its own call. If a press has flushed the position meanwhile, FlushHover
                    // finds nothing to do.
                    m_hoverQueued = false;
                    FlushHover();
                },
                Qt::QueuedConnection);
        }
        return false;
    }
    default:
        return QObject::eventFilter(watched, event);
    }
}

void QtConverterEventListener::FlushHover()
{
    if (!m_hoverPending)
        return;
    // Cleared first, so that a nested call during the send does not send the same position twice.
    m_hoverPending = false;
    HoverEvent converted(ProcessEvent::HoverMove, m_hoverPos, IntPoint(0, 0));
    lyr_Send(m_target, &converted);
}

} // namespace QtLyrix
} // namespace LYR
