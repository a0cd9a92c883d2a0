/*
 * Checks how a process manager registers processes under ids, runs one of them at a time through
 * activate, motion and deactivate, and deletes those it still holds. It then checks how a process
 * owns and drives copies of its representations. Processes and representations that log their
 * calls and their own destruction into a shared journal make call order and ownership visible. The
 * journal has to outlive whatever writes to it, so each test declares it first. Where the order of
 * deletions is not fixed, the entries are sorted before they are compared.
 */
#include "corelib/kernel/lyr_event.h"
#include "graphics/lyr_viewport.h"
#include "interaction/lyr_processmanager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <vector>

using namespace LYR;

namespace {

// What the processes of one test did, in order ("3:activate", "3:deleted", ...).
using Journal = std::vector<std::string>;

class RecordingProcess : public Process
{
public:
    // The last argument is the answer Motion gives, so a test can tell the process's own result
    // from the manager's false when nothing is active.
    RecordingProcess(int tag, Journal* journal, bool moved = true)
        : Process(nullptr, nullptr), m_tag(std::to_string(tag)), m_pJournal(journal), m_moved(moved)
    {
    }
    // Logging the destruction is what shows who deleted a process, and when.
    ~RecordingProcess() override { Note("deleted"); }

    void Activate(ProcessEvent*) override { Note("activate"); }
    bool Motion(ProcessEvent*) override
    {
        Note("motion");
        return m_moved;
    }
    void Deactivate() override { Note("deactivate"); }

private:
    void Note(const char* what) { m_pJournal->push_back(m_tag + ":" + what); }

    std::string m_tag;
    Journal* m_pJournal;
    bool m_moved;
};

TEST(ProcessManagerTest, AddingUnderATakenIdKeepsTheFirstAndLeavesTheSecondToTheCaller)
{
    Journal journal;
    // The manager refuses this process, so the test must own it. It outlives the manager's scope
    // and is still alive when the journal is compared, hence no entry for 2 there.
    auto second = std::make_unique<RecordingProcess>(2, &journal);
    {
        ProcessManager manager;
        auto* first = new RecordingProcess(1, &journal);
        manager.AddProcess(first, 3);
        manager.AddProcess(second.get(), 3);
        EXPECT_EQ(manager.GetProcess(3), first);
    }
    // The manager deleted only what it registered.
    EXPECT_EQ(journal, Journal({"1:deleted"}));
}

TEST(ProcessManagerTest, RemovingTheActiveProcessEndsTheActiveStateWithoutDeletingIt)
{
    Journal journal;
    // Removal gives the process back without deleting it, so the unique pointer can own it
    // throughout. It has to be removed before the manager ends, or it would be deleted twice.
    auto removed = std::make_unique<RecordingProcess>(4, &journal);
    ProcessManager manager;
    manager.AddProcess(removed.get(), 4);
    CameraEvent press(10.0, 20.0);
    manager.ActivateProcess(4, &press);
    ASSERT_TRUE(manager.IsExistActiveProcess());

    manager.RemoveProcess(4);
    EXPECT_FALSE(manager.IsExistActiveProcess());
    EXPECT_EQ(manager.GetActiveProcessId(), 0);
    EXPECT_EQ(manager.GetProcess(4), nullptr);
    // With the active state gone, a motion answers false and a deactivation does nothing; neither
    // reaches the removed process, although it still exists.
    EXPECT_FALSE(manager.MoveActivateProcess(&press));
    manager.DeactivateProcess();
    // Activated once; no deactivation and no deletion.
    EXPECT_EQ(journal, Journal({"4:activate"}));
}

TEST(ProcessManagerTest, RemovingAnotherIdKeepsTheActiveOne)
{
    Journal journal;
    ProcessManager manager;
    manager.AddProcess(new RecordingProcess(1, &journal), 1);
    auto other = std::make_unique<RecordingProcess>(2, &journal);
    manager.AddProcess(other.get(), 2);
    manager.ActivateProcess(1, nullptr);
    // Besides leaving process 1 active, this returns process 2 to its unique pointer before the
    // manager is destroyed.
    manager.RemoveProcess(2);
    manager.RemoveProcess(7); // never registered
    EXPECT_EQ(manager.GetActiveProcessId(), 1);
}

TEST(ProcessManagerTest, ActivatingAnUnknownIdIsIgnored)
{
    Journal journal;
    ProcessManager manager;
    manager.AddProcess(new RecordingProcess(1, &journal), 1);

    manager.ActivateProcess(9, nullptr);
    EXPECT_FALSE(manager.IsExistActiveProcess());

    manager.ActivateProcess(1, nullptr);
    // The failed request must not end the running process either: 1 stays active and gets no
    // second activation.
    manager.ActivateProcess(9, nullptr);
    EXPECT_EQ(manager.GetActiveProcessId(), 1);
    EXPECT_EQ(journal, Journal({"1:activate"}));
}

TEST(ProcessManagerTest, ADragRunsActivateMotionsAndDeactivateOnTheActiveProcess)
{
    Journal journal;
    ProcessManager manager;
    manager.AddProcess(new RecordingProcess(1, &journal, true), 1);
    // This process answers false to a motion, the same value the manager returns when nothing is
    // active. The journal tells the two cases apart: only a real call leaves "2:motion".
    manager.AddProcess(new RecordingProcess(2, &journal, false), 2);

    EXPECT_FALSE(manager.MoveActivateProcess(nullptr)); // nothing active: nothing called
    manager.DeactivateProcess();
    manager.ActivateProcess(2, nullptr);
    EXPECT_FALSE(manager.MoveActivateProcess(nullptr)); // the process's own answer
    manager.ActivateProcess(1, nullptr);                // switches without deactivating 2
    EXPECT_TRUE(manager.MoveActivateProcess(nullptr));
    EXPECT_EQ(manager.GetActiveProcess(), manager.GetProcess(1));
    manager.DeactivateProcess();
    EXPECT_FALSE(manager.IsExistActiveProcess());
    EXPECT_EQ(journal, Journal({"2:activate", "2:motion", "1:activate", "1:motion", "1:deactivate"}));
}

TEST(ProcessManagerTest, ClearDeletesEveryProcessAndEndsTheActiveState)
{
    Journal journal;
    ProcessManager manager;
    manager.AddProcess(new RecordingProcess(1, &journal), 1);
    manager.AddProcess(new RecordingProcess(2, &journal), 2);
    manager.ActivateProcess(2, nullptr);
    manager.Clear();

    // A kept id would tell the tools a drag is running, and hand the next process registered
    // under it motions without an activation.
    EXPECT_EQ(manager.GetActiveProcessId(), 0);
    EXPECT_FALSE(manager.IsExistActiveProcess());
    EXPECT_EQ(manager.GetActiveProcess(), nullptr);
    // Takes the id that was active before the clear. Neither the motion nor the deactivation may
    // reach it, and as it is still alive when the journal is compared, it has no entry at all.
    manager.AddProcess(new RecordingProcess(3, &journal), 2);
    EXPECT_FALSE(manager.MoveActivateProcess(nullptr));
    manager.DeactivateProcess();
    // The order in which the registry deletes its processes is not part of the check. Sorting puts
    // "2:activate" between the two deletions although it happened first.
    std::sort(journal.begin(), journal.end());
    EXPECT_EQ(journal, Journal({"1:deleted", "2:activate", "2:deleted"}));
}

TEST(ProcessManagerTest, TheDestructorDeletesEveryRegisteredProcess)
{
    // Under ASan a process left behind is reported as a leak.
    Journal journal;
    {
        ProcessManager manager;
        for (int id = 1; id <= 4; ++id)
            manager.AddProcess(new RecordingProcess(id, &journal), id);
        manager.ActivateProcess(3, nullptr);
    }
    std::sort(journal.begin(), journal.end());
    // Process 3 was active when the manager ended and shows no deactivation: destruction deletes
    // it without finishing the drag.
    EXPECT_EQ(journal, Journal({"1:deleted", "2:deleted", "3:activate", "3:deleted", "4:deleted"}));
}

// A representation that writes what it is asked to do; its copies say which one they copy.
class RecordingRep : public SceneProcessRep
{
public:
    RecordingRep(std::string name, Journal* journal) : m_name(std::move(name)), m_pJournal(journal) {}
    // Each copy adds an apostrophe, so "a" becomes "a'". Journal entries then show whether the
    // caller's object or the process's copy was called.
    RecordingRep(const RecordingRep& other)
        : SceneProcessRep(other), m_name(other.m_name + "'"), m_pJournal(other.m_pJournal)
    {
    }
    ~RecordingRep() override { Note("deleted"); }

    // A process gets its own representations through this method, so the caller's objects can live
    // on the stack.
    SceneProcessRep* Duplicate() const override { return new RecordingRep(*this); }
    void Init() override { Note("init"); }
    void Update() override { Note("update"); }
    void Draw() override
    {
        Note("draw");
        // A representation that belongs to no process has no data. Once it has an owner, writing
        // its name there shows which process it was fed from.
        if (GetData())
            GetData()->m_strings.push_back(m_name);
    }

private:
    void Note(const char* what) { m_pJournal->push_back(m_name + ":" + what); }

    std::string m_name;
    Journal* m_pJournal;
};

// A process with representations of its own.
class RepProcess : public Process
{
public:
    RepProcess() : Process(nullptr, nullptr) {}
    void Activate(ProcessEvent*) override {}
    bool Motion(ProcessEvent*) override { return true; }
};

TEST(ProcessManagerTest, ManagerCases)
{
    // Each row gives the steps, the id active after them, and the whole journal including what the
    // manager's destruction adds.
    struct Row {
        const char* m_name;
        std::function<void(ProcessManager&, Journal&)> m_act;
        int m_activeId;
        Journal m_journal;
    };
    // clang-format off
    const std::vector<Row> rows = {
        {"a copy starts empty with no process active", [](ProcessManager& m, Journal& j) {
             // The copy is destroyed at the end of the lambda without touching process 3, which
             // stays registered and active in the original.
             m.AddProcess(new RecordingProcess(3, &j), 3);
             m.ActivateProcess(3, nullptr);
             ProcessManager copy(m);
             EXPECT_EQ(copy.GetProcess(3), nullptr);
             EXPECT_EQ(copy.GetActiveProcessId(), 0);
             EXPECT_FALSE(copy.MoveActivateProcess(nullptr));
         }, 3, {"3:activate", "3:deleted"}},
        {"assignment clears the target and leaves the source", [](ProcessManager& m, Journal& j) {
             ProcessManager other;
             other.AddProcess(new RecordingProcess(4, &j), 4);
             other.ActivateProcess(4, nullptr);
             m.AddProcess(new RecordingProcess(1, &j), 1);
             m.ActivateProcess(1, nullptr);
             // The target deletes its process 1 and takes over nothing, so its active id becomes
             // 0. Process 4 stays with the source and is deleted when the source ends with the
             // lambda.
             m = other;
             EXPECT_EQ(m.GetProcess(1), nullptr);
             EXPECT_NE(other.GetProcess(4), nullptr);
             EXPECT_EQ(other.GetActiveProcessId(), 4);
         }, 0, {"4:activate", "1:activate", "1:deleted", "4:deleted"}},
        {"assignment to itself changes nothing", [](ProcessManager& m, Journal& j) {
             m.AddProcess(new RecordingProcess(2, &j), 2);
             m.ActivateProcess(2, nullptr);
             ProcessManager& self = m;
             // An assignment that cleared its target without checking for itself would delete
             // process 2 here; the lookup after it would then return null.
             m = self;
             EXPECT_NE(m.GetProcess(2), nullptr);
         }, 2, {"2:activate", "2:deleted"}},
        {"a null process is registered but never activated", [](ProcessManager& m, Journal& j) {
             // Null takes up the id like a real process, so 6 is refused and stays with its unique
             // pointer. Activating the id leaves nothing active, and motion, deactivation and
             // drawing do nothing. Once the id is removed it is free again: 7 is registered under
             // 5 and activated, which gives the expected active id 5.
             m.AddProcess(nullptr, 5);
             const auto refused = std::make_unique<RecordingProcess>(6, &j);
             m.AddProcess(refused.get(), 5); // the id is taken, by null
             m.ActivateProcess(5, nullptr);
             EXPECT_FALSE(m.MoveActivateProcess(nullptr));
             m.DeactivateProcess();
             m.DrawActiveProcess();
             m.RemoveProcess(5);
             m.AddProcess(new RecordingProcess(7, &j), 5);
             m.ActivateProcess(5, nullptr);
         }, 5, {"7:activate", "6:deleted", "7:deleted"}},
        {"unknown ids change nothing", [](ProcessManager& m, Journal& j) {
             m.AddProcess(new RecordingProcess(1, &j), 1);
             m.ActivateProcess(1, nullptr);
             m.ActivateProcess(8, nullptr);
             m.RemoveProcess(8);
             EXPECT_EQ(m.GetProcess(8), nullptr);
             EXPECT_TRUE(m.MoveActivateProcess(nullptr));
         }, 1, {"1:activate", "1:motion", "1:deleted"}},
        {"drawing with no process active draws nothing", [](ProcessManager& m, Journal& j) {
             auto* p = new RepProcess;
             RecordingRep rep("r", &j);
             // The process keeps a copy, r', and the local object is destroyed with the lambda.
             // The journal therefore has two deletions: "r" at once and "r'" when the manager
             // deletes the process.
             p->SetRepresentations({&rep});
             m.AddProcess(p, 2);
             m.DrawActiveProcess();
         }, 0, {"r':deleted", "r:deleted"}},
        {"the active process draws its representations in order", [](ProcessManager& m, Journal& j) {
             auto* p = new RepProcess;
             RecordingRep a("a", &j);
             RecordingRep b("b", &j);
             p->SetRepresentations({&a, &b});
             m.AddProcess(p, 2);
             m.ActivateProcess(2, nullptr);
             m.DrawActiveProcess();
             // The journal is sorted before it is compared, so the drawing order is checked here
             // through the names the copies appended to the process's data.
             EXPECT_EQ(p->GetRepresentationData().m_strings, std::list<std::string>({"a'", "b'"}));
             m.DeactivateProcess();
             // After the deactivation this must add nothing; another draw would make the journal
             // longer than expected.
             m.DrawActiveProcess();
         }, 0, {"a':draw", "b':draw", "a':deleted", "b':deleted", "b:deleted", "a:deleted"}},
    };
    // clang-format on
    for (const Row& row : rows) {
        SCOPED_TRACE(row.m_name);
        Journal journal;
        // Starts at a value no row expects, and is read while the manager still exists.
        int activeId = -1;
        {
            ProcessManager manager;
            row.m_act(manager, journal);
            activeId = manager.GetActiveProcessId();
        }
        EXPECT_EQ(activeId, row.m_activeId);
        // What the manager's own end deleted comes after the row; the order among them is the
        // registry's.
        Journal expected = row.m_journal;
        // The sizes are compared first and the journal is printed unsorted, so a failure shows the
        // real order of events. Both sides are then sorted, which means the rows check which calls
        // were made and how often, not their order.
        Journal got = journal;
        EXPECT_EQ(got.size(), expected.size()) << ::testing::PrintToString(got);
        std::sort(got.begin(), got.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(got, expected);
    }
}

TEST(ProcessTest, RepresentationsAreCopiesOwnedByTheProcessAndFedItsData)
{
    Journal journal;
    RecordingRep a("a", &journal);
    RecordingRep b("b", &journal);
    {
        RepProcess process;
        // Data put in before the representations are set has to survive both settings, and the
        // copied process below checks for it.
        process.GetRepresentationData().m_doubles.push_back(2.5);
        // The null entry is skipped: only a' and b' are initialized and updated.
        process.SetRepresentations({&a, nullptr, &b});
        process.InitRepresentation();
        process.UpdateRepresentation();
        // Set again: the first copies go before the new ones are made.
        process.SetRepresentations({&b});
        // Only the new copy of b draws. The first copies were deleted without drawing, so the list
        // holds the single name b'.
        process.DrawRepresentation();
        EXPECT_EQ(process.GetRepresentationData().m_strings, std::list<std::string>({"b'"}));
        // The caller's representations are not tied to the process.
        EXPECT_EQ(a.GetData(), nullptr);
        EXPECT_EQ(b.GetData(), nullptr);

        // A copied process gets the data but no representations: each belongs to one process.
        RepProcess copy(process);
        EXPECT_EQ(copy.GetRepresentationData().m_doubles, std::list<double>({2.5}));
        // The copied process has nothing to draw, so the journal keeps its single "b':draw".
        copy.DrawRepresentation();
    }
    // Compared while the local a and b still exist, so only their copies appear as deleted. The
    // last entry comes from the end of the process. The order is fixed here, and the journal is
    // compared unsorted.
    EXPECT_EQ(journal, Journal({"a':init", "b':init", "a':update", "b':update", "a':deleted", "b':deleted",
                                "b':draw", "b':deleted"}));
}

TEST(ProcessTest, ACopyKeepsTheLastPointAndTheViewport)
{
    Viewport viewport;
    RepProcess process;
    process.SetViewport(&viewport);
    process.SetLastPoint(MbCartPoint3D(1.0, 2.0, 3.0));
    const RepProcess copy(process);
    // The viewport is shared by pointer: the copy refers to the same object, which neither process
    // is expected to clone.
    EXPECT_EQ(copy.GetViewport(), &viewport);
    EXPECT_EQ(copy.GetLastPoint(), MbCartPoint3D(1.0, 2.0, 3.0));
}

} // namespace
