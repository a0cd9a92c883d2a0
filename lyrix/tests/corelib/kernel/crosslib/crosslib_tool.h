#pragma once

// A reflected class of a second shared library: its signals and slots must work with
// lyrix's across the library boundary (one meta-object per class, member pointers and
// type information that compare equal).

#include "corelib/kernel/lyr_object.h"

#include <string>
#include <vector>

namespace crosslib {

class CrossLibTool : public LYR::Object
{
    LYR_OBJECT(CrossLibTool, Object)

public:
    LYR_SIGNAL("void NameRequested(const String& name)", NameRequested)
    LYR_SLOT("void OnName(const String& name)", OnName)
    LYR_SLOT("void OnDestroyed(Object* object)", OnDestroyed)

public:
    void NameRequested(const LYR::String& name);
    void OnName(const LYR::String& name);
    void OnDestroyed(LYR::Object* object);

    // Connects, inside this library, lyrix's signals of `object` to this tool by member
    // pointers.
    bool Watch(LYR::Object* object);
    // Emits NameRequested from this library.
    void Request(const char* name) { NameRequested(name); }

    std::vector<std::string> m_names;
    std::vector<LYR::Object*> m_senders;
    int m_destroyed = 0;
};

// A tool made in this library, seen as an Object.
LYR::Object* CreateTool();

} // namespace crosslib
