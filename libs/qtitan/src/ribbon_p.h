// Internals of the ribbon kit: metrics, the painted ribbon button and the private parts of the
// public classes. Not part of the kit's interface.
#pragma once

#include <qtitan/ribbonbar.h>
#include <qtitan/ribboncontrols.h>
#include <qtitan/ribbongroup.h>
#include <qtitan/ribbonpage.h>

#include <QColor>
#include <QFrame>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QToolButton>

#include <vector>

class QKeyEvent;
class QLabel;
class QHBoxLayout;

namespace Qtitan {

class RibbonQuickAccessBar;
class RibbonSystemButton;

namespace detail {

constexpr int kRowHeight = 24; // a small control
constexpr int kRows = 3;       // small controls per column
constexpr int kContentHeight = kRowHeight * kRows;
constexpr int kGroupPadding = 3;   // around a group's controls
constexpr int kCaptionHeight = 17; // group captions
constexpr int kColumnSpacing = 2;
constexpr int kSeparatorWidth = 7;
constexpr int kLargeIcon = 32;
constexpr int kSmallIcon = 16;
constexpr int kTabRowHeight = 26;
constexpr int kPageMargin = 3;
// The group size used internally for a group shown as one button.
constexpr int kCollapsed = 3;

[[nodiscard]] QColor accent(const QWidget* widget);
[[nodiscard]] QColor contextTint(RibbonPage::ContextColor color);
[[nodiscard]] QColor pageBackground();
[[nodiscard]] QColor frameColor();
// The text without mnemonic markers, as it is drawn.
[[nodiscard]] QString displayText(const QString& text);
// Up to two lines of under-icon text: split at the blank that makes the wider line narrowest.
[[nodiscard]] QStringList splitTwoLines(const QString& text, const QFontMetrics& metrics);

// A tool button drawn as a ribbon control: large (icon above, text under or beside) or small
// (a row), highlighted on hover and filled with the accent when pressed or checked.
class RibbonButton : public QToolButton
{
    Q_OBJECT
public:
    explicit RibbonButton(QWidget* parent = nullptr);

    void setLarge(bool large);
    [[nodiscard]] bool isLarge() const { return m_large; }
    void setLabelVisible(bool visible);
    // An arrow that says the button opens something, also without a menu of its own.
    void setArrowVisible(bool visible);
    [[nodiscard]] bool isLabelVisible() const { return m_labelVisible; }
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }
    // The size it would take drawn large or small, with or without its text.
    [[nodiscard]] QSize sizeHintFor(bool large, bool labelVisible) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

private:
    [[nodiscard]] bool hasMenuPart() const;
    [[nodiscard]] QRect menuPart() const;
    [[nodiscard]] bool textBeside() const;
    bool m_large = false;
    bool m_labelVisible = true;
    bool m_arrow = false;
};

} // namespace detail

class RibbonControlPrivate
{
public:
    enum Kind { Button, Widget, LabelledWidget, Separator };

    RibbonControl* q = nullptr;
    RibbonGroup* group = nullptr;
    Kind kind = Button;
    Qt::ToolButtonStyle style = Qt::ToolButtonTextUnderIcon;
    QPointer<QAction> action;
    detail::RibbonButton* button = nullptr;
    QPointer<QWidget> widget;
    QLabel* label = nullptr;
    bool tallLabelled = false; // a labelled widget laid out in a column of its own
    RibbonControlSizeDefinition* definitions[3] = {nullptr, nullptr, nullptr};
    int currentSize = RibbonControlSizeDefinition::GroupLarge;

    // Whether the control takes a full column at group size `size`, and its size there.
    [[nodiscard]] bool isTall(int size) const;
    [[nodiscard]] QSize sizeAt(int size) const;
    void applySize(int size);
};

class RibbonGroupPrivate
{
public:
    RibbonGroup* q = nullptr;
    RibbonPage* page = nullptr;
    QString title;
    QWidget* content = nullptr;     // the controls live here
    QList<RibbonControl*> controls; // in order, separators included
    QHash<QAction*, RibbonControl*> byAction;
    int currentSize = RibbonControlSizeDefinition::GroupLarge;
    detail::RibbonButton* collapseButton = nullptr;
    QFrame* popup = nullptr; // the collapsed group's controls while shown

    struct Placement {
        RibbonControl* control;
        QRect rect;
    };
    // Columns of the controls at `size`: a tall control takes a column, small ones share columns
    // of three. Returns the width they take.
    static int placeControls(const QList<RibbonControl*>& controls, int size, std::vector<Placement>* out);

    RibbonControl* newControl(RibbonControlPrivate::Kind kind);
    // Width of the group laid out at `size` (kCollapsed included).
    [[nodiscard]] int widthAt(int size) const;
    [[nodiscard]] int height() const;
    [[nodiscard]] int contentWidthAt(int size) const;
    // Places the controls in `content` for `size`.
    void layoutContent(int size);
    void setSize(int size);
    void showPopup();
    void closePopup();
    void forget(RibbonControl* control);
};

class RibbonPagePrivate
{
public:
    RibbonPage* q = nullptr;
    RibbonBar* bar = nullptr;
    QString title;
    QString contextTitle;
    RibbonPage::ContextColor contextColor = RibbonPage::ContextColorNone;
    QList<RibbonGroup*> groups;
    bool layingOut = false;
    bool dirty = true;
    bool posted = false;

    // Lays the page out once the current batch of changes is done (a ribbon is filled control
    // by control).
    void schedule();
};

class RibbonTabRow;
class RibbonPageArea;

class RibbonBarPrivate
{
public:
    RibbonBar* q = nullptr;
    QList<RibbonPage*> pages;
    int current = -1;
    bool titleGroupsVisible = true;
    bool minimized = false;
    bool frameTheme = false;
    bool titleBarVisible = true;
    QPixmap titleBackground;
    RibbonTabRow* tabRow = nullptr;
    RibbonPageArea* pageArea = nullptr;
    QFrame* popup = nullptr; // the page shown over the window while minimised
    bool popupShown = false;
    // Holds every action the bar offers anywhere (pages, File popup, quick-access bar), so that
    // their shortcuts work in the whole window whatever page shows, as a menu bar's do.
    QWidget* shortcutHolder = nullptr;

    void syncShortcuts();
    // A key pressed in one of the bar's popups: triggers the enabled action whose shortcut it is
    // (Qt matches only the popup's own shortcuts then); Esc only closes the popup. True when one
    // ran; `popup` is closed first.
    bool triggerShortcut(QWidget* popup, const QKeyEvent* event);
    [[nodiscard]] static RibbonBar* barOf(const QWidget* widget);

    [[nodiscard]] int pageAreaHeight() const;
    void showCurrent();
    void relayout();
    void showPagePopup();
    void hidePagePopup();
    void detachPage(RibbonPage* page);
};

} // namespace Qtitan
