#pragma once

// Message boxes through one replaceable handler, so that hosts and tests can answer them.

#include <functional>
#include <set>
#include <string>

class QWidget;

enum EMessageType : int { MT_Warning = 0, MT_Information = 1, MT_Critical = 2 };
enum EMessageButton : int { MB_None = 0, MB_Ok = 1, MB_Cancel = 2, MB_Yes = 3, MB_No = 4 };

class MessageShower
{
public:
    using Handler = std::function<EMessageButton(EMessageType, QWidget*, const std::wstring& title,
                                                 const std::wstring& text, const std::set<EMessageButton>&)>;

    // Shows the message through the handler, or else a modal message box; answers the button
    // pressed (MB_None when the box was closed otherwise).
    static EMessageButton show(EMessageType type, QWidget* parent, const std::wstring& title,
                               const std::wstring& text, const std::set<EMessageButton>& buttons);
    // Replaces the handler (an empty one brings the message box back); answers the previous one.
    static Handler setHandler(Handler handler);
};
