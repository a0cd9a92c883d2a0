/*
 * Checks how a change of a declared property turns into an update record for the watcher of its
 * node. Two small classes with properties of matching signatures are placed in a live scene, their
 * setters emit the notify signals, and the records are read back as text. Further tests count the
 * signal connections while watchers come and go, and drive the connection object directly. Each
 * test empties the record list after its set-up, so that creation records don't mix with the
 * updates it compares.
 */
#include "scene_test_support.h"

#include "corelib/nodes/lyr_feature.h"
#include "corelib/nodes/lyr_hpropmodification.h"

#include <gtest/gtest.h>

using namespace LYR;
using LYR::test::LiveScene;

namespace {

using Texts = std::vector<std::string>;

// A feature with a node-valued property and a level whose notify signal has the same
// signature as Meter's below.
class Linked : public Feature
{
    LYR_OBJECT(Linked, Feature)
    LYR_PROPERTY("target", GetTarget, SetTarget, TargetModified)
    LYR_PROPERTY("level", GetLevel, SetLevel, LevelModified)

public:
    LYR_SIGNAL("void TargetModified()", TargetModified)
    LYR_SIGNAL("void LevelModified(int level)", LevelModified)

public:
    // The join sits in the constructor body, after base and members are built, so virtual calls
    // made from it already reach Linked.
    explicit Linked(Node* parent) : Feature(*new FeaturePrivate, parent) { lyr_d().JoinOnConstruction(); }

    Node* GetTarget() const { return m_target; }
    void SetTarget(Node* target)
    {
        // The value is stored before the signal goes out, so whoever reads the property on
        // notification gets the new one. There is no comparison with the old value: setting the
        // same target twice emits twice.
        m_target = target;
        TargetModified();
    }
    int GetLevel() const { return m_level; }
    void SetLevel(int level)
    {
        m_level = level;
        LevelModified(level);
    }
    void TargetModified() { lyr_Emit(&Linked::TargetModified); }
    void LevelModified(int level) { lyr_Emit(&Linked::LevelModified, level); }

private:
    Node* m_target = nullptr;
    int m_level = 0;
};

// Another class, unrelated to Linked, with a notify signal of the same signature.
class Meter : public Essence
{
    LYR_OBJECT(Meter, Essence)
    LYR_PROPERTY("count", GetCount, SetCount, CountModified)
    LYR_PROPERTY("level", GetLevel, SetLevel, LevelModified)

public:
    LYR_SIGNAL("void CountModified(int count)", CountModified)
    LYR_SIGNAL("void LevelModified(int level)", LevelModified)

public:
    explicit Meter(Node* parent) : Essence(*new EssencePrivate, parent) { lyr_d().JoinOnConstruction(); }

    int GetCount() const { return m_count; }
    void SetCount(int count)
    {
        m_count = count;
        CountModified(count);
    }
    int GetLevel() const { return m_level; }
    void SetLevel(int level)
    {
        m_level = level;
        LevelModified(level);
    }
    void CountModified(int count) { lyr_Emit(&Meter::CountModified, count); }
    void LevelModified(int level) { lyr_Emit(&Meter::LevelModified, level); }

private:
    int m_count = 0;
    int m_level = 0;
};

LYR_OBJECT_IMPL(Linked)
LYR_OBJECT_IMPL(Meter)

int ShareableConnections(const Feature& feature)
{
    // The explicit member pointer type fixes the signal's signature, and the wrapper is the form
    // in which GetConnections takes a signal.
    const Internal::StorageFunction<void (Feature::*)(bool)> signal(&Feature::ShareableModified);
    return feature.GetConnections(nullptr, signal);
}

TEST(PropertyTrackingTest, ShareableGivesOneRecordObjectNameNone)
{
    LiveScene scene;
    auto* f = scene.Named(new Feature(scene.Top()), "F");
    (void)scene.Take();
    f->SetShareable(false);
    // The value is already false here, so the setter emits nothing and the list still holds one
    // record. The renaming below adds none either.
    f->SetShareable(false);
    f->SetObjectName("renamed");
    EXPECT_EQ(scene.Take(), Texts{"updated F.bShareable=false"});
}

TEST(PropertyTrackingTest, NodeValuedPropertyTravelsAsKey)
{
    LiveScene scene;
    auto* l = scene.Named(new Linked(scene.Top()), "L");
    auto* other = scene.Named(new Node(scene.Top()), "O");
    (void)scene.Take();
    l->SetTarget(other);
    l->SetTarget(nullptr);
    // A null node stays an object pointer: only a node has a key.
    EXPECT_EQ(scene.Take(), (Texts{"updated L.target=key:O", "updated L.target=type10"}));
}

TEST(PropertyTrackingTest, EachConnectionReachesItsOwnNodeAndProperty)
{
    LiveScene scene;
    auto* l1 = scene.Named(new Linked(scene.Top()), "L1");
    auto* m = scene.Named(new Meter(scene.Top()), "M");
    auto* l2 = scene.Named(new Linked(scene.Top()), "L2");
    (void)scene.Take();
    // The levels are the second property of both classes, with the same signal signature, and the
    // Meter is created between the two Linked nodes. A connection mixed up by index, signature or
    // creation order would therefore put a wrong name or value in one of the four texts.
    m->SetLevel(1);
    l2->SetLevel(2);
    l1->SetLevel(3);
    m->SetCount(4);
    EXPECT_EQ(scene.Take(),
              (Texts{"updated M.level=1", "updated L2.level=2", "updated L1.level=3", "updated M.count=4"}));
}

TEST(PropertyTrackingTest, ConnectedOnlyWhileWatched)
{
    LiveScene scene;
    auto* f = new Feature(scene.Top());
    // This one connection comes from joining the watched scene; the detached feature at the end
    // has none.
    EXPECT_EQ(ShareableConnections(*f), 1);
    // A second watcher replaces the connections; it does not add to them.
    test::RecordingMaster other(&scene.Messenger());
    f->lyr_d().SetWatcher(&other);
    EXPECT_EQ(ShareableConnections(*f), 1);
    // The second master is a local declared after the scene and is destroyed before it, so the
    // feature must not be left pointing to it.
    f->lyr_d().SetWatcher(&scene.Master());
    scene.Tables().UnregisterFrontEnd(f);
    EXPECT_EQ(ShareableConnections(*f), 0);
    (void)scene.Take();
    // The feature is still a child of the scene's top essence, but with its registration gone the
    // change produces no record.
    f->SetShareable(false);
    EXPECT_TRUE(scene.Take().empty());

    Feature detached;
    EXPECT_EQ(ShareableConnections(detached), 0);
}

TEST(PropertyTrackingTest, StorageComparesByIndexAndCallsItsReceiver)
{
    // Equality depends on the stored index alone, so a clone is the same as its source although it
    // is another object.
    const PropModificationStorage one(1);
    EXPECT_TRUE(one.IsSame(PropModificationStorage(1)));
    EXPECT_FALSE(one.IsSame(PropModificationStorage(2)));
    EXPECT_TRUE(one.Clone()->IsSame(one));

    struct Tracker final : HPropModificationBase {
        void PropertyModified(int index) override { m_indices.push_back(index); }
        std::vector<int> m_indices;
    } a, b;
    // The index travels in the storage, not in the argument array, which may be null. Here a
    // receives 4 and b receives 7, while the 5 has no receiver and must be dropped without a
    // crash.
    PropModificationStorage(4).Call(&a, nullptr);
    PropModificationStorage(7).Call(&b, nullptr);
    PropModificationStorage(5).Call(nullptr, nullptr);
    EXPECT_EQ(a.m_indices, std::vector<int>{4});
    EXPECT_EQ(b.m_indices, std::vector<int>{7});
}

} // namespace
