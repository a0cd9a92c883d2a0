#pragma once

// Member storages and argument packages: the type-erased pieces that connections,
// emissions and meta methods are built from.
//
// A storage holds one member-function pointer (or a function object) and can compare,
// call and copy itself. An argument package holds the arguments of one emission or
// call, either referring to the caller's objects or owning copies of them. Packages are
// typed by the decayed argument types, and a package also counts as a package of every
// leading part of its argument list, so a slot may take the first arguments of a signal
// and ignore the rest.

#include "corelib/lyr_export.h"

#include <cstddef>
#include <cstring>
#include <memory>
#include <tuple>
#include <type_traits>
#include <typeinfo>
#include <utility>

namespace LYR {

class BasicObject;
class Object;

// Holder of a call's return value.
class LYR_API ArgReturnCommon
{
public:
    virtual ~ArgReturnCommon();
};

template <class R>
class ArgReturn : public ArgReturnCommon
{
public:
    [[nodiscard]] bool HasValue() const { return m_hasValue; }
    [[nodiscard]] const R& GetValue() const { return m_value; }
    void SetValue(R value)
    {
        m_value = std::move(value);
        m_hasValue = true;
    }

private:
    R m_value{};
    bool m_hasValue = false;
};

namespace Internal {

// ---------------------------------------------------------------------------------------
// Argument packages

class LYR_API AbsStorageTuple
{
public:
    virtual ~AbsStorageTuple() = default;
    AbsStorageTuple(const AbsStorageTuple&) = delete;
    AbsStorageTuple& operator=(const AbsStorageTuple&) = delete;

    // A package of the same types on the heap: copying mode owns copies of the arguments,
    // referring mode points at the objects this package points at.
    [[nodiscard]] virtual std::unique_ptr<AbsStorageTuple> Duplicate(bool copy) const = 0;

protected:
    AbsStorageTuple() = default;

    const void* const* m_argv = nullptr;
};

template <class... A>
class StorageTuple;

namespace detail {

template <class T>
using Decay = std::remove_cv_t<std::remove_reference_t<T>>;

// StorageTuple of all types but the last: the base of a package type.
template <class Done, class... Rest>
struct DropLast;
template <class... D, class Last>
struct DropLast<StorageTuple<D...>, Last> {
    using type = StorageTuple<D...>;
};
template <class... D, class Next, class Second, class... Rest>
struct DropLast<StorageTuple<D...>, Next, Second, Rest...> : DropLast<StorageTuple<D..., Next>, Second, Rest...> {
};

} // namespace detail

// A package of no arguments; every package is one.
template <>
class StorageTuple<> : public AbsStorageTuple
{
protected:
    StorageTuple() = default;
};

// A package whose leading arguments have the (decayed) types A...
template <class... A>
class StorageTuple : public detail::DropLast<StorageTuple<>, A...>::type
{
public:
    template <std::size_t I>
    [[nodiscard]] const std::tuple_element_t<I, std::tuple<A...>>& Get() const
    {
        return *static_cast<const std::tuple_element_t<I, std::tuple<A...>>*>(this->m_argv[I]);
    }

protected:
    StorageTuple() = default;
};

// The package of one emission or call.
template <class... A>
class StorageTupleData final : public StorageTuple<A...>
{
    static_assert((std::is_same_v<A, detail::Decay<A>> && ...), "packages are typed by decayed types");

public:
    // copy false: refer to the arguments, which must outlive the package.
    // copy true: own copies of them.
    explicit StorageTupleData(bool copy, const A&... args)
    {
        if constexpr (sizeof...(A) > 0) {
            if (copy) {
                m_copies = std::make_unique<std::tuple<A...>>(args...);
                PointAt(*m_copies, std::index_sequence_for<A...>{});
            } else {
                std::size_t i = 0;
                ((m_pointers[i++] = static_cast<const void*>(std::addressof(args))), ...);
            }
        } else {
            (void)copy;
        }
        this->m_argv = m_pointers;
    }

    [[nodiscard]] std::unique_ptr<AbsStorageTuple> Duplicate(bool copy) const override
    {
        return DuplicateImpl(copy, std::index_sequence_for<A...>{});
    }

private:
    template <std::size_t... I>
    void PointAt(const std::tuple<A...>& values, std::index_sequence<I...>)
    {
        ((m_pointers[I] = static_cast<const void*>(&std::get<I>(values))), ...);
    }

    template <std::size_t... I>
    std::unique_ptr<AbsStorageTuple> DuplicateImpl(bool copy, std::index_sequence<I...>) const
    {
        return std::make_unique<StorageTupleData>(copy, this->template Get<I>()...);
    }

    std::unique_ptr<std::tuple<A...>> m_copies;
    const void* m_pointers[sizeof...(A) > 0 ? sizeof...(A) : 1] = {};
};

namespace detail {

template <class... A>
struct PackageCast;

// The package as a StorageTuple<A...>, or null when its leading types differ.
template <class... A>
struct PackageCast<StorageTuple<A...>> {
    static const StorageTuple<A...>* From(const AbsStorageTuple* arguments)
    {
        if (!arguments)
            return nullptr;
        if constexpr (sizeof...(A) == 0) {
            return static_cast<const StorageTuple<>*>(arguments);
        } else {
            // The exact type is the common case and needs no walk of the hierarchy.
            if (typeid(*arguments) == typeid(StorageTupleData<A...>))
                return static_cast<const StorageTupleData<A...>*>(arguments);
            return dynamic_cast<const StorageTuple<A...>*>(arguments);
        }
    }
};

// The receiver as a C, or null when it is none (or is no longer a C while it is destroyed).
template <class C>
C* lyr_ReceiverCast(const BasicObject* receiver)
{
    if (!receiver)
        return nullptr;
    auto* object = const_cast<BasicObject*>(receiver);
    if (typeid(*object) == typeid(C))
        return static_cast<C*>(object);
    return dynamic_cast<C*>(object);
}

// An argument of a package handed to a parameter of type P.
template <class P, class D>
decltype(auto) lyr_Pass(const D& value)
{
    static_assert(!std::is_rvalue_reference_v<P>, "rvalue-reference parameters cannot be connected");
    if constexpr (std::is_lvalue_reference_v<P> && !std::is_const_v<std::remove_reference_t<P>>)
        return const_cast<D&>(value);
    else
        return (value);
}

template <class F>
struct MemberTraits;

#define LYR_MEMBER_TRAITS(QUALIFIER)                                                                               \
    template <class C, class R, class... P>                                                                        \
    struct MemberTraits<R (C::*)(P...) QUALIFIER> {                                                                \
        using Class = C;                                                                                           \
        using Return = R;                                                                                          \
        using Parameters = std::tuple<Decay<P>...>;                                                                \
        using Package = StorageTuple<Decay<P>...>;                                                                 \
                                                                                                                   \
        template <std::size_t... I>                                                                                \
        static R Apply(R (C::*member)(P...) QUALIFIER, C* object, const Package& args, std::index_sequence<I...>)  \
        {                                                                                                          \
            return (object->*member)(lyr_Pass<P>(args.template Get<I>())...);                                      \
        }                                                                                                          \
        static R Apply(R (C::*member)(P...) QUALIFIER, C* object, const Package& args)                             \
        {                                                                                                          \
            return Apply(member, object, args, std::index_sequence_for<P...>{});                                   \
        }                                                                                                          \
    };
LYR_MEMBER_TRAITS()
LYR_MEMBER_TRAITS(const)
#undef LYR_MEMBER_TRAITS

// Calls `member` on the receiver with the package's arguments when the receiver is of the
// member's class and the package carries the member's parameter types; a non-void result
// goes into `result` when that holds the member's return type. False when nothing ran.
template <class F>
bool lyr_CallMember(F member, const BasicObject* receiver, const AbsStorageTuple* arguments,
                    ArgReturnCommon* result = nullptr)
{
    using Traits = MemberTraits<F>;
    using R = typename Traits::Return;
    auto* object = lyr_ReceiverCast<typename Traits::Class>(receiver);
    if (!object)
        return false;
    const auto* package = PackageCast<typename Traits::Package>::From(arguments);
    if (!package)
        return false;
    if constexpr (std::is_void_v<R>) {
        (void)result;
        Traits::Apply(member, object, *package);
    } else {
        R value = Traits::Apply(member, object, *package);
        if (auto* holder = dynamic_cast<ArgReturn<Decay<R>>*>(result))
            holder->SetValue(std::move(value));
    }
    return true;
}

// A function object called with as many leading arguments of A... as it accepts.
template <class Fn, class Tuple, class Seq>
struct InvocableWith;
template <class Fn, class Tuple, std::size_t... I>
struct InvocableWith<Fn, Tuple, std::index_sequence<I...>>
    : std::is_invocable<Fn&, const std::tuple_element_t<I, Tuple>&...> {
};

template <class Fn, class Tuple, std::size_t N = std::tuple_size_v<Tuple>>
constexpr std::size_t lyr_AcceptedCount()
{
    if constexpr (InvocableWith<Fn, Tuple, std::make_index_sequence<N>>::value)
        return N;
    else if constexpr (N == 0)
        return static_cast<std::size_t>(-1);
    else
        return lyr_AcceptedCount<Fn, Tuple, N - 1>();
}

// True when the types of Slot are the leading types of Signal.
template <class Slot, class Signal>
struct IsLeadingPart;
template <class... S, class... G>
struct IsLeadingPart<std::tuple<S...>, std::tuple<G...>> {
    template <std::size_t... I>
    static constexpr bool Check(std::index_sequence<I...>)
    {
        return (std::is_same_v<S, std::tuple_element_t<I, std::tuple<G...>>> && ...);
    }
    static constexpr bool value = [] {
        if constexpr (sizeof...(S) > sizeof...(G))
            return false;
        else
            return Check(std::index_sequence_for<S...>{});
    }();
};

// An object pointer as a BasicObject pointer. A template, so that Object need only be
// complete where a storage is instantiated.
template <class T>
const BasicObject* lyr_AsBasic(const T* object)
{
    return object;
}

} // namespace detail

// ---------------------------------------------------------------------------------------
// Storages

class LYR_API AbsStorageFunction
{
public:
    virtual ~AbsStorageFunction() = default;
    AbsStorageFunction& operator=(const AbsStorageFunction&) = delete;

    // True when `other` is a storage of the same member type holding the same member.
    [[nodiscard]] virtual bool IsEqual(const AbsStorageFunction& other) const;
    // Calls the held member on the receiver with the package; does nothing when the
    // receiver is null or of another class, or the package has other types.
    virtual void Call(const BasicObject* receiver, AbsStorageTuple* arguments) const = 0;
    [[nodiscard]] virtual std::unique_ptr<AbsStorageFunction> Clone() const = 0;

    // IsEqual without the virtual call, for the emission's inner loop.
    [[nodiscard]] bool IsSame(const AbsStorageFunction& other) const noexcept
    {
        return std::memcmp(m_identity, other.m_identity, sizeof m_identity) == 0 &&
               (m_type == other.m_type || *m_type == *other.m_type);
    }

protected:
    static constexpr std::size_t kIdentitySize = 2 * sizeof(void*);

    // `identity`: the bytes that tell two storages of one type apart.
    AbsStorageFunction(const std::type_info& type, const void* identity, std::size_t size) noexcept : m_type(&type)
    {
        std::memcpy(m_identity, identity, size < kIdentitySize ? size : kIdentitySize);
    }
    // A storage that equals only itself: its address is its identity.
    AbsStorageFunction(const std::type_info& type, const AbsStorageFunction* self) noexcept : m_type(&type)
    {
        std::memcpy(m_identity, &self, sizeof self);
    }
    AbsStorageFunction(const AbsStorageFunction&) = default;

private:
    const std::type_info* m_type;
    unsigned char m_identity[kIdentitySize] = {};
};

// A storage over a member function F of a BasicObject class.
template <class F>
class StorageFunction : public AbsStorageFunction
{
    static_assert(sizeof(F) <= kIdentitySize, "member pointers are compared by their bytes");

public:
    explicit StorageFunction(F member) noexcept
        : AbsStorageFunction(typeid(F), &member, sizeof(F)), m_member(member)
    {
    }

    void Call(const BasicObject* receiver, AbsStorageTuple* arguments) const override
    {
        detail::lyr_CallMember(m_member, receiver, arguments);
    }
    [[nodiscard]] std::unique_ptr<AbsStorageFunction> Clone() const override
    {
        return std::make_unique<StorageFunction>(*this);
    }
    [[nodiscard]] F GetMember() const { return m_member; }

private:
    F m_member;
};

// The storage a meta method holds: a member storage that can also be invoked on an Object
// with a place for the return value.
class LYR_API AbsStorage : public AbsStorageFunction
{
public:
    virtual void Invoke(const Object* object, AbsStorageTuple* arguments, ArgReturnCommon* result) const = 0;
    [[nodiscard]] virtual bool IsReturnType(ArgReturnCommon* result) const = 0;

protected:
    using AbsStorageFunction::AbsStorageFunction;
};

// The member storage of meta methods; it equals the StorageFunction over the same member.
template <class F>
class StorageImpl final : public AbsStorage
{
    static_assert(sizeof(F) <= kIdentitySize, "member pointers are compared by their bytes");

public:
    explicit StorageImpl(F member) noexcept : AbsStorage(typeid(F), &member, sizeof(F)), m_member(member) {}

    void Call(const BasicObject* receiver, AbsStorageTuple* arguments) const override
    {
        detail::lyr_CallMember(m_member, receiver, arguments);
    }
    void Invoke(const Object* object, AbsStorageTuple* arguments, ArgReturnCommon* result) const override
    {
        detail::lyr_CallMember(m_member, detail::lyr_AsBasic(object), arguments, result);
    }
    [[nodiscard]] bool IsReturnType(ArgReturnCommon* result) const override
    {
        using R = typename detail::MemberTraits<F>::Return;
        if constexpr (std::is_void_v<R>)
            return false;
        else
            return dynamic_cast<ArgReturn<detail::Decay<R>>*>(result) != nullptr;
    }
    [[nodiscard]] std::unique_ptr<AbsStorageFunction> Clone() const override
    {
        return std::make_unique<StorageImpl>(*this);
    }
    [[nodiscard]] F GetMember() const { return m_member; }

private:
    F m_member;
};

// A storage over a function object that takes the leading arguments of a signal with the
// (decayed) argument types A... It equals only itself.
template <class Fn, class... A>
class StorageFunctor final : public AbsStorageFunction
{
    static constexpr std::size_t kAccepted = detail::lyr_AcceptedCount<Fn, std::tuple<A...>>();
    static_assert(kAccepted != static_cast<std::size_t>(-1),
                  "the function object must take the signal's leading arguments");

public:
    explicit StorageFunctor(Fn function)
        : AbsStorageFunction(typeid(StorageFunctor), this), m_function(std::move(function))
    {
    }
    StorageFunctor(const StorageFunctor& other)
        : AbsStorageFunction(typeid(StorageFunctor), this), m_function(other.m_function)
    {
    }

    void Call(const BasicObject*, AbsStorageTuple* arguments) const override
    {
        if (const auto* package = detail::PackageCast<StorageTuple<A...>>::From(arguments))
            Apply(*package, std::make_index_sequence<kAccepted>{});
    }
    [[nodiscard]] std::unique_ptr<AbsStorageFunction> Clone() const override
    {
        return std::make_unique<StorageFunctor>(*this);
    }

private:
    template <std::size_t... I>
    void Apply(const StorageTuple<A...>& args, std::index_sequence<I...>) const
    {
        m_function(args.template Get<I>()...);
    }

    mutable Fn m_function;
};

} // namespace Internal

using Internal::AbsStorageFunction;
using Internal::AbsStorageTuple;

template <class F>
using StorageImpl = Internal::StorageImpl<F>;
using Internal::AbsStorage;

} // namespace LYR
