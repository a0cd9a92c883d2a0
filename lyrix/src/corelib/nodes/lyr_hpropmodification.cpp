/*
 * Carries a notify signal to a property tracker: the storage of a connection keeps one property
 * index and hands it to PropertyModified of the receiving tracker, which needs no signal
 * arguments.
 */
#include "corelib/nodes/lyr_hpropmodification.h"

#include <typeinfo>

namespace LYR {

LYR_OBJECT_IMPL(HPropModificationBase)

HPropModificationBase::HPropModificationBase() : Object(static_cast<Object*>(nullptr)) {}

HPropModificationBase::~HPropModificationBase() = default;

// The index doubles as the identity given to the base, so a fresh storage for index 3 can stand
// for the connected one.
PropModificationStorage::PropModificationStorage(int index)
    : AbsStorage(typeid(PropModificationStorage), &index, sizeof index), m_index(index)
{
}

void PropModificationStorage::Call(const BasicObject* receiver, AbsStorageTuple*) const
{
    // The receiver of this very connection: every tracker has connections of its own.
    if (auto* tracker = Internal::detail::lyr_ReceiverCast<HPropModificationBase>(receiver))
        tracker->PropertyModified(m_index);
}

void PropModificationStorage::Invoke(const Object* object, AbsStorageTuple* arguments, ArgReturnCommon*) const
{
    Call(object, arguments);
}

bool PropModificationStorage::IsReturnType(ArgReturnCommon*) const
{
    // The slot yields no value, whatever type is asked for.
    return false;
}

std::unique_ptr<AbsStorageFunction> PropModificationStorage::Clone() const
{
    return std::make_unique<PropModificationStorage>(*this);
}

} // namespace LYR
