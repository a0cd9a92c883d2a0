// The tool stack of a graphic view, as scenarios over recording tools: what each tool is told and
// when it is deleted, what is left on the stack, and whether each event ends accepted. Tools that
// call back into the handler from inside a call are kept alive until their code has returned
// (their records after the callback read their own members, so ASan sees any early delete).
// Widgets and their view objects without a context.

#include "graphics/lyr_renderobject.h"
#include "interaction/lyr_actioninterface.h"
#include "interaction/widgets/lyr_widget.h"
#include "viewer/lyr_eventhandler.h"
#include "viewer/lyr_graphicview.h"
#include "viewer/lyr_viewevent.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace LYR;

using EhLog = std::vector<std::string>;

// The separator depends on the text built so far, so there is no leading blank and an empty log
// gives "", which is what the scenarios without any calls expect.
std::string lyr_EhJoin(const EhLog& log)
{
    std::string text;
    for (const std::string& entry : log)
        text += (text.empty() ? "" : " ") + entry;
    return text;
}

// Records the calls the handler makes (with the base behaviour kept) and its own deletion. Hooks
// run inside the call they are named after, after the record.
class EhTool : public ActionInterface
{
public:
    // The name is widened character by character for the base class, which suits the plain ASCII
    // names used here; m_tag keeps the narrow form for the log. The log is only pointed to, so it
    // must outlive the tool.
    EhTool(const std::string& name, EhLog* log, GraphicView* view, int type)
        : ActionInterface(std::wstring(name.begin(), name.end()), view), m_tag(name), m_log(log), m_type(type)
    {
    }
    // Deletion is logged like any other call, so its place among the other entries shows exactly
    // when the handler let the tool go.
    ~EhTool() override { Record("~"); }

    ActionType GetTypeAction() override { return static_cast<ActionType>(m_type); }
    void Start(int state) override
    {
        // Recording before the base call keeps the order readable: whatever the base triggers in
        // turn lands after this entry. Stop shows it best, where the base's call to HideOptions
        // gives "A.Stop A.Hide".
        Record("Start(" + std::to_string(state) + ")");
        ActionInterface::Start(state);
        // The hook comes last, so a hook that stops or removes the tool acts on one whose base
        // Start has already run.
        Run(m_onStart);
    }
    void Stop(bool b) override
    {
        Record("Stop");
        ActionInterface::Stop(b);
    }
    void Resume() override
    {
        Record("Resume");
        ActionInterface::Resume();
    }
    void Suspend() override
    {
        Record("Suspend");
        ActionInterface::Suspend();
    }
    void HideOptions() override { Record("Hide"); }
    void ShowOptions() override { Record("Show"); }
    void SetPrevAction(ActionInterface* previous) override
    {
        // The cast holds because the tests put nothing but EhTool objects on their views. Reading
        // the predecessor's tag also means that the predecessor must still be alive when the
        // handler makes this call.
        Record(std::string("Prev(") + (previous ? static_cast<EhTool*>(previous)->m_tag : "null") + ")");
        ActionInterface::SetPrevAction(previous);
    }
    // Like the other event overrides, this one leaves the event's accepted flag alone, so the
    // outcome logged afterwards is the handler's doing or the flag the event was sent with.
    void KeyPressEvent(OKeyEvent&) override
    {
        Record("KeyPress");
        Run(m_onKey);
    }
    void KeyReleaseEvent(OKeyEvent&) override { Record("KeyRelease"); }
    void MouseMoveEvent(OMouseEvent&) override { Record("Move"); }
    void MousePressEvent(OMouseEvent&) override
    {
        Record("Press");
        Run(m_onPress);
    }
    void MouseReleaseEvent(OMouseEvent&) override
    {
        Record("Release");
        Run(m_onRelease);
    }
    void ContextMenuEvent(ContextEvent&) override { Record("Context"); }

    void Record(const std::string& what) { m_log->push_back(m_tag + "." + what); }

    // Hooks are set from outside after construction. A hook for Start has to be in place before
    // the tool is handed to the view, because Start runs inside that call.
    std::function<void(EhTool&)> m_onStart;
    std::function<void(EhTool&)> m_onKey;
    std::function<void(EhTool&)> m_onPress;
    std::function<void(EhTool&)> m_onRelease;
    std::string m_tag;

private:
    // An unset hook is skipped. The tool passes itself in, so a hook needs to capture only the
    // view or the bench.
    void Run(const std::function<void(EhTool&)>& hook)
    {
        if (hook)
            hook(*this);
    }

    EhLog* m_log;
    int m_type;
};

// One view with its handler, a log and helpers that put tools on it and send it events.
struct EhBench {
    // The log is declared before the view and so destroyed after it: tools that are deleted along
    // with the view still write their "~" entry into a live log.
    EhLog m_log;
    GraphicView m_view;

    EventHandler& Handler() { return *m_view.GetEventHandler(); }
    // The result belongs to nobody until it is given to the view, which then decides when to
    // delete it. Use this instead of Push when a hook must be set before the tool starts.
    EhTool* Make(const std::string& name, int type = 100) { return new EhTool(name, &m_log, &m_view, type); }
    // The returned pointer is good only while the handler keeps the tool. It serves to stop the
    // tool or to set hooks for later events; by now Start has already run.
    EhTool* Push(const std::string& name, int type = 100)
    {
        EhTool* tool = Make(name, type);
        m_view.SetCurrentAction(tool);
        return tool;
    }
    // Replacing an earlier default tool stops and deletes that one, so pointers to it must not be
    // used after this call.
    EhTool* Default(const std::string& name, int type = 100)
    {
        EhTool* tool = Make(name, type);
        m_view.SetDefaultAction(tool);
        return tool;
    }
    // "default | bottom ... top".
    std::string Stack()
    {
        // With default D and tools A and B pushed in that order this gives "D | A B"; with nothing
        // at all it gives " |". The list is read through GetActions, so stopped tools that have
        // not been deleted yet still show up.
        std::string text = m_view.GetDefaultAction() ? Tag(m_view.GetDefaultAction()) : "";
        text += " |";
        for (ActionInterface* action : Handler().GetActions())
            text += " " + Tag(action);
        return text;
    }
    static std::string Tag(ActionInterface* action)
    {
        return action ? static_cast<EhTool*>(action)->m_tag : "null";
    }

    // Logged once the view's event method has returned, so it closes the group of entries the
    // event caused, including deletions held back until the end of the call, as in "D.Show A.~
    // accepted".
    void Outcome(const Event& event) { m_log.push_back(event.IsAccepted() ? "accepted" : "ignored"); }
    void Key()
    {
        OKeyEvent event(Event::KeyPress, 65);
        m_view.KeyPressEvent(event);
        Outcome(event);
    }
    void KeyUp()
    {
        OKeyEvent event(Event::KeyRelease, 65);
        m_view.KeyReleaseEvent(event);
        Outcome(event);
    }
    void Move()
    {
        OMouseEvent event(Event::MouseMove);
        m_view.MouseMoveEvent(event);
        Outcome(event);
    }
    void Press()
    {
        OMouseEvent event(Event::MousePress);
        m_view.MousePressEvent(event);
        Outcome(event);
    }
    // Sent ignored, so that "accepted" shows the handler accepted it.
    void Release()
    {
        OMouseEvent event(Event::MouseRelease);
        event.Ignore();
        m_view.MouseReleaseEvent(event);
        Outcome(event);
    }
    void Context()
    {
        ContextEvent event(MbCartPoint3D(1, 2, 0));
        m_view.ContextMenuEvent(event);
        Outcome(event);
    }
};

// One row of the table. It gets a bench of its own; m_act is the step under test, and m_log and
// m_stack are the exact texts expected from lyr_EhJoin and Stack. The whole log is compared, so
// one extra call or a changed order fails the row.
struct EhScenario {
    const char* m_name;
    std::function<void(EhBench&)> m_setUp; // its records are dropped
    std::function<void(EhBench&)> m_act;
    const char* m_log;
    const char* m_stack;
};

// clang-format off
const std::vector<EhScenario> kEhScenarios = {
    // ---- Routing ----
    {"no tool at all: every event ends ignored and nothing is current",
     [](EhBench&) {},
     [](EhBench& b) { b.Key(); b.KeyUp(); b.Move(); b.Press(); b.Release(); b.Context();
                      // The current tool is asked for after the six events and logged through Tag,
                      // which turns the null pointer into the text "null".
                      b.m_log.push_back("current=" + EhBench::Tag(b.m_view.GetCurrentAction())); },
     "ignored ignored ignored ignored ignored ignored current=null", " |"},
    {"a tool that leaves key events alone leaves them accepted",
     [](EhBench& b) { b.Push("A"); },
     [](EhBench& b) { b.Key(); b.KeyUp(); },
     "A.KeyPress accepted A.KeyRelease accepted", " | A"},
    {"only the top tool sees an event, never the ones below or the default",
     [](EhBench& b) { b.Default("D"); b.Push("A"); b.Push("B"); },
     [](EhBench& b) { b.Move(); b.Press(); b.Context(); },
     "B.Move accepted B.Press accepted B.Context accepted", "D | A B"},
    {"with an empty stack the default tool takes the events",
     [](EhBench& b) { b.Default("D"); },
     [](EhBench& b) { b.Key(); b.Press(); b.Context(); },
     "D.KeyPress accepted D.Press accepted D.Context accepted", "D |"},
    {"a release that reaches the default tool gets no clean-up and keeps its flag",
     [](EhBench& b) { b.Default("D"); },
     [](EhBench& b) { b.Release(); },
     "D.Release ignored", "D |"},
    {"a release that reaches a stacked tool is followed by the clean-up and accepted",
     [](EhBench& b) { b.Default("D"); b.Push("A"); },
     [](EhBench& b) { b.Release(); },
     "A.Release A.Resume A.Show accepted", "D | A"},
    {"stopped tools at the top are deleted before routing, without further calls",
     [](EhBench& b) { b.Push("A"); b.Push("B")->Stop(true); },
     [](EhBench& b) { b.Key(); },
     "B.~ A.KeyPress accepted", " | A"},
    {"a tool stopping itself in its release is deleted in that call; the one below resumes",
     [](EhBench& b) { b.Default("D"); b.Push("B"); b.Push("A")->m_onRelease = [](EhTool& t) { t.Stop(true); }; },
     [](EhBench& b) { b.Release(); },
     "A.Release A.Stop A.Hide A.~ B.Resume B.Show accepted", "D | B"},
    {"the last tool stopping itself in its release hands over to the default tool",
     [](EhBench& b) { b.Default("D"); b.Push("A")->m_onRelease = [](EhTool& t) { t.Stop(true); }; },
     [](EhBench& b) { b.Release(); },
     "A.Release A.Stop A.Hide A.~ D.Resume D.Show accepted", "D |"},

    // ---- Starting tools ----
    {"a new tool suspends the current one, starts, and is resumed by the clean-up",
     [](EhBench& b) { b.Default("D"); b.Push("A"); },
     [](EhBench& b) { b.Push("B"); },
     "A.Suspend A.Hide B.Start(0) B.Resume B.Show", "D | A B"},
    {"the first tool suspends the default tool",
     [](EhBench& b) { b.Default("D"); },
     [](EhBench& b) { b.Push("A"); },
     "D.Suspend D.Hide A.Start(0) A.Resume A.Show", "D | A"},
    {"a tool that stops inside Start shows options, learns its predecessor and is deleted",
     [](EhBench& b) { b.Default("D"); b.Push("B"); },
     [](EhBench& b) { EhTool* a = b.Make("A"); a->m_onStart = [](EhTool& t) { t.Stop(true); };
                      // The hook was set on a tool from Make because Start runs inside this call.
                      // The handler still shows A's options and tells it its predecessor B after A
                      // has stopped; only then does the clean-up delete A and resume B. The
                      // pointer a is dangling once this returns.
                      b.m_view.SetCurrentAction(a); },
     "B.Suspend B.Hide A.Start(0) A.Stop A.Hide A.Show A.Prev(B) A.~ B.Resume B.Show", "D | B"},
    {"a null tool changes nothing",
     [](EhBench& b) { b.Default("D"); b.Push("A"); },
     [](EhBench& b) { b.m_view.SetCurrentAction(nullptr); },
     "", "D | A"},
    {"a stopped top is deleted before the new tool suspends the one below",
     [](EhBench& b) { b.Push("A"); b.Push("B")->Stop(true); },
     [](EhBench& b) { b.Push("C"); },
     "B.~ A.Suspend A.Hide C.Start(0) C.Resume C.Show", " | A C"},

    // ---- Clean-up ----
    {"the clean-up deletes stopped tools bottom to top, then resumes the top",
     [](EhBench& b) { EhTool* a = b.Push("A"); EhTool* t = b.Push("B"); b.Push("C"); a->Stop(true); t->Stop(true); },
     [](EhBench& b) { b.Handler().CleanUp(); },
     "A.~ B.~ C.Resume C.Show", " | C"},
    {"HasAction deletes stopped tops only",
     [](EhBench& b) { EhTool* a = b.Push("A"); b.Push("B"); EhTool* c = b.Push("C"); a->Stop(true); c->Stop(true); },
     [](EhBench& b) { b.m_log.push_back(b.Handler().HasAction() ? "has" : "none"); },
     "C.~ has", " | A B"},

    // ---- Removing tools ----
    {"removing the top of two stops and deletes it and restarts the one below",
     [](EhBench& b) { b.Default("D"); b.Push("A"); b.Push("B"); },
     [](EhBench& b) { b.m_view.RemoveTopAction(); },
     "B.Stop B.Hide B.~ A.Start(0)", "D | A"},
    {"removing the only tool does not restart the default tool",
     [](EhBench& b) { b.Default("D"); b.Push("A"); },
     [](EhBench& b) { b.m_view.RemoveTopAction(); },
     "A.Stop A.Hide A.~", "D |"},
    {"removing a stopped top does not stop it again",
     [](EhBench& b) { b.Push("A"); b.Push("B")->Stop(true); },
     [](EhBench& b) { b.m_view.RemoveTopAction(); },
     "B.~ A.Start(0)", " | A"},
    {"removing from an empty stack does nothing",
     [](EhBench& b) { b.Default("D"); },
     [](EhBench& b) { b.m_view.RemoveTopAction(); },
     "", "D |"},
    {"removing all stops and deletes the oldest first, then starts the default tool",
     [](EhBench& b) { b.Default("D"); b.Push("A"); EhTool* t = b.Push("B"); b.Push("C"); t->Stop(true); },
     [](EhBench& b) { b.m_view.RemoveAllActions(); },
     "A.Stop A.Hide A.~ B.~ C.Stop C.Hide C.~ D.Start(0)", "D |"},

    // ---- Default tool ----
    {"a new default tool stops and deletes the old one and is not started",
     [](EhBench& b) { b.Default("D"); b.Push("A"); },
     [](EhBench& b) { b.Default("E"); },
     "D.Stop D.Hide D.~", "E | A"},
    {"the default tool type keeps its state when stopped",
     [](EhBench& b) { b.Default("D", DefaultActionType); },
     [](EhBench& b) { b.Default("E"); },
     "D.Stop D.~", "E |"},

    // ---- Tools the handler holds already ----
    {"the current default tool set again stays and keeps running",
     [](EhBench& b) { b.Default("D"); },
     [](EhBench& b) { b.m_view.SetDefaultAction(b.m_view.GetDefaultAction()); b.Press(); },
     "D.Press accepted", "D |"},
    {"a stacked tool made current again is refused",
     [](EhBench& b) { b.Push("A"); b.Push("B"); },
     [](EhBench& b) { b.m_view.SetCurrentAction(b.Handler().GetActions().front()); },
     "", " | A B"},
    {"the default tool made current is refused",
     [](EhBench& b) { b.Default("D"); },
     [](EhBench& b) { b.m_view.SetCurrentAction(b.m_view.GetDefaultAction()); },
     "", "D |"},
    {"a stacked tool made default is refused",
     [](EhBench& b) { b.Default("D"); b.Push("A"); },
     [](EhBench& b) { b.m_view.SetDefaultAction(b.Handler().GetActions().front()); },
     "", "D | A"},

    // ---- Tools calling back into the handler ----
    {"a tool removing itself inside its release lives until its code returns",
     [](EhBench& b) { b.Default("D");
                      // Removing the top stops A and takes it off the stack, but the deletion
                      // waits for the release call to end. That is why "A.back" can still be
                      // recorded, and why "A.~" comes even after D has been resumed and shown.
                      b.Push("A")->m_onRelease = [v = &b.m_view](EhTool& t) { v->RemoveTopAction(); t.Record("back"); }; },
     [](EhBench& b) { b.Release(); },
     "A.Release A.Stop A.Hide A.back D.Resume D.Show A.~ accepted", "D |"},
    {"a stopped tool asking for the current tool in its key press is not deleted under it",
     [](EhBench& b) { b.Default("D");
                      // The hook captures the view's address by value, since the reference b is
                      // gone by the time the key event runs the hook; the bench itself lives on.
                      b.Push("A")->m_onKey = [v = &b.m_view](EhTool& t) {
                          // Stopping first matters: a stopped tool at the top is what the handler
                          // drops when it looks for the current one.
                          t.Stop(true);
                          // This query takes the stopped A off the stack and answers D, yet A is
                          // still running this very hook. Its deletion is put off until the key
                          // press returns, so "A.~" follows "A.current=D".
                          t.Record("current=" + EhBench::Tag(v->GetCurrentAction()));
                      }; },
     [](EhBench& b) { b.Key(); },
     "A.KeyPress A.Stop A.Hide A.current=D A.~ accepted", "D |"},
    {"the default tool replacing itself in its press lives until its code returns",
     [](EhBench& b) { b.Default("D")->m_onPress = [p = &b](EhTool& t) { p->Default("E"); t.Record("back"); }; },
     [](EhBench& b) { b.Press(); },
     "D.Press D.Stop D.Hide D.back D.~ accepted", "E |"},
    {"a tool removing every tool from its Start is deleted after the push returns",
     [](EhBench& b) { b.Default("D"); b.Push("A"); },
     [](EhBench& b) { EhTool* c = b.Make("C");
                      // C is already on the stack when it starts, so the removal stops A, then C,
                      // and starts D. Both removed tools stay alive until the push ends: the
                      // handler still tells C that its predecessor was A, which reads A's tag, and
                      // only after resuming D are A and C deleted.
                      c->m_onStart = [v = &b.m_view](EhTool& t) { v->RemoveAllActions(); t.Record("back"); };
                      // Neither c nor A may be touched after this call, because both have been
                      // deleted when it returns.
                      b.m_view.SetCurrentAction(c); },
     "A.Suspend A.Hide C.Start(0) A.Stop A.Hide C.Stop C.Hide D.Start(0) C.back C.Prev(A) D.Resume D.Show "
     "A.~ C.~", "D |"},
    {"a tool pushing another from its press stays below it",
     [](EhBench& b) { b.Push("A")->m_onPress = [p = &b](EhTool&) { p->Push("B"); }; },
     [](EhBench& b) { b.Press(); },
     "A.Press A.Suspend A.Hide B.Start(0) B.Resume B.Show accepted", " | A B"},
};
// clang-format on

TEST(EventHandlerTest, ToolStackScenarios)
{
    // Each row builds a new bench, so no tool, stack or log entry carries over from one scenario
    // to the next, and a failing row does not keep the later ones from running.
    for (const EhScenario& scenario : kEhScenarios) {
        // Puts the scenario's name into the failure message; all rows share the same two checks
        // and could not be told apart otherwise.
        SCOPED_TRACE(scenario.m_name);
        EhBench bench;
        scenario.m_setUp(bench);
        // Drops what the set-up recorded, such as the Start(0) of each pushed tool, so the
        // expected log begins with the first call made by m_act.
        bench.m_log.clear();
        scenario.m_act(bench);
        // Both checks run before the bench goes out of scope, so the deletions caused by its
        // destruction are not part of any expected text.
        EXPECT_EQ(lyr_EhJoin(bench.m_log), scenario.m_log);
        EXPECT_EQ(bench.Stack(), scenario.m_stack);
    }
}

// Guards nest: tools that leave the stack are parked and deleted when the outermost guard ends,
// not when an inner one does. The log is not cleared here, so the expected text starts with the
// first push of a.
TEST(EventHandlerTest, AGuardHoldsBackTheDeletionOfToolsThatLeaveUntilItEnds)
{
    EhBench bench;
    bench.Push("a");
    {
        const EventHandler::CallGuard outer(&bench.Handler());
        {
            const EventHandler::CallGuard inner(&bench.Handler());
            // With no default tool and nothing below a, the removal only logs a.Stop and a.Hide,
            // and the push of b that follows finds no tool to suspend.
            bench.m_view.RemoveTopAction();
            bench.Push("b");
        }
        EXPECT_EQ(lyr_EhJoin(bench.m_log), "a.Start(0) a.Resume a.Show a.Stop a.Hide b.Start(0) b.Resume b.Show")
            << "a is still parked while the outer guard lives";
    }
    // The outer guard has just ended, so the deletion of a must be the newest entry, after
    // everything b logged while starting.
    EXPECT_EQ(bench.m_log.back(), "a.~");
    EXPECT_EQ(bench.Stack(), " | b");
    // Without a handler a guard does nothing.
    const EventHandler::CallGuard none(nullptr);
}

// On destruction the default tool is stopped and deleted first; the stacked tools are then deleted
// from bottom to top without a Stop call.
TEST(EventHandlerTest, TheHandlerStopsOnlyTheDefaultToolWhenItGoes)
{
    // Declared before the view because the tools write to it while the view is being destroyed.
    // The view is held by pointer so that the test can choose that moment and still read the log.
    EhLog log;
    auto view = std::make_unique<GraphicView>();
    view->SetDefaultAction(new EhTool("D", &log, view.get(), 100));
    view->SetCurrentAction(new EhTool("A", &log, view.get(), 100));
    view->SetCurrentAction(new EhTool("B", &log, view.get(), 100));
    log.clear();
    view.reset();
    EXPECT_EQ(lyr_EhJoin(log), "D.Stop D.Hide D.~ A.~ B.~");
}

// D, A and B share type 7 and C has type 9, so a search by type has several candidates and its
// order becomes visible.
TEST(EventHandlerTest, ActiveAndFoundToolsReadTheStackFromTheBottom)
{
    EhBench bench;
    EXPECT_FALSE(bench.m_view.HasActiveAction());
    EhTool* d = bench.Default("D", 7);
    // With an empty stack the search falls back to the default tool.
    EXPECT_EQ(bench.m_view.GetActionById(7), d);
    EhTool* a = bench.Push("A", 7);
    bench.Push("B", 7);
    bench.Push("C", 9);
    EXPECT_TRUE(bench.m_view.HasActiveAction());
    // Three tools match now: the stack goes before the default tool, and within the stack the
    // lowest match wins, so A is found and not B or D.
    EXPECT_EQ(bench.m_view.GetActionById(7), a);
    EXPECT_EQ(bench.m_view.GetActionById(9), bench.Handler().GetActions().back());
    EXPECT_EQ(bench.m_view.GetActionById(8), nullptr);

    // The oldest stopped: no active tool although newer ones run; the search still finds it.
    a->Stop(true);
    // A is stopped but lies below running tools, so these queries leave it in place and the
    // pointer a stays valid; the final stack still lists it.
    EXPECT_FALSE(bench.m_view.HasActiveAction());
    EXPECT_EQ(bench.m_view.GetActionById(7), a);
    EXPECT_EQ(bench.Stack(), "D | A B C");
}

// A widget that adds two view objects each time it is given a manager, and counts updates.
class EhWidget : public Widget
{
public:
    // The manager may be null. The widget then gets one, and with it its view objects, when it is
    // added to a view or handler.
    EhWidget(EventHandler* manager, EhLog* log, const char* name) : Widget(manager), m_log(log), m_name(name) {}
    ~EhWidget() override { m_log->push_back(m_name + ".~"); }
    void UpdateWidgetRep() override { m_log->push_back(m_name + ".Update"); }
    // Makes the protected lookup callable from the tests. An index beyond the widget's list throws
    // std::out_of_range, while an index whose object the manager no longer holds gives null.
    RenderObject* Object(int index) const { return GetViewObject3D(index); }
    void Drop() { RemoveViewObject3D(); }

    // Keys in order of creation over all rounds: entries 0 and 1 come from the first manager
    // handed over, 2 and 3 from the second. The tests use them to ask the handler directly.
    std::vector<NodeKey> m_added;
    int m_resets = 0;

protected:
    void CreateViewObject3D() override
    {
        for (int i = 0; i < 2; ++i) {
            // Every object gets a newly generated key, so a second round adds entries beside the
            // first instead of clashing with them. The objects have no geometry, which is enough
            // for tests that never draw.
            RenderObject object(nullptr, NodeKey::GenerationKey());
            m_added.push_back(object.GetUniqueKey());
            AddViewObject3D(object);
        }
    }
    void ResetViewObjectState() override { ++m_resets; }

private:
    EhLog* m_log;
    std::string m_name;
};

// Covers a widget's life in the handler: being added, a clash of keys, being detached and added
// again, hiding, and dropping its view objects. The widget first is on the heap and the test
// deletes it itself at the end.
TEST(EventHandlerTest, WidgetsRegisterTheirViewObjectsAndKeepTheFirstOfAKey)
{
    EhLog log;
    GraphicView view;
    EventHandler& handler = *view.GetEventHandler();
    auto* first = new EhWidget(nullptr, &log, "W");
    view.AddWidget(first);
    EXPECT_EQ(first->GetWidgetManager(), &handler);
    ASSERT_EQ(first->m_added.size(), 2u);
    // The pointers are equal, so the widget's lookup by index ends at the very entry the handler
    // finds by key.
    EXPECT_EQ(handler.GetViewObject3D(first->m_added[0]), first->Object(0));
    ASSERT_NE(first->Object(1), nullptr);
    EXPECT_EQ(first->Object(1)->GetUniqueKey(), first->m_added[1]);
    EXPECT_THROW((void)first->Object(2), std::out_of_range);

    // Same key: the map keeps the first, but the second is still handed the manager.
    EhWidget second(nullptr, &log, "V");
    // Forces the clash: both widgets now carry the same key when the second one is added.
    second.SetUniqueKey(first->GetUniqueKey());
    handler.AddWidget(&second);
    EXPECT_EQ(second.m_added.size(), 2u);
    // Getting first back shows that the map kept it. The null on the repeated call shows that
    // second was never stored under that key, so it can live on the stack without being detached.
    EXPECT_EQ(handler.DetachWidget(first->GetUniqueKey()), first);
    EXPECT_EQ(handler.DetachWidget(first->GetUniqueKey()), nullptr);
    handler.AddWidget(first); // a second round of view objects
    EXPECT_EQ(first->m_added.size(), 4u);

    // Hiding reaches every object the manager still holds, then the widget's reset.
    handler.RemoveViewObject3D(first->m_added[0]);
    // The removed object leaves a gap: index 0 now answers null, and the object at index 1 keeps
    // its place.
    EXPECT_EQ(first->Object(0), nullptr);
    first->SetVisible(false);
    EXPECT_FALSE(first->Object(1)->IsVisible());
    // One change of visibility causes one reset, however many view objects the widget has.
    EXPECT_EQ(first->m_resets, 1);
    // Unlike the single removal above, this empties the widget's own list too: index 0 now throws
    // instead of giving null. The objects of second stay registered.
    first->Drop();
    EXPECT_EQ(handler.GetViewObject3D(first->m_added[3]), nullptr);
    EXPECT_THROW((void)first->Object(0), std::out_of_range);
    EXPECT_NE(handler.GetViewObject3D(second.m_added[0]), nullptr);
    // Detaching comes before the delete, so the handler is not left with a pointer to a destroyed
    // widget.
    EXPECT_EQ(handler.DetachWidget(first->GetUniqueKey()), first);
    delete first;
}

// Removing a widget through the view deletes it and unregisters its view objects, while those of
// another widget and one added directly to the handler stay.
TEST(EventHandlerTest, ARemovedWidgetTakesItsViewObjectsAlong)
{
    EhLog log;
    GraphicView view;
    EventHandler& handler = *view.GetEventHandler();
    auto* gone = new EhWidget(nullptr, &log, "W");
    auto* kept = new EhWidget(nullptr, &log, "V");
    view.AddWidget(gone);
    view.AddWidget(kept);
    // A copy, because the vector inside the widget is destroyed together with it; goneKey is taken
    // beforehand for the same reason.
    const std::vector<NodeKey> goneObjects = gone->m_added;
    RenderObject foreign(nullptr, NodeKey::GenerationKey());
    // The second argument is a fresh key, different from the object's own. The check further down
    // finds the object by its own key, so that is the one it is registered under.
    handler.AddViewObject3D(foreign, NodeKey::GenerationKey());

    const NodeKey goneKey = gone->GetUniqueKey();
    view.RemoveWidget(goneKey);
    view.RemoveWidget(goneKey); // not registered any more: nothing
    // A single entry proves two things: the repeated removal did not delete again, and V was left
    // alone.
    EXPECT_EQ(lyr_EhJoin(log), "W.~");
    for (const NodeKey key : goneObjects)
        EXPECT_EQ(handler.GetViewObject3D(key), nullptr);
    EXPECT_NE(kept->Object(0), nullptr);
    EXPECT_NE(handler.GetViewObject3D(foreign.GetUniqueKey()), nullptr);
    // The widget was allocated by this test, and removing it here deletes it while the log it
    // writes to still exists.
    view.RemoveWidget(kept->GetUniqueKey());
}

// Without a manager, hiding does not reach the reset and dropping the view objects has nothing to
// do; neither call may need a handler. A new widget has an empty name but already a valid key.
TEST(EventHandlerTest, AWidgetWithoutAManagerIgnoresVisibility)
{
    EhLog log;
    EhWidget widget(nullptr, &log, "W");
    widget.SetVisible(false);
    widget.Drop();
    EXPECT_EQ(widget.m_resets, 0);
    EXPECT_EQ(widget.GetObjectName(), String());
    EXPECT_FALSE(widget.GetUniqueKey().IsNull());
}

// A view built on its own answers null for viewport, scene content, interactor manager and tools,
// and 0 for the render mode. Its event handler is there from the start and points back to the
// view, which is what lets the benches above work without a host.
TEST(GraphicViewTest, AViewWithoutAHostAnswersNothing)
{
    GraphicView view;
    EXPECT_EQ(view.GetViewPort(), nullptr);
    EXPECT_EQ(view.GetSceneContent(), nullptr);
    EXPECT_EQ(view.GetInteractorManager(), nullptr);
    EXPECT_EQ(static_cast<int>(view.GetRenderMode()), 0);
    EXPECT_NE(view.GetEventHandler(), nullptr);
    EXPECT_EQ(view.GetEventHandler()->GetGraphicView(), &view);
    EXPECT_EQ(view.GetCurrentAction(), nullptr);
    EXPECT_EQ(view.GetDefaultAction(), nullptr);
}

} // namespace
