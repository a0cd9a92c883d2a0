#pragma once

// Assembly animation: a controller with a timer, a speed and a repeat switch, and the tool whose
// ribbon page drives it. No animation step exists yet, so playing moves nothing.

#include "viewactions/gr_actionbase.h"

#include <QMutex>
#include <QObject>
#include <QTimer>

class EditorDocument;
class GrGraphicsView;
class MainWindowInterface;
class MbAssembly;
class QAction;
class QSlider;

namespace Qtitan {
class RibbonPage;
}

class MtAssemblyAnimator : public QObject
{
    Q_OBJECT
public:
    // Milliseconds between two steps.
    static const int ANIMATION_INTERVAL;

    // The editor must be the main window's facade; the factory checks it first.
    MtAssemblyAnimator(MbAssembly& assembly, EditorDocument& editor);
    ~MtAssemblyAnimator() override;

    void start();
    void stop();
    [[nodiscard]] bool isActive() const;
    [[nodiscard]] bool isRepeate() const { return m_repeate; }
    void setRepeate(bool repeate) { m_repeate = repeate; }
    [[nodiscard]] int speed() const { return m_speed; }
    [[nodiscard]] int interval() const { return m_timer.interval(); }

    // Whether the view's model has an animation to play; none is defined yet.
    static bool existAnimation(GrGraphicsView* view);
    // The first assembly of the view's kernel model, or null.
    static MbAssembly* getRootAssembly(GrGraphicsView* view);

public slots:
    void speedChanged(int value);

signals:
    void animationStoped();

private:
    void onTimer();
    void actions();

    EditorDocument* m_editor;
    QTimer m_timer;
    QMutex m_mutex;
    int m_step = 0;
    int m_speed = 0;
    bool m_repeate = false;
};

class AnimationMaker : public ActionBase
{
    Q_OBJECT
public:
    static constexpr LYR::ActionType kType = static_cast<LYR::ActionType>(0xF000001D);

    // A page and an animator only when the host's current view holds an assembly and the editor
    // is the main window's facade.
    AnimationMaker(IEditorDocument* editor, MainWindowInterface* host);
    ~AnimationMaker() override;

    LYR::ActionType GetTypeAction() override;
    void Stop(bool value) override;

    [[nodiscard]] Qtitan::RibbonPage* page() const { return m_page; }
    [[nodiscard]] MtAssemblyAnimator* animator() const { return m_animator; }
    [[nodiscard]] QAction* stopAction() const { return m_stop; }
    [[nodiscard]] QAction* playAction() const { return m_play; }
    [[nodiscard]] QAction* repeatAction() const { return m_repeat; }
    [[nodiscard]] QSlider* speedSlider() const { return m_speed; }

public slots:
    void slotStopAnimation();
    void slotPlayAnimation();
    void slotRepeatAnimation();

private:
    void buildPage();
    void updateButtons();

    MainWindowInterface* m_host;
    Qtitan::RibbonPage* m_page = nullptr;
    QAction* m_stop = nullptr;
    QAction* m_play = nullptr;
    QAction* m_repeat = nullptr;
    QSlider* m_speed = nullptr;
    MtAssemblyAnimator* m_animator = nullptr;
};
