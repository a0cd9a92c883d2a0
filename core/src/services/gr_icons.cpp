/*
 * Turns image numbers into icons and pixmaps loaded from the application's resources. A request
 * for an icon first looks in a process-wide cache under a lock; on a miss, imageOf names the file
 * and its kind, and makeIcon loads it, but only on the GUI thread. Worker threads therefore depend
 * on icons made earlier, which is what preloadObjectIcons provides. The two large pixmaps take a
 * separate path and are loaded anew at each call.
 */
#include "services/gr_icons.h"

#include <zyn/exchange.h>

#include <QGuiApplication>
#include <QThread>

#include <map>
#include <mutex>
#include <utility>

namespace {

// Tells makeIcon how to build the file name: Pair stands for two PNG files ending in _16 and _32,
// Png and Ico for one file with that extension, and None for no image.
enum class Kind { None, Pair, Png, Ico };

struct Image {
    Kind kind = Kind::None;
    const char* name = nullptr;
};

// Numbers without a case end in Kind::None with a null name. These include the reserved 35 and 36,
// and also 40 and 41, which pixmaps serves instead. Two numbers may share a file, as 31 and 34 do.
Image imageOf(int id)
{
    switch (id) {
    case 0:
        return {Kind::Pair, "new"};
    case 1:
        return {Kind::Pair, "open"};
    case 2:
        return {Kind::Pair, "save"};
    case 3:
        return {Kind::Pair, "saveAs"};
    case 4:
        return {Kind::Pair, "add_component"};
    case 5:
        return {Kind::Pair, "close"};
    case 6:
        return {Kind::Png, "cut"};
    case 7:
        return {Kind::Pair, "print"};
    case 8:
        return {Kind::Pair, "printPreview"};
    case 9:
        return {Kind::Pair, "select"};
    case 10:
        return {Kind::Pair, "view_all"};
    case 11:
        return {Kind::Pair, "view_zoomselect"};
    case 12:
        return {Kind::Pair, "savescreenshot"};
    case 13:
        return {Kind::Pair, "view_back"};
    case 14:
        return {Kind::Pair, "view_bottom"};
    case 15:
        return {Kind::Pair, "view_front"};
    case 16:
        return {Kind::Pair, "view_left"};
    case 17:
        return {Kind::Pair, "view_top"};
    case 18:
        return {Kind::Pair, "view_right"};
    case 19:
        return {Kind::Pair, "wirefrm"};
    case 20:
        return {Kind::Pair, "shaded"};
    case 21:
        return {Kind::Pair, "view_zoom"};
    case 22:
        return {Kind::Pair, "dimmedWireframe"};
    case 23:
        return {Kind::Pair, "hiddenremoved"};
    case 24:
        return {Kind::Pair, "child"};
    case 25:
        return {Kind::Pair, "animation_mode"};
    case 26:
        return {Kind::Pair, "mix"};
    case 27:
        return {Kind::Png, "perspctv"};
    case 28:
        return {Kind::Ico, "crystal"};
    case 29:
        return {Kind::Pair, "comment3D"};
    case 30:
        return {Kind::Png, "assemb"};
    case 31:
        return {Kind::Png, "detail"};
    case 32:
        return {Kind::Png, "mesh"};
    case 33:
        return {Kind::Png, "model"};
    case 34:
        return {Kind::Png, "detail"};
    case 37:
        return {Kind::Pair, "stop"};
    case 38:
        return {Kind::Pair, "play"};
    case 39:
        return {Kind::Pair, "repeat"};
    case 42:
        return {Kind::Png, "isometry_x"};
    case 43:
        return {Kind::Png, "pan16x16"};
    case 44:
        return {Kind::Png, "rotate16x16"};
    case 45:
        return {Kind::Png, "orbit_16"};
    case 46:
        return {Kind::Png, "backgroundcolor"};
    case 47:
        return {Kind::Png, "imagebackground"};
    case 48:
        return {Kind::Png, "ribbonMaximize"};
    case 49:
        return {Kind::Png, "ribbonMinimize"};
    case 50:
        return {Kind::Png, "copy"};
    case 51:
        return {Kind::Png, "paste"};
    case 52:
        return {Kind::Png, "about"};
    case 53:
        return {Kind::Png, "inforender"};
    case 54:
        return {Kind::Png, "lineardimension"};
    case 55:
        return {Kind::Png, "sectionplane"};
    case 56:
        return {Kind::Png, "sectionplane_add"};
    case 57:
        return {Kind::Png, "sectionplane_remove"};
    case 58:
        return {Kind::Png, "sectionplane_closed"};
    case 59:
        return {Kind::Png, "sectionplane_reverse"};
    case 60:
        return {Kind::Png, "dimensions/dim_topAlign"};
    case 61:
        return {Kind::Png, "dimensions/dim_centerAlign"};
    case 62:
        return {Kind::Png, "dimensions/dim_bottomAlign"};
    case 63:
        return {Kind::Png, "dimensions/dim_leftPos"};
    case 64:
        return {Kind::Png, "dimensions/dim_centerPos"};
    case 65:
        return {Kind::Png, "dimensions/dim_rightPos"};
    default:
        return {};
    }
}

QIcon makeIcon(ImagesId id, bool largeOnly)
{
    const Image image = imageOf(id);
    const QString name = QString::fromLatin1(image.name);
    switch (image.kind) {
    case Kind::Pair: {
        QIcon icon;
        // For "open" this adds open_16.png and open_32.png. Without the small file, Qt scales the
        // 32-pixel one down wherever a smaller size is asked for.
        if (!largeOnly)
            icon.addPixmap(QPixmap(QStringLiteral(":/images/%1_%2.png").arg(name, QStringLiteral("16"))), QIcon::Normal,
                           QIcon::Off);
        icon.addPixmap(QPixmap(QStringLiteral(":/images/%1_%2.png").arg(name, QStringLiteral("32"))), QIcon::Normal,
                       QIcon::Off);
        return icon;
    }
    case Kind::Png:
        return QIcon(QStringLiteral(":/images/%1.%2").arg(name, QStringLiteral("png")));
    case Kind::Ico:
        return QIcon(QStringLiteral(":/images/%1.%2").arg(name, QStringLiteral("ico")));
    case Kind::None:
        break;
    }
    return QIcon();
}

bool onGuiThread()
{
    // The cast fails for a console application as well as when no application exists yet; in both
    // cases no pixmap may be made.
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    return app && QThread::currentThread() == app->thread();
}

} // namespace

QIcon icons(ImagesId id, bool largeOnly)
{
    static std::mutex mutex;
    // Kept to the end of the process: pixmaps must not outlive the GUI application in a static's
    // destructor.
    static auto* made = new std::map<std::pair<int, bool>, QIcon>;
    // Held while the icon is being made too, so a thread asking at the same moment waits and then
    // finds the finished entry.
    std::lock_guard<std::mutex> lock(mutex);
    // largeOnly is part of the key because the two variants of one image hold different pixmaps.
    const auto key = std::make_pair(int(id), largeOnly);
    auto found = made->find(key);
    if (found != made->end())
        return found->second;
    // Comes after the cache lookup, so that other threads still get icons already made. The empty
    // icon returned here is not stored, so a later call on the GUI thread can still make the real
    // one.
    if (!onGuiThread())
        return QIcon();
    return made->emplace(key, makeIcon(id, largeOnly)).first->second;
}

QPixmap pixmaps(ImagesId id)
{
    if (!onGuiThread())
        return QPixmap();
    switch (id) {
    case IMG_TITLEBACKGROUND:
        return QPixmap(QStringLiteral(":/images/titlebackground.png"));
    case IMG_VIEWLOGOTIP:
        return QPixmap(QStringLiteral(":/images/viewlogotip.png"));
    default:
        return QPixmap();
    }
}

QIcon getIconFromResourceByName(const QString& name, const QSize& size)
{
    QPixmap pixmap(QStringLiteral(":/images/%1_%2.png").arg(name).arg(32));
    // The default QSize is invalid and leaves the pixmap at its file size. A valid size is met
    // exactly, so 48 by 24 stretches a square image.
    if (size.isValid() && !pixmap.isNull())
        pixmap = pixmap.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return QIcon(pixmap);
}

void preloadObjectIcons()
{
    // Only the default variants are made: another thread that asks for one of these with largeOnly
    // set misses the cache, unless that variant was made before. An image that such threads start
    // to use has to be added to this list.
    for (ImagesId id :
         {IMG_COMMENT, IMG_ASSEMBLY, IMG_INSTANCE, IMG_MESH, IMG_MODEL, IMG_DETAIL, IMG_LINEARDIMENSION, IMG_NEW})
        (void)icons(id);
}

void EnableMemoryLeakDump(bool enable)
{
    // The zyn:: prefix is needed: without it the function would call itself.
    if (enable)
        zyn::EnableMemoryLeakDump();
}

void InitUnhandledExceptionFilter() {}
