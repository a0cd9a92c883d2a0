#pragma once

#include "corelib/nodes/lyr_node_p.h"
#include "interaction/frontend/lyr_absinputdevice.h"

#include <map>
#include <vector>

namespace LYR {

namespace detail {

// Names in byte order, unsigned, a shorter prefix first.
struct ByteLess {
    bool operator()(const String& a, const String& b) const;
};

} // namespace detail

class LYR_API AbsInputDevicePrivate : public NodePrivate
{
public:
    std::vector<CoordTuning*> m_settings;
    std::map<String, int, detail::ByteLess> m_coordinateIds;
    std::map<String, int, detail::ByteLess> m_buttonIds;
};

} // namespace LYR
