#pragma once

// The main window's table of view commands: a command code gives one action, built at first
// request with its texts, icon and shortcut and connected to the receiver's slot. All but six
// per-document commands are kept, so every later request gets the same action. GUI thread only.

#include "interaction/lyr_actioninterface.h"

#include <QAction>
#include <QObject>

#include <map>

class ActionHandler;
class IEditorGetter;
class QWidget;

// An action that carries its command code.
class UIAction : public QAction
{
    Q_OBJECT
public:
    UIAction(const QIcon& icon, const QString& text, LYR::ActionType type, QObject* parent);
    ~UIAction() override;

    [[nodiscard]] LYR::ActionType type() const { return m_type; }

private:
    LYR::ActionType m_type;
};

class ActionFactory : public QObject
{
    Q_OBJECT
public:
    // The owner is the Qt parent of every action built; the factory owns none of them.
    ActionFactory(IEditorGetter* editorGetter, ActionHandler* handler, QWidget* owner);
    ~ActionFactory() override;

    // The action of the code; a null receiver means the handler. A kept action ignores the
    // receiver. Null for a code outside the table, or without a handler or an owner.
    QAction* request(LYR::ActionType code, QObject* receiver = nullptr) const;

private:
    IEditorGetter* m_editorGetter;
    ActionHandler* m_handler;
    QWidget* m_owner;
    mutable std::map<int, UIAction*> m_cache;
};
