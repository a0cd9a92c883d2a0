// The tool starter on a graphic view with recording fake tools. The view stands in for the
// scene bridge's view side: the starter uses only its tool stack.
#include "stub_editor.h"

#include "services/gr_processmanager.h"
#include "window/gr_processmanager_p.h"
#include "viewactions/gr_actioninterfaceex.h"
#include "vieweditor/gr_ieditordocument.h"
#include "viewer/lyr_base_application.h"
#include "viewscene/gr_scene.h"
#include "viewer/lyr_eventhandler.h"
#include "viewer/lyr_graphicview.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Log that the fake tools append to as they start, stop and die. Being global, it outlives the
// views and tools made in the tests, so a tool's destructor can still write to it.
QStringList g_events;
// The view a fake tool is constructed for. The constructors read it at that moment, so it must be
// set before a factory runs.
LYR::GraphicView* g_view = nullptr;

// Handed to the starter as its view provider. It reads g_view when called, so the same function
// serves whichever view is set up at the time.
LYR::GraphicView* currentView()
{
    return g_view;
}

constexpr int kOrdinary = 0x100;
// These codes exceed the largest signed int, so the casts wrap: 0xF0000013 becomes -268435437.
// ServiceRangeAndIds checks the edges of the service range, 0xF0000002 and 0xF000001A; this code
// and kRotate lie between them.
constexpr int kService = static_cast<int>(0xF0000013u);
constexpr int kRotate = static_cast<int>(0xF0000014u);
// Past the upper edge 0xF000001A, so despite its high bits this is no service type and such a tool
// replaces the current one as an ordinary tool does.
constexpr int kComment = static_cast<int>(0xF0000020u);

// A tool whose type code and auto-stop flag are chosen by the test; these decide whether it stacks
// or replaces. Start and Stop log first and then call the base class, so the log keeps the order
// of the calls.
class FakeTool : public ActionInterfaceEx
{
public:
    FakeTool(const std::wstring& name, int type, bool autoStop = false, bool stopAtStart = false)
        : ActionInterfaceEx(name, g_view), m_type(type), m_autoStop(autoStop), m_stopAtStart(stopAtStart)
    {
    }
    // The base part still exists while this body runs, so the name can still be read.
    ~FakeTool() override { g_events << QStringLiteral("delete ") + label(); }

    LYR::ActionType GetTypeAction() override { return static_cast<LYR::ActionType>(m_type); }
    bool IsAutoStop() const override { return m_autoStop; }
    void Start(int state) override
    {
        g_events << QStringLiteral("start ") + label();
        ActionInterfaceEx::Start(state);
        // Must stay the last statement: once stopped the tool may be gone, so no member may be
        // touched after it.
        if (m_stopAtStart)
            Stop(true);
    }
    void Stop(bool cancel) override
    {
        g_events << QStringLiteral("stop ") + label();
        ActionInterfaceEx::Stop(cancel);
    }
    QString label() const { return QString::fromStdWString(GetName()); }

private:
    int m_type;
    bool m_autoStop;
    bool m_stopAtStart;
};

// A tool of the library that carries no id.
class BareTool : public LYR::ActionInterface
{
public:
    BareTool() : LYR::ActionInterface(L"Bare", g_view) {}
};

// Gives each test a fresh view with a default tool and routes the starter to it through the
// provider hook. Tests start tools through start() or tool() and read the result back from the
// view itself.
class ProcessManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_events.clear();
        m_view = std::make_unique<LYR::GraphicView>();
        g_view = m_view.get();
        // Needs g_view set by the line above, because the tool's constructor takes its view from
        // there.
        m_view->SetDefaultAction(new FakeTool(L"Default", LYR::DefaultActionType));
        Plugins::detail::setCurrentViewProvider(&currentView);
    }
    void TearDown() override
    {
        // The hook goes first, so the starter can't be led to a view that is being destroyed.
        Plugins::detail::setCurrentViewProvider(nullptr);
        m_view.reset();
        g_view = nullptr;
    }

    // Starts the tool that the factory makes under the id; counts the factory's calls.
    ActionInterfaceEx* start(Id id, std::function<ActionInterfaceEx*()> make)
    {
        return Plugins::ProcessManager::startProcess(id, [this, make] {
            // Counted before make() runs, so a factory that returns null counts too. A call that
            // makes no tool leaves the count as it was.
            ++m_factoryCalls;
            return make();
        });
    }
    ActionInterfaceEx* tool(const wchar_t* name, int type, bool autoStop = false)
    {
        // The id is built from the same name the tool gets, so a second use of a name meets a
        // running tool with an equal id and toggles it off.
        return start(Id(name), [=] { return new FakeTool(name, type, autoStop); });
    }
    // The stack from bottom to top, by name.
    QStringList stack() const
    {
        // The default tool isn't in this list: with no other tool running the result is empty.
        QStringList names;
        for (LYR::ActionInterface* action : m_view->GetEventHandler()->GetActions())
            names << QString::fromStdWString(action->GetName());
        return names;
    }

    std::unique_ptr<LYR::GraphicView> m_view;
    int m_factoryCalls = 0;
};

TEST_F(ProcessManagerTest, StackingTable)
{
    // One use of a tool; started is false where the use is expected to toggle the running tool off
    // and return null.
    struct Step {
        const wchar_t* name;
        int type;
        bool autoStop;
        bool started;
    };
    struct Row {
        const char* name;
        std::vector<Step> steps;
        QStringList stack;
    };
    // An ordinary tool replaces the top one, a service tool stacks on an ordinary one but replaces
    // another service tool, and an auto-stop tool stacks on either. For example A, S1, S2 goes
    // {A}, {A, S1}, {A, S2}.
    const Row rows[] = {
        {"defaultThenOrdinary", {{L"A", kOrdinary, false, true}}, {"A"}},
        {"ordinaryReplacesOrdinary", {{L"A", kOrdinary, false, true}, {L"B", kOrdinary, false, true}}, {"B"}},
        {"serviceStacksOnOrdinary", {{L"A", kOrdinary, false, true}, {L"S1", kService, false, true}}, {"A", "S1"}},
        {"serviceReplacesService",
         {{L"A", kOrdinary, false, true}, {L"S1", kService, false, true}, {L"S2", kService, false, true}},
         {"A", "S2"}},
        {"ordinaryReplacesService", {{L"S1", kService, false, true}, {L"A", kOrdinary, false, true}}, {"A"}},
        {"autoStopStacks",
         {{L"S1", kService, false, true}, {L"T", kOrdinary, true, true}, {L"U", kService, true, true}},
         {"S1", "T", "U"}},
        {"toggleOff", {{L"A", kOrdinary, false, true}, {L"A", kOrdinary, false, false}}, {}},
        {"toggleOnAgain",
         {{L"A", kOrdinary, false, true}, {L"A", kOrdinary, false, false}, {L"A", kOrdinary, false, true}},
         {"A"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row gets its own view, on top of the SetUp and TearDown that the framework calls
        // around the test. The repeats are harmless: SetUp replaces the view and TearDown accepts
        // one already released.
        SetUp();
        for (const Step& step : row.steps) {
            SCOPED_TRACE(QString::fromWCharArray(step.name).toStdString());
            // SetUp doesn't reset the counter, so each step compares with the value just before
            // it.
            const int callsBefore = m_factoryCalls;
            ActionInterfaceEx* started = tool(step.name, step.type, step.autoStop);
            EXPECT_EQ(started != nullptr, step.started);
            if (started) {
                EXPECT_EQ(m_view->GetCurrentAction(), started);
                EXPECT_EQ(m_factoryCalls, callsBefore + 1);
            } else {
                EXPECT_EQ(m_factoryCalls, callsBefore) << "a toggle makes no tool";
            }
        }
        EXPECT_EQ(stack(), row.stack);
        EXPECT_EQ(QString::fromStdWString(m_view->GetDefaultAction()->GetName()), QStringLiteral("Default"));
        TearDown();
    }
}

// A built-in command passes its action code as the id while its tool carries the id of its
// name: the second use stops the running tool and drops the new one.
TEST_F(ProcessManagerTest, BuiltInCodeTwiceStopsItsTool)
{
    auto rotate = [] { return new FakeTool(L"Rotate", kRotate); };
    ActionInterfaceEx* first = start(Id(kRotate), rotate);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(stack(), QStringList{"Rotate"});
    g_events.clear();
    EXPECT_EQ(start(Id(kRotate), rotate), nullptr);
    EXPECT_EQ(stack(), QStringList{});
    // Here the factory does run on the second use, unlike a toggle by name: the passed code
    // differs from the id of the name, so the match shows only once the new tool exists.
    EXPECT_EQ(m_factoryCalls, 2);
    EXPECT_EQ(g_events.count(QStringLiteral("delete Rotate")), 2) << g_events.join(", ").toStdString();
}

TEST_F(ProcessManagerTest, NoViewCallsNoFactory)
{
    Plugins::detail::setCurrentViewProvider(nullptr);
    auto witness = std::make_shared<int>(0);
    std::weak_ptr<int> watch = witness;
    ActionInterfaceEx* started =
        Plugins::ProcessManager::startProcess(Id("Tool.None"), [witness]() -> ActionInterfaceEx* {
            ADD_FAILURE() << "the factory must not be called";
            return nullptr;
        });
    // With the local reference dropped, only a kept copy of the factory could hold the witness
    // alive.
    witness.reset();
    EXPECT_EQ(started, nullptr);
    EXPECT_TRUE(watch.expired()) << "the factory is destroyed";
    Plugins::ProcessManager::stopCurrentProcess();
    EXPECT_EQ(stack(), QStringList{});
}

TEST_F(ProcessManagerTest, NullFactoryResultAndToolsWithoutId)
{
    ASSERT_NE(tool(L"A", kOrdinary), nullptr);
    EXPECT_EQ(start(Id("Tool.Null"), [] { return nullptr; }), nullptr);
    // A null result leaves the running tool in place, although an ordinary tool would have
    // replaced it.
    EXPECT_EQ(stack(), QStringList{"A"});

    // A current tool without an id counts as another id: an ordinary tool replaces it.
    m_view->SetCurrentAction(new BareTool);
    // Set directly on the view, the bare tool bypasses the starter's rules and lands on top of A.
    // B then replaces only that top tool, and A stays below.
    EXPECT_EQ(stack(), (QStringList{"A", "Bare"}));
    ASSERT_NE(tool(L"B", kOrdinary), nullptr);
    EXPECT_EQ(stack(), (QStringList{"A", "B"}));

    // A tool that ends itself while starting is gone: nothing dangling comes back.
    EXPECT_EQ(start(Id("Tool.Quick"), [] { return new FakeTool(L"Quick", kComment, false, true); }), nullptr);
    // Quick first took the place of B and then ended itself, which leaves A.
    EXPECT_EQ(stack(), QStringList{"A"});

    Plugins::ProcessManager::stopCurrentProcess();
    EXPECT_EQ(stack(), QStringList{});
    EXPECT_NE(Plugins::ProcessManager::instance(), nullptr);
    EXPECT_EQ(Plugins::ProcessManager::instance(), Plugins::ProcessManager::instance());
}

TEST(ActionInterfaceEx, ServiceRangeAndIds)
{
    struct Row {
        unsigned type;
        bool service;
    };
    // The values on both sides of each edge show that the range includes its two ends.
    const Row rows[] = {{1u, false},         {0xF0000001u, false}, {0xF0000002u, true},
                        {0xF000001Au, true}, {0xF000001Bu, false}, {0x100u, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.type);
        FakeTool probe(L"Probe", static_cast<int>(row.type));
        EXPECT_EQ(probe.IsService(), row.service);
    }
    FakeTool named(L"ZynViewer.CrossSection", kOrdinary);
    EXPECT_EQ(named.uniqueId(), Id("ZynViewer.CrossSection"));
    named.setUniqueId(7);
    EXPECT_EQ(named.uniqueId().uniqueIdentifier(), 7);
    named.setUniqueId(std::wstring(L"ZynVIewer.Measure"));
    EXPECT_EQ(named.uniqueId(), Id("ZynVIewer.Measure"));
}

} // namespace

// Without a test hook the starter works on the current editor's scene bridge, here one never
// painted; without a current editor it has no view and makes nothing.
TEST(ProcessManagerEditorTest, ToolsStartOnTheCurrentEditorsScene)
{
    LYR::BaseApplication application;
    // Clearing the hook makes the starter look for its view through the current editor.
    Plugins::detail::setCurrentViewProvider(nullptr);
    IEditorDocument::setCurrentEditor(nullptr);
    bool made = false;
    EXPECT_EQ(Plugins::ProcessManager::startProcess(Id(L"Ordinary"), [&]() -> ActionInterfaceEx* {
                  made = true;
                  return nullptr;
              }),
              nullptr);
    EXPECT_FALSE(made);

    auto scene = std::make_unique<GrGraphicsScene>(nullptr, nullptr, false);
    core_test::StubEditor editor(scene.get());
    IEditorDocument::setCurrentEditor(&editor);
    g_events.clear();
    // Only for the fake tool's constructor; the starter finds the scene through the editor.
    g_view = scene.get();
    ActionInterfaceEx* started = Plugins::ProcessManager::startProcess(
        Id(L"Ordinary"), [] { return new FakeTool(L"Ordinary", kOrdinary); });
    ASSERT_NE(started, nullptr);
    EXPECT_EQ(scene->GetCurrentAction(), static_cast<LYR::ActionInterface*>(started));
    EXPECT_EQ(g_events, QStringList{QStringLiteral("start Ordinary")});

    // The editor is withdrawn before its scene goes, so the starter can't reach a dying scene, and
    // prepareDelete comes before the destruction.
    IEditorDocument::setCurrentEditor(nullptr);
    scene->prepareDelete();
    scene.reset();
    g_view = nullptr;
}
