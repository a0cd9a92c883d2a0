#pragma once

// A registered command: one stable proxy action standing for the real action that applies in
// the current context. GUI thread only.

#include "services/gr_id.h"

#include <QMap>
#include <QObject>
#include <QPointer>

class QAction;
class ProxyAction;

class Command : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    [[nodiscard]] virtual Id id() const = 0;
    // The proxy that menus and the ribbon show.
    [[nodiscard]] virtual QAction* action() const = 0;
    [[nodiscard]] virtual Context context() const = 0;

signals:
    void activeStateChanged();
};

namespace Plugins {

class Action : public Command
{
    Q_OBJECT
public:
    explicit Action(Id id);

    [[nodiscard]] Id id() const override;
    [[nodiscard]] QAction* action() const override;
    [[nodiscard]] Context context() const override;

    // The action becomes the real action for each id of the context (the null id for an empty
    // context); the first action ever added gives the proxy its text, tips and icon.
    void addOverrideAction(QAction* action, const Context& context, bool scriptable);
    // Mirrors the live action of the first id of the context that has one, or none. An action
    // entered under the null id applies only when the context holds the null id.
    void setCurrentContext(const Context& context);
    // No real action was ever registered.
    [[nodiscard]] bool isEmpty() const;

private slots:
    void updateActiveState();

private:
    void setActive(bool state);

    Context m_context;
    Id m_id;
    ProxyAction* m_proxy;
    QMap<Id, QPointer<QAction>> m_contextActions;
    bool m_active = false;
};

} // namespace Plugins
