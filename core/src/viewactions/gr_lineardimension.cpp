/*
 * Turns each pair of points picked in the view into a linear dimension in the document, with a
 * ribbon page of its own. Mouse events record the cursor before the base class gets them, so a
 * selection change raised from there looks up the 3D point under the position of that same event.
 * The first point waits in m_points; the second empties the list and supplies, with the camera's
 * directions at that moment, the place of the dimension line. The page is built once, in the
 * constructor, and Stop takes it down with the waiting point.
 */
#include "viewactions/gr_lineardimension.h"

#include "services/gr_actionfactory.h"
#include "services/gr_icons.h"
#include "services/gr_mainwindowinterface.h"
#include "viewactions/gr_actionenabler.h"
#include "vieweditor/gr_editordocument.h"
#include "vieweditor/gr_ieditordocument.h"
#include "vieweditor/gr_selectmanager.h"
#include "viewscene/gr_scene.h"

#include "graphics/lyr_camera.h"
#include "graphics/lyr_viewport.h"
#include "viewer/lyr_viewevent.h"

#include "zyn/assembly.h"
#include "zyn/dimensions.h"

#include <qtitan/ribbongallery.h>
#include <qtitan/ribbongroup.h>
#include <qtitan/ribbonpage.h>

#include <QAction>
#include <QActionGroup>
#include <QDoubleSpinBox>

#include <cmath>

// Example: p1 (0,0,0), p2 (10,0,0), forward (0,1,0) and up (0,0,1) give the normal (0,0,1) and the
// result (10,0,1). With the points swapped the normal comes out as (0,0,-1), is turned round, and
// the result is (0,0,1).
MbCartPoint3D dimensionLinePoint(const MbCartPoint3D& p1, const MbCartPoint3D& p2, const MbVector3D& forward,
                                 const MbVector3D& up)
{
    // The vector product is perpendicular to both the segment and the view direction, so it lies
    // in the screen plane.
    MbVector3D n = MbVector3D(p1, p2) | forward;
    if (!n.Normalize()) {
        // A segment along the view (or no segment) has no side in the screen plane.
        n = up;
        // A zero up vector cannot be normalized either, so the world Z axis is the last resort and
        // n always has unit length.
        if (!n.Normalize())
            n = MbVector3D(0.0, 0.0, 1.0);
    } else if (n * up < 0.0) {
        // A segment parallel to up gives a scalar product of 0 and is not flipped, so its side
        // depends on the order of the picks.
        n = -n;
    }
    return p2 + n;
}

LinearDimension::LinearDimension(IEditorDocument* editor, MainWindowInterface* host)
    : ActionBase(static_cast<int>(kType), L"LinearDimension", editor), m_host(host)
{
    buildPage();
}

LinearDimension::~LinearDimension() = default;

LYR::ActionType LinearDimension::GetTypeAction()
{
    return kType;
}

void LinearDimension::Start(int state)
{
    ActionBase::Start(state);
    IEditorDocument* editor = editorDocument();
    if (SelectManager* selection = editor ? editor->selectManager() : nullptr)
        selection->settings().filter().mode = SelectFilter::PrimitivesOnly;
}

void LinearDimension::Stop(bool value)
{
    m_points.clear();
    ActionBase::Stop(value);
    // The text bar is the parent of both action groups, so they go with it and their pointers must
    // be cleared next. Exchanging the pointers for null lets Stop run twice without deleting the
    // bar or removing the page again.
    delete std::exchange(m_textBar, nullptr);
    m_vertical = m_position = nullptr;
    m_offset = nullptr;
    if (m_host && m_page)
        m_host->removePage(std::exchange(m_page, nullptr));
}

void LinearDimension::MouseMoveEvent(LYR::OMouseEvent& event)
{
    m_cursor = MbCartPoint(event.GetScreenPos().x, event.GetScreenPos().y);
    ActionBase::MouseMoveEvent(event);
}

void LinearDimension::MousePressEvent(LYR::OMouseEvent& event)
{
    m_cursor = MbCartPoint(event.GetScreenPos().x, event.GetScreenPos().y);
    ActionBase::MousePressEvent(event);
}

void LinearDimension::onChangeSelection()
{
    IEditorDocument* editor = editorDocument();
    SelectManager* selection = editor ? editor->selectManager() : nullptr;
    if (!selection)
        return;
    MbCartPoint3D point;
    // A pick that hits no object adds nothing, and a first point already waiting stays.
    if (!selection->findPointOnObject(m_cursor, point))
        return;
    m_points.push_back(point);
    if (m_points.size() != 2)
        return;
    const MbCartPoint3D p1 = m_points[0];
    const MbCartPoint3D p2 = m_points[1];
    // The pair is used up before the camera is checked, so a failure below cannot leave two points
    // behind and break the size test for the next pick.
    m_points.clear();

    GrGraphicsScene* scene = editor->scene();
    LYR::Viewport* viewport = scene ? scene->GetViewPort() : nullptr;
    LYR::Camera* camera = viewport ? viewport->GetCamera() : nullptr;
    AddManager* additions = editor->addManager();
    if (!camera || !additions)
        return;
    const MbCartPoint3D p3 = dimensionLinePoint(p1, p2, camera->GetForward(), camera->GetUpVector());
    auto* dimension = new MbLinearDimension(p1, p2, p3);
    additions->addItem(new MbSpaceInstance(*dimension), nullptr);
}

void LinearDimension::changeTextVerticalAligne(int) {}

void LinearDimension::changeTextPositionAlign(int) {}

void LinearDimension::buildPage()
{
    if (!m_host)
        return;
    m_page = m_host->addPage(tr("Linear Dimension"), true);
    if (!m_page)
        return;
    m_page->setContextTitle(tr("Dimension"));
    m_page->setContextColor(Qtitan::RibbonPage::ContextColorGreen);

    Qtitan::RibbonGroup* file = m_page->addGroup(tr("File"));
    if (ActionEnabler* enabler = GetActionEnabler()) {
        // With no entry under this key the lookup gives null and the group stays without the
        // button.
        if (UIAction* select = enabler->actionsAll().value(1, nullptr))
            file->addAction(select, Qt::ToolButtonTextUnderIcon);
    }

    Qtitan::RibbonGroup* text = m_page->addGroup(tr("Text position"));
    m_textBar = new Qtitan::RibbonToolBarControl();
    auto addToGroup = [this](QActionGroup* group, ImagesId icon, const QString& name, int index) {
        auto* action = new QAction(icons(icon), name, group);
        action->setCheckable(true);
        // The index travels in the action's data, where the triggered handlers below read it back.
        action->setData(index);
        m_textBar->addAction(action);
        return action;
    };
    m_vertical = new QActionGroup(m_textBar);
    m_vertical->setExclusive(true);
    addToGroup(m_vertical, IMG_DIM_TOPALIGN, tr("Above"), 0);
    addToGroup(m_vertical, IMG_DIM_CENTERALIGN, tr("Center"), 1)->setChecked(true);
    addToGroup(m_vertical, IMG_DIM_BOTTOMALIGN, tr("Under"), 2);
    m_textBar->addSeparator();
    m_position = new QActionGroup(m_textBar);
    m_position->setExclusive(true);
    addToGroup(m_position, IMG_DIM_LEFTPOS, tr("Left"), 0);
    addToGroup(m_position, IMG_DIM_CENTERPOS, tr("Center"), 1)->setChecked(true);
    addToGroup(m_position, IMG_DIM_RIGHTPOS, tr("Right"), 2);
    connect(m_vertical, &QActionGroup::triggered, this,
            [this](QAction* action) { changeTextVerticalAligne(action->data().toInt()); });
    connect(m_position, &QActionGroup::triggered, this,
            [this](QAction* action) { changeTextPositionAlign(action->data().toInt()); });
    text->addWidget(m_textBar);

    Qtitan::RibbonGroup* line = m_page->addGroup(tr("Dimension line position"));
    m_offset = new QDoubleSpinBox();
    line->addWidget(QIcon(), tr("Offset"), m_offset);
}
