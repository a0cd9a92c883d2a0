// Commands, input commands, containers and coordinates on the application side: list membership
// and the records a watched owner sends, the device hooks, and the "active" and "value" records
// coming back from the engine.

#include "../../corelib/nodes/scene_test_support.h"
#include "interaction/frontend/lyr_command.h"
#include "interaction/frontend/lyr_commandcontainer.h"
#include "interaction/frontend/lyr_coordinate.h"
#include "interaction/frontend/lyr_mousedevice.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace LYR;
using LYR::test::LiveScene;

namespace {

// Records reach these as the messenger delivers them.
class OpenCommand : public Command
{
public:
    using Command::SceneModificationEvent;
};

// The using-declaration makes the record handler public, so a test can hand records straight to
// the node without a running engine.
class OpenCoordinate : public Coordinate
{
public:
    using Coordinate::SceneModificationEvent;
};

// Builds the record for one changed property of the node with key `subject`. The type held by
// `value` travels unchanged, and the tests below depend on that: Variant(1) and Variant(true) are
// received differently.
std::shared_ptr<SceneModification> Updated(NodeKey subject, const char* name, const Variant& value)
{
    auto record = std::make_shared<PropUpdatedModification>(subject);
    record->SetStaticPropertyName(name);
    record->SetValue(value);
    return record;
}

// Only the records of the list `name` of "O": a parentless node's "children" record and its
// created record are not what these tests count.
std::vector<std::string> ListRecords(const std::vector<std::string>& texts, const std::string& name)
{
    std::vector<std::string> lists;
    for (const std::string& text : texts) {
        // rfind with start position 0 can only match at the beginning, so this is a prefix test.
        // The space after the name ends it: for "input", a text starting "added O.inputs " would
        // not match.
        if (text.rfind("added O." + name + " ", 0) == 0 || text.rfind("removed O." + name + " ", 0) == 0)
            lists.push_back(text);
    }
    return lists;
}

} // namespace

// Each list behaves alike: the owner, a way to add, remove and read, and its record name.
struct ListCase {
    // The property name as it appears in the record text, not the name of the accessor:
    // AddCoordinate is recorded under "axis". It need not be unique, since Command and Coordinate
    // both use "input".
    const char* name;
    // The callbacks take plain Node pointers and cast them down without a check, so a node made by
    // one case must not be passed to the callbacks of another.
    std::function<Node*(Node* parent)> makeOwner;
    std::function<Node*(Node* parent)> makeItem;
    std::function<void(Node*, Node*)> add;
    std::function<void(Node*, Node*)> remove;
    // Returns a fresh vector of Node pointers, so that lists with different element types can be
    // compared in the same way.
    std::function<std::vector<Node*>(Node*)> items;
};

// GoogleTest finds this by argument-dependent lookup and prints the list name for a failing
// parameter instead of its raw bytes. It has to stay in the namespace of ListCase.
void PrintTo(const ListCase& c, std::ostream* out)
{
    *out << c.name;
}

class ListMembershipTest : public ::testing::TestWithParam<ListCase>
{
};

TEST_P(ListMembershipTest, AddsOnceRemovesInOrderAndFollowsDestruction)
{
    const ListCase& c = GetParam();
    LiveScene scene;
    // The owner hangs below the watched top node, so its list changes are recorded, and it must be
    // called "O" because ListRecords searches for that name. The items start without a parent so
    // that the adoption can be seen.
    Node* owner = scene.Named(c.makeOwner(scene.Top()), "O");
    Node* a = scene.Named(c.makeItem(nullptr), "a");
    Node* b = scene.Named(c.makeItem(nullptr), "b");
    Node* third = scene.Named(c.makeItem(nullptr), "c");
    (void)scene.Take();

    // The records of the setup have been taken already, so counting starts here. Four adds with
    // one duplicate must give three records, in the order of the adds.
    c.add(owner, a);
    c.add(owner, a);
    c.add(owner, b);
    c.add(owner, third);
    const std::vector<std::string> added = ListRecords(scene.Take(), c.name);
    ASSERT_EQ(added.size(), 3u) << "a duplicate add sends nothing";
    // Only the start of the text is compared, up to the slash after the item's name; what follows
    // the slash is left open.
    EXPECT_EQ(added[0].rfind("added O." + std::string(c.name) + " a/", 0), 0u) << added[0];
    EXPECT_EQ(a->GetParent(), owner) << "a parentless node becomes the owner's child";
    EXPECT_EQ(c.items(owner), (std::vector<Node*>{a, b, third}));

    // The second call removes a node that is no longer in the list and must send nothing, so the
    // two calls give one record.
    c.remove(owner, b);
    c.remove(owner, b);
    const std::vector<std::string> removed = ListRecords(scene.Take(), c.name);
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_EQ(removed[0].rfind("removed O." + std::string(c.name) + " b", 0), 0u) << removed[0];
    EXPECT_EQ(c.items(owner), (std::vector<Node*>{a, third}));
    EXPECT_EQ(b->GetParent(), owner) << "a removed node keeps its parent";

    // Here the item is still in the list when it dies. The owner has to drop the entry and send
    // the same record as for an explicit removal; otherwise the list would keep a dangling
    // pointer.
    delete a;
    const std::vector<std::string> gone = ListRecords(scene.Take(), c.name);
    ASSERT_EQ(gone.size(), 1u);
    EXPECT_EQ(gone[0].rfind("removed O." + std::string(c.name) + " a", 0), 0u) << gone[0];
    EXPECT_EQ(c.items(owner), (std::vector<Node*>{third}));

    // A node that has a parent keeps it.
    Node* elsewhere = new Node(scene.Top());
    Node* kept = c.makeItem(elsewhere);
    c.add(owner, kept);
    EXPECT_EQ(kept->GetParent(), elsewhere);
    // The owner goes first, while its list still holds a node that belongs to another parent. This
    // also runs the case of a list ending before its item.
    delete owner;
    delete elsewhere;
}

// The suite gives no name generator, so GoogleTest numbers the cases from 0, and the two that
// share the name "input" do not clash. A new list needs one more ListCase and no new test body.
INSTANTIATE_TEST_SUITE_P(
    Lists, ListMembershipTest,
    ::testing::Values(
        ListCase{"action", [](Node* p) -> Node* { return new CommandContainer(p); },
                 [](Node* p) -> Node* { return new Command(p); },
                 [](Node* o, Node* n) { static_cast<CommandContainer*>(o)->AddCommand(static_cast<Command*>(n)); },
                 [](Node* o, Node* n) { static_cast<CommandContainer*>(o)->RemoveCommand(static_cast<Command*>(n)); },
                 [](Node* o) {
                     // The list is kept in a local because begin() and end() must come from the
                     // same container. The element-wise copy is needed since a vector of derived
                     // pointers does not convert to a vector of Node pointers.
                     const auto list = static_cast<CommandContainer*>(o)->GetCommands();
                     return std::vector<Node*>(list.begin(), list.end());
                 }},
        ListCase{"axis", [](Node* p) -> Node* { return new CommandContainer(p); },
                 [](Node* p) -> Node* { return new Coordinate(p); },
                 [](Node* o, Node* n) {
                     static_cast<CommandContainer*>(o)->AddCoordinate(static_cast<Coordinate*>(n));
                 },
                 [](Node* o, Node* n) {
                     static_cast<CommandContainer*>(o)->RemoveCoordinate(static_cast<Coordinate*>(n));
                 },
                 [](Node* o) {
                     const auto list = static_cast<CommandContainer*>(o)->GetCoordinates();
                     return std::vector<Node*>(list.begin(), list.end());
                 }},
        ListCase{"input", [](Node* p) -> Node* { return new Command(p); },
                 [](Node* p) -> Node* { return new InputCommand(p); },
                 [](Node* o, Node* n) { static_cast<Command*>(o)->AddInput(static_cast<InputCommand*>(n)); },
                 [](Node* o, Node* n) { static_cast<Command*>(o)->RemoveInput(static_cast<InputCommand*>(n)); },
                 [](Node* o) {
                     const auto list = static_cast<Command*>(o)->GetInputs();
                     return std::vector<Node*>(list.begin(), list.end());
                 }},
        ListCase{"input", [](Node* p) -> Node* { return new Coordinate(p); },
                 [](Node* p) -> Node* { return new CoordLocationListener(p); },
                 [](Node* o, Node* n) {
                     static_cast<Coordinate*>(o)->AddInput(static_cast<CoordLocationListener*>(n));
                 },
                 [](Node* o, Node* n) {
                     static_cast<Coordinate*>(o)->RemoveInput(static_cast<CoordLocationListener*>(n));
                 },
                 [](Node* o) {
                     const auto list = static_cast<Coordinate*>(o)->GetInputs();
                     return std::vector<Node*>(list.begin(), list.end());
                 }}));

TEST(CommandTest, AnUnwatchedOwnerSendsNothingAndItsCreatedRecordCarriesTheLists)
{
    // The container has no parent and no scene around it. The two items are made with new because
    // adding a parentless node makes the container its parent, as the list test checks.
    CommandContainer container;
    Command* command = new Command(nullptr);
    Coordinate* x = new Coordinate(nullptr);
    container.AddCommand(command);
    container.AddCoordinate(x);
    // The container's own created record must come first, or the cast below gives null. It refers
    // to the list members by node key, not by pointer.
    const auto records = lyr_CollectCreationRecords(&container);
    ASSERT_FALSE(records.empty());
    const auto created = lyr_RecordCast<NCreatedModification<CommandContainerData>>(records.front());
    ASSERT_TRUE(created);
    EXPECT_EQ(created->m_data.m_commandKeys, std::vector<NodeKey>{command->GetUniqueKey()});
    EXPECT_EQ(created->m_data.m_coordinateKeys, std::vector<NodeKey>{x->GetUniqueKey()});
}

TEST(CommandTest, ButtonOrderCountsAndADeletedDeviceIsCleared)
{
    InputCommand input;
    std::vector<std::vector<int>> emitted;
    std::vector<AbsInputDevice*> devices;
    Object::Connect(&input, &InputCommand::OnButtonsModified, &input,
                    [&](const std::vector<int>& buttons) { emitted.push_back(buttons); });
    Object::Connect(&input, &InputCommand::OnInteractionDeviceModified, &input,
                    [&](AbsInputDevice* device) { devices.push_back(device); });

    // Three calls give two signals: the repeated {1, 16} is equal and stays silent, while {16, 1}
    // holds the same buttons in another order and counts as a change.
    input.SetButtons({1, 16});
    input.SetButtons({1, 16});
    input.SetButtons({16, 1});
    EXPECT_EQ(emitted, (std::vector<std::vector<int>>{{1, 16}, {16, 1}}));

    // Setting the same device twice signals once, and the parentless device becomes a child of the
    // input. Deleting it must reset the pointer and signal null, hence the expected {mouse,
    // nullptr}. The old address is only compared there, not followed.
    MouseDevice* mouse = new MouseDevice(nullptr);
    input.SetInteractionDevice(mouse);
    input.SetInteractionDevice(mouse);
    EXPECT_EQ(mouse->GetParent(), &input);
    delete mouse;
    EXPECT_EQ(input.GetInteractionDevice(), nullptr);
    EXPECT_EQ(devices, (std::vector<AbsInputDevice*>{mouse, nullptr}));

    CoordLocationListener listener;
    std::vector<int> locations;
    Object::Connect(&listener, &CoordLocationListener::OnLocationModified, &listener,
                    [&](int loc) { locations.push_back(loc); });
    // The location starts at -1, so setting -1 changes nothing and only the step to 1 is
    // signalled.
    EXPECT_EQ(listener.GetLocation(), -1);
    listener.SetLocation(-1);
    listener.SetLocation(1);
    EXPECT_EQ(locations, std::vector<int>{1});
    MouseDevice* other = new MouseDevice(nullptr);
    listener.SetInteractionDevice(other);
    delete other;
    EXPECT_EQ(listener.GetInteractionDevice(), nullptr);
}

TEST(CommandTest, ActiveAndValueRecordsFromTheEngine)
{
    OpenCommand command;
    std::vector<bool> actives;
    Object::Connect(&command, &Command::OnActiveModified, &command, [&](bool active) { actives.push_back(active); });
    const NodeKey key = command.GetUniqueKey();
    // The second true is equal and silent, and the "enabled" record must leave the active state
    // alone. The integer 1 then turns it to false, so four records give the two signals true and
    // false.
    command.SceneModificationEvent(Updated(key, "active", Variant(true)));
    command.SceneModificationEvent(Updated(key, "active", Variant(true)));
    command.SceneModificationEvent(Updated(key, "enabled", Variant(false)));
    EXPECT_TRUE(command.IsActive());
    command.SceneModificationEvent(Updated(key, "active", Variant(1)));
    EXPECT_FALSE(command.IsActive()) << "a value that is not a bool counts as false";
    EXPECT_EQ(actives, (std::vector<bool>{true, false}));

    struct ValueCase {
        Variant value;
        float expected;
    };
    // An int and a double are converted to float, while a bool is not taken as a number and gives
    // 0. The repeated 1 is silent, so five records give four signals; the last comes from the
    // change of -0.5 to 0.
    const std::vector<ValueCase> cases = {
        {Variant(0.25f), 0.25f}, {Variant(1), 1.0f}, {Variant(1), 1.0f}, {Variant(-0.5), -0.5f}, {Variant(true), 0.0f}};
    OpenCoordinate coordinate;
    std::vector<float> values;
    Object::Connect(&coordinate, &Coordinate::ValueModified, &coordinate, [&](float v) { values.push_back(v); });
    for (const ValueCase& c : cases) {
        coordinate.SceneModificationEvent(Updated(coordinate.GetUniqueKey(), "value", c.value));
        EXPECT_FLOAT_EQ(coordinate.GetValue(), c.expected);
    }
    EXPECT_EQ(values, (std::vector<float>{0.25f, 1.0f, -0.5f, 0.0f})) << "an equal value emits nothing";
}
