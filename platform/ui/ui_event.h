#pragma once
// A list of listeners that an element raises, such as a button's click.

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/delegate.h"

namespace engine {

template <class... Args>
class UIEvent {
  public:
    using Listener = Delegate<void(Args...)>;

    void AddListener(Listener listener) { listeners_.push_back(std::move(listener)); }
    // A lambda; it can be removed only through the delegate this returns.
    template <class F>
    requires(!std::is_convertible_v<F, Listener> && std::is_invocable_v<F&, Args...>) Listener
        AddListener(F&& callable) {
        Listener listener = Listener::FromCallable(std::forward<F>(callable));
        listeners_.push_back(listener);
        return listener;
    }
    void RemoveListener(const Listener& listener) {
        auto found = std::find(listeners_.begin(), listeners_.end(), listener);
        if (found != listeners_.end()) {
            listeners_.erase(found);
        }
    }
    void RemoveAllListeners() { listeners_.clear(); }
    std::size_t listenerCount() const { return listeners_.size(); }

    // Listeners added or removed while it runs take effect from the next call.
    void Invoke(Args... args) const {
        const std::vector<Listener> snapshot = listeners_;
        for (const Listener& listener : snapshot) {
            listener(args...);
        }
    }

  private:
    std::vector<Listener> listeners_;
};

}  // namespace engine
