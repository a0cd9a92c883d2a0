#pragma once

// The application's icons by id, from the images under ":/images/".

#include <QIcon>

enum ImagesId : int {
    IMG_NEW = 0,
    IMG_SAVESCREENSHOT = 12,
    IMG_CRYSTAL = 28,
    IMG_COMMENT = 29,
    IMG_ASSEMBLY = 30,
    IMG_INSTANCE = 31,
    IMG_MESH = 32,
    IMG_MODEL = 33,
    IMG_DETAIL = 34,
    IMG_STOP = 37,
    IMG_PLAY = 38,
    IMG_REPEAT = 39,
    IMG_BACKGROUNDCOLOR = 46,
    IMG_IMAGEBACKGROUND = 47,
    IMG_LINEARDIMENSION = 54,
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

// The icon of an id; `highlighted` picks the highlighted variant where there is one. An id
// without an image gives an empty icon. Icons are made on the GUI thread of a GUI application and
// kept; another thread gets the kept icon, or an empty one when it was never made.
QIcon icons(ImagesId id, bool highlighted = false);
// Makes the icons of the graphic objects on the GUI thread, so that trees built on other threads
// get them.
void preloadObjectIcons();
