#pragma once

// Actions undone when their holder goes: the busy cursor, a changed kernel default.

class IAutoAction
{
public:
    virtual ~IAutoAction();
};

// Shows the busy cursor as the application's override cursor while it exists. Made and
// destroyed on the GUI thread; does nothing without a GUI application.
class CursorBusySetter : public IAutoAction
{
public:
    CursorBusySetter();
    ~CursorBusySetter() override;
    CursorBusySetter(const CursorBusySetter&) = delete;
    CursorBusySetter& operator=(const CursorBusySetter&) = delete;

private:
    bool m_pushed = false;
};
