// The tool base: the order in which Start, SetState, Stop, Suspend and Resume call the tool's own
// refresh operations and the view's cursor, the default tool's Stop, and copies owning their own
// name.

#include "interaction/lyr_actioninterface.h"
#include "viewer/lyr_graphicview.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace LYR;

using AiLog = std::vector<std::string>;

// Writes to the same log as the tool, so one joined text shows how calls on the view and on the
// tool interleave. The log is borrowed and has to outlive the view.
class AiView : public GraphicView
{
public:
    explicit AiView(AiLog* log) : m_log(log) {}
    // The cursor's number is appended, so an entry such as cursor0 comes from the view, while a
    // bare cursor comes from the tool's own refresh.
    void SetMouseCursor(CursorType cursor) override { m_log->push_back("cursor" + std::to_string(cursor)); }

private:
    AiLog* m_log;
};

// Records the refresh operations and HideOptions; everything else is the base's.
class AiTool : public ActionInterface
{
public:
    AiTool(AiLog* log, GraphicView* view, int type) : ActionInterface(L"tool", view), m_log(log), m_type(type) {}

    // The type is given per test, because Stop treats the default tool differently from the
    // others.
    ActionType GetTypeAction() override { return static_cast<ActionType>(m_type); }
    void HideOptions() override { m_log->push_back("hide"); }
    void UpdateMouseButtonHints() override { m_log->push_back("hints"); }
    void UpdateMouseCursor() override { m_log->push_back("cursor"); }
    void UpdateStatusBarMessage(int state) override { m_log->push_back("status" + std::to_string(state)); }

private:
    AiLog* m_log;
    int m_type;
};

// Joins the entries with single spaces and none in front, so a whole call sequence compares as one
// readable text. An empty log gives empty text.
std::string lyr_AiJoin(const AiLog& log)
{
    std::string text;
    for (const std::string& entry : log)
        text += (text.empty() ? "" : " ") + entry;
    return text;
}

// A new tool is suspended but not stopped, two separate flags. Construction itself must not
// refresh anything, which the empty log shows.
TEST(ActionInterfaceTest, ANewToolIsSuspendedAtStateZero)
{
    AiLog log;
    AiView view(&log);
    AiTool tool(&log, &view, 0);
    EXPECT_TRUE(tool.IsSuspend());
    EXPECT_FALSE(tool.IsStoped());
    EXPECT_EQ(tool.GetState(), 0);
    EXPECT_FALSE(tool.IsAutoStop());
    EXPECT_EQ(tool.GetName(), L"tool");
    // The qualified name bypasses the override in AiTool and reads the answer of the base class.
    EXPECT_EQ(tool.ActionInterface::GetTypeAction(), NoActionType);
    EXPECT_TRUE(log.empty());
}

TEST(ActionInterfaceTest, LifeCycleCalls)
{
    // A row gives the calls to make on a fresh tool, the joined log they must leave, and the state
    // and flags afterwards.
    struct Row {
        const char* m_name;
        int m_type;
        std::function<void(AiTool&)> m_act;
        const char* m_log;
        int m_state;
        bool m_stopped;
        bool m_suspended;
    };
    // clang-format off
    const std::vector<Row> rows = {
        {"start with 2 refreshes twice", 0, [](AiTool& t) { t.Start(2); },
         "hints cursor status2 hints cursor status2", 2, false, false},
        {"start with -1 refreshes once and stops", 0, [](AiTool& t) { t.Start(-1); },
         "hints cursor status-1 hide cursor0", -1, true, false},
        {"stop of an ordinary tool", 0, [](AiTool& t) { t.Start(1); t.Stop(false); },
         "hints cursor status1 hints cursor status1 hide cursor0", -1, true, false},
        {"stop of the default tool only resets the cursor", DefaultActionType,
         [](AiTool& t) { t.Start(3); t.Stop(true); },
         "hints cursor status3 hints cursor status3 cursor0", 3, false, false},
        {"SetStoped changes only the state", 0, [](AiTool& t) { t.SetStoped(); }, "", -1, false, true},
        {"suspend and resume: suspended until the next start", 0,
         [](AiTool& t) { t.Start(1); t.Suspend(); t.Resume(); },
         "hints cursor status1 hints cursor status1 cursor0 cursor status1 hints", 1, false, true},
        {"a negative state stops", 0, [](AiTool& t) { t.SetState(-5); }, "hints cursor status-5 hide cursor0",
         -1, true, true},
    };
    // clang-format on
    for (const Row& row : rows) {
        SCOPED_TRACE(row.m_name);
        AiLog log;
        AiView view(&log);
        AiTool tool(&log, &view, row.m_type);
        // Start(2) writes its refresh twice, whereas a negative state writes it once, then hides
        // the options and resets the view's cursor. SetState(-5) still passes -5 to the status
        // message, but the state ends as -1. Stopping and suspending are independent, so that row
        // ends with both flags set, since Start was not called to clear the second.
        row.m_act(tool);
        EXPECT_EQ(lyr_AiJoin(log), row.m_log);
        EXPECT_EQ(tool.GetState(), row.m_state);
        EXPECT_EQ(tool.IsStoped(), row.m_stopped);
        EXPECT_EQ(tool.IsSuspend(), row.m_suspended);
    }
}

// Suspend and Stop normally reset the view's cursor. With a null view they have to skip that step
// and still finish the change of state.
TEST(ActionInterfaceTest, AToolWithoutAViewStopsWithoutOne)
{
    AiLog log;
    AiTool tool(&log, nullptr, 0);
    tool.Start(0);
    tool.Suspend();
    tool.Stop(true);
    EXPECT_TRUE(tool.IsStoped());
}

TEST(ActionInterfaceTest, CopiesKeepANameOfTheirOwn)
{
    AiLog log;
    AiTool tool(&log, nullptr, 0);
    // The new name comes from the tool itself, so the setter must not lose the old text before it
    // has taken the new one.
    tool.SetName(tool.GetName());
    EXPECT_EQ(tool.GetName(), L"tool");
    tool.Start(4);
    // The copy takes over state 4 and the cleared suspend flag, so it behaves as started without a
    // Start of its own.
    AiTool copy(tool);
    EXPECT_EQ(copy.GetState(), 4);
    EXPECT_FALSE(copy.IsSuspend());
    copy.SetName(L"other");
    EXPECT_EQ(tool.GetName(), L"tool");
    // The private data must be two objects. If it were shared, renaming the copy would rename the
    // tool as well.
    EXPECT_EQ(&copy.lyr_d() == &tool.lyr_d(), false);

    AiTool assigned(&log, nullptr, 0);
    assigned = copy;
    EXPECT_EQ(assigned.GetName(), L"other");
    EXPECT_EQ(assigned.GetState(), 4);
    // Renamed after the assignment, to show that assigning copied the name and did not tie the two
    // tools together.
    copy.SetName(L"third");
    EXPECT_EQ(assigned.GetName(), L"other");
}

} // namespace
