#pragma once
// The machinery of every event bus: one shared instance per bus class, and the handlers
// registered under each event key (see EventHandlerTable for how a dispatch walks them).
// Main thread only, without locks: a handler called on another thread hands its work to the main
// thread (engine::Engine::Post) before it raises an event.

#include <memory>
#include <stdexcept>
#include <utility>

#include "framework/core/EventHandlerTable.h"
#include "framework/core/ScopedSubscription.h"
#include "platform/delegate.h"

template <class T, class P, class X>
class EventBusBase {
  public:
    using Handler = engine::Delegate<void(P)>;
    using KeyParam = typename EventHandlerTable<X, Handler>::KeyParam;

    EventBusBase() = default;
    EventBusBase(const EventBusBase&) = delete;
    EventBusBase& operator=(const EventBusBase&) = delete;
    virtual ~EventBusBase() = default;

    // The shared bus, made with T's parameterless constructor on the first read.
    static T& Instance() {
        if (!instance) {
            instance = std::make_unique<T>();
        }
        return *instance;
    }

    // Registers handler under key, after the handlers already there; duplicates are kept. An
    // empty handler or an absent key throws std::invalid_argument.
    void AddEventListener(KeyParam key, Handler handler) { Register(key, std::move(handler)); }

    // Unregisters the first registration equal to handler (the same target and member function,
    // or the same callable); the key goes with its last handler. Nothing when there is none.
    void RemoveEventListener(KeyParam key, const Handler& handler) {
        RequireKey(key);
        dic.Remove(key, handler);
    }

    // Registers handler under key until the returned subscription goes; it removes that one
    // registration, which the bus has dropped already when the handler's target is gone.
    [[nodiscard]] ScopedSubscription Subscribe(KeyParam key, Handler handler) {
        const auto registration = Register(key, std::move(handler));
        return ScopedSubscription(
            [this, bus = std::weak_ptr<const void>(alive_), key = X(key), registration] {
                if (!bus.expired()) {
                    dic.Remove(key, registration);
                }
            });
    }

    // A callable that belongs to owner (a scene object or component) and is never called once
    // owner is destroyed.
    template <class F>
    [[nodiscard]] ScopedSubscription Subscribe(KeyParam key, const engine::Object& owner,
                                               F&& callable) {
        return Subscribe(key, Handler::FromCallable(owner, std::forward<F>(callable)));
    }

    // Calls the handlers of x with p, one after another; nothing when x has none. An exception
    // ends the dispatch and reaches the caller; a payload of another type than a handler takes
    // (or its own any_cast wants) is a PayloadTypeError naming the event and both types. A
    // handler whose target or owner has been destroyed is passed over and then removed.
    void Dispatch(KeyParam x, const P& p) {
        RequireKey(x);
        dic.Walk(x, p);
    }

    // Dispatch(x, an empty argument).
    void Dispatch(KeyParam x) { Dispatch(x, P{}); }

    // The bus keeps its handlers.
    virtual void Dispose() {}

  protected:
    static void RequireKey(KeyParam key) {
        if (EventHandlerTable<X, Handler>::Traits::Absent(key)) {
            throw std::invalid_argument("An event key must not be absent.");
        }
    }

    EventHandlerTable<X, Handler> dic;

  private:
    auto Register(KeyParam key, Handler handler) {
        RequireKey(key);
        if (!handler) {
            throw std::invalid_argument("An event handler must not be empty.");
        }
        return dic.Add(key, std::move(handler));
    }

    // Subscriptions that outlive the bus find it gone.
    std::shared_ptr<const void> alive_ = std::make_shared<char>(0);
    static inline std::unique_ptr<T> instance;
};
