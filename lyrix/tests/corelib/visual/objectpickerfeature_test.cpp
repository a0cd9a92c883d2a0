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

struct Pick {
    const char* name;
    bool withEvent;
};

// What a slot does with the event it gets.
enum class Answer { Keep, Refuse, Accept };

class PickerScene
{
public:
    PickerScene()
    {
        m_messenger.SetSceneTables(&m_scene.Tables());
        m_parent = Attach(m_scene.Top(), "parent");
        m_childEssence = m_scene.Named(new Essence(m_scene.Top()), "C");
        m_child = Attach(m_childEssence, "child");
        (void)m_scene.Take();
    }

    void Deliver(ObjectPickerFeature* picker, const char* name, std::shared_ptr<Object> value)
    {
        auto record = std::make_shared<PropUpdatedModification>(picker->GetUniqueKey());
        record->SetStaticPropertyName(name);
        if (value)
            record->SetValue(Variant(std::move(value)));
        record->SetDeliveryFlags(DeliverToFrontEnd);
        m_messenger.NotifyExternalNode(record);
    }
    void Deliver(const char* name, bool withEvent = true)
    {
        Deliver(m_child, name, withEvent ? std::make_shared<PickEventObject>() : nullptr);
    }

    LiveScene m_scene;
    Messenger m_messenger;
    ObjectPickerFeature* m_parent = nullptr;
    Essence* m_childEssence = nullptr;
    ObjectPickerFeature* m_child = nullptr;
    std::vector<std::string> m_log;
    std::map<std::string, Answer> m_answers; // "child Pressed" -> what its slot does

private:
    ObjectPickerFeature* Attach(Essence* essence, const std::string& who)
    {
        auto* picker = m_scene.Named(new ObjectPickerFeature, who == "parent" ? "PP" : "CP");
        picker->SetParent(essence);
        essence->AddFeature(picker);
        using F = ObjectPickerFeature;
        auto withPick = [this, who, picker](void (F::*signal)(PickEventObject*), const std::string& name) {
            Object::Connect(picker, signal, picker, [this, who, name](PickEventObject* pick) {
                const std::string entry = who + " " + name;
                m_log.push_back(entry);
                const auto it = m_answers.find(entry);
                if (it != m_answers.end() && it->second != Answer::Keep)
                    pick->SetAccepted(it->second == Answer::Accept);
            });
        };
        withPick(&F::Pressed, "Pressed");
        withPick(&F::Released, "Released");
        withPick(&F::Clicked, "Clicked");
        withPick(&F::Moved, "Moved");
        Object::Connect(picker, &F::Entered, picker, [this, who] { m_log.push_back(who + " Entered"); });
        Object::Connect(picker, &F::Exited, picker, [this, who] { m_log.push_back(who + " Exited"); });
        Object::Connect(picker, &F::PressedModified, picker,
                        [this, who](bool b) { m_log.push_back(who + " pressed=" + (b ? "1" : "0")); });
        Object::Connect(picker, &F::ContainsMouseModified, picker,
                        [this, who](bool b) { m_log.push_back(who + " containsMouse=" + (b ? "1" : "0")); });
        return picker;
    }
};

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
        PickerScene scene;
        scene.m_answers = row.answers;
        for (const Pick& pick : row.picks)
            scene.Deliver(pick.name, pick.withEvent);
        EXPECT_EQ(scene.m_log, row.expected) << row.name;
        EXPECT_EQ(scene.m_child->IsPressed(), row.childPressed) << row.name;
        EXPECT_EQ(scene.m_parent->IsPressed(), row.parentPressed) << row.name;
        // Pressed and containsMouse follow the picks: nothing goes back to the back end.
        EXPECT_EQ(scene.m_scene.Take(), std::vector<std::string>{}) << row.name;
    }
}

TEST(ObjectPickerFeatureTest, RecordsThatAreNoPicksAreIgnored)
{
    PickerScene scene;
    scene.Deliver(scene.m_child, "pressed", std::make_shared<Object>()); // an Object, but no pick
    auto destroyed = std::make_shared<NDestroyedModification>(scene.m_child, std::vector<NodeKeyClass>{});
    scene.m_messenger.NotifyExternalNode(destroyed); // another kind
    EXPECT_EQ(scene.m_log, std::vector<std::string>{});
    EXPECT_FALSE(scene.m_child->IsPressed());
}

TEST(ObjectPickerFeatureTest, SwitchesEmitOncePerChangeAndGoToTheBackEnd)
{
    PickerScene scene;
    int hover = 0, drag = 0;
    Object::Connect(scene.m_child, &ObjectPickerFeature::HoverEnabledModified, scene.m_child,
                    [&](bool) { ++hover; });
    Object::Connect(scene.m_child, &ObjectPickerFeature::DragEnabledModified, scene.m_child, [&](bool) { ++drag; });
    scene.m_child->SetHoverEnabled(true);
    scene.m_child->SetHoverEnabled(true);
    scene.m_child->SetDragEnabled(false);
    EXPECT_EQ(hover, 1);
    EXPECT_EQ(drag, 0);
    EXPECT_TRUE(scene.m_child->IsHoverEnabled());
    EXPECT_EQ(scene.m_scene.Take(), std::vector<std::string>{"updated CP.hoverEnabled=true"});
}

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
        const int index = meta.GetIndexProp(p.name);
        ASSERT_NE(index, -1) << p.name;
        EXPECT_EQ(meta.GetPropByIndex(index).IsWritable(), p.writable) << p.name;
    }
    for (const char* signal :
         {"Pressed(PickEventObject*)", "Released(PickEventObject*)", "Clicked(PickEventObject*)",
          "Moved(PickEventObject*)", "Entered()", "Exited()", "HoverEnabledModified(bool)",
          "DragEnabledModified(bool)", "PressedModified(bool)", "ContainsMouseModified(bool)"})
        EXPECT_NE(meta.GetIndexSignal(signal), -1) << signal;

    // Writes through reflection reach the setter; the read-only states refuse.
    EXPECT_TRUE(meta.GetPropByIndex(meta.GetIndexProp("dragEnabled")).Write(&picker, Variant(true)));
    EXPECT_TRUE(picker.IsDragEnabled());
    EXPECT_FALSE(meta.GetPropByIndex(meta.GetIndexProp("pressed")).Write(&picker, Variant(true)));
    EXPECT_FALSE(picker.IsPressed());

    // Attached to a live scene, it is announced with its own record and switches.
    LiveScene scene;
    picker.SetHoverEnabled(true);
    auto* attached = new ObjectPickerFeature;
    attached->SetHoverEnabled(true);
    attached->SetParent(scene.Top());
    const auto& records = scene.Messenger().m_package;
    const auto found = std::find_if(records.begin(), records.end(), [&](const auto& r) {
        return r->GetSubjectKey() == attached->GetUniqueKey() && r->GetKind() == KindNodeCreated;
    });
    ASSERT_NE(found, records.end());
    auto data = std::dynamic_pointer_cast<NCreatedModification<ObjectPickerData>>(*found);
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(data->m_data.hoverEnabled);
    EXPECT_FALSE(data->m_data.dragEnabled);
}

TEST(PickEventObjectTest, AcceptedStartsTrueAndNotifiesChangesOnly)
{
    PickEventObject pick(IntPoint(3, 4), 2.5, MbCartPoint3D(1, 2, 3), MbCartPoint3D(4, 5, 6));
    EXPECT_TRUE(pick.IsAccepted());
    EXPECT_EQ(pick.GetDistance(), 2.5);
    EXPECT_EQ(pick.GetPosition().GetX(), 3);
    std::vector<bool> seen;
    Object::Connect(&pick, &PickEventObject::AcceptedModified, &pick, [&](bool b) { seen.push_back(b); });
    pick.SetAccepted(true);
    pick.SetAccepted(false);
    pick.SetAccepted(false);
    pick.SetAccepted(true);
    EXPECT_EQ(seen, (std::vector<bool>{false, true}));
    const MetaObject& meta = PickEventObject::GetStaticMetaObject();
    EXPECT_STREQ(meta.GetClassName(), "PickEventObject");
    EXPECT_NE(meta.GetIndexSlot("SetAccepted(bool)"), -1);
    EXPECT_NE(meta.GetIndexSignal("AcceptedModified(bool)"), -1);
}

} // namespace
