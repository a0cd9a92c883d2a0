// The control's selection object.
#pragma once

#include <hostlink/comids.h>

#include <QObject>
#include <QStringList>

class EditorDocument;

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

private:
    EditorDocument* m_editor = nullptr;
};

} // namespace Ax

