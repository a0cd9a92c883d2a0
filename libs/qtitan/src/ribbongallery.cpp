/*
 * Lays out, paints and tracks a grid of picture or colour items, and supplies a popup menu and a
 * small tool bar strip that can hold such widgets. A group owns its items and emits changed() on
 * edits; a gallery shows one group and answers by dropping its item pointers and repainting.
 * Painting, hit testing, tool tips and the size hint all go through layoutCells(), which computes
 * the cells afresh on each call, so there is no stored geometry to go stale. A click is a left
 * press and release on the same item, and it also closes an enclosing menu.
 */
#include <qtitan/ribbongallery.h>

#include <QAction>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QToolTip>
#include <QWidgetAction>

#include <algorithm>
#include <cmath>
#include <utility>

namespace Qtitan {

namespace {

constexpr int kLabelHeight = 20;
constexpr int kCellSpacing = 2;
constexpr int kGalleryMargin = 3;

// A tint toward white (positive) or a shade toward black (negative), as a fraction.
QColor shifted(const QColor& base, double amount)
{
    auto channel = [amount](int value) {
        const double v = amount >= 0 ? value + (255 - value) * amount : value * (1.0 + amount);
        return std::clamp(static_cast<int>(v + 0.5), 0, 255);
    };
    return QColor(channel(base.red()), channel(base.green()), channel(base.blue()));
}

} // namespace

// --- RibbonGalleryItem ---

void RibbonGalleryItem::draw(QPainter* painter, const QRect& rect, bool) const
{
    if (!m_icon.isNull())
        m_icon.paint(painter, rect);
}

// --- RibbonGalleryGroup ---

RibbonGalleryGroup::RibbonGalleryGroup(QObject* parent) : QObject(parent) {}

RibbonGalleryGroup::~RibbonGalleryGroup()
{
    // The list is emptied before the items are deleted, so code that runs during their destruction
    // finds no half-deleted entries.
    qDeleteAll(std::exchange(m_items, {}));
}

// The group takes ownership and deletes the item in clear() or in its destructor. Null, or an item
// already in this group, is returned as it is and emits nothing.
RibbonGalleryItem* RibbonGalleryGroup::appendItem(RibbonGalleryItem* item)
{
    if (!item || item->m_group == this)
        return item;
    item->m_group = this;
    m_items.append(item);
    emit changed();
    return item;
}

RibbonGalleryItem* RibbonGalleryGroup::addItem(const QIcon& icon, const QString& caption)
{
    auto* item = new RibbonGalleryItem;
    item->setIcon(icon);
    item->setCaption(caption);
    return appendItem(item);
}

// A separator is an ordinary item with a flag set. It takes an index in the group and counts in
// itemCount(), but the gallery gives it no clickable cell.
RibbonGalleryItem* RibbonGalleryGroup::addSeparator(const QString& caption)
{
    auto* item = new RibbonGalleryItem;
    item->setCaption(caption);
    item->setSeparator(true);
    return appendItem(item);
}

void RibbonGalleryGroup::clear()
{
    qDeleteAll(std::exchange(m_items, {}));
    // Emitted after the deletion, so that galleries forget the hot and pressed items, which no
    // longer exist.
    emit changed();
}

// An index out of range gives null instead of asserting as QList::at() does in debug builds.
RibbonGalleryItem* RibbonGalleryGroup::item(int index) const
{
    return index >= 0 && index < m_items.size() ? m_items.at(index) : nullptr;
}

void RibbonGalleryGroup::setSize(const QSize& size)
{
    // An invalid size is ignored because the gallery multiplies these numbers into its layout.
    if (!size.isValid() || size == m_size)
        return;
    m_size = size;
    emit changed();
}

// --- GalleryItemFontColor ---

GalleryItemFontColor::GalleryItemFontColor(const QColor& color, const QString& caption)
{
    setCaption(caption);
    setToolTip(caption);
    setColor(color);
}

void GalleryItemFontColor::setColor(const QColor& color)
{
    m_color = color;
    // The colour is stored as item data too, so a click handler can read it without knowing the
    // item's type.
    setData(color);
}

void GalleryItemFontColor::draw(QPainter* painter, const QRect& rect, bool highlighted) const
{
    // drawRect() reaches one pixel past the rectangle's right and bottom edges. In a cell 20 wide
    // the frame covers pixels 1 to 18, which leaves one free on each side.
    const QRect box = rect.adjusted(1, 1, -2, -2);
    // An invalid colour fills nothing and leaves just the frame visible.
    painter->fillRect(box, m_color.isValid() ? m_color : QColor(Qt::transparent));
    painter->setPen(highlighted ? QColor(242, 148, 54) : QColor(197, 197, 197));
    painter->drawRect(box);
}

// Appends the 10 base colours and then 5 rows of 10 variants, 60 items in all. Item n + 10 is a
// variant of the colour of item n, so the shades line up under their base only in a gallery with
// 10 columns.
void GalleryItemFontColor::addThemeColors(RibbonGalleryGroup* group, int)
{
    if (!group)
        return;
    const std::pair<QColor, const char*> base[] = {
        {QColor(255, 255, 255), "White"},     {QColor(0, 0, 0), "Black"},
        {QColor(238, 236, 225), "Tan"},       {QColor(31, 73, 125), "Dark Blue"},
        {QColor(79, 129, 189), "Blue"},       {QColor(192, 80, 77), "Red"},
        {QColor(155, 187, 89), "Olive Green"}, {QColor(128, 100, 162), "Purple"},
        {QColor(75, 172, 198), "Aqua"},       {QColor(247, 150, 70), "Orange"},
    };
    // White only darkens and black only lightens; the others get three tints and two shades.
    const double tints[] = {0.8, 0.6, 0.4, -0.25, -0.5};
    const double whiteShades[] = {-0.05, -0.15, -0.25, -0.35, -0.5};
    const double blackTints[] = {0.5, 0.35, 0.25, 0.15, 0.05};
    for (const auto& [color, name] : base)
        group->appendItem(new GalleryItemFontColor(color, QString::fromLatin1(name)));
    for (int row = 0; row < 5; ++row) {
        for (int i = 0; i < 10; ++i) {
            // For instance, Blue (79, 129, 189) in the first row takes 0.8 and becomes (220, 230,
            // 242), captioned "Blue, Lighter 80%".
            const double amount = i == 0 ? whiteShades[row] : i == 1 ? blackTints[row] : tints[row];
            const QColor color = shifted(base[i].first, amount);
            const QString caption = QStringLiteral("%1, %2 %3%")
                                        .arg(QString::fromLatin1(base[i].second))
                                        .arg(amount >= 0 ? QStringLiteral("Lighter") : QStringLiteral("Darker"))
                                        .arg(static_cast<int>(std::abs(amount) * 100 + 0.5));
            group->appendItem(new GalleryItemFontColor(color, caption));
        }
    }
}

void GalleryItemFontColor::addStandardColors(RibbonGalleryGroup* group)
{
    if (!group)
        return;
    const std::pair<QColor, const char*> colors[] = {
        {QColor(192, 0, 0), "Dark Red"},     {QColor(255, 0, 0), "Red"},       {QColor(255, 192, 0), "Orange"},
        {QColor(255, 255, 0), "Yellow"},     {QColor(146, 208, 80), "Light Green"}, {QColor(0, 176, 80), "Green"},
        {QColor(0, 176, 240), "Light Blue"}, {QColor(0, 112, 192), "Blue"},    {QColor(0, 32, 96), "Dark Blue"},
        {QColor(112, 48, 160), "Purple"},
    };
    for (const auto& [color, name] : colors)
        group->appendItem(new GalleryItemFontColor(color, QString::fromLatin1(name)));
}

// --- RibbonGallery ---

RibbonGallery::RibbonGallery(QWidget* parent) : QWidget(parent)
{
    // Without tracking, move events come only while a button is held, and the item under the
    // cursor would not light up.
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);
}

RibbonGallery::~RibbonGallery() = default;

// The old group is disconnected first. Otherwise its edits would still reset this gallery, and
// setting the same group twice would run each handler twice.
void RibbonGallery::setGalleryGroup(RibbonGalleryGroup* group)
{
    if (m_group)
        disconnect(m_group, nullptr, this, nullptr);
    m_group = group;
    m_hot = m_pressed = nullptr;
    if (group) {
        connect(group, &RibbonGalleryGroup::changed, this, [this] {
            // After an edit these may point at deleted items, so they are cleared before anything
            // can paint or compare them.
            m_hot = m_pressed = nullptr;
            updateGeometry();
            update();
        });
        connect(group, &QObject::destroyed, this, [this] {
            // The group's destructor deletes its items before destroyed() is emitted, so the
            // pointers must go here as well.
            m_hot = m_pressed = nullptr;
            update();
        });
    }
    updateGeometry();
    update();
}

void RibbonGallery::setColumnCount(int count)
{
    // At least one column, since layoutCells() wraps at this count and sizeHint() multiplies by
    // it.
    m_columns = std::max(1, count);
    updateGeometry();
    update();
}

void RibbonGallery::setLabelsVisible(bool visible)
{
    m_labels = visible;
    updateGeometry();
    update();
}

// Walks the items in order and wraps after m_columns cells. With cells of 20 x 20 and 3 columns,
// the x positions are 3, 25 and 47, and the fourth item starts at (3, 25). A separator ends the
// row and adds a label cell if labels are shown; without labels it still breaks the row.
QList<RibbonGallery::Cell> RibbonGallery::layoutCells() const
{
    QList<Cell> cells;
    if (!m_group)
        return cells;
    const QSize size = m_group->size();
    int x = kGalleryMargin;
    int y = kGalleryMargin;
    int column = 0;
    for (int i = 0; i < m_group->itemCount(); ++i) {
        RibbonGalleryItem* item = m_group->item(i);
        if (item->isSeparator()) {
            // Only a row that holds something is closed, so a separator at the start, or a second
            // one in succession, leaves no blank row.
            if (column > 0)
                y += size.height() + kCellSpacing;
            column = 0;
            x = kGalleryMargin;
            if (m_labels) {
                // The width is 0 because the band spans whatever width the widget has when
                // painted; only its top and height count here.
                cells.append({item, QRect(0, y, 0, kLabelHeight), true});
                y += kLabelHeight + kCellSpacing;
            }
            continue;
        }
        // The wrap is checked before placing, not after, so a full last row adds no empty one
        // below it.
        if (column == m_columns) {
            column = 0;
            x = kGalleryMargin;
            y += size.height() + kCellSpacing;
        }
        cells.append({item, QRect(QPoint(x, y), size), false});
        x += size.width() + kCellSpacing;
        ++column;
    }
    return cells;
}

RibbonGalleryItem* RibbonGallery::itemAt(const QPoint& pos) const
{
    for (const Cell& cell : layoutCells()) {
        if (!cell.label && cell.rect.contains(pos))
            return cell.item;
    }
    return nullptr;
}

// Gives an empty rectangle for an item that is not shown here, and for a separator.
QRect RibbonGallery::itemRect(const RibbonGalleryItem* item) const
{
    for (const Cell& cell : layoutCells()) {
        if (!cell.label && cell.item == item)
            return cell.rect;
    }
    return QRect();
}

QSize RibbonGallery::sizeHint() const
{
    const QSize cell = m_group ? m_group->size() : QSize(32, 32);
    int bottom = kGalleryMargin;
    // QRect::bottom() is the last row inside the rectangle, hence the + 1.
    for (const Cell& c : layoutCells())
        bottom = std::max(bottom, c.rect.bottom() + 1);
    // Ten columns of 20 give 6 + 200 + 18 = 224. The width follows the column count even if the
    // group has fewer items.
    const int width = 2 * kGalleryMargin + m_columns * cell.width() + (m_columns - 1) * kCellSpacing;
    return QSize(width, bottom + kGalleryMargin);
}

void RibbonGallery::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Base));
    for (const Cell& cell : layoutCells()) {
        if (cell.label) {
            const QRect band(0, cell.rect.top(), width(), kLabelHeight);
            painter.fillRect(band, QColor(221, 231, 238));
            painter.setPen(QColor(60, 60, 60));
            QFont font = painter.font();
            font.setBold(true);
            painter.setFont(font);
            painter.drawText(band.adjusted(6, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, cell.item->caption());
            // The painter is shared by all cells, so the bold font must not reach the items drawn
            // after the label.
            painter.setFont(this->font());
            continue;
        }
        cell.item->draw(&painter, cell.rect, cell.item == m_hot);
    }
}

void RibbonGallery::mousePressEvent(QMouseEvent* event)
{
    // A press with another button forgets an earlier left press, so no click follows from it.
    m_pressed = event->button() == Qt::LeftButton ? itemAt(event->pos()) : nullptr;
    if (m_pressed)
        emit itemPressed(m_pressed);
    QWidget::mousePressEvent(event);
}

void RibbonGallery::mouseReleaseEvent(QMouseEvent* event)
{
    // Cleared before the signal, so the gallery holds no pressed item while a click handler runs,
    // even one that rebuilds the group.
    RibbonGalleryItem* pressed = std::exchange(m_pressed, nullptr);
    if (pressed && event->button() == Qt::LeftButton && itemAt(event->pos()) == pressed) {
        emit itemClicked(pressed);
        // Inside a drop-down the choice closes it.
        for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
            if (auto* menu = qobject_cast<QMenu*>(w)) {
                menu->close();
                break;
            }
        }
    }
    QWidget::mouseReleaseEvent(event);
}

void RibbonGallery::mouseMoveEvent(QMouseEvent* event)
{
    RibbonGalleryItem* hot = itemAt(event->pos());
    // Repaints only when the item under the cursor changes, not on every move.
    if (hot != m_hot) {
        m_hot = hot;
        update();
    }
    QWidget::mouseMoveEvent(event);
}

void RibbonGallery::leaveEvent(QEvent* event)
{
    m_hot = nullptr;
    update();
    QWidget::leaveEvent(event);
}

bool RibbonGallery::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        RibbonGalleryItem* item = itemAt(help->pos());
        if (item && !item->toolTip().isEmpty())
            QToolTip::showText(help->globalPos(), item->toolTip(), this, itemRect(item));
        else
            QToolTip::hideText();
        // Handled even without a tip, so that the base class does not show one for the gallery as
        // a whole.
        return true;
    }
    return QWidget::event(event);
}

// --- OfficePopupMenu ---

OfficePopupMenu::OfficePopupMenu(QWidget* parent) : QMenu(parent) {}

OfficePopupMenu* OfficePopupMenu::createPopupMenu(QWidget* parent)
{
    return new OfficePopupMenu(parent);
}

// The menu owns the action, and the action takes over the widget, so the widget dies with the
// menu. Null adds nothing and returns null.
QAction* OfficePopupMenu::addWidget(QWidget* widget)
{
    if (!widget)
        return nullptr;
    auto* action = new QWidgetAction(this);
    action->setDefaultWidget(widget);
    addAction(action);
    return action;
}

// --- RibbonToolBarControl ---

RibbonToolBarControl::RibbonToolBarControl(QWidget* parent) : QWidget(parent), m_layout(new QHBoxLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(1);
    // The strip stays at the size its buttons and separators ask for, instead of stretching with
    // its surroundings.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

RibbonToolBarControl::~RibbonToolBarControl() = default;

// The button mirrors the action's icon, state and tip. Ownership of the action stays with the
// caller, in contrast to the overload below, which makes the strip its parent.
QAction* RibbonToolBarControl::addAction(QAction* action)
{
    if (!action)
        return nullptr;
    auto* button = new QToolButton(this);
    button->setDefaultAction(action);
    button->setAutoRaise(true);
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    button->setIconSize(QSize(16, 16));
    button->setFixedSize(24, 22);
    m_layout->addWidget(button);
    return action;
}

QAction* RibbonToolBarControl::addAction(const QIcon& icon, const QString& text)
{
    return addAction(new QAction(icon, text, this));
}

void RibbonToolBarControl::addSeparator()
{
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setFixedWidth(6);
    m_layout->addWidget(line);
}

// Searches direct children only, so a tool button nested inside another child is not matched. An
// action that was not added gives null.
QToolButton* RibbonToolBarControl::buttonFor(QAction* action) const
{
    for (QToolButton* button : findChildren<QToolButton*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (button->defaultAction() == action)
            return button;
    }
    return nullptr;
}

} // namespace Qtitan
