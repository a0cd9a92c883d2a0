#pragma once

// A graphics view with its scene, document and editor facade set up as the viewer sets one up,
// over a small model:
//   root
//   ├── assembly (name 7)
//   │   ├── instance of the box (solid)
//   │   └── instance of the box, 100 along x (solid)
//   └── cylinder (name 8)

#include "viewdocument/gr_document.h"
#include "viewdocument/gr_model.h"
#include "viewdocument/gr_objectbuilder.h"
#include "vieweditor/gr_editordocument.h"
#include "vieweditor/gr_selectmanager.h"
#include "viewscene/gr_graphicsview.h"
#include "viewscene/gr_scene.h"

#include "../viewscene/gl_fixture.h"

#include "corelib/nodes/lyr_scenesegment.h"
#include "rendering/lyr_scenecontent.h"

#include "zyn/assembly.h"
#include "zyn/model.h"
#include "zyn/solid.h"

#include "occ/solid_impl.h"
#include "zyn_testkit.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace facade_test {

inline MbModel* SampleModel()
{
    auto* box = zyn::detail::MakeSolid(zyn::testkit::MakeBox());
    auto* assembly = new MbAssembly();
    assembly->AddItem(*new MbInstance(*box, MbPlacement3D()));
    assembly->AddItem(*new MbInstance(*box, MbPlacement3D(MbCartPoint3D(100.0, 0.0, 0.0), MbVector3D(0, 0, 1))));
    auto* model = new MbModel();
    model->AddItem(*assembly, SimpleName(7));
    model->AddItem(*zyn::detail::MakeSolid(zyn::testkit::MakeCylinder()), SimpleName(8));
    return model;
}

// The library's application goes with the test environment, before the exit handlers.
class ApplicationEnvironment : public ::testing::Environment
{
public:
    void TearDown() override { core_gltest::LyrixApplication().reset(); }
};
inline const bool kApplicationEnvironment =
    (::testing::AddGlobalTestEnvironment(new ApplicationEnvironment()), true);

// A view, its scene, document and facade, torn down as the viewer closes a view. Shown (under X)
// the view gets its OpenGL viewport and the scene can build segments.
class Facade
{
public:
    explicit Facade(bool embedded = false, bool shown = false)
        : m_application((core_gltest::EnsureSetUp(), 0)), m_view(embedded ? new GrGraphicsViewEmbeded() : new GrGraphicsView())
    {
        m_view->resize(320, 240);
        document = new GrDocument(m_view.get());
        scene = new GrGraphicsScene({}, m_view.get(), false);
        m_view->setDocument(document);
        m_view->setScene(scene);
        document->init();
        m_view->createActionDefault(true);
        editor = m_view->editorDocument();
        QObject::connect(document, &GrDocument::rebuildAllReps, scene, &GrGraphicsScene::slotStartRebuildAllReps);
        if (shown) {
            m_view->init();
            m_view->show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(m_view.get()));
        }
    }
    ~Facade()
    {
        m_view->close();
        m_view.reset();
    }
    Facade(const Facade&) = delete;
    Facade& operator=(const Facade&) = delete;

    GrGraphicsView* view() const { return m_view.get(); }

    // The model's graphic objects, without segments.
    void fill(MbModel* model = SampleModel())
    {
        GrObjectBuilder builder(document);
        std::vector<SPtr<MbModel>> models{SPtr<MbModel>(model)};
        builder.calcCountObjects(models);
        ASSERT_TRUE(builder.buildGrModel(models));
    }
    // The segments of the whole tree.
    void build()
    {
        QSignalSpy finished(scene, &GrGraphicsScene::finishBuild);
        scene->slotStartRebuildAllReps(document->graphicsModel());
        ASSERT_TRUE(QTest::qWaitFor([&] { return finished.count() > 0; }, 30000));
    }

    // Selects the object under a key of its own, with a bare segment for it when the scene has
    // not built one.
    void select(GrObject* object, unsigned long long key)
    {
        auto* composite = dynamic_cast<GrCompositeObject*>(object);
        ASSERT_NE(composite, nullptr);
        composite->setRepId(LYR::NodeKey(key));
        LYR::SceneContent* content = scene->GetSceneContent();
        if (!content->GetSegment(LYR::NodeKey(key)))
            content->GetRootSegment()->AddSegment(new LYR::SceneSegment(LYR::NodeKey(key), nullptr));
        editor->selectManager()->select(SelectKey(LYR::NodeKey(key)), false);
    }

    GrModel* root() const { return document->graphicsModel(); }
    GrObject* assembly() const { return root()->child(0); }
    GrObject* instance(int i) const { return assembly()->child(i); }
    GrObject* boxOf(int i) const { return instance(i)->child(0); }
    GrObject* cylinder() const { return root()->child(1); }

    GrDocument* document = nullptr;
    GrGraphicsScene* scene = nullptr;
    EditorDocument* editor = nullptr;

private:
    int m_application;
    std::unique_ptr<GrGraphicsView> m_view;
};

struct Call {
    int kind;
    std::vector<GrObject*> objects;
    // Whether every object still had its parent when the unit was called.
    bool attached;
};

class RecordingUnit : public IUnitDeletion
{
public:
    explicit RecordingUnit(std::vector<Call>& calls) : m_calls(calls) {}
    void deleteNodes(WhatDelete kind, const std::vector<GrObject*>& objects) override
    {
        bool attached = true;
        for (GrObject* object : objects)
            attached = attached && object->parent() != nullptr && object->parent()->isSelfOrAncestorOf(object);
        m_calls.push_back({kind, objects, attached});
    }
    void deleteAllNodes(WhatDelete kind) override { m_calls.push_back({100 + kind, {}, true}); }

private:
    std::vector<Call>& m_calls;
};

} // namespace facade_test
