#pragma once

// The property-change tracker of a front-end node: the receiver of the node's notify
// signals, which turns each into a property-updated record.

#include "corelib/kernel/lyr_object.h"
#include "corelib/kernel/lyr_storage.h"
#include "corelib/lyr_export.h"

#include <memory>

namespace LYR {

// Made without parent, so it belongs to the thread that makes its node.
class LYR_API HPropModificationBase : public Object
{
    LYR_OBJECT(HPropModificationBase, Object)

public:
    HPropModificationBase();
    ~HPropModificationBase() override;

    virtual void PropertyModified(int index) = 0;
};

template <class Owner>
class HPropModification final : public HPropModificationBase
{
public:
    explicit HPropModification(Owner* owner) : m_pOwner(owner) {}

    void PropertyModified(int index) override
    {
        if (index >= 0)
            m_pOwner->OnPropertyModified(index);
    }

private:
    Owner* m_pOwner;
};

// The slot of one tracker connection: whatever the signal's arguments, it tells the
// receiving tracker the property index it was made for. Two storages are equal when they
// carry the same index, which is how tracking disconnects one property.
class LYR_API PropModificationStorage final : public AbsStorage
{
public:
    explicit PropModificationStorage(int index);

    void Call(const BasicObject* receiver, AbsStorageTuple* arguments) const override;
    void Invoke(const Object* object, AbsStorageTuple* arguments, ArgReturnCommon* result) const override;
    [[nodiscard]] bool IsReturnType(ArgReturnCommon* result) const override;
    [[nodiscard]] std::unique_ptr<AbsStorageFunction> Clone() const override;

    [[nodiscard]] int GetIndex() const { return m_index; }

private:
    int m_index;
};

} // namespace LYR
