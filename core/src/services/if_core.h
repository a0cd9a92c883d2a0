#pragma once

// The static access point through which tools and plug-ins reach the main window, its status
// bar and its information panel. The main window makes the one live instance; while there is
// none (the embeddable control), instance() is null. GUI thread only.

class InfoDisplay;
class MainWindow;
class QMainWindow;
class QStatusBar;
class QWidget;

class IfCore
{
public:
    IfCore(const IfCore& other);
    IfCore& operator=(const IfCore& other);
    virtual ~IfCore();

    [[nodiscard]] static IfCore* instance();
    // The main window; null without a live instance.
    [[nodiscard]] static QWidget* mainWindow();
    // The main window's status bar; null without a live instance.
    [[nodiscard]] static QStatusBar* statusBar();
    // The main window's information panel; null until the main window provides one.
    [[nodiscard]] static InfoDisplay* infoDisplay();

private:
    friend class MainWindow;
    // Becomes the live instance.
    explicit IfCore(QMainWindow* window);

    QMainWindow* m_window = nullptr;
    static IfCore* s_instance;
};
