/*
 * Opens the settings store for a single read or write and closes it again when the call returns,
 * and converts texts and colours for code outside Qt. value and setValue both go through settigns
 * and treat its null result as having no store.
 */
#include "services/gr_registrychanger.h"

#include <QCoreApplication>
#include <QSettings>

#include <cstring>

std::unique_ptr<QSettings> RegistryChanger::settigns()
{
    const QString organisation = QCoreApplication::organizationName();
    const QString application = QCoreApplication::applicationName();
    if (organisation.isEmpty() || application.isEmpty())
        return nullptr;
    return std::make_unique<QSettings>(organisation, application);
}

QVariant RegistryChanger::value(const QString& key)
{
    const auto store = settigns();
    if (!store)
        return QVariant();
    return store->value(key, QVariant());
}

void RegistryChanger::setValue(const QString& key, const QVariant& value)
{
    const auto store = settigns();
    if (!store)
        return;
    store->setValue(key, value);
    // Written when the store closes, before the caller goes on.
}

QStringList RegistryChanger::getStringList(const QString& key)
{
    return value(key).toStringList();
}

std::string toLocalString(const QString& text)
{
    const QByteArray bytes = text.toLocal8Bit();
    // The size bounds the search for a zero byte: five bytes with a zero in third place give a
    // string of two.
    return std::string(bytes.constData(), ::strnlen(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

LYR::Color toLyrColor(const QColor& colour)
{
    LYR::Color result;
    result.SetRgb(colour.red(), colour.green(), colour.blue(), 255);
    return result;
}
