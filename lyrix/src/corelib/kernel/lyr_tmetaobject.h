#pragma once

// Class registration: the meta-object type of a class, the binders its registration
// steps call, and the declaration macros.
//
// A reflected class starts its body with LYR_OBJECT(Class, Base) and declares its members
// with the macros below, in any section and order; its source file says
// LYR_OBJECT_IMPL(Class). Each declaration becomes one registration step, numbered at
// compile time in declaration order; the first GetStaticMetaObject runs the steps.
//
//     class Box : public LYR::Object
//     {
//         LYR_OBJECT(Box, Object)
//         LYR_PROPERTY("width", GetWidth, SetWidth, WidthModified)
//     public:
//         LYR_SLOT("void SetWidth(double width)", SetWidth)
//         LYR_SIGNAL("void WidthModified(double width)", WidthModified)
//         ...
//     };
//
// A signal's body is `lyr_Emit(&Box::WidthModified, width);`, defined in the source file
// so that every library shares one signal function.

#include "corelib/kernel/lyr_metaobject.h"
#include "corelib/kernel/lyr_storage.h"
#include "corelib/lyr_export.h"
#include "corelib/thread/lyr_mutex.h"

#include <atomic>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <typeindex>
#include <typeinfo>

namespace LYR {

// Step numbers: a tag type per number, each derived from the one before, so that the
// overload of LYR_NUM_COUNTER taking the highest number declared so far wins.
template <int N>
struct LYR_VALUE_NUMBER : LYR_VALUE_NUMBER<N - 1> {
    static constexpr int value = N;
};
template <>
struct LYR_VALUE_NUMBER<0> {
    static constexpr int value = 0;
};

// The most declarations one class may have.
inline constexpr int kMaxRegistrationSteps = 255;

namespace detail {

// What one class's GetStaticMetaObject keeps: the meta-object published once its chain
// finished, the one being built (reached by the building thread only), the owner and
// the class's own lock.
struct MetaObjectSlot {
    std::atomic<const MetaObjectImpl*> m_ready{nullptr};
    MetaObjectImpl* m_building = nullptr; // under Object's meta-object mutex
    std::unique_ptr<MetaObjectImpl> m_owned;
    Mutex m_mutex;
};

// Builds (or finds in the registry) the meta-object of `type` and runs its chain. A chain
// that throws leaves nothing behind, so the next call runs it again.
LYR_API const MetaObjectImpl& lyr_BuildMetaObject(MetaObjectSlot& slot, const std::type_info& type,
                                                  MetaObjectImpl* (*create)(), void (*chain)());

// The table entry of a key that registration has just entered.
LYR_API MetaMethod& lyr_At(std::map<std::string, MetaMethod>& table, const std::string& key);

template <class C, class R>
void lyr_BindReader(MetaObjectImpl& meta, const char* name, R (C::*getter)() const)
{
    using T = Internal::detail::Decay<R>;
    meta.BindPropRead(name, lyr_TypeName<T>(), std::make_shared<ShadeRead<C, T, R>>(getter));
}

template <class C, class A>
void lyr_BindWriter(MetaObjectImpl& meta, const char* name, void (C::*setter)(A))
{
    meta.BindPropWrite(name, std::make_shared<ShadeWrite<C, A>>(setter));
}

} // namespace detail

// The meta-object of class T.
template <class T>
class TMetaObjectImpl final : public MetaObjectImpl
{
public:
    [[nodiscard]] const char* GetClassName() const override { return T::lyr_className(); }
    [[nodiscard]] const MetaObject* GetSuperClass() const override
    {
        if constexpr (std::is_void_v<typename T::lyr_BaseClass>)
            return nullptr;
        else
            return &T::lyr_BaseClass::GetStaticMetaObject();
    }

    // Enters the forms of a slot's declaration, each with a storage of `method`.
    template <class F>
    void BindMethod(const char* name, F method, MetaMethod::MethodType type, const char* signature,
                    MetaMethod::AccessType access)
    {
        auto& table = GetMapMethodByType(type);
        for (const std::string& key : InstallMetaMethod(name, type, signature, access)) {
            if (!key.empty())
                detail::lyr_At(table, key).SetStorage(std::make_shared<StorageImpl<F>>(method));
        }
    }

    // Gives the forms entered under `name` (by BindMethodBegin) storages of `signal`.
    template <class F>
    void BindSignal(const char* name, F signal, MetaMethod::MethodType type)
    {
        auto& table = GetMapMethodByType(type);
        for (const std::string& key : InsertMetaMethodByName(String(GetClassName()), name, type)) {
            if (!key.empty())
                detail::lyr_At(table, key).SetStorage(std::make_shared<StorageImpl<F>>(signal));
        }
    }

    // Makes `signal` the notify signal of the property `name`.
    template <class F>
    void BindPropNotify(const char* name, F signal)
    {
        InsertUpdateProp(name, std::make_shared<StorageImpl<F>>(signal));
    }

    // T's meta-object, built at the first call. Only the building thread reaches it before
    // its chain has finished.
    static const TMetaObjectImpl& Instance()
    {
        static detail::MetaObjectSlot slot;
        if (const MetaObjectImpl* ready = slot.m_ready.load(std::memory_order_acquire))
            return static_cast<const TMetaObjectImpl&>(*ready);
        return static_cast<const TMetaObjectImpl&>(
            detail::lyr_BuildMetaObject(slot, typeid(T), &Create, &RunChain));
    }

private:
    static MetaObjectImpl* Create() { return new TMetaObjectImpl; }
    static void RunChain() { T::lyr_Overload(LYR_VALUE_NUMBER<0>{}); }
};

} // namespace LYR

#define LYR_DETAIL_CONCAT2(A, B) A##B
#define LYR_DETAIL_CONCAT(A, B) LYR_DETAIL_CONCAT2(A, B)

// The members every reflected class has. The step chain ends at the first number without
// a declaration, where the template overload is the exact match.
#define LYR_DETAIL_OBJECT(CLASS, BASE)                                                                             \
public:                                                                                                            \
    using lyr_Self = CLASS;                                                                                        \
    using lyr_BaseClass = BASE;                                                                                    \
    static const char* lyr_className()                                                                             \
    {                                                                                                              \
        return #CLASS;                                                                                             \
    }                                                                                                              \
    static const ::LYR::TMetaObjectImpl<CLASS>& GetStaticMetaObject();                                             \
                                                                                                                   \
private:                                                                                                           \
    friend class ::LYR::TMetaObjectImpl<CLASS>;                                                                    \
    static const char* lyr_classname()                                                                             \
    {                                                                                                              \
        static const char* const value = lyr_className();                                                          \
        return value;                                                                                              \
    }                                                                                                              \
    static ::LYR::TMetaObjectImpl<CLASS>& lyr_Building()                                                           \
    {                                                                                                              \
        return const_cast<::LYR::TMetaObjectImpl<CLASS>&>(GetStaticMetaObject());                                  \
    }                                                                                                              \
    static ::LYR::LYR_VALUE_NUMBER<0> LYR_NUM_COUNTER(::LYR::LYR_VALUE_NUMBER<0>);                                 \
    template <int N>                                                                                               \
    static void lyr_Overload(::LYR::LYR_VALUE_NUMBER<N>)                                                           \
    {                                                                                                              \
    }

// First in the body of a reflected class; leaves the body in a private section.
#define LYR_OBJECT(CLASS, BASE)                                                                                    \
public:                                                                                                            \
    const ::LYR::MetaObject* GetMetaObject() const override;                                                       \
    LYR_DETAIL_OBJECT(CLASS, BASE)

// In the source file of a reflected class.
#define LYR_OBJECT_IMPL(CLASS)                                                                                     \
    const ::LYR::TMetaObjectImpl<CLASS>& CLASS::GetStaticMetaObject()                                              \
    {                                                                                                              \
        return ::LYR::TMetaObjectImpl<CLASS>::Instance();                                                          \
    }                                                                                                              \
    const ::LYR::MetaObject* CLASS::GetMetaObject() const                                                          \
    {                                                                                                              \
        return &GetStaticMetaObject();                                                                             \
    }

// One registration step: number it after the last declared one, then run BODY and the
// next step.
#define LYR_DETAIL_STEP(BODY) LYR_DETAIL_STEP_NUMBERED(LYR_DETAIL_CONCAT(LYR_NUM_VALUE_COUNTER, __LINE__), BODY)
#define LYR_DETAIL_STEP_NUMBERED(COUNTER, BODY)                                                                    \
    static constexpr int COUNTER =                                                                                 \
        decltype(LYR_NUM_COUNTER(::LYR::LYR_VALUE_NUMBER<::LYR::kMaxRegistrationSteps>{}))::value;                 \
    static ::LYR::LYR_VALUE_NUMBER<COUNTER + 1> LYR_NUM_COUNTER(::LYR::LYR_VALUE_NUMBER<COUNTER + 1>);             \
    static void lyr_Overload(::LYR::LYR_VALUE_NUMBER<COUNTER>)                                                     \
    {                                                                                                              \
        BODY;                                                                                                      \
        lyr_Overload(::LYR::LYR_VALUE_NUMBER<COUNTER + 1>{});                                                      \
    }

// A signal: its declaration text and its member function (declared separately).
#define LYR_SIGNAL(DECLARATION, NAME)                                                                              \
    LYR_DETAIL_STEP(                                                                                               \
        lyr_Building().BindMethodBegin(DECLARATION, ::LYR::MetaMethod::Public, ::LYR::MetaMethod::Signal);         \
        lyr_Building().BindSignal(#NAME, &lyr_Self::NAME, ::LYR::MetaMethod::Signal))

// A slot: its declaration text, its member function and the access it is registered with.
#define LYR_SLOT_ACCESS(DECLARATION, NAME, ACCESS)                                                                 \
    LYR_DETAIL_STEP(lyr_Building().BindMethod(#NAME, &lyr_Self::NAME, ::LYR::MetaMethod::Slot, DECLARATION, ACCESS))
#define LYR_SLOT(DECLARATION, NAME) LYR_SLOT_ACCESS(DECLARATION, NAME, ::LYR::MetaMethod::Public)
#define LYR_PRIVATE_SLOT(DECLARATION, NAME) LYR_SLOT_ACCESS(DECLARATION, NAME, ::LYR::MetaMethod::Private)

// Properties: the parts in one declaration, or one part per declaration.
#define LYR_PROPERTY_READ(NAME, GETTER)                                                                            \
    LYR_DETAIL_STEP(::LYR::detail::lyr_BindReader(lyr_Building(), NAME, &lyr_Self::GETTER))
#define LYR_PROPERTY_WRITE(NAME, SETTER)                                                                           \
    LYR_DETAIL_STEP(::LYR::detail::lyr_BindWriter(lyr_Building(), NAME, &lyr_Self::SETTER))
#define LYR_PROPERTY_NOTIFY(NAME, SIGNAL) LYR_DETAIL_STEP(lyr_Building().BindPropNotify(NAME, &lyr_Self::SIGNAL))
#define LYR_PROPERTY_RW(NAME, GETTER, SETTER)                                                                      \
    LYR_DETAIL_STEP(::LYR::detail::lyr_BindReader(lyr_Building(), NAME, &lyr_Self::GETTER);                        \
                    ::LYR::detail::lyr_BindWriter(lyr_Building(), NAME, &lyr_Self::SETTER))
#define LYR_PROPERTY_READ_NOTIFY(NAME, GETTER, SIGNAL)                                                             \
    LYR_DETAIL_STEP(::LYR::detail::lyr_BindReader(lyr_Building(), NAME, &lyr_Self::GETTER);                        \
                    lyr_Building().BindPropNotify(NAME, &lyr_Self::SIGNAL))
#define LYR_PROPERTY(NAME, GETTER, SETTER, SIGNAL)                                                                 \
    LYR_DETAIL_STEP(::LYR::detail::lyr_BindReader(lyr_Building(), NAME, &lyr_Self::GETTER);                        \
                    ::LYR::detail::lyr_BindWriter(lyr_Building(), NAME, &lyr_Self::SETTER);                        \
                    lyr_Building().BindPropNotify(NAME, &lyr_Self::SIGNAL))

// An enumeration: the name it is registered under and its type.
#define LYR_ENUM(NAME, TYPE)                                                                                       \
    LYR_DETAIL_STEP(lyr_Building().SetEnum(NAME, std::type_index(typeid(lyr_Self::TYPE)), lyr_classname()))
