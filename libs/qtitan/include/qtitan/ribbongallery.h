// A gallery of items drawn as cells (colours, pictures) with titled separators, the group that
// holds its items, the colour item, and the tool bar of small buttons a ribbon group can hold.
#pragma once

#include <QColor>
#include <QIcon>
#include <QList>
#include <QMenu>
#include <QMetaType>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QVariant>
#include <QWidget>

class QAction;
class QHBoxLayout;
class QToolButton;

namespace Qtitan {

class RibbonGalleryGroup;

// One cell of a gallery, or a separator row with its title. Owned by its group.
class RibbonGalleryItem
{
public:
    RibbonGalleryItem() = default;
    virtual ~RibbonGalleryItem() = default;
    RibbonGalleryItem(const RibbonGalleryItem&) = delete;
    RibbonGalleryItem& operator=(const RibbonGalleryItem&) = delete;

    [[nodiscard]] QString caption() const { return m_caption; }
    void setCaption(const QString& caption) { m_caption = caption; }
    [[nodiscard]] QString toolTip() const { return m_toolTip; }
    void setToolTip(const QString& tip) { m_toolTip = tip; }
    [[nodiscard]] QIcon icon() const { return m_icon; }
    void setIcon(const QIcon& icon) { m_icon = icon; }
    [[nodiscard]] QVariant data() const { return m_data; }
    void setData(const QVariant& data) { m_data = data; }
    [[nodiscard]] bool isSeparator() const { return m_separator; }
    void setSeparator(bool separator) { m_separator = separator; }
    [[nodiscard]] RibbonGalleryGroup* group() const { return m_group; }

    // Draws the cell into `rect`; the base draws the icon.
    virtual void draw(QPainter* painter, const QRect& rect, bool highlighted) const;

private:
    friend class RibbonGalleryGroup;
    QString m_caption;
    QString m_toolTip;
    QIcon m_icon;
    QVariant m_data;
    bool m_separator = false;
    RibbonGalleryGroup* m_group = nullptr;
};

// The items of one or more galleries, with the size of their cells.
class RibbonGalleryGroup : public QObject
{
    Q_OBJECT
public:
    explicit RibbonGalleryGroup(QObject* parent = nullptr);
    ~RibbonGalleryGroup() override;

    // The group owns the item from now on; null is ignored.
    RibbonGalleryItem* appendItem(RibbonGalleryItem* item);
    RibbonGalleryItem* addItem(const QIcon& icon, const QString& caption = QString());
    RibbonGalleryItem* addSeparator(const QString& caption);
    void clear();

    [[nodiscard]] int itemCount() const { return m_items.size(); }
    // Null out of range.
    [[nodiscard]] RibbonGalleryItem* item(int index) const;

    [[nodiscard]] QSize size() const { return m_size; }
    void setSize(const QSize& size);

Q_SIGNALS:
    void changed();

private:
    QList<RibbonGalleryItem*> m_items;
    QSize m_size{32, 32};
};

// A colour cell; the colour is the item's data too.
class GalleryItemFontColor : public RibbonGalleryItem
{
public:
    explicit GalleryItemFontColor(const QColor& color = QColor(), const QString& caption = QString());

    [[nodiscard]] QColor color() const { return m_color; }
    void setColor(const QColor& color);

    void draw(QPainter* painter, const QRect& rect, bool highlighted) const override;

    // Ten theme colours in a row followed by five rows of their lighter and darker shades.
    static void addThemeColors(RibbonGalleryGroup* group, int = 0);
    // The ten standard colours, dark red to purple.
    static void addStandardColors(RibbonGalleryGroup* group);

private:
    QColor m_color;
};

// The cells of a group in rows of at most the maximum column count; a separator starts a new row
// and shows its title as a label when labels are on.
class RibbonGallery : public QWidget
{
    Q_OBJECT
public:
    explicit RibbonGallery(QWidget* parent = nullptr);
    ~RibbonGallery() override;

    // Not owned; the gallery forgets a group that is destroyed.
    void setGalleryGroup(RibbonGalleryGroup* group);
    [[nodiscard]] RibbonGalleryGroup* galleryGroup() const { return m_group.data(); }

    void setColumnCount(int count);
    [[nodiscard]] int columnCount() const { return m_columns; }
    void setLabelsVisible(bool visible);
    [[nodiscard]] bool isLabelsVisible() const { return m_labels; }
    // The gallery shows every row; a scroll bar is never drawn.
    void setScrollBarPolicy(Qt::ScrollBarPolicy policy) { m_scrollPolicy = policy; }
    [[nodiscard]] Qt::ScrollBarPolicy scrollBarPolicy() const { return m_scrollPolicy; }

    // The item whose cell holds `pos`, or null (separators included).
    [[nodiscard]] RibbonGalleryItem* itemAt(const QPoint& pos) const;
    // Where the item's cell is drawn; empty for separators and foreign items.
    [[nodiscard]] QRect itemRect(const RibbonGalleryItem* item) const;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

Q_SIGNALS:
    void itemPressed(Qtitan::RibbonGalleryItem* item);
    void itemClicked(Qtitan::RibbonGalleryItem* item);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool event(QEvent* event) override;

private:
    struct Cell {
        RibbonGalleryItem* item;
        QRect rect;
        bool label;
    };
    [[nodiscard]] QList<Cell> layoutCells() const;

    QPointer<RibbonGalleryGroup> m_group;
    int m_columns = 10;
    bool m_labels = true;
    Qt::ScrollBarPolicy m_scrollPolicy = Qt::ScrollBarAsNeeded;
    RibbonGalleryItem* m_hot = nullptr;
    RibbonGalleryItem* m_pressed = nullptr;
};

// The drop-down of a ribbon button: a menu that can also hold widgets such as a gallery.
class OfficePopupMenu : public QMenu
{
    Q_OBJECT
public:
    explicit OfficePopupMenu(QWidget* parent = nullptr);
    static OfficePopupMenu* createPopupMenu(QWidget* parent = nullptr);

    // The menu owns the widget from now on; returns its action.
    QAction* addWidget(QWidget* widget);
};

// A row of small buttons, for a ribbon group's widget slot. Actions are not owned.
class RibbonToolBarControl : public QWidget
{
    Q_OBJECT
public:
    explicit RibbonToolBarControl(QWidget* parent = nullptr);
    ~RibbonToolBarControl() override;

    QAction* addAction(QAction* action);
    QAction* addAction(const QIcon& icon, const QString& text);
    void addSeparator();
    // The button made for the action, or null.
    [[nodiscard]] QToolButton* buttonFor(QAction* action) const;

private:
    QHBoxLayout* m_layout;
};

} // namespace Qtitan

Q_DECLARE_METATYPE(Qtitan::RibbonGalleryItem*)
