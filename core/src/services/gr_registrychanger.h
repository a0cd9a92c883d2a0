#pragma once

// The user's settings store of the running application, opened per call, and the conversions that
// stand beside it. The store is scoped by the organisation and application names the host gives
// Qt; without both nothing is read or written.

#include "corelib/kernel/lyr_color.h"

#include <QColor>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <string>

class QSettings;

class RegistryChanger
{
public:
    RegistryChanger& operator=(const RegistryChanger&) = default;
    RegistryChanger& operator=(RegistryChanger&&) = default;

    // The stored value; invalid when the key is missing or there is no store.
    [[nodiscard]] static QVariant value(const QString& key);
    // Committed before it returns; dropped when there is no store.
    static void setValue(const QString& key, const QVariant& value);
    // An invalid value gives an empty list, a single text a list of one.
    [[nodiscard]] static QStringList getStringList(const QString& key);

private:
    [[nodiscard]] static std::unique_ptr<QSettings> settigns();
};

// The text in the local 8-bit code page, cut at the first zero byte.
[[nodiscard]] std::string toLocalString(const QString& text);
// Red, green and blue of the colour, always opaque (an invalid colour gives black).
[[nodiscard]] LYR::Color toLyrColor(const QColor& colour);
