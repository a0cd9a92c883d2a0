// Shows a ribbon like the viewer's main window's; with --shot, writes a picture of the window and
// exits (--popup also writes the open File popup).
#include "ribbon_sample.h"

#include <qtitan/ribbon.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStatusBar>
#include <QVBoxLayout>

#include <cstdio>
#include <utility>

namespace {

// Handling one event can post others, such as layout or paint requests, so one pass may leave the
// widgets half arranged. Five passes give those follow-ups a turn; processEvents does not wait
// when the queue is empty, so timers that fall due later are not covered.
void settle()
{
    for (int i = 0; i < 5; ++i) {
        QApplication::processEvents();
    }
}

} // namespace

// Returns 2 for bad arguments and 1 for a picture that cannot be written; a failed write returns
// at once, so the pictures after it are not attempted.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QString shot;
    QString popupShot;
    QString dialogShot;
    int width = 1280;
    int page = 0;
    // Read after the application is constructed, because Qt takes its own options out of the list
    // first. Entry 0 is the program name, so the loop starts at 1.
    const QStringList args = QApplication::arguments();
    for (int i = 1; i < args.size(); ++i) {
        const QString& arg = args.at(i);
        // An option in last place has no value and falls through to the usage message: with
        // "--shot" alone the size is 2, and at i = 1 the test 2 < 2 fails. Each branch's ++i steps
        // over the value so that it isn't parsed as an option.
        const bool hasValue = i + 1 < args.size();
        if (arg == QLatin1String("--shot") && hasValue) {
            shot = args.at(++i);
        } else if (arg == QLatin1String("--popup") && hasValue) {
            popupShot = args.at(++i);
        } else if (arg == QLatin1String("--dialog") && hasValue) {
            dialogShot = args.at(++i);
        } else if (arg == QLatin1String("--page") && hasValue) {
            // Text that is not a number becomes 0 here, which selects index 0.
            page = args.at(++i).toInt();
        } else if (arg == QLatin1String("--width") && hasValue) {
            bool ok = false;
            width = args.at(++i).toInt(&ok);
            // Both ends are accepted: 200 and 8000 pass, 199 and 8001 end the program.
            if (!ok || width < 200 || width > 8000) {
                std::fprintf(stderr, "ribbon_demo: --width takes a number from 200 to 8000\n");
                return 2;
            }
        } else {
            std::fprintf(stderr, "usage: ribbon_demo [--shot file.png] [--width N] [--page N] [--popup file.png] "
                                 "[--dialog file.png]\n");
            return 2;
        }
    }

    auto* style = new Qtitan::RibbonStyle;
    style->setTheme(8);
    style->setDialogsIgnored(false);
    // The application takes ownership of the style, and the pointer stays usable for the accent
    // colour below.
    QApplication::setStyle(style);
    Qtitan::RibbonToolTip::setWrapMode(0);
    style->setAccentColor(QColor(60, 174, 255));

    Qtitan::RibbonMainWindow window;
    window.setWindowTitle(QStringLiteral("Ribbon demo"));
    Qtitan::RibbonBar* bar = window.ribbonBar();
    const qtitan_sample::Commands commands = qtitan_sample::makeCommands(&window);
    QStringList recent;
    for (int i = 1; i <= 12; ++i) {
        recent << QStringLiteral("/home/user/models/assembly_%1.step").arg(i);
    }
    qtitan_sample::decorate(bar, commands, recent);
    qtitan_sample::fillHome(bar, commands);

    auto* area = new QMdiArea(&window);
    area->setViewMode(QMdiArea::TabbedView);
    area->setTabsClosable(true);
    // addSubWindow wraps the label in a sub-window and returns that wrapper, which is what
    // fillDocument receives later.
    auto* document = area->addSubWindow(new QLabel(QStringLiteral("model1.zyn")));
    document->setWindowTitle(QStringLiteral("model1.zyn"));
    document->showMaximized();
    window.setCentralWidget(area);
    qtitan_sample::fillDocument(bar, commands, document);
    QObject::connect(commands.titleGroups, &QAction::toggled, bar, &Qtitan::RibbonBar::setTitleGroupsVisible);
    // The state is read on each trigger, so the action flips whatever the bar shows at that
    // moment. Naming the bar as context drops the connection when the bar is destroyed.
    QObject::connect(commands.minimize, &QAction::triggered, bar,
                     [bar] { bar->setMinimized(!bar->isMinimized()); });
    QObject::connect(commands.exit, &QAction::triggered, &app, &QApplication::closeAllWindows);
    bar->setCurrentPageIndex(page);
    window.statusBar()->showMessage(QStringLiteral("Ready"));
    window.resize(width, 560);
    window.show();

    // One path of any kind is enough to skip the event loop.
    if (shot.isEmpty() && popupShot.isEmpty() && dialogShot.isEmpty()) {
        return app.exec();
    }
    settle();
    // The file suffix picks the image format, so an unknown suffix fails just as an unwritable
    // path does.
    if (!shot.isEmpty() && !window.grab().save(shot)) {
        std::fprintf(stderr, "ribbon_demo: cannot write %s\n", qPrintable(shot));
        return 1;
    }
    if (!popupShot.isEmpty()) {
        bar->systemButton()->showPopup();
        settle();
        if (!bar->systemButton()->systemPopupBar()->grab().save(popupShot)) {
            std::fprintf(stderr, "ribbon_demo: cannot write %s\n", qPrintable(popupShot));
            return 1;
        }
    }
    if (!dialogShot.isEmpty()) {
        // The settings dialog's frame with two pages, as the main window fills it.
        Qtitan::RibbonCustomizeDialog dialog(&window);
        dialog.setWindowTitle(QStringLiteral("Settings"));
        // The first pair spells out its type so that the list's element type can be deduced; the
        // other braces convert to it.
        for (const auto& [title, tip] :
             {std::pair<const char*, const char*>{"General", "Customize the General Settings"},
              {"Environment", "Customize the Environment"},
              {"Graphics", "Customize the OpenGL"}}) {
            // This name hides the page index from the command line inside the loop. Title and tip
            // are set on the widget because addPage is given nothing else.
            auto* page = new QWidget;
            page->setWindowTitle(QString::fromLatin1(title));
            page->setStatusTip(QString::fromLatin1(tip));
            auto* layout = new QVBoxLayout(page);
            auto* box = new QGroupBox(QStringLiteral("Language"), page);
            auto* boxLayout = new QVBoxLayout(box);
            auto* combo = new QComboBox(box);
            combo->addItems({QStringLiteral("en-EN"), QStringLiteral("ru-RU")});
            boxLayout->addWidget(combo);
            layout->addWidget(box);
            layout->addStretch(1);
            dialog.addPage(page);
        }
        dialog.resize(640, 480);
        // Shown with show() rather than exec(), which would block here until the dialog was
        // closed.
        dialog.show();
        settle();
        if (!dialog.grab().save(dialogShot)) {
            std::fprintf(stderr, "ribbon_demo: cannot write %s\n", qPrintable(dialogShot));
            return 1;
        }
    }
    return 0;
}
