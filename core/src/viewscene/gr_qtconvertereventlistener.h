#pragma once

// Turns the Qt pointer events of a widget into the rendering library's mouse and hover events and
// sends them to a library object (a view's graphics scene). Mouse events go at once. Hover moves,
// each of which costs a pick, are coalesced: the latest position goes when the event loop next
// runs (so at most one per frame), and always before a later press or release; none goes while a
// button is held, as a navigation tool drags then. Events are never consumed: Qt delivers them on
// unchanged. GUI thread only.

#include <QObject>

#include "corelib/kernel/lyr_geometry.h"

namespace LYR {

class Object;

namespace QtLyrix {

class QtConverterEventListener : public QObject
{
    Q_OBJECT

public:
    // Filters the events of `parent` (nothing without a parent) until destroyed.
    explicit QtConverterEventListener(QObject* parent);
    ~QtConverterEventListener() override;
    QtConverterEventListener(const QtConverterEventListener&) = delete;
    QtConverterEventListener& operator=(const QtConverterEventListener&) = delete;

    void SetTarget(Object* target);
    [[nodiscard]] Object* GetTarget() const { return m_target; }

    // Presses, releases, double clicks, moves and hover moves are converted and sent, and false
    // is returned for them; other events go to QObject::eventFilter.
    bool eventFilter(QObject* watched, QEvent* event) override;

    // Sends the hover move waiting to be sent, if any.
    void FlushHover();

private:
    Object* m_target = nullptr;
    bool m_hoverPending = false;
    bool m_hoverQueued = false;
    IntPoint m_hoverPos{0, 0};
};

} // namespace QtLyrix
} // namespace LYR
