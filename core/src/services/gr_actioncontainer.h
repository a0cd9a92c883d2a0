#pragma once

// Menus and menu bars of the command registry, their entries kept in ordered named groups.
// Entries of a group always stand before those of every later group. GUI thread only.

#include "services/gr_id.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <memory>
#include <utility>

class Command;
class QAction;
class QMenu;
class QMenuBar;

class ActionContainer : public QObject
{
    Q_OBJECT
public:
    // With the groups Viewer.Group.Default.One, .Two and .Three, empty.
    explicit ActionContainer(Id id);
    ~ActionContainer() override;

    [[nodiscard]] virtual Id id() const;
    [[nodiscard]] virtual QMenu* menu() const;
    [[nodiscard]] virtual QMenuBar* menuBar() const;
    // The action before which an entry of the group goes: the first entry of the first later
    // group that shows one; null for the end.
    [[nodiscard]] virtual QAction* insertLocation(Id group) const;
    virtual void appendGroup(Id group);
    // The null group is Viewer.Group.Default.Two; an unknown group adds nothing.
    virtual void addAction(Command* command, Id group);
    // Nothing for a container that cannot be added to a menu (a menu bar).
    virtual void addMenu(ActionContainer* menu, Id group);
    // Takes every entry out (sub-menus are cleared too); the groups stay.
    virtual void clear();
    virtual void insertAction(QAction* before, QAction* action) = 0;
    [[nodiscard]] virtual bool canBeAddedToMenu() const = 0;
    virtual void insertMenu(QAction* before, QMenu* menu) = 0;
    virtual void removeAction(QAction* action) = 0;
    virtual void removeMenu(QMenu* menu) = 0;

    // The actions of menu() in menu order; empty without a menu.
    [[nodiscard]] QList<QAction*> getActions() const;

private slots:
    void itemDestroyed();

private:
    struct Group {
        Id id;
        QList<QObject*> items;
    };
    // -1 when absent.
    [[nodiscard]] int groupIndex(Id group) const;

    QList<Group> m_groups;
    Id m_id;
};

// A container with a menu of its own.
class MenuActionContainer : public ActionContainer
{
    Q_OBJECT
public:
    explicit MenuActionContainer(Id id);
    ~MenuActionContainer() override;

    // Null once the menu is gone.
    [[nodiscard]] QMenu* menu() const override;
    void insertAction(QAction* before, QAction* action) override;
    [[nodiscard]] bool canBeAddedToMenu() const override;
    void insertMenu(QAction* before, QMenu* menu) override;
    void removeAction(QAction* action) override;
    void removeMenu(QMenu* menu) override;

private:
    QPointer<QMenu> m_menu;
};

// A container over a menu bar that the registry hands it.
class MenuBarActionContainer : public ActionContainer
{
    Q_OBJECT
public:
    explicit MenuBarActionContainer(Id id);
    ~MenuBarActionContainer() override;

    void setMenuBar(std::shared_ptr<QMenuBar> menuBar);
    [[nodiscard]] QMenuBar* menuBar() const override;
    void insertAction(QAction* before, QAction* action) override;
    [[nodiscard]] bool canBeAddedToMenu() const override;
    void insertMenu(QAction* before, QMenu* menu) override;
    void removeAction(QAction* action) override;
    void removeMenu(QMenu* menu) override;

private:
    std::shared_ptr<QMenuBar> m_menuBar;
};
