#include "corelib/kernel/lyr_event.h"
#include "interaction/lyr_processmanager.h"

#include <gtest/gtest.h>

#include <algorithm>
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
    RecordingProcess(int tag, Journal* journal, bool moved = true)
        : Process(nullptr, nullptr), m_tag(std::to_string(tag)), m_pJournal(journal), m_moved(moved)
    {
    }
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
    manager.ActivateProcess(9, nullptr);
    EXPECT_EQ(manager.GetActiveProcessId(), 1);
    EXPECT_EQ(journal, Journal({"1:activate"}));
}

TEST(ProcessManagerTest, ADragRunsActivateMotionsAndDeactivateOnTheActiveProcess)
{
    Journal journal;
    ProcessManager manager;
    manager.AddProcess(new RecordingProcess(1, &journal, true), 1);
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

TEST(ProcessManagerTest, ClearDeletesEveryProcessAndKeepsTheActiveId)
{
    Journal journal;
    ProcessManager manager;
    manager.AddProcess(new RecordingProcess(1, &journal), 1);
    manager.AddProcess(new RecordingProcess(2, &journal), 2);
    manager.ActivateProcess(2, nullptr);
    manager.Clear();

    EXPECT_EQ(manager.GetActiveProcessId(), 2);
    EXPECT_TRUE(manager.IsExistActiveProcess());
    EXPECT_EQ(manager.GetActiveProcess(), nullptr);
    EXPECT_FALSE(manager.MoveActivateProcess(nullptr));
    manager.DeactivateProcess();
    EXPECT_EQ(manager.GetActiveProcessId(), 2);
    EXPECT_EQ(journal.size(), 3u); // one activation, two deletions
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
    EXPECT_EQ(journal, Journal({"1:deleted", "2:deleted", "3:activate", "3:deleted", "4:deleted"}));
}

} // namespace
