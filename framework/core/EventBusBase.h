#pragma once
// The machinery of every event bus: one shared instance per bus class, and the handlers
// registered under each event key (see EventHandlerTable for how a dispatch walks them).

#include <memory>
#include <stdexcept>

#include "framework/core/EventHandlerTable.h"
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

    // Registers handler under key, after the handlers already there; duplicates are kept.
    void AddEventListener(KeyParam key, Handler handler) {
        RequireKey(key);
        if (!handler) {
            throw std::invalid_argument("An event handler must not be empty.");
        }
        dic.Add(key, std::move(handler));
    }

    // Unregisters the first registration equal to handler; the key goes with its last handler.
    void RemoveEventListener(KeyParam key, const Handler& handler) {
        RequireKey(key);
        dic.Remove(key, handler);
    }

    // Calls the handlers of x with p, one after another; an exception ends the dispatch.
    void Dispatch(KeyParam x, const P& p) {
        RequireKey(x);
        dic.Walk(x, p);
    }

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
    static inline std::unique_ptr<T> instance;
};
