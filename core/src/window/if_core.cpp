/*
 * Gives static access to the main window and its parts through the most recently constructed
 * IfCore. Each accessor yields null while no instance is registered, and infoDisplay also when the
 * window is not a MainWindow.
 */
#include "services/if_core.h"

#include "window/gr_mainwindow.h"

#include <QMainWindow>
#include <QStatusBar>

IfCore* IfCore::s_instance = nullptr;

IfCore::IfCore(QMainWindow* window) : m_window(window)
{
    s_instance = this;
}

// A copy shares the window but does not register itself as the instance.
IfCore::IfCore(const IfCore& other) : m_window(other.m_window) {}

IfCore& IfCore::operator=(const IfCore& other)
{
    m_window = other.m_window;
    return *this;
}

IfCore::~IfCore()
{
    if (s_instance == this)
        s_instance = nullptr;
}

IfCore* IfCore::instance()
{
    return s_instance;
}

QWidget* IfCore::mainWindow()
{
    return s_instance ? s_instance->m_window : nullptr;
}

QStatusBar* IfCore::statusBar()
{
    QMainWindow* window = s_instance ? s_instance->m_window : nullptr;
    return window ? window->statusBar() : nullptr;
}

InfoDisplay* IfCore::infoDisplay()
{
    auto* window = s_instance ? qobject_cast<MainWindow*>(s_instance->m_window) : nullptr;
    return window ? window->infoDisplay() : nullptr;
}
