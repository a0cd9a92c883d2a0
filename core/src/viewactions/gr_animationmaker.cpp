/*
 * Puts a ribbon page in front of an assembly's animation controller. AnimationMaker builds the
 * animator and the page in its constructor, and its slots pass each click to the animator and then
 * call updateButtons, so the buttons show the animator's state and not the click's. The speed
 * slider is wired straight to the animator. Stop halts the timer before the page goes.
 */
#include "viewactions/gr_animationmaker.h"

#include "services/gr_actionfactory.h"
#include "services/gr_icons.h"
#include "services/gr_mainwindowinterface.h"
#include "viewactions/gr_actionenabler.h"
#include "viewdocument/gr_document.h"
#include "viewdocument/gr_model.h"
#include "vieweditor/gr_editordocument.h"
#include "viewscene/gr_graphicsview.h"

#include "zyn/assembly.h"
#include "zyn/matrix.h"
#include "zyn/model.h"

#include <qtitan/ribbongroup.h>
#include <qtitan/ribbonpage.h>

#include <QAction>
#include <QSlider>

#include <vector>

const int MtAssemblyAnimator::ANIMATION_INTERVAL = 50;

MtAssemblyAnimator::MtAssemblyAnimator(MbAssembly&, EditorDocument& editor) : m_editor(&editor)
{
    // Without an interval the timer would fire on every pass of the event loop.
    m_timer.setInterval(ANIMATION_INTERVAL);
}

MtAssemblyAnimator::~MtAssemblyAnimator() = default;

void MtAssemblyAnimator::start()
{
    m_timer.start();
}

void MtAssemblyAnimator::stop()
{
    m_timer.stop();
    m_step = 0;
}

bool MtAssemblyAnimator::isActive() const
{
    return m_timer.isActive();
}

void MtAssemblyAnimator::speedChanged(int value)
{
    m_speed = value;
}

void MtAssemblyAnimator::onTimer() {}

void MtAssemblyAnimator::actions() {}

bool MtAssemblyAnimator::existAnimation(GrGraphicsView*)
{
    return false;
}

// Follows the view to its kernel model and gives up with null at the first missing link. The model
// fills both arrays, but only the first item counts; the matrices are collected because the call
// asks for them.
MbAssembly* MtAssemblyAnimator::getRootAssembly(GrGraphicsView* view)
{
    GrDocument* document = view ? view->document() : nullptr;
    GrModel* graphics = document ? document->graphicsModel() : nullptr;
    MbModel* model = graphics ? graphics->model() : nullptr;
    if (!model)
        return nullptr;
    RPArray<MbItem> items;
    std::vector<MbMatrix3D> matrices;
    model->GetItems(st_Assembly, MbMatrix3D(), items, matrices);
    return items.empty() ? nullptr : dynamic_cast<MbAssembly*>(items[0]);
}

AnimationMaker::AnimationMaker(IEditorDocument* editor, MainWindowInterface* host)
    : ActionBase(static_cast<int>(kType), L"AnimationMaker", editor), m_host(host)
{
    buildPage();
}

AnimationMaker::~AnimationMaker()
{
    // The animator is created without a parent, so nothing else deletes it; deleting null is
    // harmless when no page was built.
    delete m_animator;
}

LYR::ActionType AnimationMaker::GetTypeAction()
{
    return kType;
}

void AnimationMaker::Stop(bool value)
{
    ActionBase::Stop(value);
    if (m_animator)
        m_animator->stop();
    // The exchange clears m_page before the host is called, so page() already gives null while the
    // page is being removed.
    if (m_host)
        m_host->removePage(std::exchange(m_page, nullptr));
}

// Returns early without an assembly or a fitting editor, leaving the animator, the page and the
// buttons null; the slots check for that.
void AnimationMaker::buildPage()
{
    GrGraphicsView* view = m_host ? m_host->currentView() : nullptr;
    MbAssembly* assembly = MtAssemblyAnimator::getRootAssembly(view);
    // The animator works on the main window's facade only; another kind gets no page.
    auto* facade = dynamic_cast<EditorDocument*>(editorDocument());
    if (!assembly || !facade)
        return;
    // Created before the page, so the animator exists even when the host gives no page. Repeat is
    // on from the start, and the Repeat button therefore opens checked.
    m_animator = new MtAssemblyAnimator(*assembly, *facade);
    m_animator->setRepeate(true);
    connect(m_animator, &MtAssemblyAnimator::animationStoped, this, &AnimationMaker::updateButtons);

    m_page = m_host->addPage(tr("Animation"), true);
    if (!m_page)
        return;
    m_page->setContextTitle(tr("Animation Maker"));
    m_page->setContextColor(Qtitan::RibbonPage::ContextColorRed);

    Qtitan::RibbonGroup* file = m_page->addGroup(tr("File"));
    if (ActionEnabler* enabler = GetActionEnabler()) {
        // A missing entry yields null and simply leaves the group without a button.
        if (UIAction* select = enabler->actionsAll().value(1, nullptr))
            file->addAction(select, Qt::ToolButtonTextUnderIcon);
    }

    Qtitan::RibbonGroup* control = m_page->addGroup(tr("Control"));
    // Each action belongs to the page and goes with it. The loop sets the large image for all
    // three group sizes, so the icon does not shrink when the ribbon narrows.
    auto addButton = [this, control](ImagesId icon, const QString& text, void (AnimationMaker::*slot)()) {
        auto* action = new QAction(icons(icon), text, m_page);
        action->setToolTip(text);
        action->setCheckable(true);
        connect(action, &QAction::triggered, this, slot);
        control->addAction(action, Qt::ToolButtonTextUnderIcon);
        if (Qtitan::RibbonControl* button = control->controlByAction(action)) {
            for (auto size : {Qtitan::RibbonControlSizeDefinition::GroupLarge,
                              Qtitan::RibbonControlSizeDefinition::GroupMedium,
                              Qtitan::RibbonControlSizeDefinition::GroupSmall})
                button->sizeDefinition(size)->setImageSize(Qtitan::RibbonControlSizeDefinition::ImageLarge);
        }
        return action;
    };
    m_stop = addButton(IMG_STOP, tr("Stop Animation"), &AnimationMaker::slotStopAnimation);
    m_play = addButton(IMG_PLAY, tr("Play Animation"), &AnimationMaker::slotPlayAnimation);
    m_repeat = addButton(IMG_REPEAT, tr("Repeat Animation"), &AnimationMaker::slotRepeatAnimation);
    m_speed = new QSlider(Qt::Vertical);
    m_speed->setRange(1, 10);
    control->addWidget(QIcon(), tr("Speed") + QStringLiteral(":"), m_speed);
    // Connected before the value is set, on purpose: the range has already moved the slider to 1,
    // so setting 5 is a change, and the signal takes the animator's speed from 0 to 5. In the
    // reverse order the speed would stay 0 until the user moved the slider.
    connect(m_speed, &QSlider::valueChanged, m_animator, &MtAssemblyAnimator::speedChanged);
    m_speed->setValue(5);
    updateButtons();
}

void AnimationMaker::slotStopAnimation()
{
    if (m_animator)
        m_animator->stop();
    // A click on a checkable button flips it by itself: pressing Stop while nothing plays would
    // uncheck it, and this call checks it again.
    updateButtons();
}

void AnimationMaker::slotPlayAnimation()
{
    if (m_animator)
        m_animator->start();
    updateButtons();
}

void AnimationMaker::slotRepeatAnimation()
{
    if (m_animator)
        m_animator->setRepeate(!m_animator->isRepeate());
    updateButtons();
}

// Stop and Play always show opposite states. The slots listen to triggered, which setChecked does
// not emit, so this cannot call them back. Testing m_stop covers all three buttons, since they are
// created together.
void AnimationMaker::updateButtons()
{
    if (!m_animator || !m_stop)
        return;
    m_stop->setChecked(!m_animator->isActive());
    m_play->setChecked(m_animator->isActive());
    m_repeat->setChecked(m_animator->isRepeate());
}
