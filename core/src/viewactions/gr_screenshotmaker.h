#pragma once

// The screenshot tool: a ribbon page for the size and background of the picture, a preview
// floating in the top-right corner of the view (refreshed every second so that it follows the
// camera), and the save of the picture as PNG, JPEG, TIFF or BMP.

#include "viewactions/gr_actionbase.h"

#include <qtitan/ribbonpage.h>

#include <QAction>
#include <QColor>
#include <QComboBox>
#include <QRadioButton>
#include <QSpinBox>
#include <QFrame>
#include <QGraphicsProxyWidget>
#include <QImage>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QTimer>
#include <QVector>

class MainWindowInterface;
class QButtonGroup;
class QLabel;
class QMenu;

namespace Qtitan {
class RibbonGallery;
class RibbonGalleryGroup;
class RibbonGalleryItem;
}

// The largest side a picture may have: the renderbuffer limit capped at 4000 with framebuffer
// objects, 2000 without.
int screenshotMaxSide(bool framebuffers, int renderbufferLimit);

// The preview window: a label showing the picture.
class PreviewScreenshot : public QFrame
{
    Q_OBJECT
public:
    explicit PreviewScreenshot(QWidget* parent = nullptr);
    [[nodiscard]] QLabel* label() const { return m_label; }

private:
    QLabel* m_label;
};

// Shows the preview window inside the view's scene, always wholly inside it.
class GraphicsWidget : public QGraphicsProxyWidget
{
    Q_OBJECT
public:
    explicit GraphicsWidget(Qt::WindowFlags flags);

    // `proposed` moved so that the item's bounding rectangle of `size` lies inside `scene`, the
    // left and top edges winning when it cannot.
    static QPointF keptInside(const QPointF& proposed, const QRectF& bounds, const QRectF& scene);

protected:
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;
    void resizeEvent(QGraphicsSceneResizeEvent* event) override;
};

class ScreenshotMaker : public ActionBase
{
    Q_OBJECT
public:
    static constexpr LYR::ActionType kType = static_cast<LYR::ActionType>(0xF000001C);
    enum Background { Default = 0, Transparent = 1, Color = 2, Image = 3 };

    ScreenshotMaker(IEditorDocument* editor, MainWindowInterface* host);
    ~ScreenshotMaker() override;

    LYR::ActionType GetTypeAction() override;
    void Stop(bool value) override;

    // What the tool's controls and choices hold, for the host's checks.
    [[nodiscard]] Qtitan::RibbonPage* page() const { return m_page; }
    [[nodiscard]] QComboBox* sizeList() const { return m_sizeList; }
    [[nodiscard]] QSpinBox* widthBox() const { return m_width; }
    [[nodiscard]] QSpinBox* heightBox() const { return m_height; }
    [[nodiscard]] QRadioButton* backgroundButton(Background kind) const;
    [[nodiscard]] QAction* colorAction() const { return m_colorAction; }
    [[nodiscard]] QAction* imageAction() const { return m_imageAction; }
    [[nodiscard]] Qtitan::RibbonGallery* gallery() const { return m_gallery; }
    [[nodiscard]] PreviewScreenshot* preview() const { return m_preview; }
    [[nodiscard]] GraphicsWidget* previewItem() const { return m_proxy; }
    [[nodiscard]] QTimer& refreshTimer() { return m_timer; }
    [[nodiscard]] const QImage& previewImage() const { return m_previewImage; }
    [[nodiscard]] const QImage& shownImage() const { return m_shownImage; }
    [[nodiscard]] QSize imageSize() const { return m_imageSize; }
    [[nodiscard]] int maxSide() const { return m_maxSide; }
    [[nodiscard]] int backgroundKind() const { return m_backgroundKind; }
    [[nodiscard]] QColor chosenColor() const { return m_chosenColor; }
    [[nodiscard]] QString baseName() const { return m_baseName; }
    [[nodiscard]] QString lastDirectory() const { return m_lastDirectory; }
    [[nodiscard]] QString backgroundImagePath() const { return m_backgroundImagePath; }
    // The file the save dialog proposes.
    [[nodiscard]] QString defaultFileName() const;

    // Writes `image` to `fileName` in the format its suffix names; the file is replaced only
    // once the whole picture is written. False (and the old file untouched) otherwise.
    static bool writeImage(const QImage& image, const QString& fileName);

public slots:
    void initialized();
    void imageSizeChanged();
    void normalSizeChanged(int index);
    void save();
    void backGroundMode(bool checked);
    void backgroundColor(Qtitan::RibbonGalleryItem* item);
    void openImage();
    void updatePreview();

private:
    void buildPage();
    void buildPreview();
    void updateBackgroundActions();
    [[nodiscard]] QImage render(bool forSaving, const QSize& size) const;
    void showPreview();
    [[nodiscard]] QWidget* hostWidget() const;

    QImage m_previewImage;
    QImage m_shownImage;
    QColor m_chosenColor = Qt::white;
    QString m_backgroundImagePath;
    Qtitan::RibbonGallery* m_gallery = nullptr;
    // Holds the gallery; the tool's, as the page may go first.
    QMenu* m_colorMenu = nullptr;
    double m_aspect = 4.0 / 3.0;
    QSize m_previewBox{400, 225};
    int m_backgroundKind = Default;
    QVector<QSize> m_presets;
    QSize m_imageSize{800, 600};
    QString m_baseName;
    QString m_lastDirectory;
    int m_maxSide = 2000;
    QPointer<Qtitan::RibbonPage> m_page;
    GraphicsWidget* m_proxy = nullptr;
    PreviewScreenshot* m_preview = nullptr;
    QPointer<QComboBox> m_sizeList;
    QPointer<QSpinBox> m_width;
    QPointer<QSpinBox> m_height;
    Qtitan::RibbonGalleryGroup* m_galleryGroup = nullptr;
    QButtonGroup* m_buttons = nullptr;
    QPointer<QRadioButton> m_radios[4];
    QPointer<QAction> m_imageAction;
    QPointer<QAction> m_colorAction;
    QTimer m_timer;
    MainWindowInterface* m_host;
};
