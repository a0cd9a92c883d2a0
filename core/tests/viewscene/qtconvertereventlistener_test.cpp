// The input converter on a plain widget placed off its window's origin: each Qt pointer event
// becomes the library event of the table, with the flags and the truncated positions, sent to the
// target (mouse events at once, hover moves coalesced until the loop turns); wheel and key events are not converted, and the widget still gets every event.

#include "viewscene/gr_qtconvertereventlistener.h"

#include <QApplication>
#include <QHoverEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWidget>

#include "corelib/kernel/lyr_event.h"
#include "viewer/lyr_base_application.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Sends hand-built Qt events straight to a child widget and compares what a recording target
// receives with the expected library events. The fixture puts a converter on the widget and aims
// it at the target, and the target copies the values of each event into a record. sendEvent runs
// synchronously, so mouse results can be read at once, while a waiting hover needs
// sendPostedEvents to stand in for a turn of the loop. The widget's own counter checks the other
// side: that Qt's mouse events still arrive there.
struct Received {
    int type = -1;
    unsigned flags = 0;
    int x = 0, y = 0;         // window position (mouse) or position (hover)
    int screenX = 0, screenY = 0;
    // The -1 tells a record that no hover filled from a hover that reports an old position of 0.
    int oldX = -1, oldY = -1; // hover only
};

class Target : public LYR::Object
{
public:
    std::vector<Received> m_received;

    // The dynamic type decides which fields are filled. An event that is neither mouse nor hover
    // is still recorded, with its type alone, so an unexpected one shows up in the count.
    bool OnEvent(LYR::ProcessEvent* event) override
    {
        Received r;
        r.type = event->GetType();
        if (auto* mouse = dynamic_cast<LYR::MouseEvent*>(event)) {
            r.flags = mouse->GetFlags();
            r.x = mouse->GetWindowPos().GetX();
            r.y = mouse->GetWindowPos().GetY();
            r.screenX = mouse->GetScreenPos().GetX();
            r.screenY = mouse->GetScreenPos().GetY();
        } else if (auto* hover = dynamic_cast<LYR::HoverEvent*>(event)) {
            r.flags = hover->GetFlags();
            r.x = hover->GetPosition().GetX();
            r.y = hover->GetPosition().GetY();
            r.oldX = hover->GetOldPosition().GetX();
            r.oldY = hover->GetOldPosition().GetY();
        }
        m_received.push_back(r);
        return LYR::Object::OnEvent(event);
    }
};

// The handlers leave the event accepted and do not call the base, so Qt does not pass it on to the
// parent window. Hover, wheel and key events are not counted.
class CountingWidget : public QWidget
{
public:
    using QWidget::QWidget;
    int m_events = 0;

protected:
    void mousePressEvent(QMouseEvent*) override { ++m_events; }
    void mouseReleaseEvent(QMouseEvent*) override { ++m_events; }
    void mouseDoubleClickEvent(QMouseEvent*) override { ++m_events; }
    void mouseMoveEvent(QMouseEvent*) override { ++m_events; }
};

// The Qt values to send, then the library type and flags expected for them.
struct Row {
    const char* name;
    QEvent::Type qtType;
    Qt::MouseButton button;
    // The buttons still down after the event, as Qt reports them: a release names its button above
    // but holds none here, and a move names no button and may hold several.
    Qt::MouseButtons buttons;
    Qt::KeyboardModifiers modifiers;
    int type;
    unsigned flags;
};

// The tests below that use TEST_F share this fixture but have no parameter, so GetParam may be
// called only from the TEST_P body.
class ConverterTest : public ::testing::TestWithParam<Row>
{
protected:
    void SetUp() override
    {
        m_window.resize(400, 300);
        // The window is the parent and destroys the widget, so the raw pointer needs no delete.
        m_child = new CountingWidget(&m_window);
        // The offset makes widget and window positions differ, so a test can tell which of the two
        // was passed on.
        m_child->setGeometry(30, 40, 200, 100);
        m_child->setMouseTracking(true); // as the views do: moves without a button reach it
        m_converter = new LYR::QtLyrix::QtConverterEventListener(m_child);
        m_converter->SetTarget(&m_target);
    }

    // Declared before the widgets, so it is constructed before them and destroyed after them.
    LYR::BaseApplication m_application;
    QWidget m_window;
    CountingWidget* m_child = nullptr;
    LYR::QtLyrix::QtConverterEventListener* m_converter = nullptr;
    Target m_target;
};

TEST_P(ConverterTest, MouseEventsBecomeLibraryEventsWithTruncatedPositions)
{
    const Row& row = GetParam();
    // The window position is the top-level one: off the widget's by (30, 40).
    QMouseEvent event(row.qtType, QPointF(5.7, 6.2), QPointF(35.7, 46.9), QPointF(-135.2, 246.99), row.button,
                      row.buttons, row.modifiers);
    QCoreApplication::sendEvent(m_child, &event);

    // Fatal, because the next line indexes the first record.
    ASSERT_EQ(m_target.m_received.size(), 1u);
    const Received& r = m_target.m_received[0];
    EXPECT_EQ(r.type, row.type);
    EXPECT_EQ(r.flags, row.flags);
    // 35.7 becomes 35 where rounding would give 36, and the widget's own position would have given
    // 5.
    EXPECT_EQ(r.x, 35);
    EXPECT_EQ(r.y, 46);
    // -135.2 becomes -135, while a floor would give -136.
    EXPECT_EQ(r.screenX, -135); // toward zero
    EXPECT_EQ(r.screenY, 246);
    EXPECT_EQ(m_child->m_events, 1) << "the converter never consumes";
}

// Types run in threes, press, release and double click: left 1 to 3, middle 4 to 6, right 7 to 9;
// a move is 10. Extra buttons give type 0 but are still sent. Flags add up: 0x16 is left 0x10,
// Shift 0x4 and Control 0x2; 0x28 is middle 0x20 and Alt 0x8; 0x50 is left and right 0x40 held
// together. A release carries the flag of the button that went up, although no button is held any
// more.
const Row kRows[] = {
    {"LeftPressShiftControl", QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton,
     Qt::ShiftModifier | Qt::ControlModifier, 1, 0x16},
    {"MiddlePressAlt", QEvent::MouseButtonPress, Qt::MiddleButton, Qt::MiddleButton, Qt::AltModifier, 4, 0x28},
    {"RightPress", QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton, Qt::NoModifier, 7, 0x40},
    {"ExtraButtonPress", QEvent::MouseButtonPress, Qt::ExtraButton1, Qt::ExtraButton1, Qt::NoModifier, 0, 0},
    {"LeftRelease", QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, Qt::NoModifier, 2, 0x10},
    {"MiddleRelease", QEvent::MouseButtonRelease, Qt::MiddleButton, Qt::NoButton, Qt::NoModifier, 5, 0x20},
    {"RightRelease", QEvent::MouseButtonRelease, Qt::RightButton, Qt::NoButton, Qt::NoModifier, 8, 0x40},
    {"ExtraButtonRelease", QEvent::MouseButtonRelease, Qt::ExtraButton2, Qt::NoButton, Qt::ShiftModifier, 0, 0x4},
    {"LeftDoubleClick", QEvent::MouseButtonDblClick, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier, 3, 0x10},
    {"MiddleDoubleClick", QEvent::MouseButtonDblClick, Qt::MiddleButton, Qt::MiddleButton, Qt::NoModifier, 6, 0x20},
    {"RightDoubleClick", QEvent::MouseButtonDblClick, Qt::RightButton, Qt::RightButton, Qt::NoModifier, 9, 0x40},
    {"MoveLeftAndRightHeld", QEvent::MouseMove, Qt::NoButton, Qt::LeftButton | Qt::RightButton, Qt::NoModifier, 10,
     0x50},
    {"MoveNothingHeldMetaIgnored", QEvent::MouseMove, Qt::NoButton, Qt::NoButton, Qt::MetaModifier, 10, 0},
};

// The names become part of the test names, so they must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(Table, ConverterTest, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

TEST_F(ConverterTest, HoverCarriesTheWidgetPositionAndNoFlags)
{
    // The old position (3, 4) and Shift are given on purpose: the checks below expect neither to
    // get through.
    QHoverEvent event(QEvent::HoverMove, QPointF(12.9, 7.2), QPointF(3.0, 4.0), Qt::ShiftModifier);
    QCoreApplication::sendEvent(m_child, &event);
    QCoreApplication::sendPostedEvents();
    ASSERT_EQ(m_target.m_received.size(), 1u);
    const Received& r = m_target.m_received[0];
    EXPECT_EQ(r.type, 11);
    EXPECT_EQ(r.flags, 0u);
    EXPECT_EQ(r.x, 12);
    EXPECT_EQ(r.y, 7);
    EXPECT_EQ(r.oldX, 0);
    EXPECT_EQ(r.oldY, 0);
}

void hover(QWidget* widget, double x, double y)
{
    QHoverEvent event(QEvent::HoverMove, QPointF(x, y), QPointF(0.0, 0.0));
    QCoreApplication::sendEvent(widget, &event);
}

TEST_F(ConverterTest, HoverMovesBetweenTwoTurnsOfTheLoopGoOnceAtTheLatestPlace)
{
    hover(m_child, 1, 1);
    hover(m_child, 2, 2);
    hover(m_child, 30, 40);
    EXPECT_TRUE(m_target.m_received.empty()) << "each hover move picks: none goes before the loop turns";
    QCoreApplication::sendPostedEvents();
    ASSERT_EQ(m_target.m_received.size(), 1u);
    EXPECT_EQ(m_target.m_received[0].x, 30);
    EXPECT_EQ(m_target.m_received[0].y, 40);
    // A second turn without a new hover must not repeat the last one.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(m_target.m_received.size(), 1u);

    // Once the waiting hover has gone, the next one must be scheduled afresh.
    hover(m_child, 50, 60);
    QCoreApplication::sendPostedEvents();
    ASSERT_EQ(m_target.m_received.size(), 2u);
    EXPECT_EQ(m_target.m_received[1].x, 50);
}

// The press itself pushes the waiting hover out first, without a turn of the loop, so the target
// knows the place before it gets the click.
TEST_F(ConverterTest, APressComesAfterTheHoverOfItsPlace)
{
    hover(m_child, 7, 8);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(7, 8), QPointF(37, 48), QPointF(37, 48), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(m_child, &press);
    ASSERT_EQ(m_target.m_received.size(), 2u);
    EXPECT_EQ(m_target.m_received[0].type, 11);
    EXPECT_EQ(m_target.m_received[0].x, 7);
    EXPECT_EQ(m_target.m_received[1].type, 1);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(m_target.m_received.size(), 2u) << "the hover went once";
}

// A move with a button held replaces the hover instead of flushing it: only the type 10 event
// arrives, even after the loop turns.
TEST_F(ConverterTest, ADragDropsTheHoverWaiting)
{
    hover(m_child, 7, 8);
    QMouseEvent move(QEvent::MouseMove, QPointF(9, 9), QPointF(39, 49), QPointF(39, 49), Qt::NoButton,
                     Qt::MiddleButton, Qt::NoModifier);
    QCoreApplication::sendEvent(m_child, &move);
    QCoreApplication::sendPostedEvents();
    ASSERT_EQ(m_target.m_received.size(), 1u);
    EXPECT_EQ(m_target.m_received[0].type, 10);
}

TEST_F(ConverterTest, WheelAndKeysAreNotConverted)
{
    QWheelEvent wheel(QPointF(5, 5), QPointF(35, 45), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(m_child, &wheel);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QCoreApplication::sendEvent(m_child, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QCoreApplication::sendEvent(m_child, &release);
    EXPECT_TRUE(m_target.m_received.empty());
}

TEST_F(ConverterTest, ANullTargetAndADestroyedConverterChangeNothing)
{
    m_converter->SetTarget(nullptr);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(1, 1), QPointF(31, 41), QPointF(31, 41), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(m_child, &press);
    EXPECT_EQ(m_child->m_events, 1);

    // The target is set again so that the silence after the delete comes from the missing
    // converter and not from the null target.
    m_converter->SetTarget(&m_target);
    delete m_converter;
    // The same event object is sent a second time, which brings the widget's count to 2.
    QCoreApplication::sendEvent(m_child, &press);
    EXPECT_TRUE(m_target.m_received.empty());
    EXPECT_EQ(m_child->m_events, 2);

    // Without a widget to watch nothing is installed.
    LYR::QtLyrix::QtConverterEventListener orphan(nullptr);
    orphan.SetTarget(&m_target);
    EXPECT_EQ(orphan.GetTarget(), &m_target);
}

} // namespace
