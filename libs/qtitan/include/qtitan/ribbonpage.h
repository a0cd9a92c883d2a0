// A page of the ribbon: a tab with a row of groups.
#pragma once

#include <qtitan/ribbongroup.h>

#include <QList>
#include <QString>
#include <QWidget>

#include <memory>

namespace Qtitan {

class RibbonBar;
class RibbonPagePrivate;

class RibbonPage : public QWidget
{
    Q_OBJECT
public:
    // The colour of a contextual page's tab; none for an ordinary page.
    enum ContextColor {
        ContextColorNone = 0,
        ContextColorGreen = 1,
        ContextColorBlue = 2,
        ContextColorRed = 3,
        ContextColorYellow = 4,
        ContextColorCyan = 5,
        ContextColorPurple = 6,
        ContextColorOrange = 7
    };

    ~RibbonPage() override;

    [[nodiscard]] QString title() const;
    void setTitle(const QString& title);
    [[nodiscard]] RibbonBar* ribbonBar() const;

    // A contextual page names its context beside its tab and tints the tab.
    [[nodiscard]] QString contextTitle() const;
    void setContextTitle(const QString& title);
    [[nodiscard]] ContextColor contextColor() const;
    void setContextColor(ContextColor color);

    RibbonGroup* addGroup(const QString& title);
    // Deletes the group and its controls (never an action or menu handed in).
    void removeGroup(RibbonGroup* group);
    [[nodiscard]] QList<RibbonGroup*> groups() const;

    // Lays the groups out for the page's width: groups step down, rightmost first, until all fit.
    void updateLayout();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    RibbonPage(RibbonBar* bar, const QString& title);
    friend class RibbonBar;
    friend class RibbonBarPrivate;
    friend class RibbonGroup;
    friend class RibbonGroupPrivate;
    std::unique_ptr<RibbonPagePrivate> d;
};

} // namespace Qtitan
