#pragma once

// The editor facade as tools, plug-ins and hosts see it: lookups, managers and the objects of one
// view and its document. It also keeps the process-wide current editor. The order of the virtual
// operations is shared with plug-ins: never reorder. GUI thread only.

#include "corelib/kernel/lyr_color.h"
#include "corelib/nodes/lyr_nodekey.h"

#include <QString>

#include <list>

class AddManager;
class CursorChanger;
class DeleteManager;
class GrCompositeObject;
class GrDocument;
class GrGraphicsScene;
class GrGraphicsView;
class GrObject;
class SelectManager;

class IEditorDocument
{
public:
    virtual ~IEditorDocument();
    // Null when no object has the id.
    [[nodiscard]] virtual GrCompositeObject* findObjectById(unsigned int id) const = 0;
    // Null when no object's representation has the key.
    [[nodiscard]] virtual GrCompositeObject* findObjectByRepId(LYR::NodeKey key) const = 0;
    virtual void deleteSelectedNodes() = 0;
    [[nodiscard]] virtual SelectManager* selectManager() const = 0;
    [[nodiscard]] virtual AddManager* addManager() const = 0;
    [[nodiscard]] virtual DeleteManager* deleteManager() const = 0;
    [[nodiscard]] virtual CursorChanger* cursorChanger() const = 0;
    virtual void setVisible(const std::list<GrObject*>& objects, bool visible) = 0;
    virtual void setObjectColor(unsigned int id, const LYR::Color& color) = 0;
    [[nodiscard]] virtual GrDocument* getDocument() const = 0;
    [[nodiscard]] virtual GrGraphicsScene* scene() const = 0;
    [[nodiscard]] virtual GrGraphicsView* view() const = 0;
    [[nodiscard]] virtual bool embeded() const = 0;

    // Null at start.
    [[nodiscard]] static IEditorDocument* currentEditor();
    // Logs only when the editor changes.
    static void setCurrentEditor(IEditorDocument* editor);
    // An address as the log writes it.
    [[nodiscard]] static QString addressText(const void* address);

private:
    static IEditorDocument* s_currentEditor;
};
