/*
 * Takes one plug-in library from its file to a running instance. read() checks the file and its
 * embedded metadata; then resolveDependencies(), loadLibrary(), initializePlugin() and
 * initializeExtensions() must follow in that order, because each accepts the state that the step
 * before it left. A failure is kept as text together with m_hasError, and from then on these four
 * steps answer false until read() clears it. deleteInstance() ends the life of the plug-in object.
 */
#include "PluginsCore/gr_pluginspec.h"

#include "PluginsCore/gr_pluginmanager.h"
#include "PluginsCore/if_plugin.h"
#include "services/vlog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>

#include <exception>

namespace {

const QRegExp& versionPattern()
{
    // Only the first number is required: "7", "2.1" and "2.1.3_4" match as a whole, while "2.1."
    // and "v2" do not.
    static const QRegExp pattern(QStringLiteral("([0-9]+)(?:[.]([0-9]+))?(?:[.]([0-9]+))?(?:_([0-9]+))?"));
    return pattern;
}

bool isValidVersion(const QString& version)
{
    // QRegExp stores its captures in the object even in const calls, so the match runs on a copy
    // and the shared pattern stays untouched.
    return QRegExp(versionPattern()).exactMatch(version);
}

QString msgValueMissing(const char* key)
{
    return PluginSpec::tr("\"%1\" is missing").arg(QLatin1String(key));
}

QString msgValueIsNotAString(const char* key)
{
    return PluginSpec::tr("Value for key \"%1\" is not a string").arg(QLatin1String(key));
}

QString msgValueIsNotABool(const char* key)
{
    return PluginSpec::tr("Value for key \"%1\" is not a bool").arg(QLatin1String(key));
}

QString msgValueIsNotAObjectArray(const char* key)
{
    return PluginSpec::tr("Value for key \"%1\" is not an array of objects").arg(QLatin1String(key));
}

QString msgValueIsNotAMultilineString(const char* key)
{
    return PluginSpec::tr("Value for key \"%1\" is not a string and not an array of strings").arg(QLatin1String(key));
}

QString msgInvalidFormat(const char* key, const QString& content)
{
    // Both texts go into one arg() call, so a "%1" inside the content is not replaced in a second
    // pass.
    return PluginSpec::tr("Value \"%2\" for key \"%1\" has invalid format").arg(QLatin1String(key), content);
}

// A string, or the strings of an array joined by line feeds; false for anything else.
bool readMultiLineString(const QJsonValue& value, QString* out)
{
    if (value.isString()) {
        *out = value.toString();
        return true;
    }
    if (!value.isArray())
        return false;
    // The lines are collected first, so *out keeps its old value when a later element is no
    // string. An empty array gives an empty text and true.
    QStringList lines;
    for (const QJsonValue& line : value.toArray()) {
        if (!line.isString())
            return false;
        lines.append(line.toString());
    }
    *out = lines.join(QLatin1Char('\n'));
    return true;
}

// An empty array passes, since it has no element that could fail.
bool isArrayOfObjects(const QJsonValue& value)
{
    if (!value.isArray())
        return false;
    for (const QJsonValue& element : value.toArray()) {
        if (!element.isObject())
            return false;
    }
    return true;
}

} // namespace

PluginSpec::PluginSpec(PluginManager* manager) : m_manager(manager) {}

PluginSpec::~PluginSpec() = default;

// Answers false so that a failing step can record and return in one statement. A later message
// replaces an earlier one, and m_state stays where the failure found it.
bool PluginSpec::reportError(const QString& message)
{
    m_errorString = message;
    m_hasError = true;
    return false;
}

bool PluginSpec::read(const QString& filePath)
{
    // Starting from Invalid without an error keeps a second read from being judged by an old
    // failure, and an early return below leaves a state that no later step accepts.
    m_state = Invalid;
    m_hasError = false;
    m_errorString.clear();
    const QFileInfo info(filePath);
    m_location = info.absolutePath();
    m_filePath = info.absoluteFilePath();
    m_loader.setFileName(m_filePath);
    // QPluginLoader leaves its file name empty when it cannot find the plug-in file.
    if (m_loader.fileName().isEmpty())
        return false;
    // The metadata is read from the file without loading the library, so a library with a foreign
    // IID is turned away before its code runs.
    if (!readMetaData(m_loader.metaData()))
        return false;
    // Read is reached with a metadata error too; m_hasError, not the state, then stops
    // resolveDependencies().
    m_state = Read;
    return true;
}

// A foreign or absent IID, or no manager, gives false without a message. Once the IID fits, the
// answer is true even when a key is bad, so the caller keeps a specification that can show its
// error.
bool PluginSpec::readMetaData(const QJsonObject& metaData)
{
    const QJsonValue iid = metaData.value(QStringLiteral("IID"));
    if (!iid.isString() || !m_manager || iid.toString() != m_manager->pluginIID())
        return false;

    const QJsonValue data = metaData.value(QStringLiteral("MetaData"));
    if (!data.isObject()) {
        reportError(QCoreApplication::translate("", "Plugin meta data not found"));
        return true;
    }
    const QJsonObject pluginInfo = data.toObject();

    // Each key in turn; the first failure is recorded and ends the reading, which still succeeds.
    auto stop = [this](const QString& message) {
        reportError(message);
        return true;
    };
    auto value = [&](const char* key) { return pluginInfo.value(QLatin1String(key)); };
    // An absent key keeps the member's value and counts as success. A JSON null is present but no
    // string, so it is an error; readBool treats it the same way.
    auto readString = [&](const char* key, QString* out) {
        const QJsonValue v = value(key);
        if (v.isUndefined())
            return true;
        if (!v.isString())
            return reportError(msgValueIsNotAString(key));
        *out = v.toString();
        return true;
    };
    auto readBool = [&](const char* key, bool* out) {
        const QJsonValue v = value(key);
        if (v.isUndefined())
            return true;
        if (!v.isBool())
            return reportError(msgValueIsNotABool(key));
        *out = v.toBool();
        return true;
    };

    QJsonValue v = value("Name");
    if (v.isUndefined())
        return stop(msgValueMissing("Name"));
    if (!v.isString())
        return stop(msgValueIsNotAString("Name"));
    m_name = v.toString();

    v = value("Version");
    if (v.isUndefined())
        return stop(msgValueMissing("Version"));
    if (!v.isString())
        return stop(msgValueIsNotAString("Version"));
    m_version = v.toString();
    if (!isValidVersion(m_version))
        return stop(msgInvalidFormat("Version", m_version));

    v = value("CompatVersion");
    if (v.isUndefined()) {
        // Without the key, a plug-in of version 2.1.0 is compatible back to 2.1.0 only.
        m_compatVersion = m_version;
    } else {
        if (!v.isString())
            return stop(msgValueIsNotAString("CompatVersion"));
        m_compatVersion = v.toString();
        if (!isValidVersion(m_compatVersion))
            return stop(msgInvalidFormat("CompatVersion", m_compatVersion));
    }

    // The chain stops at the first bad key, so its message is not overwritten by that of a later
    // one.
    if (!readBool("Required", &m_required) || !readBool("Experimental", &m_experimental)
        || !readBool("DisabledByDefault", &m_disabledByDefault))
        return true;
    // This comes after the reading of both keys, so "Experimental" wins over an explicit
    // "DisabledByDefault": false.
    if (m_experimental)
        m_disabledByDefault = true;

    if (!readString("Vendor", &m_vendor) || !readString("Copyright", &m_copyright))
        return true;
    v = value("Description");
    if (!v.isUndefined() && !readMultiLineString(v, &m_description))
        return stop(msgValueIsNotAString("Description"));
    if (!readString("Url", &m_url) || !readString("Category", &m_category))
        return true;
    v = value("License");
    if (!v.isUndefined() && !readMultiLineString(v, &m_license))
        return stop(msgValueIsNotAMultilineString("License"));

    v = value("Platform");
    if (!v.isUndefined()) {
        if (!v.isString())
            return stop(msgValueIsNotAString("Platform"));
        // A blank value leaves the pattern empty. Any other text must be a valid expression:
        // "(linux" fails here with QRegExp's own explanation.
        const QString platform = v.toString().trimmed();
        if (!platform.isEmpty()) {
            m_platform.setPattern(platform);
            if (!m_platform.isValid()) {
                return stop(QCoreApplication::translate("", "Invalid platform specification \"%1\": %2")
                                .arg(platform, m_platform.errorString()));
            }
        }
    }

    for (const char* key : {"Dependencies", "Arguments"}) {
        v = value(key);
        if (!v.isUndefined() && !isArrayOfObjects(v))
            return stop(msgValueIsNotAObjectArray(key));
    }
    return true;
}

bool PluginSpec::resolveDependencies(const QList<PluginSpec*>& specs)
{
    Q_UNUSED(specs)
    if (m_hasError)
        return false;
    // Stepping back to Read lets the call be repeated before loading. After loadLibrary() it is an
    // error, and that error blocks the later steps.
    if (m_state == Resolved)
        m_state = Read;
    if (m_state != Read)
        return reportError(tr("Resolving dependencies failed because state != Read"));
    m_state = Resolved;
    return true;
}

bool PluginSpec::loadLibrary()
{
    if (m_hasError)
        return false;
    if (m_state == Loaded)
        return true;
    if (m_state != Resolved)
        return reportError(tr("Loading the library failed because state != Resolved"));
    if (!m_loader.load()) {
        reportError(QDir::toNativeSeparators(m_filePath) + QStringLiteral(": ") + m_loader.errorString());
        vlog::getLogger(__FILE__, __LINE__, Q_FUNC_INFO).trace(m_errorString);
        return false;
    }
    // The cast relies on Qt's meta-object data, so a root object of another class gives null
    // instead of a wrong pointer.
    auto* plugin = qobject_cast<IfPlugin*>(m_loader.instance());
    if (!plugin) {
        reportError(tr("Plugin is not valid (does not derive from IPlugin)"));
        m_loader.unload();
        return false;
    }
    m_plugin = plugin;
    // The back pointer must be set before initialize() runs, because IfPlugin::initProcess() finds
    // the manager's registry through it.
    m_plugin->m_pluginSpec = this;
    m_state = Loaded;
    return true;
}

bool PluginSpec::initializePlugin()
{
    if (m_hasError)
        return false;
    if (m_state == Initialized)
        return true;
    if (m_state != Loaded)
        return reportError(tr("Initializing the plugin failed because state != Loaded"));
    if (!m_plugin)
        return reportError(tr("Internal error: have no plugin instance to initialize"));
    QString err;
    // Stays false when initialize() throws, so an exception and a plain refusal meet in the same
    // check below, with err holding the text of either.
    bool ok = false;
    // A plug-in that throws fails like one that answers false; start-up goes on.
    try {
        ok = m_plugin->initialize(m_arguments, &err);
    } catch (const std::exception& e) {
        err = QString::fromLocal8Bit(e.what());
    } catch (...) {
        err = QStringLiteral("unknown exception");
    }
    if (!ok)
        return reportError(tr("Plugin initialization failed: %1").arg(err));
    m_state = Initialized;
    return true;
}

bool PluginSpec::initializeExtensions()
{
    if (m_hasError)
        return false;
    if (m_state == Running)
        return true;
    if (m_state != Initialized)
        return reportError(tr("Cannot perform extensionsInitialized because state != Initialized"));
    if (!m_plugin)
        return reportError(tr("Internal error: have no plugin instance to perform extensionsInitialized"));
    // extensionsInitialized() has no result, so an exception is its only way to fail; the state
    // then stays Initialized.
    try {
        m_plugin->extensionsInitialized();
    } catch (const std::exception& e) {
        return reportError(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        return reportError(QStringLiteral("unknown exception"));
    }
    m_state = Running;
    return true;
}

void PluginSpec::deleteInstance()
{
    if (!m_plugin)
        return;
    // Deleting the object also deletes its QObject children, among them the actions made by
    // initProcess().
    delete m_plugin;
    m_plugin = nullptr;
    m_state = Deleted;
}
