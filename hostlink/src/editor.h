// The control's editor object: a host's access to the model of one control.
#pragma once

#include <hostlink/comids.h>

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <deque>

class DeleteManager;
class EditorDocument;
class GrObject;

namespace Ax {

class Editor : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("ClassID", HOSTLINK_CLSID_AxEditor)
    Q_CLASSINFO("InterfaceID", HOSTLINK_IID_IAxEditor)
    Q_CLASSINFO("EventsID", HOSTLINK_IID_IAxEditorEvents)
    Q_CLASSINFO("ToSuperClass", "Editor")

public:
    enum ObjectType : int {
        ot_unknown = 0,
        ot_model = 1,
        ot_assembly = 2,
        ot_instance = 3,
        ot_solid = 4,
        ot_mesh = 5,
        ot_comment = 6
    };
    Q_ENUM(ObjectType)
    // A host may pass any number: the fixed type makes every one a valid value.
    enum OpenType : int {
        opt_ACIS = 0,
        opt_IGES = 1,
        opt_JT = 2,
        opt_Parasolid = 3,
        opt_STEP = 4,
        opt_STL = 5,
        opt_VRML = 6,
        opt_Zyn = 7
    };
    Q_ENUM(OpenType)

    explicit Editor(EditorDocument* editor, QObject* parent = nullptr);
    ~Editor() override;
    Editor(const Editor&) = delete;
    Editor& operator=(const Editor&) = delete;

    [[nodiscard]] EditorDocument* editorDocument() const { return m_editor; }

    // The kind a host sees for a graphic object kind.
    [[nodiscard]] static ObjectType objectType(int grObjectType);
    // The exchange format a host's open type reads: anything outside the foreign formats is native.
    [[nodiscard]] static int exchangeFormat(int openType);

signals:
    void signalBeginModelLoading();
    // The read's result code: 0 success, otherwise the loader's failure code.
    void signalEndModelLoading(unsigned int error);
    void signalAppendObject(const QString& objId, const QString& parentobjId, const QString& objName,
                            Ax::Editor::ObjectType type);
    void signalModelCleared();
    void signalCountObjects(int minimum, int maximum);
    void signalCurrentIndexObject(int currentIndex);

public slots:
    void openFiles(const QStringList& fileNames, bool clear);
    void openFromMemory(const QByteArray& bytes, Ax::Editor::OpenType type, bool clear);
    // False when the save cannot start: a name the writer would change or cannot write, or
    // another read or write running. A write that fails later is logged.
    bool saveAsFile(const QString& fileName);
    void clearModel();
    void breakReadWrite();
    bool getObjectColour(const QString& objId, int& alpha, int& red, int& green, int& blue);
    void setObjectColour(const QString& objId, int alpha, int red, int green, int blue);
    bool isObjectVisible(const QString& objId);
    void setObjectVisible(const QString& objId, bool visible);
    void deleteObject(const QStringList& id);

private slots:
    void finishFileOperation(const QString& fileName, bool bWriter, int error);
    void appendObject(GrObject* pObject, GrObject* pParent);
    void finishModelLoading(GrObject* pModel);

private:
    // Connects and starts the operation the document just made; false when there is none.
    bool startOperation();
    void raiseFinishedReads();
    void repaint();

    EditorDocument* m_editor = nullptr;
    DeleteManager* m_deleteManager = nullptr;
    // A read ends for the host once both its result code and the document's rebuild have arrived;
    // both come queued, in either order, one of each per read.
    std::deque<int> m_readCodes;
    int m_rebuilds = 0;
    int m_readsRunning = 0;
};

// An object id a host sent: unsigned decimal text; false for anything else.
bool objectIdFromText(const QString& text, unsigned int& id);

} // namespace Ax
