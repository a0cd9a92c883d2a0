#pragma once

// The application's images by number: icons and pixmaps from the images under ":/images/".

#include <QIcon>
#include <QPixmap>
#include <QSize>
#include <QString>

enum ImagesId : int {
    IMG_NEW = 0,
    IMG_OPEN = 1,
    IMG_SAVE = 2,
    IMG_SAVEAS = 3,
    IMG_ADD_COMPONENT = 4,
    IMG_CLOSE = 5,
    IMG_CUT = 6,
    IMG_PRINT = 7,
    IMG_PRINTPREVIEW = 8,
    IMG_SELECT = 9,
    IMG_VIEW_ALL = 10,
    IMG_VIEW_ZOOMSELECT = 11,
    IMG_SAVESCREENSHOT = 12,
    IMG_VIEW_BACK = 13,
    IMG_VIEW_BOTTOM = 14,
    IMG_VIEW_FRONT = 15,
    IMG_VIEW_LEFT = 16,
    IMG_VIEW_TOP = 17,
    IMG_VIEW_RIGHT = 18,
    IMG_WIREFRAME = 19,
    IMG_SHADED = 20,
    IMG_VIEW_ZOOM = 21,
    IMG_DIMMEDWIREFRAME = 22,
    IMG_HIDDENREMOVED = 23,
    IMG_CHILD = 24,
    IMG_ANIMATION = 25,
    IMG_MIX = 26,
    IMG_PERSPECTIVE = 27,
    IMG_CRYSTAL = 28,
    IMG_COMMENT = 29,
    IMG_ASSEMBLY = 30,
    IMG_INSTANCE = 31,
    IMG_MESH = 32,
    IMG_MODEL = 33,
    IMG_DETAIL = 34,
    IMG_RESERVED_35 = 35,
    IMG_RESERVED_36 = 36,
    IMG_STOP = 37,
    IMG_PLAY = 38,
    IMG_REPEAT = 39,
    IMG_TITLEBACKGROUND = 40,
    IMG_VIEWLOGOTIP = 41,
    IMG_ISOMETRY = 42,
    IMG_PAN = 43,
    IMG_ROTATE = 44,
    IMG_ORBIT = 45,
    IMG_BACKGROUNDCOLOR = 46,
    IMG_IMAGEBACKGROUND = 47,
    IMG_RIBBONMAXIMIZE = 48,
    IMG_RIBBONMINIMIZE = 49,
    IMG_COPY = 50,
    IMG_PASTE = 51,
    IMG_ABOUT = 52,
    IMG_INFORENDER = 53,
    IMG_LINEARDIMENSION = 54,
    IMG_SECTIONPLANE = 55,
    IMG_SECTIONPLANE_ADD = 56,
    IMG_SECTIONPLANE_REMOVE = 57,
    IMG_SECTIONPLANE_CLOSED = 58,
    IMG_SECTIONPLANE_REVERSE = 59,
    IMG_DIM_TOPALIGN = 60,
    IMG_DIM_CENTERALIGN = 61,
    IMG_DIM_BOTTOMALIGN = 62,
    IMG_DIM_LEFTPOS = 63,
    IMG_DIM_CENTERPOS = 64,
    IMG_DIM_RIGHTPOS = 65,
};

// The icon of an image: a pair gives its 16- and 32-pixel files (only the 32-pixel one with
// largeOnly), a single file gives that file; an image-less number gives an empty icon. Icons are
// made on the GUI thread of a GUI application and kept; another thread gets the kept icon, or an
// empty one when it was never made.
QIcon icons(ImagesId id, bool largeOnly = false);
// The pixmap of IMG_TITLEBACKGROUND or IMG_VIEWLOGOTIP; null for every other number.
QPixmap pixmaps(ImagesId id);
// An icon of ":/images/<name>_32.png" from the resources of the process, scaled to the size when
// one is given.
QIcon getIconFromResourceByName(const QString& name, const QSize& size = QSize());
// Makes the icons of the graphic objects on the GUI thread, so that trees built on other threads
// get them.
void preloadObjectIcons();
// With true, the kernel's leak dump at exit; false does nothing.
void EnableMemoryLeakDump(bool enable);
// Does nothing: there is no unhandled-exception filter to install here.
void InitUnhandledExceptionFilter();
