/*
 * Tests nodes, essences and features against a live scene, mostly through the exact order of the
 * records they send. A table pairs an action on a fresh scene with the texts expected from it; the
 * tests after it check registration, keys, copies, failed checks, creation data and tree walks.
 * Nodes built below the scene's top essence join at once, whereas nodes built without a parent
 * stay silent until they are attached. For this reason set-up ends by emptying the record list,
 * and only what the tested act sends is compared.
 */
#include "scene_test_support.h"

#include "corelib/nodes/lyr_essence_p.h"
#include "corelib/nodes/lyr_feature.h"
#include "corelib/nodes/lyr_feature_p.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>

using namespace LYR;
using LYR::test::AssertedCondition;
using LYR::test::LiveScene;

namespace {

using Texts = std::vector<std::string>;

bool Holds(const Essence* essence, const Feature* feature)
{
    // Held in a local so that begin and end belong to the same list.
    const auto features = essence->GetFeatures();
    return std::find(features.begin(), features.end(), feature) != features.end();
}

// ---- Record sequences ------------------------------------------------------------------

struct SequenceRow {
    // Also serves as the generated test's name, so it must be unique and made of letters, digits
    // or underscores only.
    const char* name;
    // Builds what the row needs in the scene, clears the records, acts, and returns the
    // records the act produced.
    std::function<Texts(LiveScene&)> act;
    // Compared as a whole, so a missing, extra or reordered record fails the row.
    Texts expected;
};

// GoogleTest finds this overload by argument lookup and prints the row's name on failure instead
// of its raw bytes.
void PrintTo(const SequenceRow& row, std::ostream* os)
{
    *os << row.name;
}

// The essence is registered and announced on return and belongs to the scene's top essence, so
// callers need not delete it.
Essence* LiveEssence(LiveScene& scene, const char* name)
{
    return scene.Named(new Essence(scene.Top()), name);
}

// A feature held by the live essences E1 (its parent) and E2, destroyed, with its signals
// blocked or not.
Texts DestroySharedFeature(LiveScene& scene, bool blockSignals)
{
    Essence* e1 = LiveEssence(scene, "E1");
    Essence* e2 = LiveEssence(scene, "E2");
    auto* f = scene.Named(new Feature, "F");
    // The feature has no parent yet, so the first call also makes E1 its parent, while the second
    // only relates it to E2. That is why destruction reports a removal from E1.children and none
    // from E2.
    e1->AddFeature(f);
    e2->AddFeature(f);
    // Copied now because the feature is gone by the time the tables are asked about it.
    const NodeKey key = f->GetUniqueKey();
    (void)scene.Take();
    // Both variants expect the same records, so the clean-up may not depend on a signal emitted by
    // the feature. The flag is set on the Object part directly.
    if (blockSignals)
        f->Object::lyr_d().m_bBlockSignals = true;
    delete f;
    Texts texts = scene.Take();
    // No essence may keep the destroyed feature, nor the tables a relation of it.
    if (!e1->GetFeatures().empty() || !e2->GetFeatures().empty())
        texts.push_back("feature still held");
    if (!scene.Tables().GetFeatureEntities(key).empty())
        texts.push_back("relation left");
    return texts;
}

const SequenceRow kSequences[] = {
    {"ChainAttachedBelowLiveParent",
     [](LiveScene& scene) {
         // The chain is built without a parent, so nothing is announced until A is attached. Then
         // each node gets a created record, parents before children, but only A gets an added
         // record, since B and C arrive as part of its subtree.
         auto* a = scene.Named(new Essence, "A");
         auto* b = scene.Named(new Essence(a), "B");
         scene.Named(new Node(b), "C");
         (void)scene.Take();
         a->SetParent(scene.Top());
         return scene.Take();
     },
     {"created Essence A +EssenceData", "created Essence B +EssenceData", "created Node C",
      "added P.children A/Essence"}},
    {"DestroyingAnnouncedSubtree",
     [](LiveScene& scene) {
         auto* x = LiveEssence(scene, "X");
         auto* y = scene.Named(new Node(x), "Y");
         scene.Named(new Node(y), "Z");
         (void)scene.Take();
         // The whole subtree leaves with one removed and one destroyed record. The latter lists X,
         // Y and Z from the top down; the children send no records of their own.
         delete x;
         return scene.Take();
     },
     {"removed P.children X/Essence", "destroyed X: X/Essence Y/Node Z/Node"}},
    {"AddFeatureTwiceOnLiveEssence",
     [](LiveScene& scene) {
         Essence* e = LiveEssence(scene, "E");
         auto* f = scene.Named(new Feature, "F");
         (void)scene.Take();
         // The parentless feature is first adopted, which gives the created and added records, and
         // only then related. The receiver thus knows F before component+ names it. The second
         // call finds F already held and sends nothing.
         e->AddFeature(f);
         e->AddFeature(f);
         return scene.Take();
     },
     {"created Feature F", "added E.children F/Feature", "component+ E F"}},
    {"AddFeatureWithParentKeepsIt",
     [](LiveScene& scene) {
         Essence* e = LiveEssence(scene, "E");
         Essence* other = LiveEssence(scene, "O");
         auto* f = scene.Named(new Feature(other), "F");
         (void)scene.Take();
         // F was announced below O and keeps that parent, so the relation is the only thing to
         // report.
         e->AddFeature(f);
         Texts texts = scene.Take();
         texts.push_back(f->GetParent() == other ? "parent kept" : "parent changed");
         return texts;
     },
     {"component+ E F", "parent kept"}},
    {"RemoveFeatureNeverAdded",
     [](LiveScene& scene) {
         Essence* e = LiveEssence(scene, "E");
         auto* f = scene.Named(new Feature(e), "F");
         (void)scene.Take();
         // The component- record is sent even though F was never related to E. Being a child
         // doesn't make it one of the essence's features, and removal leaves the parent alone.
         e->RemoveFeature(f);
         Texts texts = scene.Take();
         texts.push_back(e->GetFeatures().empty() && f->GetParent() == e ? "unchanged" : "changed");
         return texts;
     },
     {"component- E F", "unchanged"}},
    {"EssenceDestroyedWithItsFeatures",
     [](LiveScene& scene) {
         Essence* e = LiveEssence(scene, "E");
         auto* t = scene.Named(new Transform, "T");
         auto* f = scene.Named(new Feature, "F");
         e->AddFeature(t);
         e->AddFeature(f);
         (void)scene.Take();
         // The relations are dissolved first, in the order in which the features were added, and
         // only then does E leave its parent. T and F became children of E through AddFeature, so
         // they are destroyed with it.
         delete e;
         return scene.Take();
     },
     {"component- E T", "component- E F", "removed P.children E/Essence",
      "destroyed E: E/Essence T/Transform F/Feature"}},
    {"SharedFeatureDestroyed",
     [](LiveScene& scene) { return DestroySharedFeature(scene, false); },
     {"component- E1 F", "component- E2 F", "removed E1.children F/Feature", "destroyed F: F/Feature"}},
    {"SharedFeatureDestroyedWithSignalsBlocked",
     [](LiveScene& scene) { return DestroySharedFeature(scene, true); },
     {"component- E1 F", "component- E2 F", "removed E1.children F/Feature", "destroyed F: F/Feature"}},
    {"BlockedNotificationsDropOnlyPropertyUpdates",
     [](LiveScene& scene) {
         auto* f = scene.Named(new Feature(scene.Top()), "F");
         (void)scene.Take();
         // Blocking holds back property updates by any of the three routes that follow: by name,
         // as a ready-made record, and through a property setter. Creation, child and component
         // records still pass, since the receiver's tree would otherwise go out of step.
         f->SetBlockNotifications(true);
         f->lyr_d().NotifyPropertyChange("name", Variant(1));
         auto update = std::make_shared<PropUpdatedModification>(f->GetUniqueKey());
         f->lyr_d().NotifyWatcher(update);
         // The value does change to false although its record is dropped. Setting true after
         // unblocking is therefore a real change and gives the last expected record.
         f->SetShareable(false);
         scene.Named(new Node(f), "C");
         scene.Top()->AddFeature(f);
         scene.Top()->RemoveFeature(f);
         f->SetBlockNotifications(false);
         f->SetShareable(true);
         return scene.Take();
     },
     {"created Node C", "added F.children C/Node", "component+ P F", "component- P F",
      "updated F.bShareable=true"}},
    {"TransformConstructedWithLiveParent",
     [](LiveScene& scene) {
         Essence* e = LiveEssence(scene, "E");
         (void)scene.Take();
         // T is named only after its constructor has joined the scene, yet the expected text
         // carries the name, so the text can't have been fixed during construction. The record
         // must also carry TransformData, not just plain node data.
         auto* t = new Transform(e);
         scene.Named(t, "T");
         return scene.Take();
     },
     {"created Transform T +TransformData", "added E.children T/Transform"}},
    {"RefusedMoveThenDestruction",
     [](LiveScene& scene) {
         Essence* x = LiveEssence(scene, "X");
         Essence* other = LiveEssence(scene, "O");
         (void)scene.Take();
         Texts texts;
         // An announced node below a watched parent may be neither detached nor moved. Both
         // attempts fail an assertion whose condition text is 0, and the parent stays as it was.
         texts.push_back("refused: " + AssertedCondition([&] { x->SetParent(nullptr); }));
         texts.push_back("refused: " + AssertedCondition([&] { x->SetParent(other); }));
         texts.push_back(x->GetParent() == scene.Top() ? "still below P" : "moved");
         // The refused moves must leave no trace: destruction sends the same records as for a node
         // that was never asked to move.
         delete x;
         for (const std::string& text : scene.Take())
             texts.push_back(text);
         return texts;
     },
     {"refused: 0", "refused: 0", "still below P", "removed P.children X/Essence", "destroyed X: X/Essence"}},
};

class RecordSequenceTest : public testing::TestWithParam<SequenceRow>
{};

TEST_P(RecordSequenceTest, ReachesTheMessengerInOrder)
{
    // Each row gets its own scene, so no record or node carries over from one row to the next.
    LiveScene scene;
    EXPECT_EQ(GetParam().act(scene), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Scene, RecordSequenceTest, testing::ValuesIn(kSequences),
                         [](const testing::TestParamInfo<SequenceRow>& info) { return info.param.name; });

// ---- Scene membership ------------------------------------------------------------------

TEST(NodeTest, JoiningAndLeavingTheTables)
{
    LiveScene scene;
    auto* e = scene.Named(new Essence(scene.Top()), "E");
    auto* t = scene.Named(new Transform(e), "T");
    e->AddFeature(t);
    SceneNodeTables& tables = scene.Tables();
    EXPECT_EQ(tables.LookupFrontEnd(e->GetUniqueKey()), e);
    EXPECT_EQ(tables.LookupFrontEnd(t->GetUniqueKey()), t);
    // The relation is stored under the feature's key and lists the keys of its essences.
    EXPECT_EQ(tables.GetFeatureEntities(t->GetUniqueKey()), std::vector<NodeKey>{e->GetUniqueKey()});
    EXPECT_EQ(t->lyr_d().m_pWatcher, &scene.Master());

    // Both keys are copied because deleting E also deletes its child T.
    const NodeKey eKey = e->GetUniqueKey();
    const NodeKey tKey = t->GetUniqueKey();
    delete e;
    EXPECT_EQ(tables.LookupFrontEnd(eKey), nullptr);
    EXPECT_EQ(tables.LookupFrontEnd(tKey), nullptr);
    EXPECT_TRUE(tables.GetFeatureEntities(tKey).empty());
}

TEST(NodeTest, DetachedNodeFromUnwatchedParentLeavesAndCanReturn)
{
    LiveScene scene;
    // Announced below a parent that has tables but no watcher (registered while the
    // tables had no arbiter): it may move, and leaves the scene when detached.
    SceneNodeTables quiet;
    // Declared after the tables, so it is destroyed while they still exist.
    Node parent;
    lyr_RegisterSubtree(&parent, quiet);
    (void)lyr_CollectCreationRecords(&parent);
    auto* child = scene.Named(new Node(&parent), "C");
    ASSERT_TRUE(child->lyr_d().m_announced);
    // Detaching undoes the whole membership: the announced mark, the tables and the recorded
    // parent key are all cleared. With these reset, attaching the node again sends a full created
    // record as for a new one.
    child->SetParent(nullptr);
    EXPECT_FALSE(child->lyr_d().m_announced);
    EXPECT_EQ(child->lyr_d().m_pSceneTables, nullptr);
    EXPECT_TRUE(child->lyr_d().m_parentKey.IsNull());

    (void)scene.Take();
    child->SetParent(scene.Top());
    EXPECT_EQ(scene.Take(), (Texts{"created Node C", "added P.children C/Node"}));
    delete child;
}

TEST(NodeTest, SetParentToTheSameParentDoesNothing)
{
    LiveScene scene;
    auto* n = scene.Named(new Node(scene.Top()), "N");
    (void)scene.Take();
    n->SetParent(scene.Top());
    // The same rule for null: a node without a parent that is given none has nothing to change.
    Node loose;
    loose.SetParent(nullptr);
    EXPECT_TRUE(scene.Take().empty());
    EXPECT_EQ(n->GetParentNode(), scene.Top());
}

TEST(NodeTest, SetUniqueKeyTouchesNoTableAndSendsNothing)
{
    LiveScene scene;
    auto* n = scene.Named(new Node(scene.Top()), "N");
    const NodeKey joined = n->GetUniqueKey();
    (void)scene.Take();
    // Only the node's own field changes. The tables still find it under the key it joined with and
    // know nothing of the new one, so a node should have its key set before it joins.
    n->SetUniqueKey(NodeKey(0x7fffffffffffull));
    EXPECT_EQ(n->GetUniqueKey(), NodeKey(0x7fffffffffffull));
    EXPECT_EQ(scene.Tables().LookupFrontEnd(joined), n);
    EXPECT_EQ(scene.Tables().LookupFrontEnd(NodeKey(0x7fffffffffffull)), nullptr);
    EXPECT_TRUE(scene.Take().empty());
    // The custom key is a separate value; setting it leaves the unique key as it is.
    n->SetCustomKey(NodeKey(5));
    EXPECT_EQ(n->GetCustomKey(), NodeKey(5));
    EXPECT_EQ(n->GetUniqueKey(), NodeKey(0x7fffffffffffull));
}

TEST(NodeTest, CopiesShareTheKeyAndNothingElse)
{
    LiveScene scene;
    auto* e = scene.Named(new Essence(scene.Top()), "E");
    auto* f = new Feature(e);
    e->AddFeature(f);
    // The copies take the key, and the essence copy has an equal object name, but they get no
    // watcher and no relations. The feature copy thus knows no essence even though the original is
    // held by one.
    const Essence essenceCopy(*e);
    const Feature featureCopy(*f);
    EXPECT_EQ(essenceCopy.GetUniqueKey(), e->GetUniqueKey());
    EXPECT_TRUE(essenceCopy.GetFeatures().empty());
    EXPECT_EQ(essenceCopy.GetObjectName(), e->GetObjectName());
    EXPECT_EQ(essenceCopy.lyr_d().m_pWatcher, nullptr);
    EXPECT_TRUE(featureCopy.GetEssences().empty());
    EXPECT_TRUE(featureCopy.IsShareable());

    Node assigned;
    // Assigning an Essence to a Node uses only its Node part, and the key comes along with it.
    assigned = *e;
    EXPECT_EQ(assigned.GetUniqueKey(), e->GetUniqueKey());
}

TEST(NodeTest, WithoutWatcherOrMessengerRecordsAreDropped)
{
    LiveScene scene;
    // The master still watches the nodes but has nowhere to pass records on to. Putting the
    // messenger back must not bring the earlier records out, which shows that they were dropped
    // and not queued.
    scene.Master().m_pMessenger = nullptr;
    auto* n = new Node(scene.Top());
    n->lyr_d().NotifyPropertyChange("x", Variant(1));
    scene.Master().m_pMessenger = &scene.Messenger();
    EXPECT_TRUE(scene.Take().empty());

    Node detached;
    detached.lyr_d().NotifyPropertyChange("x", Variant(1));
    EXPECT_TRUE(scene.Take().empty());
}

TEST(NodeTest, BadArgumentsFailTheirChecks)
{
    LiveScene scene;
    Node* n = new Node(scene.Top());
    Node stranger;
    // The private object is called directly, since these checks guard its internal functions.
    NodePrivate& d = n->lyr_d();
    const struct {
        const char* name;
        std::function<void()> call;
        // The text of the failing condition, compared word for word; renaming a variable in the
        // check means changing it here too.
        const char* condition;
    } rows[] = {
        {"null record", [&] { d.NotifyWatcher(nullptr); }, "modification"},
        {"null child added", [&] { d.AddChild(nullptr); }, "pChildNode"},
        {"stranger added", [&] { d.AddChild(&stranger); }, "pChildNode->GetParent() == &lyr_p()"},
        {"null child removed", [&] { d.RemoveChild(nullptr); }, "childNode"},
        {"stranger removed", [&] { d.RemoveChild(&stranger); }, "childNode->GetParent() == &lyr_p()"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(AssertedCondition(row.call), row.condition) << row.name;
    // The refused AddChild must stop before it writes the parent key into the foreign node.
    EXPECT_TRUE(stranger.lyr_d().m_parentKey.IsNull());
}

TEST(NodeTest, NullFeaturesThrowBeforeAnyChange)
{
    LiveScene scene;
    auto* e = scene.Named(new Essence(scene.Top()), "E");
    (void)scene.Take();
    // Unlike the assertions above, a null feature is reported by an exception, and it must come
    // before any record is sent or the list is touched.
    EXPECT_THROW(e->AddFeature(nullptr), NullPointerException);
    EXPECT_THROW(e->RemoveFeature(nullptr), NullPointerException);
    EXPECT_TRUE(scene.Take().empty());
    EXPECT_TRUE(e->GetFeatures().empty());
}

// ---- Essence data ----------------------------------------------------------------------

TEST(EssenceTest, CreatedRecordNamesTheOuterEssenceAndTheFeaturesInOrder)
{
    LiveScene scene;
    auto* outer = scene.Named(new Essence(scene.Top()), "Outer");
    auto* between = new Node(outer);
    auto* inner = new Essence(between);
    auto* t = new Transform(inner);
    auto* f = new Feature(inner);
    // Added in the reverse of the order of construction, so the expected list shows that the order
    // of AddFeature calls counts.
    inner->AddFeature(f);
    inner->AddFeature(t);

    // The collection starts at the given node, so the first record is that of the inner essence
    // itself.
    const auto records = lyr_CollectCreationRecords(inner);
    const auto created = lyr_RecordCast<NCreatedModification<EssenceData>>(records.at(0));
    ASSERT_TRUE(created);
    // Two different parents are recorded: the nearest essence above, found by passing over the
    // plain node, and the direct parent, which is that plain node.
    EXPECT_EQ(created->m_data.m_parentEssenceKey, outer->GetUniqueKey());
    EXPECT_EQ(created->GetParentKey(), between->GetUniqueKey());
    const std::vector<NodeKeyClass> expected{{f->GetUniqueKey(), &Feature::GetStaticMetaObject()},
                                             {t->GetUniqueKey(), &Transform::GetStaticMetaObject()}};
    EXPECT_EQ(created->m_data.m_features, expected);
    EXPECT_EQ(inner->GetParentEssence(), outer);
    EXPECT_EQ(outer->GetParentEssence(), scene.Top());
    EXPECT_EQ(scene.Top()->GetParentEssence(), nullptr);
}

TEST(FeatureTest, ShareableEmitsOnChangeOnly)
{
    Feature f;
    int emitted = 0;
    bool last = true;
    Object::Connect(&f, &Feature::ShareableModified, &f, [&](bool value) {
        ++emitted;
        last = value;
    });
    f.SetShareable(false);
    // The repeated value must not emit, which keeps the count at 1.
    f.SetShareable(false);
    EXPECT_EQ(emitted, 1);
    EXPECT_FALSE(last);
    EXPECT_FALSE(f.IsShareable());
}

TEST(FeatureTest, NonShareableFeatureIsRelatedToASecondEssenceAnyway)
{
    LiveScene scene;
    auto* e1 = new Essence(scene.Top());
    auto* e2 = new Essence(scene.Top());
    auto* f = new Feature(e1);
    f->SetShareable(false);
    e1->AddFeature(f);
    // The shareable flag is not enforced: the second essence is related like the first, and the
    // tables list both in the order of the calls.
    e2->AddFeature(f);
    const std::vector<NodeKey> expected{e1->GetUniqueKey(), e2->GetUniqueKey()};
    EXPECT_EQ(scene.Tables().GetFeatureEntities(f->GetUniqueKey()), expected);
    EXPECT_TRUE(Holds(e2, f));
}

// ---- Walks -----------------------------------------------------------------------------

TEST(NodeVisitorTest, PreOrderSkippingObjectsThatAreNoNodes)
{
    Node root;
    auto* a = new Node(&root);
    auto* a1 = new Node(a);
    auto* plain = new Object(a);
    auto* hidden = new Node;
    // The qualified call bypasses Node's own SetParent and hangs the node below a plain object.
    hidden->Object::SetParent(plain); // below a non-node: skipped
    auto* b = new Node(&root);

    std::vector<Node*> visited;
    std::vector<std::size_t> depths;
    NodeVisitor visitor;
    visitor.Traverse(&root, [&](Node* node) {
        visited.push_back(node);
        // The path runs from the root to the current node and includes both, so the root has depth
        // 1, a has 2, a1 has 3 and b is back at 2.
        depths.push_back(visitor.GetPath().size());
        EXPECT_EQ(visitor.GetPath().back(), node);
    });
    EXPECT_EQ(visited, (std::vector<Node*>{&root, a, a1, b}));
    EXPECT_EQ(depths, (std::vector<std::size_t>{1, 2, 3, 2}));

    visitor.Traverse(nullptr, [&](Node*) { ADD_FAILURE() << "called for a null root"; });
}

TEST(NodeVisitorTest, DeepChainDoesNotExhaustTheStack)
{
    Node root;
    Node* last = &root;
    // A walk that recursed once per level would need 100000 nested calls here. With the root,
    // 100001 nodes must be visited.
    for (int i = 0; i < 100000; ++i)
        last = new Node(last);
    std::size_t count = 0;
    NodeVisitor visitor;
    visitor.Traverse(&root, [&](Node*) { ++count; });
    EXPECT_EQ(count, 100001u);
    // Deleting the chain recursively would exhaust the stack in the Object destructor:
    // take it apart from the bottom.
    while (last != &root) {
        // The parent is read before the deletion, as the node can't be asked afterwards. The loop
        // ends at the root, which is a local and must not be deleted.
        Node* parent = last->GetParentNode();
        delete last;
        last = parent;
    }
}

} // namespace
