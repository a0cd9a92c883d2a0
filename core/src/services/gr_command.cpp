/*
 * Keeps one proxy action per command pointed at whichever registered action fits the current
 * context. Adding an action and changing the context both end in setCurrentContext, which picks
 * the target and then recomputes the active state. Listeners hear activeStateChanged only when
 * that state flips.
 */
#include "services/gr_command.h"

#include "services/gr_proxyaction.h"

namespace Plugins {

Action::Action(Id id) : m_id(id), m_proxy(new ProxyAction(this))
{
    m_proxy->setShortcutVisibleInToolTip(true);
    connect(m_proxy, &QAction::changed, this, &Action::updateActiveState);
}

Id Action::id() const
{
    return m_id;
}

QAction* Action::action() const
{
    return m_proxy;
}

Context Action::context() const
{
    return m_context;
}

void Action::addOverrideAction(QAction* action, const Context& context, bool)
{
    if (!action)
        return;
    if (action->menuRole() == QAction::TextHeuristicRole)
        action->setMenuRole(QAction::NoRole);
    // Has to come before the insertions below, because isEmpty looks at the map they fill.
    if (isEmpty())
        m_proxy->initialize(action);
    if (context.isEmpty()) {
        m_contextActions.insert(Id(), action);
    } else {
        for (const Id id : context)
            m_contextActions.insert(id, action);
    }
    setCurrentContext(m_context);
}

void Action::setCurrentContext(const Context& context)
{
    m_context = context;
    QAction* current = nullptr;
    // Order in the context is priority: with A before B, A's action wins, and B's is used once A's
    // has been deleted.
    for (const Id id : context) {
        const auto found = m_contextActions.constFind(id);
        if (found != m_contextActions.constEnd() && found.value()) {
            current = found.value();
            break;
        }
    }
    m_proxy->setAction(current);
    updateActiveState();
}

bool Action::isEmpty() const
{
    return m_contextActions.isEmpty();
}

void Action::updateActiveState()
{
    setActive(m_proxy->isEnabled() && m_proxy->isVisible() && !m_proxy->isSeparator());
}

void Action::setActive(bool state)
{
    if (state == m_active)
        return;
    m_active = state;
    emit activeStateChanged();
}

} // namespace Plugins
