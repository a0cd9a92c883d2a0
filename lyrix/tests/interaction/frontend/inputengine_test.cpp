// The input path end to end in a running engine: mouse events sent to the event translator on
// this thread become handler signals, a command active across a left drag and the drag's axes,
// all delivered back on this thread; and the input-driven pan, which pans as PrCameraPan.

#include "corelib/kernel/lyr_event.h"
#include "corelib/kernel/lyr_eventloop.h"
#include "corelib/nodes/lyr_essence.h"
#include "corelib/visual/lyr_lyrixengine.h"
#include "graphics/lyr_camera.h"
#include "graphics/lyr_viewport.h"
#include "interaction/frontend/lyr_command.h"
#include "interaction/frontend/lyr_commandcontainer.h"
#include "interaction/frontend/lyr_coordinate.h"
#include "interaction/frontend/lyr_inputdeviceslyrix.h"
#include "interaction/frontend/lyr_inputinstallation.h"
#include "interaction/frontend/lyr_mousedevice.h"
#include "interaction/frontend/lyr_mouseeventhandler.h"
#include "interaction/frontend/lyr_mouseeventobject.h"
#include "interaction/lyr_prcamerapan.h"
#include "interaction/lyr_prcamerapanv2.h"
#include "logic/lyr_frameaction.h"
#include "viewer/lyr_application.h"
#include "viewer/lyr_base_application.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace LYR;

namespace {

// Counts the mouse events that reach it after the filters.
class MouseCountingTranslator : public Object
{
public:
    // Counts just the three event types the drag test sends, then passes the event on to the base
    // class, so counting does not alter how it is handled.
    bool OnEvent(ProcessEvent* event) override
    {
        const int type = event->GetType();
        if (type == ProcessEvent::LeftButtonPress || type == ProcessEvent::LeftButtonRelease ||
            type == ProcessEvent::MouseMove)
            ++m_mouseEvents;
        return Object::OnEvent(event);
    }
    int m_mouseEvents = 0;
};

// Every PanView starts with the same size and camera, so two of them can be compared after
// different treatment. The line between the two camera points is (-29, 42, -47), with no zero
// component, so a mix-up of axes would show.
struct PanView {
    PanView()
    {
        viewport.SetSizeViewport(800, 600, false);
        viewport.GetCamera()->Init(MbCartPoint3D(30.0, -40.0, 50.0), MbCartPoint3D(1.0, 2.0, 3.0),
                                   MbVector3D(0.0, 0.0, 1.0));
    }
    Viewport viewport;
};

// Compares position and target to within a few units in the last place, which is what
// EXPECT_DOUBLE_EQ allows. The up direction is not compared.
void ExpectSameCamera(const Camera& a, const Camera& b)
{
    const MbCartPoint3D pa = a.GetPosition(), pb = b.GetPosition();
    const MbCartPoint3D ta = a.GetTargetPosition(), tb = b.GetTargetPosition();
    EXPECT_DOUBLE_EQ(pa.x, pb.x);
    EXPECT_DOUBLE_EQ(pa.y, pb.y);
    EXPECT_DOUBLE_EQ(pa.z, pb.z);
    EXPECT_DOUBLE_EQ(ta.x, tb.x);
    EXPECT_DOUBLE_EQ(ta.y, tb.y);
    EXPECT_DOUBLE_EQ(ta.z, tb.z);
}

class InputEngineTest : public ::testing::Test
{
protected:
    // Wires everything before the engine gets the root; each test starts the engine itself with
    // SetTopEssence. The pan has to exist before the handler is set up, because the handler
    // listens to the pan's own mouse device.
    InputEngineTest()
    {
        m_engine.ComponentInstallation(m_input);
        auto* installation = new InputInstallation(nullptr);
        installation->SetEventTranslator(&m_translator);
        m_root->AddFeature(installation);
        m_pan = new PrCameraPanV2(&m_view.viewport, m_root.get());
        m_handler = new MouseEventHandler(nullptr);
        m_handler->SetSourceDevice(m_pan->GetMouseDevice());
        m_root->AddFeature(m_handler);

        const auto self = std::this_thread::get_id();
        // Logs a signal and checks the thread it came on against the one that built the fixture.
        // The flag is and-ed with its old value, so a single signal from another thread leaves it
        // false for good.
        auto note = [this, self](const char* what) {
            m_signals.push_back(what);
            m_onThisThread = m_onThisThread && std::this_thread::get_id() == self;
        };
        Object::Connect(m_handler, &MouseEventHandler::MouseDown, m_handler, [note](MouseEventObject*) { note("down"); });
        // The command's state is sampled inside the slot, since after the pump returns it could no
        // longer be told what it was when the move arrived.
        Object::Connect(m_handler, &MouseEventHandler::MouseMove, m_handler, [this, note](MouseEventObject*) {
            note("move");
            m_activeAtMove = m_pan->GetCommand()->IsActive();
        });
        Object::Connect(m_handler, &MouseEventHandler::MouseUp, m_handler, [note](MouseEventObject*) { note("up"); });
        Object::Connect(m_pan->GetCommand(), &Command::OnActiveModified, m_handler, [note](bool active) {
            note(active ? "active" : "inactive");
        });
        // Axis values go to lists of their own, so that m_signals holds only the mouse and command
        // names whose order the test compares.
        Object::Connect(m_pan->GetCoordinateX(), &Coordinate::ValueModified, m_handler, [this](float value) {
            m_x.push_back(value);
        });
        Object::Connect(m_pan->GetCoordinateY(), &Coordinate::ValueModified, m_handler, [this](float value) {
            m_y.push_back(value);
        });
    }

    // Runs also when an ASSERT leaves the test early. The engine lets go of the root here, while
    // the translator, the view and the other members still exist.
    ~InputEngineTest() override { m_engine.SetTopEssence(nullptr); }

    // Pumps this thread's events until `done` or ten seconds.
    bool PumpUntil(const std::function<bool()>& done)
    {
        // The steady clock keeps the limit independent of changes to the system time.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            m_loop.ProcessEvents(EventLoop::AllEvents);
            // Gives the engine time to work between two pumps instead of spinning on an empty
            // queue.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // Asks once more, so that a condition met by the very last pump still counts as success.
        return done();
    }

    // Sends one mouse event through the application's entry point. The event is a local and ends
    // with this call. `flags` holds the buttons still down after the event: LeftButton for the
    // press and the move, 0 for the release.
    void Send(int type, int x, int y, unsigned flags)
    {
        MouseEvent event(static_cast<ProcessEvent::EventType>(type));
        event.SetWindowPos(IntPoint(x, y));
        event.SetFlags(flags);
        BaseApplication::OnProcessSendEvent(&m_translator, &event);
    }

    bool Seen(const char* what) const
    {
        for (const std::string& s : m_signals) {
            if (s == what)
                return true;
        }
        return false;
    }

    // Members are destroyed in reverse order, so the application and the event loop, declared
    // first, outlive the translator, the engine and the nodes.
    Application m_application;
    EventLoop m_loop;
    MouseCountingTranslator m_translator;
    PanView m_view;
    LyrixEngine m_engine;
    InputDevicesLyrix* m_input = new InputDevicesLyrix(nullptr);
    std::shared_ptr<Essence> m_root = std::make_shared<Essence>();
    PrCameraPanV2* m_pan = nullptr;
    MouseEventHandler* m_handler = nullptr;
    std::vector<std::string> m_signals;
    std::vector<float> m_x;
    std::vector<float> m_y;
    bool m_onThisThread = true;
    bool m_activeAtMove = false;
};

} // namespace

TEST_F(InputEngineTest, ALeftDragBecomesHandlerSignalsACommandAndTheDragAxes)
{
    m_engine.SetTopEssence(m_root);
    // Events sent before the input component listens to the translator would pass unnoticed, so
    // the drag waits for the attach.
    ASSERT_TRUE(PumpUntil([&] { return m_input->GetEventSource() == &m_translator; }));

    // Each step waits for its effect before the next event goes out. The command is therefore
    // known to be active before the move is sent, which the later check of m_activeAtMove needs.
    Send(ProcessEvent::LeftButtonPress, 10, 10, InputEvent::LeftButton);
    ASSERT_TRUE(PumpUntil([&] { return Seen("down") && m_pan->GetCommand()->IsActive(); }));
    Send(ProcessEvent::MouseMove, 20, 4, InputEvent::LeftButton);
    ASSERT_TRUE(PumpUntil([&] { return Seen("move") && !m_x.empty() && !m_y.empty(); }));
    // The frame slot reads the active command and the axes; the camera does not move.
    const PanView reference;
    // The action is fired by hand with a made-up frame time, at a moment when the command is
    // active and both axes have values. The untouched `reference` shows where the camera must
    // still be.
    m_pan->GetFrameAction()->triggered(0.016f);
    ExpectSameCamera(*m_view.viewport.GetCamera(), *reference.viewport.GetCamera());
    Send(ProcessEvent::LeftButtonRelease, 20, 4, 0);
    ASSERT_TRUE(PumpUntil([&] { return Seen("up") && !m_pan->GetCommand()->IsActive(); }));

    // Records of different nodes in one tick may come in either order; each node's come in
    // the order sent.
    std::vector<std::string> mouse;
    std::vector<std::string> command;
    for (const std::string& s : m_signals)
        (s == "active" || s == "inactive" ? command : mouse).push_back(s);
    EXPECT_EQ(mouse, (std::vector<std::string>{"down", "move", "up"}));
    EXPECT_EQ(command, (std::vector<std::string>{"active", "inactive"}));
    EXPECT_TRUE(m_activeAtMove);
    EXPECT_TRUE(m_onThisThread) << "every signal comes on the application thread";
    ASSERT_FALSE(m_x.empty());
    // The drag goes from (10, 10) to (20, 4). That is 10 to the right, giving 1.0, and 6 up,
    // giving 0.6: a tenth per pixel, with y counted upwards although window y grows downwards.
    // Only the first value of each axis is checked; later ones are left open.
    EXPECT_FLOAT_EQ(m_x.front(), 1.0f);
    EXPECT_FLOAT_EQ(m_y.front(), 0.6f);
    EXPECT_EQ(m_translator.m_mouseEvents, 3) << "the filter consumes nothing";
}

TEST(PrCameraPanV2Test, PansAsPrCameraPan)
{
    // Each pan drives its own view from the same start, so any difference between the cameras
    // comes from the pans.
    PanView a;
    PanView b;
    PrCameraPan pan(&a.viewport);
    PrCameraPanV2 panV2(&b.viewport, nullptr);
    CameraEvent event(400.0, 300.0);
    pan.Activate(&event);
    panV2.Activate(&event);
    // The positions include fractions, a point outside the 800 by 600 view and a return to the
    // start at (400, 300). Comparing after every step shows the first one at which the two pans
    // part.
    for (const auto& [x, y] : {std::pair{410.0, 305.0}, {730.5, 12.25}, {-250.0, 900.0}, {400.0, 300.0}}) {
        event.SetPosition(x, y);
        EXPECT_EQ(pan.Motion(&event), panV2.Motion(&event));
        ExpectSameCamera(*a.viewport.GetCamera(), *b.viewport.GetCamera());
    }
    // The type says mouse move, but the object is not a CameraEvent and carries no position, so
    // Motion must refuse it.
    ProcessEvent other(ProcessEvent::MouseMove);
    EXPECT_FALSE(panV2.Motion(&other));

    // The frame slot changes nothing.
    panV2.GetFrameAction()->triggered(0.016f);
    ExpectSameCamera(*a.viewport.GetCamera(), *b.viewport.GetCamera());
}

TEST(PrCameraPanV2Test, TheWiringAfterConstruction)
{
    // Built without a viewport and without the second argument, since only the nodes and their
    // connections are looked at here.
    PrCameraPanV2 pan(nullptr, nullptr);
    CommandContainer* container = pan.GetCommandContainer();
    ASSERT_EQ(container->GetCommands().size(), 1u);
    ASSERT_EQ(container->GetCoordinates().size(), 2u);
    Command* command = container->GetCommands()[0];
    ASSERT_EQ(command->GetInputs().size(), 1u);
    // The list hands out a more general type, so the casts here and below also check which kind of
    // input was created.
    auto* input = dynamic_cast<InputCommand*>(command->GetInputs()[0]);
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(input->GetButtons(), std::vector<int>{16});
    EXPECT_EQ(input->GetInteractionDevice(), pan.GetMouseDevice());
    for (int axis = 0; axis < 2; ++axis) {
        // The position in the list doubles as the expected location: the first coordinate listens
        // to 0, the second to 1.
        Coordinate* coordinate = container->GetCoordinates()[std::size_t(axis)];
        ASSERT_EQ(coordinate->GetInputs().size(), 1u);
        auto* listener = dynamic_cast<CoordLocationListener*>(coordinate->GetInputs()[0]);
        ASSERT_NE(listener, nullptr);
        EXPECT_EQ(listener->GetLocation(), axis);
        EXPECT_EQ(listener->GetInteractionDevice(), pan.GetMouseDevice());
    }
    // The input and both listeners share one device. It became the child of the first to use it
    // and keeps that parent when the others take it.
    EXPECT_EQ(pan.GetMouseDevice()->GetParent(), input) << "the first user adopts the device";
    // The order is checked as well: the frame action comes before the command container.
    const auto features = pan.GetFeatures();
    ASSERT_EQ(features.size(), 2u);
    EXPECT_EQ(features[0], pan.GetFrameAction());
    EXPECT_EQ(features[1], container);
    // The connection by name is resolved at run time, so renaming the slot or changing its
    // signature would still compile and be noticed only here.
    EXPECT_TRUE(Object::Connect(pan.GetFrameAction(), "triggered(float)", &pan, "lyr_OnProcessed(float)"));
}
