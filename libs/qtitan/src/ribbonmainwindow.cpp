/*
 * Places a RibbonBar, created as a child of the window, where QMainWindow keeps its menu bar.
 */
#include <qtitan/ribbonmainwindow.h>

#include <qtitan/ribbonbar.h>

namespace Qtitan {

RibbonMainWindow::RibbonMainWindow(QWidget* parent, Qt::WindowFlags flags)
    : QMainWindow(parent, flags), m_ribbonBar(new RibbonBar(this))
{
    setMenuWidget(m_ribbonBar);
}

RibbonMainWindow::~RibbonMainWindow() = default;

} // namespace Qtitan
