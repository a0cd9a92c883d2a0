#pragma once

// Views of a selection for tools, the model tree, measurement and the control: graphic objects,
// object ids as text, scene segments and kernel objects with their placement. GUI thread only.

#include "vieweditor/gr_selectkey.h"

#include <zyn/matrix.h>

#include <QString>
#include <QStringList>

#include <list>
#include <memory>
#include <set>
#include <vector>

class GrObject;
class IEditorDocument;
class MbItem;
class MbModel;
class MbRefItem;
class MbTopologyItem;

namespace LYR {
class SceneSegment;
}

// Kernel objects of a selection, in the order of the keys that gave them, each with a name and a
// placement. The objects belong to the model.
class MathObjectsList
{
public:
    MathObjectsList();
    MathObjectsList(const MathObjectsList& other);
    MathObjectsList(MathObjectsList&& other) noexcept;
    MathObjectsList& operator=(const MathObjectsList& other);
    MathObjectsList& operator=(MathObjectsList&& other) noexcept;
    ~MathObjectsList();

    void push_back(MbItem* item, const QString& name);
    void push_back(MbModel* model, const QString& name);
    void push_back(MbTopologyItem* item, const MbMatrix3D& matrix);
    // By the object's type; the matrix is kept for topology items only; others are ignored.
    void push_back(MbRefItem* object, const QString& name, const MbMatrix3D& matrix);

    [[nodiscard]] unsigned int count() const;
    [[nodiscard]] std::vector<MbItem*> items() const;
    [[nodiscard]] std::vector<MbModel*> models() const;
    [[nodiscard]] std::vector<MbTopologyItem*> topology() const;
    [[nodiscard]] std::vector<MbRefItem*> refItems() const;
    // Null when the index is out of range or the entry is of another kind.
    [[nodiscard]] MbItem* toItem(unsigned int index) const;
    [[nodiscard]] MbTopologyItem* toTopology(unsigned int index) const;
    // Empty for an object never pushed.
    [[nodiscard]] QString name(MbRefItem* object) const;
    // The identity for an object never pushed.
    [[nodiscard]] MbMatrix3D matrix(MbTopologyItem* item) const;

    class Pimpl;

private:
    std::unique_ptr<Pimpl> d;
};

class ObjectMapper
{
public:
    ObjectMapper() = delete;

    // Each graphic object once; keys without one are skipped.
    [[nodiscard]] static std::list<GrObject*> toObjects(IEditorDocument* editor, const std::set<SelectKey>& keys);
    // The ids of toObjects as unsigned decimal text.
    [[nodiscard]] static QStringList toObjectIds(IEditorDocument* editor, const std::set<SelectKey>& keys);
    // Each segment once, from the first scene content that has it.
    [[nodiscard]] static std::list<LYR::SceneSegment*> toSegments(IEditorDocument* editor,
                                                                  const std::set<SelectKey>& keys);
    // The whole-object key of the object with the id; an invalid key when there is none.
    [[nodiscard]] static SelectKey toRepresent(IEditorDocument* editor, unsigned int id);
    [[nodiscard]] static MathObjectsList toMathObjects(IEditorDocument* editor, const std::set<SelectKey>& keys);
};
