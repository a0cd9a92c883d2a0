#pragma once

// The editor facade of one view: its view, document and scene behind IEditorDocument, with the
// managers that delete and add objects through ordered units and the cursor changer of tools.
// While the document is being read or written, edits are refused (and, during a read, lookups
// answer null): the loader builds the object tree on its own thread. GUI thread only.

#include "vieweditor/gr_ieditordocument.h"
#include "vieweditor/gr_unitaddition.h"
#include "vieweditor/gr_unitdeletion.h"

#include <QCursor>
#include <QObject>
#include <QPointer>

#include <map>
#include <memory>
#include <set>
#include <vector>

class EditorDocument;
class GrObjectBuilder;
class MbItem;
class MbMatrix3D;
class MbPath;
class QWidget;

namespace LYR {
class Material;
} // namespace LYR

// Lets registered holders (units) drop objects, in ascending order of their kinds.
class DeleteManager
{
public:
    explicit DeleteManager(EditorDocument* editor);
    DeleteManager(const DeleteManager&) = default;
    DeleteManager& operator=(const DeleteManager&) = default;

    // Replaces an earlier unit of the kind; null is kept and skipped.
    void registrate(IUnitDeletion::WhatDelete kind, IUnitDeletion* unit);
    // Every unit gets the whole list before any object is detached and deleted; `modify` marks
    // the document modified. An object below an instance stands for its nearest ancestor whose
    // parent is an assembly or the root; objects with a listed ancestor and the root are dropped.
    void deleteNodes(const std::vector<GrObject*>& objects, bool modify);
    void deleteAllNodes();

    // The list the units get for `objects`.
    [[nodiscard]] static std::vector<GrObject*> deletionList(const std::vector<GrObject*>& objects);

private:
    std::map<IUnitDeletion::WhatDelete, IUnitDeletion*> m_units;
    EditorDocument* m_editor;
};

// Adds kernel items to the model and their graphic objects to the tree, then tells the units.
class AddManager
{
public:
    explicit AddManager(EditorDocument* editor);
    AddManager(const AddManager&) = default;
    AddManager& operator=(const AddManager&) = default;

    void registrate(IUnitAddition::WhatAdd kind, IUnitAddition* unit);
    // The item goes into the first assembly at or above `parent` (the root for null), or into the
    // model; answers the new graphic object, null when the builder made none. Takes the item.
    GrObject* addItem(MbItem* item, GrObject* parent);

private:
    // The kernel path of the names from below the root down to the object.
    [[nodiscard]] static MbPath getParentsNamesPath(GrObject* object);

    std::shared_ptr<GrObjectBuilder> m_builder;
    GrDocument* m_document;
    std::map<IUnitAddition::WhatAdd, IUnitAddition*> m_units;
};

// Sets the mouse cursor on the viewport of the editor's view.
class CursorChanger
{
public:
    explicit CursorChanger(IEditorDocument* editor);

    void setCursor(const QCursor& cursor);
    [[nodiscard]] QCursor cursor() const;

private:
    QPointer<QWidget> m_viewport;
};

class EditorDocument : public QObject, public IEditorDocument
{
    Q_OBJECT

public:
    // The view must have its scene and document.
    EditorDocument(GrGraphicsView* view, GrDocument* document);
    ~EditorDocument() override;
    EditorDocument(const EditorDocument&) = delete;
    EditorDocument& operator=(const EditorDocument&) = delete;

    virtual void deleteAllNodes();

    [[nodiscard]] GrCompositeObject* findObjectById(unsigned int id) const override;
    [[nodiscard]] GrCompositeObject* findObjectByRepId(LYR::NodeKey key) const override;
    void deleteSelectedNodes() override;
    [[nodiscard]] SelectManager* selectManager() const override;
    [[nodiscard]] AddManager* addManager() const override;
    [[nodiscard]] DeleteManager* deleteManager() const override;
    [[nodiscard]] CursorChanger* cursorChanger() const override;
    void setVisible(const std::list<GrObject*>& objects, bool visible) override;
    // Only an object whose segment has exactly one material takes the colour.
    void setObjectColor(unsigned int id, const LYR::Color& color) override;
    [[nodiscard]] GrDocument* getDocument() const override;
    [[nodiscard]] GrGraphicsScene* scene() const override;
    [[nodiscard]] GrGraphicsView* view() const override;
    [[nodiscard]] bool embeded() const override;

    // True when no object has the id.
    [[nodiscard]] bool isObjectVisible(unsigned int id) const;
    // The materials of the object's segment; empty without object or segment.
    [[nodiscard]] std::set<LYR::Material*> objectMaterialById(unsigned int id);
    void setObjectVisible(unsigned int id, bool visible);
    void setObjectPlacementMatrix(unsigned int id, const MbMatrix3D& matrix);

    // Whether a read or write of the document runs; edits are refused then.
    [[nodiscard]] bool isBusy() const;
    // Whether a read of the document runs; lookups answer null then.
    [[nodiscard]] bool isLoading() const;
    // False (and logged) while busy.
    bool checkEditable(const char* operation) const;

public slots:
    // The model tree showed or hid objects.
    void slotTreeShowHideChanged(std::list<GrObject*> listObjects);

protected:
    // The segments follow the objects' visibility; the document is marked modified when one
    // changed.
    void upgradeObjectsVisibilityInScene(const std::list<GrObject*>& objects);

private:
    GrGraphicsView* m_view;
    GrDocument* m_document;
    SelectManager* m_selectManager = nullptr; // a Qt child
    DeleteManager* m_deleteManager = nullptr;
    AddManager* m_addManager = nullptr;
    CursorChanger* m_cursorChanger = nullptr;
    bool m_embeded = false;
};
