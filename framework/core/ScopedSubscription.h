#pragma once
// A registration on an event bus that removes itself when it goes: keep it as a member of the
// subscriber, and the subscriber's destruction ends its subscription.

#include <functional>
#include <utility>

class ScopedSubscription {
  public:
    ScopedSubscription() = default;
    explicit ScopedSubscription(std::function<void()> remove) : remove_(std::move(remove)) {}
    ScopedSubscription(ScopedSubscription&& other) noexcept
        : remove_(std::exchange(other.remove_, nullptr)) {}
    ScopedSubscription& operator=(ScopedSubscription&& other) noexcept {
        if (this != &other) {
            Reset();
            remove_ = std::exchange(other.remove_, nullptr);
        }
        return *this;
    }
    ~ScopedSubscription() { Reset(); }

    // Removes the registration now; nothing happens when it is gone already.
    void Reset() {
        if (const auto remove = std::exchange(remove_, nullptr)) {
            remove();
        }
    }

    // Still registered through this subscription.
    explicit operator bool() const { return static_cast<bool>(remove_); }

  private:
    std::function<void()> remove_;
};
