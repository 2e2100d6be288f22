#pragma once
// Delegates: callables that compare equal when they bind the same target and member function
// (or the same free function), so a handler built anew unsubscribes the one registered earlier.
//
// A delegate is a function pointer (the thunk) and its payload: the target and the member
// function, the free function, or a callable kept on the heap. Binding a member function at
// compile time (Bind<&T::Method>(target)) calls it directly from the thunk and allocates nothing.
// A target or owner that is an engine Object is watched: once it is destroyed the delegate reads
// as TargetGone() and calling it throws MissingReferenceError.

#include <any>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>
#include <type_traits>
#include <typeinfo>
#include <utility>

#include "platform/delegate_payload.h"
#include "platform/scene/object.h"

namespace engine {

template <class Signature>
class Delegate;

// Where a run of delegates lies and what ends it early (see Delegate::CallRunUnchecked).
struct DelegateRun {
    const void* end;               // just past the last delegate of the run
    std::size_t stride;            // bytes from one delegate to the next
    const std::uint64_t* version;  // changes whenever the delegates are moved or removed
    std::uint64_t versionAtStart;
    std::uint64_t destructionsAtStart;
};

// How an argument travels to the bound function: references and scalars as they are, copyable
// objects by const reference (so the one copy made is the function's own parameter), others moved.
template <class A>
using DelegatePass =
    std::conditional_t<std::is_reference_v<A> || std::is_scalar_v<A>, A,
                       std::conditional_t<std::is_copy_constructible_v<A>, const A&, A&&>>;

// A bound function's parameter P takes the delegate's argument A as it is, or, when A is std::any,
// P may name the payload's own type (by value or const reference), read with a checked cast.
template <class P, class A>
concept DelegateParamFor = std::is_convertible_v<DelegatePass<A>, P> ||
    (std::is_same_v<A, std::any> &&
     (!std::is_reference_v<P> ||
      std::is_const_v<
          std::remove_reference_t<P>>)&&std::is_copy_constructible_v<std::remove_cvref_t<P>>);

namespace delegate_detail {

template <class P, class A, class Arg>
decltype(auto) Convey(Arg&& arg) {
    if constexpr (std::is_convertible_v<Arg&&, P>) {
        return std::forward<Arg>(arg);
    } else {
        return PayloadAs<std::remove_cvref_t<P>>(arg);
    }
}

template <class Ret, class... Params>
struct Shape {
    using Result = Ret;
    template <class R, class... Args>
    static constexpr bool kFits = sizeof...(Params) == sizeof...(Args) &&
                                  (DelegateParamFor<Params, Args> && ...) &&
                                  (std::is_void_v<R> || std::is_convertible_v<Ret, R>);
};

// The shape of a member function or of a callable's one call operator.
struct NoShape {
    template <class R, class... Args>
    static constexpr bool kFits = false;
};

template <class M>
struct MethodShape : NoShape {};
template <class C, class Ret, class... Params>
struct MethodShape<Ret (C::*)(Params...)> : Shape<Ret, Params...> {
    using Class = C;
};
template <class C, class Ret, class... Params>
struct MethodShape<Ret (C::*)(Params...) const> : MethodShape<Ret (C::*)(Params...)> {};

template <class F>
struct CallShape : NoShape {};
template <class F>
requires requires {
    &F::operator();
}
struct CallShape<F> : MethodShape<decltype(&F::operator())> {};

// A callable that takes the arguments as they are, or whose one call operator fits them.
template <class F, class R, class... Args>
concept Wrappable = std::is_invocable_r_v < R,
        std::decay_t<F>
&, Args... > || CallShape<std::decay_t<F>>::template kFits<R, Args...>;

}  // namespace delegate_detail

template <class R, class... Args>
class Delegate<R(Args...)> {
  public:
    Delegate() = default;

    // Bound at run time to target and one of its member functions, whose parameters take the
    // delegate's arguments.
    template <class T, class Ret, class... Params>
    requires(delegate_detail::Shape<Ret, Params...>::template kFits<R, Args...>)
        Delegate(T* target, Ret (T::*method)(Params...)) {
        BindMember<T, decltype(method), Params...>(target, method);
    }
    template <class T, class Ret, class... Params>
    requires(delegate_detail::Shape<Ret, Params...>::template kFits<R, Args...>)
        Delegate(const T* target, Ret (T::*method)(Params...) const) {
        BindMember<const T, decltype(method), Params...>(target, method);
    }
    template <class Ret, class... Params>
    requires(delegate_detail::Shape<Ret, Params...>::template kFits<R, Args...>)
        Delegate(Ret (*function)(Params...)) {
        using Function = decltype(function);
        static_assert(sizeof(Function) <= sizeof(Method));
        std::memcpy(method_.data(), &function, sizeof(Function));
        thunk_ = &CallFunction<Function, Params...>;
    }

    // Bound at compile time: the thunk calls Method on target directly. Equal to the delegate
    // bound at run time to the same target and method.
    template <auto Method, class T>
    requires(std::is_member_function_pointer_v<decltype(Method)>) static Delegate Bind(T* target) {
        using Shape = delegate_detail::MethodShape<decltype(Method)>;
        static_assert(Shape::template kFits<R, Args...>,
                      "the member function's parameters do not take the delegate's arguments");
        static_assert(std::is_base_of_v<typename Shape::Class, std::remove_const_t<T>>);
        Delegate delegate;
        delegate.BindTarget(target);
        constexpr auto method = Method;
        std::memcpy(delegate.method_.data(), &method, sizeof(method));
        delegate.thunk_ = &CallBound<Method, T>;
        if constexpr (kPassesAgain) {
            delegate.runCall_ = &CallBoundRun<Method, T>;
        }
        return delegate;
    }

    // A lambda or other callable; copies of this delegate compare equal, fresh wraps do not.
    template <class F>
    requires(!std::is_same_v<std::decay_t<F>, Delegate> &&
             delegate_detail::Wrappable<F, R, Args...> &&
             !std::is_convertible_v<F, R (*)(Args...)>) static Delegate FromCallable(F&& callable) {
        return Wrap(std::forward<F>(callable));
    }
    template <class F>
    requires std::is_convertible_v<F, R (*)(Args...)>
    static Delegate FromCallable(F&& callable) {
        return Delegate(static_cast<R (*)(Args...)>(callable));
    }

    // A callable that belongs to owner, a scene object or component: it is checked like a member
    // function of owner, so it is never called once owner is destroyed.
    template <class F>
    requires(!std::is_same_v<std::decay_t<F>, Delegate> &&
             delegate_detail::Wrappable<F, R, Args...>) static Delegate
        FromCallable(const Object& owner, F&& callable) {
        Delegate delegate = Wrap(std::forward<F>(callable));
        delegate.targetType_ = &typeid(owner);
        delegate.targetLifetime_ = owner.lifetime();
        return delegate;
    }

    explicit operator bool() const { return thunk_ != nullptr; }

    // The target (or the owner of a callable) is an engine Object that has been destroyed.
    bool TargetGone() const { return targetType_ != nullptr && targetLifetime_.expired(); }
    // The type of the watched target or owner, else nullptr.
    const std::type_info* watchedType() const { return targetType_; }

    // Calling a delegate whose target object has been destroyed throws MissingReferenceError.
    // Calling an empty one throws std::bad_function_call, as an empty std::function does.
    R operator()(DelegatePass<Args>... args) const {
        if (thunk_ == nullptr) {
            throw std::bad_function_call();
        }
        if (TargetGone()) {
            throw MissingReferenceError("A delegate's target of type " +
                                        DescribeType(*targetType_) + " has been destroyed.");
        }
        return thunk_(*this, std::forward<DelegatePass<Args>>(args)...);
    }

    // For callers that have seen it bound and not TargetGone(). The call reads nothing of this
    // delegate once the bound function runs, so the function may overwrite or free it.
    R CallUnchecked(DelegatePass<Args>... args) const {
        return thunk_(*this, std::forward<DelegatePass<Args>>(args)...);
    }

    // Whether CallRunUnchecked serves this delegate: its member function is bound at compile time.
    bool callsRuns() const { return runCall_ != nullptr; }

    // Calls this delegate, then each one after it in run that has the same compile-time bound
    // function, while run's version and the count of destroyed objects keep their values at the
    // start; returns where it stopped: the first delegate it did not call, or run's end. For
    // callers that have seen all of them bound and their targets alive, and that change the
    // version whenever the delegates are moved or removed: after a call, a delegate is read only
    // while the version is unchanged.
    const void* CallRunUnchecked(const DelegateRun& run, DelegatePass<Args>... args) const {
        return runCall_(*this, run, args...);
    }

    friend bool operator==(const Delegate& a, const Delegate& b) {
        return a.target_ == b.target_ && a.method_ == b.method_ &&
               (a.thunk_ == nullptr) == (b.thunk_ == nullptr);
    }

  private:
    // Large enough for a member function pointer under the Itanium ABI.
    using Method = std::array<unsigned char, 2 * sizeof(void*)>;
    using Thunk = R (*)(const Delegate&, DelegatePass<Args>...);
    using RunCall = const void* (*)(const Delegate&, const DelegateRun&, DelegatePass<Args>...);
    // A run hands the same arguments to every call, so none may be moved from.
    static constexpr bool kPassesAgain = (!std::is_rvalue_reference_v<DelegatePass<Args>> && ...);

    template <class F>
    static Delegate Wrap(F&& callable) {
        using Stored = std::decay_t<F>;
        auto stored = std::make_shared<Stored>(std::forward<F>(callable));
        Delegate delegate;
        delegate.target_ = stored.get();
        delegate.callable_ = std::move(stored);
        if constexpr (std::is_invocable_r_v<R, Stored&, Args...>) {
            delegate.thunk_ = &CallCallable<Stored>;
        } else {
            delegate.thunk_ = &CallShapedCallable<Stored, decltype(&Stored::operator())>;
        }
        return delegate;
    }

    template <class T>
    void BindTarget(T* target) {
        target_ = const_cast<void*>(static_cast<const void*>(target));
        if constexpr (std::is_base_of_v<Object, std::remove_const_t<T>>) {
            targetLifetime_ = static_cast<const Object*>(target)->lifetime();
            targetType_ = &typeid(T);
        }
    }

    template <class T, class M, class... Params>
    void BindMember(T* target, M method) {
        static_assert(sizeof(M) <= sizeof(Method));
        BindTarget(target);
        std::memcpy(method_.data(), &method, sizeof(M));
        thunk_ = &CallMember<T, M, Params...>;
    }

    template <class T, class M, class... Params>
    static R CallMember(const Delegate& self, DelegatePass<Args>... args) {
        M method;
        std::memcpy(&method, self.method_.data(), sizeof(M));
        T* target = static_cast<T*>(self.target_);
        // A call through a member pointer has a virtual branch that reads the target's first word
        // as its vtable; GCC cannot rule it out for targets without one and warns there.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
        return (target->*method)(
            delegate_detail::Convey<Params, Args>(std::forward<DelegatePass<Args>>(args))...);
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
    }

    template <auto Method, class T>
    static R CallBound(const Delegate& self, DelegatePass<Args>... args) {
        return CallShaped<decltype(Method)>(
            [target = static_cast<T*>(self.target_)](auto&&... conveyed) -> R {
                return (target->*Method)(std::forward<decltype(conveyed)>(conveyed)...);
            },
            std::forward<DelegatePass<Args>>(args)...);
    }

    // The loop of CallRunUnchecked for one bound function: its calls are direct, not through a
    // thunk each.
    template <auto Method, class T>
    static const void* CallBoundRun(const Delegate& first, const DelegateRun& run,
                                    DelegatePass<Args>... args) {
        // Copied out of run, whose address escapes, so that they stay in registers: read through
        // run after each call's stores, they would wait on those stores whenever the caller's
        // frame happened to lie at an address alike in its low bits to a target's.
        const std::size_t stride = run.stride;
        const auto* const end = static_cast<const unsigned char*>(run.end);
        const std::uint64_t* const version = run.version;
        const std::uint64_t versionAtStart = run.versionAtStart;
        const std::uint64_t destructionsAtStart = run.destructionsAtStart;
        const auto* at = reinterpret_cast<const unsigned char*>(&first);
        for (;;) {
            CallBound<Method, T>(*reinterpret_cast<const Delegate*>(at), args...);
            at += stride;
            // One branch for both: either ends the run as rarely as the other.
            const bool changed =
                ((*version ^ versionAtStart) | (Object::destructions() ^ destructionsAtStart)) != 0;
            if (changed || at == end) {
                return at;
            }
            if (reinterpret_cast<const Delegate*>(at)->thunk_ != &CallBound<Method, T>) {
                return at;
            }
        }
    }

    template <class Function, class... Params>
    static R CallFunction(const Delegate& self, DelegatePass<Args>... args) {
        Function function;
        std::memcpy(&function, self.method_.data(), sizeof(function));
        return function(
            delegate_detail::Convey<Params, Args>(std::forward<DelegatePass<Args>>(args))...);
    }

    // The callable stays alive through its call even when the call drops the last delegate.
    template <class Stored>
    static R CallCallable(const Delegate& self, DelegatePass<Args>... args) {
        const std::shared_ptr<void> keep = self.callable_;
        return (*static_cast<Stored*>(keep.get()))(std::forward<DelegatePass<Args>>(args)...);
    }

    template <class Stored, class CallOperator>
    static R CallShapedCallable(const Delegate& self, DelegatePass<Args>... args) {
        const std::shared_ptr<void> keep = self.callable_;
        return CallShaped<CallOperator>(
            [callable = static_cast<Stored*>(keep.get())](auto&&... conveyed) -> R {
                return (*callable)(std::forward<decltype(conveyed)>(conveyed)...);
            },
            std::forward<DelegatePass<Args>>(args)...);
    }

    // Calls call with each argument conveyed to the parameter of M in its place.
    template <class M, class Call>
    static R CallShaped(Call&& call, DelegatePass<Args>... args) {
        return [&]<class Ret, class C, class... Params>(Ret (C::*)(Params...)) -> R {
            return call(
                delegate_detail::Convey<Params, Args>(std::forward<DelegatePass<Args>>(args))...);
        }(UnconstMethod<M>{});
    }

    template <class M>
    struct UnconstOf {
        using Type = M;
    };
    template <class C, class Ret, class... Params>
    struct UnconstOf<Ret (C::*)(Params...) const> {
        using Type = Ret (C::*)(Params...);
    };
    template <class M>
    using UnconstMethod = typename UnconstOf<M>::Type;

    Thunk thunk_ = nullptr;
    void* target_ = nullptr;
    RunCall runCall_ = nullptr;
    Method method_{};
    std::shared_ptr<void> callable_;
    LifetimeToken targetLifetime_;
    const std::type_info* targetType_ = nullptr;
};

}  // namespace engine
