// The mouse handler's front end: records become its signals in order, the event objects' flag
// accessors, a parentless device adopted and cleared on deletion; and its twin's record.

#include "corelib/kernel/lyr_event.h"
#include "corelib/nodes/lyr_scenemodification.h"
#include "interaction/backend/lyr_inputhandler_p.h"
#include "interaction/backend/lyr_internalmouseeventhandler_p.h"
#include "interaction/frontend/lyr_mousedevice.h"
#include "interaction/frontend/lyr_mouseeventhandler.h"
#include "interaction/frontend/lyr_mouseeventobject.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace LYR;

namespace {

// Hands records to the handler as the Messenger does.
class OpenHandler : public MouseEventHandler
{
public:
    using MouseEventHandler::SceneModificationEvent;
};

// The numeric types follow the signals they produce in the tests below: 1 is a press, 2 a release,
// 3 a double click and 10 a move. Flags default to 0, meaning no button or modifier is held.
MouseEvent Mouse(int type, int x, int y, unsigned flags = 0)
{
    MouseEvent event(static_cast<ProcessEvent::EventType>(type));
    event.SetWindowPos(IntPoint(x, y));
    event.SetFlags(flags);
    return event;
}

// The record the twin sends for one event.
std::shared_ptr<SceneModification> Record(const char* name, std::shared_ptr<Object> object)
{
    // The tests hand these records straight to the handler, so the same key 1 serves for each of
    // them.
    auto record = std::make_shared<PropUpdatedModification>(NodeKey(1));
    record->SetStaticPropertyName(name);
    record->SetValue(Variant(std::move(object)));
    return record;
}

std::shared_ptr<SceneModification> MouseRecord(const MouseEvent& event)
{
    return Record("mouse", std::make_shared<MouseEventObject>(event));
}

} // namespace

// Which signal fires depends on three things together: the property name of the record, the class
// of the object it carries and, for mouse events, the type inside that object. The second half of
// the test breaks each of them in turn.
TEST(MouseEventHandlerTest, FourRecordsGiveFourSignalsInOrder)
{
    OpenHandler handler;
    std::vector<std::string> log;
    // Builds one slot per label. The label is captured by value because it is a parameter of the
    // outer lambda and is gone when the signal fires; the log is captured by reference so that the
    // four slots share one sequence.
    auto note = [&log](const char* what) {
        return [&log, what](MouseEventObject* event) {
            log.push_back(std::string(what) + " " + std::to_string(event->GetX()) + "," +
                          std::to_string(event->GetY()));
        };
    };
    Object::Connect(&handler, &MouseEventHandler::MouseDown, &handler, note("down"));
    Object::Connect(&handler, &MouseEventHandler::MouseMove, &handler, note("move"));
    Object::Connect(&handler, &MouseEventHandler::MouseUp, &handler, note("up"));
    Object::Connect(&handler, &MouseEventHandler::MouseDblClicked, &handler, note("double"));
    int wheels = 0;
    Object::Connect(&handler, &MouseEventHandler::Wheel, &handler, [&wheels](WheelEventObject* wheel) {
        EXPECT_EQ(wheel->GetAngleDelta().GetY(), 120);
        ++wheels;
    });

    // 0x10 is 16, the left button's flag in the table of the next test.
    handler.SceneModificationEvent(MouseRecord(Mouse(1, 1, 2, 0x10)));
    handler.SceneModificationEvent(MouseRecord(Mouse(10, 3, 4, 0x10)));
    handler.SceneModificationEvent(MouseRecord(Mouse(2, 5, 6)));
    handler.SceneModificationEvent(MouseRecord(Mouse(3, 7, 8)));
    EXPECT_EQ(log, (std::vector<std::string>{"down 1,2", "move 3,4", "up 5,6", "double 7,8"}));
    // The release at 5,6 and the double click at 7,8 came later, yet the stored event still has X
    // 1, so neither of them replaces the last press.
    ASSERT_NE(handler.GetLastPress(), nullptr);
    EXPECT_EQ(handler.GetLastPress()->GetX(), 1) << "the press is kept";

    // Nothing for hover, wheel types, other names, other objects or other record kinds.
    log.clear();
    handler.SceneModificationEvent(MouseRecord(Mouse(11, 0, 0)));
    handler.SceneModificationEvent(MouseRecord(Mouse(12, 0, 0)));
    // This is a valid press, turned away only because of its property name.
    handler.SceneModificationEvent(Record("other", std::make_shared<MouseEventObject>(Mouse(1, 0, 0))));
    // Here the name is right but the object is a plain one, so it cannot be read as a mouse event.
    handler.SceneModificationEvent(Record("mouse", std::make_shared<Object>()));
    // The value is a number and holds no object at all.
    auto noObject = std::make_shared<PropUpdatedModification>(NodeKey(1));
    noObject->SetStaticPropertyName("mouse");
    noObject->SetValue(Variant(5));
    handler.SceneModificationEvent(noObject);
    handler.SceneModificationEvent(nullptr);
    EXPECT_TRUE(log.empty());

    // Wheel events travel under their own property name with their own object class. The delta of
    // 120 has to come back as the Y part of the angle delta, which the slot connected above
    // checks.
    WheelEvent wheel;
    wheel.SetWheelDelta(120);
    handler.SceneModificationEvent(Record("wheel", std::make_shared<WheelEventObject>(wheel)));
    EXPECT_EQ(wheels, 1);
}

TEST(MouseEventHandlerTest, FlagAccessorsTestOneBitEach)
{
    struct Row {
        unsigned bit;
        // A pointer to a member function lets the loops below call each accessor from the table.
        bool (MouseEventObject::*accessor)() const;
    };
    const Row rows[] = {
        {2, &MouseEventObject::Control},
        {4, &MouseEventObject::Shift},
        {8, &MouseEventObject::Alt},
        {16, &MouseEventObject::LButton},
        {32, &MouseEventObject::MButton},
        {64, &MouseEventObject::RButton},
        {128, &MouseEventObject::RightControl},
        {256, &MouseEventObject::RightShift},
        {512, &MouseEventObject::RightAlt},
        {1024, &MouseEventObject::LeftControl},
        {2048, &MouseEventObject::LeftShift},
        {4096, &MouseEventObject::LeftAlt},
    };
    for (const Row& set : rows) {
        // Bit 1 belongs to no accessor in the table and is set each time, so an accessor that
        // merely tested for nonzero flags would fail. For the row 16 the flags are 17, and LButton
        // alone may answer true. It also shows that Control at 2 is independent of LeftControl at
        // 1024 and RightControl at 128.
        const MouseEventObject event(Mouse(1, 0, 0, set.bit | 1u));
        for (const Row& asked : rows)
            EXPECT_EQ((event.*asked.accessor)(), asked.bit == set.bit) << set.bit << " asked " << asked.bit;
    }
    // The flags are 18, Control plus the left button. The copy has to carry the applied mark, the
    // flags and the type.
    MouseEventObject copy(Mouse(2, 9, 8, 2 + 16));
    copy.SetApplied(true);
    const MouseEventObject other(copy);
    EXPECT_TRUE(other.IsApplied());
    EXPECT_TRUE(other.Control() && other.LButton() && !other.Shift() && !other.RButton());
    EXPECT_EQ(other.GetType(), 2);
}

TEST(MouseEventHandlerTest, AParentlessDeviceBecomesTheHandlersChildAndItsDeletionClearsIt)
{
    MouseEventHandler handler;
    EXPECT_FALSE(handler.IsShareable());
    EXPECT_FALSE(handler.IsIncludesMouse());
    std::vector<MouseDevice*> seen;
    Object::Connect(&handler, &MouseEventHandler::SourceDeviceModified, &handler,
                    [&seen](MouseDevice* device) { seen.push_back(device); });
    // Allocated on the heap because the handler becomes its parent. Setting the same device a
    // second time emits nothing, which is why the list below holds it once.
    auto* device = new MouseDevice();
    handler.SetSourceDevice(device);
    handler.SetSourceDevice(device);
    EXPECT_EQ(device->GetParent(), &handler);
    // The handler notices the deletion by itself: its pointer becomes null and the change is
    // announced with a null device, so no dangling pointer is left behind.
    delete device;
    EXPECT_EQ(handler.GetSourceDevice(), nullptr);
    EXPECT_EQ(seen, (std::vector<MouseDevice*>{device, nullptr}));

    // The device is declared after its parent and so is destroyed before it, which matters for a
    // child that lives on the stack.
    Node parent;
    MouseDevice owned;
    owned.SetParent(&parent);
    handler.SetSourceDevice(&owned);
    EXPECT_EQ(owned.GetParent(), &parent) << "a device with a parent keeps it";
    // The creation record names the source device by key, not by pointer; the twin in the next
    // test reads its device from there.
    const auto record =
        lyr_RecordCast<NCreatedModification<MouseEventHandlerData>>(lyr_CollectCreationRecords(&handler).front());
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->m_data.m_sourceDevice, owned.GetUniqueKey());
    // The handler outlives this device, so the link is cut before the device goes out of scope.
    handler.SetSourceDevice(nullptr);
}

TEST(MouseEventHandlerTest, TheTwinFollowsItsSourceDeviceAndAReusedSlotStartsClean)
{
    InputHandler inputHandler;
    InternalMouseEventHandlerFunctor factory(&inputHandler);
    MouseEventHandler front;
    MouseDevice device; // becomes front's child; goes first
    front.SetSourceDevice(&device);
    // The first of the collected records is the handler's own. The twin is created from it and
    // then initialized from a freshly collected one, which gives it the source device's key.
    auto* twin =
        static_cast<InternalMouseEventHandler*>(factory.Create(lyr_CollectCreationRecords(&front).front()));
    twin->InitFromCreatedRecord(lyr_CollectCreationRecords(&front).front());
    EXPECT_EQ(twin->GetSourceDeviceKey(), device.GetUniqueKey());
    struct Row {
        const char* name;
        Variant value;
        NodeKey expected;
    };
    // The rows run in order on one twin, so each starts from the key the row before it left. Both
    // property names set the key, an unknown name leaves it at 43, and a value that is not a key
    // resets it to zero.
    const Row rows[] = {{"sourceDevice", Variant(NodeKey(42)), NodeKey(42)},
                        {"device", Variant(NodeKey(43)), NodeKey(43)},
                        {"other", Variant(NodeKey(44)), NodeKey(43)},
                        {"sourceDevice", Variant(1.5), NodeKey::ZERO}};
    for (const Row& row : rows) {
        auto record = std::make_shared<PropUpdatedModification>(front.GetUniqueKey());
        record->SetStaticPropertyName(row.name);
        record->SetValue(row.value);
        twin->OnModification(record);
        EXPECT_EQ(twin->GetSourceDeviceKey(), row.expected) << row.name;
    }
    // Without a watcher the record goes nowhere, and nothing throws.
    twin->SendMouseEvent(std::make_shared<MouseEventObject>(Mouse(1, 0, 0)));
    twin->SendMouseEvent(nullptr);

    // Gives the twin a state that the next user of its slot must not inherit.
    twin->SetEnabled(true);
    factory.Destroy(front.GetUniqueKey());
    EXPECT_EQ(factory.Lookup(front.GetUniqueKey()), nullptr);
    MouseEventHandler next;
    auto* reused =
        static_cast<InternalMouseEventHandler*>(factory.Create(lyr_CollectCreationRecords(&next).front()));
    // The factory hands out the destroyed twin's object again for another node. The pointers have
    // to be equal, or the checks below would look at a new object and prove nothing about reuse.
    ASSERT_EQ(reused, twin);
    EXPECT_FALSE(reused->IsEnabled());
    EXPECT_EQ(reused->GetSourceDeviceKey(), NodeKey::ZERO);
}

TEST(MouseDeviceTest, NamesIdsAndSensitiveness)
{
    MouseDevice mouse;
    EXPECT_EQ(mouse.GetButtonCount(), 3);
    EXPECT_EQ(mouse.GetCoordinateCount(), 2);
    const std::vector<String> buttons = mouse.GetButtonNames();
    ASSERT_EQ(buttons.size(), 3u);
    EXPECT_STREQ(buttons[0].c_str(), "Left");
    EXPECT_STREQ(buttons[2].c_str(), "Center");
    struct Row {
        const char* name;
        int coordinate;
        int button;
    };
    // Each name is looked up both ways, so a button must not pass as a coordinate or the reverse;
    // -1 means not found. Coordinate ids are indexes, while button ids are the flag bits 16, 32
    // and 64 that the event objects test. The lookup is case-sensitive: "left" finds nothing.
    for (const Row row : {Row{"X", 0, -1}, Row{"Y", 1, -1}, Row{"Z", -1, -1}, Row{"Left", -1, 16},
                          Row{"Center", -1, 32}, Row{"Right", -1, 64}, Row{"left", -1, -1}}) {
        EXPECT_EQ(mouse.GetCoordinateId(String(row.name)), row.coordinate) << row.name;
        EXPECT_EQ(mouse.GetButtonId(String(row.name)), row.button) << row.name;
    }
    EXPECT_EQ(MouseDevice::X, 0);
    EXPECT_EQ(MouseDevice::Y, 1);

    std::vector<float> emitted;
    Object::Connect(&mouse, &MouseDevice::OnSensitivenessModified, &mouse,
                    [&emitted](float value) { emitted.push_back(value); });
    EXPECT_FLOAT_EQ(mouse.GetSensitiveness(), 0.1f);
    // Setting the default again emits nothing. The next value differs from it by about one part in
    // a million and counts as equal too, so 0.2 is the first change announced.
    mouse.SetSensitiveness(0.1f);
    mouse.SetSensitiveness(0.1000001f); // within the relative tolerance
    mouse.SetSensitiveness(0.2f);
    EXPECT_EQ(emitted, (std::vector<float>{0.2f}));
    // Going from 0.2 to 0 is the second emission. Repeating 0 must not add a third, a case a
    // purely relative comparison can get wrong because the tolerance shrinks to 0 as well.
    mouse.SetSensitiveness(0.0f);
    mouse.SetSensitiveness(0.0f);
    EXPECT_EQ(emitted.size(), 2u) << "0 and 0 are unchanged";
}
