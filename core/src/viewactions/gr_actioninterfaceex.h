#pragma once

// A tool of a graphic view with an interned identifier: the tool starter toggles and replaces
// tools by it.

#include "interaction/lyr_actioninterface.h"
#include "services/gr_id.h"

#include <string>

class ActionInterfaceEx : public LYR::ActionInterface
{
public:
    // The identifier is the interned name.
    ActionInterfaceEx(const std::wstring& name, LYR::GraphicView* view);
    // The identifier is the number itself.
    ActionInterfaceEx(int identifier, const std::wstring& name, LYR::GraphicView* view);
    ActionInterfaceEx(const ActionInterfaceEx&) = default;
    ActionInterfaceEx& operator=(const ActionInterfaceEx&) = default;
    ~ActionInterfaceEx() override;

    [[nodiscard]] Id uniqueId() const { return m_uniqueId; }
    void setUniqueId(const std::wstring& name);
    void setUniqueId(int identifier);
    // The view commands: action codes 0xF0000002 to 0xF000001A (compared as signed numbers).
    [[nodiscard]] bool IsService();

private:
    Id m_uniqueId;
};
