// The input path through a real window: an X pointer drag over a render window whose scene
// carries the input-driven pan reaches the mouse handler and the pan's command.

#include "corelib/kernel/lyr_eventloop.h"
#include "corelib/nodes/lyr_essence.h"
#include "interaction/frontend/lyr_command.h"
#include "interaction/frontend/lyr_coordinate.h"
#include "interaction/frontend/lyr_inputdeviceslyrix.h"
#include "interaction/frontend/lyr_mousedevice.h"
#include "interaction/frontend/lyr_mouseeventhandler.h"
#include "interaction/frontend/lyr_mouseeventobject.h"
#include "interaction/lyr_prcamerapanv2.h"
#include "plugins/platforms/windows/lyr_windowswindow_p.h"
#include "viewer/lyr_application.h"
#include "viewer/lyr_renderwindow.h"
#include "viewer/lyr_renderwindow_p.h"

#include <w32/windowsystem.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace {

// The condition is tested after each round of event processing, so it runs at least once however
// short the time limit is, and a condition met in the last round still counts. With a condition
// that stays false the function becomes a plain wait that keeps events flowing for the given
// number of milliseconds.
bool PumpInputUntil(const std::function<bool()>& done, int milliseconds = 10000)
{
    LYR::EventLoop loop;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
        loop.ProcessEvents(LYR::EventLoop::AllEvents, 10);
        if (done())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

} // namespace

TEST(InputWindowGuiTest, AnXPointerDragReachesTheHandlerAndTheCommand)
{
    // The assertion leaves the test before a display is opened, so there is nothing to close on
    // that path.
    ASSERT_EQ(w32WindowSystem(), W32_WINDOW_SYSTEM_X11) << "this test needs an X display (run under Xvfb)";
    Display* display = XOpenDisplay(nullptr);
    ASSERT_TRUE(display);
    {
        // The inner scope ends the application before the display connection is closed below.
        LYR::Application application;
        std::unique_ptr<LYR::RenderWindow> owned = std::make_unique<LYR::RenderWindow>();
        LYR::RenderWindow& window = *owned;
        auto* tree = new LYR::Essence(nullptr);
        auto* pan = new LYR::PrCameraPanV2(nullptr, tree);
        auto* handler = new LYR::MouseEventHandler(nullptr);
        // The handler listens to the pan's own mouse device, so one press has to show up in both
        // the handler's signals and the pan's command.
        handler->SetSourceDevice(pan->GetMouseDevice());
        tree->AddFeature(handler);
        int downs = 0;
        bool pressHeldLeft = false;
        int moves = 0;
        int ups = 0;
        int activations = 0;
        float maxX = 0.0f;
        LYR::Object::Connect(handler, &LYR::MouseEventHandler::MouseDown, handler,
                             [&](LYR::MouseEventObject* mouse) {
                                 ++downs;
                                 pressHeldLeft = mouse->LButton();
                             });
        LYR::Object::Connect(handler, &LYR::MouseEventHandler::MouseMove, handler,
                             [&](LYR::MouseEventObject*) { ++moves; });
        LYR::Object::Connect(handler, &LYR::MouseEventHandler::MouseUp, handler,
                             [&](LYR::MouseEventObject*) { ++ups; });
        // Only changes to active are counted; the change back on release adds 0, so one whole drag
        // gives exactly 1.
        LYR::Object::Connect(pan->GetCommand(), &LYR::Command::OnActiveModified, handler,
                             [&](bool active) { activations += active ? 1 : 0; });
        // Keeps the peak, so a coordinate that falls back after the drag does not hide the value
        // it reached.
        LYR::Object::Connect(pan->GetCoordinateX(), &LYR::Coordinate::ValueModified, handler,
                             [&](float value) { maxX = std::max(maxX, value); });
        window.SetTopAnything(tree);
        // With a size of 640 by 480, the pointer position 320,240 used below is the middle of the
        // window.
        window.SetGeometry(880, 600, 640, 480);
        window.SetVisible(true);
        LYR::InputDevicesLyrix* input = window.lyr_d().m_pInputDevices;
        ASSERT_NE(input, nullptr);
        // Pointer events sent before the input component listens to this window could be missed,
        // so no input is faked until then.
        ASSERT_TRUE(PumpInputUntil([&] { return input->GetEventSource() == &window; }))
            << "the input component never listened to the window";

        auto* native = static_cast<LYR::WindowsWindow*>(window.GetHandle());
        const auto xWindow = static_cast<::Window>(w32NativeWindow(native->GetHWND()));
        // Raised so that the faked pointer lands on this window and not on another one lying over
        // it.
        XRaiseWindow(display, xWindow);
        XSync(display, False);
        // XTest takes positions relative to the screen's root window. The window-relative point is
        // translated anew for each move, so it stays right if the window has been placed elsewhere
        // than requested.
        auto movePointer = [&](int x, int y) {
            int rootX = 0;
            int rootY = 0;
            ::Window child = 0;
            XTranslateCoordinates(display, xWindow, DefaultRootWindow(display), x, y, &rootX, &rootY, &child);
            XTestFakeMotionEvent(display, DefaultScreen(display), rootX, rootY, 0);
            XSync(display, False);
        };
        // The pointer is put in the window and its motion handled first, so the press that follows
        // happens over the window.
        movePointer(320, 240);
        (void)PumpInputUntil([] { return false; }, 50);
        XTestFakeButtonEvent(display, 1, True, 0);
        XSync(display, False);
        // The signal and the command are waited for together, since they need not come true in the
        // same round of events.
        ASSERT_TRUE(PumpInputUntil([&] { return downs == 1 && pan->GetCommand()->IsActive(); }))
            << downs << " presses, active " << pan->GetCommand()->IsActive() << ", left in the press "
            << pressHeldLeft;
        // Moves to x 330, 340, 350 and 360, pumping between them so that the motions can arrive
        // one by one while the button is held.
        for (int step = 1; step <= 4; ++step) {
            movePointer(320 + 10 * step, 240);
            (void)PumpInputUntil([] { return false; }, 30);
        }
        // One move is enough, because motions that follow each other closely may be merged.
        ASSERT_TRUE(PumpInputUntil([&] { return moves >= 1 && maxX > 0.0f; }));
        XTestFakeButtonEvent(display, 1, False, 0);
        XSync(display, False);
        ASSERT_TRUE(PumpInputUntil([&] { return ups == 1 && !pan->GetCommand()->IsActive(); }));
        EXPECT_EQ(activations, 1);
        EXPECT_GT(maxX, 0.0f) << "a drag to the right reads a positive X";
        // The engine lets the window go on the window's thread: that call runs before the
        // application ends.
        owned.reset();
        (void)PumpInputUntil([] { return false; }, 50);
    }
    XCloseDisplay(display);
}
