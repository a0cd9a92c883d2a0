// The overlay widget base: a new model builds at once while the old one lives until the event loop
// turns; held render objects are taken only when their key is free and go with the widget.

#include "graphics/lyr_renderobject.h"
#include "interaction/widgets/lyr_widget3dbasic.h"
#include "interaction/widgets/lyr_widget3dbasic_p.h"
#include "viewer/lyr_base_application.h"

#include <gtest/gtest.h>

namespace {

using namespace LYR;

// The base takes its private part by reference from a fresh allocation. JoinOnConstruction is
// called in the body, when the base is already constructed.
class PlainWidget : public Widget3DBasic
{
public:
    PlainWidget() : Widget3DBasic(*new Widget3DBasicPrivate, nullptr) { lyr_d().JoinOnConstruction(); }
};

// The deletion flag lives in the test, outside the model, so it can still be read once the model
// is gone.
class CountingModel : public AbstractRenderModel
{
public:
    CountingModel(Object* parent, bool* deleted) : AbstractRenderModel(parent), m_deleted(deleted) {}
    ~CountingModel() override { *m_deleted = true; }
    void BuildModel() override { ++m_builds; }

    int m_builds = 0;

private:
    bool* m_deleted;
};

class TrackedObject : public RenderObject
{
public:
    explicit TrackedObject(int* deletions) : m_deletions(deletions) {}
    // Goes through the base copy constructor, which is how the test gets a second object under the
    // same key.
    TrackedObject(const TrackedObject& other, int* deletions) : RenderObject(other), m_deletions(deletions) {}
    ~TrackedObject() override { ++*m_deletions; }

private:
    int* m_deletions;
};

// The application is a fixture member, so it exists before each test body starts and outlives the
// widgets made there.
class Widget3DBasicTest : public ::testing::Test
{
protected:
    BaseApplication m_application;
};

TEST_F(Widget3DBasicTest, ANewModelBuildsAtOnceAndTheOldOneLivesUntilTheLoopTurns)
{
    PlainWidget widget;
    bool firstDeleted = false;
    bool secondDeleted = false;
    auto* first = new CountingModel(&widget, &firstDeleted);
    auto* second = new CountingModel(&widget, &secondDeleted);

    widget.SetModel(first);
    widget.SetModel(first);
    EXPECT_EQ(first->m_builds, 1) << "the current model again does not rebuild";
    widget.SetModel(second);
    EXPECT_EQ(second->m_builds, 1);
    EXPECT_EQ(widget.GetModel(), second);
    EXPECT_FALSE(firstDeleted) << "deleted later, not at once";
    EXPECT_EQ(first->m_builds, 1);

    widget.SetModel(nullptr);
    EXPECT_EQ(widget.GetModel(), second) << "null is refused";

    // Delivers the deferred delete that replacing the first model posted; up to here that model is
    // still alive.
    BaseApplication::OnProcessSendPostedEvents();
    EXPECT_TRUE(firstDeleted);
    EXPECT_FALSE(secondDeleted) << "the current model stays, as the widget's child";
}

TEST_F(Widget3DBasicTest, AModelReplacedJustBeforeTheWidgetEndsGoesWithIt)
{
    bool firstDeleted = false;
    bool secondDeleted = false;
    {
        PlainWidget widget;
        widget.SetModel(new CountingModel(&widget, &firstDeleted));
        // The first model now waits for its deferred delete, and the scope closes before the loop
        // turns, so the widget itself has to take both models down.
        widget.SetModel(new CountingModel(&widget, &secondDeleted));
    }
    EXPECT_TRUE(firstDeleted);
    EXPECT_TRUE(secondDeleted);
    BaseApplication::OnProcessSendPostedEvents(); // the dropped deferred delete finds nothing (ASan)
}

TEST_F(Widget3DBasicTest, ObjectsAreTakenOnlyUnderAFreeKeyAndGoWithTheWidget)
{
    int deletions = 0;
    {
        PlainWidget widget;
        auto* held = new TrackedObject(&deletions);
        // This copy is on the stack. A widget that took it would delete it, and the end of the
        // scope would destroy it again.
        TrackedObject clash(*held, &deletions); // the same key
        EXPECT_TRUE(widget.AddObject(held));
        EXPECT_FALSE(widget.AddObject(&clash)) << "the first object of a key stays; the second is not taken";
        EXPECT_FALSE(widget.AddObject(nullptr));

        widget.RemoveAllObjects();
        EXPECT_EQ(deletions, 1);
        widget.RemoveAllObjects();
        EXPECT_EQ(deletions, 1) << "nothing left to delete";

        EXPECT_TRUE(widget.AddObject(new TrackedObject(&deletions)));
        // The tally at the end is 4: one from RemoveAllObjects, one for the clashing copy and two
        // for the objects held here. Unlike the copy, two separately made objects have different
        // keys.
        EXPECT_TRUE(widget.AddObject(new TrackedObject(&deletions)));
    }
    // Two held ones with the widget, the refused one with its scope.
    EXPECT_EQ(deletions, 4);
}

} // namespace
