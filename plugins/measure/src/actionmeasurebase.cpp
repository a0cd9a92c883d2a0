#include "actionmeasurebase.h"

#include "measuremodel.h"
#include "measurereport.h"
#include "measureworker.h"

#include "corelib/kernel/lyr_color.h"
#include "graphics/lyr_rendercontainer.h"
#include "graphics/lyr_renderobject.h"
#include "render/frontend/lyr_graphicsscene.h"
#include "render/geometry/lyr_dimensiongeometry.h"
#include "render/geometry/lyr_lineardimensiongeometry.h"
#include "services/gr_icons.h"
#include "services/if_core.h"
#include "services/if_infobar.h"
#include "viewdocument/gr_document.h"
#include "vieweditor/gr_ieditordocument.h"
#include "vieweditor/gr_selectmanager.h"
#include "viewscene/gr_graphicsview.h"
#include "viewscene/gr_scene.h"
#include "window/gr_childmanager.h"

#include <zyn/curves.h>
#include <zyn/dimensions.h>
#include <zyn/surfaces.h>

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QJsonObject>
#include <QStatusBar>
#include <QHeaderView>
#include <QStyle>
#include <QTreeView>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>

using namespace Measure;

namespace {

// Linear dimensions need two distinct points.
constexpr double kMinLinearLength = 1e-7;

// The plane through the second point, the first point and the placement's origin. Measured
// objects may place that origin on the line of the two points (opposite faces do): the plane
// then turns about the line towards the world axis farthest from it, so the dimension still
// lies in a plane through both points rather than being dropped as off its plane.
MbPlane dimensionPlane(const MbCartPoint3D& first, const MbCartPoint3D& second, const MbCartPoint3D& origin)
{
    const MbVector3D along = MbVector3D(second, first).GetNormalized();
    const MbVector3D toOrigin(second, origin);
    if ((along | toOrigin).Length() > 1e-9 * std::max(1.0, toOrigin.Length()))
        return MbPlane(second, first, origin);
    const MbVector3D axes[3] = {MbVector3D(1, 0, 0), MbVector3D(0, 1, 0), MbVector3D(0, 0, 1)};
    const MbVector3D* farthest = &axes[0];
    for (const MbVector3D& axis : axes) {
        if (std::fabs(axis * along) < std::fabs(*farthest * along))
            farthest = &axis;
    }
    const MbVector3D side = *farthest - along * (*farthest * along);
    const MbCartPoint3D third(second.x + side.x, second.y + side.y, second.z + side.z);
    return MbPlane(second, first, third);
}

// The dimension is drawn at the size of what it measures: on a small part its lines stay at
// the measured points instead of running longer than the part.
double sizeScale(double measuredLength)
{
    constexpr double kFullSizeLength = 100.0;
    const double scale = measuredLength / kFullSizeLength;
    return std::isfinite(scale) && scale > 1e-6 ? std::min(scale, 1.0) : 1e-6;
}

} // namespace

ActionMeasureBase::ActionMeasureBase() : m_worker(new MeasureWorker(this))
{
    if (IEditorDocument* editor = editorDocument()) {
        if (GrDocument* document = editor->getDocument()) {
            m_infoBar = document->infoBar();
            // Results of a model that is cleared or replaced are of no use.
            connect(document, &GrDocument::clearContents, this, &ActionMeasureBase::documentCleared);
            connect(document, &GrDocument::rebuildAllReps, this, [this](GrObject*) { documentCleared(); });
        }
        m_scene = editor->scene();
        m_busyKey = editor->view();
    }
    connect(m_worker, &MeasureWorker::finished, this, [this](quint64, const MeasureResultList& results) {
        setBusy(false);
        try {
            showResults(results);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "measuring tool: %s\n", e.what());
        } catch (...) {
            std::fprintf(stderr, "measuring tool: results not shown\n");
        }
    });
}

ActionMeasureBase::~ActionMeasureBase()
{
    try {
        delete m_worker; // stops and waits for a running computation first
        m_worker = nullptr;
        setBusy(false);
        removeDrawnDimensions(false);
        m_dimensions.clear();
        m_objects.clear();
        if (!m_viewHandedOver)
            delete m_resultView;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "measuring tool: %s\n", e.what());
    } catch (...) {
    }
}

void ActionMeasureBase::Start(int state)
{
    const bool again = m_started;
    ActionBasePlugins::Start(state);
    m_started = true;
    if (m_infoBar) {
        m_infoBar->clear();
        QList<QAction*> actions;
        createToolBarActions(actions);
        m_infoBar->setToolBarActions(actions);
        // A tool started again after one stacked above it went finds its view deleted by clear.
        if (!m_resultView)
            m_resultView = new QTreeView;
        m_infoBar->setCentralWidget(m_resultView);
        m_viewHandedOver = true;
    }
    showResults(again ? m_shownResults : MeasureResultList());
    if (m_infoBar)
        m_infoBar->setVisible(true);
    emit signalStarted();
}

void ActionMeasureBase::Stop(bool flag)
{
    cancelComputation();
    emit signalStoped();
    if (m_infoBar)
        m_infoBar->setVisible(false);
    removeDrawnDimensions();
    m_dimensions.clear();
    ActionBase::Stop(flag);
}

void ActionMeasureBase::createToolBarActions(QList<QAction*>& actions)
{
    auto* action = new QAction(getIconFromResourceByName(QStringLiteral("toclip"), QSize(16, 16)),
                               QObject::tr("To clipboard"), nullptr);
    connect(action, &QAction::triggered, this, &ActionMeasureBase::toClipBoard);
    m_clipboardAction = action;
    actions.append(action);
}

namespace {

// The names of rows with a value are shown whole and the values beside them; a title without a
// value (a group, an object's name) and a group's lines run across both columns, so that the long
// ones do not push the values out of sight.
void fitColumns(QTreeView& view)
{
    const QAbstractItemModel* model = view.model();
    if (!model)
        return;
    int nameWidth = 0;
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex name = model->index(row, 0);
        const bool valued = !model->index(row, 1).data().toString().isEmpty();
        view.setFirstColumnSpanned(row, QModelIndex(), !valued);
        for (int child = 0; child < model->rowCount(name); ++child)
            view.setFirstColumnSpanned(child, name, true);
        if (valued)
            nameWidth = std::max(nameWidth, view.fontMetrics().horizontalAdvance(name.data().toString()));
    }
    if (nameWidth > 0)
        view.header()->resizeSection(0, nameWidth + view.indentation() + 2 * view.style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 12);
}

} // namespace

void ActionMeasureBase::showResults(const MeasureResultList& results)
{
    m_shownResults = results;
    if (m_clipboardAction)
        m_clipboardAction->setEnabled(!results.isEmpty());
    const MeasureReport report(m_settings.precision, m_settings.lengthUnit, m_settings.angleUnit);
    MeasureModel* model = report.buildModel(results);
    responseCommandJSON(report.buildJson(results));
    if (m_resultView) {
        // The view owns its model; the one it showed before goes once the new one is in.
        QAbstractItemModel* previous = m_resultView->model();
        model->setParent(m_resultView);
        m_resultView->setModel(model);
        fitColumns(*m_resultView);
        if (previous && previous != model && previous->parent() == m_resultView)
            delete previous;
        m_resultModel = model;
    } else {
        delete m_resultModel;
        model->setParent(this);
        m_resultModel = model;
    }
    removeDrawnDimensions();
    m_dimensions.clear();
    drawDimensions(results);
}

void ActionMeasureBase::drawDimensions(const MeasureResultList& results)
{
    std::shared_ptr<LYR::RenderContainer> container;
    if (m_scene) {
        if (LYR::GraphicsScene* graphics = m_scene->GetGraphicsScene())
            container = graphics->GetTempObjsContainer();
    }
    const LYR::Color red(255, 0, 0, 255);
    for (const MeasureResult& result : results) {
        for (const std::shared_ptr<MbDimension>& dimension : result.dimensions) {
            if (!dimension)
                continue;
            const MbCartPoint3D& first = dimension->GetFirstPoint();
            const MbCartPoint3D& second = dimension->GetSecondPoint();
            std::shared_ptr<LYR::DimensionGeometry> geometry;
            switch (dimension->IsA()) {
            case st_LinearDimension: {
                if (first.DistanceToPoint(second) <= kMinLinearLength)
                    continue;
                auto linear = std::make_shared<LYR::LinearDimensionGeometry>();
                linear->SetSizeScale(sizeScale(first.DistanceToPoint(second)));
                linear->SetMeasuredGeometry(first, second,
                                            dimensionPlane(first, second, dimension->GetPlacement().GetOrigin()));
                geometry = linear;
                break;
            }
            case st_AngularDimension: {
                auto angle = std::make_shared<LYR::AngleDimensionGeometry>();
                const MbCartPoint3D& vertex = dimension->GetPlacement().GetOrigin();
                angle->SetSizeScale(sizeScale(std::min(vertex.DistanceToPoint(first), vertex.DistanceToPoint(second))));
                angle->SetMeasuredGeometry(dimension->GetPlacement().GetOrigin(), first, second);
                geometry = angle;
                break;
            }
            case st_RadialDimension: {
                const double radius = first.DistanceToPoint(second);
                auto diameter = std::make_shared<LYR::DiameterDimensionGeometry>();
                diameter->SetSizeScale(sizeScale(2.0 * radius));
                diameter->SetMeasuredGeometry(MbArc3D(dimension->GetPlacement(), radius, radius, 0.0));
                geometry = diameter;
                break;
            }
            default:
                continue;
            }
            if (red.IsValid()) {
                geometry->SetColorLabel(red);
                geometry->SetWireframeColor(red);
            }
            if (container) {
                LYR::RenderObject object(geometry.get());
                if (container->AddObject(object, 0))
                    m_drawnKeys.push_back(object.GetUniqueKey());
            }
            m_dimensions.push_back(geometry);
        }
    }
    m_container = container;
    if (m_scene)
        m_scene->UpdateWindow(false);
}

// The container keeps copies of the render objects, which point at the geometries: they leave
// the container before the geometries go.
void ActionMeasureBase::removeDrawnDimensions(bool repaint)
{
    if (const std::shared_ptr<LYR::RenderContainer> container = m_container.lock()) {
        for (const LYR::NodeKey& key : m_drawnKeys)
            container->RemoveViewObject(key);
        if (repaint && m_scene && !m_drawnKeys.empty())
            m_scene->UpdateWindow(false);
    }
    m_drawnKeys.clear();
}

bool ActionMeasureBase::isComputing() const
{
    return m_worker && m_worker->isBusy();
}

MeasureModel* ActionMeasureBase::resultModel() const
{
    return m_resultModel;
}

QTreeView* ActionMeasureBase::resultView() const
{
    return m_resultView;
}

void ActionMeasureBase::toClipBoard()
{
    try {
        if (QClipboard* clipboard = QGuiApplication::clipboard())
            clipboard->setText(MeasureReport::clipboardText(m_resultModel), QClipboard::Clipboard);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "measuring tool: %s\n", e.what());
    }
}

void ActionMeasureBase::setMeasuredObjects(MeasureObjectList objects)
{
    m_objects = std::move(objects);
}

void ActionMeasureBase::computeResults(int filter)
{
    if (!m_worker)
        return;
    if (m_objects.isEmpty()) {
        cancelComputation();
        showResults({});
        return;
    }
    const MeasureObjectList objects = m_objects;
    const double accuracy = m_settings.accuracy;
    m_worker->submit([objects, filter, accuracy](const std::atomic<bool>& stop) {
        return Measure::computeResults(objects, filter, &accuracy, &stop);
    });
    setBusy(true);
}

void ActionMeasureBase::cancelComputation()
{
    if (m_worker)
        m_worker->cancel();
    setBusy(false);
}

void ActionMeasureBase::documentCleared()
{
    cancelComputation();
    m_objects.clear();
}

// The document's window counts as busy while the tool computes, and the status bar says what
// runs; no widget of its own is added.
void ActionMeasureBase::setBusy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    // The key is only compared, so it is released even when the view has gone.
    if (m_busyKey)
        ChildManager::instance()->busyManager()->setWindowBusy(m_busyKey, busy);
    if (QStatusBar* bar = IfCore::statusBar()) {
        if (busy)
            bar->showMessage(processName() == QLatin1String("ZynVIewer.ComponentCharacter")
                                 ? QObject::tr("Component Summary")
                                 : QObject::tr("Measure"));
        else
            bar->clearMessage();
    }
}
