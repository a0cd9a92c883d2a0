#include "services/gr_options.h"

#include <QCoreApplication>
#include <QSettings>

// --- BaseOption ---

BaseOption::BaseOption() = default;

// Copies the parameters alone; the new group has a mutex of its own.
BaseOption::BaseOption(const BaseOption& other) : m_parameters(other.snapshot()) {}

BaseOption::~BaseOption() = default;

// Gives callers a copy they can walk without holding the lock. It must not be called with m_mutex
// already held, since the mutex is not recursive.
BaseOption::Parameters BaseOption::snapshot() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_parameters;
}

// In each pair, first is the default and second the current value. Adding a name again replaces
// both.
void BaseOption::appendParameter(const QString& name, const QVariant& defaultValue, const QVariant& currentValue)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_parameters.insert(name, qMakePair(defaultValue, currentValue));
}

// An unknown name gives an invalid QVariant, which the typed getters turn into false, 0 or an
// invalid colour.
QVariant BaseOption::currentValue(const QString& name) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_parameters.constFind(name);
    return it == m_parameters.cend() ? QVariant() : it->second;
}

void BaseOption::setCurrentValue(const QString& name, const QVariant& value)
{
    // A name the group does not hold is ignored: the store never gains a key of its own making.
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_parameters.find(name);
    if (it != m_parameters.end()) {
        it->second = value;
    }
}

void BaseOption::resetParameter(const QString& name)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_parameters.find(name);
    if (it != m_parameters.end()) {
        it->second = it->first;
    }
}

// One lock covers the whole loop, so another thread sees either none or all of the values reset.
// Calling resetParameter() from here would lock the same mutex twice.
void BaseOption::resetAllParameters()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto it = m_parameters.begin(); it != m_parameters.end(); ++it) {
        it->second = it->first;
    }
}

// With the prefix "Options/Performance" the hideEdges value is read from
// "Options/Performance/hideEdges". A key missing from the settings sets the parameter to its
// default, not to the value it had before. Formats that store text may hand back a string such as
// "false", which the getters' conversions still understand.
void BaseOption::readSettings(QSettings& settings, const QString& prefix)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto it = m_parameters.begin(); it != m_parameters.end(); ++it) {
        it->second = settings.value(prefix + QLatin1Char('/') + it.key(), it->first);
    }
}

// Writes bare parameter names, unlike readSettings(), which takes a prefix: the caller must have
// opened the matching group in the settings first. Working on a snapshot keeps the lock free
// during the writes.
void BaseOption::writeSettings(QSettings& settings) const
{
    const Parameters parameters = snapshot();
    for (auto it = parameters.cbegin(); it != parameters.cend(); ++it) {
        settings.setValue(it.key(), it->second);
    }
}

BaseOption& BaseOption::operator=(const BaseOption& other)
{
    if (this != &other) {
        // One lock at a time: two groups copied into each other on two threads cannot deadlock.
        Parameters copy = other.snapshot();
        std::lock_guard<std::mutex> lock(m_mutex);
        // Takes over names, defaults and current values together. The old parameters end up in
        // copy, which is declared before the lock and so is destroyed after it is released.
        m_parameters.swap(copy);
    }
    return *this;
}

// Each name of the other group is looked up here; a missing name, a different default or a
// different current value makes the groups unequal. The snapshots are taken one after the other,
// so the two locks are not held together.
bool BaseOption::operator!=(const BaseOption& other) const
{
    const Parameters theirs = other.snapshot();
    const Parameters mine = snapshot();
    for (auto it = theirs.cbegin(); it != theirs.cend(); ++it) {
        const auto found = mine.constFind(it.key());
        if (found == mine.cend() || found->first != it->first || found->second != it->second) {
            return true;
        }
    }
    return false;
}

// --- The groups ---

namespace {

// These texts are the keys in the stored settings, so their spelling has to stay as it is,
// "buttomColorGradient" included: under a changed name, values saved earlier would no longer be
// found and the defaults would apply.
const QString kGradientColor = QStringLiteral("gradientColor");
const QString kTopColor = QStringLiteral("topColorGradient");
const QString kBottomColor = QStringLiteral("buttomColorGradient");

const QString kHideEdges = QStringLiteral("hideEdges");
const QString kAntialiasing = QStringLiteral("antialiasing");
const QString kFrustumCulling = QStringLiteral("frustumCulling");
const QString kPixelCulling = QStringLiteral("usePixelCulling");
const QString kPixelCullingSize = QStringLiteral("minimumSizePixelCulling");

const QString kUsedVbo = QStringLiteral("usedVbo");
const QString kUsedGlsl = QStringLiteral("usedGlsl");
const QString kVideoSync = QStringLiteral("videoSync");

const QString kReadSolids = QStringLiteral("ReadSolids");
const QString kReadSurface = QStringLiteral("ReadSurface");
const QString kReadCurves = QStringLiteral("ReadCurves");
const QString kReadPoints = QStringLiteral("ReadPoints");
const QString kEnableAutostitch = QStringLiteral("EnableAutostitch");
const QString kMergeFileSolids = QStringLiteral("MergeFileSolids");
const QString kAutostitchPrecision = QStringLiteral("AutostitchPrecision");

// A new parameter starts with its current value equal to its default.
void parameter(BaseOption& group, const QString& name, const QVariant& value)
{
    group.appendParameter(name, value, value);
}

QColor colorOf(const QVariant& value)
{
    // A value that does not convert gives an invalid colour.
    return value.canConvert<QColor>() ? value.value<QColor>() : QColor();
}

} // namespace

// Names have to be registered here, because setCurrentValue() ignores those the group does not
// hold. For the top colour, lighter(150) multiplies the HSV value by 1.5; as it is already at its
// maximum, the excess of 0.5 comes off the saturation instead, from about 0.77 to 0.27, which
// raises red from 59 to 186.
EnvironmentOption::EnvironmentOption()
{
    parameter(*this, kGradientColor, true);
    // Held as 8-bit components, as a colour dialog returns them: (186, 235, 255) and white. With
    // lighter()'s 16-bit rounding kept, picking the same colour again would count as a change.
    parameter(*this, kTopColor, QColor::fromRgba(QColor(59, 197, 255).lighter(150).rgba()));
    // White has no saturation to lose, so lighter() leaves it white.
    parameter(*this, kBottomColor, QColor::fromRgba(QColor(255, 255, 255).lighter(150).rgba()));
}

EnvironmentOption::~EnvironmentOption() = default;

// Serves both as the key in ContainerOptions and as the group's name in the settings, so a change
// would detach the values already saved.
QString EnvironmentOption::nameOption()
{
    return QStringLiteral("Environment");
}

bool EnvironmentOption::isGradientColor() const
{
    return currentValue(kGradientColor).toBool();
}

void EnvironmentOption::setGradientColor(bool gradient)
{
    setCurrentValue(kGradientColor, gradient);
}

QColor EnvironmentOption::topGradientColor() const
{
    return colorOf(currentValue(kTopColor));
}

void EnvironmentOption::setTopGradientColor(const QColor& color)
{
    setCurrentValue(kTopColor, color);
}

QColor EnvironmentOption::buttomGradientColor() const
{
    return colorOf(currentValue(kBottomColor));
}

void EnvironmentOption::setButtomGradientColor(const QColor& color)
{
    setCurrentValue(kBottomColor, color);
}

// Resets the three background parameters by name, each under its own lock. A parameter added to
// this group later is not covered unless it is named here.
void EnvironmentOption::resetViewportBackground()
{
    resetParameter(kGradientColor);
    resetParameter(kTopColor);
    resetParameter(kBottomColor);
}

PerformanceOption::PerformanceOption()
{
    parameter(*this, kHideEdges, true);
    parameter(*this, kAntialiasing, false);
    parameter(*this, kFrustumCulling, true);
    parameter(*this, kPixelCulling, true);
    // Kept apart from the on/off switch, so turning pixel culling off and on again does not lose
    // the size.
    parameter(*this, kPixelCullingSize, 15);
}

PerformanceOption::~PerformanceOption() = default;

QString PerformanceOption::nameOption()
{
    return QStringLiteral("Performance");
}

bool PerformanceOption::isHideEdges() const
{
    return currentValue(kHideEdges).toBool();
}

void PerformanceOption::setHideEdges(bool hide)
{
    setCurrentValue(kHideEdges, hide);
}

bool PerformanceOption::isAntialiasing() const
{
    return currentValue(kAntialiasing).toBool();
}

void PerformanceOption::setAntialiasing(bool antialiasing)
{
    setCurrentValue(kAntialiasing, antialiasing);
}

bool PerformanceOption::useFrustumCulling() const
{
    return currentValue(kFrustumCulling).toBool();
}

void PerformanceOption::setFrustumCulling(bool culling)
{
    setCurrentValue(kFrustumCulling, culling);
}

bool PerformanceOption::usePixelCulling() const
{
    return currentValue(kPixelCulling).toBool();
}

void PerformanceOption::setUsedPixelCulling(bool culling)
{
    setCurrentValue(kPixelCulling, culling);
}

// A stored value that does not convert to a number reads as 0, not as the default of 15.
int PerformanceOption::minimumSizePixelCulling() const
{
    return currentValue(kPixelCullingSize).toInt();
}

void PerformanceOption::setMinimumSizePixelCulling(int pixels)
{
    setCurrentValue(kPixelCullingSize, pixels);
}

// The three flags are only remembered here; setting one makes no OpenGL call.
OpenGlOption::OpenGlOption()
{
    parameter(*this, kUsedVbo, true);
    parameter(*this, kUsedGlsl, true);
    parameter(*this, kVideoSync, true);
}

OpenGlOption::~OpenGlOption() = default;

QString OpenGlOption::nameOption()
{
    return QStringLiteral("OpenGL");
}

bool OpenGlOption::isUsedVBO() const
{
    return currentValue(kUsedVbo).toBool();
}

void OpenGlOption::setUsedVBO(bool used)
{
    setCurrentValue(kUsedVbo, used);
}

bool OpenGlOption::isUsedGLS() const
{
    return currentValue(kUsedGlsl).toBool();
}

void OpenGlOption::setUsedGLS(bool used)
{
    setCurrentValue(kUsedGlsl, used);
}

bool OpenGlOption::isVerticalSyncing() const
{
    return currentValue(kVideoSync).toBool();
}

void OpenGlOption::setVerticalSyncing(bool syncing)
{
    setCurrentValue(kVideoSync, syncing);
}

// Adds nothing to the base version; settings and prefix are passed on unchanged.
void OpenGlOption::readSettings(QSettings& settings, const QString& prefix)
{
    BaseOption::readSettings(settings, prefix);
}

void OpenGlOption::writeSettings(QSettings& settings) const
{
    BaseOption::writeSettings(settings);
}

// By default all four kinds of geometry are read and stitching is on, while merging the solids of
// a file is off.
ImportSettings::ImportSettings()
{
    parameter(*this, kReadSolids, true);
    parameter(*this, kReadSurface, true);
    parameter(*this, kReadCurves, true);
    parameter(*this, kReadPoints, true);
    parameter(*this, kEnableAutostitch, true);
    parameter(*this, kMergeFileSolids, false);
    parameter(*this, kAutostitchPrecision, 0.3);
}

ImportSettings::~ImportSettings() = default;

QString ImportSettings::nameOption()
{
    return QStringLiteral("Import");
}

bool ImportSettings::isReadSolids() const
{
    return currentValue(kReadSolids).toBool();
}

void ImportSettings::setReadSolids(bool read)
{
    setCurrentValue(kReadSolids, read);
}

bool ImportSettings::isReadSurface() const
{
    return currentValue(kReadSurface).toBool();
}

void ImportSettings::setReadSurface(bool read)
{
    setCurrentValue(kReadSurface, read);
}

bool ImportSettings::isReadCurves() const
{
    return currentValue(kReadCurves).toBool();
}

void ImportSettings::setReadCurves(bool read)
{
    setCurrentValue(kReadCurves, read);
}

bool ImportSettings::isReadPoints() const
{
    return currentValue(kReadPoints).toBool();
}

void ImportSettings::setReadPoints(bool read)
{
    setCurrentValue(kReadPoints, read);
}

bool ImportSettings::isEnableAutostitch() const
{
    return currentValue(kEnableAutostitch).toBool();
}

void ImportSettings::setEnableAutostitch(bool enable)
{
    setCurrentValue(kEnableAutostitch, enable);
}

bool ImportSettings::isMergeFileSolids() const
{
    return currentValue(kMergeFileSolids).toBool();
}

void ImportSettings::setMergeFileSolids(bool merge)
{
    setCurrentValue(kMergeFileSolids, merge);
}

// Stored apart from the stitching switch, so the precision survives while stitching is off. A
// value that does not convert reads as 0.0.
double ImportSettings::autostitchPrecision() const
{
    return currentValue(kAutostitchPrecision).toDouble();
}

void ImportSettings::setAutostitchPrecision(double precision)
{
    setCurrentValue(kAutostitchPrecision, precision);
}

// --- ContainerOptions ---

ContainerOptions& ContainerOptions::instanceOpt()
{
    // Built on the first call, with the groups at their defaults; stored values arrive only
    // through readSettings().
    static ContainerOptions container;
    return container;
}

ContainerOptions::ContainerOptions()
{
    initialization();
}

ContainerOptions::~ContainerOptions()
{
    // The container owns its groups, so pointers obtained from option() end with it.
    qDeleteAll(m_options);
}

// A group has to be added here, or through appendOption(), to take part in readSettings() and
// writeSettings().
void ContainerOptions::initialization()
{
    appendOption(EnvironmentOption::nameOption(), new EnvironmentOption);
    appendOption(PerformanceOption::nameOption(), new PerformanceOption);
    appendOption(OpenGlOption::nameOption(), new OpenGlOption);
    appendOption(ImportSettings::nameOption(), new ImportSettings);
}

// Takes ownership of the option. The new pointer goes into the map before the old group is
// deleted, and adding the same pointer under its own name again deletes nothing. Pointers to a
// replaced group that were obtained earlier become invalid.
void ContainerOptions::appendOption(const QString& name, BaseOption* option)
{
    BaseOption* previous = m_options.value(name, nullptr);
    m_options.insert(name, option);
    if (previous != option) {
        delete previous;
    }
}

// Null for an unknown name; otherwise the group stays owned by the container and must not be
// deleted by the caller.
BaseOption* ContainerOptions::option(const QString& name) const
{
    return m_options.value(name, nullptr);
}

void ContainerOptions::readSettings()
{
    // The application's organization and application names select the store, so they must be set
    // before this call and be the same when writing.
    QSettings settings(QCoreApplication::organizationName(), QCoreApplication::applicationName());
    for (auto it = m_options.cbegin(); it != m_options.cend(); ++it) {
        it.value()->readSettings(settings, QStringLiteral("Options/") + it.key());
    }
}

// The nested groups build the same path that readSettings() asks for, such as
// "Options/Import/ReadSolids". Each beginGroup() needs its endGroup(), or the next option would be
// written below the previous one.
void ContainerOptions::writeSettings() const
{
    QSettings settings(QCoreApplication::organizationName(), QCoreApplication::applicationName());
    settings.beginGroup(QStringLiteral("Options"));
    for (auto it = m_options.cbegin(); it != m_options.cend(); ++it) {
        settings.beginGroup(it.key());
        it.value()->writeSettings(settings);
        settings.endGroup();
    }
    settings.endGroup();
}

// --- OptionChangedEvent ---

OptionChangedEvent::OptionChangedEvent(const QString& nameId) : QEvent(eventNumber()), m_nameId(nameId) {}

// Carries the value along with the name; the constructor without a value leaves m_value as it is
// by default.
OptionChangedEvent::OptionChangedEvent(const QString& nameId, const QVariant& value)
    : QEvent(eventNumber()), m_nameId(nameId), m_value(value)
{
}

OptionChangedEvent::OptionChangedEvent(const OptionChangedEvent& other) = default;

OptionChangedEvent::~OptionChangedEvent() = default;

// Qt hands the number out at run time, so it can differ between runs and must not be stored.
// Receivers recognise the event by comparing its type() with this result.
QEvent::Type OptionChangedEvent::eventNumber()
{
    // Registered once for the process, whichever thread asks first.
    static const QEvent::Type type = QEvent::Type(QEvent::registerEventType());
    return type;
}
