// A main window with a ribbon bar in place of the menu bar.
#pragma once

#include <QMainWindow>

namespace Qtitan {

class RibbonBar;

class RibbonMainWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit RibbonMainWindow(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~RibbonMainWindow() override;

    [[nodiscard]] RibbonBar* ribbonBar() const { return m_ribbonBar; }

private:
    RibbonBar* m_ribbonBar;
};

} // namespace Qtitan
