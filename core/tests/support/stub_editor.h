#pragma once

// An editor facade that answers with what a test hands it (a scene, a document, a selection
// manager) and with nothing else; and one that also finds objects by representation key, for the
// model tree's lookups. For code that only asks the current editor for one of those.

#include "vieweditor/gr_ieditordocument.h"

#include <map>

namespace core_test {

class StubEditor : public IEditorDocument
{
public:
    StubEditor() = default;
    explicit StubEditor(GrGraphicsScene* scene) : sceneBridge(scene) {}
    explicit StubEditor(GrDocument* document) : document(document) {}

    GrCompositeObject* findObjectById(unsigned int) const override { return nullptr; }
    GrCompositeObject* findObjectByRepId(LYR::NodeKey) const override { return nullptr; }
    void deleteSelectedNodes() override {}
    SelectManager* selectManager() const override { return selection; }
    AddManager* addManager() const override { return nullptr; }
    DeleteManager* deleteManager() const override { return nullptr; }
    CursorChanger* cursorChanger() const override { return nullptr; }
    void setVisible(const std::list<GrObject*>&, bool) override {}
    void setObjectColor(unsigned int, const LYR::Color&) override {}
    GrDocument* getDocument() const override { return document; }
    GrGraphicsScene* scene() const override { return sceneBridge; }
    GrGraphicsView* view() const override { return nullptr; }
    bool embeded() const override { return embedded; }

    GrGraphicsScene* sceneBridge = nullptr;
    GrDocument* document = nullptr;
    SelectManager* selection = nullptr;
    bool embedded = false;
};

class KeyedEditor : public StubEditor
{
public:
    std::map<LYR::NodeKey, GrCompositeObject*> m_byKey;

    GrCompositeObject* findObjectByRepId(LYR::NodeKey key) const override
    {
        const auto found = m_byKey.find(key);
        return found == m_byKey.end() ? nullptr : found->second;
    }
};

} // namespace core_test
