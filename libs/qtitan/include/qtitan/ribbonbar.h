// The ribbon bar: a tab row (File button, page tabs, quick-access bar, right-hand commands) over
// the current page's groups.
#pragma once

#include <qtitan/ribbonpage.h>

#include <QIcon>
#include <QList>
#include <QPixmap>
#include <QString>
#include <QWidget>

#include <memory>

class QAction;
class QContextMenuEvent;
class QMenu;

namespace Qtitan {

class RibbonQuickAccessBar;
class RibbonSystemButton;
class RibbonBarPrivate;

class RibbonBar : public QWidget
{
    Q_OBJECT
public:
    explicit RibbonBar(QWidget* parent = nullptr);
    ~RibbonBar() override;

    // Pages. The first page added becomes the current one; currentPageIndex() is -1 without pages.
    RibbonPage* addPage(const QString& title);
    // Deletes the page with its groups and controls; the current page stays valid.
    void removePage(RibbonPage* page);
    // Deletes every page, group and control, never an action or menu handed in.
    void clearPages();
    [[nodiscard]] QList<RibbonPage*> pages() const;
    [[nodiscard]] int pageCount() const;
    // Null for an index out of range.
    [[nodiscard]] RibbonPage* page(int index) const;
    [[nodiscard]] int currentPageIndex() const;
    // An index out of range is ignored.
    void setCurrentPageIndex(int index);

    // Captions under the groups.
    [[nodiscard]] bool isTitleGroupsVisible() const;
    void setTitleGroupsVisible(bool visible);

    // Minimised, only the tab row shows; a tab click shows its page over the window.
    [[nodiscard]] bool isMinimized() const;
    void setMinimized(bool minimized);

    [[nodiscard]] RibbonQuickAccessBar* quickAccessBar() const;
    void showQuickAccess(bool show);
    [[nodiscard]] bool isQuickAccessVisible() const;

    // The File button at the start of the tab row, made at the first call.
    RibbonSystemButton* addSystemButton(const QIcon& icon, const QString& text);
    [[nodiscard]] RibbonSystemButton* systemButton() const;

    // A command at the right end of the tab row (the action is not owned).
    QAction* addAction(QAction* action, Qt::ToolButtonStyle style = Qt::ToolButtonIconOnly, QMenu* menu = nullptr);
    // A menu button at the right end of the tab row; the bar owns the menu.
    QMenu* addMenu(const QString& text);

    // Accepted for the window frame's look; the bar draws no title or frame of its own.
    void setTitleBackground(const QPixmap& pixmap);
    [[nodiscard]] QPixmap titleBackground() const;
    void setFrameThemeEnabled(bool enabled = true);
    [[nodiscard]] bool isFrameThemeEnabled() const;
    void setTitleBarVisible(bool visible);
    [[nodiscard]] bool isTitleBarVisible() const;

    // Lays out the tab row and the current page again.
    void updateLayout();

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

Q_SIGNALS:
    // Only on a change.
    void minimizationChanged(bool minimized);
    void currentPageIndexChanged(int index);
    // Before the bar's context menu shows; a receiver that marks `event` not accepted suppresses it.
    void showRibbonContextMenu(QMenu* menu, QContextMenuEvent* event);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class RibbonBarPrivate;
    friend class RibbonPage;
    friend class RibbonGroup;
    friend class RibbonQuickAccessBar;
    friend class RibbonSystemPopupBar;
    std::unique_ptr<RibbonBarPrivate> d;
};

} // namespace Qtitan
