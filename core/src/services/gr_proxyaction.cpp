/*
 * Mirrors a chosen action into the proxy and routes triggering and checking back to it. setAction
 * drops the old wiring, stores and wires the new action, then calls updateState, which copies its
 * state through update or, with no action, disables the proxy. update takes the connections off
 * while it copies, so that its own setters start no slot, and restores them at the end.
 */
#include "services/gr_proxyaction.h"

ProxyAction::ProxyAction(QObject* parent) : QAction(parent)
{
    connect(this, &QAction::changed, this, &ProxyAction::updateToolTipWithKeySequence);
    updateState();
}

void ProxyAction::initialize(QAction* action)
{
    update(action, true);
}

void ProxyAction::setAction(QAction* action)
{
    if (m_action == action)
        return;
    // Comes before the assignment because disconnectAction works on whatever m_action holds;
    // afterwards the old action could no longer be reached.
    disconnectAction();
    m_action = action;
    connectAction();
    updateState();
}

QAction* ProxyAction::action() const
{
    return m_action;
}

bool ProxyAction::hasAttribute(Attribute attribute) const
{
    return m_attributes.testFlag(attribute);
}

void ProxyAction::setShortcutVisibleInToolTip(bool visible)
{
    m_showShortcut = visible;
    updateToolTipWithKeySequence();
}

QString ProxyAction::stringWithAppendedShortcut(const QString& text, const QKeySequence& shortcut)
{
    QString plain = text;
    plain.replace(QStringLiteral("&&"), QStringLiteral("&"));
    return QStringLiteral("%1 <span style=\"color: gray; font-size: small\">%2</span>")
        .arg(plain, shortcut.toString(QKeySequence::NativeText));
}

void ProxyAction::actionChanged() {}

void ProxyAction::updateState()
{
    if (m_action) {
        update(m_action, false);
    } else {
        setEnabled(false);
        if (hasAttribute(Hide))
            setVisible(false);
    }
}

void ProxyAction::updateToolTipWithKeySequence()
{
    if (m_blockToolTipUpdate)
        return;
    // setToolTip emits changed, which is connected to this slot; the flag turns that nested call
    // into a plain return.
    m_blockToolTipUpdate = true;
    // Built from the stored m_toolTip, not from the tip on show, so a repeated run does not append
    // the shortcut twice.
    if (m_showShortcut && !shortcut().isEmpty())
        setToolTip(stringWithAppendedShortcut(m_toolTip, shortcut()));
    else
        setToolTip(m_toolTip);
    m_blockToolTipUpdate = false;
}

void ProxyAction::update(QAction* action, bool initialize)
{
    if (!action)
        return;
    disconnectAction();
    disconnect(this, &QAction::changed, this, &ProxyAction::updateToolTipWithKeySequence);
    if (initialize) {
        setSeparator(action->isSeparator());
        setMenuRole(action->menuRole());
    }
    if (initialize || hasAttribute(UpdateIcon)) {
        setIcon(action->icon());
        setIconText(action->iconText());
        setIconVisibleInMenu(action->isIconVisibleInMenu());
    }
    if (initialize || hasAttribute(UpdateText)) {
        setText(action->text());
        m_toolTip = action->toolTip();
        // The changed signal is disconnected at this point, so the tip has to be rebuilt by a
        // direct call.
        updateToolTipWithKeySequence();
        setStatusTip(action->statusTip());
        setWhatsThis(action->whatsThis());
    }
    setCheckable(action->isCheckable());
    // initialize leaves these states alone, so a proxy without an action stays disabled after
    // taking its texts.
    if (!initialize) {
        setChecked(action->isChecked());
        setEnabled(action->isEnabled());
        setVisible(action->isVisible());
    }
    // Wires m_action, not the parameter: initialize may copy from an action that the proxy does
    // not forward to.
    connectAction();
    connect(this, &QAction::changed, this, &ProxyAction::updateToolTipWithKeySequence);
}

void ProxyAction::connectAction()
{
    if (!m_action)
        return;
    connect(m_action.data(), &QAction::changed, this, &ProxyAction::actionChanged);
    // Signal to signal: the real action's listeners hear the trigger, while its checked state
    // follows through the toggled connection below.
    connect(this, &QAction::triggered, m_action.data(), &QAction::triggered);
    connect(this, &QAction::toggled, m_action.data(), &QAction::setChecked);
}

void ProxyAction::disconnectAction()
{
    if (!m_action)
        return;
    disconnect(m_action.data(), &QAction::changed, this, &ProxyAction::actionChanged);
    disconnect(this, &QAction::triggered, m_action.data(), &QAction::triggered);
    disconnect(this, &QAction::toggled, m_action.data(), &QAction::setChecked);
}
