// The quick-access bar of the tab row: icon-only buttons for a few actions, with a menu that
// shows or hides each of them.
#pragma once

#include <QWidget>

#include <memory>

class QAction;

namespace Qtitan {

class RibbonQuickAccessBarPrivate;

// Actions come in through QWidget::addAction and are never owned.
class RibbonQuickAccessBar : public QWidget
{
    Q_OBJECT
public:
    explicit RibbonQuickAccessBar(QWidget* parent = nullptr);
    ~RibbonQuickAccessBar() override;

    // Whether the action's button shows. A call before the action is added is remembered and
    // applied when it is added.
    void setActionVisible(QAction* action, bool visible);
    [[nodiscard]] bool isActionVisible(QAction* action) const;
    // Buttons that show now.
    [[nodiscard]] int visibleCount() const;

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void actionEvent(QActionEvent* event) override;

private:
    std::unique_ptr<RibbonQuickAccessBarPrivate> d;
};

} // namespace Qtitan
