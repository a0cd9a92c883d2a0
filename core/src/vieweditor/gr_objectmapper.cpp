/*
 * Resolves selection keys to what callers work with: graphic objects and their ids, scene
 * segments, or kernel items and topology. The first three lookups start from a key's essence key,
 * while the kernel lookup follows the math path of the pick through the model and then matches a
 * primitive by name hash. Kernel results go into a list that keeps order and kind in one
 * container, and name and placement in a map keyed by object pointer. Keys that resolve to nothing
 * are dropped, so a result can be shorter than the key set.
 */
#include "vieweditor/gr_objectmapper.h"

#include "vieweditor/gr_ieditordocument.h"
#include "viewdocument/gr_document.h"
#include "viewdocument/gr_model.h"
#include "viewdocument/gr_object.h"
#include "viewscene/gr_scene.h"
#include "viewscene/gr_scenecontainers.h"

#include <zyn/item.h>
#include <zyn/model.h>
#include <zyn/refcount.h>
#include <zyn/solid.h>
#include <zyn/topology.h>

#include <algorithm>
#include <map>
#include <unordered_set>

class MathObjectsList::Pimpl
{
public:
    enum Kind { Item = 0, Topology = 1, Model = 2 };
    struct MathObject {
        MbRefItem* object = nullptr;
        Kind kind = Item;
    };
    struct Record {
        QString name;
        MbMatrix3D matrix;
    };

    // The list gets a new entry on each call, but the record is keyed by pointer: pushing one
    // object twice gives count 2, and the later name and matrix replace the earlier ones for both
    // entries.
    void add(MbRefItem* object, Kind kind, const QString& name, const MbMatrix3D& matrix)
    {
        auto entry = std::make_shared<MathObject>();
        entry->object = object;
        entry->kind = kind;
        list.push_back(entry);
        records[object] = Record{name, matrix};
    }

    // The static_cast holds because kind was set from the same type when the object was added; a T
    // that does not match kind would be undefined behaviour. Null objects and other kinds are left
    // out, so positions in the result need not match the indices that toItem takes.
    template <class T>
    std::vector<T*> of(Kind kind) const
    {
        std::vector<T*> out;
        for (const auto& entry : list)
            if (entry->kind == kind && entry->object)
                out.push_back(static_cast<T*>(entry->object));
        return out;
    }

    std::vector<std::shared_ptr<MathObject>> list;
    std::map<MbRefItem*, Record> records;
};

MathObjectsList::MathObjectsList() : d(std::make_unique<Pimpl>()) {}

// Copies the entry pointers, so both lists share MathObject entries, which are not changed once
// added; later pushes to one list do not show in the other. A moved-from source has a null d and
// copies as an empty list.
MathObjectsList::MathObjectsList(const MathObjectsList& other)
    : d(std::make_unique<Pimpl>(other.d ? *other.d : Pimpl()))
{
}

MathObjectsList::MathObjectsList(MathObjectsList&& other) noexcept = default;

MathObjectsList& MathObjectsList::operator=(const MathObjectsList& other)
{
    if (this != &other)
        d = std::make_unique<Pimpl>(other.d ? *other.d : Pimpl());
    return *this;
}

MathObjectsList& MathObjectsList::operator=(MathObjectsList&& other) noexcept = default;

MathObjectsList::~MathObjectsList() = default;

void MathObjectsList::push_back(MbItem* item, const QString& name)
{
    d->add(item, Pimpl::Item, name, MbMatrix3D());
}

void MathObjectsList::push_back(MbModel* model, const QString& name)
{
    d->add(model, Pimpl::Model, name, MbMatrix3D());
}

void MathObjectsList::push_back(MbTopologyItem* item, const MbMatrix3D& matrix)
{
    d->add(item, Pimpl::Topology, QString(), matrix);
}

// A null object fails all three casts and is ignored, unlike in the typed overloads, which add an
// entry for it.
void MathObjectsList::push_back(MbRefItem* object, const QString& name, const MbMatrix3D& matrix)
{
    if (auto* item = dynamic_cast<MbItem*>(object))
        d->add(item, Pimpl::Item, name, MbMatrix3D());
    else if (auto* topology = dynamic_cast<MbTopologyItem*>(object))
        d->add(topology, Pimpl::Topology, name, matrix);
    else if (auto* model = dynamic_cast<MbModel*>(object))
        d->add(model, Pimpl::Model, name, MbMatrix3D());
}

unsigned int MathObjectsList::count() const
{
    return static_cast<unsigned int>(d->list.size());
}

std::vector<MbItem*> MathObjectsList::items() const
{
    return d->of<MbItem>(Pimpl::Item);
}

std::vector<MbModel*> MathObjectsList::models() const
{
    return d->of<MbModel>(Pimpl::Model);
}

std::vector<MbTopologyItem*> MathObjectsList::topology() const
{
    return d->of<MbTopologyItem>(Pimpl::Topology);
}

// Keeps one slot per entry whatever its kind, so position i here is index i for toItem and
// toTopology.
std::vector<MbRefItem*> MathObjectsList::refItems() const
{
    std::vector<MbRefItem*> out;
    out.reserve(d->list.size());
    for (const auto& entry : d->list)
        out.push_back(entry->object);
    return out;
}

MbItem* MathObjectsList::toItem(unsigned int index) const
{
    if (index >= d->list.size() || d->list[index]->kind != Pimpl::Item)
        return nullptr;
    return static_cast<MbItem*>(d->list[index]->object);
}

MbTopologyItem* MathObjectsList::toTopology(unsigned int index) const
{
    if (index >= d->list.size() || d->list[index]->kind != Pimpl::Topology)
        return nullptr;
    return static_cast<MbTopologyItem*>(d->list[index]->object);
}

QString MathObjectsList::name(MbRefItem* object) const
{
    auto found = d->records.find(object);
    return found == d->records.end() ? QString() : found->second.name;
}

MbMatrix3D MathObjectsList::matrix(MbTopologyItem* item) const
{
    auto found = d->records.find(item);
    return found == d->records.end() ? MbMatrix3D() : found->second.matrix;
}

std::list<GrObject*> ObjectMapper::toObjects(IEditorDocument* editor, const std::set<SelectKey>& keys)
{
    std::list<GrObject*> objects;
    if (!editor)
        return objects;
    // A set beside the list keeps big selections linear.
    std::unordered_set<GrObject*> seen;
    // Several keys can lead to one object: with three faces of one body selected, the three keys
    // share an essence key and the object is listed once, at the place of the first.
    for (const SelectKey& key : keys) {
        GrObject* object = editor->findObjectByRepId(key.essenceKey());
        if (object && seen.insert(object).second)
            objects.push_back(object);
    }
    return objects;
}

QStringList ObjectMapper::toObjectIds(IEditorDocument* editor, const std::set<SelectKey>& keys)
{
    QStringList ids;
    for (const GrObject* object : toObjects(editor, keys))
        ids.push_back(QString::number(object->id(), 10));
    return ids;
}

std::list<LYR::SceneSegment*> ObjectMapper::toSegments(IEditorDocument* editor, const std::set<SelectKey>& keys)
{
    std::list<LYR::SceneSegment*> segments;
    GrGraphicsScene* scene = editor ? editor->scene() : nullptr;
    ISceneContainers* containers = scene ? scene->GetSceneContainers() : nullptr;
    if (!containers)
        return segments;
    for (const SelectKey& key : keys) {
        LYR::SceneSegment* segment = containers->segment(key.essenceKey());
        if (segment && std::find(segments.begin(), segments.end(), segment) == segments.end())
            segments.push_back(segment);
    }
    return segments;
}

SelectKey ObjectMapper::toRepresent(IEditorDocument* editor, unsigned int id)
{
    const GrCompositeObject* object = editor ? editor->findObjectById(id) : nullptr;
    return object ? SelectKey(object->repId()) : SelectKey();
}

namespace {

// Finds the vertex, edge or face of the solid whose name hash equals the given one; the first
// match wins. The kind picks which collection is searched, so the hash of a face pick is not
// compared with edge names. Other kinds and a failed search give null.
MbTopologyItem* findTopology(const MbSolid& solid, LYR::PickSelectionEvent::TypeObject kind, SimpleName hash)
{
    auto match = [hash](auto& candidates) -> MbTopologyItem* {
        for (std::size_t i = 0; i < candidates.size(); ++i)
            if (candidates[i] && candidates[i]->GetName().Hash() == hash)
                return candidates[i];
        return nullptr;
    };
    switch (kind) {
    case LYR::PickSelectionEvent::Vertex: {
        RPArray<MbVertex> vertices;
        solid.GetVertices(vertices);
        return match(vertices);
    }
    case LYR::PickSelectionEvent::Edge: {
        RPArray<MbEdge> edges;
        solid.GetEdges(edges);
        return match(edges);
    }
    case LYR::PickSelectionEvent::Face: {
        const MbShell* shell = solid.GetShell();
        if (!shell)
            return nullptr;
        for (std::size_t i = 0; i < shell->GetFacesCount(); ++i) {
            MbFace* face = shell->GetFace(i);
            if (face && face->GetName().Hash() == hash)
                return face;
        }
        return nullptr;
    }
    default:
        return nullptr;
    }
}

} // namespace

// A segment key gives the item itself, without its placement; a primitive key gives a vertex, edge
// or face together with the matrix that GetItemByPath was handed for the item. Primitive keys need
// the item to be a solid and are skipped otherwise.
MathObjectsList ObjectMapper::toMathObjects(IEditorDocument* editor, const std::set<SelectKey>& keys)
{
    MathObjectsList list;
    GrDocument* document = editor ? editor->getDocument() : nullptr;
    GrModel* root = document ? document->graphicsModel() : nullptr;
    const MbModel* model = root ? root->model() : nullptr;
    if (!model)
        return list;
    for (const SelectKey& key : keys) {
        // Fresh for each key, so a placement cannot carry over from the previous one.
        MbMatrix3D matrix;
        const MbItem* found = model->GetItemByPath(key.pick().GetMathPath(), matrix);
        if (!found)
            continue;
        auto* item = const_cast<MbItem*>(found); // the list hands out the model's objects
        if (key.isSegment()) {
            list.push_back(item, QString());
            continue;
        }
        const auto* solid = dynamic_cast<const MbSolid*>(item);
        if (!solid)
            continue;
        // No kernel primitive: an unnamed item's hash would match it.
        if (key.pick().GetMathPrimitive() == LYR::PickSelectionEvent::kNoMathPrimitive)
            continue;
        const auto hash = static_cast<SimpleName>(key.pick().GetMathPrimitive());
        if (MbTopologyItem* topology = findTopology(*solid, key.typeObject(), hash))
            list.push_back(topology, matrix);
    }
    return list;
}
