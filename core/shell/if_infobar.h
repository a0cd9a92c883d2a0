#pragma once

// The content of a document's information panel.

class IfInfoBar
{
public:
    IfInfoBar();
    IfInfoBar(const IfInfoBar&) = delete;
    IfInfoBar& operator=(const IfInfoBar&) = delete;
    virtual ~IfInfoBar();
};
