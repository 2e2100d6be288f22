#pragma once
// An open-addressing table over names the caller keeps: a slot holds part of a name's hash and the
// position of one of the names, in 8 bytes, so that a table of 100,000 names stays small in the
// caches. At most half full, so that probes stay short.

#include <cstddef>
#include <cstdint>
#include <vector>

class NameSlots {
  public:
    static constexpr std::uint32_t kEmpty = static_cast<std::uint32_t>(-1);
    struct Slot {
        std::uint32_t tag = 0;
        std::uint32_t position = kEmpty;
    };

    NameSlots() = default;
    // Room for count names; the caller keeps count below kEmpty.
    explicit NameSlots(std::size_t count) {
        std::size_t capacity = 2;
        while (capacity < count * 2) {
            capacity *= 2;
        }
        slots_.resize(capacity);
    }

    bool empty() const { return slots_.empty(); }
    // The hash's high half: its low bits already chose the slot.
    static std::uint32_t TagOf(std::size_t hash) {
        return static_cast<std::uint32_t>(static_cast<std::uint64_t>(hash) >> 32);
    }
    // Brings the first slot a name of that hash probes into the cache.
    void Prefetch(std::size_t hash) const { __builtin_prefetch(&slots_[hash & Mask()]); }

    // The index of the slot whose position holds(position) accepts among those of hash, or of the
    // empty slot where such a name would go.
    template <class Holds>
    std::size_t Find(std::size_t hash, Holds holds) const {
        for (std::size_t i = hash & Mask();; i = (i + 1) & Mask()) {
            const Slot& slot = slots_[i];
            if (slot.position == kEmpty || (slot.tag == TagOf(hash) && holds(slot.position))) {
                return i;
            }
        }
    }
    Slot& operator[](std::size_t index) { return slots_[index]; }
    const Slot& operator[](std::size_t index) const { return slots_[index]; }

  private:
    std::size_t Mask() const { return slots_.size() - 1; }

    std::vector<Slot> slots_;
};
