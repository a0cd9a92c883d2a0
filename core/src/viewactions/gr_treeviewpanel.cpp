/*
 * Shows the model tree as a panel floating in a graphics scene, under a coloured title bar whose
 * handle changes the width. createInScene embeds the panel in a proxy and wires it up. From then
 * on an expanded or collapsed item, a new scene rectangle, a fit request and a resize lead to
 * fitHeight, which makes the panel as tall as its content or, failing that, as the scene. A drag
 * travels as a signal from the handle to the panel, which resizes the proxy. The panel also keeps
 * a global working-tree flag in step with the pointer entering and leaving it.
 */
#include "treepanel/gr_treeviewpanel.h"

#include "services/gr_globalflags.h"
#include "services/gr_options.h"
#include "services/vlog.h"
#include "treepanel/gr_treebutton.h"
#include "treepanel/gr_treemodelview.h"
#include "viewactions/gr_actionenabler.h"
#include "viewscene/gr_scene.h"

#include <QContextMenuEvent>
#include <QGraphicsProxyWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QVBoxLayout>

#include <cmath>
#include <exception>

namespace {

constexpr int kPanelWidth = 250;
constexpr int kMarkAlpha = 200;
constexpr int kDarker = 200;
constexpr int ModelTreeMenu = 1;

// Runs the body of a slot or event handler and turns an exception into a log entry naming the
// handler, since exceptions must not escape into Qt's event dispatch. The rest of the body is
// skipped, so state that has to be restored needs a scope guard.
template <typename Body>
void guardedInPanel(const char* where, Body body)
{
    try {
        body();
    } catch (const std::exception& ex) {
        VLOG_HERE().error(QStringLiteral("%1: %2").arg(QLatin1String(where), QString::fromUtf8(ex.what())));
    } catch (...) {
        VLOG_HERE().error(QStringLiteral("%1: unknown exception").arg(QLatin1String(where)));
    }
}

} // namespace

// ---- TitleHandle -----------------------------------------------------------------------------

TitleHandle::TitleHandle(QWidget* parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    setAttribute(Qt::WA_MouseTracking);
}

QSize TitleHandle::sizeHint() const
{
    // A throwaway line edit with the same font gives the height, so the title bar follows the font
    // and style in use.
    QLineEdit probe;
    probe.setFont(font());
    return {6, probe.sizeHint().height() + 2};
}

void TitleHandle::setColor(const QColor& color)
{
    m_color = color;
    update();
}

void TitleHandle::mousePressEvent(QMouseEvent* event)
{
    // Inside a graphics scene the proxy holds the implicit grab already.
    if (!window()->graphicsProxyWidget())
        grabMouse();
    m_dragging = true;
    // Kept in global coordinates: the handle moves along as the panel widens, and a local position
    // would shift with it.
    m_lastPos = event->globalPos();
}

void TitleHandle::mouseReleaseEvent(QMouseEvent*)
{
    if (!window()->graphicsProxyWidget())
        releaseMouse();
    m_dragging = false;
}

void TitleHandle::mouseMoveEvent(QMouseEvent* event)
{
    setCursor(Qt::SizeHorCursor);
    // With mouse tracking on, moves arrive without a pressed button too; those only set the
    // cursor.
    if (!m_dragging)
        return;
    const QPoint position = event->globalPos();
    // Sends the step since the previous move, counted leftwards: going from x 300 to 310 emits
    // -10. Updating the last position afterwards keeps the steps from adding up twice.
    emit sigDragTitleHandle(m_lastPos.x() - position.x());
    m_lastPos = position;
}

void TitleHandle::enterEvent(QEvent* event)
{
    setCursor(Qt::SizeHorCursor);
    QWidget::enterEvent(event);
}

void TitleHandle::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QColor mark = m_color;
    // Marks repeat every 4 pixels and stop short of the bottom edge: a height of 20 gives y = 5, 9
    // and 13. Each is a 2x2 square with a darker one shifted up and left by a pixel, as QRect
    // counts both corner points as inside.
    for (int y = 5; y - 1 < height() - 4; y += 4) {
        painter.fillRect(QRect(QPoint(3, y), QPoint(4, y + 1)), mark);
        // The colour is declared outside the loop, so the alpha stays: only the first light square
        // is drawn with the original opacity.
        mark.setAlpha(kMarkAlpha);
        painter.fillRect(QRect(QPoint(2, y - 1), QPoint(3, y)), mark.darker(kDarker));
    }
}

// ---- TitleTreePanel --------------------------------------------------------------------------

TitleTreePanel::TitleTreePanel(QWidget* parent)
    : QFrame(parent), m_handle(new TitleHandle(this)), m_label(new QLabel(tr("Feature manager"), this)),
      m_layout(new QHBoxLayout(this)), m_closeButton(new GrCloseButton(this))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_MouseTracking);
    m_layout->addWidget(m_label);
    m_layout->addStretch(100);
    m_layout->addWidget(m_closeButton);
    m_layout->addStretch(1);
    m_layout->addWidget(m_handle);
    m_layout->setMargin(0);
    m_layout->setSpacing(0);
    m_layout->setContentsMargins(4, 0, 0, 0);
    updateColors();
}

QSize TitleTreePanel::sizeHint() const
{
    return QFrame::sizeHint();
}

QColor TitleTreePanel::backgroundMean()
{
    const auto* environment =
        dynamic_cast<const EnvironmentOption*>(ContainerOptions::instanceOpt()->option(EnvironmentOption::nameOption()));
    // The cast gives null both for a missing option and for one of another type; grey stands in
    // for either.
    if (!environment)
        return QColor(Qt::lightGray);
    const QColor top = environment->topGradientColor();
    const QColor bottom = environment->buttomGradientColor();
    // Averages each channel with integer division, so reds of 100 and 201 give 150, and makes the
    // result opaque.
    return QColor((top.red() + bottom.red()) / 2, (top.green() + bottom.green()) / 2,
                  (top.blue() + bottom.blue()) / 2, 255);
}

// Has to run again whenever the background option changes, because the mean is cached here and
// copied into the handle and the label's palette.
void TitleTreePanel::updateColors()
{
    m_color = backgroundMean();
    m_handle->setColor(m_color);
    QPalette palette = m_label->palette();
    palette.setColor(QPalette::All, QPalette::WindowText, m_color.darker(kDarker));
    m_label->setPalette(palette);
    update();
}

void TitleTreePanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // drawRect with a one-pixel pen covers one pixel more than the rectangle's size, so the bar is
    // shrunk by one to keep its right and bottom edges inside the widget.
    const QRect bar = rect().adjusted(0, 0, -1, -1);
    QColor fill = m_color;
    fill.setAlpha(kMarkAlpha);
    painter.fillRect(bar, fill);
    const QPen pen = painter.pen();
    painter.setPen(fill.darker(kDarker));
    painter.drawRect(bar);
    painter.setPen(pen);
}

// ---- TreeViewPanel ---------------------------------------------------------------------------

TreeViewPanel::TreeViewPanel(ActionEnabler* enabler, QWidget* parent)
    : QFrame(parent), m_title(new TitleTreePanel(this)), m_tree(new TreeModelView(this)),
      m_scrollStrip(new QWidget(this)), m_outerLayout(new QVBoxLayout(this)), m_bodyLayout(new QHBoxLayout()),
      m_stripLayout(new QVBoxLayout(m_scrollStrip)), m_enabler(enabler)
{
    setAttribute(Qt::WA_MouseTracking);
    setAttribute(Qt::WA_NoSystemBackground);
    m_stripLayout->setMargin(0);
    m_stripLayout->setSpacing(0);
    // A temporary scroll bar tells the style's width. The strip keeps that room even with no bar
    // showing, so the tree does not jump sideways when one appears.
    const int stripWidth = QScrollBar(Qt::Vertical).sizeHint().width();
    m_scrollStrip->setMinimumWidth(stripWidth);
    m_scrollStrip->setMaximumWidth(stripWidth);
    m_bodyLayout->addWidget(m_scrollStrip);
    m_bodyLayout->addWidget(m_tree);
    m_bodyLayout->setMargin(0);
    m_bodyLayout->setSpacing(0);
    m_outerLayout->addWidget(m_title);
    m_outerLayout->addLayout(m_bodyLayout);
    // Queued, so the panel is resized after the handle's mouse handler has returned, not in the
    // middle of it.
    connect(m_title->handle(), &TitleHandle::sigDragTitleHandle, this, &TreeViewPanel::slotDragTitleHandle,
            Qt::QueuedConnection);
    resize(kPanelWidth, 0);
}

TreeViewPanel::~TreeViewPanel()
{
    // A panel that goes while the pointer is over it never hears its Leave.
    if (m_workingTreeSet)
        GrGlobalFlags::SetWorkingTreeModel(false);
}

// Returns null when there is no scene or the proxy cannot be made. Otherwise the proxy and the
// panel share their lifetime: deleting either one deletes the other.
TreeViewPanel* TreeViewPanel::createInScene(GrGraphicsScene* scene, IEditorDocument* editor)
{
    if (!scene)
        return nullptr;
    auto* panel = new TreeViewPanel(scene->actionEnabler());
    panel->m_tree->setEditor(editor);
    QGraphicsProxyWidget* proxy = scene->addWidget(panel);
    if (!proxy) {
        delete panel;
        return nullptr;
    }
    // fitHeight and the drag slot do nothing until the proxy is known, so it is set before the
    // signals are connected.
    panel->m_proxy = proxy;
    proxy->setZValue(0.1);
    proxy->setFlag(QGraphicsItem::ItemIsMovable);
    proxy->setCacheMode(QGraphicsItem::DeviceCoordinateCache);
    proxy->setPos(0, 0);
    connect(scene, &QGraphicsScene::sceneRectChanged, panel, &TreeViewPanel::sceneRectChanged,
            Qt::UniqueConnection);
    connect(panel->m_tree, &QTreeWidget::itemExpanded, panel, [panel] { panel->fitHeight(); },
            Qt::DirectConnection);
    // Collapsing from the keyboard must give the height back too.
    connect(panel->m_tree, &QTreeWidget::itemCollapsed, panel, [panel] { panel->fitHeight(); },
            Qt::DirectConnection);
    return panel;
}

void TreeViewPanel::setCloseAction(QAction* action)
{
    m_title->closeButton()->setDefaultAction(action);
}

void TreeViewPanel::sceneRectChanged(const QRectF&)
{
    guardedInPanel("sceneRectChanged", [&] { fitHeight(); });
}

void TreeViewPanel::slotDragTitleHandle(int delta)
{
    guardedInPanel("slotDragTitleHandle", [&] {
        if (!m_proxy)
            return;
        QRectF geometry = m_proxy->boundingRect();
        // The delta counts leftwards, hence the minus: -10 turns a width of 250 into 260. The
        // proxy passes the new size on to the panel, whose Resize event then fits the height
        // again.
        geometry.setWidth(geometry.width() - delta);
        m_proxy->setGeometry(geometry);
    });
}

void TreeViewPanel::fitHeight()
{
    // The resize below comes back here through the Resize event.
    if (!m_proxy || !m_proxy->scene() || m_fitting)
        return;
    // Restores the flag on an exception as well; left set, it would block every later fit.
    const QScopedValueRollback<bool> fitting(m_fitting, true);
    // Stays a null rectangle for an empty tree, which puts the content's corner at 0,0.
    QRect first;
    if (QTreeWidgetItem* top = m_tree->topLevelItem(0))
        first = m_tree->visualItemRect(top);
    const QRect content(first.topLeft(), m_tree->viewportSizeHint());
    const QPoint corner = m_tree->mapToParent(content.topLeft());
    const int bottomMargin = m_outerLayout->contentsMargins().bottom();
    int height = std::abs(corner.y()) + content.height() + bottomMargin;
    const QRectF sceneRect = m_proxy->scene()->sceneRect();
    // With the tree at y 24, content 300 high and a margin of 9, the height is 333. A scene 600
    // high leaves it so; one of 340 allows only 331, so the panel takes the full 340 and needs the
    // scroll bar.
    const bool tooTall = height > sceneRect.height() - bottomMargin;
    if (tooTall)
        height = static_cast<int>(sceneRect.height());
    if (m_scrollBar)
        m_scrollBar->setVisible(tooTall);
    resize(width(), height);

    // Runs until the tree first shows a vertical bar, which depends on the height just set. That
    // bar is then moved into the strip left of the tree and kept, and later fits merely show or
    // hide it.
    if (!m_scrollBar) {
        for (QScrollBar* bar : m_tree->findChildren<QScrollBar*>()) {
            if (bar->orientation() == Qt::Vertical && bar->isVisible()) {
                m_scrollBar = bar;
                m_scrollStrip->setFixedWidth(bar->sizeHint().width());
                m_stripLayout->addWidget(bar);
                // Its old place inside the tree must not keep taking room.
                m_tree->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
                // Giving a widget a new parent hides it, so it must be shown again.
                bar->show();
                break;
            }
        }
    }
    m_outerLayout->invalidate();
}

bool TreeViewPanel::event(QEvent* e)
{
    if (e->type() == TreeModelView::FitRequestEvent) {
        guardedInPanel("fit", [&] { fitHeight(); });
        return true;
    }
    if (e->type() == OptionChangedEvent::eventNumber()) {
        guardedInPanel("colours", [&] { m_title->updateColors(); });
        return true;
    }
    // The base class handles the event first, so the fit starts from the panel's new size.
    const bool handled = QFrame::event(e);
    if (e->type() == QEvent::Resize)
        guardedInPanel("fit", [&] { fitHeight(); });
    return handled;
}

void TreeViewPanel::setWorkingTree(bool on)
{
    GrGlobalFlags::SetWorkingTreeModel(on);
    // Remembers that this panel set the global flag, so that hiding or destroying it does not
    // clear one set elsewhere.
    m_workingTreeSet = on;
}

void TreeViewPanel::mouseMoveEvent(QMouseEvent* event)
{
    setWorkingTree(true);
    QFrame::mouseMoveEvent(event);
}

void TreeViewPanel::enterEvent(QEvent* event)
{
    setWorkingTree(true);
    QFrame::enterEvent(event);
}

void TreeViewPanel::leaveEvent(QEvent* event)
{
    setWorkingTree(false);
    QFrame::leaveEvent(event);
}

void TreeViewPanel::hideEvent(QHideEvent* event)
{
    if (m_workingTreeSet)
        setWorkingTree(false);
    QFrame::hideEvent(event);
}

void TreeViewPanel::contextMenuEvent(QContextMenuEvent* event)
{
    guardedInPanel("contextMenuEvent", [&] {
        QMenu menu;
        MenuFactory factory(m_enabler);
        factory.fillMenu(ModelTreeMenu, &menu);
        // A factory that adds nothing leaves the menu empty, and no popup opens.
        if (!menu.isEmpty())
            menu.exec(event->globalPos());
    });
}
