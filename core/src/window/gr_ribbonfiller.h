#pragma once

// The ribbon content and the command enablers that follow the main window's active document
// sub-window. GUI thread only.

#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class MainWindow;
class QMdiSubWindow;

namespace Qtitan {
class RibbonBar;
class RibbonPage;
}

// The first page of the bar with exactly this title, or null.
Qtitan::RibbonPage* findRibbonPage(Qtitan::RibbonBar* bar, const QString& title);

// Enables or disables a target from a condition on every check.
class ComplexEnablerBase : public QObject
{
    Q_OBJECT
public:
    ComplexEnablerBase();
    ~ComplexEnablerBase() override;

    void setCondition(std::function<bool()> condition) { m_condition = std::move(condition); }

public slots:
    // Arguments of the signal it is connected to are ignored.
    virtual void check() = 0;

protected:
    // False without a condition, and when the condition throws.
    [[nodiscard]] bool evaluate() const;

private:
    std::function<bool()> m_condition;
};

// The target is watched, not owned: the enabler has no Qt parent, and a check after the target
// has gone does nothing.
template <typename T>
class ComplexEnabler : public ComplexEnablerBase
{
public:
    explicit ComplexEnabler(T* target) : m_target(target) {}

    void check() override
    {
        if (m_target)
            m_target->setEnabled(evaluate());
    }

    [[nodiscard]] T* target() const { return m_target.data(); }

private:
    QPointer<T> m_target;
};

// Rebuilds the ribbon for the active sub-window: the main window's "&Home" page with its "File"
// group, then what the sub-window adds; remembers the selected page per sub-window.
class RibbonFiller : public QObject
{
    Q_OBJECT
public:
    explicit RibbonFiller(MainWindow* window);
    ~RibbonFiller() override;

    void fillRibbon();

public slots:
    void onSubWindowActivated(QMdiSubWindow* window);
    void onSubWindowClosed(QMdiSubWindow* window);

private:
    MainWindow* m_window;
    Qtitan::RibbonBar* m_bar;
    QPointer<QMdiSubWindow> m_current;
    QMap<QMdiSubWindow*, int> m_pageIndex;
};
