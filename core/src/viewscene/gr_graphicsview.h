#pragma once

// The Qt graphics view of one document: an OpenGL viewport, the document's scene, and the rule
// that only the active sub-window's view paints. GUI thread only.

#include <QPointer>
#include <QDateTime>
#include <QGraphicsView>
#include <QString>

#include "zyn/values3d.h"

class EditorDocument;
class GrDocument;
class GrGraphicsScene;

namespace Viewer {

enum ExportDataType : int { NoData = 0, CommentData = 1 };
enum ExternalDataResult : int { NoAnswer = 0, Accepted = 1, Cancelled = 2 };

class ExportData
{
public:
    virtual ~ExportData() = default;
    [[nodiscard]] virtual int type() const { return NoData; }
};

// A 3D comment as the embedding host exchanges it.
class ExportCommentData : public ExportData
{
public:
    [[nodiscard]] int type() const override { return CommentData; }
    // False at the origin: the host gave no camera.
    [[nodiscard]] bool IsValidPosition() const;
    [[nodiscard]] bool IsValidTarget() const;
    [[nodiscard]] bool IsValidUpVector() const;

    MbCartPoint3D firstPoint;
    MbCartPoint3D secondPoint;
    QString text;
    QString user;
    QDateTime dateTime;
    MbCartPoint3D cameraPosition;
    MbCartPoint3D cameraTarget;
    MbVector3D cameraUp;
};

} // namespace Viewer

class GrGraphicsView : public QGraphicsView
{
public:
    explicit GrGraphicsView(QWidget* parent = nullptr);
    ~GrGraphicsView() override;
    GrGraphicsView(const GrGraphicsView&) = delete;
    GrGraphicsView& operator=(const GrGraphicsView&) = delete;

    // Once: the OpenGL viewport with its surface format; false when already done.
    virtual bool init();
    [[nodiscard]] virtual bool embeded() const;

    void setDocument(GrDocument* document) { m_document = document; }
    [[nodiscard]] GrDocument* document() const { return m_document; }
    [[nodiscard]] EditorDocument* editorDocument() const { return m_editor; }
    [[nodiscard]] GrGraphicsScene* graphicScene() const;
    [[nodiscard]] bool isInitialized() const { return m_initialized; }
    // The editor facade and the idle default tool; `connectTree` also passes the tree's
    // show/hide changes to the facade. Needs the scene and the document.
    void createActionDefault(bool connectTree);

    // Whether OpenGL 2.1 is there, asked once per process.
    [[nodiscard]] static bool hasOpenGl21();
    // The multisampling a view set up now asks for: 4 with the "antialiasing" option, else none.
    // A view keeps the count it was set up with (its context cannot change format).
    [[nodiscard]] static int antialiasingSamples();

protected:
    bool event(QEvent* event) override;
    void enterEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

    // Whether this view is the one that paints: embedded, outside an MDI area or active in it.
    [[nodiscard]] bool isActiveView() const;

private:
    EditorDocument* m_editor = nullptr;
    GrDocument* m_document = nullptr;
    bool m_initialized = false;
    bool m_closed = false;
};

// The view inside the embeddable control.
class GrGraphicsViewEmbeded : public GrGraphicsView
{
    Q_OBJECT

public:
    explicit GrGraphicsViewEmbeded(QWidget* parent = nullptr);
    [[nodiscard]] bool embeded() const override;

    // Parses the host's JSON text (anything but an object gives an empty object) and hands it
    // to the current tool.
    void requestCommandJSON(const QString& request);
    // Hands the host's comment data to the current tool.
    void acceptExternalData(const Viewer::ExportData* data);

    // Marks a reply being raised to the host for as long as it lives. A host may answer a reply
    // at once (a tool may wait for that answer); a request made while a reply to such an answer
    // is raised waits until the replies return, so a host that answers every reply with a new
    // request cannot nest them without bound.
    class ReplyScope
    {
    public:
        explicit ReplyScope(GrGraphicsViewEmbeded* view);
        ~ReplyScope();
        ReplyScope(const ReplyScope&) = delete;
        ReplyScope& operator=(const ReplyScope&) = delete;

    private:
        QPointer<GrGraphicsViewEmbeded> m_view;
    };

signals:
    void signalExternalData(Viewer::ExportDataType inptype, Viewer::ExternalDataResult& res);
    void signalResponseCommandJSON(const QString& response);

protected:
    [[nodiscard]] GrGraphicsScene* crateScene();

private:
    int m_replyDepth = 0;
};
