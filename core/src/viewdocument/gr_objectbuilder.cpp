/*
 * Builds graphic objects from kernel items in two passes over the same item kinds. Counter first
 * works out how many objects the items would give, remembering shared items and stopping at
 * cycles, so that too large a model is refused before anything is built. buildItem then descends
 * through instances and assemblies, extending the path from which each object's id is made. Each
 * new object goes through linked and appendObject, which attach it to the tree and announce it. A
 * break flag, checked before each item, ends the work early and leaves the objects built so far in
 * the tree.
 */
#include "viewdocument/gr_objectbuilder.h"

#include "corelib/nodes/lyr_scenegenerator.h"
#include "viewdocument/gr_comment3dobject.h"
#include "viewdocument/gr_document.h"
#include "viewdocument/gr_instanceobject.h"
#include "viewdocument/gr_model.h"
#include "viewdocument/gr_objectid.h"
#include "viewdocument/gr_solidobject.h"
#include "viewdocument/mb_comment3d.h"
#include "zyn/mesh.h"
#include "zyn/solid.h"
#include "zyn/surfaces.h"

#include <climits>

const std::uint64_t GrObjectBuilder::kMaxObjects = LYR::SceneGenerator::kMaxSceneSegments;

namespace {

// The smallest refused total; it stands for every larger one and for a cycle.
constexpr std::uint64_t kOverBudget = LYR::SceneGenerator::kMaxSceneSegments + 1;

// The second test catches a sum that wraps round. Once a total reaches kOverBudget, further
// additions leave it there.
std::uint64_t saturated(std::uint64_t a, std::uint64_t b)
{
    return a + b > kOverBudget || a + b < a ? kOverBudget : a + b;
}

// Counts each distinct item once; an item met again below itself is a cycle.
class Counter
{
public:
    // Gives the objects for one occurrence of the item. An assembly P of two solids gives 3, an
    // instance of P gives 4, and an assembly of two such instances 1 + 4 + 4 = 9; the second time,
    // P's 3 comes from the map. The work therefore grows with the distinct items and their links,
    // not with the number of copies.
    std::uint64_t count(const MbItem* item)
    {
        if (!item)
            return 0;
        auto found = m_counts.find(item);
        if (found != m_counts.end())
            return found->second == kVisiting ? kOverBudget : found->second;
        // Must be set before descending: meeting the mark again below means that the item contains
        // itself, which would otherwise recurse without end.
        m_counts[item] = kVisiting;
        std::uint64_t n = 0;
        switch (item->IsA()) {
        case st_Solid:
        case st_Mesh:
            n = 1;
            break;
        case st_Instance:
            n = saturated(1, count(static_cast<const MbInstance*>(item)->GetItem()));
            break;
        case st_Assembly: {
            const auto* assembly = static_cast<const MbAssembly*>(item);
            n = 1;
            for (std::size_t i = 0; i < assembly->ItemsCount() && n < kOverBudget; ++i)
                n = saturated(n, count(assembly->GetItem(i)));
            break;
        }
        // A space instance over a surface counts as one; the surface object built below it is not
        // counted, just as buildItem advances the index once for the two.
        case st_SpaceInstance:
            n = dynamic_cast<const MbSurface*>(static_cast<const MbSpaceInstance*>(item)->GetSpaceItem()) ? 1 : 0;
            break;
        case st_Comment3D:
            n = dynamic_cast<const MbComment3D*>(item) ? 1 : 0;
            break;
        default:
            break;
        }
        m_counts[item] = n;
        return n;
    }

private:
    // Cannot be mistaken for a finished count, since those stop at kOverBudget.
    static constexpr std::uint64_t kVisiting = ~std::uint64_t(0);
    std::unordered_map<const MbItem*, std::uint64_t> m_counts;
};

// The signal carries an int, so larger totals are clamped.
int toInt(std::uint64_t n)
{
    return n > std::uint64_t(INT_MAX) ? INT_MAX : static_cast<int>(n);
}

} // namespace

GrObjectBuilder::GrObjectBuilder(GrDocument* document) : m_document(document) {}
GrObjectBuilder::~GrObjectBuilder() = default;

// The flag is atomic so that another thread can stop a running build. Nothing here resets it: a
// builder once stopped stays stopped.
void GrObjectBuilder::breakOperation()
{
    m_break.store(true);
}

bool GrObjectBuilder::isBreakOperation() const
{
    return m_break.load();
}

std::uint64_t GrObjectBuilder::countObjects(const MbItem* item)
{
    return Counter().count(item);
}

std::uint64_t GrObjectBuilder::calcCountObjects(const std::vector<SPtr<MbModel>>& models)
{
    if (!m_document || isBreakOperation())
        return 0;
    // One counter serves all the models, so an item shared between them is walked once but added
    // for each occurrence.
    Counter counter;
    std::uint64_t total = 0;
    for (const SPtr<MbModel>& model : models) {
        if (!model)
            continue;
        for (auto it = model->CBegin(); it != model->CEnd() && total < kOverBudget; ++it)
            total = saturated(total, counter.count(*it));
    }
    emit signalCalcCountObjects(toInt(total));
    return total;
}

// True means that the budget was not exceeded, not that everything was built: a break also answers
// true, with a partly filled tree.
bool GrObjectBuilder::buildGrModel(const std::vector<SPtr<MbModel>>& models)
{
    if (!m_document || isBreakOperation())
        return true;
    Counter counter;
    std::uint64_t total = 0;
    for (const SPtr<MbModel>& model : models) {
        if (!model)
            continue;
        for (auto it = model->CBegin(); it != model->CEnd(); ++it)
            total = saturated(total, counter.count(*it));
    }
    // Checked over all models together and before the root is touched, so a refusal leaves the
    // document as it was.
    if (total > kMaxObjects)
        return false;

    GrModel* root = m_document->graphicsModel();
    for (const SPtr<MbModel>& held : models) {
        if (!held)
            continue;
        SPtr<MbModel> model = held;
        if (!root->model()) {
            root->setModel(model.get());
            emit signalAppendObject(root, nullptr);
        } else {
            for (auto it = model->CBegin(); it != model->CEnd(); ++it)
                root->model()->AddItem(**it, SimpleName(-1));
        }
        // The root's model may be this one: iterate over a copy of the item list.
        const std::vector<MbItem*> items(model->CBegin(), model->CEnd());
        for (MbItem* item : items) {
            if (isBreakOperation())
                return true;
            ++m_depth; // counted above already
            buildItem(item, root, MbPath());
            --m_depth;
        }
    }
    return true;
}

// m_depth is above 0 while items that were already checked are being built, so only an outermost
// call pays for the count.
GrObject* GrObjectBuilder::buildGraphicsAll(MbItem* item, GrObject* parent, const MbPath& path)
{
    if (m_depth == 0 && countObjects(item) > kMaxObjects)
        return nullptr;
    ++m_depth;
    GrObject* object = buildItem(item, parent, path);
    --m_depth;
    return object;
}

// Objects are announced from the top down but indexed from the bottom up. An assembly with two
// solids is announced before them, yet the solids get index 1 and 2 and the assembly 3.
GrObject* GrObjectBuilder::buildItem(MbItem* item, GrObject* parent, const MbPath& path)
{
    if (isBreakOperation() || !item)
        return nullptr;
    // Each level extends its own copy, so siblings start from the same parent path. A part reached
    // through two instances with different names gets two different paths to make its ids from.
    MbPath itemPath = path;
    itemPath.Add(item->GetItemName());
    GrObject* object = nullptr;
    switch (item->IsA()) {
    case st_Solid:
        object = createGraphicsSolid(itemPath, item, parent);
        break;
    case st_Mesh:
        object = createGraphicsMesh(itemPath, item, parent);
        break;
    case st_Comment3D:
        object = createGraphicsComment3D(itemPath, item, parent);
        break;
    // The instance must exist first, as it is the parent of the object below; an instance without
    // an item simply ends there.
    case st_Instance:
        object = createGraphicsInstance(itemPath, item, parent);
        buildItem(static_cast<MbInstance*>(item)->GetItem(), object, itemPath);
        break;
    case st_Assembly: {
        object = createGraphicsAssembly(itemPath, item, parent);
        auto* assembly = static_cast<MbAssembly*>(item);
        for (std::size_t i = 0; i < assembly->ItemsCount(); ++i)
            buildItem(assembly->GetItem(i), object, itemPath);
        break;
    }
    case st_SpaceInstance:
        object = createGraphicsSpaceInstance(itemPath, item, parent);
        buildGraphicsAll(static_cast<MbSpaceInstance*>(item)->GetSpaceItem(), object, itemPath);
        break;
    default:
        break;
    }
    if (object)
        incIndex(); // after the items below: a parent counts after its descendants
    return object;
}

// Does not advance the index, which the enclosing space instance does for both.
GrObject* GrObjectBuilder::buildGraphicsAll(MbSpaceItem* item, GrObject* parent, const MbPath& path)
{
    if (isBreakOperation() || !item)
        return nullptr;
    MbPath itemPath = path;
    itemPath.Add(pathElementOfAddress(item));
    return createSurface(itemPath, item, parent);
}

// This and the creators below answer null when the item's class does not fit; otherwise the new
// object is handed to linked at once.
GrObject* GrObjectBuilder::createGraphicsSolid(const MbPath& path, MbItem* item, GrObject* parent)
{
    auto* solid = dynamic_cast<MbSolid*>(item);
    return solid ? linked(new GrSolidObject(solid, objectIdOfPath(path)), parent) : nullptr;
}

GrObject* GrObjectBuilder::createGraphicsInstance(const MbPath& path, MbItem* item, GrObject* parent)
{
    auto* instance = dynamic_cast<MbInstance*>(item);
    return instance ? linked(new GrInstanceObject(instance, objectIdOfPath(path)), parent) : nullptr;
}

GrObject* GrObjectBuilder::createGraphicsAssembly(const MbPath& path, MbItem* item, GrObject* parent)
{
    auto* assembly = dynamic_cast<MbAssembly*>(item);
    return assembly ? linked(new GrAssemblyObject(assembly, objectIdOfPath(path)), parent) : nullptr;
}

GrObject* GrObjectBuilder::createGraphicsMesh(const MbPath& path, MbItem* item, GrObject* parent)
{
    auto* mesh = dynamic_cast<MbMesh*>(item);
    return mesh ? linked(new GrMeshObject(mesh, objectIdOfPath(path)), parent) : nullptr;
}

GrObject* GrObjectBuilder::createGraphicsSpaceInstance(const MbPath& path, MbItem* item, GrObject* parent)
{
    auto* spaceInstance = dynamic_cast<MbSpaceInstance*>(item);
    if (!spaceInstance || !GrSpaceInstance::isSupported(spaceInstance))
        return nullptr;
    return linked(new GrSpaceInstance(spaceInstance, objectIdOfPath(path)), parent);
}

GrObject* GrObjectBuilder::createSpaceInstance(const MbPath& path, MbItem* item, GrObject* parent)
{
    auto* spaceInstance = dynamic_cast<MbSpaceInstance*>(item);
    return spaceInstance ? linked(new GrSpaceInstanceObject(spaceInstance, objectIdOfPath(path)), parent) : nullptr;
}

GrObject* GrObjectBuilder::createSurface(const MbPath& path, MbSpaceItem* item, GrObject* parent)
{
    auto* surface = dynamic_cast<MbSurface*>(item);
    return surface ? linked(new GrSurfaceObject(surface, objectIdOfPath(path)), parent) : nullptr;
}

GrObject* GrObjectBuilder::createGraphicsComment3D(const MbPath& path, MbItem* item, GrObject* parent)
{
    auto* comment = dynamic_cast<MbComment3D*>(item);
    return comment ? linked(new GrComment3DObject(comment, objectIdOfPath(path)), parent) : nullptr;
}

// Takes over a new object: without a document or root it is deleted here, otherwise its parent is
// to own it. A null parent means the root.
GrObject* GrObjectBuilder::linked(GrObject* object, GrObject* parent)
{
    if (!m_document || !m_document->graphicsModel()) {
        delete object;
        return nullptr;
    }
    appendObject(object, parent ? parent : m_document->graphicsModel());
    return object;
}

void GrObjectBuilder::appendObject(GrObject* object, GrObject* parent)
{
    if (!m_document || !object)
        return;
    GrModel* root = m_document->graphicsModel();
    if (!root)
        return;
    // The root has no parent to join, so it is only announced. Other objects are linked before the
    // signal, so that a receiver can already follow their parent.
    if (object != root) {
        object->setObserver(m_document);
        (parent ? parent : root)->appendChild(object);
    }
    emit signalAppendObject(object, parent);
}

// The count runs on over successive builds by the same builder, as it is not set back to 0.
void GrObjectBuilder::incIndex()
{
    ++m_count;
    emit signalCurrentIndexObject(m_count);
}
