/*
 * Sets up a scene with three objects and an editor that knows them, so that selection code can be
 * run without a window or a mouse. One number ties an object together: Key(n) names its segment
 * and its render object, and the editor finds its TestObject by the id n or by that key. SetUp
 * creates the scene, gives it to the editor, fetches the content and then adds the objects, so a
 * derived SetUp has to call it before it touches any of them. Tests build picks with the same keys
 * and pass them to the code under test. TearDown calls prepareDelete before it destroys the scene.
 */
#pragma once

// A scene bridge without a view, an editor that looks objects up in a map, and objects whose
// segments and render objects sit in the scene's main content: what the selection tests share.

#include "stub_editor.h"
#include "stub_object.h"

#include "vieweditor/gr_ieditordocument.h"
#include "vieweditor/gr_selectkey.h"
#include "viewdocument/gr_document.h"
#include "viewdocument/gr_object.h"
#include "viewscene/gr_scene.h"

#include "corelib/nodes/lyr_scenesegment.h"
#include "corelib/visual/lyr_pickselectionevent.h"
#include "graphics/lyr_rendercontainer.h"
#include "graphics/lyr_renderobject.h"
#include "rendering/lyr_scenecontent.h"
#include "viewer/lyr_base_application.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace selection_test {

// Fixed keys far above the generated ones.
inline LYR::NodeKey Key(unsigned n)
{
    // Key(1) is 0x7E000001. The ull suffix makes the sum 64 bits wide, so it cannot wrap for any
    // unsigned n.
    return LYR::NodeKey(0x7E000000ull + n);
}

// Solid is the default type, and the tests that ask for selected objects by type count on it.
class TestObject : public core_test::StubObject
{
public:
    TestObject(unsigned id, LYR::NodeKey key, GrObjectType type = GrSolidType)
        : StubObject(id, key, QString(), type)
    {
    }
};

class TestScene : public GrGraphicsScene
{
public:
    using GrGraphicsScene::GrGraphicsScene;
};

// Both pointers are borrowed and stay null until a test sets them; the objects in the map are
// owned. Erasing an entry imitates an object that is gone from the document while its scene node
// remains.
class FakeEditor : public core_test::StubEditor
{
public:
    std::map<unsigned, std::unique_ptr<TestObject>> m_objects;
    GrGraphicsScene* m_scene = nullptr;
    GrDocument* m_document = nullptr;

    GrCompositeObject* findObjectById(unsigned id) const override
    {
        auto found = m_objects.find(id);
        return found == m_objects.end() ? nullptr : found->second.get();
    }
    GrCompositeObject* findObjectByRepId(LYR::NodeKey key) const override
    {
        // Walks the map in order of id and compares keys; an unknown key gives null, as an unknown
        // id does above.
        for (const auto& entry : m_objects)
            if (entry.second->repId() == key)
                return entry.second.get();
        return nullptr;
    }
    GrDocument* getDocument() const override { return m_document; }
    GrGraphicsScene* scene() const override { return m_scene; }
};

// Objects 1..n with keys Key(n): a segment under the root and a render object each.
class SelectionFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_scene = std::make_unique<TestScene>();
        m_editor.m_scene = m_scene.get();
        m_content = static_cast<LYR::GraphicView*>(m_scene.get())->GetSceneContent();
        ASSERT_NE(m_content, nullptr);
        for (unsigned n = 1; n <= 3; ++n)
            addObject(n);
    }
    void TearDown() override
    {
        m_scene->prepareDelete();
        m_scene.reset();
    }

    void addObject(unsigned n)
    {
        m_content->GetRootSegment()->AddSegment(new LYR::SceneSegment(Key(n), nullptr));
        // No geometry is needed, because the tests look at render states and not at pixels; the
        // cast picks the constructor for wireframe geometry. The object is a local:
        // renderObject(n) later reads the container's entry with the same key.
        LYR::RenderObject object(static_cast<LYR::WireframeGeometry*>(nullptr), Key(n));
        ASSERT_TRUE(m_content->GetContainer()->AddObject(object, 0));
        m_editor.m_objects[n] = std::make_unique<TestObject>(n, Key(n));
    }

    LYR::RenderObject* renderObject(unsigned n) const { return m_content->GetContainer()->GetObjectById(Key(n)); }

    // With n = 0 the pick has a null key and so stands for empty space. Primitive 7 is the default
    // that the tests name again when they check a selected primitive.
    static std::shared_ptr<LYR::PickSelectionEvent> Pick(unsigned n, LYR::PickSelectionEvent::TypeObject type,
                                                         int geometry = 0, unsigned primitive = 7, unsigned flags = 0)
    {
        auto pick = std::make_shared<LYR::PickSelectionEvent>(n ? Key(n) : LYR::NodeKey(), geometry, LYR::NodeKey(),
                                                              primitive);
        pick->SetTypeObject(type);
        pick->SetFlags(flags);
        return pick;
    }

    // Declared before the scene, so it is constructed first and destroyed last.
    LYR::BaseApplication m_application;
    std::unique_ptr<TestScene> m_scene;
    FakeEditor m_editor;
    // Belongs to the scene and is valid only until TearDown resets it.
    LYR::SceneContent* m_content = nullptr;
};

} // namespace selection_test
