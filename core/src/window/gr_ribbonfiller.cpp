/*
 * Rebuilds the whole ribbon whenever another document sub-window becomes active or the last one
 * closes. Activation stores the page index of the window being left, switches the current editor,
 * then clears the bar and adds the home page, followed by the pages of the active sub-window.
 * Pages do not survive a rebuild, so the selection is remembered as an index per window.
 * Exceptions end in the log and do not reach the signal's sender.
 */
#include "window/gr_ribbonfiller.h"

#include "services/vlog.h"
#include "vieweditor/gr_editordocument.h"
#include "vieweditor/gr_ieditordocument.h"
#include "viewscene/gr_graphicsview.h"
#include "window/gr_mainwindow.h"
#include "window/gr_subwindow.h"

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>

#include <qtitan/ribbonbar.h>
#include <qtitan/ribboncontrols.h>
#include <qtitan/ribbongroup.h>
#include <qtitan/ribbonpage.h>

#include <exception>

Qtitan::RibbonPage* findRibbonPage(Qtitan::RibbonBar* bar, const QString& title)
{
    if (!bar)
        return nullptr;
    for (Qtitan::RibbonPage* page : bar->pages()) {
        if (page && page->title() == title)
            return page;
    }
    return nullptr;
}

ComplexEnablerBase::ComplexEnablerBase() = default;
ComplexEnablerBase::~ComplexEnablerBase() = default;

bool ComplexEnablerBase::evaluate() const
{
    try {
        // A missing condition gives false without a call, so its target ends up disabled rather
        // than left as it was.
        return m_condition && m_condition();
    } catch (const std::exception& e) {
        VLOG_HERE().level4(QStringLiteral("enabler: %1").arg(QString::fromUtf8(e.what())));
        return false;
    }
}

RibbonFiller::RibbonFiller(MainWindow* window)
    : QObject(window), m_window(window), m_bar(window ? window->ribbonBar() : nullptr)
{
}

RibbonFiller::~RibbonFiller() = default;

void RibbonFiller::fillRibbon()
{
    if (!m_bar || !m_window)
        return;
    try {
        // This drops the pages of the previous sub-window too, so page pointers taken before this
        // call must not be used after it.
        m_bar->clearPages();
        Qtitan::RibbonPage* home = m_bar->addPage(tr("&Home"));
        Qtitan::RibbonGroup* group = home->addGroup(tr("File"));
        for (QAction* action : m_window->fileActions()) {
            group->addAction(action, Qt::ToolButtonTextUnderIcon, nullptr, QToolButton::MenuButtonPopup);
            // The image size is set to large for all three group sizes, so the file buttons keep
            // large images when the group shrinks.
            if (Qtitan::RibbonControl* control = group->controlByAction(action)) {
                for (auto size : {Qtitan::RibbonControlSizeDefinition::GroupLarge,
                                  Qtitan::RibbonControlSizeDefinition::GroupMedium,
                                  Qtitan::RibbonControlSizeDefinition::GroupSmall})
                    control->sizeDefinition(size)->setImageSize(Qtitan::RibbonControlSizeDefinition::ImageLarge);
            }
        }
        if (auto* sub = qobject_cast<SubWindow*>(m_window->mdiArea()->activeSubWindow()))
            sub->createRibbonPages(m_bar);
        // The index can be restored only now that the sub-window's pages exist. A window left on
        // page 2 gets index 2 back; one never left has no entry and keeps the bar's own choice.
        if (m_current && m_pageIndex.contains(m_current))
            m_bar->setCurrentPageIndex(m_pageIndex.value(m_current));
    } catch (const std::exception& e) {
        VLOG_HERE().level4(QStringLiteral("fillRibbon: %1").arg(QString::fromUtf8(e.what())));
    }
}

void RibbonFiller::onSubWindowActivated(QMdiSubWindow* window)
{
    // Qt also reports a null window when no sub-window is active; the ribbon then stays as it is
    // until a close finds the list empty.
    if (!window || window == m_current)
        return;
    try {
        // The index must be read before fillRibbon clears the pages, while it still belongs to the
        // window being left.
        if (m_current)
            m_pageIndex.insert(m_current, m_bar ? m_bar->currentPageIndex() : 0);
        m_current = window;
        // A window enters the map when it is first left, so a missing entry marks one not yet
        // connected. The pointer serves only as a key in the lambda, because the window is already
        // being destroyed then.
        if (!m_pageIndex.contains(window))
            connect(window, &QObject::destroyed, this, [this, window] { m_pageIndex.remove(window); });
        auto* view = dynamic_cast<GrGraphicsView*>(window->widget());
        // The editor is switched before the rebuild, so code that runs while pages are created
        // already finds the new one.
        IEditorDocument::setCurrentEditor(view ? view->editorDocument() : nullptr);
        fillRibbon();
    } catch (const std::exception& e) {
        VLOG_HERE().level4(QStringLiteral("onSubWindowActivated: %1").arg(QString::fromUtf8(e.what())));
    }
}

void RibbonFiller::onSubWindowClosed(QMdiSubWindow* window)
{
    try {
        m_pageIndex.remove(window);
        if (m_window && m_window->mdiArea()->subWindowList().isEmpty()) {
            // With no window left, the ribbon is refilled with the home page alone.
            m_current = nullptr;
            IEditorDocument::setCurrentEditor(nullptr);
            fillRibbon();
            if (m_bar)
                m_bar->updateLayout();
        }
    } catch (const std::exception& e) {
        VLOG_HERE().level4(QStringLiteral("onSubWindowClosed: %1").arg(QString::fromUtf8(e.what())));
    }
}
