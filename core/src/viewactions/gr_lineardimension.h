#pragma once

// The linear dimension tool: every two points picked on faces become one linear dimension in
// the document's model, its line one unit off the segment toward the camera's up direction.

#include "viewactions/gr_actionbase.h"

#include "zyn/values2d.h"
#include "zyn/values3d.h"

#include <vector>

class MainWindowInterface;
class QActionGroup;
class QDoubleSpinBox;

namespace Qtitan {
class RibbonPage;
class RibbonToolBarControl;
}

// Where the dimension line of p1-p2 goes, seen along `forward` with `up` upward: one unit off p2,
// across the segment in the screen plane, on the side of `up`; straight up when the segment runs
// along the view or is empty.
MbCartPoint3D dimensionLinePoint(const MbCartPoint3D& p1, const MbCartPoint3D& p2, const MbVector3D& forward,
                                 const MbVector3D& up);

class LinearDimension : public ActionBase
{
    Q_OBJECT
public:
    static constexpr LYR::ActionType kType = static_cast<LYR::ActionType>(0xF0000023);

    LinearDimension(IEditorDocument* editor, MainWindowInterface* host);
    ~LinearDimension() override;

    LYR::ActionType GetTypeAction() override;
    // Only faces, edges and vertices are picked while the tool runs.
    void Start(int state) override;
    // Forgets an unpaired point and gives the selection its settings back.
    void Stop(bool value) override;
    void MouseMoveEvent(LYR::OMouseEvent& event) override;
    void MousePressEvent(LYR::OMouseEvent& event) override;
    void onChangeSelection() override;

    [[nodiscard]] Qtitan::RibbonPage* page() const { return m_page; }
    [[nodiscard]] std::size_t pendingPoints() const { return m_points.size(); }
    [[nodiscard]] QDoubleSpinBox* offsetBox() const { return m_offset; }
    [[nodiscard]] QActionGroup* verticalGroup() const { return m_vertical; }
    [[nodiscard]] QActionGroup* positionGroup() const { return m_position; }

public slots:
    void changeTextVerticalAligne(int);
    void changeTextPositionAlign(int);

private:
    void buildPage();

    MainWindowInterface* m_host;
    Qtitan::RibbonPage* m_page = nullptr;
    Qtitan::RibbonToolBarControl* m_textBar = nullptr;
    QActionGroup* m_vertical = nullptr;
    QActionGroup* m_position = nullptr;
    QDoubleSpinBox* m_offset = nullptr;
    std::vector<MbCartPoint3D> m_points;
    // Where the cursor was at the last press or move over the view.
    MbCartPoint m_cursor;
};
