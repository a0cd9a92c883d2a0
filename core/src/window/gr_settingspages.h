#pragma once

// The settings dialog's pages. Each edits a private copy of its option group, carried into the
// process-wide container only by `accepted`, which the dialog invokes by name when the user
// confirms. A form's object name is also the translation context of its texts.

#include "services/gr_options.h"

#include <QColor>
#include <QWidget>

#include <memory>

class GrDocument;
class GrGraphicsScene;
class IEditorDocument;
class QListWidgetItem;
class ViewWidget;

namespace LYR {
class GeomCircleObject;
class SceneContent;
}

namespace Ui {
class GeneralCustomizePage;
class EnvironmentCustomizePage;
class DocumentCustomizePage;
class PerformanceCustomizePage;
class OpenGLCustomizePage;
class ImportCustomizePage;
}

// The warning that a setting takes effect at the next start.
void showRestartNotice();

class GeneralPage : public QWidget
{
    Q_OBJECT
public:
    explicit GeneralPage(QWidget* parent = nullptr);
    ~GeneralPage() override;

public Q_SLOTS:
    void accepted();

private:
    std::unique_ptr<Ui::GeneralCustomizePage> m_ui;
    QString m_code;
};

class EnvironmentPage : public QWidget
{
    Q_OBJECT
public:
    explicit EnvironmentPage(QWidget* parent = nullptr);
    ~EnvironmentPage() override;

protected Q_SLOTS:
    void accepted();
    void useGradientChanged(int state);
    void topColorChanged();
    void buttomColorChanged();
    void resetColorButton();

private:
    void applyPreviewBackground();

    std::unique_ptr<Ui::EnvironmentCustomizePage> m_ui;
    EnvironmentOption m_option;
    ViewWidget* m_preview = nullptr;
    QString m_colorText;
    QString m_topButtonText;
};

// The document's mesh quality, kept in its model rather than in the options.
class DocumentPage : public QWidget
{
    Q_OBJECT
public:
    explicit DocumentPage(IEditorDocument* editor, QWidget* parent = nullptr);
    ~DocumentPage() override;

    // Slider position 0..100 and factor, both ways.
    [[nodiscard]] static double factorFromPosition(int position);
    [[nodiscard]] static int positionFromFactor(double factor);

protected:
    void showEvent(QShowEvent* event) override;

protected Q_SLOTS:
    void accepted();
    void deviationChanged(int position);
    void deviationSpinChanged(double value);

private:
    // Half the model box's diagonal; 100 for an empty box.
    [[nodiscard]] double baseLength() const;
    [[nodiscard]] bool hasKernelModel() const;
    void setSliderFromFactor();
    void showDeviation(double factor);

    std::unique_ptr<Ui::DocumentCustomizePage> m_ui;
    GrDocument* m_document = nullptr;
    GrGraphicsScene* m_scene = nullptr;
    double m_factor = 0.0002;
    ViewWidget* m_preview = nullptr;
    LYR::GeomCircleObject* m_circle = nullptr;
};

class PerformancePage : public QWidget
{
    Q_OBJECT
public:
    // The scene content is only kept.
    explicit PerformancePage(LYR::SceneContent* content, QWidget* parent = nullptr);
    ~PerformancePage() override;

protected Q_SLOTS:
    void accepted();
    void hideEdgesChanged(int state);
    void antialiasingChanged(int state);
    void frustumCullingChanged(int state);
    void pixelCullingChanged(bool on);
    void sizePixelCullingChanged(int pixels);

private:
    std::unique_ptr<Ui::PerformanceCustomizePage> m_ui;
    PerformanceOption m_option;
    LYR::SceneContent* m_content = nullptr;
};

class OpenGLPage : public QWidget
{
    Q_OBJECT
public:
    explicit OpenGLPage(QWidget* parent = nullptr);
    ~OpenGLPage() override;

protected Q_SLOTS:
    void accepted();
    void syncingChanged(int state);
    void useVBOChanged(int state);
    void useShaderChanged(int state);

private:
    std::unique_ptr<Ui::OpenGLCustomizePage> m_ui;
    OpenGlOption m_option;
};

class ImportSettingsPage : public QWidget
{
    Q_OBJECT
public:
    explicit ImportSettingsPage(QWidget* parent = nullptr);
    ~ImportSettingsPage() override;

protected Q_SLOTS:
    void mainOptionsChanged(QListWidgetItem* item);
    void mergeFileSolidsChanged(int state);
    void currentTabChanged(int index);
    void enableAutostitchChanged(int state);
    void autostitchPrecisionChanged(double precision);
    void accepted();

private:
    void fillList(int tab);

    std::unique_ptr<Ui::ImportCustomizePage> m_ui;
    ImportSettings m_option;
};
