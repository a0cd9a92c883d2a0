/*
 * Checks the image lookup, the message boxes, the text prompt, the start values of the global
 * flags and the core accessors in a process without a main window. Message boxes and prompts block
 * their caller, so a polling timer is armed before the call and answers the dialog from within its
 * event loop. The message handler is shared by the whole process: the case that installs one
 * clears it again, and the case with a real box depends on that. The flag checks likewise hold
 * only while nothing that ran earlier in the process has changed the flags.
 */
#include "services/gr_globalflags.h"
#include "services/gr_icons.h"
#include "services/gr_messageshower.h"
#include "services/if_core.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

namespace {

QList<QSize> sizesOf(const QIcon& icon)
{
    return icon.availableSizes();
}

// Runs `act` on the first modal widget of type T once it shows.
template <typename T>
void whenShown(std::function<void(T*)> act)
{
    // Must be armed before the blocking call, whose own event loop then delivers the ticks. A
    // modal widget of another type is passed over and the polling goes on.
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        if (auto* widget = qobject_cast<T*>(QApplication::activeModalWidget())) {
            // Stopped before act runs, so an event loop nested in act cannot fire it again.
            // deleteLater is needed because the timer is still emitting its own timeout here.
            timer->stop();
            timer->deleteLater();
            act(widget);
        }
    });
    timer->start();
}

} // namespace

TEST(Icons, PairsSinglesAndEmptyNumbers)
{
    // A paired number brings both sizes; largeOnly drops the 16 pixel one.
    EXPECT_EQ(sizesOf(icons(IMG_CHILD, false)), (QList<QSize>{QSize(16, 16), QSize(32, 32)}));
    EXPECT_EQ(sizesOf(icons(IMG_CHILD, true)), (QList<QSize>{QSize(32, 32)}));
    // largeOnly has no effect on single files.
    EXPECT_EQ(sizesOf(icons(IMG_PAN, true)), sizesOf(icons(IMG_PAN, false)));
    EXPECT_FALSE(icons(IMG_PAN, true).isNull());
    const QIcon application = icons(IMG_CRYSTAL, true);
    EXPECT_FALSE(application.isNull());
    EXPECT_FALSE(application.pixmap(32).isNull());
    // Four gaps inside the range, then the first number past its end and one below its start.
    for (int id : {35, 36, 40, 41, 66, -1})
        EXPECT_TRUE(icons(ImagesId(id), false).isNull()) << id;
    // Every image-bearing number has its files.
    for (int id = 0; id < 66; ++id) {
        if (id == 35 || id == 36 || id == 40 || id == 41)
            continue;
        const QIcon icon = icons(ImagesId(id), false);
        ASSERT_FALSE(icon.isNull()) << id;
        EXPECT_FALSE(icon.pixmap(16).isNull()) << id;
    }
}

TEST(Icons, PixmapsAndIconsByName)
{
    // This number has an icon but no pixmap, so a null pixmap does not mean an unknown number.
    EXPECT_TRUE(pixmaps(IMG_SELECT).isNull());
    EXPECT_FALSE(icons(IMG_SELECT, false).isNull());
    EXPECT_FALSE(pixmaps(IMG_TITLEBACKGROUND).isNull());
    EXPECT_FALSE(pixmaps(IMG_VIEWLOGOTIP).isNull());
    // The size asked for is kept even when it is not square; without one the icon is 32 by 32.
    const QIcon byName = getIconFromResourceByName(QStringLiteral("select"), QSize(20, 10));
    EXPECT_EQ(byName.availableSizes(), QList<QSize>{QSize(20, 10)});
    EXPECT_EQ(getIconFromResourceByName(QStringLiteral("select")).availableSizes(), QList<QSize>{QSize(32, 32)});
    EXPECT_TRUE(getIconFromResourceByName(QStringLiteral("no such image")).isNull());
}

TEST(MessageShower, HandlerAnswersEveryType)
{
    std::vector<int> types;
    // Returns 99, which is not among the buttons passed in, to prove that the handler's answer
    // comes back unchanged. Button 40 must also arrive as it is.
    MessageShower::setMessageHandler([&](EMessageType type, QWidget*, const std::wstring& title,
                                         const std::wstring& text, const std::set<EMessageButton>& buttons) {
        types.push_back(type);
        EXPECT_EQ(title, L"Title");
        EXPECT_EQ(text, L"Text");
        EXPECT_EQ(buttons, (std::set<EMessageButton>{MB_Yes, EMessageButton(40)}));
        return EMessageButton(99);
    });
    const std::set<EMessageButton> buttons{MB_Yes, EMessageButton(40)};
    EXPECT_EQ(MessageShower::warning(nullptr, L"Title", L"Text", buttons), EMessageButton(99));
    EXPECT_EQ(MessageShower::information(nullptr, L"Title", L"Text", buttons), EMessageButton(99));
    EXPECT_EQ(MessageShower::critical(nullptr, L"Title", L"Text", buttons), EMessageButton(99));
    EXPECT_EQ(MessageShower::show(EMessageType(3), nullptr, L"Title", L"Text", buttons), EMessageButton(99));
    EXPECT_EQ(types, (std::vector<int>{0, 1, 2, 3}));
    // The handler holds references to locals of this case, so it must be gone before they are.
    MessageShower::setMessageHandler({});
    // Without a handler, a type outside 0-2 shows nothing.
    EXPECT_EQ(MessageShower::show(EMessageType(3), nullptr, L"Title", L"Text", buttons), MB_None);
}

// A real box: the buttons as asked (above 18 counts as Ok), and the one clicked comes back.
TEST(MessageShower, BoxAnswersTheClickedButton)
{
    QMessageBox::StandardButtons shown;
    QString title;
    whenShown<QMessageBox>([&](QMessageBox* box) {
        shown = box->standardButtons();
        title = box->windowTitle();
        box->button(QMessageBox::No)->click();
    });
    // Of the four values asked for, 19 turns into Ok and MB_None adds no button, which leaves Yes,
    // No and Ok.
    EXPECT_EQ(MessageShower::warning(nullptr, L"Question", L"Go on?", {MB_Yes, MB_No, EMessageButton(19), MB_None}),
              MB_No);
    EXPECT_EQ(shown, QMessageBox::Yes | QMessageBox::No | QMessageBox::Ok);
    EXPECT_EQ(title, QStringLiteral("Question"));
}

TEST(TextInput, AcceptedAndCancelled)
{
    whenShown<QInputDialog>([](QInputDialog* dialog) {
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Comment"));
        EXPECT_EQ(dialog->labelText(), QStringLiteral("Text:"));
        EXPECT_EQ(dialog->textEchoMode(), QLineEdit::Password);
        EXPECT_FALSE(dialog->windowIcon().isNull());
        // Adding to the text already there shows both that the initial value was filled in and
        // that the edited one is returned.
        dialog->setTextValue(dialog->textValue() + QStringLiteral(" more"));
        dialog->accept();
    });
    bool ok = false;
    EXPECT_EQ(getTextInput(nullptr, QStringLiteral("Comment"), QStringLiteral("Text:"), QLineEdit::Password,
                           QStringLiteral("first"), &ok),
              QStringLiteral("first more"));
    EXPECT_TRUE(ok);

    // ok is still true from the first prompt, so the cancelled one has to write false itself.
    whenShown<QInputDialog>([](QInputDialog* dialog) { dialog->reject(); });
    EXPECT_TRUE(getTextInput(nullptr, QStringLiteral("Comment"), QStringLiteral("Text:"), QLineEdit::Normal,
                             QStringLiteral("first"), &ok)
                    .isEmpty());
    EXPECT_FALSE(ok);
}

TEST(GrGlobalFlags, StartValues)
{
    EXPECT_EQ(GrGlobalFlags::GetActivScene(), nullptr);
    // While no scene is active, null counts as the active one.
    EXPECT_TRUE(GrGlobalFlags::HasActivScene(nullptr));
    EXPECT_FALSE(GrGlobalFlags::IsAntialiasing());
    EXPECT_FALSE(GrGlobalFlags::IsWorkingTreeModel());
    EXPECT_FALSE(GrGlobalFlags::isContinuesOrbit());
    EXPECT_TRUE(GrGlobalFlags::isHideEdges());
}

TEST(IfCore, NullWithoutMainWindow)
{
    // The accessors answer null before a main window exists, so code that may run that early has
    // to check.
    EXPECT_EQ(IfCore::instance(), nullptr);
    EXPECT_EQ(IfCore::mainWindow(), nullptr);
    EXPECT_EQ(IfCore::statusBar(), nullptr);
    EXPECT_EQ(IfCore::infoDisplay(), nullptr);
}
