#pragma once
// Delegates: callables that compare equal when they bind the same target and member function
// (or the same free function), so a handler built anew unsubscribes the one registered earlier.

#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

#include "platform/scene/object.h"

namespace engine {

template <class Signature>
class Delegate;

// How an argument travels to the bound function: references and scalars as they are, copyable
// objects by const reference (so the one copy made is the function's own parameter), others moved.
template <class A>
using DelegatePass =
    std::conditional_t<std::is_reference_v<A> || std::is_scalar_v<A>, A,
                       std::conditional_t<std::is_copy_constructible_v<A>, const A&, A&&>>;

template <class R, class... Args>
class Delegate<R(Args...)> {
  public:
    Delegate() = default;

    template <class T>
    Delegate(T* target, R (T::*method)(Args...)) {
        BindMember<T, R (T::*)(Args...)>(target, method);
    }
    template <class T>
    Delegate(const T* target, R (T::*method)(Args...) const) {
        BindMember<const T, R (T::*)(Args...) const>(target, method);
    }
    Delegate(R (*function)(Args...)) {
        static_assert(sizeof(function) <= sizeof(Method));
        std::memcpy(method_.data(), &function, sizeof(function));
        thunk_ = &CallFunction;
    }

    // A lambda or other callable; copies of this delegate compare equal, fresh wraps do not.
    template <class F>
    requires(!std::is_same_v<std::decay_t<F>, Delegate> && std::is_invocable_r_v<R, F&, Args...> &&
             !std::is_convertible_v<F, R (*)(Args...)>) static Delegate FromCallable(F&& callable) {
        Delegate delegate;
        delegate.callable_ = std::make_shared<std::function<R(Args...)>>(std::forward<F>(callable));
        delegate.thunk_ = &CallCallable;
        return delegate;
    }
    template <class F>
    requires std::is_convertible_v<F, R (*)(Args...)>
    static Delegate FromCallable(F&& callable) {
        return Delegate(static_cast<R (*)(Args...)>(callable));
    }

    explicit operator bool() const { return thunk_ != nullptr; }

    // Calling a delegate whose target object has been destroyed throws MissingReferenceError.
    // Calling an empty one throws std::bad_function_call, as an empty std::function does.
    R operator()(DelegatePass<Args>... args) const {
        if (thunk_ == nullptr) {
            throw std::bad_function_call();
        }
        return thunk_(*this, std::forward<DelegatePass<Args>>(args)...);
    }

    friend bool operator==(const Delegate& a, const Delegate& b) {
        return a.thunk_ == b.thunk_ && a.target_ == b.target_ && a.method_ == b.method_ &&
               a.callable_ == b.callable_;
    }

  private:
    // Large enough for a member function pointer under the Itanium ABI.
    using Method = std::array<unsigned char, 2 * sizeof(void*)>;
    using Thunk = R (*)(const Delegate&, DelegatePass<Args>...);

    template <class T, class M>
    void BindMember(T* target, M method) {
        static_assert(sizeof(M) <= sizeof(Method));
        target_ = const_cast<void*>(static_cast<const void*>(target));
        std::memcpy(method_.data(), &method, sizeof(M));
        if constexpr (std::is_base_of_v<Object, std::remove_const_t<T>>) {
            targetLifetime_ = static_cast<const Object*>(target)->lifetime();
            watchesLifetime_ = true;
        }
        thunk_ = &CallMember<T, M>;
    }

    template <class T, class M>
    static R CallMember(const Delegate& self, DelegatePass<Args>... args) {
        if (self.watchesLifetime_ && self.targetLifetime_.expired()) {
            throw MissingReferenceError("A delegate's target of type " + DescribeType(typeid(T)) +
                                        " has been destroyed.");
        }
        M method;
        std::memcpy(&method, self.method_.data(), sizeof(M));
        // A call through a member pointer has a virtual branch that reads the target's first word
        // as its vtable; GCC cannot rule it out for targets without one and warns there.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
        return (static_cast<T*>(self.target_)->*method)(std::forward<DelegatePass<Args>>(args)...);
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
    }

    static R CallFunction(const Delegate& self, DelegatePass<Args>... args) {
        R (*function)(Args...);
        std::memcpy(&function, self.method_.data(), sizeof(function));
        return function(std::forward<DelegatePass<Args>>(args)...);
    }

    static R CallCallable(const Delegate& self, DelegatePass<Args>... args) {
        return (*self.callable_)(std::forward<DelegatePass<Args>>(args)...);
    }

    Thunk thunk_ = nullptr;
    void* target_ = nullptr;
    Method method_{};
    std::shared_ptr<std::function<R(Args...)>> callable_;
    LifetimeToken targetLifetime_;
    bool watchesLifetime_ = false;
};

}  // namespace engine
