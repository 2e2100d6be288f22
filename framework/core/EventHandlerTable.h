#pragma once
// The handler table behind every event bus: a map from event key to the handlers registered
// under it, in order of registration.
//
// A walk follows the key's live list by position and reads its length again before every call,
// so handlers that add or remove handlers of the same key while it runs change what the rest of
// the walk calls. The list outlives its key while walks follow it, so it stays valid when its key
// is removed (or removed and registered again) meanwhile; the walk then ends with the emptied list,
// and a fresh list made for the key is not part of it.
//
// A handler whose target (or owner) has been destroyed is passed over and logged once, and it
// leaves the list when no walk of the list is running any more, so the positions the walks
// follow stay as they were.
#include <algorithm>
#include <any>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <unordered_map>
#include <utility>
#include <vector>

#include "framework/core/EventNameHash.h"
#include "platform/delegate.h"
#include "platform/delegate_payload.h"
#include "platform/log.h"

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
    static std::string Describe(const X& key) {
        if constexpr (requires { key.Describe(); }) {
            return key.Describe();
        } else if constexpr (std::is_arithmetic_v<X>) {
            return std::to_string(key);
        } else {
            return "of key type " + engine::DescribeType(typeid(X));
        }
    }
};

template <>
struct KeyTraits<std::string> {
    using Param = std::string_view;
    using Hash = EventNameHash;
    using Equal = std::equal_to<>;
    static bool Absent(std::string_view) { return false; }
    static std::string Describe(std::string_view key) { return "\"" + std::string(key) + "\""; }
};

}  // namespace event_bus_detail

template <class X, class Handler>
class EventHandlerTable {
  public:
    using Traits = event_bus_detail::KeyTraits<X>;
    using KeyParam = typename Traits::Param;

    // Names one registration, whatever handlers equal to its own the list holds.
    using Registration = std::uint64_t;

    // Appends handler to the list of key; the same handler added twice runs twice.
    Registration Add(KeyParam key, Handler handler) {
        const Registration registration = ++lastRegistration_;
        Slot slot{std::move(handler), registration};
        auto found = lists_.find(key);
        if (found == lists_.end()) {
            found = lists_.emplace(X(key), std::make_unique<List>()).first;
        }
        List& list = *found->second;
        if (!slot.handler || slot.handler.TargetGone()) {
            list.verifiedAt = kNever;
        }
        list.slots.push_back(std::move(slot));
        ++list.version;
        return registration;
    }

    // Removes the first registration equal to handler; the key goes with its last handler.
    void Remove(KeyParam key, const Handler& handler) {
        RemoveFirst(key, [&](const Slot& slot) { return slot.handler == handler; });
    }

    // Removes that one registration if key still holds it.
    void Remove(KeyParam key, Registration registration) {
        RemoveFirst(key, [&](const Slot& slot) { return slot.registration == registration; });
    }

    // Calls the handlers of key in order with args, passing over empty ones and those whose
    // target is gone; an exception ends the walk and reaches the caller.
    template <class... Args>
    void Walk(KeyParam key, const Args&... args) {
        const auto found = lists_.find(key);
        if (found == lists_.end()) {
            return;
        }
        const WalkScope scope(*this, key, *found->second);
        List& live = scope.list;
        if (live.verifiedAt != engine::Object::destructions()) {
            Verify(live);
        }
        try {
            // By byte offset, which the list's length is compared in without a division.
            for (std::size_t offset = 0; offset < SizeInBytes(live.slots);) {
                auto* const data = reinterpret_cast<unsigned char*>(live.slots.data());
                Slot& slot = *reinterpret_cast<Slot*>(data + offset);
                const std::size_t size = SizeInBytes(live.slots);
                const std::uint64_t destructions = engine::Object::destructions();
                // While every target is known alive, consecutive handlers of one compile-time
                // bound function run in one loop; it stops where a call changes the list or
                // destroys an object, and the walk goes on from there. A last handler alone is
                // called as any other.
                if (live.verifiedAt == destructions && slot.handler.callsRuns() &&
                    offset + sizeof(Slot) < size) {
                    const engine::DelegateRun run{data + size, sizeof(Slot), &live.version,
                                                  live.version, destructions};
                    const void* stopped = slot.handler.CallRunUnchecked(run, args...);
                    offset =
                        static_cast<std::size_t>(static_cast<const unsigned char*>(stopped) - data);
                    continue;
                }
                offset += sizeof(Slot);
                // A handler's target is looked at again only after some object was destroyed.
                if (slot.checkedAt != engine::Object::destructions()) [[unlikely]] {
                    if (!slot.handler) {
                        continue;
                    }
                    if (slot.handler.TargetGone()) {
                        PassOver(key, slot, live);
                        continue;
                    }
                    slot.checkedAt = engine::Object::destructions();
                }
                // Reads nothing of the slot once the handler runs: it may free the slot.
                slot.handler.CallUnchecked(args...);
            }
        } catch (engine::PayloadTypeError& error) {
            if (!error.namesEvent()) {
                error.SetEvent(Traits::Describe(key));
            }
            throw;
        } catch (const std::bad_any_cast&) {
            if constexpr (sizeof...(Args) == 1 && (std::is_same_v<Args, std::any> && ...)) {
                engine::PayloadTypeError named("another type (its own any_cast failed)",
                                               engine::DescribePayload(args...));
                named.SetEvent(Traits::Describe(key));
                throw named;
            }
            throw;
        }
    }

    bool contains(KeyParam key) const { return lists_.contains(key); }
    // A walk already running goes on over the list it has taken.
    void clear() {
        for (auto found = lists_.begin(); found != lists_.end();) {
            found = Erase(found);
        }
    }

  private:
    static constexpr std::uint64_t kNever = std::numeric_limits<std::uint64_t>::max();
    struct Slot {
        Handler handler;
        Registration registration;
        // The count of destroyed objects when the handler was last seen bound and its target alive.
        std::uint64_t checkedAt = kNever;
        bool reportedGone = false;
    };
    struct List {
        std::vector<Slot> slots;
        // Changes whenever slots are added, removed or moved.
        std::uint64_t version = 0;
        // The count of destroyed objects when every handler was last seen bound and alive.
        std::uint64_t verifiedAt = kNever;
        int walks = 0;
        bool holdsGone = false;
        bool retired = false;  // its key has left the table while walks were running
    };
    using Lists =
        std::unordered_map<X, std::unique_ptr<List>, typename Traits::Hash, typename Traits::Equal>;

    // Counts the walks of a list; the last to end frees a list whose key has gone, or drops the
    // handlers passed over from a list still in use.
    struct WalkScope {
        WalkScope(EventHandlerTable& table, KeyParam key, List& list)
            : table(table), key(key), list(list) {
            ++list.walks;
        }
        WalkScope(const WalkScope&) = delete;
        WalkScope& operator=(const WalkScope&) = delete;
        ~WalkScope() {
            if (--list.walks > 0) {
                return;
            }
            if (list.retired) {
                table.Free(list);
            } else if (list.holdsGone) {
                table.DropGone(key, list);
            }
        }
        EventHandlerTable& table;
        KeyParam key;
        List& list;
    };

    // Removes a key; a list that walks are still following waits for them to end.
    typename Lists::iterator Erase(typename Lists::iterator found) {
        ++found->second->version;
        if (found->second->walks > 0) {
            found->second->retired = true;
            retired_.push_back(std::move(found->second));
        }
        return lists_.erase(found);
    }

    void Free(const List& list) noexcept {
        std::erase_if(retired_,
                      [&](const std::unique_ptr<List>& each) { return each.get() == &list; });
    }

    static std::size_t SizeInBytes(const std::vector<Slot>& slots) {
        return static_cast<std::size_t>(
            reinterpret_cast<const unsigned char*>(slots.data() + slots.size()) -
            reinterpret_cast<const unsigned char*>(slots.data()));
    }

    template <class Matches>
    void RemoveFirst(KeyParam key, Matches matches) {
        const auto found = lists_.find(key);
        if (found == lists_.end()) {
            return;
        }
        std::vector<Slot>& slots = found->second->slots;
        if (auto match = std::find_if(slots.begin(), slots.end(), matches); match != slots.end()) {
            slots.erase(match);
            ++found->second->version;
        }
        if (slots.empty()) {
            Erase(found);
        }
    }

    static void Verify(List& list) {
        const std::uint64_t destructions = engine::Object::destructions();
        for (const Slot& slot : list.slots) {
            if (!slot.handler || slot.handler.TargetGone()) {
                return;
            }
        }
        list.verifiedAt = destructions;
    }

    static void PassOver(KeyParam key, Slot& slot, List& list) {
        list.holdsGone = true;
        if (!slot.reportedGone) {
            slot.reportedGone = true;
            engine::Log::Warning("A handler of event " + Traits::Describe(key) +
                                 " was passed over: its target of type " +
                                 engine::DescribeType(*slot.handler.watchedType()) +
                                 " has been destroyed. It is removed now.");
        }
    }

    void DropGone(KeyParam key, List& list) noexcept {
        std::erase_if(list.slots, [](const Slot& slot) { return slot.handler.TargetGone(); });
        ++list.version;
        list.holdsGone = false;
        if (list.slots.empty()) {
            // No walk runs, so the list is still the one its key names.
            if (auto found = lists_.find(key); found != lists_.end()) {
                lists_.erase(found);
            }
        }
    }

    Lists lists_;
    std::vector<std::unique_ptr<List>> retired_;
    Registration lastRegistration_ = 0;
};
