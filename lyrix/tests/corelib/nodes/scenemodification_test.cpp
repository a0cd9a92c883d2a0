/*
 * Checks the records that describe changes to a scene: property updates, nodes created, added,
 * removed or destroyed, and components added or removed. Each test builds records straight from
 * nodes on the stack and reads them back through their getters, so no scene or delivery is
 * involved. The last test takes shared pointers to records through the cast that receivers use,
 * and looks at which classes it lets pass.
 */
#include "corelib/kernel/lyr_metaobject.h"
#include "corelib/nodes/lyr_essence.h"
#include "corelib/nodes/lyr_scenemodification.h"
#include "corelib/nodes/lyr_transform.h"

#include <gtest/gtest.h>

using namespace LYR;

namespace {

TEST(SceneModificationTest, FreshPropertyUpdate)
{
    const PropUpdatedModification record(NodeKey(7));
    EXPECT_EQ(record.GetKind(), KindPropertyUpdated);
    EXPECT_EQ(record.GetSubjectKey(), NodeKey(7));
    // The flags are compared as one integer, so a further bit set beside this value would fail the
    // test too.
    EXPECT_EQ(static_cast<int>(record.GetDeliveryFlags()), DeliverToBackEnd);
    EXPECT_TRUE(record.GetPropertyName().IsEmpty());
    EXPECT_EQ(record.GetValue().GetType(), VariantType::None);
}

TEST(SceneModificationTest, PropertyNameStaticOrCopied)
{
    // Each step replaces the name of the previous one: static text is kept by pointer, a
    // String is copied, so the record's name survives the caller's String.
    Node node;
    // Both record classes go through the same steps, since each has its own pair of setters for
    // the name.
    PropUpdatedModification updated(NodeKey(1));
    PropNAddedModification added(NodeKey(1), &node);
    struct Step {
        const char* name;
        bool copied;
    };
    // The order covers the changes of storage: static to copied, copied to copied, and copied back
    // to static.
    const Step steps[] = {{"static", false}, {"copied", true}, {"copied again", true}, {"static again", false}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        if (step.copied) {
            String transient(step.name);
            updated.SetPropertyName(transient);
            added.SetPropertyName(transient);
            // Overwriting the caller's String shows that the record does not follow it: the name
            // must still read "copied", not "changed".
            transient = "changed";
        } else {
            updated.SetStaticPropertyName(step.name);
            added.SetStaticPropertyName(step.name);
        }
        EXPECT_STREQ(updated.GetPropertyName().c_str(), step.name);
        EXPECT_STREQ(added.GetPropertyName().c_str(), step.name);
    }
    PropNRemovedModification removed(NodeKey(1), &node);
    removed.SetPropertyName(String("children"));
    EXPECT_STREQ(removed.GetPropertyName().c_str(), "children");
}

TEST(SceneModificationTest, CreatedRecordParentKey)
{
    Node parent;
    Object notANode;
    const struct {
        const char* name;
        Object* parent;
        NodeKey expected;
    } rows[] = {
        {"no parent", nullptr, NodeKey()},
        {"parent node", &parent, parent.GetUniqueKey()},
        {"parent that is no node", &notANode, NodeKey()},
    };
    for (const auto& row : rows) {
        Essence node;
        // The qualified call takes any Object as parent, which the third row needs because its
        // parent is no node.
        node.Object::SetParent(row.parent);
        const NCreatedModificationBasic record(&node);
        EXPECT_EQ(record.GetParentKey(), row.expected) << row.name;
        EXPECT_EQ(record.GetNodeMetaObject(), &Essence::GetStaticMetaObject()) << row.name;
        EXPECT_TRUE(record.IsNodeEnabled()) << row.name;
        // The link is cleared before the node dies at the end of the pass, so neither parent
        // object is left with it as a child.
        node.Object::SetParent(nullptr);
    }
}

TEST(SceneModificationTest, ComponentRecordsDifferOnlyInKind)
{
    Essence essence;
    Transform transform;
    const ComponentAddedModify added(&essence, &transform);
    const ComponentRemovedModify removed(&essence, &transform);
    EXPECT_EQ(added.GetKind(), KindComponentAdded);
    EXPECT_EQ(removed.GetKind(), KindComponentRemoved);
    EXPECT_EQ(added.GetSubjectKey(), removed.GetSubjectKey());
    EXPECT_EQ(added.GetComponentKey(), removed.GetComponentKey());
    EXPECT_EQ(added.GetComponentKey(), transform.GetUniqueKey());
    EXPECT_EQ(added.GetComponentMetaObject(), removed.GetComponentMetaObject());
    EXPECT_EQ(added.GetComponentMetaObject(), &Transform::GetStaticMetaObject());
}

TEST(SceneModificationTest, DestroyedLeafAndRemovedNeverAnnouncedNode)
{
    Node leaf;
    // A node without children yields a list of one entry, the node itself, whose first member is
    // its key.
    const auto collected = lyr_CollectNodes(&leaf);
    const NDestroyedModification destroyed(&leaf, collected);
    ASSERT_EQ(destroyed.GetDestroyedNodes().size(), 1u);
    EXPECT_EQ(destroyed.GetDestroyedNodes()[0].first, leaf.GetUniqueKey());
    EXPECT_EQ(destroyed.GetKind(), KindNodeDestroyed);

    // The leaf was never announced, so the record has no meta object to give, yet it still carries
    // the node's key.
    const PropNRemovedModification removed(NodeKey(3), &leaf);
    EXPECT_EQ(removed.GetRemovedMetaObject(), nullptr);
    EXPECT_EQ(removed.GetRemovedNodeKey(), leaf.GetUniqueKey());
}

// Receivers read a concrete record only when it is of that class, whatever its kind says.
TEST(SceneModificationTest, RecordCastChecksTheClass)
{
    Transform transform;
    Essence essence;
    // This record and the next one describe the same transform, so only the class of the record
    // can make the casts below differ.
    const std::shared_ptr<SceneModification> plain = std::make_shared<NCreatedModificationBasic>(&transform);
    const std::shared_ptr<SceneModification> transformRecord = lyr_CollectCreationRecords(&transform).at(0);
    const std::shared_ptr<SceneModification> essenceRecord = lyr_CollectCreationRecords(&essence).at(0);

    EXPECT_TRUE(lyr_RecordCast<NCreatedModification<TransformData>>(transformRecord));
    EXPECT_FALSE(lyr_RecordCast<NCreatedModification<TransformData>>(plain));
    EXPECT_FALSE(lyr_RecordCast<NCreatedModification<TransformData>>(essenceRecord));
    EXPECT_FALSE(lyr_RecordCast<PropUpdatedModification>(plain));
    // A null record gives a null result, so receivers need no check of their own before the cast.
    EXPECT_FALSE(lyr_RecordCast<PropUpdatedModification>(nullptr));
    // The cast accepts derived records as well: the one collected for an essence passes as the
    // basic class.
    EXPECT_TRUE(lyr_RecordCast<NCreatedModificationBasic>(essenceRecord));
}

} // namespace
