// zynviewer [--screenshot FILE] [model...]: the viewer's main window with the plug-ins, opening
// each model given. With --screenshot nothing is read from or stored in the settings, the window
// is 1280 x 800, messages go to stderr, and once the reads have ended and one more frame is
// drawn the window is grabbed as the X server shows it; the exit code tells whether it worked.

#include "PluginsCore/gr_pluginmanager.h"
#include "PluginsCore/gr_pluginscore.h"
#include "services/gr_fileformats.h"
#include "services/gr_languages.h"
#include "services/gr_messageshower.h"
#include "services/vlog.h"
#include "viewscene/gr_graphicsview.h"
#include "viewscene/gr_qtlyrixapplication.h"
#include "window/gr_childmanager.h"
#include "window/gr_mainwindow.h"
#include "zyn/exchange.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QMdiArea>
#include <QOpenGLWidget>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QStyle>
#include <QSurfaceFormat>
#include <QTextCodec>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr int kShotTimeoutMs = 120000;

struct Options {
    QString screenshot;
    QStringList models;
};

[[noreturn]] void usage(const QString& message)
{
    std::fprintf(stderr, "zynviewer: %s\nusage: zynviewer [--screenshot FILE] [model...]\n", qPrintable(message));
    std::exit(2);
}

// Whether the bytes survive Qt's file-name decoding: names that are not valid UTF-8 do not.
bool validUtf8(const char* bytes)
{
    QTextCodec::ConverterState state;
    QTextCodec::codecForName("UTF-8")->toUnicode(bytes, int(std::strlen(bytes)), &state);
    return state.invalidChars == 0;
}

// For each model argument (as parse() finds them), whether its bytes are valid UTF-8.
std::vector<bool> modelNamesReadable(int argc, char** argv)
{
    std::vector<bool> readable;
    bool optionsEnd = false;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (!optionsEnd && std::strcmp(a, "--") == 0)
            optionsEnd = true;
        else if (!optionsEnd && std::strcmp(a, "--screenshot") == 0)
            ++i;
        else
            readable.push_back(validUtf8(a));
    }
    return readable;
}

Options parse(const QStringList& arguments)
{
    Options options;
    bool optionsEnd = false;
    for (int i = 1; i < arguments.size(); ++i) {
        const QString& a = arguments.at(i);
        if (!optionsEnd && a == QLatin1String("--")) {
            optionsEnd = true;
        } else if (!optionsEnd && a == QLatin1String("--screenshot")) {
            if (++i >= arguments.size() || arguments.at(i).isEmpty())
                usage(QStringLiteral("--screenshot needs a file name"));
            options.screenshot = arguments.at(i);
        } else if (!optionsEnd && a.startsWith(QLatin1Char('-')) && a.size() > 1) {
            usage(QStringLiteral("unknown option %1").arg(a));
        } else {
            options.models << a;
        }
    }
    return options;
}

// The open filter's test, as the main window applies it to names it is given.
bool openable(const QString& name)
{
    const QString filter = ZynViewer::ConvertedFormatUtil::GetOpenFormatFilter(true).join(QStringLiteral("\n"));
    return filter.contains(QFileInfo(name).suffix());
}

// Why a name given on the command line is not read at all, or an empty text when it goes to the
// read road (which says why itself when it fails).
QString refusal(const QString& name, bool nameReadable)
{
    if (!nameReadable)
        return QStringLiteral("Its name cannot be read: it is not valid UTF-8.");
    const QFileInfo info(name);
    if (!info.suffix().isEmpty() && openable(name))
        return QString();
    if (!info.exists())
        return QStringLiteral("No such file.");
    if (!info.isFile())
        return QStringLiteral("Not a regular file.");
    return QStringLiteral("Format not supported.");
}

// Milliseconds since the start of main at each step of the start, at trace level in the log
// ($ZYNVIEWER_STDERR_LEVEL=0 shows them): where a cold start spends its time.
class StartPhases
{
public:
    StartPhases() { m_clock.start(); }
    void reached(const char* phase)
    {
        VLOG_HERE().trace(QStringLiteral("start: %1 at %2 ms").arg(QLatin1String(phase)).arg(m_clock.elapsed()));
    }

private:
    QElapsedTimer m_clock;
};

// Waits for the end of every read, then for one more frame of the active view, and writes the
// window as the X server shows it.
class ShotTaker : public QObject
{
public:
    ShotTaker(MainWindow* window, QString file, StartPhases& phases)
        : m_window(window), m_file(std::move(file)), m_phases(phases)
    {
        connect(window, &MainWindow::signalLongOperation, this, [this](bool finished) {
            if (finished)
                QTimer::singleShot(0, this, [this] { maybeShoot(); });
        });
        connect(&m_timeout, &QTimer::timeout, this, [this] { fail(QStringLiteral("no frame within 120 s")); });
        m_timeout.setSingleShot(true);
        m_timeout.start(kShotTimeoutMs);
    }

    // A failure already printed (a message) is not printed again at the exit.
    void noteFailure(const QString& why, bool printed)
    {
        if (m_failure.isEmpty()) {
            m_failure = why;
            m_failurePrinted = printed;
        }
    }

    // Called once the window is up and the opens are started.
    void start() { QTimer::singleShot(0, this, [this] { maybeShoot(); }); }

private:
    void maybeShoot()
    {
        if (m_waitingFrame || m_done || !m_window)
            return;
        if (ChildManager::instance()->busyManager()->isBusy() || m_window->progressBar())
            return;
        if (!m_failure.isEmpty()) {
            fail(m_failure, m_failurePrinted);
            return;
        }
        m_waitingFrame = true;
        GrGraphicsView* view = m_window->currentView();
        auto* widget = view ? qobject_cast<QOpenGLWidget*>(view->viewport()) : nullptr;
        if (widget) {
            m_frame = connect(widget, &QOpenGLWidget::frameSwapped, this, [this] {
                disconnect(m_frame);
                m_phases.reached("frame drawn");
                QTimer::singleShot(50, this, [this] { shoot(); });
            });
            widget->update();
        } else {
            QTimer::singleShot(300, this, [this] { shoot(); });
        }
    }

    void shoot()
    {
        if (m_done || !m_window)
            return;
        QCoreApplication::processEvents();
        QScreen* screen = m_window->screen();
        const QPixmap pixmap = screen ? screen->grabWindow(m_window->winId()) : QPixmap();
        if (pixmap.isNull() || !pixmap.save(m_file)) {
            fail(QStringLiteral("cannot write %1").arg(m_file));
            return;
        }
        m_done = true;
        m_phases.reached("screenshot written");
        std::printf("screenshot %s (%dx%d)\n", qPrintable(QFileInfo(m_file).absoluteFilePath()), pixmap.width(),
                    pixmap.height());
        std::fflush(stdout);
        QCoreApplication::exit(m_failure.isEmpty() ? 0 : 1);
    }

    void fail(const QString& why, bool printed = false)
    {
        if (m_done)
            return;
        m_done = true;
        if (!printed)
            std::fprintf(stderr, "zynviewer: %s\n", qPrintable(why));
        QCoreApplication::exit(1);
    }

    QPointer<MainWindow> m_window;
    QString m_file;
    StartPhases& m_phases;
    QString m_failure;
    bool m_failurePrinted = false;
    QTimer m_timeout;
    QMetaObject::Connection m_frame;
    bool m_waitingFrame = false;
    bool m_done = false;
};

} // namespace

int main(int argc, char** argv)
{
    StartPhases phases;
    // The renderer uses the fixed-function pipeline beside its programs: never a core profile.
    QSurfaceFormat format;
    format.setDepthBufferSize(24);
    format.setStencilBufferSize(8);
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    format.setOption(QSurfaceFormat::DeprecatedFunctions);
    QSurfaceFormat::setDefaultFormat(format);
    // Qt owns the windows; the library's own windows stay records.
    setenv("W32_WINDOW_SYSTEM", "headless", 0);

    QApplication app(argc, argv);
    phases.reached("application");
    const Options options = parse(app.arguments());
    // The worker sets itself up while the window is built, not at the first import.
    zyn::StartImportWorkerAhead();
    const bool shot = !options.screenshot.isEmpty();
    if (shot) {
        // Nothing is read from or stored in the user's settings.
        QCoreApplication::setOrganizationName(QString());
        QCoreApplication::setApplicationName(QString());
    } else {
        QCoreApplication::setOrganizationName(QStringLiteral("orvane"));
        QCoreApplication::setApplicationName(QStringLiteral("ZynViewer"));
    }
    LYR::QtLyrix::QtLyrixApplication lyrix;
    QApplication::setStyle(createViewerStyle());
    Languages::setLanguage(Languages::NoLanguage);
    phases.reached("renderer and style");
    std::shared_ptr<PluginManager> plugins = loadViewerPlugins();
    phases.reached("plug-ins loaded");

    std::unique_ptr<ShotTaker> taker;
    if (shot) {
        MessageShower::setHandler([&taker](EMessageType type, QWidget*, const std::wstring& title,
                                           const std::wstring& text, const std::set<EMessageButton>&) {
            std::fprintf(stderr, "zynviewer: %s: %s\n", qPrintable(QString::fromStdWString(title)),
                         qPrintable(QString::fromStdWString(text)));
            if (taker && type != MT_Information)
                taker->noteFailure(QString::fromStdWString(text), true);
            return MB_Ok;
        });
    }

    MainWindowInterface* window = createMainWindow();
    phases.reached("main window built");
    auto* main = dynamic_cast<MainWindow*>(window);
    // The window deletes itself when the user closes it (WA_DeleteOnClose); this pointer only
    // tells whether it is still there at the end.
    const QPointer<MainWindow> guard(main);
    if (shot) {
        main->resize(1280, 800);
        taker = std::make_unique<ShotTaker>(main, options.screenshot, phases);
    } else {
        window->readSettings();
    }
    window->show();
    phases.reached("main window shown");

    // A name that is not read says why in the box the read road shows (standard error with
    // --screenshot); the others go the read road, as File > Open sends them.
    const std::vector<bool> readableNames = modelNamesReadable(argc, argv);
    for (int k = 0; k < options.models.size(); ++k) {
        const QString& model = options.models.at(k);
        const QString why = refusal(model, k >= int(readableNames.size()) || readableNames[std::size_t(k)]);
        if (why.isEmpty()) {
            window->openFile(model);
            continue;
        }
        const QString text = QCoreApplication::translate("SubWindow", "Error reading file %1.").arg(model);
        MessageShower::show(MT_Warning, main, ZynViewer::GetProductName().toStdWString(),
                            (text + QLatin1Char('\n') + why).toStdWString(), {MB_Ok});
    }
    phases.reached("reads started");
    QTimer::singleShot(0, &app, [&phases] { phases.reached("event loop running"); });
    QObject::connect(main, &MainWindow::signalLongOperation, &app, [&phases](bool finished) {
        if (finished)
            phases.reached("reads ended");
    });
    if (taker)
        taker->start();
    const int code = app.exec();
    taker.reset();
    if (shot)
        MessageShower::setHandler({});
    // A window still up (the screenshot's exit) goes with its documents' threads joined. One
    // closed by the user may still wait for its deferred delete: it goes here, once.
    if (guard) {
        if (guard->isVisible()) {
            guard->setAttribute(Qt::WA_DeleteOnClose, false);
            guard->close();
        }
        delete guard.data();
    }
    plugins.reset();
    phases.reached("ended");
    return code;
}
