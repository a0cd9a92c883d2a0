// The control's selection object.
#pragma once

#include <hostlink/comids.h>

#include <QObject>
#include <QStringList>

class EditorDocument;
class SelectManager;

namespace Ax {

class SelectManager : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("ToSuperClass", "SelectManager")
    Q_CLASSINFO("ClassID", HOSTLINK_CLSID_AxSelectManager)
    Q_CLASSINFO("InterfaceID", HOSTLINK_IID_IAxSelectManager)
    Q_CLASSINFO("EventsID", HOSTLINK_IID_IAxSelectManagerEvents)

public:
    explicit SelectManager(EditorDocument* editor, QObject* parent = nullptr);
    ~SelectManager() override;

    [[nodiscard]] EditorDocument* editorDocument() const { return m_editor; }

signals:
    void signalObjectSelectionChanged(const QStringList& newObjects);

public slots:
    void setSelectionShader(bool onShader);
    // Whether the primitive of the object is selected, alone or with its whole object.
    bool isObjectSelected(const QString& objId, const QString& objPrimId);
    // The whole object; the primitive id is not used.
    void setObjectSelected(const QString& objId, const QString& objPrimId, bool select);
    void unselectAll();
    QStringList selectedObjects();

private:
    void selectionChanged();
    // Raises the event now, or, when a host's handler of it is running, once that returns: a
    // host that changes the selection inside the event cannot nest events without bound.
    void raiseSelectionChanged();

    EditorDocument* m_editor = nullptr;
    ::SelectManager* m_selectManager = nullptr;
    bool m_raising = false;
    bool m_raiseQueued = false;
};

} // namespace Ax
