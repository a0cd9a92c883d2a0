#pragma once

// The main window's information panel: shows the info bar of the active document and follows
// its changes. It never owns the info bar nor what the info bar holds: a widget it stops showing
// leaves it hidden and without parent.

#include <QList>
#include <QPointer>
#include <QWidget>

class IfInfoBar;
class QAction;
class QLayout;
class QToolBar;
class QVBoxLayout;

class InfoDisplay : public QWidget
{
    Q_OBJECT
public:
    explicit InfoDisplay(QWidget* parent = nullptr);
    ~InfoDisplay() override;

    void setInfoBar(IfInfoBar* infoBar);
    // Shows or hides the parent widget (the dock) too.
    void setVisible(bool visible) override;

private slots:
    void update();
    void infoBarDestroyed();

private:
    void addToolBarActions(const QList<QAction*>& actions);
    void clear();
    void clearLayout(QLayout* layout);
    void setCentral(QWidget* widget);

    QToolBar* m_toolBar;
    QVBoxLayout* m_centralLayout;
    IfInfoBar* m_infoBar = nullptr;
};
