/*
 * Arranges a ribbon group's controls into columns at a given size and folds the group into a
 * single button when it is collapsed. The sizing code can be asked about a size without applying
 * it: widthAt() measures, and setSize() then applies the choice to the controls. Changes to
 * actions, titles, widgets or size definitions do not move anything here but call the page's
 * schedule(). All controls live in one content widget, which moves into a popup while a collapsed
 * group is open and back when it closes. Controls and group hold pointers to each other, so the
 * destructors must undo these in order.
 */
#include "ribbon_p.h"

#include <qtitan/ribbonbar.h>

#include <QAction>
#include <QKeyEvent>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <vector>

namespace Qtitan {

using detail::kCollapsed;
using detail::kColumnSpacing;
using detail::kContentHeight;
using detail::kGroupPadding;
using detail::kRowHeight;
using detail::kRows;
using detail::kSeparatorWidth;

// --- RibbonControlSizeDefinition ---

RibbonControlSizeDefinition::RibbonControlSizeDefinition(ControlImageSize imageSize, QObject* parent)
    : QObject(parent), m_imageSize(imageSize)
{
}

// An unchanged size emits nothing, which spares the page a pointless layout.
void RibbonControlSizeDefinition::setImageSize(ControlImageSize size)
{
    if (m_imageSize == size) {
        return;
    }
    m_imageSize = size;
    emit changed();
}

// --- RibbonControl ---

namespace {

// The result indexes the definitions array, so a size outside GroupLarge to GroupSmall is turned
// into GroupLarge.
int clampSize(int size)
{
    return size >= RibbonControlSizeDefinition::GroupLarge && size <= RibbonControlSizeDefinition::GroupSmall
               ? size
               : RibbonControlSizeDefinition::GroupLarge;
}

} // namespace

// The parent is the content widget, not the group, so that the control travels with it into the
// popup. The group must have created its content before the first control.
RibbonControl::RibbonControl(RibbonGroup* group) : QWidget(group->d->content), d(new RibbonControlPrivate)
{
    d->q = this;
    d->group = group;
}

RibbonControl::~RibbonControl()
{
    // The group pointer is null when the group is being destroyed, and then there is nothing left
    // to unregister from.
    if (d->group && d->group->d) {
        d->group->d->forget(this);
    }
}

RibbonGroup* RibbonControl::parentGroup() const
{
    return d->group;
}

QAction* RibbonControl::defaultAction() const
{
    return d->action.data();
}

QToolButton* RibbonControl::toolButton() const
{
    return d->button;
}

QWidget* RibbonControl::contentWidget() const
{
    return d->widget.data();
}

RibbonControlSizeDefinition* RibbonControl::sizeDefinition(RibbonControlSizeDefinition::GroupSize size) const
{
    return d->definitions[clampSize(size)];
}

RibbonControlSizeDefinition::GroupSize RibbonControl::currentSize() const
{
    return RibbonControlSizeDefinition::GroupSize(d->currentSize);
}

RibbonControlSizeDefinition::ControlImageSize RibbonControl::currentImageSize() const
{
    return d->definitions[d->currentSize]->imageSize();
}

// Tells whether the control takes a whole column at this size or shares one with others. For a
// button that follows from the image size set for that group size.
bool RibbonControlPrivate::isTall(int size) const
{
    switch (kind) {
    case Separator:
        return true;
    case Button:
        return definitions[clampSize(size)]->imageSize() == RibbonControlSizeDefinition::ImageLarge;
    case Widget:
        // Four pixels of tolerance let a widget slightly taller than a row still sit in one;
        // layoutContent() then squeezes it to the row height.
        return widget && widget->sizeHint().height() > kRowHeight + 4;
    case LabelledWidget:
        // Fixed when the widget was added, because the direction of its inner layout was chosen by
        // the same test.
        return tallLabelled;
    }
    return false;
}

// Measures the control at a size without changing it. placeControls() relies on this to try out
// sizes.
QSize RibbonControlPrivate::sizeAt(int size) const
{
    size = clampSize(size);
    switch (kind) {
    case Separator:
        return QSize(kSeparatorWidth, kContentHeight);
    case Button: {
        if (!button) {
            return QSize(0, kRowHeight);
        }
        const bool large = isTall(size);
        const auto image = definitions[size]->imageSize();
        // Small images lose their text when the group is at its smallest.
        const bool label = large || !(size == RibbonControlSizeDefinition::GroupSmall &&
                                      image != RibbonControlSizeDefinition::ImageLarge);
        return button->sizeHintFor(large, label);
    }
    case Widget: {
        if (!widget) {
            return QSize(0, kRowHeight);
        }
        // The hint is raised to the minimum first and cut to the maximum last, since the widget's
        // geometry is later set from this result.
        const QSize hint = widget->sizeHint().expandedTo(widget->minimumSize()).boundedTo(widget->maximumSize());
        return QSize(hint.width(), isTall(size) ? kContentHeight : kRowHeight);
    }
    case LabelledWidget: {
        const int widgetWidth =
            widget ? widget->sizeHint().expandedTo(widget->minimumSize()).boundedTo(widget->maximumSize()).width()
                   : 0;
        if (tallLabelled) {
            return QSize(qMax(label->sizeHint().width(), widgetWidth), kContentHeight);
        }
        // The 4 is the spacing that addWidget() gives the horizontal layout between label and
        // widget.
        return QSize(label->sizeHint().width() + 4 + widgetWidth, kRowHeight);
    }
    }
    return {};
}

void RibbonControlPrivate::applySize(int size)
{
    size = clampSize(size);
    currentSize = size;
    if (kind == Button) {
        const bool large = isTall(size);
        const auto image = definitions[size]->imageSize();
        button->setLarge(large);
        button->setLabelVisible(large || !(size == RibbonControlSizeDefinition::GroupSmall &&
                                           image != RibbonControlSizeDefinition::ImageLarge));
    }
}

// --- RibbonGroup ---

RibbonControl* RibbonGroupPrivate::newControl(RibbonControlPrivate::Kind kind)
{
    auto* control = new RibbonControl(q);
    control->d->kind = kind;
    for (int size = 0; size < 3; ++size) {
        // The definitions are children of the control and go with it.
        auto* definition = new RibbonControlSizeDefinition(RibbonControlSizeDefinition::ImageSmall, control);
        QObject::connect(definition, &RibbonControlSizeDefinition::changed, q, [this] {
            if (page) {
                page->d->schedule();
            }
        });
        control->d->definitions[size] = definition;
    }
    controls.append(control);
    // Qt keeps a child hidden if it is created after its parent was shown, so the control is shown
    // explicitly.
    control->show();
    return control;
}

// Drops every reference to the control. It may run twice for one control, once when its action
// dies and once from its destructor; the second run finds nothing.
void RibbonGroupPrivate::forget(RibbonControl* control)
{
    controls.removeAll(control);
    for (auto it = byAction.begin(); it != byAction.end();) {
        // erase() returns the next valid iterator, so the loop must not step on again after it.
        it = it.value() == control ? byAction.erase(it) : std::next(it);
    }
}

// Goes from left to right: tall controls get a column each, others stack up to kRows to a column.
// Returns the total width and fills `out` unless it is null, so measuring and placing cannot
// disagree. Two tall controls 40 and 60 wide give 100 + kColumnSpacing + 2 * kGroupPadding.
int RibbonGroupPrivate::placeControls(const QList<RibbonControl*>& controls, int size, std::vector<Placement>* out)
{
    int x = kGroupPadding;
    std::vector<Placement> column;
    int columnWidth = 0;
    bool any = false;
    auto advance = [&](int width) {
        x += width + kColumnSpacing;
        any = true;
    };
    // Gives the stacked controls their final x and moves on by the widest of them. It does nothing
    // on an empty column, so it can be called freely.
    auto flush = [&] {
        if (column.empty()) {
            return;
        }
        for (auto& placed : column) {
            placed.rect.moveLeft(x);
            if (out) {
                out->push_back(placed);
            }
        }
        advance(columnWidth);
        column.clear();
        columnWidth = 0;
    };
    for (RibbonControl* control : controls) {
        const auto* d = control->d.get();
        // The control of a hidden action takes no room and gets no placement; layoutContent()
        // leaves such controls hidden.
        if (d->action && !d->action->isVisible()) {
            continue;
        }
        const QSize hint = d->sizeAt(size);
        if (d->isTall(size)) {
            // The column begun so far has to be closed first, or the tall control would land on
            // top of it.
            flush();
            if (out) {
                out->push_back({control, QRect(x, 0, hint.width(), kContentHeight)});
            }
            advance(hint.width());
            continue;
        }
        if (int(column.size()) == kRows) {
            flush();
        }
        const int row = int(column.size());
        column.push_back({control, QRect(0, row * kRowHeight, hint.width(), kRowHeight)});
        columnWidth = qMax(columnWidth, hint.width());
    }
    // Places the last column, which nothing after it would close.
    flush();
    // Each advance adds a spacing, so the one after the last column is taken off again.
    return any ? x - kColumnSpacing + kGroupPadding : 2 * kGroupPadding;
}

int RibbonGroupPrivate::contentWidthAt(int size) const
{
    return placeControls(controls, size, nullptr);
}

// Without a page or a bar, captions count as shown. widthAt() and paintEvent() use the same test,
// so the strip reserved here is the one that gets painted.
int RibbonGroupPrivate::height() const
{
    const bool captions = !page || !page->ribbonBar() || page->ribbonBar()->isTitleGroupsVisible();
    return kGroupPadding + kContentHeight + kGroupPadding + (captions ? detail::kCaptionHeight : 0);
}

int RibbonGroupPrivate::widthAt(int size) const
{
    const bool captions = !page || !page->ribbonBar() || page->ribbonBar()->isTitleGroupsVisible();
    const int caption = captions ? q->fontMetrics().horizontalAdvance(detail::displayText(title)) + 12 : 0;
    if (size == kCollapsed) {
        return collapseButton->sizeHintFor(true, true).width() + 2 * kGroupPadding;
    }
    // A long title can be wider than the controls; setSize() then centres the content under it.
    return qMax(contentWidthAt(size), caption);
}

// Hides all controls and shows only those that got a placement, which is how controls of hidden
// actions disappear.
void RibbonGroupPrivate::layoutContent(int size)
{
    std::vector<Placement> placements;
    const int width = placeControls(controls, size, &placements);
    for (RibbonControl* control : controls) {
        control->hide();
    }
    for (const auto& placed : placements) {
        // The button takes on its form before it gets the geometry that was measured for that
        // form.
        placed.control->d->applySize(size);
        placed.control->setGeometry(placed.rect);
        if (placed.control->d->button) {
            placed.control->d->button->setGeometry(0, 0, placed.rect.width(), placed.rect.height());
        } else if (placed.control->d->kind == RibbonControlPrivate::Widget && placed.control->d->widget) {
            placed.control->d->widget->setGeometry(0, 0, placed.rect.width(), placed.rect.height());
        }
        placed.control->show();
    }
    content->resize(qMax(width, 1), kContentHeight);
}

// Applies a size chosen from outside. When collapsed, the folding button stands in for the
// controls; at any other size the content is laid out and shown in the group.
void RibbonGroupPrivate::setSize(int size)
{
    currentSize = size;
    if (size == kCollapsed) {
        // While the popup is open the content is on show inside it, so a new layout of the page
        // must not hide it.
        if (!popup) {
            content->hide();
        }
        QIcon icon;
        // The first control whose action has an icon lends it to the folding button.
        for (RibbonControl* control : controls) {
            if (control->d->action && !control->d->action->icon().isNull()) {
                icon = control->d->action->icon();
                break;
            }
        }
        collapseButton->setIcon(icon);
        collapseButton->setText(title);
        collapseButton->setGeometry(kGroupPadding, kGroupPadding, collapseButton->sizeHintFor(true, true).width(),
                                    kContentHeight);
        collapseButton->show();
        return;
    }
    // Brings the content back from an open popup before it is laid out. closePopup() calls
    // setSize() again in that case, but by then the popup pointer is null, so the nested call goes
    // no deeper.
    closePopup();
    collapseButton->hide();
    layoutContent(size);
    // With a caption 100 wide and content of 60, the content starts at 20.
    const int left = qMax(0, (widthAt(size) - content->width()) / 2);
    content->move(left, kGroupPadding);
    content->show();
}

// Opens the controls of a collapsed group below its button. They are laid out at GroupLarge, as
// the popup is not bound by the width of the ribbon, and currentSize stays collapsed.
void RibbonGroupPrivate::showPopup()
{
    if (popup) {
        return;
    }
    popup = new QFrame(q, Qt::Popup);
    popup->setFrameShape(QFrame::Box);
    popup->setAutoFillBackground(true);
    QPalette palette = popup->palette();
    palette.setColor(QPalette::Window, detail::pageBackground());
    palette.setColor(QPalette::WindowText, detail::frameColor().darker(130));
    popup->setPalette(palette);
    // The group watches the popup for key presses and for being hidden; see eventFilter().
    popup->installEventFilter(q);
    content->setParent(popup);
    layoutContent(RibbonControlSizeDefinition::GroupLarge);
    content->move(kGroupPadding, kGroupPadding);
    // setParent() hides a widget, so the content has to be shown again.
    content->show();
    popup->resize(content->width() + 2 * kGroupPadding, kContentHeight + 2 * kGroupPadding);
    popup->move(collapseButton->mapToGlobal(QPoint(0, collapseButton->height())));
    popup->show();
}

// Returns the content to the group and discards the popup. It is reached when the popup hides or
// when the group is given a full size.
void RibbonGroupPrivate::closePopup()
{
    if (!popup) {
        return;
    }
    QFrame* closing = popup;
    // Cleared before hiding, together with the filter, so that the Hide event caused below does
    // not lead back in here.
    popup = nullptr;
    closing->removeEventFilter(q);
    content->hide();
    // Must come before the popup is deleted, or the content and its controls would be deleted as
    // its children.
    content->setParent(q);
    closing->hide();
    // Deferred because this can run inside the popup's own Hide event or a click on a button
    // within it.
    closing->deleteLater();
    if (currentSize != kCollapsed) {
        setSize(currentSize);
    }
}

RibbonGroup::RibbonGroup(RibbonPage* page, const QString& title) : QWidget(page), d(new RibbonGroupPrivate)
{
    d->q = this;
    d->page = page;
    d->title = title;
    // Comes before any control can be added, as each control takes it as parent.
    d->content = new QWidget(this);
    d->collapseButton = new detail::RibbonButton(this);
    d->collapseButton->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    d->collapseButton->setLarge(true);
    // The button has no menu, so the arrow is switched on by hand; a click opens the popup
    // instead.
    d->collapseButton->setArrowVisible(true);
    d->collapseButton->hide();
    connect(d->collapseButton, &QToolButton::clicked, this, [this] { d->showPopup(); });
}

RibbonGroup::~RibbonGroup()
{
    // Controls go first, while the group can still answer their questions; those already on
    // their way out (their action went) are told the group is gone.
    d->controls.clear();
    d->byAction.clear();
    // A control whose action died is no longer in the list but stays a child of the content until
    // its deferred deletion, so the children are searched rather than the list.
    for (RibbonControl* control : d->content->findChildren<RibbonControl*>(QString(), Qt::FindDirectChildrenOnly)) {
        control->d->group = nullptr;
    }
    delete d->content;
    d->content = nullptr;
}

QString RibbonGroup::title() const
{
    return d->title;
}

// The caption is part of the group's minimum width, so a new title may call for a new layout.
void RibbonGroup::setTitle(const QString& title)
{
    d->title = title;
    if (d->page) {
        d->page->d->schedule();
    }
    update();
}

RibbonPage* RibbonGroup::parentPage() const
{
    return d->page;
}

// Wraps the action in a button control and returns the action, or null for null. The group does
// not take ownership of it.
QAction* RibbonGroup::addAction(QAction* action, Qt::ToolButtonStyle style, QMenu* menu,
                                QToolButton::ToolButtonPopupMode mode)
{
    if (!action) {
        return nullptr;
    }
    RibbonControl* control = d->newControl(RibbonControlPrivate::Button);
    control->d->style = style;
    control->d->action = action;
    auto* button = new detail::RibbonButton(control);
    control->d->button = button;
    if (style == Qt::ToolButtonTextUnderIcon) {
        // Only an under-icon button is large, and only at GroupLarge; at the smaller sizes it
        // becomes a row-high one.
        control->d->definitions[RibbonControlSizeDefinition::GroupLarge]->setImageSize(
            RibbonControlSizeDefinition::ImageLarge);
    }
    button->setToolButtonStyle(style);
    button->setDefaultAction(action);
    // Made after its control was shown: a group filled while the bar shows would keep it hidden.
    button->show();
    if (menu) {
        button->setMenu(menu);
    }
    if (menu || action->menu()) {
        // Set after the action and menu are attached, so the caller's mode is the one that stands.
        button->setPopupMode(mode);
    }
    connect(button, &QToolButton::clicked, this, [this] {
        // A click in the popup of a collapsed group closes it.
        if (d->popup) {
            // Closing hides the popup, and the event filter then runs closePopup().
            d->popup->close();
        }
    });
    // Covers changes of text, icon and visibility, each of which can alter the width. The control
    // is the context, so the connection ends with it.
    connect(action, &QAction::changed, control, [this] {
        if (d->page) {
            d->page->d->schedule();
        }
    });
    // The control goes with its action and never points at it afterwards.
    connect(action, &QObject::destroyed, control, [this, control] {
        // Unregistered at once, so a layout that runs before the deferred deletion does not see
        // the control.
        d->forget(control);
        control->hide();
        control->deleteLater();
        if (d->page) {
            d->page->d->schedule();
        }
    });
    // If the same action is added again, a lookup finds its newest control.
    d->byAction.insert(action, control);
    if (d->page) {
        d->page->d->schedule();
        if (RibbonBar* bar = d->page->d->bar) {
            bar->d->syncShortcuts();
        }
    }
    return action;
}

QAction* RibbonGroup::addAction(const QIcon& icon, const QString& text, Qt::ToolButtonStyle style, QMenu* menu,
                                QToolButton::ToolButtonPopupMode mode)
{
    // The group is the parent, so the action is deleted after the group's destructor body has
    // already removed the controls.
    auto* action = new QAction(icon, text, this);
    return addAction(action, style, menu, mode);
}

void RibbonGroup::addSeparator()
{
    RibbonControl* control = d->newControl(RibbonControlPrivate::Separator);
    // Mouse events go to the widget beneath, as if the separator were not there.
    control->setAttribute(Qt::WA_TransparentForMouseEvents);
    if (d->page) {
        d->page->d->schedule();
    }
}

// The control becomes the widget's parent and so its owner. There is no action behind it, so
// controlByAction() cannot find it; the returned pointer or controls() can.
RibbonControl* RibbonGroup::addWidget(QWidget* widget)
{
    if (!widget) {
        return nullptr;
    }
    RibbonControl* control = d->newControl(RibbonControlPrivate::Widget);
    control->d->widget = widget;
    widget->setParent(control);
    widget->show();
    if (d->page) {
        d->page->d->schedule();
    }
    return control;
}

RibbonControl* RibbonGroup::addWidget(const QIcon& icon, const QString& label, QWidget* widget)
{
    if (!widget) {
        return nullptr;
    }
    RibbonControl* control = d->newControl(RibbonControlPrivate::LabelledWidget);
    control->d->widget = widget;
    // A widget taller than a row (a vertical slider) takes a column, its label above it.
    control->d->tallLabelled = widget->sizeHint().height() > kRowHeight + 4;
    QBoxLayout* layout = control->d->tallLabelled ? static_cast<QBoxLayout*>(new QVBoxLayout(control))
                                                  : static_cast<QBoxLayout*>(new QHBoxLayout(control));
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(control->d->tallLabelled ? 2 : 4);
    auto* text = new QLabel(control);
    if (!icon.isNull()) {
        text->setPixmap(icon.pixmap(detail::kSmallIcon, detail::kSmallIcon));
        // The icon takes the place of the text, which moves to the tool tip without its mnemonic
        // marker.
        text->setToolTip(detail::displayText(label));
    } else {
        text->setText(label);
    }
    // With a text label, the mnemonic in it moves the focus to the widget.
    text->setBuddy(widget);
    control->d->label = text;
    if (control->d->tallLabelled) {
        layout->addWidget(text, 0, Qt::AlignHCenter);
        layout->addWidget(widget, 1, Qt::AlignHCenter);
    } else {
        layout->addWidget(text);
        layout->addWidget(widget, 1);
    }
    widget->show();
    if (d->page) {
        d->page->d->schedule();
    }
    return control;
}

RibbonControl* RibbonGroup::controlByAction(QAction* action) const
{
    return d->byAction.value(action, nullptr);
}

QList<RibbonControl*> RibbonGroup::controls() const
{
    return d->controls;
}

RibbonControlSizeDefinition::GroupSize RibbonGroup::currentSize() const
{
    // Anything beyond GroupSmall is reported as GroupSmall; isCollapsed() tells the folded state
    // apart.
    return RibbonControlSizeDefinition::GroupSize(
        qMin(d->currentSize, int(RibbonControlSizeDefinition::GroupSmall)));
}

bool RibbonGroup::isCollapsed() const
{
    return d->currentSize == kCollapsed;
}

// Asks for the full width whatever the current size is, so the hint stays the same while the group
// shrinks.
QSize RibbonGroup::sizeHint() const
{
    return QSize(d->widthAt(RibbonControlSizeDefinition::GroupLarge), d->height());
}

void RibbonGroup::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(detail::frameColor());
    painter.drawLine(width() - 1, 4, width() - 1, height() - 4);
    const bool captions = !d->page || !d->page->ribbonBar() || d->page->ribbonBar()->isTitleGroupsVisible();
    // A collapsed group already shows its title on the folding button.
    if (captions && d->currentSize != kCollapsed) {
        painter.setPen(palette().color(QPalette::Disabled, QPalette::WindowText).darker(130));
        const QRect caption(0, height() - detail::kCaptionHeight, width() - 1, detail::kCaptionHeight - 1);
        painter.drawText(caption, Qt::AlignCenter, detail::displayText(d->title));
    }
}

void RibbonGroup::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
}

bool RibbonGroup::event(QEvent* event)
{
    // Qt posts this when a child's size hint changes. The group has no layout of its own to react,
    // so the page is asked for a new one.
    if (event->type() == QEvent::LayoutRequest && d->page) {
        d->page->d->schedule();
        return true;
    }
    return QWidget::event(event);
}

// Handles the open popup: key presses are offered to the bar's shortcuts first and consumed if one
// matches, and hiding it for whatever reason brings the content home.
bool RibbonGroup::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == d->popup && event->type() == QEvent::KeyPress && d->page && d->page->d->bar &&
        d->page->d->bar->d->triggerShortcut(d->popup, static_cast<QKeyEvent*>(event))) {
        return true;
    }
    if (watched == d->popup && event->type() == QEvent::Hide) {
        d->closePopup();
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace Qtitan
