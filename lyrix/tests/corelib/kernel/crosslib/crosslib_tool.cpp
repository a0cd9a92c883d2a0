/*
 * Its slots append each name and its sender to parallel vectors and count destroyed objects, while
 * Watch takes the addresses of lyrix's signals inside this library, so a connection made there
 * crosses the boundary.
 */
#include "crosslib_tool.h"

namespace crosslib {

LYR_OBJECT_IMPL(CrossLibTool)

void CrossLibTool::NameRequested(const LYR::String& name)
{
    lyr_Emit(&CrossLibTool::NameRequested, name);
}

void CrossLibTool::OnName(const LYR::String& name)
{
    m_names.push_back(name.c_str());
    m_senders.push_back(GetSender());
}

void CrossLibTool::OnDestroyed(LYR::Object*)
{
    ++m_destroyed;
}

bool CrossLibTool::Watch(LYR::Object* object)
{
    return Connect(object, &LYR::Object::ObjectNameChanged, this, &CrossLibTool::OnName) &&
           Connect(object, &LYR::Object::Destroyed, this, &CrossLibTool::OnDestroyed);
}

LYR::Object* CreateTool()
{
    return new CrossLibTool;
}

} // namespace crosslib
