#pragma once

// Option groups of the application by name, with their values; the settings store fills them.

#include <QColor>
#include <QEvent>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <map>
#include <memory>
#include <mutex>

class BaseOption
{
public:
    explicit BaseOption(QString name);
    virtual ~BaseOption();
    BaseOption(const BaseOption&) = delete;
    BaseOption& operator=(const BaseOption&) = delete;

    [[nodiscard]] QString name() const { return m_name; }
    // Safe from any thread.
    [[nodiscard]] QVariant value(const QString& key, const QVariant& defaultValue) const;
    void setValue(const QString& key, const QVariant& value);

private:
    QString m_name;
    mutable std::mutex m_mutex;
    QVariantMap m_values;
};

// The "Import" group.
class ImportSettings : public BaseOption
{
public:
    ImportSettings();
    [[nodiscard]] static QString nameOption();
    [[nodiscard]] bool isEnableAutostitch() const;
    [[nodiscard]] double autostitchPrecision() const;
};

// The "Performance" group.
class PerformanceOption : public BaseOption
{
public:
    PerformanceOption();
    [[nodiscard]] static QString nameOption();
    [[nodiscard]] bool isHideEdges() const;
    [[nodiscard]] bool isAntialiasing() const;
    [[nodiscard]] bool useFrustumCulling() const;
    [[nodiscard]] bool usePixelCulling() const;
    // Pixels.
    [[nodiscard]] int minimumSizePixelCulling() const;
};

// The "OpenGL" group.
class OpenGlOption : public BaseOption
{
public:
    OpenGlOption();
    [[nodiscard]] static QString nameOption();
    [[nodiscard]] bool isUsedVBO() const;
    [[nodiscard]] bool isUsedGLS() const;
    [[nodiscard]] bool isVerticalSyncing() const;
};

// The "Environment" group: the view's background.
class EnvironmentOption : public BaseOption
{
public:
    EnvironmentOption();
    [[nodiscard]] static QString nameOption();
    [[nodiscard]] QColor topGradientColor() const;
    [[nodiscard]] QColor buttomGradientColor() const;
    [[nodiscard]] bool isGradientColor() const;
};

// Sent to the objects that show an option when it changed: the group's name, or a model setting's
// key with its new value.
class OptionChangedEvent : public QEvent
{
public:
    explicit OptionChangedEvent(QString nameId, QVariant value = QVariant());
    [[nodiscard]] static QEvent::Type eventNumber();
    [[nodiscard]] QString nameId() const { return m_nameId; }
    [[nodiscard]] QVariant value() const { return m_value; }

private:
    QString m_nameId;
    QVariant m_value;
};

class ContainerOptions
{
public:
    [[nodiscard]] static ContainerOptions* instanceOpt();
    // The group of that name, or null.
    [[nodiscard]] BaseOption* option(const QString& name) const;

private:
    ContainerOptions();
    std::map<QString, std::unique_ptr<BaseOption>> m_options;
};
