/*
 * Turns icon ids into QIcon objects and keeps them in one process-wide cache. A request looks in
 * the cache first, under a mutex; on a miss the GUI thread builds the icon from the first image
 * that exists and stores it, while another thread gets an empty icon. What other threads can get
 * therefore depends on what was asked for on the GUI thread before, which is why
 * preloadObjectIcons has to run early.
 */
#include "shell/gr_icons.h"

#include <QFile>
#include <QGuiApplication>
#include <QString>
#include <QThread>

#include <map>
#include <mutex>
#include <utility>

namespace {

const char* imageName(ImagesId id)
{
    switch (id) {
    case IMG_NEW:
        return "new";
    case IMG_SAVESCREENSHOT:
        return "savescreenshot";
    case IMG_CRYSTAL:
        return "crystal";
    case IMG_ASSEMBLY:
        return "assemb";
    case IMG_INSTANCE:
        return "detail";
    case IMG_MESH:
        return "mesh";
    case IMG_MODEL:
        return "model";
    case IMG_DETAIL:
        return "detail";
    case IMG_STOP:
        return "stop";
    case IMG_PLAY:
        return "play";
    case IMG_REPEAT:
        return "repeat";
    case IMG_BACKGROUNDCOLOR:
        return "backgroundcolor";
    case IMG_IMAGEBACKGROUND:
        return "imagebackground";
    case IMG_LINEARDIMENSION:
        return "lineardimension";
    case IMG_SECTIONPLANE_ADD:
        return "sectionplane_add";
    case IMG_SECTIONPLANE_REMOVE:
        return "sectionplane_remove";
    case IMG_SECTIONPLANE_CLOSED:
        return "sectionplane_closed";
    case IMG_SECTIONPLANE_REVERSE:
        return "sectionplane_reverse";
    case IMG_DIM_TOPALIGN:
        return "dimensions/dim_topAlign";
    case IMG_DIM_CENTERALIGN:
        return "dimensions/dim_centerAlign";
    case IMG_DIM_BOTTOMALIGN:
        return "dimensions/dim_bottomAlign";
    case IMG_DIM_LEFTPOS:
        return "dimensions/dim_leftPos";
    case IMG_DIM_CENTERPOS:
        return "dimensions/dim_centerPos";
    case IMG_DIM_RIGHTPOS:
        return "dimensions/dim_rightPos";
    // An id without a case gives null, which makeIcon turns into an empty icon.
    default:
        return nullptr;
    }
}

// Answers the resource path of the stem, the .png before the .ico when both exist, or an empty
// string when there is neither.
QString existingImage(const QString& stem)
{
    for (const char* suffix : {".png", ".ico"}) {
        const QString path = QStringLiteral(":/images/") + stem + QLatin1String(suffix);
        if (QFile::exists(path))
            return path;
    }
    return QString();
}

QIcon makeIcon(ImagesId id, bool highlighted)
{
    const char* name = imageName(id);
    if (!name)
        return QIcon();
    const QString stem = QString::fromLatin1(name);
    QString path;
    if (highlighted)
        path = existingImage(stem + QStringLiteral("_h"));
    // Also the way back when a highlighted variant is missing: for IMG_PLAY the order is
    // play_h.png, play_h.ico, play.png, play.ico.
    if (path.isEmpty())
        path = existingImage(stem);
    return path.isEmpty() ? QIcon() : QIcon(path);
}

} // namespace

QIcon icons(ImagesId id, bool highlighted)
{
    static std::mutex mutex;
    // Kept to the end of the process: pixmaps must not outlive the GUI application in a static's
    // destructor.
    static auto* made = new std::map<std::pair<int, bool>, QIcon>;
    std::lock_guard<std::mutex> lock(mutex);
    // The flag is part of the key, so the plain and the highlighted icon of one id are separate
    // entries.
    const auto key = std::make_pair(int(id), highlighted);
    auto found = made->find(key);
    if (found != made->end())
        return found->second;
    // Pixmaps are made on the GUI thread of a GUI application only.
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    // Nothing is stored on this path, so a later request on the GUI thread can still make the
    // icon.
    if (!app || QThread::currentThread() != app->thread())
        return QIcon();
    // An empty icon is stored too, so a missing image is searched for once. The lock is held while
    // the icon is made.
    return made->emplace(key, makeIcon(id, highlighted)).first->second;
}

void preloadObjectIcons()
{
    for (ImagesId id :
         {IMG_COMMENT, IMG_ASSEMBLY, IMG_INSTANCE, IMG_MESH, IMG_MODEL, IMG_DETAIL, IMG_LINEARDIMENSION, IMG_NEW})
        (void)icons(id);
}
