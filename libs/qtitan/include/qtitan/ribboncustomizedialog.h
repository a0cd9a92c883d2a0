// A dialog of pages listed by title; confirming it invokes each page's slot `accepted`.
#pragma once

#include <QDialog>
#include <QList>

#include <memory>

namespace Qtitan {

class RibbonCustomizeDialogPrivate;

class RibbonCustomizeDialog : public QDialog
{
    Q_OBJECT
public:
    explicit RibbonCustomizeDialog(QWidget* parent = nullptr);
    ~RibbonCustomizeDialog() override;

    // The dialog owns the page; it is listed under its window title with its status tip as the
    // description, in the order pages are added.
    void addPage(QWidget* page);
    [[nodiscard]] QList<QWidget*> pages() const;
    [[nodiscard]] int pageCount() const;
    void setCurrentPage(QWidget* page);
    [[nodiscard]] QWidget* currentPage() const;

public Q_SLOTS:
    // Invokes `accepted()` of every page that has it, in page order, then closes as accepted.
    void accept() override;

private:
    std::unique_ptr<RibbonCustomizeDialogPrivate> d;
};

} // namespace Qtitan
