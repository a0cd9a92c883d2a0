// The object picker fed with pick records as the Messenger delivers them.

#include "corelib/visual/lyr_objectpickerfeature.h"

#include "../nodes/scene_test_support.h"
#include "corelib/kernel/lyr_messenger.h"
#include "corelib/kernel/lyr_meta_prop.h"
#include "corelib/kernel/lyr_variant.h"
#include "corelib/visual/lyr_pickeventobject.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace LYR;
using LYR::test::LiveScene;

namespace {

// With withEvent false the record carries no value. That is how entered and exited are delivered
// here, while for the other names it makes a pick that has to be ignored.
struct Pick {
    const char* name;
    bool withEvent;
};

// What a slot does with the event it gets.
enum class Answer { Keep, Refuse, Accept };

// Two pickers on nested essences in a live scene. Picks are delivered to the child, and the
// signals of both pickers go into one log, so the log shows how far a pick travelled and in which
// order things happened. The slots answer from m_answers, which has to be filled before the
// delivery it should influence.
class PickerScene
{
public:
    PickerScene()
    {
        // This messenger is not the scene's own one, so it needs the scene's tables to find a
        // picker by the key in a record.
        m_messenger.SetSceneTables(&m_scene.Tables());
        m_parent = Attach(m_scene.Top(), "parent");
        m_childEssence = m_scene.Named(new Essence(m_scene.Top()), "C");
        // The child essence sits below the top essence that carries the parent picker, which gives
        // a refused pick somewhere to go. Take() then drops the records caused by building the
        // scene, so a later Take() shows only what a test did.
        m_child = Attach(m_childEssence, "child");
        (void)m_scene.Take();
    }

    // Builds an update record for the picker's key and hands it to the messenger as one that comes
    // from outside the scene. A null value leaves the record without one, which differs from a
    // value of the wrong type.
    void Deliver(ObjectPickerFeature* picker, const char* name, std::shared_ptr<Object> value)
    {
        auto record = std::make_shared<PropUpdatedModification>(picker->GetUniqueKey());
        record->SetStaticPropertyName(name);
        if (value)
            record->SetValue(Variant(std::move(value)));
        record->SetDeliveryFlags(DeliverToFrontEnd);
        m_messenger.NotifyExternalNode(record);
    }
    // Sends a pick to the child with a new event each time, so an answer given to one pick cannot
    // leak into the next.
    void Deliver(const char* name, bool withEvent = true)
    {
        Deliver(m_child, name, withEvent ? std::make_shared<PickEventObject>() : nullptr);
    }

    // Declared before the messenger, which is given the address of this scene's tables. Members
    // are destroyed in reverse order, so the tables outlive the messenger.
    LiveScene m_scene;
    Messenger m_messenger;
    ObjectPickerFeature* m_parent = nullptr;
    Essence* m_childEssence = nullptr;
    ObjectPickerFeature* m_child = nullptr;
    // Signals of both pickers in the order of emission, written as "child Pressed" or "parent
    // pressed=1".
    std::vector<std::string> m_log;
    std::map<std::string, Answer> m_answers; // "child Pressed" -> what its slot does

private:
    // Creates a picker, hangs it on the essence both as child object and as feature, and connects
    // its signals to the log. The slots capture this, so the scene must stay at its address for as
    // long as the pickers can emit.
    ObjectPickerFeature* Attach(Essence* essence, const std::string& who)
    {
        // The short names turn up in the scene's change records, for example in "updated
        // CP.hoverEnabled=true".
        auto* picker = m_scene.Named(new ObjectPickerFeature, who == "parent" ? "PP" : "CP");
        picker->SetParent(essence);
        essence->AddFeature(picker);
        using F = ObjectPickerFeature;
        // The four signals with an event share one signature, so one slot body serves them through
        // a member pointer. The strings are captured by value because the slot runs long after
        // this function has returned.
        auto withPick = [this, who, picker](void (F::*signal)(PickEventObject*), const std::string& name) {
            Object::Connect(picker, signal, picker, [this, who, name](PickEventObject* pick) {
                const std::string entry = who + " " + name;
                m_log.push_back(entry);
                // The log entry is also the key of the answer, so a row uses the same wording in
                // its answers and in its expected log.
                const auto it = m_answers.find(entry);
                // Without an answer the event stays untouched. A new event starts out accepted, so
                // silence accepts at the child; at the parent it leaves the refusal that came up
                // with the event in place.
                if (it != m_answers.end() && it->second != Answer::Keep)
                    pick->SetAccepted(it->second == Answer::Accept);
            });
        };
        withPick(&F::Pressed, "Pressed");
        withPick(&F::Released, "Released");
        withPick(&F::Clicked, "Clicked");
        withPick(&F::Moved, "Moved");
        // Entered and Exited carry no event, so a slot has no means to refuse them, and the table
        // expects them from the child alone.
        Object::Connect(picker, &F::Entered, picker, [this, who] { m_log.push_back(who + " Entered"); });
        Object::Connect(picker, &F::Exited, picker, [this, who] { m_log.push_back(who + " Exited"); });
        Object::Connect(picker, &F::PressedModified, picker,
                        [this, who](bool b) { m_log.push_back(who + " pressed=" + (b ? "1" : "0")); });
        Object::Connect(picker, &F::ContainsMouseModified, picker,
                        [this, who](bool b) { m_log.push_back(who + " containsMouse=" + (b ? "1" : "0")); });
        return picker;
    }
};

// Plays a sequence of picks for each row and compares the log, the final pressed states and the
// records that arose in the scene.
TEST(ObjectPickerFeatureTest, ReactionToPickRecords)
{
    struct Row {
        const char* name;
        std::map<std::string, Answer> answers;
        std::vector<Pick> picks;
        std::vector<std::string> expected;
        bool childPressed;
        bool parentPressed;
    };
    // In the third row the child's slot refuses the press, the parent's slot accepts the same
    // event, and the parent becomes pressed. The release is again addressed to the child but is
    // expected at the parent only, so it follows the picker that took the press. In the next row
    // the parent gives no answer, the event stays refused and neither picker becomes pressed. The
    // second entered in a row emits Entered again but no second containsMouse=1, since that state
    // did not change.
    const Row rows[] = {
        {"press accepted, then released",
         {},
         {{"pressed", true}, {"released", true}},
         {"child Pressed", "child pressed=1", "child Released", "child pressed=0"},
         false,
         false},
        {"press accepted and kept", {}, {{"pressed", true}}, {"child Pressed", "child pressed=1"}, true, false},
        {"refused press and its release go to the ancestor's picker",
         {{"child Pressed", Answer::Refuse}, {"parent Pressed", Answer::Accept}},
         {{"pressed", true}, {"released", true}},
         {"child Pressed", "parent Pressed", "parent pressed=1", "parent Released", "parent pressed=0"},
         false,
         false},
        {"press refused by everyone",
         {{"child Pressed", Answer::Refuse}},
         {{"pressed", true}},
         {"child Pressed", "parent Pressed"},
         false,
         false},
        {"refused click bubbles, accepted move does not",
         {{"child Clicked", Answer::Refuse}},
         {{"clicked", true}, {"moved", true}},
         {"child Clicked", "parent Clicked", "child Moved"},
         false,
         false},
        {"refused move bubbles",
         {{"child Moved", Answer::Refuse}},
         {{"moved", true}},
         {"child Moved", "parent Moved"},
         false,
         false},
        {"entered sets containsMouse after the signal, exited clears it before",
         {},
         {{"entered", false}, {"entered", false}, {"exited", false}},
         {"child Entered", "child containsMouse=1", "child Entered", "child containsMouse=0", "child Exited"},
         false,
         false},
        {"unknown names and picks without an event are ignored",
         {},
         {{"hovered", true}, {"pressed", false}, {"released", false}, {"clicked", false}, {"moved", false}},
         {},
         false,
         false},
    };
    for (const Row& row : rows) {
        // A pressed picker would change how the next picks are routed, so each row starts with a
        // scene of its own.
        PickerScene scene;
        scene.m_answers = row.answers;
        for (const Pick& pick : row.picks)
            scene.Deliver(pick.name, pick.withEvent);
        // Comparing whole vectors checks the order too, such as Pressed coming before pressed=1.
        EXPECT_EQ(scene.m_log, row.expected) << row.name;
        EXPECT_EQ(scene.m_child->IsPressed(), row.childPressed) << row.name;
        EXPECT_EQ(scene.m_parent->IsPressed(), row.parentPressed) << row.name;
        // Pressed and containsMouse follow the picks: nothing goes back to the back end.
        EXPECT_EQ(scene.m_scene.Take(), std::vector<std::string>{}) << row.name;
    }
}

// Two records that reach the messenger but must leave the picker alone: one with a wrong value and
// one of another kind.
TEST(ObjectPickerFeatureTest, RecordsThatAreNoPicksAreIgnored)
{
    PickerScene scene;
    // The name is a valid one, so only the type of the value can be the reason for ignoring this
    // record.
    scene.Deliver(scene.m_child, "pressed", std::make_shared<Object>()); // an Object, but no pick
    auto destroyed = std::make_shared<NDestroyedModification>(scene.m_child, std::vector<NodeKeyClass>{});
    scene.m_messenger.NotifyExternalNode(destroyed); // another kind
    EXPECT_EQ(scene.m_log, std::vector<std::string>{});
    EXPECT_FALSE(scene.m_child->IsPressed());
}

// The switches are set by the front end and so travel the other way from the pressed state: each
// real change emits once and leaves one record for the back end.
TEST(ObjectPickerFeatureTest, SwitchesEmitOncePerChangeAndGoToTheBackEnd)
{
    PickerScene scene;
    int hover = 0, drag = 0;
    Object::Connect(scene.m_child, &ObjectPickerFeature::HoverEnabledModified, scene.m_child,
                    [&](bool) { ++hover; });
    Object::Connect(scene.m_child, &ObjectPickerFeature::DragEnabledModified, scene.m_child, [&](bool) { ++drag; });
    scene.m_child->SetHoverEnabled(true);
    // Repeating the current value must neither emit nor add a record.
    scene.m_child->SetHoverEnabled(true);
    // Drag is off on a new picker, so this call changes nothing either.
    scene.m_child->SetDragEnabled(false);
    EXPECT_EQ(hover, 1);
    EXPECT_EQ(drag, 0);
    EXPECT_TRUE(scene.m_child->IsHoverEnabled());
    // A single record for three setter calls: the repeated hover and the unchanged drag are both
    // missing from it.
    EXPECT_EQ(scene.m_scene.Take(), std::vector<std::string>{"updated CP.hoverEnabled=true"});
}

// Follows a picker from its initial state through its meta-object to the record that announces it
// to the back end.
TEST(ObjectPickerFeatureTest, NewPickerStateReflectionAndCreatedRecord)
{
    ObjectPickerFeature picker;
    EXPECT_FALSE(picker.IsHoverEnabled());
    EXPECT_FALSE(picker.IsDragEnabled());
    EXPECT_FALSE(picker.IsPressed());
    EXPECT_FALSE(picker.GetContainsMouse());
    EXPECT_FALSE(picker.IsShareable()) << "one picker serves one essence";

    const MetaObject& meta = ObjectPickerFeature::GetStaticMetaObject();
    EXPECT_STREQ(meta.GetClassName(), "ObjectPickerFeature");
    EXPECT_EQ(meta.GetSuperClass(), &Feature::GetStaticMetaObject());
    struct Prop {
        const char* name;
        bool writable;
    };
    const Prop props[] = {
        {"hoverEnabled", true}, {"dragEnabled", true}, {"pressed", false}, {"containsMouse", false}};
    for (const Prop& p : props) {
        // A name that is not found gives -1, so the assertion has to stop the test before the
        // index is used.
        const int index = meta.GetIndexProp(p.name);
        ASSERT_NE(index, -1) << p.name;
        EXPECT_EQ(meta.GetPropByIndex(index).IsWritable(), p.writable) << p.name;
    }
    // Signals are looked up by full signature, so a changed parameter type fails here just as a
    // missing signal does.
    for (const char* signal :
         {"Pressed(PickEventObject*)", "Released(PickEventObject*)", "Clicked(PickEventObject*)",
          "Moved(PickEventObject*)", "Entered()", "Exited()", "HoverEnabledModified(bool)",
          "DragEnabledModified(bool)", "PressedModified(bool)", "ContainsMouseModified(bool)"})
        EXPECT_NE(meta.GetIndexSignal(signal), -1) << signal;

    // Writes through reflection reach the setter; the read-only states refuse.
    EXPECT_TRUE(meta.GetPropByIndex(meta.GetIndexProp("dragEnabled")).Write(&picker, Variant(true)));
    EXPECT_TRUE(picker.IsDragEnabled());
    // A refused write reports false and leaves the state as it was.
    EXPECT_FALSE(meta.GetPropByIndex(meta.GetIndexProp("pressed")).Write(&picker, Variant(true)));
    EXPECT_FALSE(picker.IsPressed());

    // Attached to a live scene, it is announced with its own record and switches.
    LiveScene scene;
    picker.SetHoverEnabled(true);
    auto* attached = new ObjectPickerFeature;
    // Set before the picker joins the scene, so the value has to arrive inside the created record
    // and not as a later update.
    attached->SetHoverEnabled(true);
    attached->SetParent(scene.Top());
    const auto& records = scene.Messenger().m_package;
    // The package can hold records about other nodes and of other kinds, so both the key and the
    // kind have to match.
    const auto found = std::find_if(records.begin(), records.end(), [&](const auto& r) {
        return r->GetSubjectKey() == attached->GetUniqueKey() && r->GetKind() == KindNodeCreated;
    });
    ASSERT_NE(found, records.end());
    // The kind alone does not tell the payload type; the cast proves that the record carries the
    // picker's own data.
    auto data = std::dynamic_pointer_cast<NCreatedModification<ObjectPickerData>>(*found);
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(data->m_data.hoverEnabled);
    EXPECT_FALSE(data->m_data.dragEnabled);
}

// Checks the initial values, that each constructor argument lands in its own getter, and that
// copies are complete and independent.
TEST(PickEventObjectTest, DefaultsConstructorsAndCopies)
{
    const PickEventObject plain;
    EXPECT_TRUE(plain.IsAccepted());
    EXPECT_EQ(plain.GetDistance(), -1.0f);
    EXPECT_EQ(plain.GetPosition().x, 0.0);
    EXPECT_EQ(plain.GetPosition().y, 0.0);
    EXPECT_EQ(plain.GetWorldIntersection(), MbVector3D(0, 0, 0));
    EXPECT_EQ(plain.GetLocalIntersection(), MbVector3D(0, 0, 0));
    EXPECT_EQ(plain.GetParent(), nullptr);

    // The values differ from one argument to the next, so swapping the world and local
    // intersection would show.
    PickEventObject pick(MbCartPoint(3, 4), MbVector3D(1, 2, 3), MbVector3D(4, 5, 6), 2.5f);
    EXPECT_TRUE(pick.IsAccepted());
    EXPECT_EQ(pick.GetDistance(), 2.5f);
    EXPECT_EQ(pick.GetPosition().x, 3.0);
    EXPECT_EQ(pick.GetPosition().y, 4.0);
    EXPECT_EQ(pick.GetWorldIntersection(), MbVector3D(1, 2, 3));
    EXPECT_EQ(pick.GetLocalIntersection(), MbVector3D(4, 5, 6));
    // False is not the default, so finding it in the copy proves that the flag was copied and not
    // set anew.
    pick.SetAccepted(false);
    const PickEventObject copy(pick);
    EXPECT_NE(&copy.lyr_d(), &pick.lyr_d()) << "a private part of its own";
    EXPECT_FALSE(copy.IsAccepted());
    EXPECT_EQ(copy.GetDistance(), 2.5f);
    EXPECT_EQ(copy.GetWorldIntersection(), MbVector3D(1, 2, 3));
    EXPECT_EQ(copy.GetLocalIntersection(), MbVector3D(4, 5, 6));
    EXPECT_EQ(copy.GetPosition().y, 4.0);

    const PickPoligonEvent polygonDefault;
    EXPECT_EQ(polygonDefault.GetPoligonIndex(), 0u);
    EXPECT_EQ(polygonDefault.GetVertex1Index(), 0u);
    EXPECT_EQ(polygonDefault.GetVertex2Index(), 0u);
    EXPECT_EQ(polygonDefault.GetVertex3Index(), 0u);
    EXPECT_EQ(polygonDefault.GetDistance(), -1.0f);

    // The last four arguments are the polygon index and then the three vertex indices; they are
    // all different so that a mix-up shows.
    const PickPoligonEvent polygon(MbCartPoint(1, 2), MbVector3D(7, 8, 9), MbVector3D(0, 1, 0), 0.25f, 11, 6, 3, 0);
    const PickPoligonEvent polygonCopy(polygon);
    for (const PickPoligonEvent* e : {&polygon, &polygonCopy}) {
        EXPECT_EQ(e->GetPoligonIndex(), 11u);
        EXPECT_EQ(e->GetVertex1Index(), 6u);
        EXPECT_EQ(e->GetVertex2Index(), 3u);
        EXPECT_EQ(e->GetVertex3Index(), 0u);
        EXPECT_EQ(e->GetDistance(), 0.25f);
        EXPECT_EQ(e->GetWorldIntersection(), MbVector3D(7, 8, 9));
        EXPECT_EQ(e->GetPosition().x, 1.0);
    }
    EXPECT_STREQ(polygon.GetMetaObject()->GetClassName(), "PickPoligonEvent");
}

// One event goes through all rows in turn, so the rows depend on their order and each expected
// list contains the earlier ones.
TEST(PickEventObjectTest, SetAcceptedEmitsOnChangeOnly)
{
    struct Row {
        bool m_value;
        std::vector<bool> m_seen; // everything emitted so far
    };
    // The event starts accepted: true emits nothing, false emits once, a second false nothing, and
    // true again brings the list to {false, true}.
    const std::vector<Row> rows = {
        {true, {}}, {false, {false}}, {false, {false}}, {true, {false, true}}, {true, {false, true}}};
    PickEventObject pick;
    std::vector<bool> seen;
    Object::Connect(&pick, &PickEventObject::AcceptedModified, &pick, [&](bool b) { seen.push_back(b); });
    for (std::size_t i = 0; i < rows.size(); ++i) {
        pick.SetAccepted(rows[i].m_value);
        EXPECT_EQ(seen, rows[i].m_seen) << "step " << i;
        EXPECT_EQ(pick.IsAccepted(), rows[i].m_value);
    }
}

// Pins the names, types and access of the properties and methods that other code can reach by
// name.
TEST(PickEventObjectTest, ReflectionTable)
{
    struct Prop {
        const char* m_class;
        const char* m_name;
        const char* m_type;
        bool m_writable;
        bool m_notify;
    };
    const std::vector<Prop> props = {
        {"PickEventObject", "bAccepted", "bool", true, true},
        {"PickEventObject", "worldIntersection", "MbVector3D", false, false},
        {"PickEventObject", "localIntersection", "MbVector3D", false, false},
        {"PickEventObject", "position", "MbCartPoint", false, false},
        {"PickEventObject", "distance", "float", false, false},
        {"PickPoligonEvent", "poligonIndex", "unsigned int", false, false},
        {"PickPoligonEvent", "vertex1Index", "unsigned int", false, false},
        {"PickPoligonEvent", "vertex2Index", "unsigned int", false, false},
        {"PickPoligonEvent", "vertex3Index", "unsigned int", false, false},
    };
    const MetaObject& base = PickEventObject::GetStaticMetaObject();
    const MetaObject& polygon = PickPoligonEvent::GetStaticMetaObject();
    EXPECT_EQ(polygon.GetSuperClass(), &base);
    for (const Prop& p : props) {
        SCOPED_TRACE(p.m_name);
        const MetaObject& meta = std::string(p.m_class) == "PickEventObject" ? base : polygon;
        // The meta-object keeps properties by name, not in registration order.
        const int index = meta.GetIndexProp(p.m_name);
        ASSERT_GE(index, 0);
        const MetaProperty prop = meta.GetPropByIndex(index);
        EXPECT_STREQ(prop.GetName(), p.m_name);
        ASSERT_NE(prop.GetTypeName(), nullptr);
        EXPECT_STREQ(prop.GetTypeName(), p.m_type);
        EXPECT_TRUE(prop.IsReadable());
        EXPECT_EQ(prop.IsWritable(), p.m_writable);
        EXPECT_EQ(prop.HasNotifySignal(), p.m_notify);
    }
    // The count includes inherited properties and the offset is where the class's own begin, so
    // the difference is what each class adds: five and four.
    EXPECT_EQ(base.GetPropCount() - base.GetPropOffset(), 5);
    EXPECT_EQ(polygon.GetPropCount() - polygon.GetPropOffset(), 4);

    const MetaMethod slot = base.GetMethodByIndex(base.GetIndexSlot("SetAccepted(bool)"));
    EXPECT_EQ(slot.GetName(), String("SetAccepted"));
    EXPECT_EQ(slot.GetAccessType(), MetaMethod::Public);
    // The enumerators are compared as numbers, so reordering them fails here: a slot is 2 and a
    // signal is 1.
    EXPECT_EQ(static_cast<int>(slot.GetMethodType()), 2);
    const MetaMethod signal = base.GetMethodByIndex(base.GetIndexSignal("AcceptedModified(bool)"));
    EXPECT_EQ(static_cast<int>(signal.GetAccessType()), 2);
    EXPECT_EQ(static_cast<int>(signal.GetMethodType()), 1);
    // Within the method table this slot has to stand before the signal.
    EXPECT_LT(base.GetIndexSlot("SetAccepted(bool)"), base.GetIndexSignal("AcceptedModified(bool)"));

    // Values read by name through reflection.
    PickEventObject pick(MbCartPoint(1, 1), MbVector3D(1, 2, 3), MbVector3D(), 4.0f);
    EXPECT_EQ(pick.GetProperty("distance").GetFloat(), 4.0f);
    EXPECT_EQ(pick.GetProperty("worldIntersection").GetVector3(), MbVector3D(1, 2, 3));
}

} // namespace
