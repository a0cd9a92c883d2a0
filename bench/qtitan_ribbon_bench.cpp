// Switching documents rebuilds the ribbon: clearPages, then "&Home" and "&View" filled as the main
// window and a document fill them (about 35 controls), laid out and rendered to an image. The
// reference puts the same actions into a QTabWidget of QToolBars and renders it alike.
// Usage: qtitan_ribbon_bench [rounds]   (offscreen unless QT_QPA_PLATFORM says otherwise)
#include "bench_support.h"
#include "ribbon_sample.h"

#include <qtitan/ribbon.h>

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

constexpr int kWidth = 1280;
constexpr int kSwitches = 10; // document switches per timed run

// deleteLater only posts an event, and no event loop runs here to deliver it. Without this call
// the discarded widgets would pile up from switch to switch. The event type is named because a
// plain sendPostedEvents() leaves deferred deletes waiting when called outside an event loop.
void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The reference: a tab per page, a tool bar per group.
class ToolBarRibbon
{
public:
    // Keeps a reference to the commands and not a copy, so they must outlive this object.
    explicit ToolBarRibbon(const qtitan_sample::Commands& commands) : m_commands(commands)
    {
        // Same width as the ribbon but a fixed height, where the ribbon takes the height of its
        // size hint.
        m_tabs.resize(kWidth, 125);
        m_tabs.show();
    }

    // Throws the old pages away and builds both again around the shared actions. `menuOwner`
    // should be a widget: for another kind of object qobject_cast gives null and the menus would
    // have no parent to delete them. The pages stay until the next rebuild, while the menus go
    // with `menuOwner`.
    void rebuild(QObject* menuOwner)
    {
        while (m_tabs.count() > 0) {
            // removeTab takes the page out of the tab widget without deleting it, so the pointer
            // is fetched first and the page is queued for deletion, which flushDeletes carries
            // out.
            QWidget* page = m_tabs.widget(0);
            m_tabs.removeTab(0);
            page->deleteLater();
        }
        auto a = [&](unsigned code) { return m_commands.document.value(code); };
        QWidget* home = page(QStringLiteral("&Home"));
        // Bars appear from left to right in the order of these calls, and actions in the order
        // they are added.
        QToolBar* file = bar(home, false);
        for (QAction* action :
             {m_commands.newFile, m_commands.open, m_commands.save, m_commands.saveAs, m_commands.add})
            file->addAction(action);
        QToolBar* navigation = bar(home, false);
        navigation->addAction(a(0x00000001u));
        navigation->addSeparator();
        for (unsigned code : {0xF0000005u, 0xF0000017u, 0xF0000016u})
            navigation->addAction(a(code));
        QToolBar* navigationSmall = bar(home, true);
        navigationSmall->addAction(a(0xF0000013u));
        navigationSmall->addAction(a(0xF0000014u));
        auto* orbitMenu = new QMenu(qobject_cast<QWidget*>(menuOwner));
        // Unlike the shared commands, this action is made anew on each rebuild and is deleted with
        // `menuOwner`.
        orbitMenu->addAction(new QAction(QStringLiteral("Continuous Orbit"), menuOwner));
        menuButton(navigationSmall, a(0xF0000015u), orbitMenu);
        bar(home, false)->addAction(a(0xF000001Cu));
        bar(home, false)->addAction(a(0xF000001Du));
        bar(home, false)->addAction(a(0xF0000020u));

        QWidget* view = page(QStringLiteral("&View"));
        bar(view, false)->addAction(a(0xF000000Cu));
        QToolBar* orientation = bar(view, true);
        for (unsigned code : {0xF0000008u, 0xF000000Au, 0xF0000007u, 0xF0000009u, 0xF000000Bu, 0xF0000006u})
            orientation->addAction(a(code));
        QToolBar* mode = bar(view, false);
        mode->addAction(a(0xF0000004u));
        mode->addSeparator();
        mode->addAction(a(0xF0000010u));
        QToolBar* modeSmall = bar(view, true);
        for (unsigned code : {0xF000000Fu, 0xF000000Du, 0xF000000Eu})
            modeSmall->addAction(a(code));
        auto* sectionMenu = new QMenu(qobject_cast<QWidget*>(menuOwner));
        sectionMenu->addAction(a(0xF0000021u));
        menuButton(modeSmall, a(0xF0000022u), sectionMenu);
        // Returns to the first page, so each rebuild ends in the same state whichever page was
        // rendered last.
        m_tabs.setCurrentIndex(0);
    }

    QTabWidget& widget() { return m_tabs; }

private:
    QWidget* page(const QString& title)
    {
        auto* page = new QWidget;
        auto* layout = new QHBoxLayout(page);
        layout->setContentsMargins(2, 2, 2, 2);
        layout->setSpacing(2);
        // The stretch goes in first and stays the last item, which packs the bars to the left.
        layout->addStretch(1);
        m_tabs.addTab(page, title);
        return page;
    }

    static QToolBar* bar(QWidget* page, bool small)
    {
        auto* toolBar = new QToolBar(page);
        if (small) {
            // A vertical bar with 16-pixel icons and text beside them stacks its actions as a
            // column of small ribbon buttons would.
            toolBar->setOrientation(Qt::Vertical);
            toolBar->setIconSize(QSize(16, 16));
            toolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        } else {
            toolBar->setIconSize(QSize(32, 32));
            toolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        }
        auto* layout = static_cast<QHBoxLayout*>(page->layout());
        // Inserts just before the stretch: the first bar finds one item and goes to index 0, the
        // second finds two and goes to index 1. The cast relies on page() having installed a
        // QHBoxLayout.
        layout->insertWidget(layout->count() - 1, toolBar);
        return toolBar;
    }

    static void menuButton(QToolBar* toolBar, QAction* action, QMenu* menu)
    {
        // The menu is set on the button and not on the action, which other widgets share.
        auto* button = new QToolButton(toolBar);
        button->setDefaultAction(action);
        button->setMenu(menu);
        button->setPopupMode(QToolButton::MenuButtonPopup);
        // Copies the bar's style, so bar() must have set it before this runs.
        button->setToolButtonStyle(toolBar->toolButtonStyle());
        toolBar->addWidget(button);
    }

    const qtitan_sample::Commands& m_commands;
    QTabWidget m_tabs;
};

// Renders both pages as a user flicking through them would see them.
template <typename Show>
void renderPages(QWidget& widget, QImage& image, Show show)
{
    // The image is reused for both pages, and render() paints over what is there, so it is filled
    // with white each time.
    for (int index : {0, 1}) {
        show(index);
        image.fill(Qt::white);
        widget.render(&image);
    }
}

} // namespace

int main(int argc, char** argv)
{
    // Has to happen before QApplication is constructed, since that is when Qt picks its platform.
    // A value already in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    auto* style = new Qtitan::RibbonStyle;
    // The application takes ownership of the style, so it is not deleted here.
    QApplication::setStyle(style);
    style->setAccentColor(QColor(60, 174, 255));
    const int rounds = argc > 1 ? std::max(3, std::atoi(argv[1])) : 9;

    QObject owner;
    const qtitan_sample::Commands commands = qtitan_sample::makeCommands(&owner);
    Qtitan::RibbonBar ribbon;
    ribbon.resize(kWidth, ribbon.sizeHint().height());
    ribbon.show();
    ToolBarRibbon reference(commands);
    // Allocated once, outside the timing, and only after both widgets have their final size.
    QImage ribbonImage(ribbon.size(), QImage::Format_ARGB32_Premultiplied);
    QImage referenceImage(reference.widget().size(), QImage::Format_ARGB32_Premultiplied);

    const zv::bench::Pair pair{"switch-document",
                               [&] {
                                   const auto start = zv::bench::Clock::now();
                                   for (int i = 0; i < kSwitches; ++i) {
                                       // A fresh widget stands for the document being opened, and
                                       // what is parented to it goes when it is reset below.
                                       auto document = std::make_unique<QWidget>();
                                       qtitan_sample::fillHome(&ribbon, commands);
                                       qtitan_sample::fillDocument(&ribbon, commands, document.get());
                                       // Called explicitly because no event loop runs between
                                       // filling the ribbon and rendering it.
                                       ribbon.updateLayout();
                                       renderPages(ribbon, ribbonImage,
                                                   [&](int index) { ribbon.setCurrentPageIndex(index); });
                                       // Closing the document and deleting the discarded widgets
                                       // happen inside the timing, because a real switch pays for
                                       // them too.
                                       document.reset();
                                       flushDeletes();
                                   }
                                   // Mean over the 10 switches of a run: 250 ms in all gives 25 ms
                                   // per switch.
                                   return zv::bench::Ms(start, zv::bench::Clock::now()) / kSwitches;
                               },
                               [&] {
                                   const auto start = zv::bench::Clock::now();
                                   for (int i = 0; i < kSwitches; ++i) {
                                       auto document = std::make_unique<QWidget>();
                                       reference.rebuild(document.get());
                                       renderPages(reference.widget(), referenceImage,
                                                   [&](int index) { reference.widget().setCurrentIndex(index); });
                                       document.reset();
                                       flushDeletes();
                                   }
                                   return zv::bench::Ms(start, zv::bench::Clock::now()) / kSwitches;
                               },
                               false};
    // Fills the ribbon once before the rounds start, so that the count below has controls to find.
    // `owner` takes the document's place here and lives until main returns.
    qtitan_sample::fillHome(&ribbon, commands);
    qtitan_sample::fillDocument(&ribbon, commands, &owner);
    std::printf(
        "ribbon rebuild on a document switch (%d controls, %d px wide), ms per switch\n",
        [&] {
            // Sums the controls of each group on each page, so the heading shows the real number
            // and not a constant.
            int count = 0;
            for (Qtitan::RibbonPage* page : ribbon.pages())
                for (Qtitan::RibbonGroup* group : page->groups())
                    count += int(group->controls().size());
            return count;
        }(),
        kWidth);
    const auto spreads = zv::bench::RunPairs({pair}, rounds, {"qtitan", "QToolBar", "ms", "qtitan_", 3});
    // One pair was passed in, so the first spread is the one wanted.
    const double median = spreads.front().median;
    // The comparison uses the unrounded median: 1.504 is printed as 1.50x and still counts as
    // missed. The result is only reported, and the exit code is 0 either way.
    std::printf("target <= 1.5x the reference: %s (median %.2fx)\n", median <= 1.5 ? "met" : "MISSED", median);
    return 0;
}
