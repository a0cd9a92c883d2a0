/*
 * Checks the two producers that turn a kernel item into a mesh: the loader returns it from
 * CreateMesh, the builder leaves it in a slot shared with the geometry. A recording solid notes
 * the settings it is tessellated with, and the tests read them back afterwards. The slot is the
 * meeting point of builder and geometry: Put stores a mesh, Take moves it out, and Close refuses
 * later results.
 */
#include "render/geometry/lyr_meshbuilder.h"
#include "render/geometry/lyr_meshloader.h"

#include <zyn/attribute_kinds.h>
#include <zyn/box.h>
#include <zyn/mesh.h>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace LYR;

namespace {

// A solid stand-in that records how it was asked to tessellate and answers one grid.
class RecordingSolid : public MbItem
{
public:
    // With fails set, tessellation throws after it has already written to the mesh.
    explicit RecordingSolid(bool fails = false) : m_fails(fails) {}
    MbeSpaceType IsA() const override { return st_Solid; }
    MbItem* Duplicate(MbRegDuplicate* = nullptr) const override { return new RecordingSolid(m_fails); }
    void Transform(const MbMatrix3D&, MbRegTransform* = nullptr) override {}
    bool IsSame(const MbSpaceItem& other, double) const override { return &other == this; }
    double DistanceToPoint(const MbCartPoint3D&) const override { return 0.0; }
    void AddYourGabaritTo(MbCube&) const override {}
    // The kernel calls this on a const item, so the recorded fields are mutable. They describe the
    // latest call and are overwritten by the next.
    void CalculateMesh(const MbStepData& step, const MbFormNote& note, MbMesh& mesh) const override
    {
        m_stepType = step.GetStepType();
        m_sag = step.GetSag();
        m_flags = {note.Wire(), note.NoNormals(), note.Grid(), note.Seam(), note.Quad()};
        // The grid is added before the possible throw, so a failing solid leaves a half-filled
        // mesh behind. That makes the failure test meaningful: the loader has to discard the
        // partial result.
        MbGrid& grid = mesh.AddGrid();
        grid.AddPoint(MbCartPoint3D(0, 0, 0), MbVector3D(0, 0, 1));
        if (m_fails)
            throw std::runtime_error("damaged face");
    }

    bool m_fails;
    mutable int m_stepType = 0;
    mutable double m_sag = 0.0;
    mutable std::vector<bool> m_flags;
};

TEST(MeshLoaderTest, TessellatesBySagWithTheItemsAttributesAndName)
{
    SPtr<RecordingSolid> solid(new RecordingSolid);
    solid->SetColor(0x123456);
    MeshLoader loader(solid.get(), 0.25);
    SPtr<const MbItem> made(loader.CreateMesh());
    ASSERT_TRUE(made);
    ASSERT_EQ(made->IsA(), st_Mesh);
    const auto& mesh = static_cast<const MbMesh&>(*made);
    EXPECT_EQ(mesh.GridsCount(), 1u);
    EXPECT_EQ(solid->m_stepType, 1);
    EXPECT_DOUBLE_EQ(solid->m_sag, 0.25);
    // In the order recorded: no wire, normals wanted (NoNormals is false), grid and seam on, quads
    // off.
    EXPECT_EQ(solid->m_flags, (std::vector<bool>{false, false, true, true, false}));
    EXPECT_EQ(mesh.GetColor(), 0x123456u);
    EXPECT_EQ(mesh.GetItemName(), solid->GetItemName());
    // The mesh points back to the solid it was made from, besides taking over its colour and name.
    EXPECT_EQ(mesh.GetRefItem(), solid.get());
    EXPECT_EQ(loader.CreateGeometry(), nullptr);
}

TEST(MeshLoaderTest, MeshItemIsShownAsItIs)
{
    SPtr<MbMesh> mesh(new MbMesh(false));
    MeshLoader loader(mesh.get(), 0.1);
    // The same pointer comes back, without tessellation or copying; a loader without an item gives
    // null.
    EXPECT_EQ(loader.CreateMesh(), mesh.get());
    EXPECT_EQ(MeshLoader(nullptr, 0.1).CreateMesh(), nullptr);
}

TEST(MeshLoaderTest, FailedTessellationGivesAnEmptyMesh)
{
    SPtr<RecordingSolid> solid(new RecordingSolid(true));
    MeshLoader loader(solid.get(), 0.1);
    SPtr<const MbItem> made(loader.CreateMesh());
    ASSERT_TRUE(made);
    EXPECT_TRUE(static_cast<const MbMesh&>(*made).IsEmpty());
}

TEST(MeshLoaderTest, HoldsItsItemForItsWholeLife)
{
    SPtr<RecordingSolid> solid(new RecordingSolid);
    // The starting count is read instead of assumed, so the check measures just what the loader
    // adds.
    const std::size_t before = solid->GetUseCount();
    {
        MeshLoader loader(solid.get(), 0.1);
        // A mesh item is covered as well as a solid, because the loader treats the two differently
        // when it makes its mesh.
        SPtr<MbMesh> keeper(new MbMesh(false));
        MeshLoader meshLoader(keeper.get(), 0.1);
        EXPECT_EQ(solid->GetUseCount(), before + 1);
        EXPECT_EQ(keeper->GetUseCount(), 2u);
    }
    EXPECT_EQ(solid->GetUseCount(), before);
}

TEST(MeshLoaderTest, Equality)
{
    SPtr<RecordingSolid> solid(new RecordingSolid);
    SPtr<RecordingSolid> other(new RecordingSolid);
    auto slot = std::make_shared<PendingMeshSlot>();
    const MeshBuilder generator(slot, solid.get(), 1.0);
    (void)generator;
    struct Row {
        const char* name;
        double sagA;
        const MbItem* itemB;
        double sagB;
        bool equal;
    };
    // Sags are compared by relative difference with a limit between 1e-13 and 1e-11. Two zeros
    // must still be equal, where a plain division by the value would break down, and 1e-300 must
    // differ from zero, which an absolute tolerance would miss.
    const Row rows[] = {
        {"same item, same sag", 1.0, solid.get(), 1.0, true},
        {"relative 1e-13 apart", 1.0, solid.get(), 1.0 + 1e-13, true},
        {"relative 1e-11 apart", 1.0, solid.get(), 1.0 + 1e-11, false},
        {"both zero", 0.0, solid.get(), 0.0, true},
        {"zero against tiny", 0.0, solid.get(), 1e-300, false},
        {"other item", 1.0, other.get(), 1.0, false},
    };
    for (const Row& row : rows) {
        const MeshLoader a(solid.get(), row.sagA);
        const MeshLoader b(row.itemB, row.sagB);
        // Checked in both directions, since a relative comparison that scaled by one side could
        // give different answers.
        EXPECT_EQ(a.IsEqual(&b), row.equal) << row.name;
        EXPECT_EQ(b.IsEqual(&a), row.equal) << row.name;
    }
    const MeshLoader loader(solid.get(), 1.0);
    EXPECT_FALSE(loader.IsEqual(nullptr));
}

TEST(MeshBuilderTest, Equality)
{
    SPtr<RecordingSolid> solid(new RecordingSolid);
    SPtr<RecordingSolid> other(new RecordingSolid);
    auto slot = std::make_shared<PendingMeshSlot>();
    struct Row {
        const char* name;
        const MbItem* itemB;
        double sagB;
        bool equal;
    };
    // Here the tolerance is absolute, about 1e-5: a sag of 0.100009 equals 0.1 and 0.100011 does
    // not. The loader's relative limit would already separate the first pair.
    const Row rows[] = {
        {"same", solid.get(), 0.1, true},
        {"within 1e-5", solid.get(), 0.1 + 0.9e-5, true},
        {"beyond 1e-5", solid.get(), 0.1 + 1.1e-5, false},
        {"other item", other.get(), 0.1, false},
    };
    const MeshBuilder a(slot, solid.get(), 0.1);
    for (const Row& row : rows) {
        const MeshBuilder b(slot, row.itemB, row.sagB);
        EXPECT_EQ(a.IsEqual(&b), row.equal) << row.name;
    }
    EXPECT_FALSE(a.IsEqual(nullptr));
}

TEST(MeshBuilderTest, LeavesItsMeshInTheSlot)
{
    SPtr<RecordingSolid> solid(new RecordingSolid);
    auto slot = std::make_shared<PendingMeshSlot>();
    MeshBuilder builder(slot, solid.get(), 0.5);
    // The returned bytes are empty even on success; the result has to be fetched from the slot.
    EXPECT_TRUE(builder.GenerateData().empty());
    SPtr<const MbItem> pending = slot->Take();
    ASSERT_TRUE(pending);
    EXPECT_EQ(pending->IsA(), st_Mesh);
    EXPECT_DOUBLE_EQ(solid->m_sag, 0.5);
    EXPECT_EQ(pending->GetUseCount(), 1u) << "the slot's reference passed on, none leaked";
    // Take empties the slot, so one mesh cannot be converted twice.
    EXPECT_FALSE(slot->HasMesh());

    SPtr<MbMesh> mesh(new MbMesh(false));
    MeshBuilder meshBuilder(slot, mesh.get(), 0.5);
    (void)meshBuilder.GenerateData();
    EXPECT_EQ(slot->Take().get(), mesh.get()) << "a mesh item is passed on untessellated";
    // Without an item there is nothing to make, and the slot must stay as it was.
    EXPECT_TRUE(MeshBuilder(slot, nullptr, 0.5).GenerateData().empty());
    EXPECT_FALSE(slot->HasMesh());
}

TEST(MeshBuilderTest, LateJobAfterTheGeometryIsGoneWritesNothing)
{
    SPtr<RecordingSolid> solid(new RecordingSolid);
    auto slot = std::make_shared<PendingMeshSlot>();
    MeshBuilder builder(slot, solid.get(), 0.5);
    SPtr<MbMesh> mesh(new MbMesh(false));
    // Put adds a reference, raising the count to 2; Close has to bring it back to 1.
    ASSERT_TRUE(slot->Put(mesh.get()));
    slot->Close(); // the geometry's destructor
    EXPECT_EQ(mesh->GetUseCount(), 1u) << "closing drops the pending mesh";
    solid->m_sag = 0.0;
    (void)builder.GenerateData();
    EXPECT_FALSE(slot->HasMesh());
    // A closed slot stays closed: Put reports false and takes no reference, so the caller's count
    // is unchanged below.
    EXPECT_FALSE(slot->Put(mesh.get()));
    EXPECT_EQ(mesh->GetUseCount(), 1u);
}

} // namespace
