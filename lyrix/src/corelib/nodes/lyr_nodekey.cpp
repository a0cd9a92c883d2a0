#include "corelib/nodes/lyr_nodekey.h"

#include "corelib/lyr_string.h"

#include <ostream>

namespace LYR {

String NodeKey::ToString() const
{
    return String(m_key);
}

unsigned NodeKey::ToHash() const
{
    return ToString().ToHash();
}

void PrintTo(NodeKey key, std::ostream* os)
{
    *os << key.GetKey();
}

} // namespace LYR
