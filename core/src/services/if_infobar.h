#pragma once

// The content of one document's information panel: tool-bar actions, a central widget and
// whether the panel is to be shown. It owns what it is given; every change emits changed().

#include "services/gr_id.h"

#include <QList>
#include <QObject>
#include <QString>

class QAction;
class QWidget;
class InfoDisplay;

class IfInfoBar : public QObject
{
    Q_OBJECT
public:
    IfInfoBar();
    ~IfInfoBar() override;

    // Deletes the current actions and takes these.
    void setToolBarActions(const QList<QAction*>& actions);
    // Deletes the current widget and takes this one; the widget already set changes nothing.
    void setCentralWidget(QWidget* widget);
    void setVisible(bool visible);
    // Deletes the actions and the widget; the visibility stays.
    void clear();

signals:
    void changed();

private:
    friend class InfoDisplay;

    void clearToolBar();
    void clearCentral();

    QList<QAction*> m_toolBarActions;
    QWidget* m_centralWidget = nullptr;
    bool m_visible = false;
};

class InfoBarEntry
{
public:
    InfoBarEntry(Id id, const QString& text);
    InfoBarEntry(const InfoBarEntry&) = default;
    InfoBarEntry(InfoBarEntry&&) = default;
    InfoBarEntry& operator=(const InfoBarEntry&) = default;
    InfoBarEntry& operator=(InfoBarEntry&&) = default;
    ~InfoBarEntry() = default;

private:
    Id m_id;
    QString m_text;
};
