/*
 * Finds plug-in libraries below the search paths, reads a specification for each and takes the
 * specifications through loading and start-up. setPluginPaths scans the folders and replaces the
 * whole list; loadPlugins then works through that list in three passes, so the paths have to be
 * set first. The manager owns the specifications: a new scan or its destruction invalidates the
 * pointers handed out before.
 */
#include "PluginsCore/gr_pluginmanager.h"

#include "PluginsCore/if_plugin.h"
#include "services/gr_actionmanager.h"
#include "services/vlog.h"

#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QSet>

#include <algorithm>

#include <sys/stat.h>

namespace {

QString address(const void* pointer)
{
    // At least eight hex digits, as "%08p" would print it.
    return QStringLiteral("0x%1").arg(quintptr(pointer), 8, 16, QLatin1Char('0'));
}

// Takes the location as arguments so that the log names the calling code rather than this helper.
void trace(const char* file, int line, const char* function, const QString& message)
{
    vlog::getLogger(file, line, function).trace(message);
}

// Anyone may write it: a library there could have been planted by another user.
bool isWritableByAll(const QString& path)
{
    // stat follows links, so the mode of the target counts.
    struct stat status {};
    // A path whose mode cannot be read counts as writable, which makes the scan skip it.
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return true;
    // Looks at the permission for others alone: mode 0777 gives true, 0775 gives false.
    return (status.st_mode & S_IWOTH) != 0;
}

} // namespace

PluginManager* PluginManager::currentManager = nullptr;

PluginManager::PluginManager() : m_actionManager(std::make_shared<ActionManager>()) {}

PluginManager::~PluginManager()
{
    // Without this, current() would go on returning a pointer to the destroyed manager. A manager
    // that is not the current one leaves the pointer alone.
    if (currentManager == this)
        currentManager = nullptr;
    // Runs before the members are destroyed, so the command registry still exists while the
    // specifications are deleted.
    qDeleteAll(m_pluginSpecs);
    m_pluginSpecs.clear();
}

PluginManager* PluginManager::current()
{
    return currentManager;
}

void PluginManager::makeCurrent()
{
    if (currentManager == this)
        return;
    trace(__FILE__, __LINE__, Q_FUNC_INFO, QStringLiteral("Current plugin manager %1").arg(address(this)));
    currentManager = this;
}

ActionManager* PluginManager::actionManager()
{
    return m_actionManager.get();
}

QString PluginManager::pluginIID() const
{
    return m_pluginIID;
}

void PluginManager::setPluginIID(const QString& iid)
{
    m_pluginIID = iid;
}

void PluginManager::setPluginPaths(const QStringList& paths)
{
    if (paths != m_pluginPaths)
        m_pluginPaths = paths;
    // Runs for unchanged paths too, so setting the same list again picks up libraries added or
    // removed in the meantime.
    readPluginPaths();
}

void PluginManager::readPluginPaths()
{
    // The old specifications go before the scan, even if it then finds nothing.
    qDeleteAll(m_pluginSpecs);
    m_pluginSpecs.clear();

    // Breadth first, a folder's files before its sub-folders'. Links to files are skipped; links
    // to folders are followed, but no folder is entered twice, so a link cycle ends.
    QStringList pluginFiles;
    // A working copy: the loop takes folders from the front and appends sub-folders at the end,
    // while m_pluginPaths stays as it was set.
    QStringList searchPaths = m_pluginPaths;
    QSet<QString> visited;
    while (!searchPaths.isEmpty()) {
        const QString path = searchPaths.takeFirst();
        // Empty for a folder that does not exist, which is then passed over silently. Being free
        // of links, it also makes two routes to one folder compare equal.
        const QString canonical = QFileInfo(path).canonicalFilePath();
        if (canonical.isEmpty() || visited.contains(canonical))
            continue;
        // Marked before the permission check, so a rejected folder that is reached again by
        // another route is not checked and logged twice.
        visited.insert(canonical);
        if (isWritableByAll(canonical)) {
            trace(__FILE__, __LINE__, Q_FUNC_INFO,
                  QStringLiteral("Plugin folder %1 is writable by all users: skipped").arg(path));
            // Leaves before the sub-folders are queued, so nothing below this folder is searched
            // from here either.
            continue;
        }
        const QDir dir(path);
        const QFileInfoList files = dir.entryInfoList(QDir::Files | QDir::NoSymLinks, QDir::NoSort);
        for (const QFileInfo& file : files) {
            const QString filePath = file.absoluteFilePath();
            // Judges by the file name alone: on Linux "libtools.so" and "libtools.so.1.2" pass,
            // "readme.txt" does not.
            if (!QLibrary::isLibrary(filePath))
                continue;
            if (isWritableByAll(filePath)) {
                trace(__FILE__, __LINE__, Q_FUNC_INFO,
                      QStringLiteral("Plugin file %1 is writable by all users: skipped").arg(filePath));
                continue;
            }
            pluginFiles.append(filePath);
        }
        const QFileInfoList dirs = dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::NoSort);
        for (const QFileInfo& sub : dirs)
            searchPaths.append(sub.absoluteFilePath());
    }

    for (const QString& pluginFile : pluginFiles) {
        auto* spec = new PluginSpec(this);
        // A file that read turns down is freed at once and never appears in pluginsSpecies.
        if (spec->read(pluginFile))
            m_pluginSpecs.append(spec);
        else
            delete spec;
    }
    // Waits until all files are read, because a plug-in may depend on one that the scan found
    // later.
    resolveDependencies();
    // Stable, so plug-ins of the same name stay in the order in which the scan found them.
    std::stable_sort(m_pluginSpecs.begin(), m_pluginSpecs.end(),
                     [](const PluginSpec* a, const PluginSpec* b) { return a->name() < b->name(); });
    emit pluginsChanged();
}

void PluginManager::resolveDependencies()
{
    for (PluginSpec* spec : qAsConst(m_pluginSpecs))
        spec->resolveDependencies(m_pluginSpecs);
}

// Hands out the list in the name order left by the scan; the specifications still belong to the
// manager.
QList<PluginSpec*> PluginManager::loadQueue()
{
    return m_pluginSpecs;
}

// Each pass covers the whole queue before the next begins, so no plug-in is initialized before the
// loading of all libraries has been tried. The last pass runs backwards. With plug-ins A and B the
// order is: load A, load B, initialize A, initialize B, extensions of B, extensions of A.
void PluginManager::loadPlugins()
{
    const QList<PluginSpec*> queue = loadQueue();
    for (PluginSpec* spec : queue) {
        // The state test keeps a second call from loading a library again. A specification with an
        // error drops out here and in the later passes, while the others go on.
        if (spec->hasError() || spec->state() != PluginSpec::Resolved)
            continue;
        profilingReport(">loadLibrary", spec);
        spec->loadLibrary();
        profilingReport("<loadLibrary", spec);
    }
    for (PluginSpec* spec : queue) {
        if (spec->hasError() || spec->state() != PluginSpec::Loaded)
            continue;
        profilingReport(">initializePlugin", spec);
        spec->initializePlugin();
        profilingReport("<initializePlugin", spec);
    }
    for (auto it = queue.crbegin(); it != queue.crend(); ++it) {
        PluginSpec* spec = *it;
        if (spec->hasError() || spec->state() != PluginSpec::Initialized)
            continue;
        profilingReport(">initializeExtensions", spec);
        spec->initializeExtensions();
        profilingReport("<initializeExtensions", spec);
    }
    emit pluginsChanged();
}

void PluginManager::loadPlugin(PluginSpec* spec, PluginSpec::State destState)
{
    if (spec->hasError() || int(spec->state()) != int(destState) - 1)
        return;
    switch (destState) {
    case PluginSpec::Loaded:
        profilingReport(">loadLibrary", spec);
        spec->loadLibrary();
        profilingReport("<loadLibrary", spec);
        break;
    case PluginSpec::Initialized:
        profilingReport(">initializePlugin", spec);
        spec->initializePlugin();
        profilingReport("<initializePlugin", spec);
        break;
    case PluginSpec::Running:
        profilingReport(">initializeExtensions", spec);
        spec->initializeExtensions();
        profilingReport("<initializeExtensions", spec);
        break;
    case PluginSpec::Stopped:
        profilingReport(">stop", spec);
        profilingReport("<stop", spec);
        break;
    case PluginSpec::Deleted:
        profilingReport(">delete", spec);
        spec->deleteInstance();
        profilingReport("<delete", spec);
        break;
    default:
        break;
    }
}

// The ">" and "<" in front of a step's name mark its start and its return: a ">" line without its
// "<" shows the plug-in in which the step did not come back.
void PluginManager::profilingReport(const char* what, const PluginSpec* spec)
{
    trace(__FILE__, __LINE__, Q_FUNC_INFO, QStringLiteral("%1 %2").arg(QLatin1String(what), address(spec)));
}

QList<PluginSpec*> PluginManager::pluginsSpecies()
{
    QList<PluginSpec*> specs = m_pluginSpecs;
    std::stable_sort(specs.begin(), specs.end(),
                     [](const PluginSpec* a, const PluginSpec* b) { return a->name() < b->name(); });
    return specs;
}

QList<IfPlugin*> PluginManager::plugins()
{
    QList<IfPlugin*> result;
    for (PluginSpec* spec : pluginsSpecies()) {
        // A specification without a plug-in object is left out, so the result can be shorter than
        // pluginsSpecies and holds no null.
        if (spec->plugin())
            result.append(spec->plugin());
    }
    return result;
}
