/*
 * Shows a message through the installed handler or, without one, through a modal QMessageBox,
 * translating the buttons to Qt's values and the answer back. The handler lives in one
 * process-wide slot guarded by a mutex.
 */
#include "shell/gr_messageshower.h"

#include <QMessageBox>
#include <QString>

#include <mutex>

namespace {

std::mutex& handlerMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Made at the first call, so a handler can be set even while other statics are still being
// initialised. Hold handlerMutex while using the reference.
MessageShower::Handler& currentHandler()
{
    static MessageShower::Handler handler;
    return handler;
}

QMessageBox::StandardButton toStandard(EMessageButton button)
{
    switch (button) {
    case MB_Ok:
        return QMessageBox::Ok;
    case MB_Cancel:
        return QMessageBox::Cancel;
    case MB_Yes:
        return QMessageBox::Yes;
    case MB_No:
        return QMessageBox::No;
    default:
        return QMessageBox::NoButton;
    }
}

EMessageButton fromStandard(int button)
{
    switch (button) {
    case QMessageBox::Ok:
        return MB_Ok;
    case QMessageBox::Cancel:
        return MB_Cancel;
    case QMessageBox::Yes:
        return MB_Yes;
    case QMessageBox::No:
        return MB_No;
    default:
        return MB_None;
    }
}

} // namespace

EMessageButton MessageShower::show(EMessageType type, QWidget* parent, const std::wstring& title,
                                   const std::wstring& text, const std::set<EMessageButton>& buttons)
{
    // A copy, so that the handler runs after the lock is released: a handler that calls show or
    // setHandler itself would otherwise deadlock on the mutex.
    Handler handler;
    {
        std::lock_guard<std::mutex> lock(handlerMutex());
        handler = currentHandler();
    }
    if (handler)
        return handler(type, parent, title, text, buttons);

    QMessageBox::Icon icon = QMessageBox::Warning;
    if (type == MT_Information)
        icon = QMessageBox::Information;
    else if (type == MT_Critical)
        icon = QMessageBox::Critical;
    QMessageBox::StandardButtons standard = QMessageBox::NoButton;
    for (EMessageButton button : buttons)
        standard |= toStandard(button);
    // MB_None and unknown values add no button, so an empty set or {MB_None} ends up here and gets
    // Ok.
    if (standard == QMessageBox::NoButton)
        standard = QMessageBox::Ok;
    QMessageBox box(icon, QString::fromStdWString(title), QString::fromStdWString(text), standard, parent);
    return fromStandard(box.exec());
}

MessageShower::Handler MessageShower::setHandler(Handler handler)
{
    std::lock_guard<std::mutex> lock(handlerMutex());
    // After the swap the parameter holds the previous handler, which is what the caller gets back.
    std::swap(currentHandler(), handler);
    return handler;
}
