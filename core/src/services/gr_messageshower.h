#pragma once

// Message boxes through one replaceable handler, so that hosts and tests can answer them; and a
// one-line text prompt. GUI thread only.

#include <QLineEdit>
#include <QString>
#include <Qt>

#include <functional>
#include <set>
#include <string>

class QWidget;

enum EMessageType : int { MT_Warning = 0, MT_Information = 1, MT_Critical = 2 };
// Each stands for the QMessageBox::StandardButton of the same name.
enum EMessageButton : int {
    MB_None = 0,
    MB_Ok = 1,
    MB_Save = 2,
    MB_SaveAll = 3,
    MB_Open = 4,
    MB_Yes = 5,
    MB_YesToAll = 6,
    MB_No = 7,
    MB_NoToAll = 8,
    MB_Abort = 9,
    MB_Retry = 10,
    MB_Ignore = 11,
    MB_Close = 12,
    MB_Cancel = 13,
    MB_Discard = 14,
    MB_Help = 15,
    MB_Apply = 16,
    MB_Reset = 17,
    MB_RestoreDefaults = 18,
};

class MessageShower
{
public:
    using EMessageType = ::EMessageType;
    using EMessageButton = ::EMessageButton;
    using Handler = std::function<EMessageButton(EMessageType, QWidget*, const std::wstring& title,
                                                 const std::wstring& text, const std::set<EMessageButton>&)>;

    MessageShower& operator=(const MessageShower&) = default;
    MessageShower& operator=(MessageShower&&) = default;

    // The handler's answer when one is set (for every type); else a modal warning, information
    // or critical box with the buttons (a value above 18 counts as Ok), answering the button
    // pressed. Without a handler a type outside 0-2 shows nothing and answers MB_None.
    static EMessageButton show(EMessageType type, QWidget* parent, const std::wstring& title,
                               const std::wstring& text, const std::set<EMessageButton>& buttons);
    static EMessageButton warning(QWidget* parent, const std::wstring& title, const std::wstring& text,
                                  const std::set<EMessageButton>& buttons);
    static EMessageButton information(QWidget* parent, const std::wstring& title, const std::wstring& text,
                                      const std::set<EMessageButton>& buttons);
    static EMessageButton critical(QWidget* parent, const std::wstring& title, const std::wstring& text,
                                   const std::set<EMessageButton>& buttons);
    // Replaces the handler; an empty one brings the message boxes back.
    static void setMessageHandler(Handler handler);
    // The same, answering the previous handler so that a caller can put it back.
    static Handler setHandler(Handler handler);
};

// A modal one-line prompt; *ok (when given) tells whether it was accepted. The entered text when
// accepted, else an empty text. A `maxLength` above 0 caps what the field takes (UTF-16 units).
QString getTextInput(QWidget* parent, const QString& title, const QString& label, QLineEdit::EchoMode mode,
                     const QString& text, bool* ok, Qt::WindowFlags flags = Qt::WindowFlags(),
                     Qt::InputMethodHints hints = Qt::ImhNone, int maxLength = 0);
