/*
 * Shows the ribbon's tab row and, under it, one page at a time. RibbonBar is the public face; its
 * state lives in RibbonBarPrivate, which the tab strip and the page area reach through a plain
 * pointer. Page, index and minimise changes first update that state, then call showCurrent or
 * relayout to bring the widgets in line with it, and emit their signals last. While the bar is
 * minimised, the same page area is lent to a popup window and handed back when that popup hides. A
 * zero-size widget carries the actions so that their shortcuts work.
 */
#include "ribbon_p.h"

#include <qtitan/ribbonquickaccessbar.h>
#include <qtitan/ribbonsystempopupbar.h>

#include <QAction>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QSet>
#include <QToolTip>

namespace Qtitan {

namespace {

// Blank space on each side of a tab's title, in pixels.
constexpr int kTabPadding = 13;

QColor tabRowBackground()
{
    return QColor(241, 241, 241);
}

} // namespace

// The page tabs of the tab row.
class RibbonTabStrip : public QWidget
{
public:
    // Hover events and mouse tracking make pointer moves arrive without a pressed button, which
    // the highlight of the tab under the pointer relies on.
    RibbonTabStrip(RibbonBarPrivate* bar, QWidget* parent) : QWidget(parent), m_bar(bar)
    {
        setAttribute(Qt::WA_Hover);
        setMouseTracking(true);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }

    // The tabs' rectangles from left to right without gaps, index for index as in `pages`. They
    // are computed afresh on each call, so hit testing, painting and the size hint agree after a
    // title or font change.
    [[nodiscard]] QList<QRect> tabRects() const
    {
        QList<QRect> rects;
        int x = 0;
        for (RibbonPage* page : m_bar->pages) {
            // Measured without the mnemonic markers, which take no room when drawn: a title 40
            // pixels wide gives a tab of 40 + 2 * 13 = 66, and the next tab starts 66 further
            // right.
            const int width = fontMetrics().horizontalAdvance(detail::displayText(page->title())) + 2 * kTabPadding;
            rects.append(QRect(x, 0, width, height()));
            x += width;
        }
        return rects;
    }

    // The index of the tab under `point` (in the strip's coordinates), or -1 beside the tabs.
    [[nodiscard]] int tabAt(const QPoint& point) const
    {
        const QList<QRect> rects = tabRects();
        for (int i = 0; i < rects.size(); ++i) {
            if (rects.at(i).contains(point)) {
                return i;
            }
        }
        return -1;
    }

    [[nodiscard]] QSize sizeHint() const override
    {
        const QList<QRect> rects = tabRects();
        // QRect::right() is the last pixel inside the rectangle, hence + 1: a single tab of width
        // 66 has right() 65.
        return QSize(rects.isEmpty() ? 0 : rects.last().right() + 1, detail::kTabRowHeight);
    }
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    bool event(QEvent* event) override
    {
        // The tip is looked up per tab, since the strip is one widget for all of them. Tabs
        // without a context title hide a tip still open from a neighbour.
        if (event->type() == QEvent::ToolTip) {
            auto* help = static_cast<QHelpEvent*>(event);
            const int index = tabAt(help->pos());
            if (index >= 0 && !m_bar->pages.at(index)->contextTitle().isEmpty()) {
                QToolTip::showText(help->globalPos(), m_bar->pages.at(index)->contextTitle(), this);
            } else {
                QToolTip::hideText();
            }
            return true;
        }
        // The highlight depends on the pointer's position, so moves within the strip need a
        // repaint too.
        if (event->type() == QEvent::HoverMove || event->type() == QEvent::HoverLeave) {
            update();
        }
        return QWidget::event(event);
    }

    // A left press selects the tab at once, without waiting for the release.
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton) {
            QWidget::mousePressEvent(event);
            return;
        }
        const int index = tabAt(event->pos());
        if (index < 0) {
            return;
        }
        RibbonBar* bar = m_bar->q;
        bar->setCurrentPageIndex(index);
        // Also reached when the pressed tab is already current: setCurrentPageIndex then does
        // nothing, but the minimised bar must still open its page.
        if (m_bar->minimized) {
            m_bar->showPagePopup();
        }
    }

    void mouseDoubleClickEvent(QMouseEvent* event) override
    {
        // The double click toggles minimising and counts only on a tab, not on the free space
        // beside them.
        if (event->button() == Qt::LeftButton && tabAt(event->pos()) >= 0) {
            m_bar->q->setMinimized(!m_bar->minimized);
        }
    }

    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const QList<QRect> rects = tabRects();
        const QColor accentColour = detail::accent(this);
        // (-1, -1) lies in no tab, as the tabs start at x = 0, so nothing is highlighted while the
        // pointer is elsewhere.
        const QPoint cursor = underMouse() ? mapFromGlobal(QCursor::pos()) : QPoint(-1, -1);
        // With the bar minimised and its popup closed no page shows, so no tab is drawn as current
        // although `current` keeps its index.
        const bool open = !m_bar->minimized || m_bar->popupShown;
        for (int i = 0; i < rects.size(); ++i) {
            RibbonPage* page = m_bar->pages.at(i);
            const QRect tab = rects.at(i);
            const bool current = i == m_bar->current && open;
            const QColor tint = detail::contextTint(page->contextColor());
            // An ordinary page gets no band; a contextual one gets a translucent fill, stronger
            // while current, and a solid stripe 3 pixels high at the top.
            if (tint.isValid()) {
                QColor band = tint;
                band.setAlpha(current ? 60 : 40);
                painter.fillRect(tab.adjusted(1, 0, -1, 0), band);
                painter.fillRect(QRect(tab.left() + 1, 0, tab.width() - 2, 3), tint);
            }
            if (current) {
                const QRect box = tab.adjusted(0, 3, -1, 0);
                // The fill covers the row's bottom line, which shows through under the other tabs,
                // so the current tab runs into its page.
                painter.fillRect(box.adjusted(0, 0, 0, 1), detail::pageBackground());
                painter.setPen(detail::frameColor());
                painter.drawLine(box.topLeft(), box.bottomLeft() + QPoint(0, 1));
                painter.drawLine(box.topLeft(), box.topRight());
                painter.drawLine(box.topRight(), box.bottomRight() + QPoint(0, 1));
                painter.fillRect(QRect(box.left() + 1, box.top(), box.width() - 1, 2), accentColour);
            } else if (tab.contains(cursor)) {
                painter.fillRect(tab.adjusted(1, 4, -1, -1), accentColour.lighter(190));
            }
            QColor textColour = palette().color(QPalette::WindowText);
            if (current) {
                textColour = accentColour.darker(150);
            }
            painter.setPen(textColour);
            // The unstripped title goes in here, because TextShowMnemonic itself turns the marker
            // into an underline.
            painter.drawText(tab.adjusted(0, 3, 0, 0), Qt::AlignCenter | Qt::TextShowMnemonic, page->title());
        }
    }

private:
    RibbonBarPrivate* m_bar;
};

// The row over the page: File button, tabs, quick-access bar, then the right-hand commands.
class RibbonTabRow : public QWidget
{
public:
    RibbonTabRow(RibbonBarPrivate* bar, QWidget* parent) : QWidget(parent)
    {
        layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 4, 0);
        layout->setSpacing(2);
        tabs = new RibbonTabStrip(bar, this);
        layout->addWidget(tabs);
        layout->addSpacing(8);
        quickAccess = new RibbonQuickAccessBar(this);
        // Hidden until showQuickAccess(true).
        quickAccess->hide();
        layout->addWidget(quickAccess, 0, Qt::AlignVCenter);
        // The stretch takes the spare width, which keeps the commands in `right` at the right
        // edge.
        layout->addStretch(1);
        right = new QHBoxLayout;
        right->setSpacing(1);
        layout->addLayout(right);
    }

    // Hides QWidget::layout(), so that callers get the box layout itself and can insert at a
    // position.
    QHBoxLayout* layout = nullptr;
    QHBoxLayout* right = nullptr;
    RibbonTabStrip* tabs = nullptr;
    RibbonQuickAccessBar* quickAccess = nullptr;
    // Null until RibbonBar::addSystemButton creates it.
    RibbonSystemButton* system = nullptr;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), tabRowBackground());
        painter.setPen(detail::frameColor());
        painter.drawLine(0, height() - 1, width(), height() - 1);
    }
};

// Holds the pages; the current one fills it.
class RibbonPageArea : public QWidget
{
public:
    RibbonPageArea(RibbonBarPrivate* bar, QWidget* parent) : QWidget(parent), m_bar(bar) {}

protected:
    // The page is placed by hand, not by a layout, so a new size has to be passed on to it here.
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        m_bar->showCurrent();
    }
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), detail::pageBackground());
        painter.setPen(detail::frameColor());
        painter.drawLine(0, height() - 1, width(), height() - 1);
    }

private:
    RibbonBarPrivate* m_bar;
};

// Height that fits a group of three small rows: 2 * 3 + 2 * 3 + 72 + 17 + 1 = 102 with captions,
// 85 without. The last 1 is the line at the area's bottom edge.
int RibbonBarPrivate::pageAreaHeight() const
{
    const int captions = titleGroupsVisible ? detail::kCaptionHeight : 0;
    return 2 * detail::kPageMargin + 2 * detail::kGroupPadding + detail::kContentHeight + captions + 1;
}

// Brings the page widgets in line with `current`: that page fills the area and shows, the others
// hide. With -1 they all hide. It can be called repeatedly, as it sets state and toggles nothing.
void RibbonBarPrivate::showCurrent()
{
    // One pixel short, or the page would cover the line the area paints at its bottom.
    const QRect area(0, 0, pageArea->width(), pageArea->height() - 1);
    for (int i = 0; i < pages.size(); ++i) {
        RibbonPage* page = pages.at(i);
        if (i == current) {
            page->setGeometry(area);
            // Groups changed while the page was hidden are laid out now, before it shows. The
            // geometry is set first because the layout depends on the page's width.
            if (page->d->dirty) {
                page->updateLayout();
            }
            page->show();
        } else {
            page->hide();
        }
    }
    // Page changes also alter the tabs' total width, so the row's layout must ask for the size
    // hint again.
    tabRow->tabs->updateGeometry();
    tabRow->tabs->update();
}

// Places the tab row and the page area for the bar's present width. In the popup the area starts
// at y = 0, since its parent is then the popup and not the bar; minimised without a popup it keeps
// its old geometry.
void RibbonBarPrivate::relayout()
{
    const int width = q->width();
    tabRow->setGeometry(0, 0, width, detail::kTabRowHeight);
    if (!minimized) {
        pageArea->setGeometry(0, detail::kTabRowHeight, width, pageAreaHeight());
    } else if (popupShown) {
        pageArea->setGeometry(0, 0, width, pageAreaHeight());
    }
    // Called directly because Qt sends no resize event when the size stays the same and delays it
    // for a hidden area.
    showCurrent();
}

// Moves the page area into a popup under the tab row. If the popup is already open, only the page
// in it is switched. Without a current page there is nothing to open.
void RibbonBarPrivate::showPagePopup()
{
    if (current < 0) {
        return;
    }
    if (!popup) {
        // Created on first use and then kept. As a child of the bar it is deleted with it, and the
        // event filter tells the bar when it closes.
        popup = new QFrame(q, Qt::Popup);
        popup->installEventFilter(q);
    }
    if (!popupShown) {
        popupShown = true;
        pageArea->setParent(popup);
        pageArea->setGeometry(0, 0, q->width(), pageAreaHeight());
        // setParent hides a widget, so it has to be shown again.
        pageArea->show();
        popup->setGeometry(QRect(q->mapToGlobal(QPoint(0, detail::kTabRowHeight)), pageArea->size()));
        popup->show();
    }
    showCurrent();
}

// Returns the page area to the bar. It runs both when the bar closes the popup and, through
// eventFilter, when the popup closes by itself.
void RibbonBarPrivate::hidePagePopup()
{
    if (!popupShown) {
        return;
    }
    // Cleared first: popup->hide() below sends a Hide event that leads back here, and that second
    // call must return at once.
    popupShown = false;
    pageArea->hide();
    pageArea->setParent(q);
    if (popup && popup->isVisible()) {
        popup->hide();
    }
    // setMinimized(false) changes the flag before it calls this, so the area reappears in the bar
    // then; otherwise it stays hidden.
    if (!minimized) {
        pageArea->show();
    }
    relayout();
}

// Hides the page and leaves its deletion to the event loop. Callers take it out of `pages`
// beforehand, so nothing here reaches it in the meantime.
void RibbonBarPrivate::detachPage(RibbonPage* page)
{
    // Later: the page may be removed from the slot of one of its own buttons.
    page->hide();
    page->deleteLater();
}

// Makes the holder's actions equal to those the bar offers now. Only the differences are applied:
// with A and B held and B and C wanted, A is removed, C is added and B is left alone.
void RibbonBarPrivate::syncShortcuts()
{
    if (!shortcutHolder) {
        return;
    }
    QList<QAction*> wanted;
    QSet<QAction*> seen;
    // An action may sit in several places but is wanted once. Null stands for a control without an
    // action, and separators have no shortcut to offer.
    const auto want = [&](QAction* action) {
        if (action && !action->isSeparator() && !seen.contains(action)) {
            seen.insert(action);
            wanted.append(action);
        }
    };
    for (RibbonPage* page : pages) {
        for (RibbonGroup* group : page->groups()) {
            for (RibbonControl* control : group->controls()) {
                want(control->defaultAction());
            }
        }
    }
    if (tabRow->system) {
        for (QAction* action : tabRow->system->systemPopupBar()->actions()) {
            want(action);
        }
    }
    for (QAction* action : tabRow->quickAccess->actions()) {
        want(action);
    }
    const QList<QAction*> held = shortcutHolder->actions();
    for (QAction* action : held) {
        if (!seen.contains(action)) {
            shortcutHolder->removeAction(action);
        }
    }
    const QSet<QAction*> kept(held.cbegin(), held.cend());
    for (QAction* action : wanted) {
        if (!kept.contains(action)) {
            shortcutHolder->addAction(action);
        }
    }
}

bool RibbonBarPrivate::triggerShortcut(QWidget* popup, const QKeyEvent* event)
{
    const int key = event->key();
    // A modifier pressed alone is no shortcut yet; the key that follows arrives with the modifier
    // set.
    if (key == 0 || key == Qt::Key_unknown || key == Qt::Key_Control || key == Qt::Key_Shift ||
        key == Qt::Key_Alt || key == Qt::Key_Meta) {
        return false;
    }
    // Esc only closes the popup, as in any popup.
    if (key == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        return false;
    }
    // The keypad flag is dropped so that Ctrl+5 on the keypad matches a shortcut written as
    // Ctrl+5.
    const QKeySequence pressed(int(event->modifiers() & ~Qt::KeypadModifier) | key);
    QAction* found = nullptr;
    if (!shortcutHolder) {
        return false;
    }
    for (QAction* action : shortcutHolder->actions()) {
        // Disabled actions are passed over before the check for a second match, so they cannot
        // make a key ambiguous.
        if (!action->isEnabled() || !action->shortcuts().contains(pressed)) {
            continue;
        }
        if (found) {
            return false; // ambiguous, as Qt leaves it
        }
        found = action;
    }
    if (!found) {
        return false;
    }
    // Closing the popup can run other code that deletes or disables the action, hence the guarded
    // pointer and the second check. The key counts as handled either way.
    const QPointer<QAction> target(found);
    popup->close();
    if (target && target->isEnabled()) {
        target->trigger();
    }
    return true;
}

// Walks up from the widget itself to the nearest bar, null if there is none. This also works from
// inside the page popup, whose parent widget is the bar.
RibbonBar* RibbonBarPrivate::barOf(const QWidget* widget)
{
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (auto* bar = qobject_cast<RibbonBar*>(const_cast<QWidget*>(w))) {
            return bar;
        }
    }
    return nullptr;
}

// The order matters: relayout uses both the tab row and the page area, so it comes last.
RibbonBar::RibbonBar(QWidget* parent) : QWidget(parent), d(new RibbonBarPrivate)
{
    d->q = this;
    setObjectName(QStringLiteral("RibbonBar"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    d->tabRow = new RibbonTabRow(d.get(), this);
    d->pageArea = new RibbonPageArea(d.get(), this);
    // Never drawn and never in a layout; only visible, so that Qt counts its actions' shortcuts.
    d->shortcutHolder = new QWidget(this);
    d->shortcutHolder->setObjectName(QStringLiteral("ribbonShortcuts"));
    d->shortcutHolder->setGeometry(0, 0, 0, 0);
    d->shortcutHolder->setAttribute(Qt::WA_TransparentForMouseEvents);
    d->relayout();
}

RibbonBar::~RibbonBar()
{
    // Pages go while the bar can still answer their questions.
    const QList<RibbonPage*> pages = d->pages;
    // Emptied before the deletion, so that a page asking the bar while it is destroyed finds no
    // half-deleted pages in the list.
    d->pages.clear();
    d->current = -1;
    qDeleteAll(pages);
}

// Appends a page. The first one becomes current, and the index signal goes out after it is in
// place; later pages stay hidden until selected.
RibbonPage* RibbonBar::addPage(const QString& title)
{
    auto* page = new RibbonPage(this, title);
    page->setParent(d->pageArea);
    d->pages.append(page);
    const bool first = d->current < 0;
    if (first) {
        d->current = 0;
    }
    d->showCurrent();
    if (first) {
        emit currentPageIndexChanged(d->current);
    }
    return page;
}

// Removes and deletes the page; null or a page of another bar is ignored.
void RibbonBar::removePage(RibbonPage* page)
{
    const int index = d->pages.indexOf(page);
    if (index < 0) {
        return;
    }
    d->pages.removeAt(index);
    d->detachPage(page);
    // Must follow the removal from `pages`, or the page's actions would be collected again.
    d->syncShortcuts();
    const int before = d->current;
    // Keeps the same page current where possible. Of three pages with 2 current, removing 0 gives
    // 1, still the same page. Removing the current page 2 gives min(2, 1) = 1, and removing the
    // only page gives min(0, -1) = -1.
    if (d->current > index) {
        --d->current;
    } else if (d->current == index) {
        d->current = qMin(index, int(d->pages.size()) - 1);
    }
    d->showCurrent();
    // The second test covers a current page replaced by its right neighbour: the index stays, say,
    // 0, but another page shows.
    if (d->current != before || index == before) {
        emit currentPageIndexChanged(d->current);
    }
}

// Removes all pages with a single signal, and none if there was no current page.
void RibbonBar::clearPages()
{
    const QList<RibbonPage*> pages = d->pages;
    d->pages.clear();
    for (RibbonPage* page : pages) {
        d->detachPage(page);
    }
    d->syncShortcuts();
    const bool changed = d->current != -1;
    d->current = -1;
    d->showCurrent();
    if (changed) {
        emit currentPageIndexChanged(-1);
    }
}

QList<RibbonPage*> RibbonBar::pages() const
{
    return d->pages;
}

int RibbonBar::pageCount() const
{
    return int(d->pages.size());
}

RibbonPage* RibbonBar::page(int index) const
{
    return index >= 0 && index < d->pages.size() ? d->pages.at(index) : nullptr;
}

int RibbonBar::currentPageIndex() const
{
    return d->current;
}

// An index out of range or already current is ignored, without a signal.
void RibbonBar::setCurrentPageIndex(int index)
{
    if (index < 0 || index >= d->pages.size() || index == d->current) {
        return;
    }
    d->current = index;
    d->showCurrent();
    emit currentPageIndexChanged(index);
}

bool RibbonBar::isTitleGroupsVisible() const
{
    return d->titleGroupsVisible;
}

void RibbonBar::setTitleGroupsVisible(bool visible)
{
    if (d->titleGroupsVisible == visible) {
        return;
    }
    d->titleGroupsVisible = visible;
    // The captions change the height hint by 17 pixels, so the parent's layout has to be told.
    updateGeometry();
    d->relayout();
}

bool RibbonBar::isMinimized() const
{
    return d->minimized;
}

void RibbonBar::setMinimized(bool minimized)
{
    if (d->minimized == minimized) {
        return;
    }
    d->minimized = minimized;
    if (minimized) {
        d->pageArea->hide();
    } else {
        // Needs `minimized` already false. It returns early when no popup is open, so the area is
        // shown explicitly afterwards.
        d->hidePagePopup();
        d->pageArea->show();
    }
    updateGeometry();
    d->relayout();
    update();
    emit minimizationChanged(minimized);
}

RibbonQuickAccessBar* RibbonBar::quickAccessBar() const
{
    return d->tabRow->quickAccess;
}

void RibbonBar::showQuickAccess(bool show)
{
    d->tabRow->quickAccess->setVisible(show);
}

bool RibbonBar::isQuickAccessVisible() const
{
    // Asks relative to the tab row, so the answer is right even before the window itself is shown.
    return d->tabRow->quickAccess->isVisibleTo(d->tabRow);
}

RibbonSystemButton* RibbonBar::addSystemButton(const QIcon& icon, const QString& text)
{
    // There is one File button at most: a second call only replaces its icon and text. It goes to
    // the front of the row, with a gap of 4 before the tabs.
    if (!d->tabRow->system) {
        d->tabRow->system = new RibbonSystemButton(d->tabRow);
        d->tabRow->layout->insertWidget(0, d->tabRow->system);
        d->tabRow->layout->insertSpacing(1, 4);
    }
    d->tabRow->system->setIcon(icon);
    d->tabRow->system->setText(text);
    return d->tabRow->system;
}

RibbonSystemButton* RibbonBar::systemButton() const
{
    return d->tabRow->system;
}

// Adds a button for the action at the right end of the tab row. Null adds nothing and is returned.
// A given menu stays the caller's, as setMenu takes no ownership.
QAction* RibbonBar::addAction(QAction* action, Qt::ToolButtonStyle style, QMenu* menu)
{
    if (!action) {
        return nullptr;
    }
    auto* button = new detail::RibbonButton(d->tabRow);
    button->setToolButtonStyle(style);
    button->setDefaultAction(action);
    if (menu) {
        button->setMenu(menu);
        // With InstantPopup a click opens the menu and does not trigger the action.
        button->setPopupMode(QToolButton::InstantPopup);
    }
    // The button goes with its action.
    connect(action, &QObject::destroyed, button, &QObject::deleteLater);
    d->tabRow->right->addWidget(button, 0, Qt::AlignVCenter);
    return action;
}

// Adds a text button that opens a new, empty menu for the caller to fill; the bar owns the menu.
QMenu* RibbonBar::addMenu(const QString& text)
{
    auto* menu = new QMenu(text, this);
    auto* button = new detail::RibbonButton(d->tabRow);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setText(text);
    button->setMenu(menu);
    button->setPopupMode(QToolButton::InstantPopup);
    d->tabRow->right->addWidget(button, 0, Qt::AlignVCenter);
    return menu;
}

void RibbonBar::setTitleBackground(const QPixmap& pixmap)
{
    d->titleBackground = pixmap;
}

QPixmap RibbonBar::titleBackground() const
{
    return d->titleBackground;
}

void RibbonBar::setFrameThemeEnabled(bool enabled)
{
    d->frameTheme = enabled;
}

bool RibbonBar::isFrameThemeEnabled() const
{
    return d->frameTheme;
}

void RibbonBar::setTitleBarVisible(bool visible)
{
    d->titleBarVisible = visible;
}

bool RibbonBar::isTitleBarVisible() const
{
    return d->titleBarVisible;
}

// Forces a new layout of the current page by marking it dirty, which showCurrent acts on at the
// end of relayout.
void RibbonBar::updateLayout()
{
    if (RibbonPage* current = page(d->current)) {
        current->d->dirty = true;
    }
    d->relayout();
    update();
}

QSize RibbonBar::sizeHint() const
{
    // 26 + 102 = 128 with captions, 26 when minimised.
    const int height = detail::kTabRowHeight + (d->minimized ? 0 : d->pageAreaHeight());
    return QSize(qMax(200, d->tabRow->sizeHint().width()), height);
}

// Narrower than the hint, so the window can shrink below the tab row's width; the height is not
// negotiable.
QSize RibbonBar::minimumSizeHint() const
{
    return QSize(200, sizeHint().height());
}

void RibbonBar::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(this);
    QAction* minimize = menu.addAction(tr("Minimize the Ribbon"));
    minimize->setCheckable(true);
    minimize->setChecked(d->minimized);
    // Connected after setChecked, so that setting the initial tick does not itself call
    // setMinimized.
    connect(minimize, &QAction::toggled, this, &RibbonBar::setMinimized);
    // Accepted up front so that a slot of the signal can veto the menu by ignoring the event. The
    // slot may also add entries, but must not keep the menu, which lives on the stack.
    event->accept();
    emit showRibbonContextMenu(&menu, event);
    if (!event->isAccepted()) {
        return;
    }
    menu.exec(event->globalPos());
}

void RibbonBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), tabRowBackground());
}

void RibbonBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    d->relayout();
}

// Watches the page popup. Keys go to triggerShortcut first and are swallowed if it handles them;
// others, such as Esc, take their normal way. A Hide event, whatever closed the popup, returns the
// page area to the bar.
bool RibbonBar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == d->popup && event->type() == QEvent::KeyPress &&
        d->triggerShortcut(d->popup, static_cast<QKeyEvent*>(event))) {
        return true;
    }
    if (watched == d->popup && event->type() == QEvent::Hide) {
        d->hidePagePopup();
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace Qtitan
