#pragma once
// The handler table behind every event bus: a map from event key to the handlers registered
// under it, in order of registration.
//
// A walk follows the key's live list by position and reads its length again before every call,
// so handlers that add or remove handlers of the same key while it runs change what the rest of
// the walk calls. The list is shared with the walk, so it stays valid when its key is removed (or
// removed and registered again) meanwhile; the walk then ends with the emptied list, and a fresh
// list made for the key is not part of it.

#include <algorithm>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace event_bus_detail {

// How a table takes its keys. A key type with empty() can be absent (no key at all), which no
// bus accepts; text keys are never absent, the empty text included, and are looked up as views.
template <class X>
struct KeyTraits {
    using Param = const X&;
    using Hash = std::hash<X>;
    using Equal = std::equal_to<X>;
    static bool Absent(const X& key) {
        if constexpr (requires { key.empty(); }) {
            return key.empty();
        } else {
            return false;
        }
    }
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
    static bool Absent(std::string_view) { return false; }
};

}  // namespace event_bus_detail

template <class X, class Handler>
class EventHandlerTable {
  public:
    using Traits = event_bus_detail::KeyTraits<X>;
    using KeyParam = typename Traits::Param;

    // Appends handler to the list of key; the same handler added twice runs twice.
    void Add(KeyParam key, Handler handler) {
        if (auto found = lists_.find(key); found != lists_.end()) {
            found->second->push_back(std::move(handler));
        } else {
            auto handlers = std::make_shared<Handlers>();
            handlers->push_back(std::move(handler));
            lists_.emplace(X(key), std::move(handlers));
        }
    }

    // Removes the first registration equal to handler; the key goes with its last handler.
    void Remove(KeyParam key, const Handler& handler) {
        const auto found = lists_.find(key);
        if (found == lists_.end()) {
            return;
        }
        Handlers& handlers = *found->second;
        if (auto match = std::find(handlers.begin(), handlers.end(), handler);
            match != handlers.end()) {
            handlers.erase(match);
        }
        if (handlers.empty()) {
            lists_.erase(found);
        }
    }

    // Calls the handlers of key in order with args, passing over empty ones; an exception ends
    // the walk and reaches the caller.
    template <class... Args>
    void Walk(KeyParam key, const Args&... args) const {
        const auto found = lists_.find(key);
        if (found == lists_.end()) {
            return;
        }
        const std::shared_ptr<const Handlers> live = found->second;
        for (std::size_t position = 0; position < live->size(); ++position) {
            // A copy, since the slot may be overwritten or freed while its handler runs.
            const Handler handler = (*live)[position];
            if (handler) {
                handler(args...);
            }
        }
    }

    bool contains(KeyParam key) const { return lists_.contains(key); }
    // A walk already running goes on over the list it has taken.
    void clear() { lists_.clear(); }

  private:
    using Handlers = std::vector<Handler>;
    std::unordered_map<X, std::shared_ptr<Handlers>, typename Traits::Hash, typename Traits::Equal>
        lists_;
};
