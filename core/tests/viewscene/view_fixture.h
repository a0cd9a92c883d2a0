#pragma once

// What the view test cases share on top of gl_fixture.h: each case's MDI area, a view set up in a
// sub-window of it as the viewer sets one up, and a small assembly to build into it.

#include "gl_fixture.h"

#include "viewdocument/gr_document.h"
#include "viewscene/gr_graphicsview.h"
#include "viewscene/gr_scene.h"

#include "zyn/assembly.h"
#include "zyn/model.h"
#include "zyn/solid.h"

#include "occ/solid_impl.h"
#include "zyn_testkit.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSize>

#include <memory>

namespace core_gltest {

// An assembly of two instances of one box, `dx` apart along x.
inline MbModel* TwoInstancesModel(double dx, MbSolid** shared = nullptr)
{
    auto* solid = zyn::detail::MakeSolid(zyn::testkit::MakeBox());
    if (shared)
        *shared = solid;
    auto* assembly = new MbAssembly();
    assembly->AddItem(*new MbInstance(*solid, MbPlacement3D()));
    assembly->AddItem(*new MbInstance(*solid, MbPlacement3D(MbCartPoint3D(dx, 0.0, 0.0), MbVector3D(0, 0, 1))));
    auto* model = new MbModel();
    model->AddItem(*assembly, SimpleName(7));
    return model;
}

// A view in a sub-window of `area` with its document and its scene (made by `makeScene`, which
// gets the view as parent) wired as the viewer wires them, and the default tool made; the caller
// shows the sub-window. The view is closed at the end.
template <class View = GrGraphicsView, class Scene = GrGraphicsScene>
struct ViewInSubWindow {
    View* view = new View();
    GrDocument* document = nullptr;
    Scene* scene = nullptr;
    QMdiSubWindow* sub = nullptr;

    template <class MakeScene>
    ViewInSubWindow(QMdiArea& area, const QSize& size, MakeScene makeScene)
    {
        view->resize(size);
        sub = area.addSubWindow(view);
        view->init();
        document = new GrDocument(view);
        scene = makeScene(view);
        view->setDocument(document);
        view->setScene(scene);
        document->init();
        view->createActionDefault(true);
        QObject::connect(document, &GrDocument::rebuildAllReps, scene, &GrGraphicsScene::slotStartRebuildAllReps);
    }
    ~ViewInSubWindow() { view->close(); }
    ViewInSubWindow(const ViewInSubWindow&) = delete;
    ViewInSubWindow& operator=(const ViewInSubWindow&) = delete;
};

// Each case's MDI area of the given size, shown and exposed, gone at the case's end.
class MdiAreaTest : public ::testing::Test
{
protected:
    explicit MdiAreaTest(const QSize& size) : m_size(size) {}
    void SetUp() override
    {
        ASSERT_NE(qgetenv("DISPLAY"), QByteArray()) << "gl tests need an X display (run under Xvfb)";
        EnsureSetUp();
        m_area = std::make_unique<QMdiArea>();
        m_area->resize(m_size);
        m_area->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_area.get()));
    }
    void TearDown() override
    {
        m_area.reset();
        QTest::qWait(20);
    }
    std::unique_ptr<QMdiArea> m_area;

private:
    QSize m_size;
};

} // namespace core_gltest
