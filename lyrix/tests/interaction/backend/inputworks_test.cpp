// The twins of commands and coordinates and the works of a tick, driven through the input
// component's own factories: the OR of a command's inputs, the clamped sum of a coordinate,
// reused slots, records that arrive after attachment, and the list of works a tick makes.

#include "../../corelib/nodes/scene_test_support.h"
#include "corelib/engine/lyr_abslyrixcomponent_p.h"
#include "corelib/engine/lyr_lyrixwork.h"
#include "interaction/backend/lyr_absphysicdevicebackendnode_p.h"
#include "interaction/backend/lyr_inputhandler_p.h"
#include "interaction/backend/lyr_inputworks_p.h"
#include "interaction/backend/lyr_internalcommand_p.h"
#include "interaction/backend/lyr_internalcoordinate_p.h"
#include "interaction/backend/lyr_internalmousedevice_p.h"
#include "interaction/backend/lyr_internalmouseeventhandler_p.h"
#include "interaction/frontend/lyr_command.h"
#include "interaction/frontend/lyr_commandcontainer.h"
#include "interaction/frontend/lyr_coordinate.h"
#include "interaction/frontend/lyr_coordtuning.h"
#include "interaction/frontend/lyr_inputdeviceintegration.h"
#include "interaction/frontend/lyr_inputdeviceslyrix.h"
#include "interaction/frontend/lyr_inputdeviceslyrix_p.h"
#include "interaction/frontend/lyr_inputinstallation.h"
#include "interaction/frontend/lyr_keyboarddevice.h"
#include "interaction/frontend/lyr_mousedevice.h"
#include "interaction/frontend/lyr_mouseeventhandler.h"
#include "interaction/frontend/lyr_mouseeventobject.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <set>
#include <thread>
#include <vector>

using namespace LYR;
using LYR::test::AssertedCondition;

namespace LYR {

// A class the component registers nothing for, below one it does.
class DerivedCoordinate : public Coordinate
{
    // Names Coordinate as the base. The lookup in the factory test depends on it: FindMaps given
    // this class's meta object ends at the maps registered for Coordinate.
    LYR_OBJECT(DerivedCoordinate, Coordinate)

public:
    DerivedCoordinate() : Coordinate(nullptr) {}
};

LYR_OBJECT_IMPL(DerivedCoordinate)

} // namespace LYR

namespace {

// A device whose axes and buttons the test sets; it counts the button questions.
class ScriptedInputDevice final : public AbsPhysicDeviceBackendNode
{
public:
    ScriptedInputDevice() : AbsPhysicDeviceBackendNode(ReadOnly) { SetEnabled(true); }
    // An axis outside 0 and 1 reads as 0, so an odd location never indexes past the two element
    // array.
    float GetAxisValue(int axis) override { return axis >= 0 && axis < 2 ? m_raw[axis] : 0.0f; }
    bool IsButtonPressed(int button) override
    {
        // Counted before the answer is known, so a "no" counts as much as a "yes". The command
        // test reads the count to see whether the second input was still asked after the first had
        // said yes.
        ++m_asked;
        return m_pressed.count(button) != 0;
    }
    float m_raw[2] = {0.0f, 0.0f};
    std::set<int> m_pressed;
    int m_asked = 0;
};

// Answers for one device key, after the library's own integration.
class ScriptedInputIntegration final : public InputDeviceIntegration
{
public:
    std::vector<std::shared_ptr<LyrixWork>> WorksToExecute(std::int64_t) override { return {}; }
    Object* CreatePhysicDevice(const String&) override { return nullptr; }
    std::vector<NodeKey> GetPhysicDeviceKeys() const override { return {m_key}; }
    AbsPhysicDeviceBackendNode* GetPhysicDevice(NodeKey key) const override
    {
        // The method is const but has to hand out a mutable device, hence the cast. The device is
        // a member, so the pointer is good only as long as this integration lives. Any key other
        // than m_key gets null.
        return key == m_key ? const_cast<ScriptedInputDevice*>(&m_device) : nullptr;
    }
    std::vector<String> GetDeviceNames() const override { return {}; }
    void OnInitialize() override {}

    NodeKey m_key;
    ScriptedInputDevice m_device;
};

MouseEvent MouseAt(int x, int y, unsigned flags, int type)
{
    MouseEvent event(static_cast<ProcessEvent::EventType>(type));
    event.SetWindowPos(IntPoint(x, y));
    event.SetFlags(flags);
    return event;
}

class InputWorksTest : public ::testing::Test
{
protected:
    InputWorksTest() : m_master(nullptr)
    {
        // The body runs after the members are initialised, so m_scriptedFront already exists here.
        // The keys must match: inputs refer to their device by the front node's key, and the
        // integration answers for that key alone.
        m_scripted.m_key = m_scriptedFront->GetUniqueKey();
        Handler().AddDeviceIntegration(&m_scripted);
    }

    InputHandler& Handler() { return *m_component.GetInputHandler(); }
    // Picks the maps by the node's class. The result is null for a class with no factory of its
    // own or from a base, and the callers use it unchecked, so pass only nodes of the component's
    // input classes.
    InternalNodeMaps* MapsOf(const Node& node) { return m_component.lyr_d().FindMaps(node.GetMetaObject()); }

    // Twins for the tree, as the engine makes them from the created records.
    void Announce(Node* root)
    {
        // The records cover the whole tree below root, so one call makes the twins of containers,
        // commands and inputs together. Nodes added or changed afterwards are not picked up: later
        // changes have to be delivered through OnModification.
        for (const auto& record : lyr_CollectCreationRecords(root))
            (void)m_component.lyr_d().CreateBackendNode(record);
    }
    template <class T>
    T* TwinOf(const Node& node)
    {
        // Null when the key has no twin, for instance after Destroy, and also when the twin is not
        // a T.
        return dynamic_cast<T*>(MapsOf(node)->Lookup(node.GetUniqueKey()));
    }
    // The twin's records to the front end go to the recording master.
    void Watch(InternalNodeBasic* twin) { twin->lyr_d().SetWatcher(&m_master); }

    // One tick's works, run in list order (which keeps their dependencies).
    std::vector<std::shared_ptr<LyrixWork>> Tick(bool run = true)
    {
        // The time grows by one before each tick, so two ticks never share a time. With run set to
        // false the works come back unrun, for tests that inspect them, run them on threads or
        // expect an assertion from them.
        auto works = m_component.WorksToExecute(++m_time);
        if (run) {
            for (const auto& work : works)
                work->Run();
        }
        return works;
    }

    std::vector<std::shared_ptr<PropUpdatedModification>> Sent(const char* name)
    {
        // Searches whatever the master has queued since it was last cleared, in the order of
        // sending. It filters by property name only, so a test that watches several twins has to
        // compare the subject key itself. Records of another kind give a null cast and are
        // skipped.
        std::vector<std::shared_ptr<PropUpdatedModification>> sent;
        for (const auto& record : m_master.m_queue) {
            const auto updated = lyr_RecordCast<PropUpdatedModification>(record);
            if (updated && std::strcmp(updated->GetPropertyName().c_str(), name) == 0)
                sent.push_back(updated);
        }
        return sent;
    }

    InputDevicesLyrix m_component;
    ScriptedInputIntegration m_scripted;
    // With a parent, so that no input adopts it.
    Node m_holder;
    // Must stay below m_holder, because members are initialised in the order of their declaration
    // and this initialiser takes the holder's address as parent.
    AbsInputDevice* m_scriptedFront = new AbsInputDevice(&m_holder);
    test::RecordingMaster m_master;
    std::int64_t m_time = 0;
};

} // namespace

TEST(InputDevicesLyrixFactoriesTest, AFreshComponentHasOneIntegrationAndElevenFactories)
{
    InputDevicesLyrix component;
    EXPECT_STREQ(component.GetObjectName().c_str(), "Input Devices Lyrix");
    EXPECT_EQ(component.GetInputHandler()->GetDeviceIntegrations().size(), 1u);
    const std::vector<const MetaObject*> classes = {
        &KeyboardDevice::GetStaticMetaObject(),    &KeyboardHandler::GetStaticMetaObject(),
        &MouseDevice::GetStaticMetaObject(),       &MouseEventHandler::GetStaticMetaObject(),
        &Coordinate::GetStaticMetaObject(),        &CoordLocationListener::GetStaticMetaObject(),
        &CoordTuning::GetStaticMetaObject(),       &Command::GetStaticMetaObject(),
        &InputCommand::GetStaticMetaObject(),      &CommandContainer::GetStaticMetaObject(),
        &InputInstallation::GetStaticMetaObject()};
    // The equal size together with a count of 1 for each listed class proves the set is exactly
    // this one: a missing factory fails the count, an extra one fails the size.
    EXPECT_EQ(component.lyr_d().m_nodeMaps.size(), classes.size());
    for (const MetaObject* meta : classes)
        EXPECT_EQ(component.lyr_d().m_nodeMaps.count(meta), 1u) << meta->GetClassName();
    EXPECT_EQ(component.lyr_d().FindMaps(&DerivedCoordinate::GetStaticMetaObject()),
              component.lyr_d().FindMaps(&Coordinate::GetStaticMetaObject()));
    // The fallback to a base class has an end: a class with no registered ancestor gets null, not
    // some default maps.
    EXPECT_EQ(component.lyr_d().FindMaps(&Essence::GetStaticMetaObject()), nullptr);
}

TEST_F(InputWorksTest, ACommandIsTheOrOfAllItsInputsEachAskedEveryTick)
{
    struct Case {
        std::vector<int> first;
        std::vector<int> second;
        bool active;
    };
    // Only button 16 is down, so the rows give no-yes, yes-no, no-no and yes-yes. The second row
    // matters most for the count: an OR that stopped at the first yes would ask once instead of
    // twice.
    const std::vector<Case> cases = {{{32}, {16}, true}, {{16}, {32}, true}, {{32}, {64}, false}, {{16}, {16}, true}};
    m_scripted.m_device.m_pressed = {16};
    for (const Case& c : cases) {
        CommandContainer container;
        Command* command = new Command(nullptr);
        InputCommand* first = new InputCommand(nullptr);
        InputCommand* second = new InputCommand(nullptr);
        first->SetButtons(c.first);
        second->SetButtons(c.second);
        first->SetInteractionDevice(m_scriptedFront);
        second->SetInteractionDevice(m_scriptedFront);
        command->AddInput(first);
        command->AddInput(second);
        container.AddCommand(command);
        container.AddCommand(new Command(nullptr));
        Announce(&container);
        Watch(TwinOf<InternalCommand>(*command));
        // The master is shared by the rows of the loop, so records of the previous row must go
        // before this row's are counted. The same holds for the device's question count below.
        m_master.m_queue.clear();
        m_scripted.m_device.m_asked = 0;

        ASSERT_EQ(Tick().size(), 1u);
        EXPECT_EQ(TwinOf<InternalCommand>(*command)->IsActive(), c.active);
        EXPECT_EQ(m_scripted.m_device.m_asked, 2) << "no early stop";
        EXPECT_FALSE(TwinOf<InternalCommand>(*container.GetCommands()[1])->IsActive()) << "no inputs, never active";
        (void)Tick();
        // Both ticks are counted together. An active command goes from false to true in the first
        // tick and stays there in the second, which makes one record; an inactive one never leaves
        // its initial false, which makes none.
        EXPECT_EQ(Sent("active").size(), c.active ? 1u : 0u) << "a record per change only";
        // The component outlives the nodes of this row, so their twins are removed by hand. A
        // container twin left behind would add its own update work to the next row's tick and
        // break the expected size of 1.
        for (Node* node : std::vector<Node*>{&container, command, first, second, container.GetCommands()[1]})
            MapsOf(*node)->Destroy(node->GetUniqueKey());
    }
}

TEST_F(InputWorksTest, ACoordinateIsTheClampedSumOfItsListenersAndNaNCountsAsZero)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float x;
        float y;
        float expected;
    };
    // The clamp and the NaN rule apply to the sum, not to the single listeners: 0.75 + 0.5 is 1.25
    // and gives 1, while NaN + 0.25 gives 0 and not 0.25. The numbers are exact in binary, so the
    // results can be compared without a tolerance.
    const std::vector<Case> cases = {{0.75f, 0.5f, 1.0f},  {-0.75f, -0.5f, -1.0f}, {0.75f, -0.25f, 0.5f},
                                     {nan, 0.0f, 0.0f},    {0.0f, 0.0f, 0.0f},     {0.5f, 0.0f, 0.5f},
                                     {nan, 0.25f, 0.0f},   {nan, 0.0f, 0.0f}};
    CommandContainer container;
    Coordinate* coordinate = new Coordinate(nullptr);
    Coordinate* empty = new Coordinate(nullptr);
    // One listener per axis of the scripted device, so the coordinate adds m_raw[0] and m_raw[1].
    for (const int location : {0, 1}) {
        CoordLocationListener* listener = new CoordLocationListener(nullptr);
        listener->SetLocation(location);
        listener->SetInteractionDevice(m_scriptedFront);
        coordinate->AddInput(listener);
    }
    container.AddCoordinate(coordinate);
    container.AddCoordinate(empty);
    Announce(&container);
    InternalCoordinate* twin = TwinOf<InternalCoordinate>(*coordinate);
    Watch(twin);
    // The empty coordinate is watched too, although it stays at 0. A needless record from it would
    // push the count of "value" records past the expected number of changes.
    Watch(TwinOf<InternalCoordinate>(*empty));
    std::size_t changes = 0;
    float last = 0.0f;
    for (const Case& c : cases) {
        m_scripted.m_device.m_raw[0] = c.x;
        m_scripted.m_device.m_raw[1] = c.y;
        (void)Tick();
        EXPECT_EQ(twin->GetValue(), c.expected) << c.x << " + " << c.y;
        // Starting from 0, the results 1, -1, 0.5, 0, 0, 0.5, 0, 0 change six times. If the raw
        // NaN were compared with the stored value it would differ each time, as NaN equals
        // nothing, and the count would be higher.
        changes += c.expected != last ? 1 : 0;
        last = c.expected;
    }
    EXPECT_EQ(Sent("value").size(), changes) << "a NaN sum is not sent again every tick";
    EXPECT_EQ(TwinOf<InternalCoordinate>(*empty)->GetValue(), 0.0f);
}

TEST_F(InputWorksTest, AReusedSlotStartsClean)
{
    auto root = std::make_unique<Node>(nullptr);
    CommandContainer* container = new CommandContainer(root.get());
    Command* command = new Command(root.get());
    Coordinate* coordinate = new Coordinate(root.get());
    CoordLocationListener* listener = new CoordLocationListener(root.get());
    InputCommand* input = new InputCommand(root.get());
    // The old nodes get values that differ from a clean twin's, here 1 instead of 0; otherwise
    // state left in the slot could not be told from a proper reset.
    listener->SetLocation(1);
    listener->SetInteractionDevice(m_scriptedFront);
    input->SetButtons({16});
    input->SetInteractionDevice(new MouseDevice(root.get()));
    command->AddInput(input);
    coordinate->AddInput(listener);
    container->AddCommand(command);
    container->AddCoordinate(coordinate);
    Announce(root.get());
    // State that normally comes from a tick is set directly on the twins, so no tick is needed to
    // dirty the slots.
    TwinOf<InternalCommand>(*command)->SetActive(true);
    TwinOf<InternalCoordinate>(*coordinate)->SetValue(0.5f);

    const std::vector<Node*> olds = {container, command, coordinate, listener, input};
    std::vector<InternalNodeBasic*> oldTwins;
    for (Node* node : olds) {
        // The address has to be fetched before Destroy, since the key finds nothing afterwards. It
        // is kept only for comparison with the new twin's address and is not dereferenced as an
        // old twin.
        oldTwins.push_back(MapsOf(*node)->Lookup(node->GetUniqueKey()));
        MapsOf(*node)->Destroy(node->GetUniqueKey());
    }
    // Fresh nodes of the same classes; the factories hand out the released elements.
    Node fresh;
    // The same order of classes as in olds, because the loops below pair old and new twins by
    // index and cast by position. A class added to one list must be added at the same place in the
    // other.
    const std::vector<Node*> news = {new CommandContainer(&fresh), new Command(&fresh), new Coordinate(&fresh),
                                     new CoordLocationListener(&fresh), new InputCommand(&fresh)};
    std::vector<InternalNodeBasic*> twins;
    for (Node* node : news) {
        const auto records = lyr_CollectCreationRecords(node);
        // Made through the maps alone rather than through CreateBackendNode, so the checks below
        // see the twin just as Create leaves it.
        twins.push_back(MapsOf(*node)->Create(records.front()));
    }
    // Without this check the clean values below would prove little: they could come from newly
    // made elements instead of reused ones.
    for (std::size_t i = 0; i < twins.size(); ++i)
        EXPECT_EQ(twins[i], oldTwins[i]) << "slot " << i << " was not reused";
    EXPECT_TRUE(static_cast<InternalCommandContainer*>(twins[0])->GetCommands().empty());
    EXPECT_TRUE(static_cast<InternalCommandContainer*>(twins[0])->GetCoordinates().empty());
    EXPECT_FALSE(static_cast<InternalCommand*>(twins[1])->IsActive());
    EXPECT_TRUE(static_cast<InternalCommand*>(twins[1])->GetInputs().empty());
    EXPECT_EQ(static_cast<InternalCoordinate*>(twins[2])->GetValue(), 0.0f);
    EXPECT_EQ(static_cast<InternalCoordLocationListener*>(twins[3])->GetLocation(), 0);
    EXPECT_EQ(static_cast<InternalCoordLocationListener*>(twins[3])->GetSourceDeviceKey(), NodeKey::ZERO);
    EXPECT_TRUE(static_cast<InternalInputCommand*>(twins[4])->GetButtons().empty());
    EXPECT_EQ(static_cast<InternalInputCommand*>(twins[4])->GetSourceDeviceKey(), NodeKey::ZERO);
    for (InternalNodeBasic* twin : twins)
        EXPECT_FALSE(twin->IsEnabled());
}

TEST_F(InputWorksTest, ChangesAfterAttachmentReachTheTwins)
{
    test::LiveScene scene;
    InputCommand* input = new InputCommand(scene.Top());
    CoordLocationListener* listener = new CoordLocationListener(scene.Top());
    MouseDevice* mouse = new MouseDevice(scene.Top());
    Announce(scene.Top());
    // Drops the records of building the scene, which Announce has already turned into twins, so
    // the loop below replays only the four changes that follow.
    scene.Messenger().m_package.clear();

    input->SetButtons({1, 16});
    input->SetInteractionDevice(mouse);
    listener->SetLocation(1);
    listener->SetInteractionDevice(mouse);
    for (const auto& record : scene.Messenger().m_package) {
        // A subject that is not the input is taken for the listener. A record of some third node
        // is then looked up by its own key in the listener's maps, finds no twin and is skipped.
        const Node* subject = record->GetSubjectKey() == input->GetUniqueKey() ? static_cast<Node*>(input) : listener;
        InternalNodeBasic* twin = MapsOf(*subject)->Lookup(record->GetSubjectKey());
        if (twin) {
            EXPECT_EQ(AssertedCondition([&] { twin->OnModification(record); }), "");
        }
    }
    InternalInputCommand* inputTwin = TwinOf<InternalInputCommand>(*input);
    EXPECT_EQ(inputTwin->GetButtons(), (std::vector<int>{1, 16}));
    EXPECT_EQ(inputTwin->GetSourceDeviceKey(), mouse->GetUniqueKey());
    InternalCoordLocationListener* listenerTwin = TwinOf<InternalCoordLocationListener>(*listener);
    EXPECT_EQ(listenerTwin->GetLocation(), 1);
    EXPECT_EQ(listenerTwin->GetSourceDeviceKey(), mouse->GetUniqueKey());

    // The other names and odd values: no assertion, the odd value clears a device only.
    auto updated = [](NodeKey key, const char* name, const Variant& value) {
        auto record = std::make_shared<PropUpdatedModification>(key);
        record->SetStaticPropertyName(name);
        record->SetValue(value);
        return record;
    };
    const NodeKey listenerKey = listener->GetUniqueKey();
    EXPECT_EQ(AssertedCondition([&] { listenerTwin->OnModification(updated(listenerKey, "location", Variant(0))); }),
              "");
    EXPECT_EQ(listenerTwin->GetLocation(), 0);
    // A number is not a node key, so the listener loses its device and falls back to the zero key,
    // while its location is untouched.
    listenerTwin->OnModification(updated(listenerKey, "sourceDevice", Variant(3)));
    EXPECT_EQ(listenerTwin->GetSourceDeviceKey(), NodeKey::ZERO);
    // Neither this record nor the next changes the input's twin: it keeps the mouse's key and the
    // buttons 1 and 16, unlike the listener above, which lost its device.
    inputTwin->OnModification(updated(input->GetUniqueKey(), "sourceDevice", Variant(true)));
    inputTwin->OnModification(updated(input->GetUniqueKey(), "buttons", Variant()));
    EXPECT_EQ(inputTwin->GetButtons(), (std::vector<int>{1, 16}));
    EXPECT_EQ(inputTwin->GetSourceDeviceKey(), mouse->GetUniqueKey());
}

TEST_F(InputWorksTest, AnInputKeyWithoutALiveInputIsABrokenInvariant)
{
    CommandContainer container;
    Command* command = new Command(nullptr);
    InputCommand* input = new InputCommand(nullptr);
    command->AddInput(input);
    container.AddCommand(command);
    Announce(&container);
    // Only the input's twin goes. The command's twin still holds the input's key, which is the
    // mismatch the update work has to notice.
    MapsOf(*input)->Destroy(input->GetUniqueKey());
    const auto works = Tick(false);
    ASSERT_EQ(works.size(), 1u);
    // The text of the failed condition is compared, so renaming the asserted variable in the
    // library breaks this test. The work is run here and not in Tick, so that the assertion is
    // caught.
    EXPECT_EQ(AssertedCondition([&] { works[0]->Run(); }), "actionInput");

    // A command that no longer resolves is skipped.
    MapsOf(*command)->Destroy(command->GetUniqueKey());
    EXPECT_EQ(AssertedCondition([&] { Tick(); }), "");
}

TEST_F(InputWorksTest, ATickWithoutEventsOrContainersMakesNoWorkButResetsTheAxes)
{
    Node root;
    MouseDevice* mouse = new MouseDevice(&root);
    Announce(&root);
    auto* twin = TwinOf<InternalMouseDevice>(*mouse);
    ASSERT_NE(twin, nullptr);
    // The axes come from the way between the two events at a tenth per pixel, with y counted
    // upwards: (20 - 10) x 0.1 is 1.0 and (10 - 4) x 0.1 is 0.6.
    Handler().AppendMouseEvent(MouseAt(10, 10, 0x10, ProcessEvent::LeftButtonPress));
    Handler().AppendMouseEvent(MouseAt(20, 4, 0x10, ProcessEvent::MouseMove));
    EXPECT_TRUE(Tick().empty()) << "events without a handler make no work";
    EXPECT_FLOAT_EQ(twin->GetProcessedAxisValue(0), 1.0f);
    EXPECT_FLOAT_EQ(twin->GetProcessedAxisValue(1), 0.6f);
    // No events arrived since the last tick, so the movement must not linger: both axes fall back
    // to 0, even though this tick has no work to do either.
    EXPECT_TRUE(Tick().empty());
    EXPECT_EQ(twin->GetProcessedAxisValue(0), 0.0f);
    EXPECT_EQ(twin->GetProcessedAxisValue(1), 0.0f);
}

TEST_F(InputWorksTest, TwoHandlersOnOneMouseGetTwoWorksEachWithPressThenRelease)
{
    Node root;
    MouseDevice* mouse = new MouseDevice(&root);
    MouseDevice* other = new MouseDevice(&root);
    std::vector<MouseEventHandler*> handlers;
    // Two handlers share the first mouse and one has the second. Events carry no device, so both
    // mice see them and the pairs number 2 + 1 = 3.
    for (MouseDevice* device : {mouse, mouse, other}) {
        handlers.push_back(new MouseEventHandler(&root));
        handlers.back()->SetSourceDevice(device);
    }
    Announce(&root);
    for (MouseEventHandler* handler : handlers)
        Watch(TwinOf<InternalMouseEventHandler>(*handler));
    Handler().AppendMouseEvent(MouseAt(1, 1, 0x10, ProcessEvent::LeftButtonPress));
    Handler().AppendMouseEvent(MouseAt(1, 1, 0, ProcessEvent::LeftButtonRelease));
    const auto works = Tick();
    ASSERT_EQ(works.size(), 3u) << "one work per pair of a mouse and a handler bound to it";
    for (int i = 0; i < 3; ++i) {
        std::vector<int> types;
        for (const auto& record : Sent("mouse")) {
            // The three twins report to the same master, so the records are sorted out by the
            // handler's key. Each handler must see the press and the release separately and in
            // that order.
            if (record->GetSubjectKey() != handlers[std::size_t(i)]->GetUniqueKey())
                continue;
            const auto object = std::static_pointer_cast<Object>(record->PeekValue().GetSharedPtr());
            types.push_back(int(std::dynamic_pointer_cast<MouseEventObject>(object)->GetType()));
        }
        EXPECT_EQ(types, (std::vector<int>{ProcessEvent::LeftButtonPress, ProcessEvent::LeftButtonRelease}))
            << "handler " << i;
    }
}

TEST_F(InputWorksTest, UpdateWorksDependOnTheTicksOtherWorksOnlyAndFollowTheLiveContainers)
{
    Node root;
    MouseDevice* mouse = new MouseDevice(&root);
    MouseEventHandler* handler = new MouseEventHandler(&root);
    handler->SetSourceDevice(mouse);
    CommandContainer* first = new CommandContainer(&root);
    CommandContainer* second = new CommandContainer(&root);
    (void)second;
    Announce(&root);
    Handler().AppendMouseEvent(MouseAt(1, 1, 0x10, ProcessEvent::LeftButtonPress));
    const auto works = Tick(false);
    // One dispatching work for the mouse and its handler, then one update work for each of the two
    // containers, even though these hold nothing.
    ASSERT_EQ(works.size(), 3u);
    EXPECT_TRUE(std::dynamic_pointer_cast<MouseEventDispatcherWork>(works[0]));
    for (std::size_t i = 1; i < 3; ++i) {
        ASSERT_TRUE(std::dynamic_pointer_cast<UpdateCoordinateActionWork>(works[i]));
        // The dependencies are weak pointers, so lock gives the dispatcher only while the list
        // still holds it. The size of 1 shows that the two update works do not wait for each
        // other.
        const auto dependencies = works[i]->GetDependencies();
        ASSERT_EQ(dependencies.size(), 1u);
        EXPECT_EQ(dependencies[0].lock(), works[0]);
    }

    MapsOf(*first)->Destroy(first->GetUniqueKey());
    // The size of 1 also shows that the press was used up when the previous tick made its works,
    // although they were never run: no dispatching work comes again.
    EXPECT_EQ(Tick().size(), 1u) << "one update work fewer";

    m_component.OnUninstalled();
    // From here on the fixture's Handler() must not be called, as it dereferences this null
    // pointer.
    EXPECT_EQ(m_component.GetInputHandler(), nullptr);
    EXPECT_TRUE(m_component.WorksToExecute(++m_time).empty());
    m_component.OnInstalled();
    EXPECT_EQ(m_component.GetInputHandler(), nullptr) << "a second installation is refused";
}

TEST_F(InputWorksTest, TwoContainersSharingNodesUpdateThemAtOnceWithoutTearing)
{
    Node root;
    MouseDevice* mouse = new MouseDevice(&root);
    Command* command = new Command(&root);
    InputCommand* input = new InputCommand(&root);
    input->SetButtons({16});
    input->SetInteractionDevice(mouse);
    command->AddInput(input);
    Coordinate* coordinate = new Coordinate(&root);
    CoordLocationListener* listener = new CoordLocationListener(&root);
    listener->SetLocation(0);
    listener->SetInteractionDevice(mouse);
    coordinate->AddInput(listener);
    // Both containers list the same command and coordinate, so their two works write to the same
    // twins.
    for (int i = 0; i < 2; ++i) {
        auto* container = new CommandContainer(&root);
        container->AddCommand(command);
        container->AddCoordinate(coordinate);
    }
    Announce(&root);
    // The flags 0x10 are 16 in decimal, the button the input asks for. The move carries them as
    // well, so the button still counts as down after the last event.
    Handler().AppendMouseEvent(MouseAt(10, 10, 0x10, ProcessEvent::LeftButtonPress));
    Handler().AppendMouseEvent(MouseAt(15, 10, 0x10, ProcessEvent::MouseMove));
    const auto works = Tick(false);
    ASSERT_EQ(works.size(), 2u);
    // The update works have no dependency on each other, so they may run at once. The join comes
    // before the twins are read, otherwise the checks would race with the second work.
    std::thread other([&] { works[1]->Run(); });
    works[0]->Run();
    other.join();
    EXPECT_TRUE(TwinOf<InternalCommand>(*command)->IsActive());
    // The mouse moved 5 pixels to the right, which is 0.5 on axis 0. Each work sets the sum of the
    // listeners anew, so two updates still give 0.5 and not 1.
    EXPECT_FLOAT_EQ(TwinOf<InternalCoordinate>(*coordinate)->GetValue(), 0.5f);
}
