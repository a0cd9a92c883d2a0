#pragma once

// A QAction that stands for whichever real action is chosen at the moment. It copies the real
// action's text, tips and icon once (from the first one), and its checked, enabled and visible
// states whenever it is given an action; later changes of the real action do not reach it.
// Triggering or checking the proxy triggers or checks the real action.

#include <QAction>
#include <QFlags>
#include <QKeySequence>
#include <QPointer>
#include <QString>

class ProxyAction : public QAction
{
    Q_OBJECT
public:
    enum Attribute {
        Hide = 0x01,       // hidden while it has no action
        UpdateText = 0x02, // copies text and tips on every update
        UpdateIcon = 0x04, // copies the icon on every update
    };
    Q_DECLARE_FLAGS(Attributes, Attribute)

    explicit ProxyAction(QObject* parent = nullptr);

    // Takes text, tips, icon, separator flag and menu role from the action, for good.
    void initialize(QAction* action);
    void setAction(QAction* action);
    // Null once the mirrored action is destroyed.
    [[nodiscard]] QAction* action() const;
    [[nodiscard]] bool hasAttribute(Attribute attribute) const;
    void setShortcutVisibleInToolTip(bool visible);

    // "text <span ...>shortcut</span>", with every "&&" of the text made "&".
    [[nodiscard]] static QString stringWithAppendedShortcut(const QString& text, const QKeySequence& shortcut);

private slots:
    void actionChanged();
    void updateState();
    void updateToolTipWithKeySequence();

private:
    void update(QAction* action, bool initialize);
    void connectAction();
    void disconnectAction();

    QPointer<QAction> m_action;
    Attributes m_attributes;
    bool m_showShortcut = false;
    QString m_toolTip;
    bool m_blockToolTipUpdate = false;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(ProxyAction::Attributes)
