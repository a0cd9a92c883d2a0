// The selection manager through a scene bridge without a view: the signals and their order,
// render states of highlighting and selection, filters, toggling, reselection, equal keys of two
// kinds, settings saved and restored, keys of objects that are gone.

#include "vieweditor/gr_selectmanager.h"

#include "selection_fixture.h"

#include "rendering/lyr_renderstate.h"

#include <string>
#include <vector>

using namespace selection_test;
using Type = LYR::PickSelectionEvent::TypeObject;

namespace {

// Both signals write to one log, so a test can check the order between them as well as their
// number.
class SelectManagerTest : public SelectionFixture
{
protected:
    void SetUp() override
    {
        SelectionFixture::SetUp();
        m_manager.setEditorDocument(&m_editor);
        QObject::connect(&m_manager, &SelectManager::signalSelectionChanged,
                         [this](bool notEmpty) { m_log.push_back(notEmpty ? "changed(true)" : "changed(false)"); });
        QObject::connect(&m_manager, &SelectManager::signalRedraw,
                         [this](bool force) { m_log.push_back(force ? "redraw(true)" : "redraw(false)"); });
    }

    // n = 0 hovers empty space. Type::None stands for a whole object, the other kinds for a
    // primitive given by geometry and primitive index.
    void hover(unsigned n, Type type, int geometry = 0, unsigned primitive = 7)
    {
        m_manager.slotObjectHoverMove(Pick(n, type, geometry, primitive));
    }
    // The pick passed here names no object: the manager acts on the key of the last hover and
    // takes only the flags from the press. In these tests 0x10 is the left button and 0x2 the
    // control key.
    void press(unsigned flags) { m_manager.slotObjectPressed(Pick(0, Type::None, -1, 0, flags)); }
    // Empties the log as it returns it, so the next check sees just the signals sent since.
    std::vector<std::string> takeLog() { return std::exchange(m_log, {}); }
    LYR::RenderingState state(unsigned n) const { return renderObject(n)->GetRenderState()->GetRenderingState(); }

    SelectManager m_manager;
    std::vector<std::string> m_log;
};

using Log = std::vector<std::string>;

TEST_F(SelectManagerTest, PressOnEmptySpaceClearsAndOtherButtonsDoNothing)
{
    m_manager.select(SelectKey(Key(1)), false);
    // Leaves nothing under the cursor, which makes the left press below a press on empty space.
    // The log is emptied after it so that this preparation does not count.
    hover(0, Type::None);
    takeLog();
    press(0x40);
    // Control does not turn another button into a selecting one.
    press(0x20 | 0x2);
    EXPECT_TRUE(takeLog().empty());
    EXPECT_EQ(m_manager.selectionList().size(), 1u);
    press(0x10);
    EXPECT_EQ(takeLog(), (Log{"changed(false)", "redraw(false)"}));
    EXPECT_TRUE(m_manager.selectionList().empty());
    EXPECT_FALSE(m_content->IsSelected(Key(1)));
}

TEST_F(SelectManagerTest, HoverHighlightsPrimitivesOnceAndSegmentsEveryTime)
{
    hover(1, Type::Face, 0, 7);
    // A primitive is highlighted by a material for that primitive, whereas a whole object, further
    // down, gets one special material and another state.
    EXPECT_EQ(state(1), LYR::StatePrimitiveMaterials);
    ASSERT_NE(renderObject(1)->GetRenderState()->GetSpecialMaterials(), nullptr);
    EXPECT_EQ(takeLog(), (Log{"redraw(false)"}));
    hover(1, Type::Face, 0, 7);
    EXPECT_TRUE(takeLog().empty()) << "the same primitive again does not redraw";

    hover(2, Type::None);
    EXPECT_EQ(state(1), LYR::StateDefault) << "the old primitive highlight went";
    EXPECT_EQ(state(2), LYR::StateSpecialMaterial);
    hover(2, Type::None);
    // Three redraws for two hovers: a repeated hover of a whole object draws again, unlike the
    // repeated primitive above.
    EXPECT_EQ(takeLog(), (Log{"redraw(false)", "redraw(false)", "redraw(false)"}));
    EXPECT_TRUE(m_manager.isObjectUnderCursor());

    hover(0, Type::None);
    EXPECT_EQ(state(2), LYR::StateDefault);
    EXPECT_FALSE(m_manager.isObjectUnderCursor());
}

TEST_F(SelectManagerTest, ManyHoversDoNotPileUpMaterials)
{
    for (int i = 0; i < 200; ++i) {
        // Alternating between objects 1 and 2 moves the highlight away from object 3 each time,
        // and the next line puts it on a new primitive there, 0 to 199. If old entries stayed, the
        // map would end with 200 materials instead of one.
        hover(1 + i % 2, Type::None);
        hover(3, Type::Face, 0, static_cast<unsigned>(i));
    }
    const auto* materials = renderObject(3)->GetRenderState()->GetSpecialMaterials();
    ASSERT_NE(materials, nullptr);
    EXPECT_EQ(materials->size(), 1u);
}

TEST_F(SelectManagerTest, LeftPressSelectsTheHoveredPrimitiveAndControlToggles)
{
    hover(1, Type::Face, 0, 7);
    takeLog();
    press(0x10);
    // The highlight goes first (a redraw), then the selection changes.
    EXPECT_EQ(takeLog(), (Log{"redraw(false)", "changed(true)", "redraw(false)"}));
    EXPECT_TRUE(m_manager.isSelected(SelectKey(Key(1), 0, 7)));
    EXPECT_EQ(state(1), LYR::StateSelected);
    EXPECT_TRUE(renderObject(1)->GetRenderState()->IsSelectedPrimitive(0, 7));

    // With control the hovered key is taken out if it is selected and added if not. There is no
    // new hover in between, so the key under the cursor outlives a press.
    press(0x10 | 0x2);
    EXPECT_TRUE(m_manager.selectionList().empty());
    EXPECT_FALSE(renderObject(1)->GetRenderState()->IsSelected());
    press(0x10 | 0x2);
    EXPECT_EQ(m_manager.selectionList().size(), 1u);
    // No extra redraw in front this time: the hover highlight already went with the first press.
    EXPECT_EQ(takeLog(), (Log{"changed(false)", "redraw(false)", "changed(true)", "redraw(false)"}));
}

TEST_F(SelectManagerTest, ToggleFlagTogglesWithoutControl)
{
    m_manager.settings().setToggle(1);
    // Geometry -1 and primitive 0 make the key equal to SelectKey(Key(2)), which is what the check
    // at the end looks for.
    hover(2, Type::None, -1, 0);
    // Three plain presses switch the object on, off and on again, as control would without the
    // setting.
    press(0x10);
    press(0x10);
    EXPECT_TRUE(m_manager.selectionList().empty());
    press(0x10);
    EXPECT_TRUE(m_manager.isSelected(SelectKey(Key(2))));
    EXPECT_TRUE(m_content->IsSelected(Key(2)));
}

TEST_F(SelectManagerTest, PressWithoutModifiersReselects)
{
    hover(1, Type::None, -1, 0);
    press(0x10);
    hover(2, Type::None, -1, 0);
    press(0x10);
    takeLog();
    // Pressing the object that is already selected replaces the selection by itself. One
    // changed(true) arrives and no changed(false) before it, so listeners never see the empty
    // state in between.
    press(0x10);
    EXPECT_EQ(takeLog(), (Log{"changed(true)", "redraw(false)"})) << "emptied without signals first";
    EXPECT_EQ(m_manager.selectionList(), (std::set<SelectKey>{SelectKey(Key(2))}));
    EXPECT_FALSE(m_content->IsSelected(Key(1)));
    EXPECT_TRUE(m_content->IsSelected(Key(2)));
}

TEST_F(SelectManagerTest, FilterModes)
{
    struct Case {
        std::uint32_t mode;
        bool segmentKept;
        bool primitiveKept;
    };
    const SelectKey segment(Key(1));
    LYR::PickSelectionEvent face = *Pick(2, Type::Face);
    const SelectKey primitive(face);
    // Mode 0 keeps both kinds, mode 1 drops whole objects and mode 2 drops primitives. Both keys
    // are offered together each time, so a rejected key must not take the other one with it.
    for (const Case& c : {Case{0, true, true}, Case{1, false, true}, Case{2, true, false}}) {
        m_manager.unselectAll(false);
        m_manager.settings().filter().mode = c.mode;
        m_manager.select(std::set<SelectKey>{segment, primitive}, true);
        EXPECT_EQ(m_manager.isSelected(segment), c.segmentKept) << c.mode;
        EXPECT_EQ(m_manager.isSelected(primitive), c.primitiveKept) << c.mode;
    }
    // Mode 2 hovers whole objects.
    hover(3, Type::Face);
    EXPECT_TRUE(m_manager.keyUnderCursor().isSegment());
    EXPECT_EQ(state(3), LYR::StateSpecialMaterial);
    // A predicate has the last word.
    m_manager.settings().filter().mode = 0;
    // Called for keys that the mode lets through; returning false rejects the key. With mode 0 the
    // predicate alone keeps object 3 out.
    m_manager.settings().filter().predicate = [](IEditorDocument*, const SelectKey& key) {
        return key.essenceKey() != Key(3);
    };
    m_manager.unselectAll(false);
    m_manager.select(std::set<SelectKey>{SelectKey(Key(1)), SelectKey(Key(3))}, false);
    EXPECT_EQ(m_manager.selectionList(), (std::set<SelectKey>{SelectKey(Key(1))}));
}

TEST_F(SelectManagerTest, InvalidKeysStillNotify)
{
    m_manager.select(SelectKey(), true);
    // An edge without a geometry index does not identify a primitive, so its key is invalid just
    // like the empty one above. Neither is stored, but both calls still send their two signals.
    LYR::PickSelectionEvent bad = *Pick(1, Type::Edge, -1, 3);
    m_manager.select(SelectKey(bad), true);
    EXPECT_TRUE(m_manager.selectionList().empty());
    EXPECT_EQ(takeLog(), (Log{"changed(false)", "redraw(false)", "changed(false)", "redraw(false)"}));
}

TEST_F(SelectManagerTest, KeysDifferingOnlyInKindAreOneElement)
{
    LYR::PickSelectionEvent face = *Pick(1, Type::Face, 2, 9);
    const SelectKey primitive(face);
    // Has the same node and indices as the face key but is made as a whole-object key; the kind
    // takes no part in comparing.
    const SelectKey segment(Key(1), 2, 9);
    EXPECT_TRUE(primitive == segment);
    EXPECT_FALSE(primitive < segment || segment < primitive);
    // A std::set treats two keys as equal when neither is less than the other, so the second one
    // is not inserted.
    m_manager.select(std::set<SelectKey>{primitive, segment}, false);
    EXPECT_EQ(m_manager.selectionList().size(), 1u);
    // Order: essence key, then primitive id, then geometry index, unsigned.
    EXPECT_LT(SelectKey(Key(1), 5, 1), SelectKey(Key(1), 0, 2));
    // 0xFFFFFFFF is the index -1 of a whole object. Compared as unsigned it sorts last; as a
    // signed value it would sort first.
    EXPECT_LT(SelectKey(Key(1), 1, 2), SelectKey(Key(1), 0xFFFFFFFFu, 2));
    EXPECT_LT(SelectKey(Key(1), 9, 9), SelectKey(Key(2), 0, 0));
}

TEST_F(SelectManagerTest, SettingsAreSavedAndRestored)
{
    m_manager.restoreSettings(); // nothing saved: no change
    EXPECT_EQ(m_manager.settings().filter().mode, 0u);
    // The address is kept to show that restoring changes the values within the existing object, so
    // references to the settings stay valid.
    SelectSettings* current = &m_manager.settings();
    m_manager.saveSettings();
    m_manager.settings().filter().mode = 2;
    m_manager.settings().setToggle(1);
    // Brings back mode 0 and toggle 0 and takes the saved entry off the stack. The second restore
    // below then finds nothing and leaves mode 1 in place.
    m_manager.restoreSettings();
    EXPECT_EQ(&m_manager.settings(), current) << "the current object stays";
    EXPECT_EQ(m_manager.settings().filter().mode, 0u);
    EXPECT_EQ(m_manager.settings().toggle(), 0u);
    m_manager.settings().filter().mode = 1;
    m_manager.restoreSettings();
    EXPECT_EQ(m_manager.settings().filter().mode, 1u) << "the stack is empty again";
}

TEST_F(SelectManagerTest, KeysOfRemovedObjectsStaySelectedAndAreSkipped)
{
    LYR::PickSelectionEvent face = *Pick(1, Type::Face);
    m_manager.select(std::set<SelectKey>{SelectKey(face), SelectKey(Key(2))}, false);
    // Object 1 loses both its render object and its editor object, object 2 only the latter, so
    // the calls below meet both kinds of missing object.
    m_content->GetContainer()->RemoveViewObject(Key(1));
    m_editor.m_objects.erase(1);
    m_editor.m_objects.erase(2);
    m_manager.select(SelectKey(Key(2)), false);
    EXPECT_EQ(m_manager.selectionList().size(), 2u);
    // GrNoneType asks whether anything is selected and is true by the keys alone. A specific type
    // needs the object behind a key, and neither can be found any more.
    EXPECT_TRUE(m_manager.hasSelectedObjects(GrNoneType));
    EXPECT_FALSE(m_manager.hasSelectedObjects(GrSolidType));
    // Hovering, unhighlighting and clearing all have to pass over keys with no render object
    // instead of dereferencing null.
    hover(1, Type::Face);
    m_manager.unhighlight(true);
    m_manager.unselectAll(true);
    EXPECT_TRUE(m_manager.selectionList().empty());
}

TEST_F(SelectManagerTest, HasSelectedObjectsByType)
{
    // Object 3 is a solid by the default of TestObject, so the question for assemblies must be
    // answered with false although something is selected.
    m_manager.select(SelectKey(Key(3)), false);
    EXPECT_TRUE(m_manager.hasSelectedObjects(GrSolidType));
    EXPECT_FALSE(m_manager.hasSelectedObjects(GrAssemblyType));
}

} // namespace
