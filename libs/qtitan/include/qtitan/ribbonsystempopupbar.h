// The File button, its popup (actions at the left, pages such as the recent files at the right)
// and the recent-file page.
#pragma once

#include <QFrame>
#include <QStringList>
#include <QToolButton>

#include <memory>

class QAction;

namespace Qtitan {

class RibbonSystemPopupBar;
class RibbonPageSystemRecentFileList;

// The File button in the accent colour; a click opens its popup under it.
class RibbonSystemButton : public QToolButton
{
    Q_OBJECT
public:
    explicit RibbonSystemButton(QWidget* parent = nullptr);
    ~RibbonSystemButton() override;

    [[nodiscard]] RibbonSystemPopupBar* systemPopupBar() const { return m_popup; }
    void showPopup();

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    RibbonSystemPopupBar* m_popup;
};

// Actions come in through QWidget::addAction and are never owned; a click on one closes the popup
// and triggers it.
class RibbonSystemPopupBar : public QFrame
{
    Q_OBJECT
public:
    explicit RibbonSystemPopupBar(QWidget* parent = nullptr);
    ~RibbonSystemPopupBar() override;

    // A separator owned by the popup.
    QAction* addSeparator();
    // A page at the right owned by the popup, under `caption`.
    RibbonPageSystemRecentFileList* addPageRecentFile(const QString& caption);

protected:
    void actionEvent(QActionEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void rebuildItems();
    class Private;
    std::unique_ptr<Private> d;
};

// Numbered entries of the most recent files; a click emits the file's full path.
class RibbonPageSystemRecentFileList : public QWidget
{
    Q_OBJECT
public:
    explicit RibbonPageSystemRecentFileList(const QString& caption, QWidget* parent = nullptr);
    ~RibbonPageSystemRecentFileList() override;

    [[nodiscard]] QString caption() const;
    // At most this many entries show (the newest first); a value below 0 counts as 0.
    void setSize(int size);
    [[nodiscard]] int sizeLimit() const;
    [[nodiscard]] QStringList recentFiles() const;

public Q_SLOTS:
    void updateRecentFileActions(const QStringList& files);

Q_SIGNALS:
    void openRecentFile(const QString& file);

private:
    void rebuild();
    class Private;
    std::unique_ptr<Private> d;
};

} // namespace Qtitan
