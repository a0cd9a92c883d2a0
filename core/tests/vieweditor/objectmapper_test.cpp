// Conversions of a selection: objects and id texts once per object, unsigned ids, round trips
// through toRepresent, segments of the scene, and kernel objects found by path and name hash.

#include "vieweditor/gr_objectmapper.h"

#include "selection_fixture.h"

#include "occ/solid_impl.h"
#include "viewdocument/gr_model.h"
#include "zyn/assembly.h"
#include "zyn/model.h"
#include "zyn/refcount.h"
#include "zyn/solid.h"
#include "zyn/topology.h"
#include "zyn_testkit.h"

using namespace selection_test;
using Type = LYR::PickSelectionEvent::TypeObject;

namespace {

using ObjectMapperTest = SelectionFixture;

// Makes a key the way the picking does, through an event, so that it carries the kind, path and
// name hash which the plain SelectKey constructors do not take. With the default hash the key
// names a drawn primitive that has no kernel counterpart.
SelectKey primitiveKey(unsigned n, Type type, unsigned geometry, unsigned primitive, const MbPath& path = {},
                       unsigned long hash = LYR::PickSelectionEvent::kNoMathPrimitive)
{
    LYR::PickSelectionEvent pick(n ? Key(n) : LYR::NodeKey(), static_cast<int>(geometry), LYR::NodeKey(), primitive);
    pick.SetTypeObject(type);
    pick.SetMathPath(path);
    pick.SetMathPrimitive(hash);
    return SelectKey(pick);
}

TEST_F(ObjectMapperTest, TwoPrimitivesOfOneObjectGiveOneObjectAndOneId)
{
    // The primitive ids 3 and 4 keep the first two keys apart in the set, although both belong to
    // object 1. Key(99) has no object in the editor and must add nothing to any of the results.
    const std::set<SelectKey> keys{primitiveKey(1, Type::Face, 0, 3), primitiveKey(1, Type::Edge, 0, 4),
                                   SelectKey(Key(99))};
    const std::list<GrObject*> objects = ObjectMapper::toObjects(&m_editor, keys);
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_EQ(objects.front()->id(), 1u);
    EXPECT_EQ(ObjectMapper::toObjectIds(&m_editor, keys), QStringList{"1"});
    EXPECT_EQ(ObjectMapper::toSegments(&m_editor, keys).size(), 1u) << "no segment for the unknown key";
}

TEST_F(ObjectMapperTest, IdsAreUnsignedAndRoundTrip)
{
    // 3000000000 is above 2147483647, the largest 32-bit signed value; printed as a signed number
    // it would read -1294967296.
    m_editor.m_objects[3000000000u] = std::make_unique<TestObject>(3000000000u, Key(50));
    const std::set<SelectKey> keys{SelectKey(Key(50)), SelectKey(Key(2))};
    const QStringList ids = ObjectMapper::toObjectIds(&m_editor, keys);
    EXPECT_TRUE(ids.contains("3000000000"));
    EXPECT_TRUE(ids.contains("2"));
    for (const QString& id : ids) {
        const SelectKey key = ObjectMapper::toRepresent(&m_editor, id.toUInt());
        ASSERT_TRUE(key.isValid());
        // The round trip goes from key to id text, to number, and back to a key that must name the
        // same scene node.
        EXPECT_EQ(m_editor.findObjectById(id.toUInt())->repId(), key.essenceKey());
        // A key for a whole object has the geometry index -1, which reads as 0xFFFFFFFF because
        // the index is unsigned.
        EXPECT_EQ(key.geometryIndex(), 0xFFFFFFFFu);
    }
    // An unknown id and a missing editor both give an invalid key, so callers have to check
    // isValid().
    EXPECT_FALSE(ObjectMapper::toRepresent(&m_editor, 12345u).isValid());
    EXPECT_FALSE(ObjectMapper::toRepresent(nullptr, 1u).isValid());
}

// Works on kernel objects alone and so needs neither the scene nor the editor of the fixture.
TEST(MathObjectsList, KindsNamesAndMatrices)
{
    SPtr<MbSolid> solid(zyn::detail::MakeSolid(zyn::testkit::MakeBox()));
    RPArray<MbFace> faces;
    solid->GetFaces(faces);
    ASSERT_FALSE(faces.empty());
    MbMatrix3D moved;
    moved.Move(MbVector3D(1.0, 2.0, 3.0));
    MathObjectsList list;
    // Three ways to add: with a name, with a matrix, and with both. The last one passes a face as
    // a plain MbRefItem, and it still has to be filed under topology, so the kind comes from the
    // object and not from the static type.
    list.push_back(solid.get(), QString("box"));
    list.push_back(faces[0], moved);
    list.push_back(static_cast<MbRefItem*>(faces[1]), QString("second"), moved);
    EXPECT_EQ(list.count(), 3u);
    EXPECT_EQ(list.items().size(), 1u);
    EXPECT_EQ(list.topology().size(), 2u);
    EXPECT_TRUE(list.models().empty());
    // One index counts through the whole list, whatever the kind. Index 1 holds a face, so
    // toItem(1) is null while toTopology(1) finds it.
    EXPECT_EQ(list.toItem(0), solid.get());
    EXPECT_EQ(list.toItem(1), nullptr);
    EXPECT_EQ(list.toTopology(1), faces[0]);
    EXPECT_EQ(list.toTopology(3), nullptr) << "out of range";
    EXPECT_EQ(list.toItem(100), nullptr);
    EXPECT_EQ(list.name(solid.get()), "box");
    EXPECT_EQ(list.name(faces[1]), "second");
    // faces[2] was never added: the lookup gives an empty name, and below an identity matrix,
    // instead of failing.
    EXPECT_TRUE(list.name(faces[2]).isEmpty());
    EXPECT_TRUE(list.matrix(faces[0]) == moved);
    EXPECT_TRUE(list.matrix(faces[2]) == MbMatrix3D());

    MathObjectsList copy(list);
    // The copy is emptied by the move, yet the original must keep its entries, which the last
    // comparison needs.
    MathObjectsList moved2(std::move(copy));
    EXPECT_EQ(moved2.count(), 3u);
    EXPECT_EQ(moved2.refItems(), list.refItems());
}

TEST_F(ObjectMapperTest, MathObjectsByPathAndNameHash)
{
    GrDocument document;
    SPtr<MbModel> model(new MbModel());
    SPtr<MbSolid> solid(zyn::detail::MakeSolid(zyn::testkit::MakeBox()));
    model->AddItem(*solid, 17);
    model->AddItem(*new MbAssembly(), 18); // not a solid
    document.graphicsModel()->setModel(model.get());
    m_editor.m_document = &document;

    RPArray<MbFace> faces;
    solid->GetFaces(faces);
    RPArray<MbEdge> edges;
    solid->GetEdges(edges);
    ASSERT_GE(faces.size(), 2u);
    const MbPath path{17};
    // The primitive numbers 0 to 5 keep all six keys distinct in the set. They also fix the order
    // of the results, since keys of one object are sorted by primitive id: the face with id 1
    // comes before the edge with id 2.
    const std::set<SelectKey> keys{
        SelectKey(LYR::PickSelectionEvent(Key(1), -1, LYR::NodeKey(), 0)), // no path: skipped
        primitiveKey(1, Type::Face, 0, 1, path, faces[1]->GetName().Hash()),
        primitiveKey(1, Type::Edge, 0, 2, path, edges[0]->GetName().Hash()),
        primitiveKey(1, Type::Face, 0, 3, path, 0x0ABCDEFu),                      // no such name
        primitiveKey(1, Type::Face, 0, 4, path),                                  // no kernel primitive
        primitiveKey(2, Type::Face, 0, 5, MbPath{18}, faces[1]->GetName().Hash()), // not a solid
    };
    const MathObjectsList list = ObjectMapper::toMathObjects(&m_editor, keys);
    // Four of the six keys lead to no kernel object and are dropped without leaving an empty
    // entry, so the indices 0 and 1 are the two that were found.
    ASSERT_EQ(list.count(), 2u);
    EXPECT_EQ(list.toTopology(0), faces[1]);
    EXPECT_EQ(list.toTopology(1), edges[0]);

    // A path without a primitive hash stands for the item itself, so the result is the solid and
    // not one of its faces.
    LYR::PickSelectionEvent whole(Key(1), -1, LYR::NodeKey(), 0);
    whole.SetMathPath(path);
    const MathObjectsList items = ObjectMapper::toMathObjects(&m_editor, {SelectKey(whole)});
    ASSERT_EQ(items.count(), 1u);
    EXPECT_EQ(items.toItem(0), solid.get());
    // The model is declared after the document and so is destroyed before it; the document must
    // not keep the pointer until then.
    document.graphicsModel()->setModel(nullptr);
}

} // namespace
