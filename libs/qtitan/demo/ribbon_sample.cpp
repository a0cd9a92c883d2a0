/*
 * Builds the actions of a sample viewer and lays them out on a ribbon bar. makeCommands creates
 * the actions once, and fillHome, fillDocument and decorate place those same objects in groups,
 * menus and the tab row, so a change to an action's enabled or checked state reaches each place
 * that shows it. fillHome has to run before fillDocument, which adds to the page it finds by
 * title. Document actions are looked up by numeric code, so the codes in the table and in the
 * layout must agree.
 */
#include "ribbon_sample.h"

#include <qtitan/ribbon.h>

#include <QAction>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>

namespace qtitan_sample {

// Draws the tile at 16 and 32 pixels, the two image sizes ribbon controls use, so neither has to
// be scaled from the other. Pixmaps need a running QGuiApplication, which also applies to
// makeCommands.
QIcon tileIcon(const QColor& colour, const QString& letter)
{
    QIcon icon;
    for (int side : {16, 32}) {
        QPixmap pixmap(side, side);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing, true);
        // Inset, corner radius and font scale with the side: at 16 the inset is 1 and the tile 14
        // wide, at 32 they are 2 and 28. The margin leaves room for the outline, which straddles
        // the path.
        const qreal inset = side / 16.0;
        QPainterPath tile;
        tile.addRoundedRect(QRectF(inset, inset, side - 2 * inset, side - 2 * inset), side / 6.0, side / 6.0);
        QLinearGradient gradient(0, 0, 0, side);
        gradient.setColorAt(0, colour.lighter(130));
        gradient.setColorAt(1, colour);
        painter.fillPath(tile, gradient);
        painter.setPen(colour.darker(140));
        painter.drawPath(tile);
        QFont font = painter.font();
        font.setBold(true);
        // Truncated to whole pixels: 16 gives 9 and 32 gives 19.
        font.setPixelSize(int(side * 0.6));
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(QRectF(0, 0, side, side), Qt::AlignCenter, letter);
        // Ends painting before the pixmap is copied into the icon, since a pixmap should not be
        // shared while a painter is still active on it.
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

namespace {

QAction* command(QObject* owner, const QString& text, const QColor& colour, const QString& letter,
                 const QString& tip, bool checkable = false)
{
    auto* action = new QAction(tileIcon(colour, letter), text, owner);
    action->setToolTip(tip);
    action->setStatusTip(tip);
    action->setCheckable(checkable);
    return action;
}

// Tile tints by kind of command; they affect the generated icons and nothing else.
const QColor kFile(70, 130, 200);
const QColor kView(90, 160, 90);
const QColor kMode(200, 120, 50);
const QColor kTool(150, 90, 180);

} // namespace

// Every action gets `owner` as its QObject parent, while Commands holds plain pointers. Copies of
// the struct therefore share the actions, and all of them dangle once the owner is destroyed.
Commands makeCommands(QObject* owner)
{
    Commands c;
    c.newFile = command(owner, QStringLiteral("&New"), kFile, QStringLiteral("N"), QStringLiteral("New File"));
    c.open = command(owner, QStringLiteral("&Open..."), kFile, QStringLiteral("O"), QStringLiteral("Open Model"));
    c.save = command(owner, QStringLiteral("&Save"), kFile, QStringLiteral("S"), QStringLiteral("Save Model"));
    c.saveAs =
        command(owner, QStringLiteral("Save &As..."), kFile, QStringLiteral("A"), QStringLiteral("Save Model As"));
    c.add = command(owner, QStringLiteral("Add..."), kFile, QStringLiteral("+"), QStringLiteral("Add component"));
    // These two start disabled wherever they are shown, and stay so until a caller enables them.
    c.save->setEnabled(false);
    c.add->setEnabled(false);
    // Actions made directly, without a tile, are the ones that decorate puts only in menus.
    c.closeAll = new QAction(QStringLiteral("C&lose All"), owner);
    c.exit = new QAction(QStringLiteral("E&xit"), owner);
    c.about = command(owner, QStringLiteral("About"), kTool, QStringLiteral("?"), QStringLiteral("About"));
    c.animation = new QAction(QStringLiteral("Animation"), owner);
    c.animation->setCheckable(true);
    c.animation->setChecked(true);
    c.titleGroups = new QAction(QStringLiteral("Title Groups Visible"), owner);
    c.titleGroups->setCheckable(true);
    c.renderingInfo = command(owner, QStringLiteral("Rendering Information"), kTool, QStringLiteral("i"),
                              QStringLiteral("Rendering Information"));
    c.minimize = command(owner, QStringLiteral("Minimize the Ribbon"), kView, QStringLiteral("^"),
                         QStringLiteral("Show only the tab names on the Ribbon"));
    c.settings = new QAction(QStringLiteral("Settings..."), owner);

    // One document command: its map key, caption (also used as tooltip and status tip), tile
    // colour and letter, and whether it toggles.
    struct Row {
        unsigned code;
        const char* text;
        QColor colour;
        const char* letter;
        bool checkable;
    };
    // The codes are repeated as literals in fillDocument, so a changed code must be changed there
    // too. The "Animation" row makes a separate action from c.animation, and toggling one leaves
    // the other alone.
    const Row rows[] = {
        {0x00000001u, "&Select", kView, "S", true},
        {0xF0000004u, "Perspective", kMode, "P", true},
        {0xF0000005u, "Zoom Fit", kView, "F", false},
        {0xF0000006u, "Front", kView, "F", false},
        {0xF0000007u, "Back", kView, "B", false},
        {0xF0000008u, "Top", kView, "T", false},
        {0xF0000009u, "Bottom", kView, "B", false},
        {0xF000000Au, "Left", kView, "L", false},
        {0xF000000Bu, "Right", kView, "R", false},
        {0xF000000Cu, "Isometric XYZ", kView, "I", false},
        {0xF000000Du, "Wireframe", kMode, "W", true},
        {0xF000000Eu, "Wireframe with Visible Edges", kMode, "V", true},
        {0xF000000Fu, "Shaded", kMode, "S", true},
        {0xF0000010u, "Shaded with Edges", kMode, "E", true},
        {0xF0000013u, "Pan", kView, "P", true},
        {0xF0000014u, "Rotate", kView, "R", true},
        {0xF0000015u, "Orbit", kView, "O", true},
        {0xF0000016u, "Zoom In/Out", kView, "Z", true},
        {0xF0000017u, "Zoom to Selection", kView, "Z", false},
        {0xF000001Cu, "&Save Screenshot", kTool, "C", true},
        {0xF000001Du, "Animation", kTool, "A", true},
        {0xF0000020u, "Comment", kTool, "C", true},
        {0xF0000021u, "Settings", kTool, "S", true},
        {0xF0000022u, "Section mode", kTool, "X", true},
    };
    // Codes must be unique: inserting a repeated key replaces the map entry, leaving the earlier
    // action alive under its owner but out of reach through the map.
    for (const Row& row : rows) {
        c.document.insert(row.code,
                          command(owner, QString::fromLatin1(row.text), row.colour, QString::fromLatin1(row.letter),
                                  QString::fromLatin1(row.text), row.checkable));
    }
    // value() returns null for an absent key, so these three codes must stay in the table.
    c.document.value(0xF0000017u)->setEnabled(false);
    c.document.value(0x00000001u)->setChecked(true);
    c.document.value(0xF0000010u)->setChecked(true);
    return c;
}

namespace {

using Size = Qtitan::RibbonControlSizeDefinition;

// Sets one image size for all three group sizes, so the icon keeps its size when a narrow page
// makes the group shrink. The action must already be in the group; without a control for it
// nothing happens.
void imageSize(Qtitan::RibbonGroup* group, QAction* action, Size::ControlImageSize size)
{
    Qtitan::RibbonControl* control = group->controlByAction(action);
    if (!control) {
        return;
    }
    for (Size::GroupSize groupSize : {Size::GroupLarge, Size::GroupMedium, Size::GroupSmall}) {
        control->sizeDefinition(groupSize)->setImageSize(size);
    }
}

// Text under the icon would by default drop to a small image at the smaller group sizes; the
// imageSize call afterwards keeps it large.
void large(Qtitan::RibbonGroup* group, QAction* action, QMenu* menu = nullptr)
{
    group->addAction(action, Qt::ToolButtonTextUnderIcon, menu, QToolButton::MenuButtonPopup);
    imageSize(group, action, Size::ImageLarge);
}

void small(Qtitan::RibbonGroup* group, QAction* action, QMenu* menu = nullptr)
{
    group->addAction(action, Qt::ToolButtonTextBesideIcon, menu, QToolButton::MenuButtonPopup);
    imageSize(group, action, Size::ImageSmall);
}

// A menu owned by `owner`, which need not be a widget.
QMenu* ownedMenu(QObject* owner)
{
    auto* widget = qobject_cast<QWidget*>(owner);
    auto* menu = new QMenu(widget);
    if (!widget) {
        // A QMenu can only have a widget as parent, so for other owners the destroyed signal
        // deletes it. With the menu as context object, the connection vanishes if the menu goes
        // first, which prevents a second delete.
        QObject::connect(owner, &QObject::destroyed, menu, [menu] { delete menu; });
    }
    return menu;
}

} // namespace

// Clearing first makes this repeatable: pages and groups are rebuilt while the actions survive. It
// also removes whatever fillDocument added.
void fillHome(Qtitan::RibbonBar* bar, const Commands& c)
{
    bar->clearPages();
    Qtitan::RibbonGroup* file = bar->addPage(QStringLiteral("&Home"))->addGroup(QStringLiteral("File"));
    for (QAction* action : {c.newFile, c.open, c.save, c.saveAs, c.add}) {
        large(file, action);
    }
}

// Appends without checking for earlier content, so a second call without fillHome in between
// duplicates the groups and the "&View" page.
void fillDocument(Qtitan::RibbonBar* bar, const Commands& c, QObject* menuOwner)
{
    Qtitan::RibbonPage* home = nullptr;
    for (Qtitan::RibbonPage* page : bar->pages()) {
        // The match includes the ampersand and must equal the title given in fillHome. Without
        // that page the function returns before creating any page or menu.
        if (page->title() == QLatin1String("&Home")) {
            home = page;
            break;
        }
    }
    if (!home) {
        return;
    }
    auto a = [&](unsigned code) { return c.document.value(code); };
    Qtitan::RibbonGroup* navigation = home->addGroup(QStringLiteral("&Navigation"));
    large(navigation, a(0x00000001u));
    navigation->addSeparator();
    large(navigation, a(0xF0000005u));
    large(navigation, a(0xF0000017u));
    large(navigation, a(0xF0000016u));
    small(navigation, a(0xF0000013u));
    small(navigation, a(0xF0000014u));
    QMenu* orbitMenu = ownedMenu(menuOwner);
    // Parented to menuOwner because QMenu::addAction does not take ownership of an existing
    // action.
    auto* continuous = new QAction(QStringLiteral("Continuous Orbit"), menuOwner);
    continuous->setCheckable(true);
    orbitMenu->addAction(continuous);
    small(navigation, a(0xF0000015u), orbitMenu);
    large(home->addGroup(QStringLiteral("Tools")), a(0xF000001Cu));
    large(home->addGroup(QStringLiteral("Animation")), a(0xF000001Du));
    large(home->addGroup(QStringLiteral("Comment")), a(0xF0000020u));

    Qtitan::RibbonPage* view = bar->addPage(QStringLiteral("&View"));
    Qtitan::RibbonGroup* orientation = view->addGroup(QStringLiteral("&Orientation"));
    large(orientation, a(0xF000000Cu));
    // Small controls stack three to a column, so this order gives Top, Left, Back and then Bottom,
    // Right, Front.
    for (unsigned code : {0xF0000008u, 0xF000000Au, 0xF0000007u, 0xF0000009u, 0xF000000Bu, 0xF0000006u}) {
        small(orientation, a(code));
    }
    Qtitan::RibbonGroup* mode = view->addGroup(QStringLiteral("&Rendering Mode"));
    large(mode, a(0xF0000004u));
    mode->addSeparator();
    large(mode, a(0xF0000010u));
    small(mode, a(0xF000000Fu));
    small(mode, a(0xF000000Du));
    small(mode, a(0xF000000Eu));
    QMenu* sectionMenu = ownedMenu(menuOwner);
    sectionMenu->addAction(a(0xF0000021u));
    // Added without the helpers because it pairs text beside the icon with a large image, which
    // neither of them does.
    mode->addAction(a(0xF0000022u), Qt::ToolButtonTextBesideIcon, sectionMenu, QToolButton::MenuButtonPopup);
    imageSize(mode, a(0xF0000022u), Size::ImageLarge);
}

void decorate(Qtitan::RibbonBar* bar, const Commands& c, const QStringList& recentFiles)
{
    // Without a quick-access bar only this step is skipped.
    if (Qtitan::RibbonQuickAccessBar* quick = bar->quickAccessBar()) {
        quick->addAction(c.newFile);
        quick->setActionVisible(c.newFile, false);
        quick->addAction(c.open);
        quick->setActionVisible(c.save, false);
        quick->addAction(c.save);
        bar->showQuickAccess(true);
    }
    Qtitan::RibbonSystemButton* file =
        bar->addSystemButton(tileIcon(QColor(255, 255, 255), QStringLiteral("Z")), QStringLiteral("&File"));
    file->setToolButtonStyle(Qt::ToolButtonTextOnly);
    Qtitan::RibbonSystemPopupBar* popup = file->systemPopupBar();
    for (QAction* action : {c.newFile, c.open, c.save, c.saveAs, c.add}) {
        popup->addAction(action);
    }
    popup->addSeparator();
    popup->addAction(c.closeAll);
    popup->addSeparator();
    popup->addAction(c.exit);
    Qtitan::RibbonPageSystemRecentFileList* recent = popup->addPageRecentFile(QStringLiteral("Recent Files"));
    recent->setSize(9);
    recent->updateRecentFileActions(recentFiles);

    bar->addAction(c.about, Qt::ToolButtonIconOnly);
    // Tab-row order follows the calls on the bar, so this menu sits between About and Rendering
    // Information even though its last entry is added further down.
    QMenu* customize = bar->addMenu(QStringLiteral("Customize"));
    customize->addAction(c.animation);
    customize->addSeparator();
    customize->addAction(c.titleGroups);
    bar->addAction(c.renderingInfo, Qt::ToolButtonIconOnly);
    bar->addAction(c.minimize, Qt::ToolButtonIconOnly);
    customize->addSeparator();
    customize->addAction(c.settings);
    bar->setObjectName(QStringLiteral("RibbonBar"));
    bar->setFrameThemeEnabled(true);
    bar->setTitleBarVisible(false);
    // Takes the check mark from the bar's actual state, as makeCommands leaves it unchecked. If
    // the value changes, toggled is emitted to anything already connected.
    c.titleGroups->setChecked(bar->isTitleGroupsVisible());
}

} // namespace qtitan_sample
