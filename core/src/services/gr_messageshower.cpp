/*
 * Routes message boxes through one process-wide handler and falls back to Qt's modal boxes when
 * none is set. The three typed calls end in show(), which translates the button set to Qt's flags
 * and the pressed button back through one table. The handler and the mutex guarding it live in
 * function-local statics, built on first use. getTextInput() is separate and does not pass through
 * the handler.
 */
#include "services/gr_messageshower.h"

#include <algorithm>

#include "services/gr_icons.h"

#include <QInputDialog>
#include <QMessageBox>

#include <mutex>

namespace {

std::mutex& handlerMutex()
{
    static std::mutex mutex;
    return mutex;
}

// The reference may be read or written only while handlerMutex() is held.
MessageShower::Handler& currentHandler()
{
    static MessageShower::Handler handler;
    return handler;
}

// Indexed by EMessageButton.
const QMessageBox::StandardButton kStandardButtons[] = {
    QMessageBox::NoButton, QMessageBox::Ok,      QMessageBox::Save,    QMessageBox::SaveAll,
    QMessageBox::Open,     QMessageBox::Yes,     QMessageBox::YesToAll, QMessageBox::No,
    QMessageBox::NoToAll,  QMessageBox::Abort,   QMessageBox::Retry,   QMessageBox::Ignore,
    QMessageBox::Close,    QMessageBox::Cancel,  QMessageBox::Discard, QMessageBox::Help,
    QMessageBox::Apply,    QMessageBox::Reset,   QMessageBox::RestoreDefaults,
};
// 19 entries, for the values 0 to 18. A new EMessageButton needs its table entry at the same
// position, or the conversions both ways go wrong.
constexpr int kButtonCount = int(sizeof(kStandardButtons) / sizeof(kStandardButtons[0]));

QMessageBox::StandardButton toStandard(EMessageButton button)
{
    if (button < 0)
        return QMessageBox::NoButton;
    if (button >= kButtonCount)
        return QMessageBox::Ok;
    return kStandardButtons[button];
}

// Searches the table backwards from Qt's value: QMessageBox::Ok is found at index 1 and gives
// MB_Ok. The search starts at 1 because entry 0 is NoButton, which is also the answer when nothing
// matches.
EMessageButton fromStandard(int button)
{
    for (int value = 1; value < kButtonCount; ++value) {
        if (kStandardButtons[value] == button)
            return EMessageButton(value);
    }
    return MB_None;
}

} // namespace

EMessageButton MessageShower::show(EMessageType type, QWidget* parent, const std::wstring& title,
                                   const std::wstring& text, const std::set<EMessageButton>& buttons)
{
    // The handler is copied under the lock and called after the lock is released. A handler may
    // thus call show() or setHandler() itself without blocking on the mutex, and replacing it
    // meanwhile does not destroy the copy that is running.
    Handler handler;
    {
        std::lock_guard<std::mutex> lock(handlerMutex());
        handler = currentHandler();
    }
    if (handler)
        return handler(type, parent, title, text, buttons);

    // Buttons are combined as flags, so MB_None adds nothing. If the mask stays empty, Qt puts in
    // an Ok button by itself.
    QMessageBox::StandardButtons standard = QMessageBox::NoButton;
    for (EMessageButton button : buttons)
        standard |= toStandard(button);
    const QString boxTitle = QString::fromStdWString(title);
    const QString boxText = QString::fromStdWString(text);
    switch (type) {
    case MT_Warning:
        return fromStandard(QMessageBox::warning(parent, boxTitle, boxText, standard, QMessageBox::NoButton));
    case MT_Information:
        return fromStandard(QMessageBox::information(parent, boxTitle, boxText, standard, QMessageBox::NoButton));
    case MT_Critical:
        return fromStandard(QMessageBox::critical(parent, boxTitle, boxText, standard, QMessageBox::NoButton));
    }
    return MB_None;
}

EMessageButton MessageShower::warning(QWidget* parent, const std::wstring& title, const std::wstring& text,
                                      const std::set<EMessageButton>& buttons)
{
    return show(MT_Warning, parent, title, text, buttons);
}

EMessageButton MessageShower::information(QWidget* parent, const std::wstring& title, const std::wstring& text,
                                          const std::set<EMessageButton>& buttons)
{
    return show(MT_Information, parent, title, text, buttons);
}

EMessageButton MessageShower::critical(QWidget* parent, const std::wstring& title, const std::wstring& text,
                                       const std::set<EMessageButton>& buttons)
{
    return show(MT_Critical, parent, title, text, buttons);
}

void MessageShower::setMessageHandler(Handler handler)
{
    setHandler(std::move(handler));
}

MessageShower::Handler MessageShower::setHandler(Handler handler)
{
    std::lock_guard<std::mutex> lock(handlerMutex());
    // After the swap the parameter holds the previous handler, so exchanging and answering it is
    // one step under the lock.
    std::swap(currentHandler(), handler);
    return handler;
}

QString getTextInput(QWidget* parent, const QString& title, const QString& label, QLineEdit::EchoMode mode,
                     const QString& text, bool* ok, Qt::WindowFlags flags, Qt::InputMethodHints hints,
                     int maxLength)
{
    QInputDialog dialog(parent, flags);
    dialog.setWindowTitle(title);
    dialog.setLabelText(label);
    dialog.setTextValue(text);
    if (maxLength > 0)
        if (auto* field = dialog.findChild<QLineEdit*>())
            field->setMaxLength(maxLength);
    dialog.setTextEchoMode(mode);
    dialog.setInputMethodHints(hints);
    dialog.setWindowIcon(icons(IMG_CRYSTAL, false));
    // Wide enough to show the initial text whole (a point's coordinates, a name), within reason.
    const QSize hint = dialog.sizeHint();
    // The text's width in pixels plus 60, capped at 640, but never below the dialog's own hint: a
    // 300 pixel text asks for 360, a 700 pixel one gets 640 unless the hint is wider.
    const int wanted = dialog.fontMetrics().horizontalAdvance(text) + 60;
    dialog.resize(std::max(hint.width(), std::min(wanted, 640)), hint.height());
    const bool accepted = dialog.exec() == QDialog::Accepted;
    if (ok)
        *ok = accepted;
    // An accepted empty field and a cancelled prompt both come back empty; only *ok tells them
    // apart.
    return accepted ? dialog.textValue() : QString();
}
