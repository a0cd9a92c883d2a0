// What the two measuring tools share: the result table in the document's information panel,
// the red dimensions over the scene, the JSON reply to an embedding host and the computation of
// results on a worker thread, so that a large selection never freezes the window.
#pragma once

#include "measurelist.h"

#include <QList>
#include <QPointer>

#include "corelib/nodes/lyr_nodekey.h"
#include "viewactions/gr_actionbase.h"

#include <memory>
#include <vector>

class GrGraphicsScene;
class IfInfoBar;
class QAction;
class QTreeView;

namespace LYR {
class DimensionGeometry;
class RenderContainer;
} // namespace LYR

namespace Measure {
class MeasureModel;
class MeasureWorker;
} // namespace Measure

// The tool's computation and report settings; the worker gets a copy.
struct MeasureSettings
{
    double accuracy = 0.35;
    int precision = 5;
    int lengthUnit = 0; // 0 millimetres, 1 metres
    int angleUnit = 0;  // 0 degrees, 1 radians
};

class ActionMeasureBase : public ActionBasePlugins
{
    Q_OBJECT
public:
    ActionMeasureBase();
    ~ActionMeasureBase() override;

    void Start(int state) override;
    void Stop(bool flag) override;

    // Appends the tool's tool-bar actions: the base gives "To clipboard".
    virtual void createToolBarActions(QList<QAction*>& actions);
    // One set of results: table, JSON reply and dimensions.
    void showResults(const Measure::MeasureResultList& results);
    void drawDimensions(const Measure::MeasureResultList& results);

    // While a computation runs whose result is still wanted.
    [[nodiscard]] bool isComputing() const;
    [[nodiscard]] Measure::MeasureModel* resultModel() const;
    [[nodiscard]] QTreeView* resultView() const;
    [[nodiscard]] const MeasureSettings& settings() const { return m_settings; }

signals:
    void signalStarted();
    void signalStoped();

private slots:
    void toClipBoard();

protected:
    // Computes the results of the measured objects under the filter on the worker and shows them
    // when no newer request, box change or stop came since.
    void computeResults(int filter);
    // Ends a running computation without showing its result.
    void cancelComputation();
    void setMeasuredObjects(Measure::MeasureObjectList objects);

    QPointer<IfInfoBar> m_infoBar; // the document's; it may go first when the view closes
    QPointer<QTreeView> m_resultView; // owned by the information panel once shown
    QPointer<QAction> m_clipboardAction;
    QPointer<Measure::MeasureModel> m_resultModel; // owned by the result view
    Measure::MeasureObjectList m_objects;
    MeasureSettings m_settings;
    std::vector<std::shared_ptr<LYR::DimensionGeometry>> m_dimensions;

private:
    void setBusy(bool busy);
    // Takes the drawn dimensions out of the scene; a repaint is asked for unless the tool goes.
    void removeDrawnDimensions(bool repaint = true);
    void documentCleared();

    Measure::MeasureWorker* m_worker;
    Measure::MeasureResultList m_shownResults;
    QPointer<GrGraphicsScene> m_scene;
    std::weak_ptr<LYR::RenderContainer> m_container;
    std::vector<LYR::NodeKey> m_drawnKeys;
    const QObject* m_busyKey = nullptr;
    bool m_started = false;
    bool m_viewHandedOver = false; // the information panel owns the result view
    bool m_busy = false;
};
