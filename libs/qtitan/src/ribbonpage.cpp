/*
 * Lays out a page's groups in one row and shrinks them when the row is too wide. Adding or
 * removing a group marks the page dirty and posts a LayoutRequest to it; event() turns that into
 * updateLayout(), which a resize calls directly. The title and context setters store their value
 * and ask the bar, when there is one, to lay itself out again.
 */
#include "ribbon_p.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPainter>

#include <vector>

namespace Qtitan {

void RibbonPagePrivate::schedule()
{
    dirty = true;
    // Several changes made before the event loop delivers the event share one request.
    if (!posted) {
        posted = true;
        QCoreApplication::postEvent(q, new QEvent(QEvent::LayoutRequest));
    }
}

RibbonPage::RibbonPage(RibbonBar* bar, const QString& title) : QWidget(nullptr), d(new RibbonPagePrivate)
{
    d->q = this;
    d->bar = bar;
    d->title = title;
}

RibbonPage::~RibbonPage()
{
    // Groups go first, while the page can still answer their questions.
    const QList<RibbonGroup*> groups = d->groups;
    // The list is emptied before the deletes, so code run by a group's destructor that asks this
    // page finds no half-destroyed group.
    d->groups.clear();
    qDeleteAll(groups);
}

QString RibbonPage::title() const
{
    return d->title;
}

void RibbonPage::setTitle(const QString& title)
{
    d->title = title;
    if (d->bar) {
        d->bar->updateLayout();
    }
}

RibbonBar* RibbonPage::ribbonBar() const
{
    return d->bar;
}

QString RibbonPage::contextTitle() const
{
    return d->contextTitle;
}

void RibbonPage::setContextTitle(const QString& title)
{
    d->contextTitle = title;
    if (d->bar) {
        d->bar->updateLayout();
    }
}

RibbonPage::ContextColor RibbonPage::contextColor() const
{
    return d->contextColor;
}

void RibbonPage::setContextColor(ContextColor color)
{
    d->contextColor = color;
    if (d->bar) {
        d->bar->updateLayout();
    }
}

RibbonGroup* RibbonPage::addGroup(const QString& title)
{
    auto* group = new RibbonGroup(this, title);
    d->groups.append(group);
    group->show();
    d->schedule();
    return group;
}

void RibbonPage::removeGroup(RibbonGroup* group)
{
    // removeOne() is also the membership test, so null or a group of another page changes nothing.
    if (!group || !d->groups.removeOne(group)) {
        return;
    }
    // Later: the group may be removed from the slot of one of its own buttons.
    group->hide();
    group->d->page = nullptr;
    group->deleteLater();
    d->schedule();
    if (d->bar) {
        d->bar->d->syncShortcuts();
    }
}

QList<RibbonGroup*> RibbonPage::groups() const
{
    return d->groups;
}

void RibbonPage::updateLayout()
{
    if (d->layingOut) {
        return;
    }
    d->layingOut = true;
    // Cleared up front: after a resize has laid out the page, a LayoutRequest still in the queue
    // finds nothing to do.
    d->dirty = false;
    const int available = width() - 2 * detail::kPageMargin;
    const int count = int(d->groups.size());
    std::vector<int> sizes(std::size_t(count), RibbonControlSizeDefinition::GroupLarge);
    std::vector<int> widths(std::size_t(count), 0);
    for (int i = 0; i < count; ++i) {
        widths[std::size_t(i)] = d->groups.at(i)->d->widthAt(sizes[std::size_t(i)]);
    }
    auto total = [&] {
        int sum = 0;
        for (int width : widths) {
            sum += width;
        }
        return sum + qMax(0, count - 1) * detail::kColumnSpacing;
    };
    // Groups step down one size at a time, rightmost first, until the row fits.
    for (int level = RibbonControlSizeDefinition::GroupMedium; level <= detail::kCollapsed && total() > available;
         ++level) {
        for (int i = count - 1; i >= 0 && total() > available; --i) {
            // A step that gains nothing (a group of one large button) is not taken.
            const int width = d->groups.at(i)->d->widthAt(level);
            if (width < widths[std::size_t(i)]) {
                sizes[std::size_t(i)] = level;
                widths[std::size_t(i)] = width;
            }
        }
    }
    int x = detail::kPageMargin;
    for (int i = 0; i < count; ++i) {
        RibbonGroup* group = d->groups.at(i);
        group->setGeometry(x, detail::kPageMargin, widths[std::size_t(i)], group->d->height());
        group->d->setSize(sizes[std::size_t(i)]);
        group->update();
        x += widths[std::size_t(i)] + detail::kColumnSpacing;
    }
    d->layingOut = false;
}

void RibbonPage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    updateLayout();
}

bool RibbonPage::event(QEvent* event)
{
    if (event->type() == QEvent::LayoutRequest) {
        // Cleared before the layout, so a change made during it can post a new request.
        d->posted = false;
        if (d->dirty) {
            updateLayout();
        }
        return true;
    }
    return QWidget::event(event);
}

void RibbonPage::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), detail::pageBackground());
    const QColor tint = detail::contextTint(d->contextColor);
    if (tint.isValid()) {
        QColor light = tint;
        // An alpha of 28 out of 255, about 11 percent, lets the page background show through.
        light.setAlpha(28);
        painter.fillRect(rect(), light);
    }
}

} // namespace Qtitan
