#pragma once

// The model-tree panel floating over a document view's 3D picture: a title bar with a caption,
// a close button and a width grip above the tree, whose vertical scroll bar sits in a strip on
// its left. It fits its height to the tree, up to the scene's height, and while the pointer is
// over it the view ignores its own mouse input. GUI thread only.

#include <QColor>
#include <QFrame>
#include <QPoint>
#include <QPointer>
#include <QRectF>

class ActionEnabler;
class GrCloseButton;
class GrGraphicsScene;
class IEditorDocument;
class QAction;
class QGraphicsProxyWidget;
class QHBoxLayout;
class QLabel;
class QScrollBar;
class QVBoxLayout;
class TreeModelView;

// The grip at the right end of the title bar that changes the panel's width.
class TitleHandle : public QWidget
{
    Q_OBJECT

public:
    explicit TitleHandle(QWidget* parent = nullptr);

    [[nodiscard]] QSize sizeHint() const override;
    void setColor(const QColor& color);
    [[nodiscard]] QColor color() const { return m_color; }
    [[nodiscard]] bool isDragging() const { return m_dragging; }

signals:
    // Positive when the pointer moved left.
    void sigDragTitleHandle(int delta);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void enterEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_dragging = false;
    QPoint m_lastPos;
    QColor m_color;
};

class TitleTreePanel : public QFrame
{
    Q_OBJECT

public:
    explicit TitleTreePanel(QWidget* parent = nullptr);

    [[nodiscard]] QSize sizeHint() const override;
    // Colours from the "Environment" options' background.
    void updateColors();
    [[nodiscard]] QColor color() const { return m_color; }
    [[nodiscard]] TitleHandle* handle() const { return m_handle; }
    [[nodiscard]] QLabel* label() const { return m_label; }
    [[nodiscard]] GrCloseButton* closeButton() const { return m_closeButton; }

    // The mean of the options' top and bottom background colours.
    [[nodiscard]] static QColor backgroundMean();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_color;
    TitleHandle* m_handle;
    QLabel* m_label;
    QHBoxLayout* m_layout;
    GrCloseButton* m_closeButton;
};

class TreeViewPanel : public QFrame
{
    Q_OBJECT

public:
    explicit TreeViewPanel(ActionEnabler* enabler, QWidget* parent = nullptr);
    ~TreeViewPanel() override;
    TreeViewPanel(const TreeViewPanel&) = delete;
    TreeViewPanel& operator=(const TreeViewPanel&) = delete;

    // A panel over the scene's picture at the scene origin, its tree working for `editor`.
    static TreeViewPanel* createInScene(GrGraphicsScene* scene, IEditorDocument* editor);

    [[nodiscard]] QGraphicsProxyWidget* proxyWidget() const { return m_proxy; }
    [[nodiscard]] TreeModelView* treeModelView() const { return m_tree; }
    [[nodiscard]] TitleTreePanel* titleBar() const { return m_title; }
    // The tree's vertical scroll bar once the panel has moved it into its strip, else null.
    [[nodiscard]] QScrollBar* stripScrollBar() const { return m_scrollBar; }
    [[nodiscard]] QWidget* scrollStrip() const { return m_scrollStrip; }
    // A click on the close button triggers `action`.
    void setCloseAction(QAction* action);

public slots:
    void sceneRectChanged(const QRectF& rect);
    void slotDragTitleHandle(int delta);

protected:
    bool event(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void fitHeight();
    void setWorkingTree(bool on);

    TitleTreePanel* m_title;
    TreeModelView* m_tree;
    QWidget* m_scrollStrip;
    QScrollBar* m_scrollBar = nullptr;
    QVBoxLayout* m_outerLayout;
    QHBoxLayout* m_bodyLayout;
    QVBoxLayout* m_stripLayout;
    QGraphicsProxyWidget* m_proxy = nullptr;
    QPointer<ActionEnabler> m_enabler;
    // Whether this panel set the process-wide working-tree flag and has not cleared it.
    bool m_workingTreeSet = false;
    bool m_fitting = false;
};
