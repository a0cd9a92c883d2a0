// The "Measure" tool: distances, angles, radii, areas, lengths and point coordinates of the
// faces, edges and vertices the user picks, under a kind filter and in chosen units.
#pragma once

#include "actionmeasurebase.h"

class ActionMeasure : public ActionMeasureBase
{
    Q_OBJECT
public:
    ActionMeasure();
    ~ActionMeasure() override;

    [[nodiscard]] QString processName() const override;
    void onChangeSelection() override;
    void createToolBarActions(QList<QAction*>& actions) override;
    void Start(int state) override;

    // Recomputes the stored measured objects under the current filter and units.
    void updateResults();
    [[nodiscard]] int filterKind() const { return m_filterKind; }

    // Box index to stored value; an index outside a table stores 0.
    static int filterKindOfIndex(int index);
    static int unitOfIndex(int index);

private:
    int m_filterKind = 0;
};
