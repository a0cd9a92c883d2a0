/*
 * Checks the graphic object that shows a comment item: its identity, the representation it builds
 * and refreshes, and the mesh it hands out. viewStructure has to run first, as it creates the
 * representation that UpdateRepr later refills from the item. The object borrows the item, so each
 * test that has one keeps it in an SPtr declared before the object.
 */
#include "viewdocument/gr_comment3dobject.h"
#include "viewdocument/mb_comment3d.h"

#include "corelib/nodes/lyr_scsegmentdata.h"
#include "render/geometry/lyr_commentrep.h"
#include "zyn/mesh.h"

#include <gtest/gtest.h>

namespace {

// The segment data and representation are the scene's once handed over; here nobody takes them.
void dropRepresentation(GrComment3DObject& object)
{
    // Without a view structure there is no segment data to free. The pointer is cleared after the
    // delete so the structure does not keep a dangling one.
    if (GrViewStructure* vs = object.currentViewStructure()) {
        delete vs->segmentData;
        vs->segmentData = nullptr;
    }
    delete object.commentRep();
}

TEST(GrComment3DObjectTest, IsACommentOfItsItem)
{
    SPtr<MbComment3D> item(new MbComment3D(MbCartPoint3D(0, 0, 0), MbCartPoint3D(1, 0, 0), L"note"));
    GrComment3DObject object(item.get(), 77);
    EXPECT_EQ(object.type(), GrComment3DType);
    EXPECT_EQ(object.name(), QStringLiteral("Comment"));
    EXPECT_EQ(object.id(), 77u);
    EXPECT_EQ(object.mathItem(), item.get());
    EXPECT_EQ(item->GetUseCount(), 1u) << "the object takes no reference";
}

TEST(GrComment3DObjectTest, RepresentationFollowsTheItem)
{
    SPtr<MbComment3D> item(new MbComment3D(MbCartPoint3D(1, 2, 3), MbCartPoint3D(4, 5, 6), L"first"));
    GrComment3DObject object(item.get(), 1);
    object.UpdateRepr(); // nothing to update yet

    ASSERT_NE(object.viewStructure(nullptr, 0.1), nullptr);
    EXPECT_FALSE(object.isDirty());
    LYR::CommentRep* rep = object.commentRep();
    ASSERT_NE(rep, nullptr);
    ASSERT_NE(object.currentViewStructure()->segmentData, nullptr);
    ASSERT_EQ(rep->GetCommentGeometry()->CountTextRows(), 1u);
    EXPECT_TRUE(rep->GetCommentGeometry()->GetTextRow(0) == L"first");
    EXPECT_TRUE(rep->GetCommentGeometry()->GetCommentPoint() == MbCartPoint3D(1, 2, 3));
    EXPECT_TRUE(rep->GetCommentGeometry()->GetTextPoint() == MbCartPoint3D(4, 5, 6));

    item->SetText(L"second");
    item->SetPoint2(MbCartPoint3D(7, 8, 9));
    object.UpdateRepr();
    // The pointer fetched before the change is used again on purpose: UpdateRepr refills the
    // existing representation instead of replacing it.
    ASSERT_EQ(rep->GetCommentGeometry()->CountTextRows(), 1u);
    EXPECT_TRUE(rep->GetCommentGeometry()->GetTextRow(0) == L"second");
    EXPECT_TRUE(rep->GetCommentGeometry()->GetTextPoint() == MbCartPoint3D(7, 8, 9));

    dropRepresentation(object);
}

TEST(GrComment3DObjectTest, WithoutAnItemNothingIsMade)
{
    // A null item must be tolerated by every call below, each giving null or doing nothing.
    GrComment3DObject object(nullptr, 1);
    EXPECT_EQ(object.viewStructure(nullptr, 0.1), nullptr);
    EXPECT_EQ(object.commentRep(), nullptr);
    EXPECT_EQ(object.createMesh(0.1), nullptr);
    object.UpdateRepr();
}

TEST(GrComment3DObjectTest, CreateMeshHandsOverOneReference)
{
    SPtr<MbComment3D> item(new MbComment3D(MbCartPoint3D(0, 0, 0), MbCartPoint3D(1, 1, 1), L"m"));
    GrComment3DObject object(item.get(), 1);
    MbMesh* mesh = object.createMesh(0.5);
    ASSERT_NE(mesh, nullptr);
    // The caller owns this single reference and has to release it.
    EXPECT_EQ(mesh->GetUseCount(), 1u);
    EXPECT_EQ(mesh->IsA(), st_Mesh);
    EXPECT_EQ(mesh->GetRefItem(), item.get());
    mesh->Release(); // frees it: leak checkers see a lost or extra reference
}

} // namespace
