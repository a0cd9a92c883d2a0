/*
 * Shows a set of option pages behind a list, with the title and description of the chosen page
 * above it. Row n of the list stands for entry n of the page list, and the code that adds or drops
 * a page has to change both. Selection runs one way: the list's current row changes, showPage()
 * looks the page up and updates the stack and the labels. OK calls `accepted()` on the pages that
 * have it and then closes, while Cancel closes without calling the pages.
 */
#include <qtitan/ribboncustomizedialog.h>

#include <qtitan/ribbonbar.h>

#include <QDebug>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMetaMethod>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <exception>

namespace Qtitan {

// Widgets and page order shared by the dialog's methods. The dialog is the parent of the list,
// stack and labels, so these pointers do not own them.
class RibbonCustomizeDialogPrivate
{
public:
    QListWidget* list = nullptr;
    QStackedWidget* stack = nullptr;
    QLabel* title = nullptr;
    QLabel* description = nullptr;
    QList<QWidget*> pages;

    void showPage(int index)
    {
        // The list reports row -1 when nothing is current, and that leaves the last page and its
        // labels as they were.
        if (index < 0 || index >= pages.size()) {
            return;
        }
        QWidget* page = pages.at(index);
        stack->setCurrentWidget(page);
        title->setText(page->windowTitle());
        description->setText(page->statusTip());
        // Hiding the empty label gives its space back to the page.
        description->setVisible(!page->statusTip().isEmpty());
    }
};

RibbonCustomizeDialog::RibbonCustomizeDialog(QWidget* parent) : QDialog(parent), d(new RibbonCustomizeDialogPrivate)
{
    auto* layout = new QVBoxLayout(this);
    auto* body = new QHBoxLayout;
    d->list = new QListWidget(this);
    d->list->setMaximumWidth(180);
    d->list->setMinimumWidth(120);
    d->list->setSpacing(2);
    body->addWidget(d->list);
    auto* right = new QVBoxLayout;
    d->title = new QLabel(this);
    QFont bold = d->title->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.2);
    d->title->setFont(bold);
    right->addWidget(d->title);
    d->description = new QLabel(this);
    d->description->setWordWrap(true);
    right->addWidget(d->description);
    d->stack = new QStackedWidget(this);
    right->addWidget(d->stack, 1);
    body->addLayout(right, 1);
    layout->addLayout(body, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &RibbonCustomizeDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The single route to showPage(), for a user's click and for setCurrentPage() alike.
    connect(d->list, &QListWidget::currentRowChanged, this, [this](int row) { d->showPage(row); });
    setWindowTitle(RibbonBar::tr("Customize"));
}

RibbonCustomizeDialog::~RibbonCustomizeDialog()
{
    // The pages die with the dialog's children, after the list they would update.
    for (QWidget* page : d->pages) {
        disconnect(page, &QObject::destroyed, this, nullptr);
    }
    d->pages.clear();
}

// A null page or one already added is ignored. Title and tip are copied into the list here, so a
// page needs them set before it is added.
void RibbonCustomizeDialog::addPage(QWidget* page)
{
    if (!page || d->pages.contains(page)) {
        return;
    }
    // The page enters the list of pages and the stack before a row can become current, because
    // showPage() looks it up in both.
    d->pages.append(page);
    d->stack->addWidget(page);
    auto* item = new QListWidgetItem(page->windowTitle(), d->list);
    item->setToolTip(page->statusTip());
    if (d->pages.size() == 1) {
        d->list->setCurrentRow(0);
    }
    // A page that goes away leaves the list.
    connect(page, &QObject::destroyed, this, [this, page] {
        // The pointer serves only for comparison here: when destroyed() is emitted, the widget
        // part of the page is already gone.
        const int index = d->pages.indexOf(page);
        if (index >= 0) {
            d->pages.removeAt(index);
            // takeItem() hands the item over to the caller, hence the delete.
            delete d->list->takeItem(index);
        }
    });
}

QList<QWidget*> RibbonCustomizeDialog::pages() const
{
    return d->pages;
}

int RibbonCustomizeDialog::pageCount() const
{
    return int(d->pages.size());
}

// Goes through the list rather than the stack, so the selected row, the page and the labels change
// together. An unknown page changes nothing.
void RibbonCustomizeDialog::setCurrentPage(QWidget* page)
{
    const int index = d->pages.indexOf(page);
    if (index >= 0) {
        d->list->setCurrentRow(index);
    }
}

QWidget* RibbonCustomizeDialog::currentPage() const
{
    return d->stack->currentWidget();
}

void RibbonCustomizeDialog::accept()
{
    // A copy, so a page that adds another page while accepting does not disturb the loop.
    const QList<QWidget*> pages = d->pages;
    for (QWidget* page : pages) {
        // Pages declare `accepted` as they like (often protected): reach it through the meta-object.
        if (page->metaObject()->indexOfMethod("accepted()") < 0) {
            continue;
        }
        try {
            // The direct call finishes before the dialog closes and lets an exception reach the
            // handlers below, so one failing page stops neither the remaining pages nor the
            // closing.
            QMetaObject::invokeMethod(page, "accepted", Qt::DirectConnection);
        } catch (const std::exception& error) {
            qWarning("Qtitan::RibbonCustomizeDialog: a page failed to accept: %s", error.what());
        } catch (...) {
            qWarning("Qtitan::RibbonCustomizeDialog: a page failed to accept");
        }
    }
    QDialog::accept();
}

} // namespace Qtitan
