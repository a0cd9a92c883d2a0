/*
 * Keeps the checked and enabled states of the commands in step with the scene, and builds context
 * menus from the same action objects. Actions are registered by code; checkedUpdateAll runs
 * checkedAction over them, and each case reads its state afresh from the scene, the selection or
 * the running tools. MenuFactory triggers that update in its constructor and only then picks
 * actions by code, so a command that was not registered is simply absent from the menu. The cursor
 * tables are separate from this and have to be filled by initCursorTables before the lookups find
 * any image.
 */
#include "viewactions/gr_actionenabler.h"

#include "PluginsCore/gr_pluginmanager.h"
#include "PluginsCore/if_plugin.h"
#include "services/gr_actionfactory.h"
#include "vieweditor/gr_ieditordocument.h"
#include "vieweditor/gr_selectmanager.h"
#include "viewscene/gr_scene.h"

#include "graphics/lyr_cuttingtool.h"
#include "graphics/lyr_viewport.h"
#include "interaction/lyr_actioninterface.h"
#include "rendering/lyr_renderstate.h"
#include "rendering/lyr_scenecontent.h"

#include <QMenu>
#include <QPixmap>

#include <map>
#include <mutex>
#include <vector>

namespace {

// The action map is keyed by signed int, so the codes are converted once here: 0xF0000004 becomes
// -268435452. A lookup with the same bits then finds the same entry.
constexpr int code(unsigned value)
{
    return static_cast<int>(value);
}

constexpr int kSelect = 1;
constexpr int kPerspective = code(0xF0000004u);
constexpr int kWireframe = code(0xF000000Du);
constexpr int kHiddenRemoved = code(0xF000000Eu);
constexpr int kShaded = code(0xF000000Fu);
constexpr int kShadedWithEdges = code(0xF0000010u);
constexpr int kShowTree = code(0xF0000011u);
constexpr int kGoToTree = code(0xF0000012u);
constexpr int kPan = code(0xF0000013u);
constexpr int kRotate = code(0xF0000014u);
constexpr int kOrbit = code(0xF0000015u);
constexpr int kZoom = code(0xF0000016u);
constexpr int kZoomSelection = code(0xF0000017u);
constexpr int kHideSelected = code(0xF0000018u);
constexpr int kTreeHide = code(0xF0000019u);
constexpr int kTreeShow = code(0xF000001Au);
constexpr int kScreenshot = code(0xF000001Cu);
constexpr int kAnimation = code(0xF000001Du);
constexpr int kMix = code(0xF000001Eu);
constexpr int kDeleteSelected = code(0xF000001Fu);
constexpr int kComment = code(0xF0000020u);
constexpr int kSectionSettings = code(0xF0000021u);
constexpr int kSectionMode = code(0xF0000022u);
constexpr int kLinearDimension = code(0xF0000023u);

// Two maps, because both enumerations are reduced to int and equal numbers from them must not
// overwrite each other.
struct CursorTables {
    std::map<int, QCursor> byType;
    std::map<int, QCursor> byViewer;
};

// Created on first call. A lookup made before initCursorTables meets empty tables and gets the
// arrow.
CursorTables& cursorTables()
{
    static CursorTables tables;
    return tables;
}

std::once_flag& cursorTablesOnce()
{
    static std::once_flag once;
    return once;
}

QCursor cursorFromImage(const QString& path)
{
    // The hot spot in the centre.
    return QCursor(QPixmap(path), -1, -1);
}

QCursor lookUp(const std::map<int, QCursor>& table, int key)
{
    // find leaves the table unchanged for an unknown key, where operator[] would need a mutable
    // map and add an entry.
    const auto it = table.find(key);
    return it == table.end() ? QCursor(Qt::ArrowCursor) : it->second;
}

} // namespace

// QPixmap needs a running QGuiApplication, so the first call has to come after the application
// object exists.
void initCursorTables()
{
    std::call_once(cursorTablesOnce(), [] {
        CursorTables& tables = cursorTables();
        tables.byType[24] = cursorFromImage(QStringLiteral(":/cursors/currotatescene.png"));
        tables.byType[23] = cursorFromImage(QStringLiteral(":/cursors/curmoveview.png"));
        tables.byType[25] = cursorFromImage(QStringLiteral(":/cursors/curzoomview.png"));
        tables.byViewer[CursorCross] = cursorFromImage(QStringLiteral(":/cursors/curcross.png"));
        tables.byViewer[CursorCrossOnFace] = cursorFromImage(QStringLiteral(":/cursors/curcrossonface.png"));
    });
}

QCursor cursorForType(LYR::CursorType type)
{
    return lookUp(cursorTables().byType, static_cast<int>(type));
}

QCursor cursorForViewer(ViewerCursors cursor)
{
    return lookUp(cursorTables().byViewer, static_cast<int>(cursor));
}

// ---- ActionEnabler -----------------------------------------------------------------------

ActionEnabler::ActionEnabler(GrGraphicsScene* scene) : QObject(scene), m_scene(scene) {}

ActionEnabler::~ActionEnabler() = default;

// The pointer is not owned; it is read again at each update, so it must stay valid until it is
// replaced or set to null.
void ActionEnabler::setEditor(IEditorDocument* editor)
{
    m_editor = editor;
}

// The map does not own the actions: replacing an entry or clearing the map forgets the pointer
// without deleting the action.
void ActionEnabler::addAction(UIAction* action)
{
    if (action)
        m_actions.insert(static_cast<int>(action->type()), action);
}

void ActionEnabler::clearActions()
{
    m_actions.clear();
}

// The map is a copy, but its pointers lead to the same actions, so a state set later shows through
// it.
QMap<int, UIAction*> ActionEnabler::actionsAll() const
{
    return m_actions;
}

// A tool that the view does not have and one that has stopped both count as not running.
bool ActionEnabler::isRunning(int code) const
{
    LYR::ActionInterface* action = m_scene ? m_scene->GetActionById(code) : nullptr;
    return action && !action->IsStoped();
}

void ActionEnabler::checkRenderModes()
{
    const int mode = m_scene ? static_cast<int>(m_scene->GetRenderMode()) : -1;
    const std::pair<int, int> modes[] = {{kWireframe, LYR::ModeWireframe},
                                         {kHiddenRemoved, LYR::ModeHiddenLinesRemoved},
                                         {kShaded, LYR::ModeShaded},
                                         {kShadedWithEdges, LYR::ModeShadedWithEdges}};
    // Compares each registered action with the one current mode, so checking the new mode also
    // unchecks the old one.
    for (const auto& [command, value] : modes)
        if (UIAction* action = m_actions.value(command))
            action->setChecked(mode == value);
}

// Commands without a case, such as zoom to selection, keep whatever state they had. The cases
// touch only what they name: some set just the check mark, some just the enabled flag.
void ActionEnabler::checkedAction(int command)
{
    UIAction* action = m_actions.value(command);
    if (!action || !m_scene)
        return;
    SelectManager* selection = m_editor ? m_editor->selectManager() : nullptr;
    switch (command) {
    case kSelect:
        // Selecting has no tool of its own here: it shows as checked while no tool is active.
        action->setChecked(!m_scene->HasActiveAction());
        break;
    case kPerspective: {
        LYR::Viewport* viewport = m_scene->GetViewPort();
        action->setChecked(viewport && !viewport->IsOrthographicProjection());
        break;
    }
    case kWireframe:
    case kHiddenRemoved:
    case kShaded:
    case kShadedWithEdges:
        // Any of the four commands refreshes all four, so a caller needs to pass only one of the
        // codes.
        checkRenderModes();
        break;
    case kGoToTree:
        // Going to the tree needs exactly one selected object and a visible tree; with 0 or 2
        // selected it is disabled.
        if (LYR::SceneContent* content = m_scene->GetSceneContent())
            action->setEnabled(content->GetSelectionSize() == 1 && m_scene->isModelTreeVisible());
        break;
    case kPan:
    case kRotate:
    case kOrbit:
    case kZoom:
    case kMix:
    case kScreenshot:
        action->setChecked(isRunning(command));
        break;
    case kTreeHide:
    case kTreeShow:
        action->setEnabled(m_scene->isEnablerTreeAction(command, action));
        break;
    case kAnimation: {
        // Without an animation the command is both disabled and unchecked, whatever the tool
        // reports.
        const bool exists = m_scene->existAnimation();
        action->setEnabled(exists);
        action->setChecked(exists && isRunning(command));
        break;
    }
    case kDeleteSelected:
        // Needs a selection that holds no model: one comment alone enables it, a comment together
        // with a model does not.
        action->setEnabled(selection && selection->hasSelectedObjects(GrNoneType) &&
                           !selection->hasSelectedObjects(GrModelType));
        break;
    case kComment:
        action->setEnabled(m_scene->getMathModel() != nullptr);
        action->setChecked(isRunning(command));
        break;
    case kSectionSettings:
    case kLinearDimension:
        action->setEnabled(true);
        action->setChecked(isRunning(command));
        break;
    case kSectionMode:
        // The check mark follows the cutting tool itself and not a running tool. The command is
        // locked while the section settings tool runs.
        action->setChecked(m_scene->getCuttingTool().IsEnabled());
        action->setEnabled(!isRunning(kSectionSettings));
        break;
    default:
        break;
    }
}

void ActionEnabler::checkedUpdateAll()
{
    if (!m_editor || m_editor->embeded())
        return;
    // QMap orders by signed code: the command codes (negative) come before the select command.
    const QList<int> codes = m_actions.keys();
    // Iterates over a copy of the codes, so the loop does not depend on the map staying unchanged
    // during the checks.
    for (int command : codes)
        checkedAction(command);
    if (PluginManager* manager = PluginManager::current()) {
        for (IfPlugin* plugin : manager->plugins())
            if (plugin)
                plugin->checkedUpdate();
    }
}

// ---- MenuFactory -------------------------------------------------------------------------

MenuFactory::MenuFactory(ActionEnabler* enabler) : m_enabler(enabler)
{
    // The update happens here and not in fillMenu: a factory that is kept for later fills its
    // menus from the states at its construction.
    if (m_enabler)
        m_enabler->checkedUpdateAll();
}

MenuFactory::~MenuFactory() = default;

// A type other than 0 and 1 leaves the menu as it was.
void MenuFactory::fillMenu(int type, QMenu* menu)
{
    if (!m_enabler || !menu)
        return;
    const QMap<int, UIAction*> actions = m_enabler->actionsAll();
    // The separator is added only together with its action, so a missing command leaves no stray
    // line.
    auto withSeparator = [&](int command) {
        if (UIAction* action = actions.value(command)) {
            menu->addAction(action);
            menu->addSeparator();
        }
    };
    if (type == 0) {
        withSeparator(kZoomSelection);
        withSeparator(kHideSelected);
        withSeparator(kShowTree);
        if (UIAction* action = actions.value(kGoToTree))
            menu->addAction(action);
        // The view menu leaves out a disabled delete command, whereas the tree menu below shows it
        // greyed out.
        UIAction* remove = actions.value(kDeleteSelected);
        if (remove && remove->isEnabled())
            menu->addAction(remove);
    } else if (type == 1) {
        withSeparator(kZoomSelection);
        UIAction* hide = actions.value(kTreeHide);
        UIAction* show = actions.value(kTreeShow);
        // Hide and show appear as a pair or not at all.
        if (hide && show) {
            menu->addAction(hide);
            menu->addAction(show);
            menu->addSeparator();
        }
        if (UIAction* remove = actions.value(kDeleteSelected))
            menu->addAction(remove);
    }
}
