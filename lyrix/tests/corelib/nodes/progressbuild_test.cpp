// The build progress: counts, the signals, and the four ways a build ends (normal, empty walk,
// replaced, unload), through the generator's entry points as geometries use them.

#include "corelib/nodes/lyr_progressbuild.h"
#include "corelib/nodes/lyr_progressbuild_p.h"
#include "corelib/nodes/lyr_scenegenerator.h"
#include "corelib/nodes/lyr_scenegenerator_p.h"
#include "render/geometry/lyr_mathgeometry.h"
#include "viewer/lyr_base_application.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace LYR;

// Ends whatever build is current (an empty build ends at any completion) and runs its deletion.
void DropCurrentBuild()
{
    SceneGeneratorPrivate* d = SceneGenerator::Instance()->lyr_d();
    if (ProgressBuild* build = d->m_pCurrentBuild) {
        // The pointer is cleared before the deletion is asked for, so the generator no longer
        // names a build that is about to die, even while that build's slots run.
        d->m_pCurrentBuild = nullptr;
        build->DeferredDelete();
    }
    // Runs deletions that are already waiting too, such as that of a build which ended earlier in
    // the test.
    BaseApplication::OnProcessSendPostedEvents();
}

// What one build told its listeners.
struct BuildSignals {
    std::vector<int> values;
    int completed = 0;
};

// Both slots hold heard by reference, so it must still exist whenever the build emits. Signals are
// disposed of through context, which the caller owns.
void Listen(ProgressBuild* build, const Object& context, BuildSignals& heard)
{
    Object::Connect(build, &ProgressBuild::ValueModified, &context, [&heard](int v) { heard.values.push_back(v); });
    Object::Connect(build, &ProgressBuild::BuildAllCompleted, &context, [&heard] { ++heard.completed; });
}

enum class BuildOp { Add, Complete, Destroy, Replace };

struct BuildStep {
    BuildOp op;
    int geometry; // index into three geometries; unused for Replace
};

// One scripted build: the steps run in order against the first build created, and the other fields
// are what that build must show. currentAfterStep needs one entry per step, which the test asserts
// before it starts.
struct BuildCase {
    std::string name;
    std::vector<BuildStep> steps;
    // The expected maximum and value are those seen when BuildAllCompleted arrives, or after the
    // last step if the build is still alive then.
    int maximum;
    int value;
    // The arguments of ValueModified in the order they arrive; a change that leaves the value
    // alone must add nothing here.
    std::vector<int> values;
    std::vector<bool> currentAfterStep; // is the first build still current after each step
    int completedBeforeLoop;            // BuildAllCompleted of the first build before events run
    int completedAfterLoop;
};

void PrintTo(const BuildCase& c, std::ostream* os)
{
    *os << c.name;
}

// The generator is one instance shared by the tests, so a build left over from an earlier test
// would still be current. The fixture therefore drops the current build both before and after each
// case.
class ProgressBuildCases : public ::testing::TestWithParam<BuildCase>
{
protected:
    void SetUp() override { DropCurrentBuild(); }
    void TearDown() override
    {
        // Geometries go first, because destroying a pending one reports to its build. Dropping the
        // build afterwards then clears up whatever that leaves behind.
        m_geometries.clear();
        DropCurrentBuild();
    }

    BaseApplication m_application;
    std::vector<std::unique_ptr<MathGeometry>> m_geometries;
};

TEST_P(ProgressBuildCases, CountsSignalsAndEnd)
{
    const BuildCase& c = GetParam();
    for (int i = 0; i < 3; ++i)
        m_geometries.push_back(std::make_unique<MathGeometry>());
    SceneGenerator* generator = SceneGenerator::Instance();
    SceneGeneratorPrivate* d = generator->lyr_d();
    ProgressBuild* build = generator->CreateProgressBuild();
    ASSERT_EQ(generator->GetCurrentProgressBuild(), build);
    const Object context;
    BuildSignals heard;
    Listen(build, context, heard);
    int maximum = -1;
    int value = -1;
    // Turns false once BuildAllCompleted has arrived. From then on the build pointer may dangle
    // and must be neither dereferenced nor compared.
    bool alive = true;
    // The counts are copied inside the slot because the build still exists there and may be gone
    // once the signal has been delivered.
    Object::Connect(build, &ProgressBuild::BuildAllCompleted, &context, [&] {
        maximum = build->GetMaximum();
        value = build->GetValue();
        alive = false;
    });

    ASSERT_EQ(c.steps.size(), c.currentAfterStep.size());
    for (std::size_t s = 0; s < c.steps.size(); ++s) {
        const BuildStep& step = c.steps[s];
        MathGeometry* geometry = step.op == BuildOp::Replace ? nullptr : m_geometries[step.geometry].get();
        switch (step.op) {
        case BuildOp::Add:
            d->RegisterGeometry(geometry);
            break;
        case BuildOp::Complete:
            d->CompleteGeometry(geometry);
            break;
        case BuildOp::Destroy:
            // No call to the generator is made here: the destructor of the geometry has to report
            // to the build by itself.
            m_geometries[step.geometry].reset();
            break;
        case BuildOp::Replace:
            (void)generator->CreateProgressBuild();
            break;
        }
        // A dead build's address may already belong to its successor.
        EXPECT_EQ(alive && generator->GetCurrentProgressBuild() == build, c.currentAfterStep[s])
            << "after step " << s;
    }
    // Reached with a build that is still running, and also with one that has ended but awaits its
    // deferred deletion, so reading it is still allowed. In the second case the slot reads the
    // counts again when the events run.
    if (alive) {
        maximum = build->GetMaximum();
        value = build->GetValue();
        EXPECT_EQ(build->GetMinimum(), 0);
    }
    // The two counts separate the ways of ending. A build that finishes normally stops being
    // current at once but emits BuildAllCompleted only when posted events run, so it gives 0 and
    // then 1. A replaced build emits inside CreateProgressBuild, so it gives 1 already here.
    EXPECT_EQ(heard.completed, c.completedBeforeLoop);
    BaseApplication::OnProcessSendPostedEvents();
    EXPECT_EQ(heard.completed, c.completedAfterLoop);
    EXPECT_EQ(maximum, c.maximum);
    EXPECT_EQ(value, c.value);
    EXPECT_EQ(heard.values, c.values);
}

const BuildStep kAdd0{BuildOp::Add, 0}, kAdd1{BuildOp::Add, 1}, kAdd2{BuildOp::Add, 2};
const BuildStep kComplete0{BuildOp::Complete, 0}, kComplete1{BuildOp::Complete, 1},
    kComplete2{BuildOp::Complete, 2};
const BuildStep kDestroy0{BuildOp::Destroy, 0}, kDestroy1{BuildOp::Destroy, 1};
const BuildStep kReplace{BuildOp::Replace, 0};

// In DoneThenAddedAgainCountsAgain two additions make the maximum 2 and the first completion makes
// the value 1. Geometry 0 is no longer pending, so adding it again raises the maximum to 3, and
// the last two completions bring the value to 3. In SameGeometryTwiceCountsOnce the second
// addition finds the geometry still pending and changes nothing. A stranger's completion ends an
// empty build but leaves one with pending geometries alone, while a stranger's destruction does
// not end even an empty build.
INSTANTIATE_TEST_SUITE_P(
    Build, ProgressBuildCases,
    ::testing::Values(
        BuildCase{"SameGeometryTwiceCountsOnce", {kAdd0, kAdd0, kComplete0}, 1, 1, {1}, {true, true, false}, 0, 1},
        BuildCase{"DoneThenAddedAgainCountsAgain",
                  {kAdd0, kAdd1, kComplete0, kAdd0, kComplete0, kComplete1},
                  3,
                  3,
                  {1, 2, 3},
                  {true, true, true, true, true, false},
                  0,
                  1},
        BuildCase{"CompletedOutOfOrderEndsAfterTheLast",
                  {kAdd0, kAdd1, kAdd2, kComplete1, kComplete2, kComplete0},
                  3,
                  3,
                  {1, 2, 3},
                  {true, true, true, true, true, false},
                  0,
                  1},
        BuildCase{"NothingAddedStaysCurrent", {}, 0, 0, {}, {}, 0, 0},
        BuildCase{"AnyCompletionEndsAnEmptyBuild", {kComplete0}, 0, 0, {}, {false}, 0, 1},
        BuildCase{"CompletionOfAStrangerChangesNoCount", {kAdd0, kComplete1}, 1, 0, {}, {true, true}, 0, 0},
        BuildCase{"ReplacedWithTwoPendingEndsAtOnce",
                  {kAdd0, kAdd1, kReplace, kComplete0, kComplete1},
                  2,
                  0,
                  {},
                  {true, true, false, false, false},
                  1,
                  1},
        BuildCase{"DestroyedWhilePendingCountsAsDone",
                  {kAdd0, kAdd1, kDestroy0, kDestroy1},
                  2,
                  2,
                  {1, 2},
                  {true, true, true, false},
                  0,
                  1},
        BuildCase{"DestroyedStrangerLeavesAnEmptyBuildCurrent", {kDestroy0}, 0, 0, {}, {true}, 0, 0}),
    [](const ::testing::TestParamInfo<BuildCase>& info) { return info.param.name; });

TEST(ProgressBuild, ReplacedBuildsGeometriesDoNotCountInTheNext)
{
    BaseApplication application;
    DropCurrentBuild();
    SceneGenerator* generator = SceneGenerator::Instance();
    MathGeometry first;
    MathGeometry second;
    MathGeometry third;
    ProgressBuild* old = generator->CreateProgressBuild();
    generator->lyr_d()->RegisterGeometry(&first);
    generator->lyr_d()->RegisterGeometry(&second);
    (void)old;
    ProgressBuild* next = generator->CreateProgressBuild();
    // The new build needs a pending geometry of its own before the old ones complete, since an
    // empty build would be ended by any completion.
    generator->lyr_d()->RegisterGeometry(&third);
    const Object context;
    BuildSignals heard;
    Listen(next, context, heard);
    generator->lyr_d()->CompleteGeometry(&first);
    generator->lyr_d()->CompleteGeometry(&second);
    EXPECT_EQ(next->GetMaximum(), 1);
    EXPECT_EQ(next->GetValue(), 0);
    EXPECT_TRUE(heard.values.empty());
    EXPECT_EQ(generator->GetCurrentProgressBuild(), next);
    // The build still waits for the third geometry, so the one BuildAllCompleted comes from its
    // deletion.
    DropCurrentBuild();
    EXPECT_EQ(heard.completed, 1);
}

// A slot of the dying build may ask for the next one: the dying build is no longer current.
TEST(ProgressBuild, SlotOfTheEndingBuildMayCreateTheNext)
{
    BaseApplication application;
    DropCurrentBuild();
    SceneGenerator* generator = SceneGenerator::Instance();
    const Object context;
    ProgressBuild* made = nullptr;
    ProgressBuild* first = generator->CreateProgressBuild();
    // The slot runs while posted events are processed, after the completion below has taken the
    // first build out of the generator. The new build must survive the rest of the first one's
    // deletion.
    Object::Connect(first, &ProgressBuild::BuildAllCompleted, &context, [&] {
        EXPECT_NE(generator->GetCurrentProgressBuild(), first);
        made = generator->CreateProgressBuild();
    });
    generator->lyr_d()->CompleteGeometry(nullptr); // ends the empty build
    BaseApplication::OnProcessSendPostedEvents();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(generator->GetCurrentProgressBuild(), made);
    DropCurrentBuild();
}

TEST(ProgressBuild, ReflectsThreeReadOnlyPropertiesAndTwoSignals)
{
    const MetaObject& meta = ProgressBuild::GetStaticMetaObject();
    EXPECT_STREQ(meta.GetClassName(), "ProgressBuild");
    EXPECT_EQ(meta.GetSuperClass(), &Object::GetStaticMetaObject());
    struct Row {
        const char* name;
        bool notify;
    };
    for (const Row& row : {Row{"minimum", false}, Row{"maximum", false}, Row{"value", true}}) {
        const int index = meta.GetIndexProp(row.name);
        ASSERT_GE(index, 0) << row.name;
        const MetaProperty property = meta.GetPropByIndex(index);
        EXPECT_STREQ(property.GetTypeName(), "int") << row.name;
        EXPECT_FALSE(property.IsWritable()) << row.name;
        EXPECT_EQ(property.HasNotifySignal(), row.notify) << row.name;
    }
    // Subtracting the offsets leaves out what is inherited from Object: three properties and two
    // methods, the methods being the two signals.
    EXPECT_EQ(meta.GetPropCount() - meta.GetPropOffset(), 3);
    EXPECT_EQ(meta.GetMethodCount() - meta.GetMethodOffset(), 2);
    EXPECT_GE(meta.GetIndexSignal("ValueModified(int)"), 0);
    EXPECT_GE(meta.GetIndexSignal("BuildAllCompleted()"), 0);
    EXPECT_EQ(meta.GetPropByIndex(meta.GetIndexProp("value")).GetNotifySignal().MethodSignature(),
              String("ValueModified(int)"));

    BaseApplication application;
    DropCurrentBuild();
    ProgressBuild* build = SceneGenerator::Instance()->CreateProgressBuild();
    // Writing through reflection must report failure and leave the value at 0, not merely be
    // ignored.
    EXPECT_FALSE(meta.GetPropByIndex(meta.GetIndexProp("value")).Write(build, Variant(5)));
    EXPECT_EQ(build->GetValue(), 0);
    EXPECT_EQ(meta.GetPropByIndex(meta.GetIndexProp("maximum")).Read(build).GetInt(), 0);
    DropCurrentBuild();
}

// Leaving the process with one build current and one awaiting its deferred deletion (own
// process: the generator's unload runs at exit).
TEST(ProgressBuildExit, OneCurrentOneAwaitingDeletion)
{
    SceneGenerator* generator = SceneGenerator::Instance();
    (void)generator->CreateProgressBuild();
    generator->lyr_d()->CompleteGeometry(nullptr); // hands it to deferred deletion
    ProgressBuild* current = generator->CreateProgressBuild();
    // The test stops here without dropping the build or running posted events, because both builds
    // have to be left for the exit of the process.
    EXPECT_EQ(generator->GetCurrentProgressBuild(), current);
}

} // namespace
