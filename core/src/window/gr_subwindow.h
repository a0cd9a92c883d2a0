#pragma once

// One document of the main window: an MDI sub-window around the 3D view that createTemplate
// builds. It reads files or a buffer on the document's loader thread and writes on its writer
// thread, turns their result codes into messages, asks before a modified document closes, and
// fills the document's ribbon groups. GUI thread only.

#include "services/gr_fileformats.h"

#include <QMap>
#include <QMdiSubWindow>
#include <QMetaObject>
#include <QPointer>
#include <QStringList>
#include <QtPlugin>

#include "interaction/lyr_actioninterface.h"

#include <functional>

class ActionFactory;
class GrDocument;
class GrGraphicsScene;
class GrGraphicsView;
class QAction;
class QMenu;
class QShortcut;

namespace Qtitan {
class RibbonBar;
class RibbonGroup;
}

class SubWindowInterface
{
public:
    virtual ~SubWindowInterface();
    virtual void createRibbonPages(Qtitan::RibbonBar* bar) = 0;
    virtual void stopCurrentAction() = 0;
};

#define SubWindowInterface_iid "zynviewer.uishell.subwindowinterface/1.0"
Q_DECLARE_INTERFACE(SubWindowInterface, SubWindowInterface_iid)

class SubWindow;

// One read into a sub-window, for the duration of one call.
class BaseLoadUtil
{
public:
    explicit BaseLoadUtil(SubWindow* target) : m_target(target) {}
    virtual ~BaseLoadUtil();
    [[nodiscard]] virtual bool isMultiple() const = 0;
    virtual bool startRead(GrDocument* document) = 0;
    [[nodiscard]] virtual bool isAdding() const;
    // The read road: starts the document's loader with the sub-window listening.
    void execute();

protected:
    SubWindow* m_target;
};

class FileLoadUtil : public BaseLoadUtil
{
public:
    FileLoadUtil(SubWindow* target, const QStringList& fileNames, bool add);
    [[nodiscard]] bool isMultiple() const override;
    bool startRead(GrDocument* document) override;
    [[nodiscard]] bool isAdding() const override;

private:
    QStringList m_fileNames;
    bool m_add;
};

class MemoryLoadUtil : public BaseLoadUtil
{
public:
    MemoryLoadUtil(SubWindow* target, const QByteArray& data, ZynViewer::EModelExchangeFormat format);
    [[nodiscard]] bool isMultiple() const override;
    bool startRead(GrDocument* document) override;

private:
    QByteArray m_data;
    ZynViewer::EModelExchangeFormat m_format;
};

// Builds the view with its document and scene, wired to each other; `parent` owns the view.
GrGraphicsView* createTemplate(QWidget* parent, std::function<QAction*(LYR::ActionType)> actionGetter);

class SubWindow : public QMdiSubWindow, public SubWindowInterface
{
    Q_OBJECT
    Q_INTERFACES(SubWindowInterface)
public:
    // Asks the save-file question of Save As; the file dialog unless replaced (tests).
    using SaveNameProvider = std::function<QString(QWidget* parent, const QString& caption, const QString& start,
                                                   const QString& filter, QString* selectedFilter)>;
    static void setSaveNameProvider(SaveNameProvider provider);

    SubWindow(QWidget* parent, ActionFactory* factory);
    ~SubWindow() override;

    void createRibbonPages(Qtitan::RibbonBar* bar) override;
    void stopCurrentAction() override;

    void load(const QStringList& fileNames, bool add);
    void loadFromMemory(const QByteArray& data, ZynViewer::EModelExchangeFormat format);
    bool save();
    bool saveAs();
    void activate();
    void deactivate();

    // Canonical path of the document's file (absolute when it does not exist); empty: untitled.
    QString curFile;

    [[nodiscard]] bool untitled() const { return isUntitled; }
    // True once the window has accepted its close; it is deleted later.
    [[nodiscard]] bool closeAccepted() const { return m_closeAccepted; }
    // The result code of the last finished read or write (0: success).
    [[nodiscard]] int lastOperationResult() const { return m_lastResult; }
    [[nodiscard]] const QMap<quint32, QAction*>& commandActions() const { return actions; }
    [[nodiscard]] GrGraphicsView* view() const;
    [[nodiscard]] GrDocument* document() const;
    [[nodiscard]] GrGraphicsScene* scene() const;
    // How the last read ended: its result code (0 success), whether it added to the document,
    // and its note (a failure's cause, or the warning of a read in part).
    [[nodiscard]] int lastReadResult() const { return m_lastReadResult; }
    [[nodiscard]] bool lastReadAdded() const { return m_lastReadAdded; }
    [[nodiscard]] const QString& lastReadNote() const { return m_lastReadNote; }

signals:
    void signalStartRWOperation(const QString& fileName, bool bWriter);
    void signalFinishRWOperation(const QString& fileName, bool bWriter);
    void signalUpdateRecentList(const QString& fileName);
    void signalCloseSubWindow(QMdiSubWindow* window);

public slots:
    void enableSectionMode(bool enable);
    void slotContinuesOrbit(bool checked);
    void slotStartFileOperation(const QString& fileName, bool bWriter, bool bAdd);
    void slotFinishFileOperation(const QString& fileName, bool bWriter, int bError);
    void slotFinishLoad(int loaderError);

protected:
    void closeEvent(QCloseEvent* event) override;

private slots:
    void slotRetryClose();

private:
    friend class BaseLoadUtil;

    void setCurrentFile(const QString& fileName);
    bool writeFile(const QString& fileName);
    // Save As starting at the given name.
    bool saveAs(const QString& startName);
    // The name with the native format's extension in place of its own.
    static QString nativeName(const QString& fileName);
    // What to do before writing a format that drops the document's comments or section planes.
    enum class LossAnswer { Write, UseSaveAs, Cancel };
    LossAnswer askBeforeLosingContent(const QString& fileName);
    bool maybeSave();
    void addToGroup(Qtitan::RibbonGroup* group, quint32 code, bool large, QMenu* menu = nullptr,
                    Qt::ToolButtonStyle style = Qt::ToolButtonIconOnly, int imageSize = 0);
    [[nodiscard]] QAction* action(quint32 code) const { return actions.value(code); }
    [[nodiscard]] QWidget* parentWidgetForMessages() const;
    // The shared actions follow the active window only.
    void connectSharedActions();
    void disconnectSharedActions();
    void deleteRibbonFill();
    // The view's scene gives up its OpenGL resources and tools while the view still stands.
    void closeView();

    bool isUntitled = true;
    bool multipleFiles = false;
    int m_lastReadResult = 0;
    bool m_lastReadAdded = false;
    QString m_lastReadNote;
    ActionFactory* factory;
    QMap<quint32, QAction*> actions;
    QShortcut* deleteShortcut = nullptr;

    // What the last ribbon fill made; deleted by the next one.
    QList<QPointer<QObject>> m_ribbonFill;
    bool m_ribbonFilled = false;
    QMetaObject::Connection m_sectionConnection;
    QMetaObject::Connection m_selectionConnection;
    // The close retry on the main window's end of a long operation; at most one.
    QMetaObject::Connection m_retryConnection;
    // Save chosen at close: close once the write has succeeded.
    bool m_closeAfterWrite = false;
    bool m_viewClosed = false;
    int m_lastResult = 0;
    bool m_closeAccepted = false;

    static int untitledCounter;
};
