// The logic component with the application thread in Qt's loop, pumped through the queue
// bridge as the viewer runs it. No display is needed.

#include <w32qt/queuepump.h>

#include "logic/lyr_frameaction.h"
#include "logic/lyr_logiclyrix.h"
#include "logic_test_support.h"

#include "corelib/nodes/lyr_essence.h"
#include "corelib/visual/lyr_lyrixengine.h"
#include "viewer/lyr_application.h"

#include <QCoreApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace LYR;

namespace {

// The exit code carries the verdict: 3 comes from the twentieth emission, -1 from the timeout.
TEST(LogicLyrixQtTest, FramesAreServedFromQtsLoop)
{
    unsetenv("DISPLAY");
    // QCoreApplication keeps a reference to argc and uses argv, so both must outlive it.
    int argc = 1;
    char name[] = "lyrix_logic_tests";
    char* argv[] = {name, nullptr};
    QCoreApplication qt(argc, argv);
    Application lyrix;
    w32::QtQueuePump pump;
    ASSERT_TRUE(pump.IsActive());

    // Declared before the engine and registered by address, so the service outlives the engine
    // that uses it.
    lyr_test::PacedFrames frames;
    auto engine = std::make_unique<LyrixEngine>();
    auto* logic = new LogicLyrix;
    engine->ComponentInstallation(logic);
    logic->GetServiceLocator()->RegisterService(ServiceLocator::FrameAdvanceService, &frames);
    auto root = std::make_shared<Essence>();
    std::vector<std::string> names;
    bool elsewhere = false;
    const std::thread::id main = std::this_thread::get_id();
    for (const char* id : {"a", "b"}) {
        auto* action = new FrameAction(root.get());
        // Neither variable is locked, as the slot is expected on the main thread; a single call
        // from elsewhere sets the flag for good.
        Object::Connect(action, &FrameAction::triggered, action, [&, id](float) {
            elsewhere = elsewhere || std::this_thread::get_id() != main;
            names.emplace_back(id);
            if (names.size() == 20)
                QCoreApplication::exit(3);
        });
    }
    // The slots are connected before the scene goes live, so no early frame is missed.
    engine->SetTopEssence(root);
    frames.SetFree(true);
    QTimer::singleShot(10000, &qt, [] { QCoreApplication::exit(-1); }); // a pump that never runs fails
    EXPECT_EQ(QCoreApplication::exec(), 3);
    // Ends the engine before the results are read. Twenty names are ten frames of two actions,
    // hence "a" at even and "b" at odd indices.
    engine.reset();

    EXPECT_FALSE(elsewhere);
    ASSERT_EQ(names.size(), 20u);
    for (std::size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(names[i], i % 2 == 0 ? "a" : "b") << i;
}

} // namespace
