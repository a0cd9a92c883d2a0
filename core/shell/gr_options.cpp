/*
 * Keeps option values in named groups and reads them through typed getters that carry their own
 * defaults. A getter passes its key and default to BaseOption::value, so a group answers sensibly
 * before anything has been stored. Each group guards its values with its own mutex. The container
 * creates the groups once and keeps owning them, so callers must not delete what option() returns.
 */
#include "shell/gr_options.h"

#include <utility>

BaseOption::BaseOption(QString name) : m_name(std::move(name)) {}
BaseOption::~BaseOption() = default;

QVariant BaseOption::value(const QString& key, const QVariant& defaultValue) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The default stands in for an absent key only. A stored value that does not convert gives the
    // type's own fallback instead: a text like "abc" read by toInt gives 0, not the getter's
    // default.
    return m_values.value(key, defaultValue);
}

void BaseOption::setValue(const QString& key, const QVariant& value)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Replaces an earlier value of the key. No OptionChangedEvent is sent from here.
    m_values.insert(key, value);
}

// nameOption is static, so it can be called here before the base is constructed; the same name is
// the group's key in ContainerOptions.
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

PerformanceOption::PerformanceOption() : BaseOption(nameOption()) {}

QString PerformanceOption::nameOption()
{
    return QStringLiteral("Performance");
}

bool PerformanceOption::isHideEdges() const
{
    return value(QStringLiteral("hideEdges"), true).toBool();
}

bool PerformanceOption::isAntialiasing() const
{
    return value(QStringLiteral("antialiasing"), false).toBool();
}

bool PerformanceOption::useFrustumCulling() const
{
    return value(QStringLiteral("frustumCulling"), true).toBool();
}

bool PerformanceOption::usePixelCulling() const
{
    return value(QStringLiteral("usePixelCulling"), true).toBool();
}

int PerformanceOption::minimumSizePixelCulling() const
{
    return value(QStringLiteral("minimumSizePixelCulling"), 15).toInt();
}

OpenGlOption::OpenGlOption() : BaseOption(nameOption()) {}

QString OpenGlOption::nameOption()
{
    return QStringLiteral("OpenGL");
}

bool OpenGlOption::isUsedVBO() const
{
    return value(QStringLiteral("usedVbo"), true).toBool();
}

bool OpenGlOption::isUsedGLS() const
{
    return value(QStringLiteral("usedGlsl"), true).toBool();
}

bool OpenGlOption::isVerticalSyncing() const
{
    return value(QStringLiteral("videoSync"), true).toBool();
}

EnvironmentOption::EnvironmentOption() : BaseOption(nameOption()) {}

QString EnvironmentOption::nameOption()
{
    return QStringLiteral("Environment");
}

QColor EnvironmentOption::topGradientColor() const
{
    // A stored text converts as well: "#7a8aa6" gives the same colour as the default (122, 138,
    // 166).
    return value(QStringLiteral("topGradientColor"), QColor(122, 138, 166)).value<QColor>();
}

QColor EnvironmentOption::buttomGradientColor() const
{
    // Values are found under exactly this spelling of the key; changing it here alone would make
    // stored colours fall back to the default.
    return value(QStringLiteral("buttomGradientColor"), QColor(232, 236, 242)).value<QColor>();
}

bool EnvironmentOption::isGradientColor() const
{
    return value(QStringLiteral("gradientColor"), true).toBool();
}

OptionChangedEvent::OptionChangedEvent(QString nameId, QVariant value)
    : QEvent(eventNumber()), m_nameId(std::move(nameId)), m_value(std::move(value))
{
}

QEvent::Type OptionChangedEvent::eventNumber()
{
    // Registered once, at the first call, so that senders and receivers compare the same number;
    // another registration would give a different one.
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

// A group is found by option() only if it is entered here, under the name its own nameOption
// gives.
ContainerOptions::ContainerOptions()
{
    m_options[EnvironmentOption::nameOption()] = std::make_unique<EnvironmentOption>();
    m_options[PerformanceOption::nameOption()] = std::make_unique<PerformanceOption>();
    m_options[OpenGlOption::nameOption()] = std::make_unique<OpenGlOption>();
    m_options[ImportSettings::nameOption()] = std::make_unique<ImportSettings>();
}

ContainerOptions* ContainerOptions::instanceOpt()
{
    static ContainerOptions options;
    return &options;
}

BaseOption* ContainerOptions::option(const QString& name) const
{
    // The map does not change after the constructor, so the lookup needs no lock; the values
    // inside a group have theirs.
    auto found = m_options.find(name);
    return found != m_options.end() ? found->second.get() : nullptr;
}
