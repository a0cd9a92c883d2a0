/*
 * Edits the document's section planes from two sides, a ribbon page and JSON requests, both ending
 * in the same cutting model. The page's list items hold plane pointers, and the selected one
 * supplies the offset and angles that CrossSection keeps and the boxes display. A change is made
 * on a copy of the plane, which is then handed to the model's modify, and the scene is redrawn.
 * The constructor switches cutting on and Stop restores the earlier setting, so the two belong
 * together.
 */
#include "viewactions/gr_crosssection.h"

#include "services/gr_actionfactory.h"
#include "services/gr_icons.h"
#include "services/gr_mainwindowinterface.h"
#include "services/vlog.h"
#include "viewactions/gr_actionenabler.h"
#include "viewdocument/gr_cuttingvisualmodel.h"
#include "viewdocument/gr_document.h"
#include "viewdocument/mb_sectionplane.h"
#include "vieweditor/gr_ieditordocument.h"
#include "viewscene/gr_scene.h"

#include "graphics/lyr_cuttingtool.h"

#include "zyn/box.h"
#include "zyn/constants.h"
#include "zyn/matrix.h"
#include "zyn/placement.h"

#include <qtitan/ribbongroup.h>
#include <qtitan/ribbonpage.h>

#include <QAction>
#include <QDoubleSpinBox>
#include <QJsonArray>
#include <QJsonObject>
#include <QListWidget>
#include <QSignalBlocker>

#include <algorithm>
#include <cmath>
#include <exception>

// Lets a QVariant hold the plane pointer that each list item carries.
Q_DECLARE_METATYPE(const MbSectionPlane*)

namespace {

// Degrees in a radian, and below it the inverse; planes work in radians while the boxes and the
// JSON channel use degrees.
constexpr double kToDegrees = 57.29577951308232;
constexpr double kToRadians = 0.017453292519943295;
constexpr double kOriginTolerance = 1.2566370614359173e-6;
// Limits the offset both in the ribbon box and in requests from the host, in either direction.
constexpr double kOffsetRange = 6000.0;

// Registers the pointer type on the first call and returns the same id afterwards, so that
// comparing a variant's type with it is reliable.
int planeMetaType()
{
    static const int type = qRegisterMetaType<const MbSectionPlane*>("const MbSectionPlane*");
    return type;
}

// On the channel an id travels as its low 32 bits; a received one is widened with its sign.
qint64 idToJson(std::uint64_t id)
{
    // An id of 7 travels as 7, and one whose low 32 bits are 0xFFFFFFFE travels as -2.
    return static_cast<qint32>(static_cast<quint32>(id & 0xFFFFFFFFu));
}

std::uint64_t idFromJson(const QJsonObject& request)
{
    // A missing or non-integer id reads as -1, which widens to a value with all 64 bits set.
    const qint32 low = request.value(QStringLiteral("plane id")).toInt(-1);
    return static_cast<std::uint64_t>(static_cast<std::int64_t>(low));
}

// Runs a slot's body and logs whatever it throws, since an exception must not pass through Qt's
// signal emission. The steps after the throw are skipped, so a redraw that has to happen
// regardless belongs outside the body.
template <class Body>
void guardedSlot(const char* where, Body body)
{
    try {
        body();
    } catch (const std::exception& e) {
        VLOG_HERE().level4(QStringLiteral("%1: %2").arg(QLatin1String(where), QString::fromUtf8(e.what())));
    } catch (...) {
        VLOG_HERE().level4(QStringLiteral("%1: unknown exception").arg(QLatin1String(where)));
    }
}

} // namespace

// Reads a plane as two angles of its normal and a signed distance from the world origin;
// placementFromParameters is the inverse. Position within the plane is not kept, since sliding a
// plane along itself does not change the cut.
SectionPlaneParameters planeParameters(const MbSectionPlane& plane)
{
    SectionPlaneParameters parameters;
    const MbPlacement3D& placement = plane.placement();
    MbVector3D normal(0.0, 0.0, 1.0);
    normal.Transform(placement.GetMatrixFrom());
    const MbCartPoint3D origin(0.0, 0.0, 0.0);
    parameters.offset = placement.DistanceToPoint(origin);
    // The distance carries no side, so the sign is set here: negative when the origin lies on the
    // side the normal points to. The plane y = -30 with its normal along +Y gives -30, and moving
    // back by -30 along that normal restores it.
    if (placement.PointRelative(origin, kOriginTolerance) == 1)
        parameters.offset = -parameters.offset;
    // Afterwards x holds the length and y and z the two angles in radians.
    CartesianToSpherical(normal);
    parameters.angle1 = normal.y * kToDegrees;
    parameters.angle2 = normal.z * kToDegrees;
    parameters.close = plane.isClosed();
    parameters.reverse = plane.isReversed();
    parameters.enabled = plane.isEnabled();
    return parameters;
}

MbPlacement3D placementFromParameters(double angle1, double angle2, double offset)
{
    // A length of 1 makes a unit direction: angles 90 and 45 go in as about 1.5708 and 0.7854. The
    // plane is set at the world origin first and then shifted along its own normal, so a negative
    // offset moves it backwards.
    MbVector3D direction(1.0, angle1 * kToRadians, angle2 * kToRadians);
    SphericalToCartesian(direction);
    MbPlacement3D placement(MbCartPoint3D(0.0, 0.0, 0.0), direction, false);
    placement.Move(placement.GetAxisZ() * offset);
    return placement;
}

void applyParameters(MbSectionPlane& plane, const SectionPlaneParameters& parameters)
{
    plane.setPlacement(placementFromParameters(parameters.angle1, parameters.angle2, parameters.offset));
    plane.setClosed(parameters.close);
    plane.setReversed(parameters.reverse);
    plane.setEnabled(parameters.enabled);
}

// Works directly on the scene's cutting tool, so it needs no running section tool. Requests with
// another action are ignored.
void crossSectionEnableCommand(GrGraphicsScene& scene, const QJsonObject& request)
{
    if (request.value(QStringLiteral("action")).toString() != QLatin1String("enable"))
        return;
    const QJsonValue value = request.value(QStringLiteral("value"));
    if (!value.isBool()) {
        // Read as false, a mistyped or missing value would turn cutting off unasked.
        VLOG_HERE().level3(QStringLiteral("enable: \"value\" is not a boolean; cutting left as it is"));
        return;
    }
    scene.getCuttingTool().Enable(value.toBool());
    scene.update();
}

// ---- CrossSectionControls ------------------------------------------------------------------

CrossSectionControls::CrossSectionControls(CrossSection* owner, MainWindowInterface* host)
    : m_owner(owner), m_host(host)
{
}

// Without a host or a page all control pointers stay null, and the other methods treat a null
// m_list as "no page". The actions are children of the page and end with it.
void CrossSectionControls::buildRibbonPage()
{
    if (!m_host)
        return;
    m_page = m_host->addPage(CrossSection::tr("Section planes"), true);
    if (!m_page)
        return;
    m_page->setContextTitle(QStringLiteral("Editor"));
    m_page->setContextColor(Qtitan::RibbonPage::ContextColorCyan);

    Qtitan::RibbonGroup* navigation = m_page->addGroup(QStringLiteral("&Navigation"));
    if (ActionEnabler* enabler = m_owner->GetActionEnabler()) {
        const auto all = enabler->actionsAll();
        if (UIAction* select = all.value(1, nullptr))
            navigation->addAction(select, Qt::ToolButtonTextUnderIcon);
    }

    Qtitan::RibbonGroup* planes = m_page->addGroup(QStringLiteral("Section planes"));
    auto* add = new QAction(icons(IMG_SECTIONPLANE_ADD), CrossSection::tr("Add"), m_page);
    add->setObjectName(QStringLiteral("sectionplane_add"));
    add->setToolTip(CrossSection::tr("Add the section plane"));
    QObject::connect(add, &QAction::triggered, m_owner, [this] { m_owner->addSectionPlane(); });
    planes->addAction(add, Qt::ToolButtonTextUnderIcon);
    auto* remove = new QAction(icons(IMG_SECTIONPLANE_REMOVE), CrossSection::tr("Remove"), m_page);
    remove->setObjectName(QStringLiteral("sectionplane_remove"));
    remove->setToolTip(CrossSection::tr("Remove the section plane"));
    QObject::connect(remove, &QAction::triggered, m_owner,
                     [this] { guardedSlot("removeCurrentPlane", [this] { removeCurrentPlane(); }); });
    planes->addAction(remove, Qt::ToolButtonTextUnderIcon);
    m_list = new QListWidget();
    m_list->setFixedWidth(150);
    planes->addWidget(m_list);
    // Both list signals also fire for changes made by code, which is why fillPlaneList blocks
    // them.
    QObject::connect(m_list, &QListWidget::currentRowChanged, m_owner, &CrossSection::currentChanged);
    QObject::connect(m_list, &QListWidget::itemChanged, m_owner, &CrossSection::enableChanged);

    Qtitan::RibbonGroup* position = m_page->addGroup(QStringLiteral("Position"));
    // The range and the start value are set before the signals are connected below, so building
    // the page moves no plane.
    auto makeBox = [](double minimum, double maximum) {
        auto* box = new QDoubleSpinBox();
        box->setRange(minimum, maximum);
        box->setMinimumWidth(90);
        box->setMaximumWidth(90);
        box->setValue(0.0);
        return box;
    };
    // Angle 1 is the azimuth, which reaches 360 before it wraps.
    m_angle1 = makeBox(0.0, 360.0);
    m_angle2 = makeBox(0.0, 359.0);
    m_offset = makeBox(-kOffsetRange, kOffsetRange);
    position->addWidget(QIcon(), CrossSection::tr("Angle") + QStringLiteral(" 1:"), m_angle1);
    position->addWidget(QIcon(), CrossSection::tr("Angle") + QStringLiteral(" 2:"), m_angle2);
    position->addWidget(QIcon(), CrossSection::tr("Offset") + QStringLiteral(":"), m_offset);
    QObject::connect(m_angle1, qOverload<double>(&QDoubleSpinBox::valueChanged), m_owner,
                     &CrossSection::angle1Changed);
    QObject::connect(m_angle2, qOverload<double>(&QDoubleSpinBox::valueChanged), m_owner,
                     &CrossSection::angle2Changed);
    QObject::connect(m_offset, qOverload<double>(&QDoubleSpinBox::valueChanged), m_owner,
                     &CrossSection::offsetChanged);

    Qtitan::RibbonGroup* options = m_page->addGroup(CrossSection::tr("Options"));
    m_closed = new QAction(icons(IMG_SECTIONPLANE_CLOSED), CrossSection::tr("Closed"), m_page);
    m_closed->setObjectName(QStringLiteral("sectionplane_closed"));
    m_closed->setToolTip(CrossSection::tr("Fill the holes"));
    m_closed->setCheckable(true);
    // The toggled signal follows setChecked as well as clicks, so updateControls has to block it
    // while it displays a plane.
    QObject::connect(m_closed, &QAction::toggled, m_owner, &CrossSection::closeChanged);
    options->addAction(m_closed, Qt::ToolButtonTextUnderIcon);
    m_reversed = new QAction(icons(IMG_SECTIONPLANE_REVERSE), CrossSection::tr("Reversed"), m_page);
    m_reversed->setObjectName(QStringLiteral("sectionplane_reverse"));
    m_reversed->setToolTip(CrossSection::tr("Reverse the direction of the section plane"));
    m_reversed->setCheckable(true);
    QObject::connect(m_reversed, &QAction::toggled, m_owner, &CrossSection::invertChanged);
    options->addAction(m_reversed, Qt::ToolButtonTextUnderIcon);
}

// Gives the selected item's plane, or null without a page, a selection, a plane pointer of the
// right type or a model that still holds the plane. The item stores a const pointer; the cast lets
// callers pass it to the model's remove and modify.
MbSectionPlane* CrossSectionControls::currentPlane() const
{
    if (!m_list)
        return nullptr;
    const QListWidgetItem* item = m_list->currentItem();
    if (!item)
        return nullptr;
    const QVariant data = item->data(Qt::UserRole);
    if (data.userType() != planeMetaType())
        return nullptr;
    auto* plane = const_cast<MbSectionPlane*>(data.value<const MbSectionPlane*>());
    // An item may outlive its plane: only a plane the model still holds is used.
    GrCuttingVisualModel* model = m_owner->cuttingModel();
    return model && model->contains(plane) ? plane : nullptr;
}

void CrossSectionControls::addPlaneItem(const MbSectionPlane* plane, const QString& text, bool checked)
{
    if (!m_list || !plane)
        return;
    auto* item = new QListWidgetItem(text);
    // The variant copies a value of the registered type, and that value is the pointer itself,
    // hence the address of the pointer. No plane is copied.
    item->setData(Qt::UserRole, QVariant(planeMetaType(), &plane));
    item->setFlags(item->flags() | Qt::ItemIsEditable | Qt::ItemIsUserCheckable);
    item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    m_list->addItem(item);
}

// Rebuilds the list from the model and selects the last row. Run it after planes are added or
// removed through the tool, so that the items match the model again.
void CrossSectionControls::fillPlaneList()
{
    if (!m_list)
        return;
    {
        // Filling is no user's edit: no check or row change reaches the tool on the way.
        const QSignalBlocker blocker(m_list);
        m_list->clear();
        if (GrCuttingVisualModel* model = m_owner->cuttingModel())
            for (const MbSectionPlane* plane : model->planes())
                addPlaneItem(plane, CrossSection::tr("Section plane"), plane->isEnabled());
    }
    // Outside the blocker on purpose: choosing a row must reach currentChanged, which marks the
    // plane and loads its numbers. An empty list has no row change to report, so the slot is
    // called by hand to clear the controls.
    if (m_list->count() > 0)
        m_list->setCurrentRow(m_list->count() - 1);
    else
        m_owner->currentChanged(-1);
}

// Shows the owner's stored offset and angles, so loadCurrentParameters sets those first. The flags
// are read from the plane itself, and without a plane every control is disabled.
void CrossSectionControls::updateControls()
{
    if (!m_list)
        return;
    const MbSectionPlane* plane = currentPlane();
    {
        // Showing a plane must not move it: the boxes round and clamp what they are given.
        const QSignalBlocker offsetBlocker(m_offset);
        const QSignalBlocker angle1Blocker(m_angle1);
        const QSignalBlocker angle2Blocker(m_angle2);
        const QSignalBlocker closedBlocker(m_closed);
        const QSignalBlocker reversedBlocker(m_reversed);
        // The box grows for a plane beyond its usual range: an offset of 7250.4 gives limits of
        // -7251 and 7251, while 100 goes back to 6000. With fixed limits the box would show a
        // clamped number.
        const double reach = std::max(kOffsetRange, std::ceil(std::fabs(m_owner->offset())));
        m_offset->setRange(-reach, reach);
        m_offset->setValue(m_owner->offset());
        m_angle1->setValue(m_owner->angle1());
        m_angle2->setValue(m_owner->angle2());
        m_closed->setChecked(plane && plane->isClosed());
        m_reversed->setChecked(plane && plane->isReversed());
    }
    const bool enabled = plane != nullptr;
    m_offset->setEnabled(enabled);
    m_angle1->setEnabled(enabled);
    m_angle2->setEnabled(enabled);
    m_closed->setEnabled(enabled);
    m_reversed->setEnabled(enabled);
}

void CrossSectionControls::removeCurrentPlane()
{
    if (!m_list)
        return;
    MbSectionPlane* plane = currentPlane();
    if (!plane)
        return;
    // From here on the pointer is no longer used; fillPlaneList reads the remaining planes and
    // selects the last of them.
    if (GrCuttingVisualModel* model = m_owner->cuttingModel())
        model->remove(plane);
    // Refilled whatever was selected, so that no item is left over for the removed plane.
    fillPlaneList();
    m_owner->updateScene();
}

void CrossSectionControls::removeRibbonPage()
{
    if (!m_host || !m_page)
        return;
    // The pointers are cleared before the host removes the page, so a signal sent while the
    // widgets go finds no list and ends early. A second call returns at once.
    Qtitan::RibbonPage* page = m_page;
    m_page = nullptr;
    m_list = nullptr;
    m_angle1 = m_angle2 = m_offset = nullptr;
    m_closed = m_reversed = nullptr;
    m_host->removePage(page);
}

// ---- CrossSection --------------------------------------------------------------------------

CrossSection::CrossSection(IEditorDocument* editor, MainWindowInterface* host)
    : ActionBase(static_cast<int>(kType), L"CrossSection", editor), m_controls(this, host)
{
    // The page comes first because filling needs its list, and the model is fetched before filling
    // because that is where the planes come from.
    m_controls.buildRibbonPage();
    GrDocument* document = editor ? editor->getDocument() : nullptr;
    m_cuttingModel = document ? document->getCuttingModel() : nullptr;
    if (m_cuttingModel) {
        // Remembered before cutting is switched on; Stop puts this value back.
        m_cuttingWasOn = m_cuttingModel->isEnabled();
        m_cuttingModel->setEnabled(true);
    }
    m_controls.fillPlaneList();
    // With a page, filling the list has already loaded the numbers through currentChanged. Without
    // one, this call sets them to 0.
    loadCurrentParameters();
}

CrossSection::~CrossSection() = default;

LYR::ActionType CrossSection::GetTypeAction()
{
    return kType;
}

QString CrossSection::processName() const
{
    return QStringLiteral("ZynViewer.CrossSection");
}

// The model is restored while the page still exists, then the page goes, and the redraw comes last
// so that it shows the final state.
void CrossSection::Stop(bool value)
{
    ActionBase::Stop(value);
    if (m_cuttingModel) {
        m_cuttingModel->setEnabled(m_cuttingWasOn);
        // Whichever plane a host made current, no frame stays drawn.
        for (const MbSectionPlane* plane : m_cuttingModel->planes())
            m_cuttingModel->setInteractiveMode(plane, false);
    }
    m_controls.removeRibbonPage();
    // The cut and the frame go from the view now, not when the pointer next moves over it.
    updateScene();
}

// Copies the selected plane's position into the tool's own numbers, or zeros when nothing is
// selected, and then shows them. These numbers keep full precision, which the boxes do not.
void CrossSection::loadCurrentParameters()
{
    if (const MbSectionPlane* plane = m_controls.currentPlane()) {
        const SectionPlaneParameters parameters = planeParameters(*plane);
        m_offset = parameters.offset;
        m_angle1 = parameters.angle1;
        m_angle2 = parameters.angle2;
    } else {
        m_offset = m_angle1 = m_angle2 = 0.0;
    }
    m_controls.updateControls();
}

void CrossSection::applyPosition()
{
    MbSectionPlane* plane = m_controls.currentPlane();
    if (!plane || !m_cuttingModel)
        return;
    // The copy carries the flags over, so only the position differs when the model receives it.
    MbSectionPlane copy(*plane);
    copy.setPlacement(placementFromParameters(m_angle1, m_angle2, m_offset));
    m_cuttingModel->modify(plane, copy);
    updateScene();
}

void CrossSection::angle1Changed(double value)
{
    // Stored outside the guard, so the number is kept even when no plane is selected or applying
    // it fails.
    m_angle1 = value;
    guardedSlot("angle1Changed", [this] { applyPosition(); });
}

void CrossSection::angle2Changed(double value)
{
    m_angle2 = value;
    guardedSlot("angle2Changed", [this] { applyPosition(); });
}

void CrossSection::offsetChanged(double value)
{
    m_offset = value;
    guardedSlot("offsetChanged", [this] { applyPosition(); });
}

// Sets or clears one bit on a copy and keeps the others: turning Reversed on for a plane that is
// Enabled and Closed leaves it with all three.
void CrossSection::changeFlag(std::uint8_t flag, bool value)
{
    MbSectionPlane* plane = m_controls.currentPlane();
    if (plane && m_cuttingModel) {
        MbSectionPlane copy(*plane);
        copy.setFlags(value ? (copy.flags() | flag) : (copy.flags() & ~flag));
        m_cuttingModel->modify(plane, copy);
    }
    updateScene();
}

void CrossSection::invertChanged(bool value)
{
    guardedSlot("invertChanged", [&] { changeFlag(MbSectionPlane::Reversed, value); });
}

void CrossSection::closeChanged(bool value)
{
    guardedSlot("closeChanged", [&] { changeFlag(MbSectionPlane::Closed, value); });
}

// The row number is ignored; the plane comes from the list's current item, which lets
// fillPlaneList call this with -1 for an empty list.
void CrossSection::currentChanged(int)
{
    guardedSlot("currentChanged", [this] {
        setCurrent(m_controls.currentPlane());
        loadCurrentParameters();
    });
}

// Clears the interactive mode of every plane before setting it on one, so two planes are not
// marked at once. The pointer may be null and is passed on as it is.
void CrossSection::setCurrent(const MbSectionPlane* plane)
{
    if (!m_cuttingModel)
        return;
    for (const MbSectionPlane* each : m_cuttingModel->planes())
        m_cuttingModel->setInteractiveMode(each, false);
    m_cuttingModel->setInteractiveMode(plane, true);
}

// Returns the model's own plane, not the local one, or null when there is no model or it refuses.
// The result is assigned before the list is refilled, so a failure while refilling still returns
// the plane that was added.
const MbSectionPlane* CrossSection::addSectionPlane()
{
    const MbSectionPlane* added = nullptr;
    guardedSlot("addSectionPlane", [&] {
        if (!m_cuttingModel)
            return;
        MbSectionPlane plane;
        // The new plane is y = -30 with its normal along +Y, which planeParameters reads as an
        // offset of -30.
        plane.setPlacement(MbPlacement3D(MbCartPoint3D(-30.0, -30.0, -30.0), MbVector3D(0.0, 1.0, 0.0), false));
        plane.setFlags(MbSectionPlane::Enabled | MbSectionPlane::Closed);
        added = m_cuttingModel->add(&plane);
        if (!added)
            return;
        m_controls.fillPlaneList();
        updateScene();
    });
    return added;
}

// Takes the plane from the item passed in, because a check box can be clicked on a row that is not
// the current one.
void CrossSection::enableChanged(QListWidgetItem* item)
{
    guardedSlot("enableChanged", [&] {
        if (!item || !m_cuttingModel)
            return;
        const QVariant data = item->data(Qt::UserRole);
        const MbSectionPlane* plane =
            data.userType() == planeMetaType() ? data.value<const MbSectionPlane*>() : nullptr;
        // A renamed item reports a change too; only a changed check reaches the plane.
        const bool enabled = item->checkState() != Qt::Unchecked;
        // The model is asked before the plane is read, since an item may still point to one that
        // has been removed.
        if (plane && m_cuttingModel->contains(plane) && plane->isEnabled() != enabled) {
            MbSectionPlane copy(*plane);
            copy.setEnabled(enabled);
            m_cuttingModel->modify(plane, copy);
        }
        updateScene();
    });
}

void CrossSection::reply(const QJsonObject& answer)
{
    responseCommandJSON(answer);
}

// Only requests addressed to this tool's process name are handled. The redraw stands outside the
// guard, so it follows every accepted request, even one that failed halfway.
void CrossSection::requestCommandJSON(const QJsonObject& request)
{
    const QString id = request.value(QStringLiteral("id")).toString();
    if (id.isEmpty() || id != processName())
        return;
    guardedSlot("requestCommandJSON", [&] { handleRequest(request); });
    updateScene();
}

// Actions are matched by their exact text, and an unknown one is dropped without a reply. Adding a
// plane and listing the ids are answered even without a model; the others need one and act on the
// plane named by "plane id".
void CrossSection::handleRequest(const QJsonObject& request)
{
    const QString action = request.value(QStringLiteral("action")).toString();
    GrCuttingVisualModel* model = m_cuttingModel;
    if (action == QLatin1String("add plane")) {
        const MbSectionPlane* plane = addSectionPlane();
        // The host gets -1 when no plane was added, so it always has an answer to this action.
        const qint64 id = plane && model ? idToJson(model->planeId(plane)) : -1;
        reply(QJsonObject{{QStringLiteral("plane id"), id}});
        return;
    }
    if (action == QLatin1String("get all ids")) {
        // Without a model the array stays empty and is still sent.
        QJsonArray ids;
        if (model)
            for (LYR::SectionPlaneId id : model->cuttingTool().GetSectionPlanes())
                ids.append(idToJson(id));
        reply(QJsonObject{{QStringLiteral("all ids"), ids}});
        return;
    }
    if (!model)
        return;
    // May be null when no plane has this id, so the branches that read or change a plane check it
    // first.
    MbSectionPlane* plane = model->planeById(idFromJson(request));
    if (action == QLatin1String("set current")) {
        setCurrent(plane);
    } else if (action == QLatin1String("get parameters")) {
        if (!plane)
            return;
        const SectionPlaneParameters p = planeParameters(*plane);
        // The values are nested under "parameters" here, whereas "change parameters" reads the
        // same keys, "reverce" included, from the top level of the request.
        reply(QJsonObject{{QStringLiteral("parameters"),
                           QJsonObject{{QStringLiteral("offset"), p.offset},
                                       {QStringLiteral("angle 1"), p.angle1},
                                       {QStringLiteral("angle 2"), p.angle2},
                                       {QStringLiteral("close"), p.close},
                                       {QStringLiteral("reverce"), p.reverse}}}});
    } else if (action == QLatin1String("change parameters")) {
        if (!plane)
            return;
        // Starts from the plane's present values, so a key the host leaves out keeps its setting.
        SectionPlaneParameters p = planeParameters(*plane);
        // Each row fills exactly one of the two pointers, and which one it is decides the JSON
        // type the key must have.
        const struct {
            const char* key;
            double* number;
            bool* flag;
        } fields[] = {{"offset", &p.offset, nullptr}, {"angle 1", &p.angle1, nullptr},
                      {"angle 2", &p.angle2, nullptr}, {"close", nullptr, &p.close},
                      {"reverce", nullptr, &p.reverse}};
        for (const auto& field : fields) {
            const QJsonValue value = request.value(QLatin1String(field.key));
            if (value.isUndefined())
                continue;
            // Numbers must be finite and flags must be real booleans; a 1 sent for "close" is
            // refused.
            const bool fits = field.number ? value.isDouble() && std::isfinite(value.toDouble()) : value.isBool();
            if (!fits) {
                // A mistyped value would read as 0 and throw the plane somewhere else.
                VLOG_HERE().level3(QStringLiteral("change parameters: \"%1\" has the wrong type; plane left as it is")
                                       .arg(QLatin1String(field.key)));
                // Only the local p has been written so far, so a valid "offset" followed by a bad
                // "close" changes nothing at all.
                return;
            }
            if (field.number)
                *field.number = value.toDouble();
            else
                *field.flag = value.toBool();
        }
        // Far past the ribbon's offset range the cut leaves float range and the solids vanish.
        // A plane read from a file keeps its offset when the host does not send one.
        const double clamped = request.contains(QStringLiteral("offset"))
                                   ? std::clamp(p.offset, -kOffsetRange, kOffsetRange)
                                   : p.offset;
        // An offset of 9000 becomes 6000 and is reported back under "clamped offset"; one of 100
        // passes unchanged and gets no reply.
        const bool wasClamped = clamped != p.offset;
        p.offset = clamped;
        // Position and flags go to the model in a single modify, so no half-changed plane is ever
        // shown.
        MbSectionPlane copy(*plane);
        applyParameters(copy, p);
        model->modify(plane, copy);
        if (wasClamped)
            reply(QJsonObject{{QStringLiteral("clamped offset"), clamped}});
    } else if (action == QLatin1String("remove plane")) {
        // The ribbon list is not refilled here; currentPlane and enableChanged ask the model
        // before they use a plane, so an item left behind for this one is ignored.
        if (plane)
            model->remove(plane);
    }
}
