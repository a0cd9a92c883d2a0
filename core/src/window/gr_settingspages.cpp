/*
 * Shows the settings in the dialog's pages and holds the user's edits back until a page is
 * accepted. Pages for an option group edit a private copy made by copyOf, and carryBack writes it
 * to the shared container only if it differs; the environment and performance pages then announce
 * the change to the main windows. The language page keeps just a code, and the document page works
 * on the open document's sag factor. Controls whose handlers show a notice get their stored value
 * before they are connected, so building a page does not trigger it.
 */
#include "window/gr_settingspages.h"

#include "services/gr_languages.h"
#include "services/gr_messageshower.h"
#include "viewdocument/gr_document.h"
#include "viewdocument/gr_model.h"
#include "viewdocument/gr_sagfactor.h"
#include "vieweditor/gr_ieditordocument.h"
#include "viewscene/gr_qtopenglcontext.h"
#include "viewscene/gr_qtopenglwidget.h"
#include "viewscene/gr_scene.h"
#include "viewscene/gr_viewwidget.h"

#include "ui_gr_documentpage.h"
#include "ui_gr_environmentpage.h"
#include "ui_gr_generalpage.h"
#include "ui_gr_importsettingspage.h"
#include "ui_gr_openglpage.h"
#include "ui_gr_performancepage.h"

#include <QApplication>
#include <QColorDialog>
#include <QMainWindow>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QSignalBlocker>

#include "corelib/common/lyr_globalflags.h"
#include "render/geometry/lyr_conegeometry.h"
#include "render/geometry/lyr_geompolylineobject.h"

#include <zyn/attribute_kinds.h>
#include <zyn/box.h>
#include <zyn/constants.h>
#include <zyn/model.h>

#include <cmath>
#include <exception>

namespace {

// A partly checked box counts as not checked.
bool isChecked(int state)
{
    return state == Qt::Checked;
}

// A copy that differs from the container's group replaces it; answers whether it did.
template <class Option>
bool carryBack(const Option& copy, const QString& name)
{
    // A group missing from the container counts as unchanged, so the caller announces nothing.
    BaseOption* current = ContainerOptions::instanceOpt().option(name);
    if (!current || !(*current != copy))
        return false;
    *current = copy;
    return true;
}

// Sends the name of the changed group to each top-level main window. The delivery is synchronous,
// so the event can live on the stack and the windows have reacted when this returns.
void announceToMainWindows(const QString& name)
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* window = qobject_cast<QMainWindow*>(widget)) {
            OptionChangedEvent event(name);
            QCoreApplication::sendEvent(window, &event);
        }
    }
}

void paintSwatch(QFrame* frame, const QColor& colour)
{
    QPalette palette = frame->palette();
    palette.setBrush(QPalette::All, QPalette::Window, QBrush(colour, Qt::SolidPattern));
    frame->setPalette(palette);
    // Without this a child frame would not paint the Window brush set above, and the swatch would
    // show its parent's background.
    frame->setAutoFillBackground(true);
}

// Takes the page's working copy of a group. The container hands out base pointers, so the
// assignment goes through the base class; a group that is not there leaves the copy with its
// default values.
template <class Option>
Option copyOf(const QString& name)
{
    Option copy;
    if (BaseOption* current = ContainerOptions::instanceOpt().option(name))
        static_cast<BaseOption&>(copy) = *current;
    return copy;
}

} // namespace

void showRestartNotice()
{
    MessageShower::show(MT_Warning, nullptr, L"ZynViewer",
                        QObject::tr("New settings will be applied after you restart ZynViewer.").toStdWString(),
                        {MB_Ok});
}

// ---- GeneralPage ----------------------------------------------------------------------------

GeneralPage::GeneralPage(QWidget* parent) : QWidget(parent), m_ui(std::make_unique<Ui::GeneralCustomizePage>())
{
    m_ui->setupUi(this);
    m_code = Languages::getCurrent();
    const QStringList codes = Languages::getAllAvailable();
    // The stored code of English, "en-EN", is kept for the settings that hold it; the list names
    // the language by its proper tag.
    for (const QString& code : codes)
        m_ui->comboBox->addItem(code == QLatin1String("en-EN") ? QStringLiteral("en-US") : code, code);
    // A stored code that is not in the list gives index -1 and an empty selection. m_code still
    // holds that code, so accepting the page without a choice writes it back unchanged.
    m_ui->comboBox->setCurrentIndex(codes.indexOf(m_code));
    // Connected after the stored code is selected, so that building the page shows no notice.
    connect(m_ui->comboBox, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int index) {
        // The code comes from the item's data, not from its text: the entry shown as "en-US" must
        // give back "en-EN".
        m_code = m_ui->comboBox->itemData(index).toString();
        showRestartNotice();
    });
}

GeneralPage::~GeneralPage() = default;

void GeneralPage::accepted()
{
    Languages::setCurrent(m_code);
}

// ---- EnvironmentPage ------------------------------------------------------------------------

EnvironmentPage::EnvironmentPage(QWidget* parent)
    : QWidget(parent), m_ui(std::make_unique<Ui::EnvironmentCustomizePage>()),
      m_option(copyOf<EnvironmentOption>(EnvironmentOption::nameOption()))
{
    m_ui->setupUi(this);
    m_colorText = tr("Color");
    // The form's own caption is saved before useGradientChanged can replace it, so it can be put
    // back when the gradient is switched on again.
    m_topButtonText = m_ui->topColorButton->text();

    // The preview has to exist before useGradientChanged is called below, because that handler
    // repaints it.
    m_preview = new ViewWidget(this, new LYR::ConeGeometry(10.0, 20.0, 60, nullptr));
    m_preview->setVisible(true);
    applyPreviewBackground();
    m_ui->horizontalLayoutPreview->addWidget(m_preview);

    m_ui->useGradientBox->setChecked(m_option.isGradientColor());
    // Called by hand, since the signal is connected only afterwards and would not fire anyway if
    // the box already had this state.
    useGradientChanged(m_ui->useGradientBox->checkState());
    connect(m_ui->useGradientBox, &QCheckBox::stateChanged, this, &EnvironmentPage::useGradientChanged);
    paintSwatch(m_ui->topFrameColor, m_option.topGradientColor());
    connect(m_ui->topColorButton, &QPushButton::released, this, &EnvironmentPage::topColorChanged);
    paintSwatch(m_ui->buttomFrameColor, m_option.buttomGradientColor());
    connect(m_ui->buttomColorButton, &QPushButton::released, this, &EnvironmentPage::buttomColorChanged);
    connect(m_ui->resetColorButton, &QPushButton::released, this, &EnvironmentPage::resetColorButton);
}

EnvironmentPage::~EnvironmentPage() = default;

void EnvironmentPage::applyPreviewBackground()
{
    // With the gradient off, an invalid colour is passed in place of the second one. The stored
    // second colour is left alone in the option.
    m_preview->setBackgroundScene(m_option.topGradientColor(),
                                  m_option.isGradientColor() ? m_option.buttomGradientColor() : QColor());
}

void EnvironmentPage::useGradientChanged(int state)
{
    // Only the controls of the second colour are hidden; the colour itself is kept, so switching
    // the gradient off and on again brings it back.
    const bool gradient = isChecked(state);
    m_option.setGradientColor(gradient);
    m_ui->topColorButton->setText(gradient ? m_topButtonText : m_colorText);
    m_ui->buttomFrameColor->setVisible(gradient);
    m_ui->buttomColorButton->setVisible(gradient);
    applyPreviewBackground();
}

void EnvironmentPage::topColorChanged()
{
    const QColor current = m_option.topGradientColor();
    const QColor chosen = QColorDialog::getColor(current, this, QString(), QColorDialog::ColorDialogOptions());
    // A cancelled colour dialog returns an invalid colour. That and an unchanged choice leave the
    // option, the swatch and the preview as they are.
    if (!chosen.isValid() || chosen == current)
        return;
    paintSwatch(m_ui->topFrameColor, chosen);
    m_option.setTopGradientColor(chosen);
    applyPreviewBackground();
}

void EnvironmentPage::buttomColorChanged()
{
    const QColor current = m_option.buttomGradientColor();
    const QColor chosen = QColorDialog::getColor(current, this, QString(), QColorDialog::ColorDialogOptions());
    if (!chosen.isValid() || chosen == current)
        return;
    paintSwatch(m_ui->buttomFrameColor, chosen);
    m_option.setButtomGradientColor(chosen);
    applyPreviewBackground();
}

void EnvironmentPage::resetColorButton()
{
    // The reset touches the working copy only, so the shared settings change no earlier than
    // accepted.
    m_option.resetViewportBackground();
    // This runs useGradientChanged only if the state really changes, so the swatches and the
    // preview are refreshed explicitly below.
    m_ui->useGradientBox->setChecked(m_option.isGradientColor());
    paintSwatch(m_ui->topFrameColor, m_option.topGradientColor());
    paintSwatch(m_ui->buttomFrameColor, m_option.buttomGradientColor());
    m_preview->setBackgroundScene(m_option.topGradientColor(), m_option.buttomGradientColor());
}

void EnvironmentPage::accepted()
{
    if (carryBack(m_option, EnvironmentOption::nameOption()))
        announceToMainWindows(EnvironmentOption::nameOption());
}

// ---- DocumentPage ---------------------------------------------------------------------------

double DocumentPage::factorFromPosition(int position)
{
    // The slider is logarithmic with twenty steps to a decade. Position 0 gives 0.1, position 20
    // gives 0.01, and position 100 gives 0.000001, so a higher position means a finer deviation.
    return std::pow(10.0, (position / 100.0) * -5.0 - 1.0);
}

int DocumentPage::positionFromFactor(double factor)
{
    // The inverse of factorFromPosition. For a factor of 0.001 the logarithm is -3, so (-3 + 1) /
    // -5 * 100 gives position 40.
    const double position = ((std::log10(factor) + 1.0) / -5.0) * 100.0;
    // A factor outside the slider's decades (or not a number) goes to the nearer end.
    if (!(position > 0.0))
        return 0;
    // A factor of zero ends here as well: its logarithm is minus infinity, which the division
    // turns into plus infinity. A negative factor gives NaN and was caught by the negated test
    // above.
    if (position >= 100.0)
        return 100;
    // The integer part, but a position that comes back a hair below its whole number (10^x and
    // log10 round) stays that number, so that every slider position maps back to itself.
    return static_cast<int>(position + 1e-9);
}

DocumentPage::DocumentPage(IEditorDocument* editor, QWidget* parent)
    : QWidget(parent), m_ui(std::make_unique<Ui::DocumentCustomizePage>())
{
    if (editor) {
        m_document = editor->getDocument();
        m_scene = editor->scene();
    }
    // Evaluated once the document is known, because the factor is read and the page enabled only
    // with a model. Without one, or without the attribute, m_factor keeps its initial value.
    const bool withModel = hasKernelModel();
    if (withModel) {
        if (const MbDoubleAttribute* attribute = sagFactorAttribute(*m_document->graphicsModel()->model()))
            m_factor = attribute->GetValue();
    }
    m_ui->setupUi(this);
    // Must follow setupUi, so that the child widgets exist and are disabled together with the
    // page.
    if (!withModel)
        setEnabled(false);
    connect(m_ui->sliderDeviation, &QSlider::valueChanged, this, &DocumentPage::deviationChanged);
    connect(m_ui->spinBoxDeviation, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
            &DocumentPage::deviationSpinChanged);
    // The circle is built with 100.0, the same number by which showDeviation multiplies the
    // factor, so the preview shows the deviation in relation to its own size and not to the
    // model's.
    m_circle = new LYR::GeomCircleObject(100.0);
    m_preview = new ViewWidget(this, m_circle);
    m_preview->setBackgroundScene(Qt::white, QColor());
    m_ui->horizontalLayoutPreviewWire->addWidget(m_preview);
    adjustSize();
}

DocumentPage::~DocumentPage() = default;

bool DocumentPage::hasKernelModel() const
{
    // The links are tested in order, and callers may follow the whole chain without further checks
    // once this is true.
    return m_document && m_document->graphicsModel() && m_document->graphicsModel()->model();
}

// The length that turns the relative factor into the deviation shown in the spin box: half the
// diagonal of the model's bounding box. A box of 3 by 4 by 12 has the diagonal 13 and gives 6.5.
// Without a model, or with an empty box, it is 100.
double DocumentPage::baseLength() const
{
    if (!hasKernelModel())
        return 100.0;
    MbCube box;
    m_document->graphicsModel()->model()->AddYourGabaritTo(box);
    if (box.IsEmpty())
        return 100.0;
    const double half = box.GetDiagonal() / 2.0;
    // A single point has a zero diagonal, and a damaged box may have one that is not finite. Both
    // fall back to 100, since deviationSpinChanged divides by this value.
    return half > 0.0 && std::isfinite(half) ? half : 100.0;
}

void DocumentPage::setSliderFromFactor()
{
    // If the position changes, setValue runs deviationChanged before it returns, and that
    // overwrites m_factor with the factor of the whole position.
    m_ui->sliderDeviation->setValue(positionFromFactor(m_factor));
}

void DocumentPage::showDeviation(double factor)
{
    try {
        // An exception here must not escape into Qt's event handling; it is logged and the preview
        // is still repainted.
        m_circle->SetDeviation(factor * 100.0);
    } catch (const std::exception& error) {
        qDebug("DocumentPage: cannot show the deviation: %s", error.what());
    }
    m_preview->update();
}

void DocumentPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The range depends on the size of the model, so it is worked out each time the page is shown
    // rather than once in the constructor.
    const double base = baseLength();
    {
        const QSignalBlocker blocker(m_ui->spinBoxDeviation);
        // These limits are the factors at the two ends of the slider times the base length. A new
        // range can clamp the value and emit valueChanged, which would overwrite m_factor, hence
        // the blocker.
        m_ui->spinBoxDeviation->setRange(0.000001 * base, 0.1 * base);
    }
    // Moving the slider rounds the factor to a whole position. The exact value is put back
    // afterwards, so that merely showing the page does not count as an edit in accepted.
    const double exact = m_factor;
    setSliderFromFactor();
    m_factor = exact;
    {
        const QSignalBlocker blocker(m_ui->spinBoxDeviation);
        m_ui->spinBoxDeviation->setValue(base * m_factor);
    }
    m_preview->SetViewOrientation(static_cast<LYR::Orientation>(1));
    showDeviation(m_factor);
}

void DocumentPage::deviationChanged(int position)
{
    m_factor = factorFromPosition(position);
    {
        // Blocked so that the new value does not come back through deviationSpinChanged and move
        // the slider the user is dragging.
        const QSignalBlocker blocker(m_ui->spinBoxDeviation);
        m_ui->spinBoxDeviation->setValue(baseLength() * m_factor);
    }
    showDeviation(m_factor);
}

void DocumentPage::deviationSpinChanged(double value)
{
    const double base = baseLength();
    // Turns the length back into a factor: with a base of 200, an entry of 0.5 gives 0.0025, which
    // belongs to slider position 32.
    m_factor = value / base;
    setSliderFromFactor();
    showDeviation(value / base);
}

void DocumentPage::accepted()
{
    if (!hasKernelModel())
        return;
    const MbDoubleAttribute* attribute = sagFactorAttribute(*m_document->graphicsModel()->model());
    // A model without the attribute is compared with the default factor, so accepting an untouched
    // default does not mark the document as modified.
    const double stored = attribute ? attribute->GetValue() : kDefaultSagFactor;
    // Differences within the kernel's parameter precision count as no change. The negated test
    // also turns away a factor that is not a number.
    if (!(std::fabs(m_factor - stored) > Math::paramPrecision))
        return;
    if (m_scene) {
        // The event carries the new factor itself, unlike the announcements to the main windows,
        // which carry only a group name. It is handled before the document is marked as modified.
        OptionChangedEvent event(QStringLiteral("_attrId_sagFactor"), m_factor);
        QCoreApplication::sendEvent(m_scene, &event);
    }
    m_document->setModified(true);
}

// ---- PerformancePage ------------------------------------------------------------------------

PerformancePage::PerformancePage(LYR::SceneContent* content, QWidget* parent)
    : QWidget(parent), m_ui(std::make_unique<Ui::PerformanceCustomizePage>()),
      m_option(copyOf<PerformanceOption>(PerformanceOption::nameOption())), m_content(content)
{
    m_ui->setupUi(this);
    // Each control is filled from the copy before its signal is connected. For antialiasing this
    // matters most, because its handler opens a message box.
    m_ui->hideEdgesBox->setChecked(m_option.isHideEdges());
    connect(m_ui->hideEdgesBox, &QCheckBox::stateChanged, this, &PerformancePage::hideEdgesChanged);
    m_ui->antialiasingBox->setChecked(m_option.isAntialiasing());
    connect(m_ui->antialiasingBox, &QCheckBox::stateChanged, this, &PerformancePage::antialiasingChanged);
    m_ui->groupBoxPixelCulling->setChecked(m_option.usePixelCulling());
    m_ui->spinBoxPixelSize->setValue(m_option.minimumSizePixelCulling());
    connect(m_ui->spinBoxPixelSize, QOverload<int>::of(&QSpinBox::valueChanged), this,
            &PerformancePage::sizePixelCullingChanged);
    connect(m_ui->groupBoxPixelCulling, &QGroupBox::toggled, this, &PerformancePage::pixelCullingChanged);
    m_ui->frustumCullingBox->setChecked(m_option.useFrustumCulling());
    connect(m_ui->frustumCullingBox, &QCheckBox::stateChanged, this, &PerformancePage::frustumCullingChanged);
}

PerformancePage::~PerformancePage() = default;

void PerformancePage::hideEdgesChanged(int state)
{
    m_option.setHideEdges(isChecked(state));
}

void PerformancePage::antialiasingChanged(int state)
{
    // Only the working copy is changed here; the message appears at the click, before the page is
    // accepted.
    m_option.setAntialiasing(isChecked(state));
    // A view's multisampling is fixed with its OpenGL context.
    MessageShower::show(MT_Information, nullptr, L"Zyn Viewer",
                        QObject::tr("Antialiasing will be applied to documents opened from now on.").toStdWString(),
                        {MB_Ok});
}

void PerformancePage::frustumCullingChanged(int state)
{
    m_option.setFrustumCulling(isChecked(state));
}

void PerformancePage::pixelCullingChanged(bool on)
{
    // The minimum size is a separate value, so switching the culling off does not lose it.
    m_option.setUsedPixelCulling(on);
}

void PerformancePage::sizePixelCullingChanged(int pixels)
{
    m_option.setMinimumSizePixelCulling(pixels);
}

void PerformancePage::accepted()
{
    // The main windows hear of a change only if at least one option differs from the stored group;
    // a box ticked and unticked again sends nothing.
    if (carryBack(m_option, PerformanceOption::nameOption()))
        announceToMainWindows(PerformanceOption::nameOption());
}

// ---- OpenGLPage -----------------------------------------------------------------------------

namespace {

// What the driver reports about itself; a string stays empty if it could not be read.
struct OpenGlStrings {
    QString vendor;
    QString version;
    QString renderer;
};

// The driver's strings from a short-lived context on an off-screen surface, in the default
// format the views use; the context current before is current again afterwards.
OpenGlStrings askOpenGl()
{
    OpenGlStrings strings;
    // The context and its surface are noted before makeCurrent below replaces them, since both are
    // needed to restore the old state.
    QOpenGLContext* previous = QOpenGLContext::currentContext();
    QSurface* previousSurface = previous ? previous->surface() : nullptr;
    {
        // The inner block destroys the temporary surface and context before the previous context
        // is made current again.
        QOpenGLContext context;
        context.setFormat(QSurfaceFormat::defaultFormat());
        // Nothing has been made current yet, so this early return has nothing to restore.
        if (!context.create())
            return strings;
        QOffscreenSurface surface;
        // The surface takes the format the context really got, which may differ from the requested
        // one, so that the two match in makeCurrent.
        surface.setFormat(context.format());
        surface.create();
        if (surface.isValid() && context.makeCurrent(&surface)) {
            QOpenGLFunctions* gl = context.functions();
            const auto text = [gl](GLenum name) {
                const GLubyte* value = gl->glGetString(name);
                // glGetString returns null on failure, which becomes an empty string here.
                return value ? QString::fromLatin1(reinterpret_cast<const char*>(value)) : QString();
            };
            strings.vendor = text(GL_VENDOR);
            strings.version = text(GL_VERSION);
            strings.renderer = text(GL_RENDERER);
            // The context is released while its surface still exists; the surface, declared later,
            // is destroyed first.
            context.doneCurrent();
        }
    }
    if (previous && previousSurface)
        previous->makeCurrent(previousSurface);
    return strings;
}

} // namespace

OpenGLPage::OpenGLPage(QWidget* parent)
    : QWidget(parent), m_ui(std::make_unique<Ui::OpenGLCustomizePage>()),
      m_option(copyOf<OpenGlOption>(OpenGlOption::nameOption()))
{
    m_ui->setupUi(this);
    // An empty string leaves the label with the text from the form.
    const auto show = [](QLabel* label, const QString& text) {
        if (!text.isEmpty())
            label->setText(text);
    };
    // Strings that are already known are used as they are, which avoids creating a context just
    // for this page.
    if (LYR::GlobalFlags::IsReadyFlags()) {
        const auto text = [](const LYR::String& value) {
            // A null character pointer is turned into an empty string, which the helper above then
            // ignores.
            return value.c_str() ? QString::fromLocal8Bit(value.c_str()) : QString();
        };
        show(m_ui->vendorInfoLabel, text(LYR::GlobalFlags::GetVendorOpenGl()));
        show(m_ui->versionInfoLlabel, text(LYR::GlobalFlags::GetVersionOpenGl()));
        show(m_ui->hardwareInfoLabel, text(LYR::GlobalFlags::GetRendererOpenGl()));
    } else {
        // No view has made a context yet: the page asks one of its own.
        const OpenGlStrings strings = askOpenGl();
        show(m_ui->vendorInfoLabel, strings.vendor);
        show(m_ui->versionInfoLlabel, strings.version);
        show(m_ui->hardwareInfoLabel, strings.renderer);
    }

    // The boxes are set before they are connected; otherwise a stored value that differs from the
    // form's would show the restart notice while the dialog opens.
    m_ui->syncingCheckBox->setChecked(m_option.isVerticalSyncing());
    connect(m_ui->syncingCheckBox, &QCheckBox::stateChanged, this, &OpenGLPage::syncingChanged);
    m_ui->useVBOcheckBox->setChecked(m_option.isUsedVBO());
    connect(m_ui->useVBOcheckBox, &QCheckBox::stateChanged, this, &OpenGLPage::useVBOChanged);
    m_ui->useShaderCheckBox->setChecked(m_option.isUsedGLS());
    connect(m_ui->useShaderCheckBox, &QCheckBox::stateChanged, this, &OpenGLPage::useShaderChanged);
    // The box shows the stored value but the user cannot change it.
    m_ui->useShaderCheckBox->setEnabled(false);
}

OpenGLPage::~OpenGLPage() = default;

void OpenGLPage::syncingChanged(int state)
{
    // The value goes into the copy at once, and the notice appears on each change, not on
    // acceptance.
    m_option.setVerticalSyncing(isChecked(state));
    showRestartNotice();
}

void OpenGLPage::useVBOChanged(int state)
{
    m_option.setUsedVBO(isChecked(state));
    showRestartNotice();
}

void OpenGLPage::useShaderChanged(int state)
{
    m_option.setUsedGLS(isChecked(state));
    showRestartNotice();
}

void OpenGLPage::accepted()
{
    // Read when the next view is set up; nothing to announce.
    carryBack(m_option, OpenGlOption::nameOption());
}

// ---- ImportSettingsPage ---------------------------------------------------------------------

namespace {

// Each list item carries one of these ids, so a tick is matched to its option without relying on
// the row or the translated text. They start at 1 because an item without an id reads as 0.
enum ImportItem { ReadSolids = 1, ReadSurfaces = 2, ReadCurves = 3, ReadPoints = 4 };
constexpr int kItemIdRole = Qt::UserRole + 1;

} // namespace

ImportSettingsPage::ImportSettingsPage(QWidget* parent)
    : QWidget(parent), m_ui(std::make_unique<Ui::ImportCustomizePage>()),
      m_option(copyOf<ImportSettings>(ImportSettings::nameOption()))
{
    m_ui->setupUi(this);
    m_ui->tabWidget->setTabEnabled(1, false);
    m_ui->tabWidget->setCurrentIndex(0);
    // Filled by hand, because currentChanged is not connected yet and does not fire for an index
    // that is already set.
    fillList(m_ui->tabWidget->currentIndex());
    connect(m_ui->listMainOptions, &QListWidget::itemChanged, this, &ImportSettingsPage::mainOptionsChanged);
    connect(m_ui->tabWidget, &QTabWidget::currentChanged, this, &ImportSettingsPage::currentTabChanged);
    m_ui->mergeFileSolids->setChecked(m_option.isMergeFileSolids());
    connect(m_ui->mergeFileSolids, &QCheckBox::stateChanged, this, &ImportSettingsPage::mergeFileSolidsChanged);
    m_ui->mergeFileSolids->setFont(m_ui->listMainOptions->font());
    m_ui->enableAutostitchBox->setChecked(m_option.isEnableAutostitch());
    connect(m_ui->enableAutostitchBox, &QCheckBox::stateChanged, this, &ImportSettingsPage::enableAutostitchChanged);
    m_ui->autostitchPrecisionSpinBox->setValue(m_option.autostitchPrecision());
    m_ui->autostitchPrecisionSpinBox->setRange(Math::precision, 1.0);
    // The precision controls start in the same state that enableAutostitchChanged gives them
    // later: usable only while stitching is on.
    const bool stitch = m_option.isEnableAutostitch();
    m_ui->autostitchPrecisionLabel->setEnabled(stitch);
    m_ui->autostitchPrecisionSpinBox->setEnabled(stitch);
    connect(m_ui->autostitchPrecisionSpinBox, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
            &ImportSettingsPage::autostitchPrecisionChanged);
}

ImportSettingsPage::~ImportSettingsPage() = default;

// Rebuilds the list from the working copy, not from the container, so ticks made before a tab
// change are still there afterwards.
void ImportSettingsPage::fillList(int tab)
{
    // An item belongs to the list from its construction, so setting its data and check state would
    // emit itemChanged and write half-built items back into the option.
    const QSignalBlocker blocker(m_ui->listMainOptions);
    m_ui->listMainOptions->clear();
    const auto add = [this](const QString& text, int id, bool checked) {
        auto* item = new QListWidgetItem(text, m_ui->listMainOptions);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setData(kItemIdRole, id);
        item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    };
    add(tr("Read solids"), ReadSolids, m_option.isReadSolids());
    add(tr("Read surfaces"), ReadSurfaces, m_option.isReadSurface());
    // Curves and points are offered on the second tab only; their options keep their values while
    // the first tab is shown.
    if (tab == 1) {
        add(tr("Read curves"), ReadCurves, m_option.isReadCurves());
        add(tr("Read points"), ReadPoints, m_option.isReadPoints());
    }
}

void ImportSettingsPage::mainOptionsChanged(QListWidgetItem* item)
{
    if (!item)
        return;
    // The signal comes for other changes of an item too, such as its text. Storing the current
    // check state again is then without effect.
    const bool checked = item->checkState() == Qt::Checked;
    switch (item->data(kItemIdRole).toInt()) {
    case ReadSolids:
        m_option.setReadSolids(checked);
        break;
    case ReadSurfaces:
        m_option.setReadSurface(checked);
        break;
    case ReadCurves:
        m_option.setReadCurves(checked);
        break;
    case ReadPoints:
        m_option.setReadPoints(checked);
        break;
    // An item without a known id changes no option.
    default:
        break;
    }
}

void ImportSettingsPage::mergeFileSolidsChanged(int state)
{
    m_option.setMergeFileSolids(isChecked(state));
}

void ImportSettingsPage::currentTabChanged(int index)
{
    fillList(index);
}

void ImportSettingsPage::enableAutostitchChanged(int state)
{
    const bool stitch = isChecked(state);
    // The precision is only greyed out, not cleared, so it is still there when stitching is
    // switched on again.
    m_option.setEnableAutostitch(stitch);
    m_ui->autostitchPrecisionLabel->setEnabled(stitch);
    m_ui->autostitchPrecisionSpinBox->setEnabled(stitch);
}

void ImportSettingsPage::autostitchPrecisionChanged(double precision)
{
    m_option.setAutostitchPrecision(precision);
}

void ImportSettingsPage::accepted()
{
    // The result of carryBack is not used: the new values are in the container, and no window is
    // told of them.
    carryBack(m_option, ImportSettings::nameOption());
}
