/*
 * Checks a transform node on the front end and its twin on the back end. The front-end tests read
 * what the creation record carries, what SetMatrix stores and sends, and how the matrix is reached
 * through reflection. The back-end tests hand records straight to an InternalTransform and read
 * its state. The creation record joins the two halves: the first test inspects its data, and a
 * later one feeds such a record to the twin.
 */
#include "fake_renderer.h"
#include "scene_test_support.h"

#include "corelib/nodes/lyr_internaltransform.h"
#include "corelib/nodes/lyr_transform.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace LYR;
using LYR::test::AssertedCondition;
using LYR::test::FakeRenderer;
using LYR::test::LiveScene;
using LYR::test::Updated;

namespace {

// Tolerance zero, because SetMatrix has a tolerance of its own: a comparison that allowed small
// differences could not show whether a shift of 5e-9 was stored or dropped.
bool SameExactly(const MbMatrix3D& a, const MbMatrix3D& b)
{
    return a.IsSame(b, 0.0);
}

bool SameVector(const MbVector3D& a, const MbVector3D& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

MbMatrix3D Moved(double dx)
{
    MbMatrix3D m;
    m.Move(dx, 0.0, 0.0);
    return m;
}

TEST(TransformTest, CreatedRecordCarriesIdentityUnitScaleAndNoTranslation)
{
    LiveScene scene;
    auto* t = new Transform(scene.Top());
    EXPECT_TRUE(SameExactly(t->GetMatrix(), MbMatrix3D()));
    const auto records = lyr_CollectCreationRecords(t);
    const auto created = lyr_RecordCast<NCreatedModification<TransformData>>(records.at(0));
    ASSERT_TRUE(created);
    EXPECT_TRUE(SameExactly(created->m_data.m_matrix, MbMatrix3D()));
    EXPECT_TRUE(SameVector(created->m_data.m_scale3D, MbVector3D(1, 1, 1)));
    EXPECT_TRUE(SameVector(created->m_data.m_translation, MbVector3D(0, 0, 0)));
    EXPECT_EQ(created->GetNodeMetaObject(), &Transform::GetStaticMetaObject());
}

TEST(TransformTest, SetMatrixWithinAccuracyKeepsTheStoredOneAndSendsNothing)
{
    LiveScene scene;
    auto* t = new Transform(scene.Top());
    int modified = 0;
    Object::Connect(t, &Transform::MatrixModified, t, [&] { ++modified; });
    (void)scene.Take();

    // 5e-9 counts as equal to the stored identity and is dropped; 1e-3 is beyond the accuracy and
    // replaces it.
    t->SetMatrix(Moved(5e-9));
    EXPECT_TRUE(SameExactly(t->GetMatrix(), MbMatrix3D()));
    t->SetMatrix(Moved(1e-3));
    EXPECT_TRUE(SameExactly(t->GetMatrix(), Moved(1e-3)));
    // Emptied before the two writes, the scene can hold only what they sent. Even the 1e-3 shift,
    // which did change the matrix, gives no record and no MatrixModified.
    EXPECT_TRUE(scene.Take().empty());
    EXPECT_EQ(modified, 0);
}

TEST(TransformTest, MatrixThroughReflection)
{
    const MetaObject& meta = Transform::GetStaticMetaObject();
    const MetaProperty property = meta.GetPropByIndex(meta.GetIndexProp("matrix"));
    ASSERT_TRUE(property.IsValid());
    EXPECT_STREQ(property.GetTypeName(), "MbMatrix3D");
    // The accessors the registration installs.
    const ShadeRead<Transform, MbMatrix3D> typedRead(&Transform::GetMatrix);
    const ShadeWrite<Transform, const MbMatrix3D&> typedWrite(&Transform::SetMatrix);

    Transform transform;
    Feature feature;
    const Variant moved(Moved(2.0));
    // Each row runs one access: result is what act must return, and changes tells whether the
    // matrix of transform must have left identity afterwards. Rows on the feature check the
    // transform as well, which must stay untouched.
    const struct {
        const char* name;
        Object* object;
        std::function<bool(Object*)> act;
        bool result;
        bool changes;
    } rows[] = {
        {"variant read", &transform,
         [&](Object* o) {
             const Variant v = property.Read(o);
             return v.GetType() == VariantType::Matrix3D && SameExactly(v.GetMatrix4(), MbMatrix3D());
         },
         true, false},
        {"variant read, wrong class", &feature,
         [&](Object* o) { return property.Read(o).GetType() == VariantType::None; }, true, false},
        {"typed read", &transform, [&](Object* o) { return SameExactly(typedRead.ReadValue(o), MbMatrix3D()); },
         true, false},
        {"typed write", &transform, [&](Object* o) { return typedWrite.WriteValue(o, Moved(2.0)); }, true, true},
        {"typed write, wrong class", &feature, [&](Object* o) { return typedWrite.WriteValue(o, Moved(2.0)); },
         false, false},
        {"variant write", &transform, [&](Object* o) { return property.Write(o, moved); }, true, true},
        {"variant write, not a matrix", &transform, [&](Object* o) { return property.Write(o, Variant(2)); }, false,
         false},
        {"variant write, wrong class", &feature, [&](Object* o) { return property.Write(o, moved); }, false, false},
    };
    for (const auto& row : rows) {
        // Back to identity first, so a write in one row can't show up as a change in the next.
        transform.SetMatrix(MbMatrix3D());
        EXPECT_EQ(row.act(row.object), row.result) << row.name;
        EXPECT_EQ(!SameExactly(transform.GetMatrix(), MbMatrix3D()), row.changes) << row.name;
    }
    // A typed read has no value to report a wrong class with, so it throws, where the variant read
    // gives None and the writes give false.
    try {
        (void)typedRead.ReadValue(&feature);
        ADD_FAILURE() << "no exception";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "Can not read a property in an object of the wrong class");
    }
}

// ---- Back end ----------------------------------------------------------------------

TEST(InternalTransformTest, InitialisesFromATransformsCreatedRecordOnly)
{
    Transform transform;
    transform.SetMatrix(Moved(3.0));
    InternalTransform twin;
    // Neither a basic record without TransformData nor null may alter the twin, although the
    // transform behind the first already holds a shift of 3. They come first, since after the real
    // record the identity check would prove nothing.
    twin.InitFromCreatedRecord(std::make_shared<NCreatedModificationBasic>(&transform));
    twin.InitFromCreatedRecord(nullptr);
    EXPECT_TRUE(SameExactly(twin.GetMatrix(), MbMatrix3D()));
    twin.InitFromCreatedRecord(lyr_CollectCreationRecords(&transform).at(0));
    EXPECT_TRUE(SameExactly(twin.GetMatrix(), Moved(3.0)));
    EXPECT_TRUE(SameVector(twin.GetScale3D(), MbVector3D(1, 1, 1)));
}

TEST(InternalTransformTest, EveryRecordMarksBitOneThenReachesTheBase)
{
    Node node;
    Node child;
    FakeRenderer renderer;
    InternalTransform twin;
    twin.SetRenderer(&renderer);
    const MbVector3D v(1.0, 2.0, 3.0);
    // One twin takes the rows in turn, so scale, translation and enabled are the state after that
    // row and the ones before it. After "scale3D" the scale stays v until the row with Variant(2),
    // which turns it into (0, 0, 0), as a value that is no vector reads as zero. "rotation"
    // changes none of the three but still has to mark.
    const struct {
        const char* name;
        std::shared_ptr<SceneModification> record;
        MbVector3D scale;
        MbVector3D translation;
        bool enabled;
    } rows[] = {
        {"created", std::make_shared<NCreatedModificationBasic>(&node), {1, 1, 1}, {0, 0, 0}, false},
        {"destroyed",
         std::make_shared<NDestroyedModification>(&node, std::vector<NodeKeyClass>{}),
         {1, 1, 1},
         {0, 0, 0},
         false},
        {"node added", std::make_shared<PropNAddedModification>(NodeKey(1), &child), {1, 1, 1}, {0, 0, 0}, false},
        {"node removed",
         std::make_shared<PropNRemovedModification>(NodeKey(1), &child),
         {1, 1, 1},
         {0, 0, 0},
         false},
        {"component added", std::make_shared<ComponentAddedModify>(&node, &child), {1, 1, 1}, {0, 0, 0}, false},
        {"component removed", std::make_shared<ComponentRemovedModify>(&node, &child), {1, 1, 1}, {0, 0, 0}, false},
        {"scale3D", Updated("scale3D", Variant(v)), v, {0, 0, 0}, false},
        {"translation", Updated("translation", Variant(v)), v, v, false},
        {"rotation", Updated("rotation", Variant(v)), v, v, false},
        {"enabled", Updated("enabled", Variant(true)), v, v, true},
        {"scale3D not a vector", Updated("scale3D", Variant(2)), {0, 0, 0}, v, true},
        {"translation not a vector", Updated("translation", Variant()), {0, 0, 0}, {0, 0, 0}, true},
    };
    for (const auto& row : rows) {
        renderer.m_marks.clear();
        twin.OnModification(row.record);
        const std::vector<std::pair<unsigned, InternalNode*>> expected{{1u, &twin}};
        EXPECT_EQ(renderer.m_marks, expected) << row.name;
        EXPECT_TRUE(SameVector(twin.GetScale3D(), row.scale)) << row.name;
        EXPECT_TRUE(SameVector(twin.GetTranslation(), row.translation)) << row.name;
        EXPECT_EQ(twin.IsEnabled(), row.enabled) << row.name;
    }
}

TEST(InternalTransformTest, WithoutRendererARecordFailsItsCheck)
{
    // No SetRenderer call here, so a mark has nowhere to go. Comparing the text of the failed
    // condition tells this check from others.
    InternalTransform twin;
    EXPECT_EQ(AssertedCondition([&] { twin.OnModification(Updated("scale3D", Variant(1))); }),
              "m_pRenderer != nullptr");
}

} // namespace
