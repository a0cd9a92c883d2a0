/*
 * Renders the view to an image file at a chosen size and background, and shows a small live
 * preview inside the scene. The ribbon controls only change shared state: size, aspect, background
 * kind, colour and image path. Both the preview and the saved picture are rendered from that state
 * by the same method. The constructor builds the page and the preview first, since filling the
 * size list already triggers a first rendering, and then a timer refreshes the preview. Stop ends
 * the timer and takes the preview and the page down, while the destructor deletes what was created
 * here.
 */
#include "viewactions/gr_screenshotmaker.h"

#include "services/gr_actionfactory.h"
#include "services/gr_icons.h"
#include "services/gr_mainwindowinterface.h"
#include "services/gr_messageshower.h"
#include "viewactions/gr_actionenabler.h"
#include "vieweditor/gr_ieditordocument.h"
#include "viewscene/gr_qtopenglwidget.h"
#include "viewscene/gr_scene.h"

#include "corelib/common/lyr_globalflags.h"

#include <qtitan/ribbongallery.h>
#include <qtitan/ribbongroup.h>
#include <qtitan/ribbonpage.h>

#include <QAction>
#include <QButtonGroup>
#include <QComboBox>
#include <QDebug>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGraphicsSceneResizeEvent>
#include <QHBoxLayout>
#include <QImageReader>
#include <QImageWriter>
#include <QLabel>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QPainter>
#include <QRadioButton>
#include <QSaveFile>
#include <QSignalBlocker>
#include <QSpinBox>

#include <algorithm>

namespace {

// Longest image side in pixels when no usable renderbuffer limit is known.
constexpr int kSideWithoutFramebuffers = 2000;
// Upper bound on the side even where the driver would allow more.
constexpr int kSideCap = 4000;
constexpr int kBoxWidth = 90;
#ifndef GL_MAX_RENDERBUFFER_SIZE
// The value of the OpenGL constant, for platform headers that do not define it.
constexpr unsigned kMaxRenderbufferSize = 0x84E8;
#else
constexpr unsigned kMaxRenderbufferSize = GL_MAX_RENDERBUFFER_SIZE;
#endif

std::wstring wide(const QString& text)
{
    return text.toStdWString();
}

} // namespace

// Examples: a limit of 16384 gives 4000, a limit of 2048 gives 2048, and no framebuffers or a
// limit of 0 gives 2000.
int screenshotMaxSide(bool framebuffers, int renderbufferLimit)
{
    if (!framebuffers || renderbufferLimit <= 0)
        return kSideWithoutFramebuffers;
    return std::min(renderbufferLimit, kSideCap);
}

// ---- PreviewScreenshot ----------------------------------------------------------------------

PreviewScreenshot::PreviewScreenshot(QWidget* parent) : QFrame(parent), m_label(new QLabel(this))
{
    setWindowTitle(tr("Screenshot Preview"));
    setWindowIcon(icons(IMG_CRYSTAL));
    // Neither the frame nor its proxy takes the focus, so clicking the preview does not draw
    // keyboard input away from the view.
    setFocusPolicy(Qt::NoFocus);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(m_label, 0, Qt::AlignHCenter | Qt::AlignVCenter);
    resize(400, 225);
}

// ---- GraphicsWidget -------------------------------------------------------------------------

GraphicsWidget::GraphicsWidget(Qt::WindowFlags flags) : QGraphicsProxyWidget(nullptr, flags)
{
    setFocusPolicy(Qt::NoFocus);
}

// Returns the position nearest to the proposed one that keeps the item within the scene. Example:
// bounds of 400 x 225 at the origin, a scene of 1000 x 600 and a proposed (700,-10) reach from 700
// to 1100, so x goes back by 100 and y forward by 10, giving (600,0).
QPointF GraphicsWidget::keptInside(const QPointF& proposed, const QRectF& bounds, const QRectF& scene)
{
    // The bounds are in the item's own coordinates; shifting them by the position gives scene
    // coordinates only for an item without parent, rotation or scale.
    QRectF moved = bounds.translated(proposed);
    QPointF result = proposed;
    if (moved.left() < scene.left())
        result.rx() += scene.left() - moved.left();
    else if (moved.right() >= scene.right())
        result.rx() += scene.right() - moved.right();
    if (moved.top() < scene.top())
        result.ry() += scene.top() - moved.top();
    else if (moved.bottom() >= scene.bottom())
        result.ry() += scene.bottom() - moved.bottom();
    // The left and top edges win when the item is larger than the scene.
    moved = bounds.translated(result);
    // Example: an item 400 wide in a scene 300 wide, proposed at 0, was moved to -100 by the
    // right-edge rule and comes back to 0 here.
    if (moved.left() < scene.left())
        result.rx() += scene.left() - moved.left();
    if (moved.top() < scene.top())
        result.ry() += scene.top() - moved.top();
    return result;
}

void GraphicsWidget::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget)
{
    painter->setRenderHint(QPainter::Antialiasing, false);
    QGraphicsProxyWidget::paint(painter, option, widget);
}

QVariant GraphicsWidget::itemChange(GraphicsItemChange change, const QVariant& value)
{
    // This notification arrives before the move, and the returned value becomes the new position.
    // Without a scene there are no limits to apply.
    if (change == ItemPositionChange && scene())
        return keptInside(value.toPointF(), boundingRect(), scene()->sceneRect());
    return QGraphicsProxyWidget::itemChange(change, value);
}

void GraphicsWidget::resizeEvent(QGraphicsSceneResizeEvent* event)
{
    // Setting the mode already in force would change nothing, so the detour through no cache is
    // what drops the pixmap made for the old size.
    setCacheMode(NoCache);
    setCacheMode(ItemCoordinateCache);
    QGraphicsProxyWidget::resizeEvent(event);
}

// ---- ScreenshotMaker ------------------------------------------------------------------------

ScreenshotMaker::ScreenshotMaker(IEditorDocument* editor, MainWindowInterface* host)
    : ActionBase(static_cast<int>(kType), L"ScreenshotMaker", editor), m_host(host)
{
    // The order matters: initialized() fills the widgets made by buildPage(), and its choice of a
    // preset runs through to updatePreview(), which needs the label made by buildPreview().
    buildPage();
    buildPreview();
    updateBackgroundActions();
    initialized();
    connect(&m_timer, &QTimer::timeout, this, &ScreenshotMaker::updatePreview);
    // Once a second the preview is rendered anew, so changes to the model or the camera show up
    // without any signal from the scene.
    m_timer.start(1000);
}

ScreenshotMaker::~ScreenshotMaker()
{
    m_timer.stop();
    m_presets.clear();
    // The group was created without a parent, so it is deleted on its own.
    delete m_galleryGroup;
    delete m_proxy; // with the preview window
    delete m_colorMenu; // with the gallery
}

LYR::ActionType ScreenshotMaker::GetTypeAction()
{
    return kType;
}

// The kind doubles as an index into m_radios, so a value outside the range gives null instead of
// reading past the array.
QRadioButton* ScreenshotMaker::backgroundButton(Background kind) const
{
    return kind >= Default && kind <= Image ? m_radios[kind].data() : nullptr;
}

void ScreenshotMaker::Stop(bool value)
{
    // The timer stops first, so that no tick renders a preview while the tool is being taken down.
    m_timer.stop();
    ActionBase::Stop(value);
    // Removing an item hands its ownership back to the caller, so the proxy stays alive until the
    // destructor deletes it.
    if (m_proxy && m_proxy->scene())
        m_proxy->scene()->removeItem(m_proxy);
    if (m_host && m_page)
        m_host->removePage(m_page);
    // With the pointer cleared, a second Stop does not remove the page again.
    m_page = nullptr;
}

// The host is known only by its interface and need not be a widget. If it is not, the result is
// null, and saving and opening an image do nothing because their dialogs would have no parent.
QWidget* ScreenshotMaker::hostWidget() const
{
    return dynamic_cast<QWidget*>(m_host);
}

void ScreenshotMaker::buildPage()
{
    if (!m_host)
        return;
    m_page = m_host->addPage(tr("Screenshot"), true);
    if (!m_page)
        return;
    m_page->setContextTitle(tr("Image Maker"));
    m_page->setContextColor(Qtitan::RibbonPage::ContextColorRed);

    Qtitan::RibbonGroup* file = m_page->addGroup(tr("File"));
    if (ActionEnabler* enabler = GetActionEnabler()) {
        if (UIAction* select = enabler->actionsAll().value(1, nullptr))
            file->addAction(select, Qt::ToolButtonTextUnderIcon);
    }
    auto* saveAction = new QAction(icons(IMG_SAVESCREENSHOT), tr("&Save Screenshot"), m_page);
    saveAction->setObjectName(QStringLiteral("savescreenshot"));
    connect(saveAction, &QAction::triggered, this, &ScreenshotMaker::save);
    file->addAction(saveAction, Qt::ToolButtonTextUnderIcon);

    Qtitan::RibbonGroup* image = m_page->addGroup(tr("Image"));
    m_sizeList = new QComboBox();
    // At least as wide as the boxes, and wide enough for its longest entry once filled.
    m_sizeList->setMinimumWidth(kBoxWidth);
    m_sizeList->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    image->addWidget(QIcon(), tr("Size") + QStringLiteral(":"), m_sizeList);
    connect(m_sizeList, qOverload<int>(&QComboBox::currentIndexChanged), this, &ScreenshotMaker::normalSizeChanged);
    // Both boxes report to the same slot, which reads width and height together. The upper limit
    // set here is provisional: initialized() replaces it with the largest side the view can
    // render.
    auto makeBox = [this, image](const QString& label) {
        auto* box = new QSpinBox();
        box->setRange(16, 6000);
        box->setFixedWidth(kBoxWidth);
        image->addWidget(QIcon(), label + QStringLiteral(":"), box);
        connect(box, qOverload<int>(&QSpinBox::valueChanged), this, &ScreenshotMaker::imageSizeChanged);
        return box;
    };
    m_width = makeBox(tr("Width"));
    m_height = makeBox(tr("Height"));

    Qtitan::RibbonGroup* background = m_page->addGroup(tr("Background"));
    m_buttons = new QButtonGroup(this);
    m_buttons->setExclusive(true);
    const std::pair<QString, QString> radios[] = {
        {tr("Default"), tr("Default backGround")},
        {tr("Transparent"), tr("Transparent background")},
        {tr("Color"), tr("Color backGround")},
        {tr("Image"), tr("Image backGround")},
    };
    // The loop index is at once the button id and the slot in m_radios, and backGroundMode()
    // stores the checked id as the background kind. The order of the radios array must therefore
    // match the Background values.
    for (int i = 0; i < 4; ++i) {
        auto* radio = new QRadioButton(radios[i].first);
        radio->setToolTip(radios[i].second);
        m_buttons->addButton(radio, i);
        background->addWidget(radio);
        connect(radio, &QRadioButton::toggled, this, &ScreenshotMaker::backGroundMode);
        m_radios[i] = radio;
    }
    {
        // The toggled signal is already connected; unblocked, it would render a preview before
        // initialized() has settled the size.
        const QSignalBlocker blocker(m_radios[Default].data());
        m_radios[Default]->setChecked(true);
    }
    background->addSeparator();

    m_galleryGroup = new Qtitan::RibbonGalleryGroup();
    m_galleryGroup->setSize(QSize(17, 17));
    m_galleryGroup->addSeparator(tr("Theme Colors"));
    Qtitan::GalleryItemFontColor::addThemeColors(m_galleryGroup, 0);
    m_galleryGroup->addSeparator(tr("Standard Colors"));
    Qtitan::GalleryItemFontColor::addStandardColors(m_galleryGroup);
    m_gallery = new Qtitan::RibbonGallery();
    m_gallery->setGalleryGroup(m_galleryGroup);
    m_gallery->setColumnCount(10);
    m_gallery->setLabelsVisible(true);
    m_gallery->setScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_gallery->resize(m_gallery->sizeHint());
    connect(m_gallery, &Qtitan::RibbonGallery::itemPressed, this, &ScreenshotMaker::backgroundColor);
    m_colorMenu = Qtitan::OfficePopupMenu::createPopupMenu();
    // The menu holds the gallery from here on, so deleting the menu deletes the gallery too.
    static_cast<Qtitan::OfficePopupMenu*>(m_colorMenu)->addWidget(m_gallery);

    m_colorAction = new QAction(icons(IMG_BACKGROUNDCOLOR), tr("Color"), m_page);
    m_colorAction->setObjectName(QStringLiteral("backgroundcolor"));
    // A click opens the popup at once, so the colour arrives through the gallery's itemPressed and
    // the action needs no triggered handler.
    background->addAction(m_colorAction, Qt::ToolButtonTextUnderIcon, m_colorMenu, QToolButton::InstantPopup);
    m_imageAction = new QAction(icons(IMG_IMAGEBACKGROUND), tr("Image"), m_page);
    m_imageAction->setObjectName(QStringLiteral("imagebackground"));
    m_imageAction->setToolTip(tr("Image from File"));
    connect(m_imageAction, &QAction::triggered, this, &ScreenshotMaker::openImage);
    background->addAction(m_imageAction, Qt::ToolButtonTextUnderIcon);
    for (QAction* action : {m_colorAction.data(), m_imageAction.data()}) {
        if (Qtitan::RibbonControl* control = background->controlByAction(action)) {
            // All three group sizes get the large image, so the two icons do not shrink when the
            // ribbon narrows.
            for (auto size : {Qtitan::RibbonControlSizeDefinition::GroupLarge,
                              Qtitan::RibbonControlSizeDefinition::GroupMedium,
                              Qtitan::RibbonControlSizeDefinition::GroupSmall})
                control->sizeDefinition(size)->setImageSize(Qtitan::RibbonControlSizeDefinition::ImageLarge);
        }
    }
}

// Without a scene there is no preview window; the methods that use it check for null.
void ScreenshotMaker::buildPreview()
{
    IEditorDocument* editor = editorDocument();
    GrGraphicsScene* scene = editor ? editor->scene() : nullptr;
    if (!scene)
        return;
    m_preview = new PreviewScreenshot();
    // The window flag gives the proxy a frame and title bar inside the scene; the system menu is
    // left out.
    m_proxy = new GraphicsWidget((m_preview->windowFlags() & ~Qt::WindowSystemMenuHint) | Qt::Window);
    // The proxy takes the widget over, and deleting the proxy deletes the widget with it.
    m_proxy->setWidget(m_preview);
    m_proxy->setCacheMode(QGraphicsItem::ItemCoordinateCache);
    // A very large Z value keeps the preview above items with ordinary ones.
    m_proxy->setZValue(1e30);
    scene->addItem(m_proxy);
    // Puts the window in the top right corner: a scene 1200 wide and a preferred width of 400 give
    // x = 800. The item is already in the scene, so itemChange() also keeps this position inside.
    m_proxy->setPos(static_cast<int>(scene->sceneRect().width() - m_proxy->preferredWidth()), 0);
}

void ScreenshotMaker::updateBackgroundActions()
{
    if (m_colorAction)
        m_colorAction->setEnabled(m_backgroundKind == Color);
    if (m_imageAction)
        m_imageAction->setEnabled(m_backgroundKind == Image);
}

void ScreenshotMaker::initialized()
{
    const QString current = m_host ? m_host->currentFileName() : QString();
    // The name up to its first dot.
    m_baseName = current.isEmpty() ? tr("Screenshot") : QFileInfo(current).baseName();
    // A file name that starts with a dot has an empty base name, so the fallback is needed a
    // second time.
    if (m_baseName.isEmpty())
        m_baseName = tr("Screenshot");

    // These starting values stand for an unknown limit: if any step below is skipped, or the query
    // writes nothing, the largest side becomes 2000.
    bool framebuffers = false;
    int limit = 0;
    IEditorDocument* editor = editorDocument();
    GrGraphicsScene* scene = editor ? editor->scene() : nullptr;
    LYR::QtLyrix::QtOpenGLWidget* widget = scene ? scene->viewWidget() : nullptr;
    if (widget && widget->context() && GrGraphicsScene::isFramebufferShotsAllowed()) {
        // The limit means something only with the view's context current.
        widget->MakeCurrent();
        QOpenGLContext* context = QOpenGLContext::currentContext();
        if (context && LYR::GlobalFlags::HasFrameBufferObject()) {
            framebuffers = true;
            context->functions()->glGetIntegerv(kMaxRenderbufferSize, &limit);
        }
    }
    m_maxSide = screenshotMaxSide(framebuffers, limit);

    if (m_width && m_height) {
        m_width->setMaximum(m_maxSide);
        m_height->setMaximum(m_maxSide);
    }
    if (m_sizeList) {
        // The first entry is a placeholder for sizes that match no preset; index 0 is treated that
        // way by both size slots. Sizes and texts are added in step, so a list index is also an
        // index into m_presets.
        const std::pair<QString, QSize> sizes[] = {
            {tr("Random"), QSize(16, 16)},   {QStringLiteral("320 x 240"), QSize(320, 240)},
            {QStringLiteral("640 x 480"), QSize(640, 480)},   {QStringLiteral("720 x 480"), QSize(720, 480)},
            {QStringLiteral("800 x 600"), QSize(800, 600)},   {QStringLiteral("1024 x 768"), QSize(1024, 768)},
            {QStringLiteral("1152 x 720"), QSize(1152, 720)}, {QStringLiteral("1280 x 800"), QSize(1280, 800)},
            {QStringLiteral("1280 x 1024"), QSize(1280, 1024)}, {QStringLiteral("1440 x 900"), QSize(1440, 900)},
            {QStringLiteral("1600 x 1200"), QSize(1600, 1200)},
        };
        m_presets.clear();
        for (const auto& [text, size] : sizes) {
            m_presets.append(size);
            m_sizeList->addItem(text);
        }
        // Index 4 is 800 x 600. The signal is not blocked, so this runs normalSizeChanged() and
        // renders the first preview.
        m_sizeList->setCurrentIndex(4);
    }
    // Set again directly, because without a ribbon page there is no list to bring the size in.
    m_imageSize = QSize(800, 600);
    if (m_width && m_height) {
        const QSignalBlocker width(m_width.data());
        const QSignalBlocker height(m_height.data());
        m_width->setValue(m_imageSize.width());
        m_height->setValue(m_imageSize.height());
    }
    m_aspect = double(m_imageSize.width()) / m_imageSize.height();
}

// Takes the size from the boxes, renders, and then makes the list agree. Example: from 800 x 600,
// typing 1024 as the width gives 1024 x 600 and the list shows the placeholder; typing 768 as the
// height then selects entry 5.
void ScreenshotMaker::imageSizeChanged()
{
    if (!m_width || !m_height)
        return;
    m_imageSize = QSize(m_width->value(), m_height->value());
    // The lower bound of 1 rules out a division by zero.
    m_aspect = double(m_imageSize.width()) / std::max(1, m_imageSize.height());
    updatePreview();
    if (m_sizeList) {
        // Without the blocker, the change of index would call normalSizeChanged(), which calls
        // this method again.
        const QSignalBlocker blocker(m_sizeList.data());
        const int index = m_presets.indexOf(m_imageSize);
        // A size not found gives -1 and falls back to 0, the placeholder.
        m_sizeList->setCurrentIndex(index > 0 ? index : 0);
    }
}

void ScreenshotMaker::normalSizeChanged(int index)
{
    if (index <= 0 || index >= m_presets.size())
        return;
    m_imageSize = m_presets.at(index);
    if (m_width && m_height) {
        // Unblocked, the first setValue() would run imageSizeChanged() with the new width and the
        // old height, which matches no preset, and render a needless preview.
        const QSignalBlocker width(m_width.data());
        const QSignalBlocker height(m_height.data());
        m_width->setValue(m_imageSize.width());
        m_height->setValue(m_imageSize.height());
    }
    // Reads the values back from the boxes, which may have cut them to their maximum: with a limit
    // of 1024, the preset 1600 x 1200 ends up as 1024 x 1024 and the list goes to the placeholder.
    imageSizeChanged();
}

namespace {

// The picture over a clear background from the same shot over black and over white.
QImage withClearBackground(const QImage& overBlack, const QImage& overWhite)
{
    // Pixels can only be compared between shots of equal size; otherwise the result is a null
    // image, which writeImage() refuses.
    if (overBlack.isNull() || overBlack.size() != overWhite.size())
        return QImage();
    const QImage black = overBlack.convertToFormat(QImage::Format_RGB32);
    const QImage white = overWhite.convertToFormat(QImage::Format_RGB32);
    // The shot over black already holds colour times coverage, which is what the premultiplied
    // format stores, so no division is needed.
    QImage result(black.size(), QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < result.height(); ++y) {
        const auto* b = reinterpret_cast<const QRgb*>(black.constScanLine(y));
        const auto* w = reinterpret_cast<const QRgb*>(white.constScanLine(y));
        auto* out = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (int x = 0; x < result.width(); ++x) {
            // Over black a pixel is its colour times its coverage; over white that plus the rest.
            const int seen = (qRed(w[x]) - qRed(b[x]) + qGreen(w[x]) - qGreen(b[x]) + qBlue(w[x]) - qBlue(b[x])) / 3;
            // Example: a half-covered red pixel is (128,0,0) over black and (255,127,127) over
            // white. The mean difference is 127, so alpha is 128 and the pixel becomes
            // (128,0,0,128).
            const int alpha = std::clamp(255 - seen, 0, 255);
            // No premultiplied component may exceed alpha; the minimum keeps this true when
            // averaging and rounding put alpha slightly too low.
            out[x] = qRgba(std::min(qRed(b[x]), alpha), std::min(qGreen(b[x]), alpha), std::min(qBlue(b[x]), alpha), alpha);
        }
    }
    return result;
}

} // namespace

// Produces both the preview and the saved picture from the current background state; without a
// scene it returns a null image. Saving over a transparent background takes two shots, every other
// case one.
QImage ScreenshotMaker::render(bool forSaving, const QSize& size) const
{
    IEditorDocument* editor = editorDocument();
    GrGraphicsScene* scene = editor ? editor->scene() : nullptr;
    if (!scene)
        return QImage();
    QString path;
    QColor color;
    switch (m_backgroundKind) {
    case Transparent:
        // The preview shows white. The view clears opaque, so the saved picture's alpha comes
        // from the difference between a shot over black and one over white.
        if (forSaving)
            return withClearBackground(scene->makeScreenshot(true, size, path, QColor(Qt::black), m_aspect),
                                       scene->makeScreenshot(true, size, path, QColor(Qt::white), m_aspect));
        color = QColor(Qt::white);
        break;
    case Color:
        color = m_chosenColor;
        break;
    case Image:
        path = m_backgroundImagePath;
        break;
    default:
        break;
    }
    return scene->makeScreenshot(forSaving, size, path, color, m_aspect);
}

void ScreenshotMaker::showPreview()
{
    // A failed rendering leaves the last good picture on display.
    if (m_previewImage.isNull())
        return;
    const int height = m_previewImage.height();
    // First stretches the picture to the chosen aspect, then fits it into the preview box.
    // Example: with an aspect of 2, a picture of 500 x 300 becomes 600 x 300, and a box of 400 x
    // 225 shows it as 400 x 200.
    const QImage stretched = m_previewImage.scaled(static_cast<int>(m_aspect * height), height,
                                                   Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    m_shownImage = stretched.scaled(m_previewBox, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    const QPixmap pixmap = QPixmap::fromImage(m_shownImage);
    if (m_preview && !pixmap.isNull())
        m_preview->label()->setPixmap(pixmap);
}

void ScreenshotMaker::updatePreview()
{
    QSize size;
    if (m_sizeList) {
        // The chosen size, whether a preset or typed into the boxes (the list then shows
        // "Random", whose own entry is no size to render).
        size = m_imageSize;
    } else {
        IEditorDocument* editor = editorDocument();
        GrGraphicsScene* scene = editor ? editor->scene() : nullptr;
        // Without a ribbon page there is no chosen size, so the preview follows the size of the
        // scene.
        size = scene ? scene->sceneRect().size().toSize() : QSize();
    }
    if (size.isEmpty())
        return;
    // Rendering happens at the full output size and the picture is shrunk only for display, so a
    // large size makes each timer tick more expensive.
    m_previewImage = render(false, size);
    showPreview();
}

void ScreenshotMaker::backGroundMode(bool checked)
{
    // Changing the choice toggles two radio buttons, the one released and the one pressed; only
    // the pressed one is handled, so the preview is rendered once.
    if (!checked || !m_buttons)
        return;
    // With no button checked the id is -1, which becomes 0, the default background.
    m_backgroundKind = std::max(0, m_buttons->checkedId());
    updatePreview();
    updateBackgroundActions();
}

void ScreenshotMaker::backgroundColor(Qtitan::RibbonGalleryItem* item)
{
    // Gallery entries that carry no colour, and a null item, fail the cast and leave the chosen
    // colour as it was.
    auto* colour = dynamic_cast<Qtitan::GalleryItemFontColor*>(item);
    if (!colour || !colour->color().isValid())
        return;
    m_chosenColor = colour->color();
    updatePreview();
}

// Example: last folder /work/out and base name part give /work/out/part.png. The home folder is
// used until a file has been chosen in this run of the tool.
QString ScreenshotMaker::defaultFileName() const
{
    const QString folder = m_lastDirectory.isEmpty() ? QDir::homePath() : m_lastDirectory;
    return folder + QDir::separator() + m_baseName + QStringLiteral(".png");
}

bool ScreenshotMaker::writeImage(const QImage& image, const QString& fileName)
{
    // The format follows the file's suffix in lower case, so Photo.JPG is written as jpg.
    const QByteArray format = QFileInfo(fileName).suffix().toLower().toLocal8Bit();
    // An unknown format is refused before the file is touched.
    if (image.isNull() || format.isEmpty() || !QImageWriter::supportedImageFormats().contains(format))
        return false;
    // The data goes to a temporary file that replaces the target only on commit, so a failed write
    // leaves an existing file intact.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // Best quality for the lossy formats; PNG's quality is its compression, and 100 would
    // store the pixels uncompressed, so it keeps its normal level.
    const int quality = format == "png" ? -1 : 100;
    if (!image.save(&file, format.constData(), quality)) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

void ScreenshotMaker::save()
{
    QWidget* parent = hostWidget();
    if (!parent)
        return;
    // The picture is taken before the dialog opens, so it shows the view as it was when the
    // command was given.
    const QImage picture = render(true, m_imageSize);
    const QString proposed = defaultFileName();
    qDebug() << "Screenshot proposed as" << proposed;
    const QString chosen =
        QFileDialog::getSaveFileName(parent, tr("Save Image As"), proposed,
                                     QStringLiteral("PNG(*.png);;JPEG(*.jpeg *.jpg);;TIFF(*.tiff *.tif);;BMP(*.bmp)"));
    if (chosen.isEmpty())
        return;
    const QFileInfo info(chosen);
    // Remembered even if writing fails, so the next proposal starts in the same folder; cancelling
    // the dialog leaves it unchanged.
    m_lastDirectory = info.absolutePath();
    // The complete base name keeps inner dots: a.b.png is put together again from a.b and png.
    const QString file = m_lastDirectory + QDir::separator() + info.completeBaseName() + QStringLiteral(".") + info.suffix();
    if (!writeImage(picture, file)) {
        MessageShower::warning(parent, wide(tr("Save Image As")),
                               wide(tr("Unable to save image") + QStringLiteral(" :\n") + QDir::toNativeSeparators(file)),
                               {MB_Ok});
    }
}

void ScreenshotMaker::openImage()
{
    QWidget* parent = hostWidget();
    if (!parent)
        return;
    // Builds one filter entry from every format the image plugins can read, in the form "All
    // Images ( *.bmp *.png)".
    QString filter = tr("All Images") + QStringLiteral(" (");
    for (const QByteArray& format : QImageReader::supportedImageFormats())
        filter += QStringLiteral(" *.") + QString::fromLatin1(format);
    filter += QStringLiteral(")");
    const QString chosen = QFileDialog::getOpenFileName(parent, tr("Image File Name"), m_backgroundImagePath, filter);
    if (chosen.isEmpty() || !QFileInfo::exists(chosen))
        return;
    // Loaded here only to find out whether the file can be read; what is kept is its path, which
    // render() hands to the scene.
    const QImage picture(chosen);
    if (picture.isNull()) {
        MessageShower::critical(parent, L"Backround Image",
                                wide(tr("Unable to load image") + QStringLiteral(" :\n") + chosen), {MB_Ok});
        return;
    }
    // Reached only after a successful load, so a cancelled dialog or an unreadable file keeps the
    // previous background.
    m_backgroundImagePath = chosen;
    m_backgroundKind = Image;
    updatePreview();
}
