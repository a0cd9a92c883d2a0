/*
 * Keeps the installed Qt translators in step with the chosen language. setLanguage() drops the old
 * set, then loads core's catalogue and one for each listed plug-in, while addTranslator() extends
 * that list. setCurrent() only stores a code, which takes effect when setLanguage() is next asked
 * for the stored language. All calls share the one instance behind get().
 */
#include "services/gr_languages.h"

#include "services/gr_registrychanger.h"

#include <QCoreApplication>
#include <QTranslator>

const QString Languages::REGISTRYKEY = QStringLiteral("Language");

Languages::Languages()
{
    m_codes.insert(English, QStringLiteral("en-EN"));
    m_codes.insert(Russian, QStringLiteral("ru-RU"));
}

Languages& Languages::get()
{
    static Languages instance;
    return instance;
}

QStringList Languages::getAllAvailable()
{
    // The order must follow ELanguage, because fromString() casts the position straight to the
    // enum: "ru-RU" is found at index 1, which is Russian.
    static const QStringList available{getStringName(English), getStringName(Russian)};
    return available;
}

Languages::ELanguage Languages::fromString(const QString& code)
{
    const int index = getAllAvailable().indexOf(code);
    return index < 0 ? NoLanguage : static_cast<ELanguage>(index);
}

QString Languages::getStringName(ELanguage language)
{
    // NoLanguage has no entry in m_codes and gives an empty text.
    return get().m_codes.value(language);
}

QString Languages::getSuffix(ELanguage language)
{
    switch (language) {
    case English:
        return QStringLiteral("_en");
    case Russian:
        return QStringLiteral("_ru");
    default:
        return QStringLiteral("_");
    }
}

QString Languages::getDictFileName(ELanguage language)
{
    return QStringLiteral(":/Dictionaries/trans") + getSuffix(language);
}

Languages::ELanguage Languages::getFromRegistry()
{
    return fromString(RegistryChanger::value(REGISTRYKEY).toString());
}

void Languages::setForRegistry(ELanguage language)
{
    RegistryChanger::setValue(REGISTRYKEY, getStringName(language));
}

QString Languages::getCurrent()
{
    const QString stored = RegistryChanger::value(REGISTRYKEY).toString();
    return fromString(stored) == NoLanguage ? QString() : stored;
}

void Languages::setCurrent(const QString& code)
{
    const ELanguage language = fromString(code);
    if (language != NoLanguage)
        RegistryChanger::setValue(REGISTRYKEY, getStringName(language));
}

bool Languages::setLanguage(ELanguage language)
{
    if (language != English && language != Russian) {
        language = getFromRegistry();
        if (language == NoLanguage) {
            setForRegistry(English);
            language = English;
        }
    }
    Languages& self = get();
    // Catalogues stack in Qt: the previous language's must go, or a switch back to English would
    // keep showing its texts.
    for (const auto& translator : qAsConst(self.m_installed))
        QCoreApplication::removeTranslator(translator.get());
    self.m_installed.clear();
    // Has to be set before the plug-in loop, since loadPluginTranslator() takes its suffix from
    // m_current.
    self.m_current = language;
    loadTranslator(language);
    for (const QString& name : qAsConst(self.m_plugins))
        loadPluginTranslator(name);
    return true;
}

void Languages::addTranslator(const QString& name)
{
    Languages& self = get();
    // A name already listed has its catalogue for the current language in place.
    if (self.m_plugins.contains(name))
        return;
    // Listed whether or not the load below succeeds, so a plug-in without a catalogue for this
    // language is tried again at the next change.
    self.m_plugins.append(name);
    loadPluginTranslator(name);
}

bool Languages::loadTranslator(ELanguage language)
{
    return loadAndInstall(getDictFileName(language));
}

bool Languages::loadPluginTranslator(const QString& name)
{
    return loadAndInstall(QStringLiteral(":/%1%2").arg(name, getSuffix(get().m_current)));
}

bool Languages::loadAndInstall(const QString& path)
{
    // load() also tries the path with ".qm" added, and then shorter names cut at "_" or ".".
    auto translator = std::make_shared<QTranslator>();
    // Absent for English, the source language: the texts stay as written.
    if (!translator->load(path))
        return false;
    return installTranslator(translator);
}

bool Languages::installTranslator(const std::shared_ptr<QTranslator>& translator)
{
    // Qt keeps only the pointer, so m_installed must hold the translator while it is in use. Qt
    // searches the latest one first: after setLanguage() a plug-in's text wins over core's.
    if (!QCoreApplication::installTranslator(translator.get()))
        return false;
    get().m_installed.append(translator);
    return true;
}
