#pragma once

// The interface language: English (the source texts) or Russian from core's compiled-in catalogue,
// plus one catalogue per plug-in that asks for one. The choice is stored as "Language". GUI thread.

#include <QMap>
#include <QString>
#include <QStringList>

#include <memory>

class QTranslator;

class Languages
{
public:
    enum ELanguage { English = 0, Russian = 1, NoLanguage = 2 };

    // Key of the stored code.
    static const QString REGISTRYKEY;

    Languages(const Languages&) = default;
    Languages(Languages&&) = default;
    Languages& operator=(const Languages&) = default;
    Languages& operator=(Languages&&) = default;
    ~Languages() = default;

    // Makes the language current now: the catalogues installed for the previous language (core's
    // and every plug-in's) are removed and the new language's are installed. NoLanguage means the
    // stored language; with nothing valid stored, "en-EN" is stored and English used.
    static bool setLanguage(ELanguage language);
    // Installs ":/<name><suffix of the current language>" when present, and again for every later
    // language change.
    static void addTranslator(const QString& name);
    // ("en-EN", "ru-RU").
    [[nodiscard]] static QStringList getAllAvailable();
    // The stored code when it is an available one, else an empty text.
    [[nodiscard]] static QString getCurrent();
    // Stores an available code; anything else is ignored. The running program keeps its language.
    static void setCurrent(const QString& code);

private:
    Languages();

    static Languages& get();
    static ELanguage fromString(const QString& code);
    static QString getStringName(ELanguage language);
    static QString getSuffix(ELanguage language);
    static QString getDictFileName(ELanguage language);
    static ELanguage getFromRegistry();
    static void setForRegistry(ELanguage language);
    static bool loadTranslator(ELanguage language);
    static bool loadPluginTranslator(const QString& name);
    static bool installTranslator(const std::shared_ptr<QTranslator>& translator);
    static bool loadAndInstall(const QString& path);

    ELanguage m_current = English;
    QList<std::shared_ptr<QTranslator>> m_installed;
    QMap<ELanguage, QString> m_codes;
    // Plug-ins that asked for a catalogue, in order, each once.
    QStringList m_plugins;
};
