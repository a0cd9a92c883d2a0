// The installation's twin: one per handler, its source from the created record, a translator
// changed later moving the listener and the filter, and the source let go when it is destroyed.

#include "corelib/kernel/lyr_event.h"
#include "corelib/kernel/lyr_exception.h"
#include "corelib/services/lyr_eventfilterservice.h"
#include "interaction/backend/lyr_inputhandler_p.h"
#include "interaction/backend/lyr_inputinstallationimpl_p.h"
#include "interaction/frontend/lyr_inputinstallation.h"
#include "viewer/lyr_application.h"
#include "viewer/lyr_base_application.h"

#include <gtest/gtest.h>

#include <memory>

using namespace LYR;

namespace {

// Takes the front record of those collected for the node, so the collection must not be empty. The
// translator has to be set before this call for the record to carry it.
std::shared_ptr<SceneModification> CreatedRecordOf(Node& node)
{
    return lyr_CollectCreationRecords(&node).front();
}

// Builds a property update by hand, so a test can pass it straight to the twin's OnModification.
// Callers give string literals as the name, which stay valid however long the record lives.
std::shared_ptr<PropUpdatedModification> Updated(NodeKey key, const char* name, const Variant& value)
{
    auto record = std::make_shared<PropUpdatedModification>(key);
    record->SetStaticPropertyName(name);
    record->SetValue(value);
    return record;
}

// An object pointer as a value (the constructor would take it for a bool).
Variant ObjectValue(Object* object)
{
    Variant value;
    value = object;
    return value;
}

// Member order matters here: the factory holds a raw pointer to the handler, so it is declared
// after it and destroyed before it. The service and both source objects outlive the handler for
// the same reason.
class InstallationTwinTest : public ::testing::Test
{
protected:
    // Runs after all members are built, so the handler declared further down already exists.
    // Without a service the setter would ignore every source offered to it.
    InstallationTwinTest() { m_handler->GetEventSourceSetter()->SetEventFilterService(&m_service); }

    // A move sent to `source`; whether the handler queued it.
    bool Queued(Object& source)
    {
        MouseEvent move(ProcessEvent::MouseMove);
        BaseApplication::OnProcessSendEvent(&source, &move);
        // Taking the events also empties the queue, so the next call sees only its own move.
        return !m_handler->TakeMouseEvents().empty();
    }

    // The twin as the engine makes it: factory, key, record.
    InputInstallationImpl* MakeTwin(InputInstallation& installation)
    {
        InternalNodeBasic* twin = m_factory.Create(CreatedRecordOf(installation));
        if (twin) {
            twin->SetNodeKey(installation.GetUniqueKey());
            twin->InitFromCreatedRecord(CreatedRecordOf(installation));
        }
        // A null from the factory stays null through the cast, which lets tests check for a
        // refused twin.
        return static_cast<InputInstallationImpl*>(twin);
    }

    Application m_application;
    EventFilterService m_service;
    Object m_first;
    Object m_second;
    std::unique_ptr<InputHandler> m_handler = std::make_unique<InputHandler>();
    InputInstallationFunctor m_factory{m_handler.get()};
};

} // namespace

TEST_F(InstallationTwinTest, TheRecordsTranslatorIsAttachedAtTheNextTickAndLetGoOnDestroy)
{
    InputInstallation installation;
    installation.SetEventTranslator(&m_first);
    InputInstallationImpl* twin = MakeTwin(installation);
    ASSERT_NE(twin, nullptr);
    EXPECT_EQ(twin->GetEventSource(), &m_first);
    EXPECT_EQ(m_factory.Lookup(installation.GetUniqueKey()), twin);
    EXPECT_EQ(m_factory.Lookup(NodeKey(12345)), nullptr);
    // Initialising from the record only stores the source in the twin; UpdateEventSource is what
    // hands it to the setter.
    EXPECT_FALSE(Queued(m_first)) << "nothing before the tick";

    m_handler->UpdateEventSource();
    EXPECT_TRUE(Queued(m_first));
    m_handler->UpdateEventSource();
    EXPECT_TRUE(Queued(m_first)) << "offered again every tick, attached once";

    // The twin pointer is not used after this; the checks below go through the handler alone.
    m_factory.Destroy(installation.GetUniqueKey());
    EXPECT_EQ(m_handler->GetInputInstallation(), nullptr);
    EXPECT_FALSE(Queued(m_first)) << "the filter left with the installation";
    EXPECT_EQ(m_handler->GetEventSourceSetter()->GetAttachedSource(), nullptr);

    // A later installation with the same translator attaches it again.
    InputInstallation again;
    again.SetEventTranslator(&m_first);
    ASSERT_NE(MakeTwin(again), nullptr);
    m_handler->UpdateEventSource();
    EXPECT_TRUE(Queued(m_first));
}

TEST_F(InstallationTwinTest, ASecondInstallationGetsNoTwin)
{
    InputInstallation installation;
    installation.SetEventTranslator(&m_first);
    InputInstallationImpl* twin = MakeTwin(installation);
    InputInstallation second;
    second.SetEventTranslator(&m_second);
    // The handler already has an installation, so the factory returns null and registers nothing
    // under the second key.
    EXPECT_EQ(MakeTwin(second), nullptr);
    EXPECT_EQ(m_factory.Lookup(second.GetUniqueKey()), nullptr);
    // Destroying a key that has no twin must not detach the installation that is in place.
    m_factory.Destroy(second.GetUniqueKey());
    EXPECT_EQ(m_handler->GetInputInstallation(), twin) << "the first keeps working";
    m_handler->UpdateEventSource();
    EXPECT_TRUE(Queued(m_first));
}

TEST_F(InstallationTwinTest, ANewTranslatorMovesTheFilter)
{
    InputInstallation installation;
    installation.SetEventTranslator(&m_first);
    InputInstallationImpl* twin = MakeTwin(installation);
    m_handler->UpdateEventSource();
    ASSERT_TRUE(Queued(m_first));

    // The update replaces the stored source at once, but the listener moves only at the next
    // UpdateEventSource.
    twin->OnModification(Updated(installation.GetUniqueKey(), "eventTranslator", ObjectValue(&m_second)));
    EXPECT_EQ(twin->GetEventSource(), &m_second);
    m_handler->UpdateEventSource();
    EXPECT_FALSE(Queued(m_first));
    EXPECT_TRUE(Queued(m_second));

    // A node given by key, other value kinds and other names change nothing.
    twin->OnModification(Updated(installation.GetUniqueKey(), "eventTranslator", Variant(NodeKey(77))));
    twin->OnModification(Updated(installation.GetUniqueKey(), "eventTranslator", Variant(3)));
    // Carries the first object, not the current one, so a wrongly accepted name would show as a
    // changed source.
    twin->OnModification(Updated(installation.GetUniqueKey(), "somethingElse", ObjectValue(&m_first)));
    m_handler->UpdateEventSource();
    EXPECT_EQ(twin->GetEventSource(), &m_second);
    EXPECT_TRUE(Queued(m_second));

    twin->OnModification(Updated(installation.GetUniqueKey(), "enabled", Variant(true)));
    EXPECT_TRUE(twin->IsEnabled());
    // Unlike an unknown name, which is ignored, this one raises an assertion exception.
    EXPECT_THROW(twin->OnModification(Updated(installation.GetUniqueKey(), "eventSource", ObjectValue(&m_first))),
                 AssertionViolationException);
}

TEST(InputInstallationTest, TheTranslatorTravelsInTheCreatedRecordAndAsAProperty)
{
    Object translator;
    InputInstallation installation;
    EXPECT_EQ(installation.GetEventTranslator(), nullptr);
    int emitted = 0;
    Object::Connect(&installation, &InputInstallation::EventTranslatorModified, &installation,
                    [&emitted](Object*) { ++emitted; });
    installation.SetEventTranslator(&translator);
    // Setting the same translator again emits nothing, so two calls leave the count at 1.
    installation.SetEventTranslator(&translator);
    EXPECT_EQ(emitted, 1);
    const auto record = lyr_RecordCast<NCreatedModification<InputSettingsData>>(CreatedRecordOf(installation));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->m_data.m_pEventTranslator, &translator);
    // The property name is the same one the twin matches in its updates, so the two must change
    // together.
    EXPECT_EQ(installation.GetProperty("eventTranslator").GetObjectPtr(), &translator);
}
