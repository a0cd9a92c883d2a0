#pragma once

// The section-plane tool: adds, places, caps, reverses, switches and removes the document's
// section planes, from a contextual ribbon page in the main window or from host requests in the
// embeddable control. The planes live in the document's section-plane model.

#include "viewactions/gr_actionbase.h"

#include <QObject>
#include <QString>

#include <cstdint>

class GrCuttingVisualModel;
class GrGraphicsScene;
class MainWindowInterface;
class MbPlacement3D;
class MbSectionPlane;
class QAction;
class QDoubleSpinBox;
class QJsonObject;
class QListWidget;
class QListWidgetItem;

namespace Qtitan {
class RibbonPage;
}

// What the host's requests exchange about a plane.
struct SectionPlaneParameters {
    double offset = 0.0;
    double angle1 = 0.0; // degrees
    double angle2 = 0.0; // degrees
    bool close = false;
    bool reverse = false;
    bool enabled = true;
};

// A plane's parameters: its normal as spherical angles and its signed distance from the origin.
SectionPlaneParameters planeParameters(const MbSectionPlane& plane);
// The placement through offset × normal, the normal given by the two angles.
MbPlacement3D placementFromParameters(double angle1, double angle2, double offset);
// Gives the plane the placement and the three flags of the parameters.
void applyParameters(MbSectionPlane& plane, const SectionPlaneParameters& parameters);

// While the default tool runs: "enable" with a bool "value" switches cutting as a whole and
// repaints the view.
void crossSectionEnableCommand(GrGraphicsScene& scene, const QJsonObject& request);

class CrossSection;

// The ribbon page of the tool; without a host every operation does nothing.
class CrossSectionControls : public QObject
{
public:
    CrossSectionControls(CrossSection* owner, MainWindowInterface* host);

    void buildRibbonPage();
    [[nodiscard]] MbSectionPlane* currentPlane() const;
    void addPlaneItem(const MbSectionPlane* plane, const QString& text, bool checked);
    void fillPlaneList();
    void updateControls();
    void removeCurrentPlane();
    // Takes the page off the ribbon.
    void removeRibbonPage();

    [[nodiscard]] Qtitan::RibbonPage* page() const { return m_page; }
    [[nodiscard]] QListWidget* planeList() const { return m_list; }
    [[nodiscard]] QDoubleSpinBox* angle1Box() const { return m_angle1; }
    [[nodiscard]] QDoubleSpinBox* angle2Box() const { return m_angle2; }
    [[nodiscard]] QDoubleSpinBox* offsetBox() const { return m_offset; }
    [[nodiscard]] QAction* closedAction() const { return m_closed; }
    [[nodiscard]] QAction* reversedAction() const { return m_reversed; }

private:
    CrossSection* m_owner;
    MainWindowInterface* m_host;
    Qtitan::RibbonPage* m_page = nullptr;
    QDoubleSpinBox* m_angle1 = nullptr;
    QDoubleSpinBox* m_angle2 = nullptr;
    QDoubleSpinBox* m_offset = nullptr;
    QAction* m_closed = nullptr;
    QAction* m_reversed = nullptr;
    QListWidget* m_list = nullptr;
};

class CrossSection : public ActionBase
{
    Q_OBJECT

public:
    static constexpr LYR::ActionType kType = static_cast<LYR::ActionType>(0xF0000021);

    // Switches cutting on, remembering whether it was.
    CrossSection(IEditorDocument* editor, MainWindowInterface* host);
    ~CrossSection() override;

    LYR::ActionType GetTypeAction() override;
    void requestCommandJSON(const QJsonObject& request) override;
    // The base's steps first, then cutting as before, the current plane's frame off, the page
    // off, and a repaint.
    void Stop(bool value) override;

    void loadCurrentParameters();
    void applyPosition();

    [[nodiscard]] GrCuttingVisualModel* cuttingModel() const { return m_cuttingModel; }
    [[nodiscard]] CrossSectionControls& controls() { return m_controls; }
    [[nodiscard]] double angle1() const { return m_angle1; }
    [[nodiscard]] double angle2() const { return m_angle2; }
    [[nodiscard]] double offset() const { return m_offset; }

public slots:
    void angle1Changed(double value);
    void angle2Changed(double value);
    void offsetChanged(double value);
    void invertChanged(bool value);
    void closeChanged(bool value);
    void currentChanged(int row);
    void setCurrent(const MbSectionPlane* plane);
    const MbSectionPlane* addSectionPlane();
    void enableChanged(QListWidgetItem* item);
    QString processName() const override;

protected:
    // The answer to a request; the host gets it through the command channel.
    virtual void reply(const QJsonObject& answer);

private:
    void changeFlag(std::uint8_t flag, bool value);
    void handleRequest(const QJsonObject& request);

    CrossSectionControls m_controls;
    GrCuttingVisualModel* m_cuttingModel = nullptr;
    double m_angle1 = 0.0;
    double m_angle2 = 0.0;
    double m_offset = 0.0;
    bool m_cuttingWasOn = false;
};
