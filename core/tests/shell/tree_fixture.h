#pragma once

// Graphic objects built by hand, an editor that finds them by representation key, and a model
// tree fed with them as the loader feeds it: what the model-tree cases share.

#include "shell/gr_treemodelview.h"
#include "vieweditor/gr_ieditordocument.h"
#include "viewdocument/gr_object.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

namespace tree_test {

inline LYR::NodeKey Key(unsigned n)
{
    return LYR::NodeKey(0x7D000000ull + n);
}

class TestObject : public GrCompositeObject
{
public:
    TestObject(unsigned id, const QString& name, GrObjectType type) : m_type(type)
    {
        setId(id);
        setRepId(Key(id));
        initName(name);
    }
    MbItem* mathItem() const override { return nullptr; }
    GrObjectType type() const override { return m_type; }

private:
    GrObjectType m_type;
};

class FakeEditor : public IEditorDocument
{
public:
    std::map<LYR::NodeKey, GrCompositeObject*> m_byKey;

    GrCompositeObject* findObjectById(unsigned) const override { return nullptr; }
    GrCompositeObject* findObjectByRepId(LYR::NodeKey key) const override
    {
        const auto found = m_byKey.find(key);
        return found == m_byKey.end() ? nullptr : found->second;
    }
    void deleteSelectedNodes() override {}
    SelectManager* selectManager() const override { return nullptr; }
    AddManager* addManager() const override { return nullptr; }
    DeleteManager* deleteManager() const override { return nullptr; }
    CursorChanger* cursorChanger() const override { return nullptr; }
    void setVisible(const std::list<GrObject*>&, bool) override {}
    void setObjectColor(unsigned, const LYR::Color&) override {}
    GrDocument* getDocument() const override { return nullptr; }
    GrGraphicsScene* scene() const override { return nullptr; }
    GrGraphicsView* view() const override { return nullptr; }
    bool embeded() const override { return false; }
};

// Objects by name, owned by the root; each is announced to the tree when it is made.
class ObjectTree
{
public:
    ObjectTree(TreeModelView& tree, FakeEditor& editor) : m_tree(tree), m_editor(editor) {}

    TestObject* add(const std::string& name, const std::string& parent = {}, GrObjectType type = GrAssemblyType,
                    bool visible = true)
    {
        auto* object = new TestObject(++m_lastId, QString::fromStdString(name), type);
        object->setVisible(visible);
        GrObject* up = parent.empty() ? nullptr : m_objects.at(parent);
        if (up)
            up->appendChild(object);
        else
            m_roots.emplace_back(object);
        m_objects[name] = object;
        m_editor.m_byKey[object->repId()] = object;
        m_tree.slotAppendItem(object, up);
        return object;
    }
    TestObject* operator[](const std::string& name) const { return m_objects.at(name); }
    GrTreeObjectItem* row(const std::string& name) const { return m_tree.itemOf(m_objects.at(name)); }
    // Takes an object and its subtree out of the bookkeeping, as the deletion manager does
    // after the units have let it go.
    void destroy(const std::string& name)
    {
        TestObject* object = m_objects.at(name);
        for (auto it = m_objects.begin(); it != m_objects.end();) {
            if (object->isSelfOrAncestorOf(it->second)) {
                m_editor.m_byKey.erase(it->second->repId());
                it = m_objects.erase(it);
            } else {
                ++it;
            }
        }
        if (GrObject* parent = object->parent())
            parent->removeChild(object);
        for (auto it = m_roots.begin(); it != m_roots.end(); ++it) {
            if (it->get() == object) {
                m_roots.erase(it);
                return;
            }
        }
        delete object;
    }

private:
    TreeModelView& m_tree;
    FakeEditor& m_editor;
    unsigned m_lastId = 0;
    std::map<std::string, TestObject*> m_objects;
    std::vector<std::unique_ptr<GrObject>> m_roots;
};

} // namespace tree_test
