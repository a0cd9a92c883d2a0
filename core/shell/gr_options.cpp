#include "shell/gr_options.h"

BaseOption::BaseOption(QString name) : m_name(std::move(name)) {}
BaseOption::~BaseOption() = default;

QVariant BaseOption::value(const QString& key, const QVariant& defaultValue) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_values.value(key, defaultValue);
}

void BaseOption::setValue(const QString& key, const QVariant& value)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_values.insert(key, value);
}

ImportSettings::ImportSettings() : BaseOption(nameOption()) {}

QString ImportSettings::nameOption()
{
    return QStringLiteral("Import");
}

bool ImportSettings::isEnableAutostitch() const
{
    return value(QStringLiteral("EnableAutostitch"), true).toBool();
}

double ImportSettings::autostitchPrecision() const
{
    return value(QStringLiteral("AutostitchPrecision"), 0.3).toDouble();
}

ContainerOptions::ContainerOptions()
{
    m_options[ImportSettings::nameOption()] = std::make_unique<ImportSettings>();
}

ContainerOptions* ContainerOptions::instanceOpt()
{
    static ContainerOptions options;
    return &options;
}

BaseOption* ContainerOptions::option(const QString& name) const
{
    auto found = m_options.find(name);
    return found != m_options.end() ? found->second.get() : nullptr;
}
