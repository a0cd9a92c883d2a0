/*
 * Builds the application's menu and toolbar actions from one static table. A request by code looks
 * in the cache first, then finds the table row and makes an action from it: translated texts,
 * icon, shortcut, flags and a connection to the slot the row names. The receiver passed by the
 * caller, or the action handler by default, gets that connection. Rows marked Cached yield one
 * shared action per factory, while the other rows yield a new action at each request. The actions
 * are children of the owner widget, so their life follows it and not the factory.
 */
#include "services/gr_actionfactory.h"

#include "services/gr_icons.h"
#include "viewactions/gr_actionhandler.h"

#include <QKeySequence>
#include <QWidget>

namespace {

// Bits to be combined, each non-zero one a power of two: Checkable | Cached is 1 + 4 = 5, and
// request tests them one at a time with &.
enum Flag { None = 0, Checkable = 1, Disabled = 2, Cached = 4, FullStop = 8 };

// One command as plain data. Null is a valid entry for a tip, the shortcut and the slot: request
// turns a missing tip into an empty string and skips a missing shortcut or slot.
struct CommandRow {
    // Unsigned, because the codes from 0xF0000004 up don't fit a signed 32-bit int and the table's
    // braces would reject the narrowing.
    unsigned int code;
    const char* text;
    int icon; // -1: none
    const char* toolTip;
    const char* statusTip; // with FullStop: the text followed by an untranslated "."
    const char* shortcut;  // native text; "Esc" for Qt::Key_Escape
    // Resolved at run time from this text, so a slot renamed in the handler still compiles and
    // then fails to connect; change both together.
    const char* slot;      // signature, without SLOT()'s prefix
    int flags;
};

// The texts are the translation catalogue's keys: keep them byte for byte.
const CommandRow kCommands[] = {
    {0x00000001, QT_TRANSLATE_NOOP("QObject", "&Select"), IMG_SELECT, QT_TRANSLATE_NOOP("QObject", "Select Parts"),
     QT_TRANSLATE_NOOP("QObject", "Select entities, components, and so on."), nullptr, "slotDefaultView()",
     Checkable | Cached},
    {0xF0000004, QT_TRANSLATE_NOOP("QObject", "Perspective"), IMG_PERSPECTIVE,
     QT_TRANSLATE_NOOP("QObject", "Perspective View"),
     QT_TRANSLATE_NOOP("QObject", "Display the perspective view of the model."), nullptr, "slotPerspectiveView()",
     Checkable | Cached},
    {0xF0000005, QT_TRANSLATE_NOOP("QObject", "Zoom Fit"), IMG_VIEW_ALL, QT_TRANSLATE_NOOP("QObject", "Zoom Fit"),
     QT_TRANSLATE_NOOP("QObject", "Zoom the entire model to the full screen."), nullptr, "slotZoomFitView()", Cached},
    {0xF0000006, QT_TRANSLATE_NOOP("QObject", "Front"), IMG_VIEW_FRONT, QT_TRANSLATE_NOOP("QObject", "Front View"),
     QT_TRANSLATE_NOOP("QObject", "Rotate the model to the front view and zoom it to the full screen."),
     "Ctrl+Shift+Right", "slotFrontView()", Cached},
    {0xF0000007, QT_TRANSLATE_NOOP("QObject", "Back"), IMG_VIEW_BACK, QT_TRANSLATE_NOOP("QObject", "Back View"),
     QT_TRANSLATE_NOOP("QObject", "Rotate the model to the back view and zoom it to the full screen."),
     "Ctrl+Shift+Left", "slotBackView()", Cached},
    {0xF0000008, QT_TRANSLATE_NOOP("QObject", "Top"), IMG_VIEW_TOP, QT_TRANSLATE_NOOP("QObject", "Top View"),
     QT_TRANSLATE_NOOP("QObject", "Rotate the model to the top view and zoom it to the full screen."), "Ctrl+Up",
     "slotTopView()", Cached},
    {0xF0000009, QT_TRANSLATE_NOOP("QObject", "Bottom"), IMG_VIEW_BOTTOM, QT_TRANSLATE_NOOP("QObject", "Bottom View"),
     QT_TRANSLATE_NOOP("QObject", "Rotate the model to the bottom view and zoom it to the full screen."), "Ctrl+Down",
     "slotBottomView()", Cached},
    {0xF000000A, QT_TRANSLATE_NOOP("QObject", "Left"), IMG_VIEW_LEFT, QT_TRANSLATE_NOOP("QObject", "Left View"),
     QT_TRANSLATE_NOOP("QObject", "Rotate the model to the left view and zoom it to the full screen."), "Ctrl+Left",
     "slotLeftView()", Cached},
    {0xF000000B, QT_TRANSLATE_NOOP("QObject", "Right"), IMG_VIEW_RIGHT, QT_TRANSLATE_NOOP("QObject", "Right View"),
     QT_TRANSLATE_NOOP("QObject", "Rotate the model to the right view and zoom it to the full screen."), "Ctrl+Right",
     "slotRightView()", Cached},
    {0xF000000C, QT_TRANSLATE_NOOP("QObject", "Isometric XYZ"), IMG_ISOMETRY,
     QT_TRANSLATE_NOOP("QObject", "Isometric View"),
     QT_TRANSLATE_NOOP("QObject", "Rotate the model to the isometric view and zoom it to the full screen."),
     "Ctrl+Space", "slotIsometricXYZView()", Cached},
    {0xF000000D, QT_TRANSLATE_NOOP("QObject", "Wireframe"), IMG_WIREFRAME,
     QT_TRANSLATE_NOOP("QObject", "Wireframe Mode"),
     QT_TRANSLATE_NOOP("QObject", "Display the model in the wireframe rendering mode with unshaded faces."), nullptr,
     "slotWireframeView()", Checkable | Cached},
    {0xF000000E, QT_TRANSLATE_NOOP("QObject", "Wireframe with Visible Edges"), IMG_HIDDENREMOVED,
     QT_TRANSLATE_NOOP("QObject", "Wireframe Model with Visible Edges Only"),
     QT_TRANSLATE_NOOP("QObject", "Display the model in the wireframe rendering mode without hidden edges."), nullptr,
     "slotHiddenLinesRemovedView()", Checkable | Cached},
    {0xF000000F, QT_TRANSLATE_NOOP("QObject", "Shaded"), IMG_SHADED, QT_TRANSLATE_NOOP("QObject", "Shaded Model"),
     QT_TRANSLATE_NOOP("QObject", "Display the shaded model without edges."), nullptr, "slotShadedRenderView()",
     Checkable | Cached},
    {0xF0000010, QT_TRANSLATE_NOOP("QObject", "Shaded with Edges"), IMG_DIMMEDWIREFRAME,
     QT_TRANSLATE_NOOP("QObject", "Shaded Model with Edges "),
     QT_TRANSLATE_NOOP("QObject", "Display the model in the wireframe rendering mode with shaded faces."), nullptr,
     "slotDimmedWireframeImageView()", Checkable | Cached},
    {0xF0000011, QT_TRANSLATE_NOOP("QObject", "Show/Hide Feature Manager"), -1, nullptr,
     QT_TRANSLATE_NOOP("QObject", "Show/Hide Feature Manager"), nullptr, nullptr, Checkable | FullStop},
    {0xF0000012, QT_TRANSLATE_NOOP("QObject", "Go to the Feature in Model Tree"), -1, nullptr,
     QT_TRANSLATE_NOOP("QObject", "Go to the Feature in Model Tree"), nullptr, nullptr, FullStop},
    {0xF0000013, QT_TRANSLATE_NOOP("QObject", "Pan"), IMG_PAN, QT_TRANSLATE_NOOP("QObject", "Pan View"),
     QT_TRANSLATE_NOOP("QObject", "Move the view in any direction planar to the screen."), nullptr,
     "slotPanoramicView()", Checkable | Cached},
    {0xF0000014, QT_TRANSLATE_NOOP("QObject", "Rotate"), IMG_ROTATE, QT_TRANSLATE_NOOP("QObject", "Rotate View"),
     QT_TRANSLATE_NOOP("QObject", "Rotate the model view in free direction."), nullptr, "slotRotateView()",
     Checkable | Cached},
    {0xF0000015, QT_TRANSLATE_NOOP("QObject", "Orbit"), IMG_ORBIT, QT_TRANSLATE_NOOP("QObject", "Orbit View"),
     QT_TRANSLATE_NOOP("QObject", "Orbit the camera view around the model using a virtual trackball."), nullptr,
     "slotOrbitView()", Checkable | Cached},
    {0xF0000016, QT_TRANSLATE_NOOP("QObject", "Zoom In/Out"), IMG_VIEW_ZOOM,
     QT_TRANSLATE_NOOP("QObject", "Zoom Model In/Out"),
     QT_TRANSLATE_NOOP("QObject", "Zoom the model in or out by dragging the pointer up and down."), nullptr,
     "slotZoomView()", Checkable | Cached},
    {0xF0000017, QT_TRANSLATE_NOOP("QObject", "Zoom to Selection"), IMG_VIEW_ZOOMSELECT,
     QT_TRANSLATE_NOOP("QObject", "Zoom to Selection"),
     QT_TRANSLATE_NOOP("QObject", "Zoom the model to the size of selected object."), nullptr,
     "slotZoomToSelectionView()", Disabled | Cached},
    {0xF0000018, QT_TRANSLATE_NOOP("QObject", "Hide Selected Features"), -1, nullptr,
     QT_TRANSLATE_NOOP("QObject", "Hide Selected Features"), nullptr, "slotHideSelectedObjects()", FullStop},
    {0xF0000019, QT_TRANSLATE_NOOP("QObject", "Hide Selected Features"), -1, nullptr,
     QT_TRANSLATE_NOOP("QObject", "Hide Selected Features"), nullptr, "slotHideSelectedObjectsInTree()", FullStop},
    {0xF000001A, QT_TRANSLATE_NOOP("QObject", "Show Selected Features"), -1, nullptr,
     QT_TRANSLATE_NOOP("QObject", "Show Selected Features"), nullptr, "slotShowSelectedObjectsInTree()", FullStop},
    {0xF000001C, QT_TRANSLATE_NOOP("QObject", "&Save Screenshot"), IMG_SAVESCREENSHOT,
     QT_TRANSLATE_NOOP("QObject", "Save Screenshot"),
     QT_TRANSLATE_NOOP("QObject", "Capture the entire screen and save as a file."), nullptr, "slotScreenshot()",
     Checkable | Cached},
    {0xF000001D, QT_TRANSLATE_NOOP("QObject", "Animation"), IMG_ANIMATION, QT_TRANSLATE_NOOP("QObject", "Play Animation"),
     QT_TRANSLATE_NOOP("QObject", "Play Animation"), nullptr, "slotAnimation()", Checkable | Cached},
    {0xF000001E, QT_TRANSLATE_NOOP("QObject", "MIX"), IMG_MIX, QT_TRANSLATE_NOOP("QObject", "Calc MIX Data"),
     QT_TRANSLATE_NOOP("QObject", "Calc MIX Data"), nullptr, "slotMIX()", Checkable | Cached},
    {0xF000001F, QT_TRANSLATE_NOOP("QObject", "Delete Selected Features"), -1, nullptr,
     QT_TRANSLATE_NOOP("QObject", "Delete Selected Features"), nullptr, nullptr, FullStop},
    {0xF0000020, QT_TRANSLATE_NOOP("QObject", "Comment"), IMG_COMMENT, QT_TRANSLATE_NOOP("QObject", "Add 3D comment"),
     QT_TRANSLATE_NOOP("QObject", "Add 3D comment"), nullptr, "slotComment3D()", Checkable | Cached},
    {0xF0000021, QT_TRANSLATE_NOOP("QObject", "Settings"), -1, QT_TRANSLATE_NOOP("QObject", "Section planes settings"),
     QT_TRANSLATE_NOOP("QObject", "Section planes settings"), nullptr, "slotCrossSection()", Checkable | Cached},
    {0xF0000022, QT_TRANSLATE_NOOP("QObject", "Section mode"), IMG_SECTIONPLANE,
     QT_TRANSLATE_NOOP("QObject", "Enable section mode"), nullptr, nullptr, "slotCrossSectionMode()",
     Checkable | Cached},
    {0xF0000023, QT_TRANSLATE_NOOP("QObject", "dim"), -1, nullptr, nullptr, nullptr, "slotLinearDimension()",
     Checkable | Cached},
};

// Scans the table from the top and returns a pointer into it, valid for the life of the program.
// The first row with the code wins, so the codes must stay unique.
const CommandRow* findCommand(int code)
{
    for (const CommandRow& command : kCommands) {
        // Both sides are compared as int, the form request passes: 0xF0000005 is 4026531845 in the
        // table and -268435451 after the cast.
        if (static_cast<int>(command.code) == code)
            return &command;
    }
    // 0xF000001B, for one, has no row and ends here; request then returns null too.
    return nullptr;
}

// Looks the text up in the QObject context, the one its QT_TRANSLATE_NOOP mark in the table names;
// under another context the catalogue entry would not be found.
QString translated(const char* text)
{
    return text ? QObject::tr(text) : QString();
}

} // namespace

UIAction::UIAction(const QIcon& icon, const QString& text, LYR::ActionType type, QObject* parent)
    : QAction(icon, text, parent), m_type(type)
{
}

UIAction::~UIAction() = default;

ActionFactory::ActionFactory(IEditorGetter* editorGetter, ActionHandler* handler, QWidget* owner)
    : m_editorGetter(editorGetter), m_handler(handler), m_owner(owner)
{
}

ActionFactory::~ActionFactory() = default;

// Returns null when the handler or the owner is missing or the code has no row, so callers have to
// test the result.
QAction* ActionFactory::request(LYR::ActionType code, QObject* receiver) const
{
    // The cache is asked before the receiver is looked at: a cached action stays connected to the
    // receiver of its first request, and a different receiver passed later is ignored.
    const auto cached = m_cache.find(int(code));
    if (cached != m_cache.end())
        return cached->second;
    if (!receiver)
        receiver = m_handler;
    // The handler is required even when the caller passes a receiver of its own; the owner is
    // needed as the action's parent.
    if (!m_handler || !m_owner)
        return nullptr;
    const CommandRow* command = findCommand(int(code));
    if (!command)
        return nullptr;

    // A row with -1 gets a null icon instead of an image id cast from a negative number.
    const QIcon icon = command->icon < 0 ? QIcon() : icons(static_cast<ImagesId>(command->icon), false);
    auto* action = new UIAction(icon, translated(command->text), code, m_owner);
    action->setToolTip(translated(command->toolTip));
    QString statusTip = translated(command->statusTip);
    // The stop is added after translation, so the catalogue key stays without it: "Hide Selected
    // Features" is looked up, and with the stop behind it the translation is shown.
    if (command->flags & FullStop)
        statusTip += QLatin1Char('.');
    action->setStatusTip(statusTip);
    // Escape is chosen by the code and tested first, so a shortcut text in that row would be
    // ignored. Other shortcut texts, such as "Ctrl+Shift+Right", are parsed as native key names.
    if (command->code == LYR::DefaultActionType)
        action->setShortcut(QKeySequence(Qt::Key_Escape));
    else if (command->shortcut)
        action->setShortcut(QKeySequence(QString::fromLatin1(command->shortcut), QKeySequence::NativeText));
    if (command->flags & Checkable)
        action->setCheckable(true);
    // Such an action starts grey and nothing here enables it again; that is left to the code that
    // holds it.
    if (command->flags & Disabled)
        action->setEnabled(false);
    // Without a slot, as for 0xF000001F, the action triggers nothing until the code that asked for
    // it makes its own connection.
    if (command->slot) {
        // By signature text: a receiver without the slot leaves the action unconnected, and Qt
        // says so.
        const QByteArray slot = QByteArray::number(QSLOT_CODE) + command->slot;
        // QSLOT_CODE is the digit 1 that the SLOT macro would put in front, so "slotFrontView()"
        // is passed as "1slotFrontView()".
        QObject::connect(action, SIGNAL(triggered()), receiver, slot.constData(), Qt::AutoConnection);
    }
    // Rows without Cached, such as 0xF0000018, are built anew at each request, and the owner
    // collects these actions until it goes.
    if (command->flags & Cached)
        m_cache.emplace(int(code), action);
    return action;
}
