#pragma once
// The machinery of every event bus: one shared instance per bus class, and a map from event key to
// the handlers registered under it, in order of registration.
//
// A dispatch walks the key's live list by position and reads its length again before every call,
// so handlers that add or remove handlers of the same key while it runs change what the rest of
// the walk calls. The list is shared with the walk, so it stays valid when its key is removed (or
// removed and registered again) meanwhile; the walk then ends with the emptied list, and a fresh
// list made for the key is not part of it.

#include <algorithm>
#include <concepts>
#include <cstddef>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/delegate.h"

namespace event_bus_detail {

// How a bus takes its keys: text keys are taken as views and looked up without a copy.
template <class X>
struct KeyTraits {
    using Param = const X&;
    using Hash = std::hash<X>;
    using Equal = std::equal_to<X>;
};

template <>
struct KeyTraits<std::string> {
    using Param = std::string_view;
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view key) const {
            return std::hash<std::string_view>{}(key);
        }
    };
    using Equal = std::equal_to<>;
};

template <class X>
bool IsEmptyKey(const X& key) {
    if constexpr (requires { key.empty(); }) {
        return key.empty();
    } else {
        return false;
    }
}

}  // namespace event_bus_detail

template <class T, class P, class X>
class EventBusBase {
  public:
    using Handler = engine::Delegate<void(P)>;
    using KeyParam = typename event_bus_detail::KeyTraits<X>::Param;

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
        if (auto found = dic.find(key); found != dic.end()) {
            found->second->push_back(std::move(handler));
        } else {
            auto handlers = std::make_shared<Handlers>();
            handlers->push_back(std::move(handler));
            dic.emplace(X(key), std::move(handlers));
        }
    }

    // Unregisters the first registration equal to handler; the key goes with its last handler.
    void RemoveEventListener(KeyParam key, const Handler& handler) {
        RequireKey(key);
        auto found = dic.find(key);
        if (found == dic.end()) {
            return;
        }
        Handlers& handlers = *found->second;
        if (auto match = std::find(handlers.begin(), handlers.end(), handler);
            match != handlers.end()) {
            handlers.erase(match);
        }
        if (handlers.empty()) {
            dic.erase(found);
        }
    }

    // Calls the handlers of x with p, one after another; an exception ends the dispatch.
    void Dispatch(KeyParam x, const P& p) {
        RequireKey(x);
        auto found = dic.find(x);
        if (found == dic.end()) {
            return;
        }
        const std::shared_ptr<const Handlers> live = found->second;
        for (std::size_t position = 0; position < live->size(); ++position) {
            // A copy, since the slot may be overwritten or freed while its handler runs.
            const Handler handler = (*live)[position];
            handler(p);
        }
    }

    void Dispatch(KeyParam x) { Dispatch(x, P{}); }

    // The bus keeps its handlers.
    virtual void Dispose() {}

  protected:
    using Handlers = std::vector<Handler>;
    using HandlerMap = std::unordered_map<X, std::shared_ptr<Handlers>,
                                          typename event_bus_detail::KeyTraits<X>::Hash,
                                          typename event_bus_detail::KeyTraits<X>::Equal>;

    static void RequireKey(KeyParam key) {
        if (event_bus_detail::IsEmptyKey(key)) {
            throw std::invalid_argument("An event key must not be empty.");
        }
    }

    HandlerMap dic;

  private:
    static inline std::unique_ptr<T> instance;
};
