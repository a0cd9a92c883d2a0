#pragma once

// The four tools that move the camera by mouse drags, each driving one camera process of the
// scene: a press activates it, each move feeds it, the release deactivates it, with the reduced
// level of detail (and, when the option asks, no edges) while dragging. A tool that is not a
// command (the scene's middle-button tool) ends itself on release. GUI thread only.

#include "viewactions/gr_actionbase.h"

#include <QPointer>

class QAbstractEventDispatcher;

namespace LYR {
class ProcessManager;
class RenderContainer;
} // namespace LYR

class ActionNavigation : public ActionBase
{
    Q_OBJECT

public:
    ~ActionNavigation() override;

    [[nodiscard]] LYR::ActionType GetTypeAction() override;
    void Start(int state) override;
    void Stop(bool update) override;
    void Trigger() override;
    void UpdateMouseCursor() override;
    void MouseMoveEvent(LYR::OMouseEvent& event) override;
    void MousePressEvent(LYR::OMouseEvent& event) override;
    void MouseReleaseEvent(LYR::OMouseEvent& event) override;

protected:
    // `sendsBox`: the press gives the process the content's box; `hidesEdges`: the drag may hide
    // edges.
    ActionNavigation(unsigned int code, const std::wstring& name, IEditorDocument* editor, int processId,
                     int cursor, bool sendsBox, bool hidesEdges);

    [[nodiscard]] LYR::ProcessManager* processes() const;
    void setLevelOfDetail(bool on);
    // Before a press is handled; the orbit ends its spin here.
    virtual void beforePress() {}
    // At release; true when the tool keeps the process running (a spin).
    virtual bool keepsRunningAfterRelease() { return false; }

private:
    int m_processId;
    int m_cursor;
    bool m_sendsBox;
    bool m_hidesEdges;
};

class ActionPanoramic : public ActionNavigation
{
    Q_OBJECT
public:
    explicit ActionPanoramic(IEditorDocument* editor);
};

class ActionRotate : public ActionNavigation
{
    Q_OBJECT
public:
    explicit ActionRotate(IEditorDocument* editor);
};

class ActionZoom : public ActionNavigation
{
    Q_OBJECT
public:
    explicit ActionZoom(IEditorDocument* editor);
};

// With continuous orbit on, a drag released while turning keeps the model spinning by the last
// turn's angles at every wake-up of the GUI thread's event dispatcher, until a press or Stop.
class ActionOrbit : public ActionNavigation
{
    Q_OBJECT
public:
    explicit ActionOrbit(IEditorDocument* editor);
    ~ActionOrbit() override;

    void Start(int state) override;
    void Stop(bool update) override;

public slots:
    void awake();

protected:
    void beforePress() override;
    bool keepsRunningAfterRelease() override;

private:
    QPointer<QAbstractEventDispatcher> m_dispatcher;
};
