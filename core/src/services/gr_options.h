#pragma once

// The options: four groups of named values (a default and a current value each) in one
// process-wide container, stored under "Options/<group>/<key>", and the event that announces a
// changed group to the open views.

#include <QColor>
#include <QEvent>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QString>
#include <QVariant>

#include <mutex>

class QSettings;

// One option group. A name the group does not hold reads as an invalid value and ignores writes.
// Each group guards its values, so a reader thread may read a group the GUI thread writes.
class BaseOption
{
public:
    virtual ~BaseOption();

    // Adds the parameter, or replaces both values of an existing one.
    void appendParameter(const QString& name, const QVariant& defaultValue, const QVariant& currentValue);
    [[nodiscard]] QVariant currentValue(const QString& name) const;
    void setCurrentValue(const QString& name, const QVariant& value);
    void resetParameter(const QString& name);
    void resetAllParameters();

    // Each current value from the store at prefix + "/" + name, the default when it is missing.
    virtual void readSettings(QSettings& settings, const QString& prefix);
    // Each current value under its name, in the settings object's current group.
    virtual void writeSettings(QSettings& settings) const;

    // Takes the other group's parameters, defaults and current values alike.
    BaseOption& operator=(const BaseOption& other);
    // Whether a parameter of `other` differs here in its default or current value; false when
    // `other` is empty.
    [[nodiscard]] bool operator!=(const BaseOption& other) const;

protected:
    BaseOption();
    BaseOption(const BaseOption& other);

private:
    using Parameters = QMap<QString, QPair<QVariant, QVariant>>; // name -> (default, current)
    [[nodiscard]] Parameters snapshot() const;

    mutable std::mutex m_mutex;
    Parameters m_parameters;
};

class EnvironmentOption : public BaseOption
{
public:
    EnvironmentOption();
    EnvironmentOption(const EnvironmentOption& other) = default;
    ~EnvironmentOption() override;
    EnvironmentOption& operator=(const EnvironmentOption& other) = default;

    [[nodiscard]] static QString nameOption();

    [[nodiscard]] bool isGradientColor() const;
    void setGradientColor(bool gradient);
    [[nodiscard]] QColor topGradientColor() const;
    void setTopGradientColor(const QColor& color);
    [[nodiscard]] QColor buttomGradientColor() const;
    void setButtomGradientColor(const QColor& color);
    // The three background parameters back to their defaults.
    void resetViewportBackground();
};

class PerformanceOption : public BaseOption
{
public:
    PerformanceOption();
    PerformanceOption(const PerformanceOption& other) = default;
    ~PerformanceOption() override;
    PerformanceOption& operator=(const PerformanceOption& other) = default;

    [[nodiscard]] static QString nameOption();

    [[nodiscard]] bool isHideEdges() const;
    void setHideEdges(bool hide);
    [[nodiscard]] bool isAntialiasing() const;
    void setAntialiasing(bool antialiasing);
    [[nodiscard]] bool useFrustumCulling() const;
    void setFrustumCulling(bool culling);
    [[nodiscard]] bool usePixelCulling() const;
    void setUsedPixelCulling(bool culling);
    [[nodiscard]] int minimumSizePixelCulling() const;
    void setMinimumSizePixelCulling(int pixels);
};

class OpenGlOption : public BaseOption
{
public:
    OpenGlOption();
    OpenGlOption(const OpenGlOption& other) = default;
    ~OpenGlOption() override;
    OpenGlOption& operator=(const OpenGlOption& other) = default;

    [[nodiscard]] static QString nameOption();

    [[nodiscard]] bool isUsedVBO() const;
    void setUsedVBO(bool used);
    [[nodiscard]] bool isUsedGLS() const;
    void setUsedGLS(bool used);
    [[nodiscard]] bool isVerticalSyncing() const;
    void setVerticalSyncing(bool syncing);

    void readSettings(QSettings& settings, const QString& prefix) override;
    void writeSettings(QSettings& settings) const override;
};

class ImportSettings : public BaseOption
{
public:
    ImportSettings();
    ImportSettings(const ImportSettings& other) = default;
    ~ImportSettings() override;
    ImportSettings& operator=(const ImportSettings& other) = default;

    [[nodiscard]] static QString nameOption();

    [[nodiscard]] bool isReadSolids() const;
    void setReadSolids(bool read);
    [[nodiscard]] bool isReadSurface() const;
    void setReadSurface(bool read);
    [[nodiscard]] bool isReadCurves() const;
    void setReadCurves(bool read);
    [[nodiscard]] bool isReadPoints() const;
    void setReadPoints(bool read);
    [[nodiscard]] bool isEnableAutostitch() const;
    void setEnableAutostitch(bool enable);
    [[nodiscard]] bool isMergeFileSolids() const;
    void setMergeFileSolids(bool merge);
    [[nodiscard]] double autostitchPrecision() const;
    void setAutostitchPrecision(double precision);
};

// The four groups by name. Its map of groups is filled by the constructor and never changes
// afterwards, so a reader thread may read one group while the GUI thread copies another back.
class ContainerOptions : public QObject
{
    Q_OBJECT
public:
    // Made at the first call (thread-safe), destroyed at process exit.
    [[nodiscard]] static ContainerOptions& instanceOpt();
    ~ContainerOptions() override;
    // Callers write instanceOpt().x() and instanceOpt()->x(); both reach the container.
    ContainerOptions* operator->() { return this; }
    const ContainerOptions* operator->() const { return this; }

    // The group filed under `name`, or null.
    [[nodiscard]] BaseOption* option(const QString& name) const;

    // Every group from the store of the application's organisation and application names.
    void readSettings();
    // Every group into that store.
    void writeSettings() const;

protected:
    ContainerOptions();
    void initialization();
    // Files a group (owned) under `name`, replacing and deleting one filed there before.
    void appendOption(const QString& name, BaseOption* option);

private:
    QMap<QString, BaseOption*> m_options;
};

// Announces a changed option group (or the model's "_attrId_sagFactor" with its new value).
class OptionChangedEvent : public QEvent
{
public:
    explicit OptionChangedEvent(const QString& nameId);
    OptionChangedEvent(const QString& nameId, const QVariant& value);
    OptionChangedEvent(const OptionChangedEvent& other);
    ~OptionChangedEvent() override;

    // Registered with Qt at the first call, the same number for every instance afterwards.
    [[nodiscard]] static QEvent::Type eventNumber();
    [[nodiscard]] QString nameId() const { return m_nameId; }
    [[nodiscard]] QVariant value() const { return m_value; }

private:
    QString m_nameId;
    QVariant m_value;
};
