#pragma once

// Turns the Qt pointer events of a widget into the rendering library's mouse and hover events and
// sends them at once to a library object (a view's graphics scene). Events are never consumed:
// Qt delivers them on unchanged. GUI thread only.

#include <QObject>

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

private:
    Object* m_target = nullptr;
};

} // namespace QtLyrix
} // namespace LYR
