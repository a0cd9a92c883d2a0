// The input component's listener on the event translator: it joins while the application thread
// keeps delivering the translator's events (the thread sanitizer build catches a listener list
// changed under that walk), filters from then on, and leaves when the engine stops, also when
// the stop comes before the translator's thread got round to the attach.

#include "corelib/kernel/lyr_event.h"
#include "corelib/kernel/lyr_eventloop.h"
#include "corelib/nodes/lyr_essence.h"
#include "corelib/services/lyr_eventfilterservice.h"
#include "corelib/services/lyr_servicelocator.h"
#include "corelib/visual/lyr_lyrixengine.h"
#include "interaction/frontend/lyr_inputdeviceslyrix.h"
#include "interaction/frontend/lyr_inputinstallation.h"
#include "viewer/lyr_application.h"
#include "viewer/lyr_base_application.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

using namespace LYR;

namespace {

// Counts what the engine's filter service hands it; lets everything pass.
class CountingFilter : public Object
{
public:
    bool OnEventFilter(Object*, ProcessEvent*) override
    {
        ++m_seen;
        return false;
    }
    int m_seen = 0;
};

class InputDevicesLyrixTest : public ::testing::Test
{
protected:
    InputDevicesLyrixTest()
    {
        m_engine.ComponentInstallation(m_input);
        m_input->GetServiceLocator()->GetEventFilterService()->RegisterEventFilter(&m_filter, 100);
        m_installation = new InputInstallation(nullptr);
        m_installation->SetEventTranslator(&m_translator);
        m_root->AddFeature(m_installation);
    }

    ~InputDevicesLyrixTest() override { m_engine.SetTopEssence(nullptr); }

    // One event sent to the translator as the window system sends them, then this thread's
    // posted events.
    void DeliverAndPump(Object* target = nullptr)
    {
        ProcessEvent event(static_cast<ProcessEvent::EventType>(ProcessEvent::User + 1));
        BaseApplication::OnProcessSendEvent(target ? target : &m_translator, &event);
        m_loop.ProcessEvents(EventLoop::AllEvents);
    }

    Application m_application;
    EventLoop m_loop;
    Object m_translator;
    Object m_otherTranslator;
    InputInstallation* m_installation = nullptr; // owned by the root
    CountingFilter m_filter;
    LyrixEngine m_engine;
    InputDevicesLyrix* m_input = new InputDevicesLyrix(nullptr);
    std::shared_ptr<Essence> m_root = std::make_shared<Essence>();
};

} // namespace

TEST_F(InputDevicesLyrixTest, TheListenerJoinsTheTranslatorWhileItsEventsFlowAndLeavesWithTheStop)
{
    m_engine.SetTopEssence(m_root);
    // No pause in the delivery while the engine starts.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (m_filter.m_seen == 0 && std::chrono::steady_clock::now() < deadline)
        DeliverAndPump();
    ASSERT_GT(m_filter.m_seen, 0) << "the translator's events never reached the filters";
    EXPECT_EQ(m_input->GetEventSource(), &m_translator);

    const int seen = m_filter.m_seen;
    DeliverAndPump();
    EXPECT_EQ(m_filter.m_seen, seen + 1);

    m_engine.SetTopEssence(nullptr);
    EXPECT_EQ(m_input->GetEventSource(), nullptr);
    DeliverAndPump();
    EXPECT_EQ(m_filter.m_seen, seen + 1);
}

TEST_F(InputDevicesLyrixTest, AStopBeforeTheTranslatorsThreadRanTheAttachLeavesItWithoutListener)
{
    // The engine posts the attach when it starts; this thread runs no events before the stop.
    m_engine.SetTopEssence(m_root);
    m_engine.SetTopEssence(nullptr);

    for (int i = 0; i < 20; ++i)
        DeliverAndPump();
    EXPECT_EQ(m_filter.m_seen, 0);
    EXPECT_EQ(m_input->GetEventSource(), nullptr);
}

TEST_F(InputDevicesLyrixTest, ATranslatorChangedWhileTheEngineRunsMovesTheListener)
{
    m_engine.SetTopEssence(m_root);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (m_input->GetEventSource() != &m_translator && std::chrono::steady_clock::now() < deadline)
        DeliverAndPump();
    ASSERT_EQ(m_input->GetEventSource(), &m_translator);

    // The installation's property record reaches its twin, which lets the old translator go;
    // the next tick attaches the new one, on this thread.
    m_installation->SetEventTranslator(&m_otherTranslator);
    while (m_input->GetEventSource() != &m_otherTranslator && std::chrono::steady_clock::now() < deadline)
        DeliverAndPump(&m_otherTranslator);
    ASSERT_EQ(m_input->GetEventSource(), &m_otherTranslator);
    const int seen = m_filter.m_seen;
    DeliverAndPump(&m_translator);
    EXPECT_EQ(m_filter.m_seen, seen) << "the old translator is no longer listened to";
    DeliverAndPump(&m_otherTranslator);
    EXPECT_EQ(m_filter.m_seen, seen + 1);
}
