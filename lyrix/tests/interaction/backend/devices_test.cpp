// Device twins: dead band and smoothing through bound settings, the key table, the mouse's drag
// axes over ticks, factories that clean a reused slot, settings that go away, and two works
// reading one smoothed axis at once (thread sanitizer build).

#include "../../corelib/nodes/scene_test_support.h"

#include "corelib/kernel/lyr_exception.h"
#include "corelib/nodes/lyr_node_p.h"
#include "corelib/nodes/lyr_node.h"
#include "corelib/nodes/lyr_scenemodification.h"
#include "interaction/backend/lyr_inputhandler_p.h"
#include "interaction/backend/lyr_internalcoordtuning_p.h"
#include "interaction/backend/lyr_internalmousedevice_p.h"
#include "interaction/backend/lyr_keyboarddeviceimpl_p.h"
#include "interaction/frontend/lyr_coordtuning.h"
#include "interaction/frontend/lyr_keyboarddevice.h"
#include "interaction/frontend/lyr_mousedevice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace LYR;

namespace {

// A device whose raw axis values the test sets.
class ScriptedDevice final : public AbsPhysicDeviceBackendNode
{
public:
    ScriptedDevice() : AbsPhysicDeviceBackendNode(ReadOnly) {}
    // An axis outside 0 to 2 reads as 0, so a wrong number cannot index past the array.
    float GetAxisValue(int axis) override { return axis >= 0 && axis < 3 ? m_raw[axis] : 0.0f; }
    bool IsButtonPressed(int) override { return false; }
    float m_raw[3] = {0.0f, 0.0f, 0.0f};
};

// Returns the first record collected from the node, or null if there is none. The record carries
// the front end's present values, so a test sets the properties before calling this.
std::shared_ptr<SceneModification> DeviceRecordOf(Node& node)
{
    const auto records = lyr_CollectCreationRecords(&node);
    return records.empty() ? nullptr : records.front();
}

class DevicesTest : public ::testing::Test
{
protected:
    // A setting twin made from a front-end setting's created record.
    NodeKey AddSetting(float deadband, bool smooth, const std::vector<int>& coords)
    {
        // The setters run before the record is taken, because the twin learns its values from that
        // record alone.
        auto setting = std::make_unique<CoordTuning>();
        setting->SetDeadband(deadband);
        setting->SetSmoothEnabled(smooth);
        setting->SetCoords(coords);
        const NodeKey key = setting->GetUniqueKey();
        InternalCoordTuning* twin = m_handler.GetAxisSettingManager().GetOrCreateResource(key);
        // Cleared before it is filled, so nothing from an earlier use of the twin can remain
        // beside the new values.
        twin->Reset();
        twin->InitFromCreatedRecord(DeviceRecordOf(*setting));
        // The front end is kept because Bind searches this list by key, and some tests index it in
        // the order of the AddSetting calls.
        m_settings.push_back(std::move(setting));
        return key;
    }

    // The device's created record names these settings.
    void Bind(AbsPhysicDeviceBackendNode& device, const std::vector<NodeKey>& keys)
    {
        // A throwaway mouse serves to produce a record that lists the settings. It ends with this
        // function, and the scripted device keeps what it took from the record.
        MouseDevice front;
        // The outer loop runs over the keys so that the settings are added in the caller's order.
        // That order matters: with two settings for one axis, the first one wins. A key without a
        // stored setting is skipped.
        for (const NodeKey key : keys) {
            for (const auto& setting : m_settings) {
                if (setting->GetUniqueKey() == key)
                    front.AddCoordinateSetting(setting.get());
            }
        }
        // The handler holds the setting twins that the keys refer to, so the device is given it
        // before any axis is read.
        device.SetInputHandler(&m_handler);
        device.InitFromCreatedRecord(DeviceRecordOf(front));
    }

    InputHandler m_handler;
    std::vector<std::unique_ptr<CoordTuning>> m_settings;
};

// Builds one mouse event; the flags tell which buttons are held while it happens. A move with
// flags 0 therefore acts as a release after a drag.
MouseEvent Mouse(int x, int y, unsigned flags, int type = ProcessEvent::MouseMove)
{
    MouseEvent event(static_cast<ProcessEvent::EventType>(type));
    event.SetWindowPos(IntPoint(x, y));
    event.SetFlags(flags);
    return event;
}

} // namespace

TEST_F(DevicesTest, TheDeadBandInSinglePrecision)
{
    struct Row {
        float deadband;
        float raw;
        float expected;
    };
    // Outside the band the rest is stretched back to the full range with its sign kept: (0.6 -
    // 0.2) / (1 - 0.2) = 0.5, and 1.0 stays 1.0. A value exactly on the edge gives 0. The tiny
    // 1e-13 leaves the value as it is, like no band at all.
    const Row rows[] = {{0.2f, 0.1f, 0.0f}, {0.2f, 0.2f, 0.0f},   {0.2f, 0.6f, 0.5f},    {0.2f, -0.6f, -0.5f},
                        {0.2f, 1.0f, 1.0f}, {0.0f, 0.05f, 0.05f}, {1e-13f, 0.05f, 0.05f}};
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.deadband) + " " + std::to_string(row.raw));
        const NodeKey setting = AddSetting(row.deadband, false, {0});
        ScriptedDevice device;
        Bind(device, {setting});
        device.m_raw[0] = row.raw;
        // Axis 1 gets the same raw value but is named by no setting, so it shows that the dead
        // band reaches bound axes alone.
        device.m_raw[1] = row.raw;
        EXPECT_FLOAT_EQ(device.GetProcessedAxisValue(0), row.expected);
        EXPECT_FLOAT_EQ(device.GetProcessedAxisValue(1), row.raw) << "an unbound axis reads raw";
    }
}

TEST_F(DevicesTest, SmoothingAveragesThreeReadsAndTheFirstBindingOfAnAxisWins)
{
    const NodeKey smooth = AddSetting(0.0f, true, {0});
    // This setting names axis 0 too. If it won there, the first raw value 0.3 would fall inside
    // its band of 0.5 and read as 0.
    const NodeKey wide = AddSetting(0.5f, false, {0, 1});
    ScriptedDevice device;
    Bind(device, {smooth, wide});
    const float raws[] = {0.3f, 0.6f, 0.9f, 0.0f};
    const float expected[] = {0.3f, 0.45f, 0.6f, 0.5f};
    // A read adds its value to the window of three, so the axis is read once per raw value. The
    // averages run 0.3, then 0.9 / 2 = 0.45, then 1.8 / 3 = 0.6. The fourth read pushes out the
    // oldest value: (0.6 + 0.9 + 0) / 3 = 0.5.
    for (int i = 0; i < 4; ++i) {
        device.m_raw[0] = raws[i];
        EXPECT_NEAR(device.GetProcessedAxisValue(0), expected[i], 1e-6f) << i;
    }
    device.m_raw[1] = 0.75f;
    EXPECT_FLOAT_EQ(device.GetProcessedAxisValue(1), 0.5f) << "axis 1 goes through the second setting";
    // All three pairs of axis and setting are kept in the order they were added, including the
    // second one for axis 0. The lookup by axis stops at the first match.
    const auto bindings = device.GetBindings();
    ASSERT_EQ(bindings.size(), 3u);
    EXPECT_EQ(bindings[0].m_axis, 0);
    EXPECT_EQ(bindings[1].m_axis, 0);
    EXPECT_EQ(bindings[2].m_axis, 1);
}

TEST_F(DevicesTest, ADestroyedSettingUnbindsItsAxes)
{
    const NodeKey setting = AddSetting(0.2f, false, {0});
    ScriptedDevice device;
    Bind(device, {setting});
    device.m_raw[0] = 0.6f;
    EXPECT_FLOAT_EQ(device.GetProcessedAxisValue(0), 0.5f);

    // The twin is gone (its node was destroyed): the binding reads as unbound.
    m_handler.GetAxisSettingManager().ReleaseResource(setting);
    EXPECT_FLOAT_EQ(device.GetProcessedAxisValue(0), 0.6f);

    // The front end's removed record drops the binding itself.
    auto front = std::make_unique<MouseDevice>();
    auto removed = std::make_shared<PropNRemovedModification>(front->GetUniqueKey(), m_settings[0].get());
    // The property name is what tells the device that the record concerns its settings. The
    // setting to drop is the one the record was built with.
    removed->SetStaticPropertyName("axisSettings");
    device.OnModification(removed);
    EXPECT_TRUE(device.GetBindings().empty());

    // And the front end removes a destroyed setting from its list.
    MouseDevice mouse;
    auto doomed = std::make_unique<CoordTuning>();
    auto kept = std::make_unique<CoordTuning>();
    mouse.AddCoordinateSetting(doomed.get());
    mouse.AddCoordinateSetting(kept.get());
    // Adding a setting that is already in the list changes nothing, hence the size 2 after three
    // calls.
    mouse.AddCoordinateSetting(kept.get());
    EXPECT_EQ(mouse.GetCoordinateSettings().size(), 2u);
    // Destroying the setting must take it off the mouse's list; a pointer left there would dangle.
    doomed.reset();
    ASSERT_EQ(mouse.GetCoordinateSettings().size(), 1u);
    EXPECT_EQ(mouse.GetCoordinateSettings()[0], kept.get());
}

TEST_F(DevicesTest, AnAddedSettingWaitsWithThePendingOnesOrBindsAtOnce)
{
    const NodeKey first = AddSetting(0.0f, false, {0});
    const NodeKey second = AddSetting(0.5f, false, {0});
    ScriptedDevice device;
    Bind(device, {first});
    MouseDevice front;
    auto added = std::make_shared<PropNAddedModification>(front.GetUniqueKey(), m_settings[1].get());
    added->SetStaticPropertyName("axisSettings");
    // No axis has been read yet, so the first setting is still pending and the new one queues up
    // behind it. If the second had won, its band of 0.5 would turn 0.75 into 0.5.
    device.OnModification(added);
    device.m_raw[0] = 0.75f;
    EXPECT_FLOAT_EQ(device.GetProcessedAxisValue(0), 0.75f) << "bound after the pending one: the first wins";
    EXPECT_EQ(device.GetBindings().size(), 2u);

    // Once bound, an added setting replaces the axis's binding.
    device.OnModification(added);
    const auto bindings = device.GetBindings();
    ASSERT_EQ(bindings.size(), 2u);
    EXPECT_EQ(bindings[0].m_settingKey, second);
}

TEST_F(DevicesTest, TwoWorksReadingOneSmoothedAxisAtOnce)
{
    const NodeKey setting = AddSetting(0.1f, true, {0});
    ScriptedDevice device;
    Bind(device, {setting});
    // Set before the threads start and left alone afterwards, so the smoothing window is the
    // shared data being written. With a constant input each average is (0.5 - 0.1) / 0.9, about
    // 0.444, however the reads interleave.
    device.m_raw[0] = 0.5f;
    std::vector<std::thread> works;
    for (int t = 0; t < 2; ++t) {
        works.emplace_back([&device] {
            for (int i = 0; i < 2000; ++i) {
                const float value = device.GetProcessedAxisValue(0);
                EXPECT_NEAR(value, (0.5f - 0.1f) / 0.9f, 1e-5f);
            }
        });
    }
    // Both threads use the device by reference, so they have to end before it goes out of scope.
    for (std::thread& work : works)
        work.join();
}

TEST(KeyboardDeviceTest, KeyCodesMapToTheirBitsWithTheGapsLeftOut)
{
    struct Row {
        int code;
        int bit;
    };
    // Bits run on across gaps in the codes: 0x100000B has bit 11, 0x100000C has none, and
    // 0x1000010 continues with 12. Two bits are passed over, 64 between 0x1000054 and 0x1000055,
    // and 72 between 0x20 and 0x21. The last codes do not follow numeric order, as 0xA8 comes
    // after 0xF7.
    const Row rows[] = {
        {0x1000000, 0},  {0x100000B, 11}, {0x100000C, -1}, {0x1000010, 12}, {0x1000017, 19}, {0x1000020, 20},
        {0x1000026, 26}, {0x1000030, 27}, {0x1000034, 31}, {0x1000035, 32}, {0x1000054, 63}, {0x1000055, 65},
        {0x1000059, 69}, {0x1000060, 70}, {0x1000061, -1}, {0x20, 71},      {0x21, 73},      {0x37, 95},
        {0x38, 96},      {0x41, 105},     {0x57, 127},     {0x58, 128},     {0x60, 136},     {0x61, -1},
        {0x7A, -1},      {0x7B, 137},     {0x7E, 140},     {0xB1, 141},     {0xB9, 142},     {0xD7, 143},
        {0xF7, 144},     {0xA8, 145},     {0, -1},         {-1, -1},
    };
    KeyboardDeviceImpl keyboard;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.code);
        EXPECT_EQ(KeyboardDeviceImpl::KeyBit(row.code), row.bit);
        // A code without a bit must be dropped here; using -1 as a position would reach outside
        // the key table.
        keyboard.SetKeyPressed(row.code, true);
        EXPECT_EQ(keyboard.IsButtonPressed(row.code), row.bit >= 0);
        // Released again so that the one keyboard can serve all the rows without keys left over.
        keyboard.SetKeyPressed(row.code, false);
        EXPECT_FALSE(keyboard.IsButtonPressed(row.code));
    }
    EXPECT_EQ(keyboard.GetAxisValue(0), 0.0f);
    keyboard.SetKeyPressed(0x41, true);
    // Pressed keys must not survive a cleanup, or they would still read as held on the next use.
    keyboard.Cleanup();
    EXPECT_FALSE(keyboard.IsButtonPressed(0x41));
}

TEST(KeyboardDeviceTest, EveryRecordIsIgnoredEnabledIncluded)
{
    KeyboardDeviceImpl keyboard;
    keyboard.SetEnabled(true);
    auto record = std::make_shared<PropUpdatedModification>(NodeKey(5));
    record->SetStaticPropertyName("enabled");
    // The record asks for false while the flag was set to true directly, so a keyboard that obeyed
    // records would fail here.
    record->SetValue(Variant(false));
    keyboard.OnModification(record);
    EXPECT_TRUE(keyboard.IsEnabled());
}

TEST(MouseDeviceTwinTest, DragAxesOverTicks)
{
    InternalMouseDevice mouse;
    const unsigned left = InputEvent::LeftButton;
    struct Tick {
        const char* name;
        std::vector<MouseEvent> events;
        float x;
        float y;
        bool dragging;
    };
    // The rows are successive ticks of one mouse, so they depend on their order. With the default
    // sensitivity of 0.1, moving from x 10 to 20 gives 1.0, and y from 10 to 4 gives 0.6, as
    // upwards counts positive. The second tick measures from the last position of the first: (25 -
    // 20) * 0.1 = 0.5.
    const Tick ticks[] = {
        {"two drag steps", {Mouse(10, 10, left), Mouse(20, 4, left)}, 1.0f, 0.6f, true},
        {"continues from the last tick", {Mouse(25, 4, left)}, 0.5f, 0.0f, true},
        {"an empty tick zeroes the axes only", {}, 0.0f, 0.0f, true},
        {"a release ends the drag", {Mouse(30, 4, 0)}, 0.0f, 0.0f, false},
        {"moving without a button", {Mouse(40, 10, 0), Mouse(50, 20, 0)}, 0.0f, 0.0f, false},
    };
    for (const Tick& tick : ticks) {
        SCOPED_TRACE(tick.name);
        mouse.UpdateMouseState(tick.events);
        EXPECT_FLOAT_EQ(mouse.GetAxisValue(0), tick.x);
        EXPECT_FLOAT_EQ(mouse.GetAxisValue(1), tick.y);
        EXPECT_EQ(mouse.GetAxisValue(2), 0.0f);
        EXPECT_EQ(mouse.IsDragging(), tick.dragging);
    }
}

TEST(MouseDeviceTwinTest, ButtonsTakeLeftThenMiddleThenRight)
{
    InternalMouseDevice mouse;
    // Middle and right are held, left is not, which makes combined ids show the order in which the
    // buttons are asked.
    mouse.UpdateMouseState({Mouse(0, 0, InputEvent::MiddleButton | InputEvent::RightButton)});
    struct Row {
        int id;
        bool pressed;
    };
    // An id with several bits is answered by the first button it contains. 48 is 16 + 32: left
    // comes first and is up, so the result is false although middle is down. 96 is 32 + 64, where
    // middle decides and gives true. An id of 8 names no button.
    for (const Row row :
         {Row{16, false}, Row{32, true}, Row{64, true}, Row{48, false}, Row{96, true}, Row{8, false}}) {
        SCOPED_TRACE(row.id);
        EXPECT_EQ(mouse.IsButtonPressed(row.id), row.pressed);
    }
    mouse.UpdateMouseState({});
    EXPECT_TRUE(mouse.IsButtonPressed(32)) << "an empty tick keeps the buttons";
}

TEST(MouseDeviceTwinTest, SensitivityFromTheRecordAndFromTheFrontEndsProperty)
{
    MouseDevice front;
    front.SetSensitiveness(0.5f);
    InternalMouseDevice mouse;
    mouse.InitFromCreatedRecord(DeviceRecordOf(front));
    EXPECT_FLOAT_EQ(mouse.GetSensitivity(), 0.5f);
    struct Row {
        const char* name;
        Variant value;
        float expected;
    };
    // Both property names set the same value, and int and double are converted to float. A text
    // counts as 0. The unknown name changes nothing, so its expected 0 is simply what the row
    // before left behind.
    const Row rows[] = {{"sensitiveness", Variant(0.25f), 0.25f},
                        {"sensitivity", Variant(2), 2.0f},
                        {"sensitiveness", Variant(0.125), 0.125f},
                        {"sensitiveness", Variant(String("x")), 0.0f},
                        {"unknown", Variant(7.0f), 0.0f}};
    for (const Row& row : rows) {
        auto record = std::make_shared<PropUpdatedModification>(front.GetUniqueKey());
        record->SetStaticPropertyName(row.name);
        record->SetValue(row.value);
        mouse.OnModification(record);
        EXPECT_FLOAT_EQ(mouse.GetSensitivity(), row.expected) << row.name;
    }
}

TEST_F(DevicesTest, AReusedMouseSlotStartsClean)
{
    InternalMouseDeviceFunctor factory(nullptr, &m_handler);
    const NodeKey setting = AddSetting(0.2f, true, {0});
    MouseDevice first;
    first.SetSensitiveness(1.0f);
    first.AddCoordinateSetting(m_settings[0].get());
    auto* twin = static_cast<InternalMouseDevice*>(factory.Create(DeviceRecordOf(first)));
    twin->InitFromCreatedRecord(DeviceRecordOf(first));
    twin->SetEnabled(true);
    // The first event starts the drag at x 0 and the second moves it by 5. The read that follows
    // also puts the setting to use, so the slot is thoroughly used before it is given back.
    twin->UpdateMouseState({Mouse(0, 0, InputEvent::LeftButton), Mouse(5, 0, InputEvent::LeftButton)});
    EXPECT_GT(twin->GetProcessedAxisValue(0), 0.0f);
    EXPECT_EQ(m_handler.GetMouseDevices().size(), 1u);
    // Destroying takes the twin off the handler's list and out of the lookup. The slot itself is
    // kept for reuse, which the pointer comparison below depends on.
    factory.Destroy(first.GetUniqueKey());
    EXPECT_TRUE(m_handler.GetMouseDevices().empty());
    EXPECT_EQ(factory.Lookup(first.GetUniqueKey()), nullptr);

    MouseDevice second;
    auto* reused = static_cast<InternalMouseDevice*>(factory.Create(DeviceRecordOf(second)));
    ASSERT_EQ(reused, twin) << "the same slot";
    EXPECT_FALSE(reused->IsEnabled());
    EXPECT_FALSE(reused->IsDragging());
    EXPECT_FALSE(reused->IsButtonPressed(16));
    // Back at the default 0.1 instead of the 1.0 the first mouse had set, although no record has
    // been applied to the reused twin yet.
    EXPECT_FLOAT_EQ(reused->GetSensitivity(), 0.1f);
    EXPECT_TRUE(reused->GetBindings().empty());
    // With the old drag point (5, 0) still stored, a move to (9, 9) would give a value other than
    // 0. A clean slot takes this event as the start of a new drag.
    reused->UpdateMouseState({Mouse(9, 9, InputEvent::LeftButton)});
    EXPECT_EQ(reused->GetAxisValue(0), 0.0f) << "no drag carried over";
    (void)setting;
}

TEST_F(DevicesTest, The256thMouseFailsItsCreationOnly)
{
    InternalMouseDeviceFunctor factory(nullptr, &m_handler);
    // Keeps the front ends alive through the loop, so each mouse has a key of its own while the
    // slots fill up.
    std::vector<std::unique_ptr<MouseDevice>> mice;
    for (int i = 0; i < 255; ++i) {
        mice.push_back(std::make_unique<MouseDevice>());
        ASSERT_NE(factory.Create(DeviceRecordOf(*mice.back())), nullptr);
    }
    MouseDevice extra;
    // 255 twins are the limit. The failed creation must leave no entry under its key and no extra
    // device in the handler's list, so the existing mice carry on.
    EXPECT_THROW((void)factory.Create(DeviceRecordOf(extra)), AssertionViolationException);
    EXPECT_EQ(factory.Lookup(extra.GetUniqueKey()), nullptr);
    EXPECT_EQ(m_handler.GetMouseDevices().size(), 255u);
}

TEST_F(DevicesTest, TheIntegrationFindsKeyboardsAndMice)
{
    // Built before any twin exists, so it has to look devices up in the handler at the time of the
    // call and cannot rely on a list taken at the start.
    KeyboardMouseCommonDeviceUnion integration(&m_handler);
    KeyboardDeviceFunctor keyboards(nullptr, &m_handler);
    InternalMouseDeviceFunctor mice(nullptr, &m_handler);
    KeyboardDevice keyboard;
    MouseDevice mouse;
    InternalNodeBasic* keyboardTwin = keyboards.Create(DeviceRecordOf(keyboard));
    InternalNodeBasic* mouseTwin = mice.Create(DeviceRecordOf(mouse));
    EXPECT_EQ(integration.GetPhysicDevice(keyboard.GetUniqueKey()), keyboardTwin);
    EXPECT_EQ(integration.GetPhysicDevice(mouse.GetUniqueKey()), mouseTwin);
    EXPECT_EQ(integration.GetPhysicDevice(NodeKey::ZERO), nullptr);
    const std::vector<String> names = integration.GetDeviceNames();
    ASSERT_EQ(names.size(), 2u);
    EXPECT_STREQ(names[0].c_str(), "Keyboard");
    EXPECT_STREQ(names[1].c_str(), "Mouse");
    EXPECT_TRUE(integration.WorksToExecute(0).empty());
    EXPECT_EQ(integration.CreatePhysicDevice(String("Mouse")), nullptr);
    EXPECT_EQ(m_handler.GetKeyboardDevices().size(), 1u);
    // Once destroyed, the keyboard's key leads to nothing, instead of to a slot that may later
    // belong to another device.
    keyboards.Destroy(keyboard.GetUniqueKey());
    EXPECT_EQ(integration.GetPhysicDevice(keyboard.GetUniqueKey()), nullptr);
    EXPECT_TRUE(m_handler.GetKeyboardDevices().empty());
}

TEST_F(DevicesTest, AKeyboardHandlerTakesFocusOfItsDeviceWhenEnabled)
{
    KeyboardDeviceFunctor keyboards(nullptr, &m_handler);
    KeyboardHandlerFunctor handlers(&m_handler);
    KeyboardDevice keyboard;
    // The keyboard's twin is made first, because a focus request goes from the source key to a
    // device that must already be there.
    auto* device = static_cast<KeyboardDeviceImpl*>(keyboards.Create(DeviceRecordOf(keyboard)));
    KeyboardHandler front;
    front.SetSourceDevice(&keyboard);
    front.SetFocus(true);
    auto* handler = static_cast<KeyboardHandlerImpl*>(handlers.Create(DeviceRecordOf(front)));
    // The key is what the handler passes to the keyboard as the focus owner, so it is set before
    // the record and the focus request.
    handler->SetNodeKey(front.GetUniqueKey());
    handler->InitFromCreatedRecord(DeviceRecordOf(front));
    EXPECT_EQ(device->GetFocusHandler(), NodeKey::ZERO) << "a disabled handler asks for nothing";
    handler->SetEnabled(true);
    auto focus = std::make_shared<PropUpdatedModification>(front.GetUniqueKey());
    focus->SetStaticPropertyName("focus");
    focus->SetValue(Variant(true));
    // The created record already asked for focus, but it arrived while the handler was disabled.
    // Sent again after enabling, the request now reaches the keyboard.
    handler->OnModification(focus);
    EXPECT_EQ(device->GetFocusHandler(), front.GetUniqueKey());
    EXPECT_EQ(handler->GetSourceDeviceKey(), keyboard.GetUniqueKey());

    // With focus kept, a new source device is asked at once; a key naming no keyboard asks none.
    KeyboardDevice other;
    auto* otherDevice = static_cast<KeyboardDeviceImpl*>(keyboards.Create(DeviceRecordOf(other)));
    auto source = std::make_shared<PropUpdatedModification>(front.GetUniqueKey());
    source->SetStaticPropertyName("sourceDevice");
    source->SetValue(Variant(other.GetUniqueKey()));
    handler->OnModification(source);
    EXPECT_EQ(otherDevice->GetFocusHandler(), front.GetUniqueKey());
    // The unknown key is stored all the same, and the request for focus simply finds no keyboard
    // to go to.
    source->SetValue(Variant(NodeKey(987654)));
    handler->OnModification(source);
    EXPECT_EQ(handler->GetSourceDeviceKey(), NodeKey(987654));
}

TEST(CoordTuningTest, TheFrontEndEmitsOnChangeOnly)
{
    CoordTuning setting;
    EXPECT_EQ(setting.GetDeadband(), 0.0f);
    EXPECT_TRUE(setting.GetCoords().empty());
    EXPECT_FALSE(setting.IsSmoothEnabled());
    int coords = 0;
    int deadbands = 0;
    Object::Connect(&setting, &CoordTuning::CoordsModified, &setting, [&coords](const std::vector<int>&) { ++coords; });
    Object::Connect(&setting, &CoordTuning::DeadbandModified, &setting, [&deadbands](float) { ++deadbands; });
    // Three calls give two signals: the repeated list is equal to the stored one, while {1, 0}
    // differs from {0, 1}.
    setting.SetCoords({0, 1});
    setting.SetCoords({0, 1});
    setting.SetCoords({1, 0});
    EXPECT_EQ(coords, 2) << "order counts";
    setting.SetDeadband(0.25f);
    setting.SetDeadband(0.25f);
    // NaN compares unequal even to itself, so a test for change passes both times. Together with
    // the one signal for 0.25 that makes 3.
    setting.SetDeadband(std::nanf(""));
    setting.SetDeadband(std::nanf(""));
    EXPECT_EQ(deadbands, 3) << "a NaN always changes";
}

TEST(CoordTuningTest, CoordsIsAReflectedPropertyAndReachesTheTwinAsAList)
{
    CoordTuning setting;
    const MetaObject& meta = *setting.GetMetaObject();
    const int index = meta.GetIndexProp("coords");
    ASSERT_GE(index, 0);
    const MetaProperty coords = meta.GetPropByIndex(index);
    EXPECT_STREQ(coords.GetTypeName(), "std::vector<int>");
    EXPECT_TRUE(coords.IsReadable());
    EXPECT_TRUE(coords.IsWritable());
    EXPECT_TRUE(coords.HasNotifySignal());
    EXPECT_EQ(std::string(coords.GetNotifySignal().GetName().c_str()), "CoordsModified");
    // A Variant does not convert to a list of ints: writing through the reflection changes nothing.
    setting.SetCoords({3, 1});
    // The write must report failure and keep {3, 1}; emptying the list on a failed conversion
    // would quietly unbind the axes.
    EXPECT_FALSE(coords.Write(&setting, Variant(std::vector<Variant>{Variant(7)})));
    EXPECT_EQ(setting.GetCoords(), (std::vector<int>{3, 1}));

    // Watched, a change reaches the twin as the list, whatever else tracking sends beside it.
    LYR::test::RecordingMessenger messenger;
    LYR::test::RecordingMaster master(&messenger);
    // The watcher makes the property change travel as records, which the messenger collects in
    // place of a running engine.
    setting.Node::lyr_d().SetWatcher(&master);
    setting.SetCoords({0, 2});
    ASSERT_FALSE(messenger.m_package.empty());
    // The twin is fed the whole package, as it must pick out its own property and pass over the
    // other records.
    InternalCoordTuning twin;
    for (const auto& record : messenger.m_package)
        twin.OnModification(record);
    EXPECT_EQ(twin.GetCoords(), (std::vector<int>{0, 2}));
    const std::size_t sent = messenger.m_package.size();
    setting.SetCoords({0, 2});
    EXPECT_EQ(messenger.m_package.size(), sent) << "the same list sends nothing";
    // The messenger and the master are declared after the setting and end before it, so the
    // setting must let go of them while they still exist.
    setting.Node::lyr_d().SetWatcher(nullptr);
}

TEST(CoordTuningTest, TheTwinTakesNumbersFlagsAndLists)
{
    CoordTuning front;
    front.SetDeadband(0.3f);
    front.SetCoords({2});
    InternalCoordTuning twin;
    twin.InitFromCreatedRecord(DeviceRecordOf(front));
    EXPECT_FLOAT_EQ(twin.GetDeadband(), 0.3f);
    EXPECT_EQ(twin.GetCoords(), std::vector<int>{2});
    // The last three fields are the twin's complete state after the record, not just the property
    // it names. They carry over from row to row, so the rows must keep their order.
    struct Row {
        const char* name;
        Variant value;
        float deadband;
        bool smooth;
        std::vector<int> coords;
    };
    // The properties treat a wrong type differently. A text as dead band gives 0, and the number 1
    // for smooth switches it off because a real bool is required. For coords, a list with a text
    // in it or a plain number is ignored and {0, 1} stays.
    const Row rows[] = {
        {"deadband", Variant(0.5), 0.5f, false, {2}},
        {"deadband", Variant(1), 1.0f, false, {2}},
        {"deadband", Variant(String("x")), 0.0f, false, {2}},
        {"smooth", Variant(true), 0.0f, true, {2}},
        {"smooth", Variant(1), 0.0f, false, {2}},
        {"coords", Variant(std::vector<Variant>{Variant(0), Variant(1)}), 0.0f, false, {0, 1}},
        {"coords", Variant(std::vector<Variant>{Variant(String("a"))}), 0.0f, false, {0, 1}},
        {"coords", Variant(7), 0.0f, false, {0, 1}},
        {"unknown", Variant(0.9f), 0.0f, false, {0, 1}},
    };
    for (const Row& row : rows) {
        auto record = std::make_shared<PropUpdatedModification>(front.GetUniqueKey());
        record->SetStaticPropertyName(row.name);
        record->SetValue(row.value);
        twin.OnModification(record);
        EXPECT_FLOAT_EQ(twin.GetDeadband(), row.deadband) << row.name;
        EXPECT_EQ(twin.IsSmooth(), row.smooth) << row.name;
        EXPECT_EQ(twin.GetCoords(), row.coords) << row.name;
    }
}
