// The control's editor object: a host's access to the model of one control.
#pragma once

#include <hostlink/comids.h>

#include <QObject>

class EditorDocument;

namespace Ax {

class Editor : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("ClassID", HOSTLINK_CLSID_AxEditor)
    Q_CLASSINFO("InterfaceID", HOSTLINK_IID_IAxEditor)
    Q_CLASSINFO("EventsID", HOSTLINK_IID_IAxEditorEvents)
    Q_CLASSINFO("ToSuperClass", "Editor")

public:
    explicit Editor(EditorDocument* editor, QObject* parent = nullptr);
    ~Editor() override;

    [[nodiscard]] EditorDocument* editorDocument() const { return m_editor; }

private:
    EditorDocument* m_editor = nullptr;
};

} // namespace Ax

