#pragma once

// Graphic objects built by hand, an editor that finds them by representation key, and a model
// tree fed with them as the loader feeds it: what the model-tree cases share.

#include "stub_editor.h"
#include "stub_object.h"

#include "treepanel/gr_treemodelview.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

namespace tree_test {

inline LYR::NodeKey Key(unsigned n)
{
    return LYR::NodeKey(0x7D000000ull + n);
}

using TestObject = core_test::StubObject;
using FakeEditor = core_test::KeyedEditor;

// Objects by name, owned by the root; each is announced to the tree when it is made.
class ObjectTree
{
public:
    ObjectTree(TreeModelView& tree, FakeEditor& editor) : m_tree(tree), m_editor(editor) {}

    TestObject* add(const std::string& name, const std::string& parent = {}, GrObjectType type = GrAssemblyType,
                    bool visible = true)
    {
        const unsigned id = ++m_lastId;
        auto* object = new TestObject(id, Key(id), QString::fromStdString(name), type);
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
