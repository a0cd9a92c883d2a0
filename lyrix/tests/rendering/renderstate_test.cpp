// Render state: selection transitions, selected primitives, material registration by use
// counts (a material in both roles included), transparency needs, copies and the pass context.

#include "rendering/lyr_material.h"
#include "rendering/lyr_renderstate.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using LYR::Material;
using LYR::NodeKey;
using LYR::RenderingState;
using LYR::RenderState;

// A material that a foreign user keeps alive, so that its registrations can be read after the
// state lets go of it.
struct HeldMaterial {
    // Each use count read in these tests includes the holder's registration: a held material that
    // no state uses reads 1, and one that a single state uses reads 2.
    Material* m = new Material();
    NodeKey holder = NodeKey::GenerationKey();
    // The default of 1.0 gives the opaque material of the transparency rows, and 0.5 gives the
    // clear one.
    explicit HeldMaterial(double opacity = 1.0)
    {
        m->SetOpacity(opacity);
        m->AddObjectId(holder);
    }
    ~HeldMaterial()
    {
        // The holder's key goes first, then the material is deleted only if no other key is left.
        // Locals are destroyed in reverse order, so a RenderState declared after its held
        // materials has already released them here. If a state were still registered, the material
        // would be left to it.
        m->DetachObjectId(holder);
        if (m->IsMaterialUnused())
            delete m;
    }
    // A copy would share both m and holder, and the second destructor would then touch a material
    // that the first had deleted.
    HeldMaterial(const HeldMaterial&) = delete;
    HeldMaterial& operator=(const HeldMaterial&) = delete;
};

// The steps run on a fresh RenderState. The field proper is the state remembered from before the
// selection, so it can differ from state.
struct TransitionRow {
    std::string name;
    std::function<void(RenderState&)> steps;
    RenderingState state;
    RenderingState proper;
    bool selected;
};

TEST(RenderStateTest, SelectionTransitions)
{
    // The argument of SetSelected decides whether the rendering state moves to StateSelected. The
    // selected flag is set either way, which is why the first row expects true after passing
    // false.
    const std::vector<TransitionRow> rows = {
        {"select_false_marks_only", [](RenderState& s) { s.SetSelected(false); }, LYR::StateDefault,
         LYR::StateDefault, true},
        {"select_true", [](RenderState& s) { s.SetSelected(true); }, LYR::StateSelected, LYR::StateDefault, true},
        {"primitive_select_unselect",
         [](RenderState& s) {
             s.SetRenderingState(LYR::StatePrimitiveMaterials);
             // Selecting remembers StatePrimitiveMaterials before switching to StateSelected, and
             // Unselect gives it back.
             s.SetSelected(true);
             s.Unselect();
         },
         LYR::StatePrimitiveMaterials, LYR::StatePrimitiveMaterials, false},
        {"clear_specials_forgets_saved_4",
         [](RenderState& s) {
             s.SetRenderingState(LYR::StatePrimitiveMaterials);
             s.SetSelected(true);
             // Clearing during a selection must also reset the remembered state. Otherwise
             // Unselect would return to StatePrimitiveMaterials with no primitive materials left.
             s.ClearSpecialMaterials();
             s.Unselect();
         },
         LYR::StateDefault, LYR::StateDefault, false},
        {"select_twice_keeps_first_saved",
         [](RenderState& s) {
             s.SetRenderingState(LYR::StateSpecialMaterial);
             s.SetSelected(true);
             // The state is already StateSelected here. If the second call saved it again,
             // Unselect would restore StateSelected instead of StateSpecialMaterial.
             s.SetSelected(true);
             s.Unselect();
         },
         LYR::StateSpecialMaterial, LYR::StateSpecialMaterial, false},
        {"unselect_restores_only_from_5",
         [](RenderState& s) {
             s.SetSelected(true);
             // The state leaves StateSelected while the selection is still on. Unselect then drops
             // the flag but keeps StateSpecialMaterial, while the remembered state remains
             // StateDefault.
             s.SetRenderingState(LYR::StateSpecialMaterial);
             s.Unselect();
         },
         LYR::StateSpecialMaterial, LYR::StateDefault, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        RenderState s;
        row.steps(s);
        EXPECT_EQ(s.GetRenderingState(), row.state);
        EXPECT_EQ(s.GetProperRenderingState(), row.proper);
        EXPECT_EQ(s.IsSelected(), row.selected);
    }
}

TEST(RenderStateTest, SelectedPrimitivesPerBody)
{
    RenderState s;
    // The id comes first and the body second here, but IsSelectedPrimitive(body, id) takes them
    // the other way round. Adding 4 twice leaves a single entry, as the set compared below shows.
    s.AddSelectedPrimitiveId(4, 1);
    s.AddSelectedPrimitiveId(4, 1);
    s.AddSelectedPrimitivesId({5, 6}, 1);
    // The current body is still 0, which has no ids, so the queries without a body argument find
    // nothing although body 1 holds three.
    EXPECT_TRUE(s.IsNoSelectedPrimitive());
    EXPECT_EQ(s.GetSelectedPrimitives(), nullptr);
    s.SetCurrentBodyIndex(1);
    ASSERT_NE(s.GetSelectedPrimitives(), nullptr);
    EXPECT_EQ(*s.GetSelectedPrimitives(), (std::set<unsigned>{4, 5, 6}));
    EXPECT_TRUE(s.IsSelectedPrimitive(5u));
    EXPECT_FALSE(s.IsSelectedPrimitive(0, 5u));
    for (unsigned id : {4u, 5u, 6u, 9u})
        s.RemoveSelectedPrimitiveId(id, 1);
    // Neither id 9 above nor body 7 here was ever added, and removing them is harmless. Once the
    // last id of body 1 is gone, the getter answers null again, not an empty set.
    s.RemoveSelectedPrimitiveId(1, 7);
    EXPECT_EQ(s.GetSelectedPrimitives(), nullptr);
    EXPECT_TRUE(s.IsNoSelectedPrimitive());
}

TEST(RenderStateTest, SpecialMaterialsRegisterByUseCount)
{
    HeldMaterial a, b;
    RenderState s;
    s.AddSpecialMaterial(7, a.m, 0);
    s.AddSpecialMaterial(8, a.m, 0);
    // One from the holder and one from the state: two primitives on the same material still make a
    // single registration under the state's key.
    EXPECT_EQ(a.m->GetUseCount(), 2u);
    s.AddSpecialMaterial(7, b.m, 0);
    EXPECT_EQ(a.m->GetUseCount(), 2u); // still used by primitive 8
    // Primitive 8 was the last user of a, so the state's key is detached and only the holder's
    // registration remains.
    s.AddSpecialMaterial(8, b.m, 0);
    EXPECT_EQ(a.m->GetUseCount(), 1u);
    EXPECT_EQ(b.m->GetUseCount(), 2u);
    ASSERT_NE(s.GetSpecialMaterials(), nullptr);
    EXPECT_EQ(s.GetSpecialMaterials()->at(7), b.m);
    // The count must stay at the holder's 1. Detaching for a material that the state no longer
    // uses would disturb the accounting.
    s.ExcludeMaterial(a.m); // not counted: nothing
    EXPECT_EQ(a.m->GetUseCount(), 1u);
    s.ClearSpecialMaterials();
    EXPECT_EQ(b.m->GetUseCount(), 1u);
    EXPECT_TRUE(s.IsSpecialMaterialsEmpty());
}

TEST(RenderStateTest, UnusedMaterialsAreDeleted)
{
    // Under ASan and LeakSanitizer: each material is freed exactly once, by the state.
    RenderState s;
    s.SetSpecialMaterial(new Material());
    // The first material had no user but the state, so replacing it must delete it.
    s.SetSpecialMaterial(new Material());
    s.AddSpecialMaterial(1, new Material(), 0);
    // Primitive 1 of body 2 is a different slot from primitive 1 of body 0, so nothing is replaced
    // here. The next call does replace this material.
    s.AddSpecialMaterial(1, new Material(), 2);
    s.AddSpecialMaterial(1, new Material(), 2);
    s.Clear();
    EXPECT_EQ(s.GetSpecialMaterial(), nullptr);
    // The state stays usable after Clear, and these last two materials are left for its destructor
    // to free.
    s.SetSpecialMaterial(new Material());
    s.AddSpecialMaterial(3, new Material(), 0);
}

TEST(RenderStateTest, MaterialInBothRolesStaysUntilBothRelease)
{
    // There is no holder here, so the counts are the state's alone. Reading m is valid only while
    // at least one role keeps it.
    auto* m = new Material();
    {
        RenderState s;
        s.SetSpecialMaterial(m);
        s.AddSpecialMaterial(1, m, 0);
        // Both roles share the state's one key, so the count is 1 and not 2. Releasing one role
        // must therefore check the other before detaching.
        EXPECT_EQ(m->GetUseCount(), 1u);
        s.ClearSpecialMaterials();
        EXPECT_EQ(m->GetUseCount(), 1u); // still the special material
        s.ExcludeMaterial(m);            // the special role is not released this way
        EXPECT_EQ(m->GetUseCount(), 1u);
        s.AddSpecialMaterial(1, m, 0);
        // Now the roles are swapped: the special role goes first and the primitive entry has to
        // keep the material alive.
        s.SetSpecialMaterial(nullptr);
        EXPECT_EQ(m->GetUseCount(), 1u); // still a primitive's material
        s.SetSpecialMaterial(m);
    } // the destructor releases both roles and deletes it once
}

TEST(RenderStateTest, CopiesRegisterTheirOwnKey)
{
    HeldMaterial special, primitive;
    RenderState s;
    s.SetSpecialMaterial(special.m);
    s.AddSpecialMaterial(2, primitive.m, 1);
    s.AddSelectedPrimitiveId(3, 1);
    s.SetSelected(true);
    s.SetPolygonMode(0x0404, 0x1B01);
    s.SetScale(3.0);
    {
        RenderState copy(s);
        EXPECT_NE(copy.GetKey(), s.GetKey());
        // The holder, s and the copy make 3. The copy registers under its own key, so destroying
        // it cannot remove the registration of s.
        EXPECT_EQ(special.m->GetUseCount(), 3u);
        EXPECT_EQ(primitive.m->GetUseCount(), 3u);
        EXPECT_TRUE(copy.IsSelected());
        EXPECT_EQ(copy.GetRenderingState(), LYR::StateSelected);
        EXPECT_TRUE(copy.IsSelectedPrimitive(1, 3u));
        EXPECT_EQ(copy.GetPolyFaceMode(), 0x0404u);
        EXPECT_EQ(copy.GetPolygonMode(), 0x1B01u);
        EXPECT_EQ(copy.GetScale(), 1.0); // pass context is not copied

        RenderState target;
        const NodeKey key = target.GetKey();
        HeldMaterial other;
        target.SetSpecialMaterial(other.m);
        // Assignment releases what target had, so other falls back to its holder's 1, and
        // registers the new materials under target's unchanged key, which raises special from 3 to
        // 4.
        target = s;
        EXPECT_EQ(target.GetKey(), key);
        EXPECT_EQ(other.m->GetUseCount(), 1u);
        EXPECT_EQ(special.m->GetUseCount(), 4u);
        // Self-assignment must neither drop nor double the registration, so the count stays at 4.
        target = target;
        EXPECT_EQ(special.m->GetUseCount(), 4u);
    }
    // The copy and target are gone, which leaves the holder and s: 4 - 2 = 2.
    EXPECT_EQ(special.m->GetUseCount(), 2u);
    EXPECT_EQ(primitive.m->GetUseCount(), 2u);
}

TEST(RenderStateTest, TransparencyRequired)
{
    // Rows also fill in sources that their state must ignore. The default row has a clear special
    // material, a transparency of 0.2 and a clear primitive material, and still expects false.
    HeldMaterial opaque, clear(0.5);
    struct Row {
        std::string name;
        RenderingState state;
        Material* special;
        // A value of -1 stands for no transparency set, and a value of 1 is opaque, so only
        // something like 0.5 asks for transparency.
        float transparency;
        // This goes on body 2 while the current body stays 0, so the clear rows prove that the
        // query looks beyond the current body.
        Material* onBody2;
        bool expected;
    };
    const std::vector<Row> rows = {
        {"default", LYR::StateDefault, clear.m, 0.2f, clear.m, false},
        {"special_clear", LYR::StateSpecialMaterial, clear.m, -1.0f, nullptr, true},
        {"special_opaque", LYR::StateSpecialMaterial, opaque.m, -1.0f, nullptr, false},
        {"special_none", LYR::StateSpecialMaterial, nullptr, -1.0f, nullptr, false},
        {"transparency_low", LYR::StateSpecialTransparency, nullptr, 0.5f, nullptr, true},
        {"transparency_one", LYR::StateSpecialMaterialTransparency, nullptr, 1.0f, nullptr, false},
        {"primitives_clear_other_body", LYR::StatePrimitiveMaterials, nullptr, -1.0f, clear.m, true},
        {"primitives_opaque", LYR::StatePrimitiveMaterials, nullptr, -1.0f, opaque.m, false},
        {"selected_without_specials", LYR::StateSelected, clear.m, 0.2f, nullptr, false},
        {"selected_with_clear", LYR::StateSelected, nullptr, -1.0f, clear.m, true},
        {"body_selection", LYR::StateBodySelection, clear.m, 0.2f, clear.m, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        RenderState s;
        s.SetSpecialMaterial(row.special);
        s.SetSpecialMaterialTransparency(row.transparency);
        if (row.onBody2)
            s.AddSpecialMaterial(1, row.onBody2, 2);
        // The state is set last, so the row's value stands whatever the setters above did to it.
        s.SetRenderingState(row.state);
        EXPECT_EQ(s.IsTransparencyRequired(), row.expected);
    }
}

TEST(RenderStateTest, DefaultMeansNoSpecialMaterialNorTransparency)
{
    RenderState s;
    EXPECT_TRUE(s.IsRenderStateDefault());
    s.SetSpecialMaterialTransparency(0.5f);
    EXPECT_FALSE(s.IsRenderStateDefault());
    s.SetSpecialMaterialTransparency(-1.0f);
    // Selection does not count against the default. Only the special material and the transparency
    // do, and -1 has just withdrawn the latter.
    s.SetSelected(true);
    EXPECT_TRUE(s.IsRenderStateDefault());
}

} // namespace
