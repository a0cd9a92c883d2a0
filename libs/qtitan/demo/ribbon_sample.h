// A ribbon filled as the viewer's main window fills it: the "&Home" page with its "File" group
// and, for a document, its navigation and tool groups and the "&View" page. Shared by the demo,
// the tests and the benchmark.
#pragma once

#include <QIcon>
#include <QList>
#include <QMap>
#include <QObject>

class QAction;
class QMenu;

namespace Qtitan {
class RibbonBar;
class RibbonMainWindow;
} // namespace Qtitan

namespace qtitan_sample {

// A plain icon drawn for the sample: a rounded tile in `colour` with a letter.
QIcon tileIcon(const QColor& colour, const QString& letter);

// The commands of the sample, owned by `owner`, as a main window and its command table hold them.
struct Commands {
    QAction* newFile = nullptr;
    QAction* open = nullptr;
    QAction* save = nullptr;
    QAction* saveAs = nullptr;
    QAction* add = nullptr;
    QAction* closeAll = nullptr;
    QAction* exit = nullptr;
    QAction* about = nullptr;
    QAction* animation = nullptr;
    QAction* titleGroups = nullptr;
    QAction* renderingInfo = nullptr;
    QAction* minimize = nullptr;
    QAction* settings = nullptr;
    QMap<unsigned, QAction*> document; // by command code
};
Commands makeCommands(QObject* owner);

// The main window's "&Home" page with the "File" group, after clearPages.
void fillHome(Qtitan::RibbonBar* bar, const Commands& commands);
// What a document adds: groups on "&Home", the "&View" page. Menus and their actions are made
// with `menuOwner` as parent (the document's window).
void fillDocument(Qtitan::RibbonBar* bar, const Commands& commands, QObject* menuOwner);
// File button with its popup and recent files, quick access, right-hand commands.
void decorate(Qtitan::RibbonBar* bar, const Commands& commands, const QStringList& recentFiles);

} // namespace qtitan_sample
