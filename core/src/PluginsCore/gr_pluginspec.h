/*
 * Holds what is known about one plug-in and offers the steps that bring it to life. The metadata
 * getters have meaning after read(), while plugin() stays null until loadLibrary() has succeeded.
 * Callers should look at hasError() as well as state(), since a failed step leaves the state
 * unchanged.
 */
#pragma once

// One plug-in library below the plug-in folder: its metadata, its state and its failure. Made
// and advanced by a PluginManager only. GUI thread only.

#include <QCoreApplication>
#include <QPluginLoader>
#include <QRegExp>
#include <QString>
#include <QStringList>

class IfPlugin;
class PluginManager;
class QJsonObject;

class PluginSpec
{
    Q_DECLARE_TR_FUNCTIONS(PluginSpec)
public:
    // From Read to Running the values follow the order of the steps, each of which moves on by
    // one.
    enum State { Invalid, Read, Resolved, Loaded, Initialized, Running, Stopped, Deleted };

    // The manager is not owned. With a null one readMetaData() refuses every library, as there is
    // no IID to compare with.
    explicit PluginSpec(PluginManager* manager);
    PluginSpec(const PluginSpec&) = delete;
    PluginSpec& operator=(const PluginSpec&) = delete;
    ~PluginSpec();

    // False when the file is no library Qt accepts or does not carry the manager's IID; a
    // specification that answers true may still hold a metadata error.
    bool read(const QString& filePath);
    bool readMetaData(const QJsonObject& metaData);
    // This and the next three steps answer true when repeated directly after their own success,
    // and record an error when called out of order.
    bool resolveDependencies(const QList<PluginSpec*>& specs);
    bool loadLibrary();
    bool initializePlugin();
    bool initializeExtensions();
    // Does nothing without an instance; otherwise plugin() is null afterwards.
    void deleteInstance();

    [[nodiscard]] QString name() const { return m_name; }
    [[nodiscard]] QString version() const { return m_version; }
    [[nodiscard]] QString compatVersion() const { return m_compatVersion; }
    [[nodiscard]] bool isRequired() const { return m_required; }
    [[nodiscard]] bool isExperimental() const { return m_experimental; }
    [[nodiscard]] bool isDisabledByDefault() const { return m_disabledByDefault; }
    [[nodiscard]] QString vendor() const { return m_vendor; }
    [[nodiscard]] QString copyright() const { return m_copyright; }
    [[nodiscard]] QString license() const { return m_license; }
    [[nodiscard]] QString description() const { return m_description; }
    [[nodiscard]] QString url() const { return m_url; }
    [[nodiscard]] QString category() const { return m_category; }
    [[nodiscard]] QRegExp platformSpecification() const { return m_platform; }
    [[nodiscard]] QString location() const { return m_location; }
    [[nodiscard]] QString filePath() const { return m_filePath; }
    [[nodiscard]] QStringList arguments() const { return m_arguments; }
    // The pointer dangles for its holder once deleteInstance() has run.
    [[nodiscard]] IfPlugin* plugin() const { return m_plugin; }
    [[nodiscard]] State state() const { return m_state; }
    [[nodiscard]] bool hasError() const { return m_hasError; }
    [[nodiscard]] QString errorString() const { return m_errorString; }
    [[nodiscard]] PluginManager* manager() const { return m_manager; }

private:
    // Always false, for use in a return statement.
    bool reportError(const QString& message);

    QPluginLoader m_loader;
    QString m_name;
    QString m_version;
    QString m_compatVersion;
    bool m_required = false;
    bool m_experimental = false;
    bool m_disabledByDefault = false;
    QString m_vendor;
    QString m_copyright;
    QString m_license;
    QString m_description;
    QString m_url;
    QString m_category;
    QRegExp m_platform;
    QString m_location;
    QString m_filePath;
    QStringList m_arguments;
    IfPlugin* m_plugin = nullptr;
    State m_state = Invalid;
    // Kept apart from m_state, so the step reached before the failure can still be read.
    bool m_hasError = false;
    QString m_errorString;
    PluginManager* m_manager = nullptr;
};
