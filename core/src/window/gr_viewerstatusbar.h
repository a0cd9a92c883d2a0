#pragma once

// The main window's status bar and the one-operation interface tools use to show a message.

#include <QStatusBar>

class StatusBarInterface
{
public:
    virtual ~StatusBarInterface();
    // timeout in milliseconds; 0 keeps the message until it is replaced.
    virtual void showStatusMessage(const QString& text, int timeout) = 0;
};

#define StatusBarInterface_iid "StatusBarInterface"
Q_DECLARE_INTERFACE(StatusBarInterface, StatusBarInterface_iid)

class ViewerStatusBar : public QStatusBar, public StatusBarInterface
{
    Q_OBJECT
    Q_INTERFACES(StatusBarInterface)
public:
    explicit ViewerStatusBar(QWidget* parent = nullptr);
    ~ViewerStatusBar() override;

    void showStatusMessage(const QString& text, int timeout) override;
};
