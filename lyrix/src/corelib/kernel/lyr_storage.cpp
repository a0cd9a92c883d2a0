/*
 * Out-of-line bodies for result-holder destruction and storage comparison.
 */
#include "corelib/kernel/lyr_storage.h"

namespace LYR {

ArgReturnCommon::~ArgReturnCommon() = default;

namespace Internal {

bool AbsStorageFunction::IsEqual(const AbsStorageFunction& other) const
{
    // Cloned member storages compare equal; a cloned functor storage differs from its source.
    return IsSame(other);
}

} // namespace Internal

} // namespace LYR
