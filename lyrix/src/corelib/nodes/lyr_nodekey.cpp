/*
 * Draws new scene node keys from the shared counter and turns keys into decimal text, from which
 * their hash is computed too.
 */
#include "corelib/nodes/lyr_nodekey.h"

#include "corelib/global/lyr_uniqueid.h"
#include "corelib/lyr_string.h"

#include <ostream>

namespace LYR {

NodeKey NodeKey::GenerationKey()
{
    return NodeKey(lyr_GenerateUniqueKey());
}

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
