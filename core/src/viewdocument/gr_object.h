#pragma once

// The graphic-object tree that mirrors a document's kernel model: a GrModel at the root, one
// object per kernel assembly, instance, space instance, solid, surface, mesh and comment below.
// No class of the tree is a QObject; the tree is built on the loader thread and afterwards used
// on the GUI thread only.

#include "corelib/nodes/lyr_nodekey.h"
#include "zyn/matrix.h"

#include <QCoreApplication>
#include <QIcon>
#include <QMetaType>
#include <QString>

class MbItem;
class MbMesh;
class GrObject;

namespace LYR {
class AbsGeometryRep;
class Color;
class GeometryRep;
class SceneSegment;
class SceneSegmentData;
class SceneSegmentRef;
class Viewport;
} // namespace LYR

enum GrObjectType : int {
    GrNoneType = 0,
    GrModelType = 1,
    GrInstanceType = 2,
    GrSpaceInstanceType = 3,
    GrAssemblyType = 4,
    GrMeshType = 5,
    GrSolidType = 6,
    GrSurfaceType = 7,
    GrComment3DType = 8,
};

// Told when an object's display name changes (the document).
class EventObjectInterface
{
public:
    virtual ~EventObjectInterface();
    virtual void ChangedNameObject(const GrObject* object) = 0;
};

class GrObject
{
    Q_DECLARE_TR_FUNCTIONS(GrObject)

public:
    GrObject();
    GrObject(const GrObject&) = delete;
    GrObject& operator=(const GrObject&) = delete;

    // The virtual operations keep this order: later code relies on the slots.
    virtual ~GrObject();
    [[nodiscard]] virtual GrObject* child(int index) const;
    [[nodiscard]] virtual GrObject* firstChild() const;
    [[nodiscard]] virtual GrObject* lastChild() const;
    // Depth-first over the descendants, each child before its own descendants; never this object.
    [[nodiscard]] virtual GrObject* findById(unsigned id) const;
    virtual void childRemoved(GrObject* child);
    virtual void childAdded(GrObject* child);
    virtual bool removeChildAt(int index);
    // Unlinks a child of this object (not deleted); false for any other object.
    virtual bool removeChild(GrObject* child);
    // False for a null child, one that has a parent, this object or one of its ancestors.
    virtual bool appendChild(GrObject* child);
    [[nodiscard]] virtual int childCount() const;
    virtual void refresh();
    // The visibility of the kernel item that holds it for this object (copyHolder), else the
    // object's own flag.
    [[nodiscard]] virtual bool isVisible() const;
    // Stored in the kernel item too, so that it travels with a saved model; passed to every child.
    virtual void setVisible(bool visible);
    virtual void SetColor(const LYR::Color& color);
    [[nodiscard]] virtual GrObjectType type() const;
    [[nodiscard]] virtual MbItem* mathItem() const = 0;
    [[nodiscard]] virtual LYR::NodeKey repId() const;

    [[nodiscard]] QString name() const { return m_name; }
    // Tells the observer when the text changes.
    void setName(const QString& name);
    [[nodiscard]] unsigned id() const { return m_id; }
    [[nodiscard]] QIcon icon() const { return m_icon; }
    [[nodiscard]] GrObject* parent() const { return m_parent; }
    [[nodiscard]] GrObject* previousSibling() const { return m_previous; }
    [[nodiscard]] GrObject* nextSibling() const { return m_next; }
    [[nodiscard]] EventObjectInterface* observer() const { return m_observer; }
    void setObserver(EventObjectInterface* observer) { m_observer = observer; }
    // The kernel item that stores this object's visibility and colour: its own item, unless the
    // item or one above it is shared by several copies in the tree (an assembly's instances of one
    // part); then the nearest item above the highest shared one, which this copy alone owns.
    [[nodiscard]] MbItem* copyHolder() const;
    // Whether `object` is this object or one of its ancestors.
    [[nodiscard]] bool isSelfOrAncestorOf(const GrObject* object) const;

protected:
    void setId(unsigned id) { m_id = id; }
    void setIcon(const QIcon& icon) { m_icon = icon; }
    // Sets the name without telling the observer (construction).
    void initName(const QString& name) { m_name = name; }

private:
    friend class GrCompositeObject;

    GrObject* m_parent = nullptr;
    GrObject* m_previous = nullptr;
    GrObject* m_next = nullptr;
    EventObjectInterface* m_observer = nullptr;
    bool m_visible = true;
    QString m_name;
    unsigned m_id = 0xFFFFFFFFu;
    QIcon m_icon;
};

Q_DECLARE_METATYPE(GrObject*)
Q_DECLARE_METATYPE(const GrObject*)

// What the scene segment of a composite object is made from.
struct GrViewStructure {
    int kind = 0;
    MbMatrix3D matrix; // identity
    int spare = 0;
    LYR::SceneSegment* groupSegment = nullptr;    // instances, assemblies, space instances
    LYR::SceneSegmentData* segmentData = nullptr; // objects with geometry
};

class GrCompositeObject : public GrObject
{
    Q_DECLARE_TR_FUNCTIONS(GrCompositeObject)

public:
    GrCompositeObject();
    // Deletes the children, first to last, and the view structure.
    ~GrCompositeObject() override;

    [[nodiscard]] GrObject* child(int index) const override;
    [[nodiscard]] GrObject* firstChild() const override;
    [[nodiscard]] GrObject* lastChild() const override;
    [[nodiscard]] GrObject* findById(unsigned id) const override;
    bool removeChildAt(int index) override;
    bool removeChild(GrObject* child) override;
    bool appendChild(GrObject* child) override;
    [[nodiscard]] int childCount() const override;
    [[nodiscard]] LYR::NodeKey repId() const override;

    [[nodiscard]] virtual GrObject* childAt(unsigned index) const;
    [[nodiscard]] virtual bool isParentOf(const GrObject* object) const;
    // Direct children only.
    [[nodiscard]] virtual GrObject* childById(unsigned id) const;
    // -1 unless this object is the parent.
    [[nodiscard]] virtual int indexOfChild(const GrObject* object) const;
    [[nodiscard]] virtual GrObject* findByRepId(LYR::NodeKey key) const;
    // Index below 0 appends, 0 prepends, k inserts after child k - 1 (false when there is none).
    virtual bool insertChild(GrObject* child, int index);
    // False unless this object is the parent of the (non-null) reference child.
    virtual bool insertChildAfter(GrObject* child, GrObject* after);
    virtual bool insertChildBefore(GrObject* child, GrObject* before);
    [[nodiscard]] virtual int counter() const;
    virtual void refreshState();
    [[nodiscard]] virtual bool isDirty() const;
    // A kernel mesh of the object with one reference for the caller; null by default.
    [[nodiscard]] virtual MbMesh* createMesh(double sag);
    // Refreshes the representation after the object's data changed.
    virtual void UpdateRepr();
    // Adds to the counter, which never goes below 0; answers the delta.
    virtual int addToCounter(int delta);
    virtual int beforeViewStructure();
    virtual int viewStructureHint();
    [[nodiscard]] virtual bool skipViewStructure();
    virtual void createViewStructure(LYR::Viewport* viewport, double sag);
    [[nodiscard]] virtual LYR::GeometryRep* geometryRep3D() const;

    void setRepId(LYR::NodeKey key) { m_repId = key; }
    void setDirty(bool dirty) { m_dirty = dirty; }
    // Makes the view structure when the object is dirty, then clears the flag.
    GrViewStructure* viewStructure(LYR::Viewport* viewport, double sag);
    [[nodiscard]] GrViewStructure* currentViewStructure() const { return m_viewStructure; }
    [[nodiscard]] LYR::AbsGeometryRep* representation() const { return m_representation; }
    // Takes the representation (an empty one is deleted, answering null) and makes the segment
    // reference and segment data over it.
    LYR::SceneSegmentRef* setRepresentation(LYR::AbsGeometryRep* representation);
    [[nodiscard]] GrCompositeObject* findCompositeById(unsigned id);
    [[nodiscard]] GrCompositeObject* findCompositeByRepId(LYR::NodeKey key);

protected:
    GrViewStructure& ensureViewStructure();

private:
    bool canAdopt(const GrObject* child) const;
    void link(GrObject* child, GrObject* before);

    GrViewStructure* m_viewStructure = nullptr;
    LYR::AbsGeometryRep* m_representation = nullptr;
    GrObject* m_first = nullptr;
    GrObject* m_last = nullptr;
    int m_counter = 0;
    LYR::NodeKey m_repId;
    bool m_dirty = true;
};
