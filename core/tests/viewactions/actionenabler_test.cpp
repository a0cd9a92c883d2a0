// Command states from the scene, the selection and the running tools; the order they are
// re-evaluated in; nothing for an embedded view; the two context menus; the cursor tables.

#include "../vieweditor/facade_fixture.h"

#include "viewactions/gr_actionbase.h"
#include "viewactions/gr_actionenabler.h"
#include "vieweditor/gr_selectmanager.h"
#include "services/gr_actionfactory.h"

#include "graphics/lyr_cuttingtool.h"
#include "rendering/lyr_renderstate.h"

#include <QMenu>

#include <map>
#include <string>
#include <vector>

using namespace facade_test;

namespace {

// Codes from 0x80000000 up do not fit a positive int, so the cast makes them negative: 0xF000000D
// becomes -268435443. Maps keyed by the result therefore put all 0xF... codes before 1.
int code(unsigned value)
{
    return static_cast<int>(value);
}

// Reports whatever type it was built with, so a test can make a command count as running without
// bringing in the real tool. It adds no behaviour of its own beyond what ActionBase does.
class RunningTool : public ActionBase
{
public:
    RunningTool(IEditorDocument* editor, int type) : ActionBase(type, L"running", editor), m_type(type) {}
    LYR::ActionType GetTypeAction() override { return static_cast<LYR::ActionType>(m_type); }

private:
    int m_type;
};

class ActionEnablerTest : public ::testing::Test
{
protected:
    // Registers one action per code with the scene's enabler. Both the state tests and the menu
    // tests rely on this set, so a code that is missing here can be neither looked up nor shown in
    // a menu.
    void SetUp() override
    {
        m_facade.fill();
        for (unsigned c : {1u, 0xF000000Du, 0xF000000Eu, 0xF000000Fu, 0xF0000010u, 0xF0000011u, 0xF0000012u,
                           0xF0000015u, 0xF0000017u, 0xF0000018u, 0xF0000019u, 0xF000001Au, 0xF000001Du,
                           0xF000001Fu, 0xF0000020u, 0xF0000021u, 0xF0000022u}) {
            // The text is the code in lower-case hex, such as "f0000017". The menu test identifies
            // entries by exactly this text.
            auto* action = new UIAction(QIcon(), QString::number(c, 16), static_cast<LYR::ActionType>(code(c)),
                                        m_facade.view());
            // A QAction is not checkable by default, and the tests read and preset the check mark.
            action->setCheckable(true);
            m_actions[code(c)] = action;
        }
        QList<QAction*> list;
        for (const auto& entry : m_actions)
            list.append(entry.second);
        m_facade.scene->addActionsToEnabler(list);
    }

    // at() throws for a code that SetUp did not register, where operator[] would insert a null
    // pointer and fail later.
    UIAction* action(unsigned c) { return m_actions.at(code(c)); }
    void selectObject(GrObject* object, unsigned long long key) { m_facade.select(object, key); }

    Facade m_facade;
    std::map<int, UIAction*> m_actions;
};

} // namespace

// The rows are steps of one session on the same scene, not independent cases: each starts from the
// tools, selection and render mode the row before it left. Moving or removing a row changes what
// the following ones see.
TEST_F(ActionEnablerTest, StatesFollowToolsSelectionAndRenderMode)
{
    ActionEnabler* enabler = m_facade.scene->actionEnabler();
    struct Row {
        const char* name;
        std::function<void()> arrange;
        // Only the codes listed in a row are compared; an empty list means the row says nothing
        // about that kind of state.
        std::vector<std::pair<unsigned, bool>> checked;
        std::vector<std::pair<unsigned, bool>> enabled;
    };
    // Declared outside the table because the row's lambda captures by reference and runs later, in
    // the loop below.
    RunningTool* orbit = nullptr;
    const Row rows[] = {
        {"idle", [] {}, {{1u, true}, {0xF0000015u, false}}, {{0xF000001Fu, false}, {0xF000001Du, false}}},
        {"orbit running",
         [&] {
             orbit = new RunningTool(m_facade.editor, code(0xF0000015u));
             m_facade.scene->SetCurrentAction(orbit);
         },
         {{1u, false}, {0xF0000015u, true}},
         {}},
        {"orbit stopped", [&] { m_facade.scene->RemoveTopAction(); }, {{1u, true}, {0xF0000015u, false}}, {}},
        {"a part selected", [&] { selectObject(m_facade.cylinder(), 0x7E000011ull); }, {}, {{0xF000001Fu, true}}},
        {"the root and a part selected", [&] { selectObject(m_facade.root(), 0x7E000010ull); }, {},
         {{0xF000001Fu, false}}},
        {"section tool running",
         [&] {
             // Drops the root and the cylinder that the two rows before selected, so the selection
             // plays no part in this row.
             m_facade.editor->selectManager()->unselectAll(false);
             // The cutting tool's own switch and the running action are set separately. While the
             // action runs, 0xF0000022 is expected to be checked but disabled; the next row
             // removes only the action, and the command is enabled again.
             m_facade.scene->getCuttingTool().Enable(true);
             m_facade.scene->SetCurrentAction(new RunningTool(m_facade.editor, code(0xF0000021u)));
         },
         {{0xF0000021u, true}, {0xF0000022u, true}},
         {{0xF0000022u, false}, {0xF0000021u, true}}},
        {"wireframe",
         [&] {
             m_facade.scene->RemoveTopAction();
             // This row and the next compare all four render mode commands, 0xF000000D to
             // 0xF0000010, so a check mark left behind by the previous mode would fail as surely
             // as a missing one.
             m_facade.scene->SetRenderMode(LYR::ModeWireframe);
         },
         {{0xF000000Du, true}, {0xF000000Eu, false}, {0xF000000Fu, false}, {0xF0000010u, false}},
         {{0xF0000022u, true}}},
        {"hidden lines removed", [&] { m_facade.scene->SetRenderMode(LYR::ModeHiddenLinesRemoved); },
         {{0xF000000Du, false}, {0xF000000Eu, true}, {0xF000000Fu, false}, {0xF0000010u, false}},
         // No build has given the scene a kernel model yet: no comment.
         {{0xF0000019u, true}, {0xF000001Au, true}, {0xF0000020u, false}}},
    };
    for (const Row& row : rows) {
        row.arrange();
        // Nothing is read until the states have been recomputed explicitly, so the rows do not
        // depend on which scene calls trigger an update by themselves.
        enabler->checkedUpdateAll();
        for (const auto& [c, value] : row.checked)
            EXPECT_EQ(action(c)->isChecked(), value) << row.name << " checked " << std::hex << c;
        for (const auto& [c, value] : row.enabled)
            EXPECT_EQ(action(c)->isEnabled(), value) << row.name << " enabled " << std::hex << c;
    }
}

TEST_F(ActionEnablerTest, CommandsAreReevaluatedInSignedOrderAndNotForAnEmbeddedView)
{
    std::vector<int> order;
    for (const auto& [c, a] : m_actions) {
        // QAction emits changed only when something really changes, so the presets are chosen to
        // be wrong: code 1 is checked when idle and starts unchecked, the others start checked.
        // This comes before the connect, so that the presets themselves are not recorded.
        a->setChecked(c != 1);
        // The init capture copies the code into the lambda; the loop's binding is gone by the time
        // the signal arrives. An action that changes twice in a row is recorded twice, which
        // is_sorted accepts.
        QObject::connect(a, &QAction::changed, [&order, c = c] { order.push_back(c); });
    }
    m_facade.scene->checkEnablers();
    ASSERT_FALSE(order.empty());
    // Compared as unsigned numbers, 1 would come first instead of last.
    EXPECT_EQ(order.back(), 1) << "0xF... codes are negative and come first";
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));

    // The same select command that the idle row above expects to be checked. In the embedded view
    // it is registered as well, but the evaluation must leave it unchecked.
    Facade embedded(true);
    embedded.fill();
    auto* select = new UIAction(QIcon(), QStringLiteral("select"), LYR::DefaultActionType, embedded.view());
    select->setCheckable(true);
    embedded.scene->addActionsToEnabler({select});
    embedded.scene->checkEnablers();
    EXPECT_FALSE(select->isChecked());
    // Deactivating takes the commands out of the enabler again, for an embedded view too.
    embedded.scene->afterDeactivated();
    EXPECT_TRUE(embedded.scene->actionEnabler()->actionsAll().isEmpty());
}

TEST_F(ActionEnablerTest, ContextMenusHoldTheCommandsThatExist)
{
    // Turns a menu into comparable strings: "-" for a separator, the action's text otherwise, with
    // " (grey)" added when it is disabled.
    auto texts = [](QMenu& menu) {
        std::vector<std::string> out;
        for (QAction* a : menu.actions())
            out.push_back(a->isSeparator() ? "-" : a->text().toStdString() + (a->isEnabled() ? "" : " (grey)"));
        return out;
    };
    using Texts = std::vector<std::string>;
    {
        // fillMenu takes the kind of menu as a number: 0 is the view's, 1 the tree's. 7 is neither
        // and must leave the menu untouched.
        MenuFactory factory(m_facade.scene->actionEnabler());
        QMenu view;
        factory.fillMenu(0, &view);
        // Nothing selected: delete is disabled, so the view's menu leaves it out.
        EXPECT_EQ(texts(view), (Texts{"f0000017", "-", "f0000018", "-", "f0000011", "-", "f0000012 (grey)"}));
        QMenu tree;
        factory.fillMenu(1, &tree);
        // Unlike the view's menu, the tree's keeps the disabled delete command, 0xF000001F, and
        // shows it grey.
        EXPECT_EQ(texts(tree), (Texts{"f0000017", "-", "f0000019", "f000001a", "-", "f000001f (grey)"}));
        QMenu other;
        factory.fillMenu(7, &other);
        EXPECT_TRUE(other.actions().isEmpty());
    }
    selectObject(m_facade.cylinder(), 0x7E000011ull);
    {
        // Delete was grey a moment ago and the test asks for no update, so selecting or building
        // the menu has to refresh the state for the command to appear as the last entry.
        MenuFactory factory(m_facade.scene->actionEnabler());
        QMenu view;
        factory.fillMenu(0, &view);
        EXPECT_EQ(texts(view).back(), "f000001f");
    }
    // Without the tree's show command the pair is left out; without any action nothing is added.
    m_facade.scene->afterDeactivated();
    // The codes are handed over with 0xF0000019 first, yet the menu starts with 0xF0000017: the
    // layout is the factory's and does not follow the order of registration. The separator after
    // that entry stays even though nothing follows it.
    m_facade.scene->addActionsToEnabler({action(0xF0000019u), action(0xF0000017u)});
    MenuFactory partial(m_facade.scene->actionEnabler());
    QMenu tree;
    partial.fillMenu(1, &tree);
    EXPECT_EQ(texts(tree), (Texts{"f0000017", "-"}));
    m_facade.scene->afterDeactivated();
    QMenu empty;
    MenuFactory(m_facade.scene->actionEnabler()).fillMenu(0, &empty);
    EXPECT_TRUE(empty.actions().isEmpty());
    // A missing enabler is accepted and treated like one without commands.
    MenuFactory(nullptr).fillMenu(0, &empty);
    EXPECT_TRUE(empty.actions().isEmpty());
}

TEST_F(ActionEnablerTest, CursorsComeFromTheTablesAndUnknownTypesGiveTheArrow)
{
    for (const int type : {23, 24, 25}) {
        const QCursor cursor = cursorForType(static_cast<LYR::CursorType>(type));
        EXPECT_EQ(cursor.shape(), Qt::BitmapCursor) << type;
        EXPECT_FALSE(cursor.pixmap().isNull()) << type;
        // The hot spot is the pixel that counts as the mouse position, so a different value would
        // shift picking away from the mark the user sees.
        EXPECT_EQ(cursor.hotSpot(), QPoint(16, 16)) << type;
    }
    for (const ViewerCursors viewer : {CursorCross, CursorCrossOnFace})
        EXPECT_FALSE(cursorForViewer(viewer).pixmap().isNull());
    EXPECT_EQ(cursorForType(LYR::ArrowCursor).shape(), Qt::ArrowCursor);
    // 99 here and 5 below have no cursor of their own, which must end in the plain arrow and not
    // in a read past a table.
    EXPECT_EQ(cursorForType(static_cast<LYR::CursorType>(99)).shape(), Qt::ArrowCursor);
    EXPECT_EQ(cursorForViewer(static_cast<ViewerCursors>(5)).shape(), Qt::ArrowCursor);

    // A tool hands its cursor to the view's viewport.
    QSignalSpy changed(m_facade.scene, &GrGraphicsScene::signalChangeCursor);
    m_facade.scene->SetMouseCursor(static_cast<LYR::CursorType>(24));
    // Stops the test on a missing signal, because at(0) below needs at least one recorded
    // emission.
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).value<QCursor>().shape(), Qt::BitmapCursor);
}

// Uses two scenes: one built directly with a command factory, and the one inside the facade, which
// supplies the editor that the delete command works on.
TEST(SceneCommandsTest, AFactorysCommandsGoToTheEnablerWhenTheWindowIsActivated)
{
    facade_test::Facade f; // the library's application and a current-editor candidate
    f.fill();
    // Owns the actions, since the factory returns bare pointers and gives them no parent. It is
    // declared before the scene so that the actions outlive it.
    std::vector<std::unique_ptr<UIAction>> made;
    auto factory = [&made](LYR::ActionType type) -> QAction* {
        made.push_back(std::make_unique<UIAction>(QIcon(), QStringLiteral("command"), type, nullptr));
        made.back()->setCheckable(true);
        // Starts checked so that a cleared check mark after activation proves the command was
        // evaluated.
        made.back()->setChecked(true);
        return made.back().get();
    };
    {
        GrGraphicsScene scene(factory, nullptr, true);
        // The constructor already asks the factory for its three commands; they reach the enabler
        // only with afterActivated().
        ASSERT_EQ(made.size(), 3u);
        scene.afterActivated();
        const QMap<int, UIAction*> actions = scene.actionEnabler()->actionsAll();
        // QMap returns its keys in ascending order, so this list has to be written in signed order
        // as well.
        EXPECT_EQ(actions.keys(), (QList<int>{code(0xF0000011u), code(0xF0000012u), code(0xF000001Fu)}));
        EXPECT_FALSE(scene.commandAction(code(0xF0000011u))->isChecked()) << "no tree panel is shown";

        // Delete selected acts on the editor current when it fires.
        IEditorDocument::setCurrentEditor(f.editor);
        // The selection is made in the facade's editor, while the command triggered next belongs
        // to the other scene. The child count of the facade's root shows which editor was used.
        f.select(f.cylinder(), 0x7E000021ull);
        scene.commandAction(code(0xF000001Fu))->trigger();
        EXPECT_EQ(f.root()->childCount(), 1);
        IEditorDocument::setCurrentEditor(nullptr);
        // With no current editor the command has nothing to act on; the trigger only has to return
        // normally.
        scene.commandAction(code(0xF000001Fu))->trigger();
        scene.afterDeactivated();
        EXPECT_TRUE(scene.actionEnabler()->actionsAll().isEmpty());
        // Called after the commands have been withdrawn and before the block's end destroys the
        // scene.
        scene.prepareDelete();
    }
    // A scene without a factory has no tree command: activating it adds nothing.
    f.scene->afterActivated();
    EXPECT_TRUE(f.scene->actionEnabler()->actionsAll().isEmpty());
}
