// The graphics window's mouse routing without a display (native windows of the headless back end,
// events sent straight to the window): which press starts which process, what moves and releases
// do, what stays unhandled; and a window whose scene was deleted elsewhere.

#include "corelib/kernel/lyr_event.h"
#include "interaction/lyr_processmanager.h"
#include "render/frontend/lyr_graphicsscene.h"
#include "viewer/lyr_application.h"
#include "viewer/lyr_base_application.h"
#include "viewer/lyr_graphicswindow.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace LYR;

namespace {

// Writes "<id> <call> <x>,<y>" for each call it gets.
class LoggingProcess final : public Process
{
public:
    // The log is held by reference, so several processes given the same vector write into it in
    // the order they are called. The id serves only as the prefix of each entry and registers
    // nothing.
    LoggingProcess(int id, std::vector<std::string>& log) : Process(nullptr, nullptr), m_id(id), m_log(log) {}
    void Activate(ProcessEvent* event) override { Add("activate", event); }
    bool Motion(ProcessEvent* event) override
    {
        Add("motion", event);
        return false;
    }
    // No event arrives here, so the entry ends after the call's name, as in "3 deactivate".
    void Deactivate() override { m_log.push_back(std::to_string(m_id) + " deactivate"); }

private:
    void Add(const char* call, ProcessEvent* event)
    {
        // The downcast is unchecked: it relies on the scene handing its processes a CameraEvent
        // for activation and motion alike. The casts to int below drop the fraction, so a press at
        // 10, 20 is logged as "3 activate 10,20" and not with the decimals std::to_string gives a
        // double.
        const MbCartPoint p = static_cast<CameraEvent*>(event)->GetPosition();
        m_log.push_back(std::to_string(m_id) + " " + call + " " + std::to_string(int(p.x)) + "," +
                        std::to_string(int(p.y)));
    }
    int m_id;
    std::vector<std::string>& m_log;
};

// One mouse event in client coordinates; flags holds held buttons and modifiers in one mask, such
// as MiddleButton | kShift.
struct Mouse {
    ProcessEvent::EventType type;
    int x;
    int y;
    unsigned flags;
};

// An input sequence with the exact log it must leave; an empty log means that no process was
// called at all.
struct RoutingRow {
    const char* name;
    std::vector<Mouse> events;
    std::vector<std::string> log;
};

constexpr unsigned kShift = InputEvent::ShiftModifier;
constexpr unsigned kControl = InputEvent::ControlModifier;

class GraphicsWindowTest : public ::testing::Test
{
protected:
    // Sends one mouse event; answers whether the window kept it applied.
    static bool Send(GraphicsWindow& window, const Mouse& m)
    {
        MouseEvent event(m.type);
        event.SetWindowPos(IntPoint(m.x, m.y));
        event.SetFlags(m.flags);
        // Delivery has to be direct, not queued: the event lives on this stack frame and its
        // applied flag is read right after the call.
        BaseApplication::OnProcessSendEvent(&window, &event);
        return event.IsApplied();
    }

    // A fixture member, so it exists before a test body creates its window and outlives that
    // window.
    Application m_application;
};

} // namespace

TEST_F(GraphicsWindowTest, MouseEventsDriveProcessesOneAndThree)
{
    using E = ProcessEvent;
    // A row need not be a complete drag. The last one presses left at 1,2, releases middle, then
    // moves to 3,3: the release already deactivates process 3, so the move adds no "motion 3,3".
    const std::vector<RoutingRow> rows = {
        {"left drag rotates",
         {{E::LeftButtonPress, 10, 20, InputEvent::LeftButton},
          {E::MouseMove, 30, 25, InputEvent::LeftButton},
          {E::MouseMove, 40, 26, InputEvent::LeftButton},
          {E::LeftButtonRelease, 40, 26, 0}},
         {"3 activate 10,20", "3 motion 30,25", "3 motion 40,26", "3 deactivate"}},
        {"middle drag with Shift pans",
         {{E::MiddleButtonPress, 5, 6, InputEvent::MiddleButton | kShift},
          {E::MouseMove, 7, 8, kShift},
          {E::MiddleButtonRelease, 7, 8, kShift}},
         {"1 activate 5,6", "1 motion 7,8", "1 deactivate"}},
        {"Shift released during the pan", // only the press looks at Shift
         {{E::MiddleButtonPress, 5, 6, kShift}, {E::MouseMove, 9, 9, 0}, {E::MiddleButtonRelease, 9, 9, 0}},
         {"1 activate 5,6", "1 motion 9,9", "1 deactivate"}},
        {"middle drag without Shift does nothing",
         {{E::MiddleButtonPress, 5, 6, InputEvent::MiddleButton},
          {E::MouseMove, 7, 8, 0},
          {E::MiddleButtonRelease, 7, 8, 0}},
         {}},
        {"Control is not Shift", {{E::MiddleButtonPress, 5, 6, kControl}, {E::MouseMove, 7, 8, kControl}}, {}},
        {"moves without a press do nothing", {{E::MouseMove, 1, 1, 0}, {E::MouseMove, 2, 2, kShift}}, {}},
        {"a middle release ends a left drag",
         {{E::LeftButtonPress, 1, 2, 0}, {E::MiddleButtonRelease, 1, 2, 0}, {E::MouseMove, 3, 3, 0}},
         {"3 activate 1,2", "3 deactivate"}},
    };
    for (const RoutingRow& row : rows) {
        SCOPED_TRACE(row.name);
        // A new window for each row, because some rows end without the matching release and a
        // process left active would leak into the next row.
        GraphicsWindow window;
        std::vector<std::string> log;
        // The logged number and the registered id are given separately, so the literal 1 and 3 in
        // the expected logs also pin the values of PanProcess and RotateProcess.
        window.AddProcess(new LoggingProcess(1, log), ProcessManager::PanProcess);
        window.AddProcess(new LoggingProcess(3, log), ProcessManager::RotateProcess);
        for (const Mouse& m : row.events)
            (void)Send(window, m);
        // Comparing whole vectors catches a missing, extra or reordered call, not just a wrong
        // position.
        EXPECT_EQ(log, row.log);
    }
}

TEST_F(GraphicsWindowTest, TheRightButtonAMiddleButtonWithoutShiftAndUnregisteredIdsMoveNothing)
{
    GraphicsWindow window;
    std::vector<std::string> log;
    // The zoom process is the only one registered and acts as a witness: if any press below were
    // routed to it, the log would not stay empty.
    window.AddProcess(new LoggingProcess(2, log), ProcessManager::ZoomProcess);
    EXPECT_FALSE(Send(window, {ProcessEvent::RightButtonPress, 1, 1, 0})) << "left to the window's default";
    EXPECT_FALSE(Send(window, {ProcessEvent::RightButtonRelease, 1, 1, 0}));
    EXPECT_FALSE(Send(window, {ProcessEvent::MiddleButtonPress, 1, 1, kControl})) << "without Shift";
    // Ids 1 and 3 are not registered: the scene ignores them.
    EXPECT_TRUE(Send(window, {ProcessEvent::LeftButtonPress, 1, 1, 0}));
    // Applied even though no process has id 1: the answer follows from the button and Shift, not
    // from whether a process started. The same button with Control was left unapplied above.
    EXPECT_TRUE(Send(window, {ProcessEvent::MiddleButtonPress, 1, 1, kShift}));
    EXPECT_TRUE(Send(window, {ProcessEvent::MouseMove, 2, 2, 0}));
    EXPECT_TRUE(log.empty());
    // Zero is the id reported while no process is active, so the two applied presses left nothing
    // running.
    EXPECT_EQ(window.GetGraphicsScene()->GetProcessManager()->GetActiveProcessId(), 0);
}

TEST_F(GraphicsWindowTest, AWindowWhoseSceneWasDeletedElsewhereLetsGoOfIt)
{
    GraphicsWindow window;
    GraphicsScene* scene = window.GetGraphicsScene();
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(static_cast<Object*>(scene)->GetParent(), &window);
    // As an engine does with a scene it took over.
    static_cast<Object*>(scene)->SetParent(nullptr);
    // From here the local pointer dangles; the checks below go through the window alone.
    delete scene;
    EXPECT_EQ(window.GetGraphicsScene(), nullptr);
    EXPECT_EQ(window.GetViewport(), nullptr);
    EXPECT_EQ(window.GetSceneContent(), nullptr);
    // With a scene this same press is applied even when no rotation process is registered; without
    // one it stays unapplied.
    EXPECT_FALSE(Send(window, {ProcessEvent::LeftButtonPress, 1, 1, 0}));
    EXPECT_FALSE(Send(window, {ProcessEvent::MouseMove, 2, 2, 0}));
    // These two calls have no result to check; they must simply return with no scene to act on.
    window.AddProcess(ProcessManager::PanProcess);
    window.UpdateWindow();
}
