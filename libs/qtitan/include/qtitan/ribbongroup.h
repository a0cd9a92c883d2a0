// A titled group of controls on a ribbon page.
#pragma once

#include <qtitan/ribboncontrols.h>

#include <QIcon>
#include <QList>
#include <QString>
#include <QToolButton>
#include <QWidget>

#include <memory>

class QAction;
class QMenu;

namespace Qtitan {

class RibbonPage;
class RibbonGroupPrivate;

class RibbonGroup : public QWidget
{
    Q_OBJECT
public:
    ~RibbonGroup() override;

    [[nodiscard]] QString title() const;
    void setTitle(const QString& title);
    [[nodiscard]] RibbonPage* parentPage() const;

    // One tool button for `action` (neither the action nor `menu` is owned). A menu opens from the
    // button's arrow part with QToolButton::MenuButtonPopup, from the whole button with
    // InstantPopup. Text under the icon gives a large image at the large group size and a small
    // one below it; any other style gives small images. Returns `action`.
    QAction* addAction(QAction* action, Qt::ToolButtonStyle style, QMenu* menu = nullptr,
                       QToolButton::ToolButtonPopupMode mode = QToolButton::MenuButtonPopup);
    // The same for a new action owned by the group.
    QAction* addAction(const QIcon& icon, const QString& text, Qt::ToolButtonStyle style, QMenu* menu = nullptr,
                       QToolButton::ToolButtonPopupMode mode = QToolButton::MenuButtonPopup);
    void addSeparator();
    // A widget handed in belongs to the group from now on. Taller than a row, it takes a column of
    // its own; otherwise it is a row of a column of three.
    RibbonControl* addWidget(QWidget* widget);
    // A widget in a row behind its label (icon and text).
    RibbonControl* addWidget(const QIcon& icon, const QString& label, QWidget* widget);

    // The control made for `action` by addAction, or null.
    [[nodiscard]] RibbonControl* controlByAction(QAction* action) const;
    [[nodiscard]] QList<RibbonControl*> controls() const;

    // The size the group is laid out with; collapsed means one button that opens the group.
    [[nodiscard]] RibbonControlSizeDefinition::GroupSize currentSize() const;
    [[nodiscard]] bool isCollapsed() const;

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit RibbonGroup(RibbonPage* page, const QString& title);
    friend class RibbonPage;
    friend class RibbonPagePrivate;
    friend class RibbonControl;
    std::unique_ptr<RibbonGroupPrivate> d;
};

} // namespace Qtitan
