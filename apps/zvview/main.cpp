// zvview [model] [--screenshot out.png] [--size WxH] [--command NAME]...: the model in a Qt
// graphics view, read with progress shown (Escape cancels), with the view commands on a tool bar
// and their shortcuts. With --screenshot the first frame after the build (and after the commands
// named by text or shortcut, in order) is written and the phase times are printed; a failed read
// or write exits non-zero.

#include "services/gr_actionfactory.h"
#include "services/gr_ieditorgetter.h"
#include "viewactions/gr_actionhandler.h"
#include "viewdocument/gr_basegraphicsreaderwriter.h"
#include "viewdocument/gr_document.h"
#include "viewdocument/gr_model.h"
#include "vieweditor/gr_editordocument.h"
#include "viewscene/gr_graphicsview.h"
#include "viewscene/gr_qtlyrixapplication.h"
#include "viewscene/gr_qtopenglwidget.h"
#include "viewscene/gr_scene.h"
#include "zyn/exchange.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProgressBar>
#include <QShortcut>
#include <QStatusBar>
#include <QMainWindow>
#include <QSurfaceFormat>
#include <QTimer>
#include <QToolBar>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

// Everything the command line decides. An empty model opens an empty view, and an empty screenshot
// keeps the window interactive.
struct Options {
    QString model;
    QString screenshot;
    QSize size{800, 600};
    // Kept in command-line order, duplicates included. Only writeShot runs them, so they take
    // effect together with --screenshot.
    QStringList commands;
};

// Gives the action classes the current editor by asking the view at each call, so a document set
// on the view later is still found.
class ViewGetter : public IEditorGetter
{
public:
    explicit ViewGetter(GrGraphicsView* view) : m_view(view) {}
    IEditorDocument* editorDocument() override { return m_view->editorDocument(); }

private:
    // Not owned: the view has to live as long as anything may still call the getter.
    GrGraphicsView* m_view;
};

// Exits with 2, which keeps a bad command line apart from the 1 of a failed read or write. Since
// it never returns, parse can use it as a guard and read on without an else.
[[noreturn]] void usage(const char* message)
{
    std::fprintf(stderr, "zvview: %s\nusage: zvview [model] [--screenshot out.png] [--size WxH] [--command NAME]...\n", message);
    std::exit(2);
}

// Walks the arguments once, from 1 to pass over the program name. An option that takes a value
// advances i itself, so the value is never looked at as an option or a model, even when it starts
// with dashes. A repeated --screenshot or --size replaces the earlier one, while --command adds
// up.
Options parse(const QStringList& arguments)
{
    Options options;
    for (int i = 1; i < arguments.size(); ++i) {
        const QString& a = arguments.at(i);
        if (a == QLatin1String("--screenshot")) {
            if (++i >= arguments.size())
                usage("--screenshot needs a file name");
            options.screenshot = arguments.at(i);
        } else if (a == QLatin1String("--size")) {
            if (++i >= arguments.size())
                usage("--size needs WxH");
            const QStringList parts = arguments.at(i).split(QLatin1Char('x'));
            bool okW = false;
            bool okH = false;
            // Anything but exactly two parts leaves okW and okH false and so ends in usage:
            // "800x600" gives 800 and 600, while "800" or "800x600x2" is refused before an index
            // could run past the list.
            const int w = parts.size() == 2 ? parts.at(0).toInt(&okW) : 0;
            const int h = parts.size() == 2 ? parts.at(1).toInt(&okH) : 0;
            if (!okW || !okH || w < 16 || h < 16 || w > 8192 || h > 8192)
                usage("--size takes WxH, each from 16 to 8192");
            options.size = QSize(w, h);
        } else if (a == QLatin1String("--command")) {
            if (++i >= arguments.size())
                usage("--command needs a command's text or shortcut");
            options.commands << arguments.at(i);
        } else if (a.startsWith(QLatin1String("--"))) {
            usage(qPrintable(QStringLiteral("unknown option %1").arg(a)));
        } else if (options.model.isEmpty()) {
            options.model = a;
        } else {
            usage("one model at a time");
        }
    }
    return options;
}

} // namespace

int main(int argc, char** argv)
{
    // The renderer uses the fixed-function pipeline beside its programs: never a core profile.
    QSurfaceFormat format;
    format.setDepthBufferSize(24);
    format.setStencilBufferSize(8);
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    format.setOption(QSurfaceFormat::DeprecatedFunctions);
    // Set before the application object and any widget exist, because a QOpenGLWidget takes the
    // default format when it is constructed.
    QSurfaceFormat::setDefaultFormat(format);
    // Qt owns the windows; the library's own windows stay records.
    setenv("W32_WINDOW_SYSTEM", "headless", 0);

    QApplication app(argc, argv);
    // Read from the application rather than argv, since QApplication has by then taken out the
    // options meant for Qt itself, such as -platform.
    const Options options = parse(app.arguments());
    if (!options.model.isEmpty() && !QFileInfo(options.model).isFile()) {
        std::fprintf(stderr, "zvview: cannot read %s: no such file\n", qPrintable(options.model));
        return 1;
    }
    // The import worker sets itself up while the window is built, not at the read.
    if (!options.model.isEmpty())
        zyn::StartImportWorkerAhead();
    LYR::QtLyrix::QtLyrixApplication lyrix;

    // Starts after the application objects are up, so none of the printed phases include their
    // cost.
    QElapsedTimer clock;
    clock.start();

    QMainWindow window;
    auto* area = new QMdiArea(&window);
    window.setCentralWidget(area);
    auto* progress = new QProgressBar(&window);
    progress->setVisible(false);
    window.statusBar()->addPermanentWidget(progress);
    window.setWindowTitle(options.model.isEmpty() ? QStringLiteral("zvview")
                                                  : QStringLiteral("zvview - %1").arg(QFileInfo(options.model).fileName()));

    // The view in the order a view is set up: construct, init, document, scene, document init.
    auto* view = new GrGraphicsView();
    view->resize(options.size);
    auto* sub = area->addSubWindow(view);
    sub->setWindowTitle(QFileInfo(options.model).fileName());
    window.resize(options.size + QSize(40, 80));
    window.show();
    sub->showMaximized();
    view->init();
    auto* document = new GrDocument(view);
    auto* scene = new GrGraphicsScene([](LYR::ActionType) -> QAction* { return nullptr; }, view, false);
    view->setDocument(document);
    view->setScene(scene);
    document->init();
    view->createActionDefault(true);
    // The link from document to scene: each rebuildAllReps starts a build, whose end comes back as
    // finishBuild. Without a model, the slot is called directly further down.
    QObject::connect(document, &GrDocument::rebuildAllReps, scene, &GrGraphicsScene::slotStartRebuildAllReps);
    IEditorDocument::setCurrentEditor(view->editorDocument());

    // The view commands as the main window offers them: a tool bar and the shortcuts.
    ViewGetter getter(view);
    // The handler and the factory are given pointers to the getter. Being locals declared in this
    // order, they go in reverse: factory, handler, getter, and only then the window.
    ActionHandler handler(&getter, nullptr);
    ActionFactory factory(&getter, &handler, &window);
    auto* tools = window.addToolBar(QStringLiteral("View"));
    QList<QAction*> commands;
    // Of the 29 codes in this range 7 are passed over, which leaves 22 to request. A code the
    // factory has no action for gives null and gets no button.
    for (unsigned int code = 0xF0000004U; code <= 0xF0000020U; ++code) {
        if (code == 0xF0000011U || code == 0xF0000012U || (code >= 0xF000001BU && code <= 0xF000001FU))
            continue;
        if (QAction* action = factory.request(static_cast<LYR::ActionType>(static_cast<int>(code)))) {
            tools->addAction(action);
            commands << action;
        }
    }
    // Triggers the first action whose text, without its mnemonic ampersand, or whose shortcut
    // equals the name. True means that an action matched, not that it changed anything.
    auto runCommand = [&](const QString& name) {
        for (QAction* action : commands) {
            QString text = action->text();
            text.remove(QLatin1Char('&'));
            // Text compares case-sensitively. The empty check keeps an action without a shortcut
            // from matching a name that parses to an empty key sequence.
            if (text == name || (!action->shortcut().isEmpty() && action->shortcut() == QKeySequence(name))) {
                action->trigger();
                return true;
            }
        }
        return false;
    };
    QObject::connect(document, &GrDocument::signalCountObjects, progress, [progress](int minimum, int maximum) {
        progress->setRange(minimum, maximum);
        progress->setVisible(true);
    });
    QObject::connect(document, &GrDocument::signalCurrentIndexObject, progress, &QProgressBar::setValue);

    // The view takes exactly the asked size: the window grows by what the frames take.
    QCoreApplication::processEvents();
    // Needs the events processed just before, so that the layout has given the view its real size.
    // Asked for 800x600 with the view at 790x560, the window grows by 10 and 40; a view that came
    // out too large shrinks it instead.
    const QSize delta = options.size - view->size();
    if (!delta.isNull())
        window.resize(window.size() + delta);
    QCoreApplication::processEvents();

    const qint64 setUpMs = clock.elapsed();
    // Stays -1 in the printed phases when no model was given, as no read ends then.
    qint64 readMs = -1;
    qint64 buildMs = -1;
    int readError = 0;
    bool built = false;
    bool shot = false;
    int exitCode = 0;

    auto writeShot = [&] {
        if (shot || !built || options.screenshot.isEmpty())
            return;
        auto* widget = qobject_cast<LYR::QtLyrix::QtOpenGLWidget*>(view->viewport());
        if (!widget)
            return;
        // Set before the commands run: processing events or repainting below can swap another
        // frame, whose signal calls back in here and must find the work already taken.
        shot = true;
        for (const QString& name : options.commands) {
            if (!runCommand(name)) {
                std::fprintf(stderr, "zvview: no command %s\n", qPrintable(name));
                exitCode = 2;
            }
            QCoreApplication::processEvents();
        }
        if (!options.commands.isEmpty())
            widget->repaint();
        // Taken before the grab, so the first frame phase covers the commands and their repaint,
        // while the total also counts grabbing and saving.
        const qint64 frameMs = clock.elapsed();
        const QImage image = widget->grabFramebuffer();
        if (image.isNull() || !image.save(options.screenshot)) {
            std::fprintf(stderr, "zvview: cannot write %s\n", qPrintable(options.screenshot));
            exitCode = 1;
        } else {
            std::printf("screenshot %s (%dx%d)\n", qPrintable(options.screenshot), image.width(), image.height());
        }
        std::printf("phases (ms): set-up %lld, read %lld, build %lld, first frame %lld, total %lld\n",
                    static_cast<long long>(setUpMs), static_cast<long long>(readMs),
                    static_cast<long long>(buildMs), static_cast<long long>(frameMs - buildMs),
                    static_cast<long long>(clock.elapsed()));
        std::fflush(stdout);
        // This runs inside the frameSwapped signal, so leaving waits for the next turn of the
        // event loop. exitCode is read only then; a failed write has replaced an unknown command's
        // 2 with 1.
        QTimer::singleShot(0, &app, [&] { QCoreApplication::exit(exitCode); });
    };

    if (auto* widget = qobject_cast<LYR::QtLyrix::QtOpenGLWidget*>(view->viewport())) {
        // The first frame drawn after the build has ended is the picture.
        QObject::connect(widget, &QOpenGLWidget::frameSwapped, &app, [&] {
            if (built)
                writeShot();
        });
    }
    QObject::connect(scene, &GrGraphicsScene::finishBuild, &app, [&](int) {
        buildMs = clock.elapsed();
        built = true;
        progress->setVisible(false);
        // After a failed or cancelled read there is no picture to take, so a screenshot run ends
        // here. An interactive one keeps its window open.
        if (readError != 0 && !options.screenshot.isEmpty()) {
            QCoreApplication::exit(1);
            return;
        }
        // Requests a frame drawn with built already set; its swap is what sets off writeShot.
        view->viewport()->update();
    });

    if (!options.model.isEmpty()) {
        if (!document->readFile({options.model})) {
            std::fprintf(stderr, "zvview: cannot start reading %s\n", qPrintable(options.model));
            return 1;
        }
        BaseGraphicsReaderWriter* loader = document->GetLoaderOrWriterDocument();
        // Queued with app as context, so the lambda runs on the main thread and the plain locals
        // it shares with the other handlers need no lock. Connected before start, so that even a
        // very short read is reported.
        QObject::connect(loader, &BaseGraphicsReaderWriter::finishFileOperation, &app,
                         [&](const QString& name, bool, int error) {
                             readMs = clock.elapsed();
                             readError = error;
                             if (error == 2)
                                 std::fprintf(stderr, "zvview: reading %s was cancelled\n", qPrintable(name));
                             else if (error != 0)
                                 std::fprintf(stderr, "zvview: cannot read %s (error %d)\n", qPrintable(name), error);
                         },
                         Qt::QueuedConnection);
        auto* cancel = new QShortcut(QKeySequence(Qt::Key_Escape), &window);
        QObject::connect(cancel, &QShortcut::activated, document, [document] {
            // Looked up at each press instead of captured, because the document may no longer have
            // a loader by then.
            if (BaseGraphicsReaderWriter* running = document->GetLoaderOrWriterDocument())
                running->breakOperation();
        });
        loader->start(QThread::LowPriority);
    } else {
        scene->slotStartRebuildAllReps(document->graphicsModel());
    }

    const int code = app.exec();
    // The loader joins before the view and its document go.
    document->DeleteLoaderOrWriterDocument();
    // Cleared while the editor document still exists, so the global pointer never outlives it.
    IEditorDocument::setCurrentEditor(nullptr);
    view->close();
    // The event loop's own code wins. Otherwise a read error, cancelling included, turns a normal
    // close into 1: closing the window after Escape gives code 0 and readError 2, hence 1.
    return code != 0 ? code : (readError != 0 ? 1 : 0);
}
