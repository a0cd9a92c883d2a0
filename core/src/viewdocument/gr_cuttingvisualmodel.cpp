/*
 * Keeps the section planes of the kernel model and those of the cutting tool in step. The list of
 * planes and the map from plane to tool id are filled and emptied together, and the map decides
 * whether a plane is known. Planes arrive in bulk through registerModelPlanes after a load, or
 * singly through add. Edits are refused while a loader or writer exists, and successful ones mark
 * the document modified.
 */
#include "viewdocument/gr_cuttingvisualmodel.h"

#include "services/vlog.h"
#include "viewdocument/gr_document.h"
#include "viewdocument/gr_model.h"
#include "zyn/model.h"

#include "graphics/lyr_cuttingtool.h"

#include <algorithm>

namespace {

// Differs from 0, which is the tool's answer when it refuses a plane.
constexpr std::uint64_t kNoId = ~std::uint64_t(0);

} // namespace

GrCuttingVisualModel::GrCuttingVisualModel(LYR::CuttingTool& tool, GrDocument* document)
    : m_tool(tool), m_document(document)
{
    // A direct connection registers the planes before the emit of loadedModel returns.
    if (m_document)
        connect(m_document, &GrDocument::loadedModel, this, &GrCuttingVisualModel::onLoadedModel,
                Qt::DirectConnection);
}

GrCuttingVisualModel::~GrCuttingVisualModel() = default;

std::uint64_t GrCuttingVisualModel::planeId(const MbSectionPlane* plane) const
{
    const auto it = m_ids.find(plane);
    return it == m_ids.end() ? kNoId : it->second;
}

MbSectionPlane* GrCuttingVisualModel::planeById(std::uint64_t id) const
{
    // The map is keyed by plane, so finding one by id is a linear search.
    for (const auto& [plane, planeId] : m_ids)
        if (planeId == id)
            return const_cast<MbSectionPlane*>(plane);
    return nullptr;
}

void GrCuttingVisualModel::setEnabled(bool enabled)
{
    m_tool.Enable(enabled);
}

bool GrCuttingVisualModel::isEnabled() const
{
    return m_tool.IsEnabled();
}

void GrCuttingVisualModel::setInteractiveMode(const MbSectionPlane* plane, bool on)
{
    const auto it = m_ids.find(plane);
    if (it != m_ids.end())
        m_tool.EnableInteractiveMode(it->second, on);
}

void GrCuttingVisualModel::clear()
{
    // Old planes must not go on cutting the next model.
    for (const MbSectionPlane* plane : m_planes)
        m_tool.DeleteSectionPlane(m_ids[plane]);
    m_planes.clear();
    m_ids.clear();
}

void GrCuttingVisualModel::applyFlags(std::uint64_t id, const MbSectionPlane& plane)
{
    m_tool.Enable(id, plane.isEnabled());
    m_tool.CloseSectionPlane(id, plane.isClosed());
    m_tool.Invert(id, plane.isReversed());
}

void GrCuttingVisualModel::registerModelPlanes()
{
    // Runs before m_model is replaced, as dropping the old model may free the planes still listed.
    clear();
    m_model = m_document ? m_document->graphicsModel()->model() : nullptr;
    if (!m_model)
        return;
    std::vector<MbAttribute*> attributes;
    m_model->GetAttributes(attributes, MbSectionPlane::kType, MbSectionPlane::kFamily);
    for (MbAttribute* attribute : attributes) {
        auto* plane = dynamic_cast<MbSectionPlane*>(attribute);
        if (!plane)
            continue;
        const std::uint64_t id = m_tool.AddSectionPlane(plane->placement());
        if (id == 0) {
            // Kept in the kernel model, so it is saved again, but it does not cut.
            VLOG_HERE().level3(QStringLiteral("A section plane of the model is left out: the cutting tool is full"));
            continue;
        }
        m_planes.push_back(plane);
        m_ids[plane] = id;
        applyFlags(id, *plane);
    }
}

void GrCuttingVisualModel::onLoadedModel(bool)
{
    try {
        registerModelPlanes();
    } catch (const std::exception& e) {
        VLOG_HERE().level4(QStringLiteral("Section planes of the model: %1").arg(QString::fromUtf8(e.what())));
    }
}

bool GrCuttingVisualModel::isFileOperationRunning() const
{
    return m_document && m_document->GetLoaderOrWriterDocument();
}

void GrCuttingVisualModel::markModified()
{
    if (m_document)
        m_document->setModified(true);
}

const MbSectionPlane* GrCuttingVisualModel::add(const MbSectionPlane* source)
{
    if (!m_model || isFileOperationRunning())
        return nullptr;
    // The smart pointer frees the new plane if the tool refuses it, before the model has heard of
    // it.
    SPtr<MbSectionPlane> plane(source ? new MbSectionPlane(*source) : new MbSectionPlane());
    const std::uint64_t id = m_tool.AddSectionPlane(plane->placement());
    if (id == 0)
        return nullptr;
    m_planes.push_back(plane.get());
    m_ids[plane.get()] = id;
    applyFlags(id, *plane);
    // The local smart pointer lets go on return; from then on the model's hold on its attribute
    // keeps the listed pointer valid.
    m_model->AddAttribute(plane.get(), true);
    markModified();
    return plane.get();
}

const MbSectionPlane* GrCuttingVisualModel::add()
{
    return add(nullptr);
}

void GrCuttingVisualModel::remove(const MbSectionPlane* plane)
{
    if (!m_model || isFileOperationRunning())
        return;
    const auto it = m_ids.find(plane);
    if (it == m_ids.end())
        return;
    // The plane leaves the tool, the map and the list before the model, because RemoveAttribute
    // may free it. The iterator's id must be read before the erase.
    m_tool.DeleteSectionPlane(it->second);
    m_ids.erase(it);
    m_planes.erase(std::remove(m_planes.begin(), m_planes.end(), plane), m_planes.end());
    m_model->RemoveAttribute(const_cast<MbSectionPlane*>(plane));
    markModified();
}

void GrCuttingVisualModel::modify(const MbSectionPlane* dst, MbSectionPlane src)
{
    if (isFileOperationRunning())
        return;
    const auto it = m_ids.find(dst);
    if (it == m_ids.end())
        return;
    // The plane is changed in place, so its address, and with it its entries in the list and the
    // map, stays good.
    auto* plane = const_cast<MbSectionPlane*>(dst);
    plane->setFlags(src.flags());
    plane->setPlacement(src.placement());
    m_tool.Init(it->second, plane->placement());
    // Init passes on only the placement, so the flags are sent separately.
    applyFlags(it->second, *plane);
    markModified();
}
