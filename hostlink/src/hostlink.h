// The embeddable control: the document's 3D view as a widget that COM hosts create, with getters
// for the objects through which they drive it. Everything runs on the host's GUI thread.
#pragma once

#include <hostlink/comids.h>

#include "services/gr_ieditorgetter.h"
#include "viewscene/gr_graphicsview.h"

#include <memory>

class PluginManager;

namespace Ax {

class Editor;
class ProcessManager;
class SceneManager;
class SelectManager;
class ViewPort;

class ZynViewActiveX : public GrGraphicsViewEmbeded, public IEditorGetter
{
    Q_OBJECT
    Q_CLASSINFO("ClassID", HOSTLINK_CLSID_AxZynViewActiveX)
    Q_CLASSINFO("InterfaceID", HOSTLINK_IID_IAxZynViewActiveX)
    Q_CLASSINFO("EventsID", HOSTLINK_IID_IAxZynViewActiveXEvents)

public:
    // A host may pass any number: the fixed type makes every one a valid value.
    enum Language : int { en = 0, ru = 1 };
    Q_ENUM(Language)

    explicit ZynViewActiveX(QWidget* parent = nullptr);
    ~ZynViewActiveX() override;
    ZynViewActiveX(const ZynViewActiveX&) = delete;
    ZynViewActiveX& operator=(const ZynViewActiveX&) = delete;

    // Builds the document, scene, editor document, the five objects and the plug-in manager once;
    // false when that was done before.
    bool init() override;
    // Null before init.
    [[nodiscard]] IEditorDocument* editorDocument() override;

    // The plug-in manager of this control (null before init).
    [[nodiscard]] PluginManager* pluginManager() const;
    // This control's editor document and plug-in manager become the process's current ones.
    void makeCurrent();

public slots:
    void setLanguage(Ax::ZynViewActiveX::Language lang);
    Ax::ViewPort* getViewPort();
    Ax::Editor* getEditor();
    Ax::ProcessManager* getProcessManager();
    Ax::SelectManager* getSelectManager();
    Ax::SceneManager* getSceneManager();

protected:
    bool event(QEvent* event) override;

private:
    struct Private;
    Private* d = nullptr;
};

// The interface language a host's value selects: Russian for ru, English for anything else.
[[nodiscard]] int languageIndex(int lang);

} // namespace Ax

