/*
 * Draws the ribbon's system button and the popup it opens: a column of rows made from the popup's
 * actions, beside optional pages of recent files. The button creates the popup as its child and
 * shows it below itself on a click. Rows are copies of the actions and are rebuilt on each action
 * event; clicking one closes the popup and then triggers the action. Recent-file pages rebuild
 * their entries when the list or the limit changes, and emit the chosen path. Keys pressed in the
 * open popup are offered to the bar's shortcuts first.
 */
#include <qtitan/ribbonsystempopupbar.h>

#include <qtitan/ribbonbar.h>

#include "ribbon_p.h"

#include <QAction>
#include <QActionEvent>
#include <QKeyEvent>
#include <QApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace Qtitan {

namespace {

// A flat row of the File popup: icon and text, the accent tint under the cursor.
class PopupItem : public QToolButton
{
public:
    PopupItem(int iconSide, QWidget* parent) : QToolButton(parent), m_iconSide(iconSide)
    {
        setAttribute(Qt::WA_Hover);
        setAutoRaise(true);
        // Clicking a row does not move the focus to it, so key presses keep reaching the popup's
        // keyPressEvent().
        setFocusPolicy(Qt::NoFocus);
        setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    [[nodiscard]] QSize sizeHint() const override
    {
        // With a 24 pixel icon and a font 16 high, the row is 32 high, and its width is 8 on the
        // left, 34 for the icon and its gap, the text, and 16 on the right. Without an icon the 34
        // shrinks to 4.
        const int height = qMax(m_iconSide + 8, fontMetrics().height() + 8);
        const int iconSpace = m_iconSide > 0 ? m_iconSide + 10 : 4;
        return QSize(8 + iconSpace + fontMetrics().horizontalAdvance(detail::displayText(text())) + 16, height);
    }

protected:
    bool event(QEvent* event) override
    {
        // The fill depends on underMouse(), so the row repaints when the cursor enters or leaves.
        if (event->type() == QEvent::HoverEnter || event->type() == QEvent::HoverLeave) {
            update();
        }
        return QToolButton::event(event);
    }

    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const QColor accentColour = detail::accent(this);
        // A disabled row gets no highlight, as a click on it does nothing.
        if (isEnabled() && (underMouse() || isDown())) {
            painter.fillRect(rect(), isDown() ? accentColour.lighter(150) : accentColour.lighter(185));
        }
        int x = 8;
        if (m_iconSide > 0) {
            const QPixmap pixmap =
                icon().pixmap(QSize(m_iconSide, m_iconSide), isEnabled() ? QIcon::Normal : QIcon::Disabled);
            if (!pixmap.isNull()) {
                painter.drawPixmap(x, (height() - m_iconSide) / 2, pixmap);
            }
            // The space is taken even when the action has no icon, so the texts of all rows in the
            // column line up.
            x += m_iconSide + 10;
        }
        painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
        // The text goes in with its ampersand, which TextShowMnemonic turns into an underline;
        // sizeHint() measures the display text instead.
        painter.drawText(QRect(x, 0, width() - x - 4, height()),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic, text());
    }

private:
    // Edge of the icon in pixels; 0 makes a row without an icon, as the recent files use.
    int m_iconSide;
};

} // namespace

// --- RibbonSystemButton ---

RibbonSystemButton::RibbonSystemButton(QWidget* parent)
    : QToolButton(parent), m_popup(new RibbonSystemPopupBar(this))
{
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::NoFocus);
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    connect(this, &QToolButton::clicked, this, &RibbonSystemButton::showPopup);
}

RibbonSystemButton::~RibbonSystemButton() = default;

void RibbonSystemButton::showPopup()
{
    // Sized at each opening, because rows and recent files may have changed since the last one.
    // Size and position are set before show(), so the popup appears in its place.
    m_popup->adjustSize();
    m_popup->move(mapToGlobal(QPoint(0, height())));
    m_popup->show();
}

QSize RibbonSystemButton::sizeHint() const
{
    int width = 12;
    // A button without an icon shows its text even in the icon-only style, so it is not left
    // blank. paintEvent() repeats these two tests, and they must stay the same there or the
    // content no longer matches the size asked for.
    const bool showText = toolButtonStyle() != Qt::ToolButtonIconOnly || icon().isNull();
    const bool showIcon = toolButtonStyle() != Qt::ToolButtonTextOnly && !icon().isNull();
    if (showIcon) {
        width += detail::kSmallIcon + (showText ? 4 : 0);
    }
    if (showText) {
        QFont bold = font();
        bold.setBold(true);
        width += QFontMetrics(bold).horizontalAdvance(detail::displayText(text()));
    }
    // A text 20 wide without an icon gives 12 + 20 + 12 = 44, which is raised to 48; a text 40
    // wide gives 64.
    return QSize(qMax(width + 12, 48), detail::kTabRowHeight);
}

void RibbonSystemButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QColor accentColour = detail::accent(this);
    QColor fill = accentColour;
    // The open popup keeps the button dark after the mouse button is released.
    if (isDown() || m_popup->isVisible()) {
        fill = accentColour.darker(120);
    } else if (underMouse()) {
        fill = accentColour.lighter(115);
    }
    painter.fillRect(rect(), fill);
    const bool showText = toolButtonStyle() != Qt::ToolButtonIconOnly || icon().isNull();
    const bool showIcon = toolButtonStyle() != Qt::ToolButtonTextOnly && !icon().isNull();
    QFont bold = font();
    bold.setBold(true);
    // Measured in bold because it is drawn in bold; the normal font would give too small a width.
    const int textWidth = showText ? QFontMetrics(bold).horizontalAdvance(detail::displayText(text())) : 0;
    const int contentWidth = (showIcon ? detail::kSmallIcon : 0) + (showIcon && showText ? 4 : 0) + textWidth;
    // Icon and text are centred as one block: content 40 wide in a button of 64 starts at 12.
    int x = (width() - contentWidth) / 2;
    if (showIcon) {
        painter.drawPixmap(x, (height() - detail::kSmallIcon) / 2,
                           icon().pixmap(detail::kSmallIcon, detail::kSmallIcon));
        x += detail::kSmallIcon + 4;
    }
    if (showText) {
        painter.setFont(bold);
        painter.setPen(Qt::white);
        painter.drawText(QRect(x, 0, textWidth + 2, height()),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic, text());
    }
}

// --- RibbonSystemPopupBar ---

class RibbonSystemPopupBar::Private
{
public:
    QVBoxLayout* items = nullptr;
    QVBoxLayout* pages = nullptr;
    QFrame* divider = nullptr;
    // The rows now in the items layout, kept so that rebuildItems() can take them away again.
    QList<QWidget*> itemWidgets;
};

// Qt::Popup makes this a window of its own, which Qt closes on a click outside it, although the
// parent still owns it.
RibbonSystemPopupBar::RibbonSystemPopupBar(QWidget* parent) : QFrame(parent, Qt::Popup), d(new Private)
{
    setFrameShape(QFrame::Box);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, detail::pageBackground());
    palette.setColor(QPalette::WindowText, detail::frameColor().darker(120));
    setPalette(palette);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(1, 4, 1, 4);
    layout->setSpacing(0);
    d->items = new QVBoxLayout;
    d->items->setSpacing(0);
    // The stretch has to stay last: rebuildItems() inserts its rows ahead of it, which keeps them
    // packed at the top when a page is taller than the column.
    d->items->addStretch(1);
    layout->addLayout(d->items);
    d->divider = new QFrame(this);
    d->divider->setFrameShape(QFrame::VLine);
    d->divider->setFrameShadow(QFrame::Plain);
    // Stays hidden until addPageRecentFile() puts something on its right side.
    d->divider->hide();
    layout->addWidget(d->divider);
    d->pages = new QVBoxLayout;
    d->pages->setContentsMargins(8, 0, 8, 0);
    layout->addLayout(d->pages, 1);
}

RibbonSystemPopupBar::~RibbonSystemPopupBar() = default;

QAction* RibbonSystemPopupBar::addSeparator()
{
    auto* separator = new QAction(this);
    separator->setSeparator(true);
    // This sends the ActionAdded event that builds the line, so the separator flag is set first.
    addAction(separator);
    return separator;
}

RibbonPageSystemRecentFileList* RibbonSystemPopupBar::addPageRecentFile(const QString& caption)
{
    auto* page = new RibbonPageSystemRecentFileList(caption, this);
    // Connected first: the popup is gone before anyone opens the file.
    connect(page, &RibbonPageSystemRecentFileList::openRecentFile, this, &QWidget::close);
    d->pages->addWidget(page);
    d->divider->show();
    return page;
}

void RibbonSystemPopupBar::rebuildItems()
{
    // Old rows are hidden at once but deleted later, because a rebuild can start inside a row's
    // own click: the triggered command may change, add or remove an action.
    for (QWidget* widget : d->itemWidgets) {
        widget->hide();
        widget->deleteLater();
    }
    d->itemWidgets.clear();
    // Counts the rows made, not the actions: with the second of three actions hidden, the first
    // goes to 0 and the third to 1.
    int index = 0;
    for (QAction* action : actions()) {
        if (!action->isVisible()) {
            continue;
        }
        QWidget* widget = nullptr;
        if (action->isSeparator()) {
            auto* line = new QFrame(this);
            line->setFrameShape(QFrame::HLine);
            line->setFrameShadow(QFrame::Plain);
            line->setContentsMargins(8, 2, 8, 2);
            widget = line;
        } else {
            auto* item = new PopupItem(24, this);
            item->setText(action->text());
            item->setIcon(action->icon());
            item->setToolTip(action->toolTip());
            item->setStatusTip(action->statusTip());
            item->setEnabled(action->isEnabled());
            QPointer<QAction> target(action);
            connect(item, &QToolButton::clicked, this, [this, target] {
                // The popup closes before the command runs, so it is out of the way of a dialog
                // the command may open. The action is tested only afterwards, since closing can
                // run code that disables or deletes it.
                close();
                if (target && target->isEnabled()) {
                    target->trigger();
                }
            });
            widget = item;
        }
        d->items->insertWidget(index++, widget);
        d->itemWidgets.append(widget);
    }
}

void RibbonSystemPopupBar::actionEvent(QActionEvent* event)
{
    QFrame::actionEvent(event);
    // Rows hold copies of text, icon, tips and enabled state, so a changed action needs a rebuild
    // as much as a new one. On removal Qt has already taken the action out of actions(), so its
    // row is not made again.
    rebuildItems();
    // A command run by its shortcut while the popup shows closes it, as a click does.
    if (event->type() == QEvent::ActionAdded) {
        connect(event->action(), &QAction::triggered, this, [this] {
            // After a click on a row the popup is already closed, and this does nothing.
            if (isVisible()) {
                close();
            }
        });
    } else if (event->type() == QEvent::ActionRemoved) {
        // Without this, an action removed from the popup would still close it, and one added again
        // would be connected twice.
        disconnect(event->action(), &QAction::triggered, this, nullptr);
    }
    if (event->type() != QEvent::ActionChanged) {
        if (RibbonBar* bar = RibbonBarPrivate::barOf(this)) {
            bar->d->syncShortcuts();
        }
    }
}

void RibbonSystemPopupBar::keyPressEvent(QKeyEvent* event)
{
    // Qt matches only the popup's own shortcuts while it shows; the window's work here too.
    RibbonBar* bar = RibbonBarPrivate::barOf(this);
    // A key that ran a shortcut stops here. Others, or all keys when there is no bar, go on to
    // QFrame, where Escape closes the popup.
    if (bar && bar->d->triggerShortcut(this, event)) {
        event->accept();
        return;
    }
    QFrame::keyPressEvent(event);
}

// --- RibbonPageSystemRecentFileList ---

class RibbonPageSystemRecentFileList::Private
{
public:
    QString caption;
    // The largest number of entries shown; the list itself may be longer.
    int size = 4;
    QStringList files;
    QVBoxLayout* entries = nullptr;
    QList<QWidget*> entryWidgets;
};

RibbonPageSystemRecentFileList::RibbonPageSystemRecentFileList(const QString& caption, QWidget* parent)
    : QWidget(parent), d(new Private)
{
    d->caption = caption;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setSpacing(2);
    auto* title = new QLabel(detail::displayText(caption), this);
    // The popup's own palette draws its frame; the caption reads as text.
    title->setPalette(QApplication::palette(title));
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    layout->addWidget(title);
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    layout->addWidget(line);
    d->entries = new QVBoxLayout;
    d->entries->setSpacing(0);
    layout->addLayout(d->entries);
    layout->addStretch(1);
    setMinimumWidth(260);
}

RibbonPageSystemRecentFileList::~RibbonPageSystemRecentFileList() = default;

QString RibbonPageSystemRecentFileList::caption() const
{
    return d->caption;
}

void RibbonPageSystemRecentFileList::setSize(int size)
{
    // A negative limit becomes 0, which shows no entries.
    d->size = qMax(0, size);
    rebuild();
}

int RibbonPageSystemRecentFileList::sizeLimit() const
{
    return d->size;
}

QStringList RibbonPageSystemRecentFileList::recentFiles() const
{
    return d->files;
}

void RibbonPageSystemRecentFileList::updateRecentFileActions(const QStringList& files)
{
    // The whole list is kept, not just the part shown, so a higher limit can show more without a
    // new list: of five files a limit of 4 shows four, and setSize(5) brings in the fifth.
    d->files = files;
    rebuild();
}

void RibbonPageSystemRecentFileList::rebuild()
{
    // Deleted later for the same reason as the popup's rows: a slot of openRecentFile may update
    // the list while an entry's click is still being handled.
    for (QWidget* widget : d->entryWidgets) {
        widget->hide();
        widget->deleteLater();
    }
    d->entryWidgets.clear();
    const int count = qMin(d->size, int(d->files.size()));
    for (int i = 0; i < count; ++i) {
        const QString path = d->files.at(i);
        auto* entry = new PopupItem(0, this);
        QString name = QFileInfo(path).fileName();
        // A single ampersand would be taken for a mnemonic, so R&D.txt becomes R&&D.txt and is
        // drawn with its ampersand.
        name.replace(QLatin1Char('&'), QLatin1String("&&"));
        // The first nine entries get their digit as mnemonic, so a.txt in first place becomes "&1
        // a.txt"; from the tenth on, the name stands alone. The name is filled in last, so a %1 or
        // %2 inside it is not replaced.
        entry->setText(i < 9 ? QStringLiteral("&%1 %2").arg(i + 1).arg(name) : name);
        // Files of the same name in different folders look alike in the list; the full path tells
        // them apart.
        entry->setToolTip(path);
        // Each entry holds its own copy of the path, so a click does not depend on what d->files
        // contains by then.
        connect(entry, &QToolButton::clicked, this, [this, path] {
            if (isEnabled()) {
                emit openRecentFile(path);
            }
        });
        d->entries->addWidget(entry);
        d->entryWidgets.append(entry);
    }
}

} // namespace Qtitan
