/*
 * Keeps owned siblings in order in a vector where a removed one leaves a null hole until
 * compaction. A sibling stores a slot number, and its index is that slot minus the base, so
 * finding it needs no search. Reads that need exact indices compact first, while adding and taking
 * do so once holes dominate and no walk is running. Running walks form a chain whose positions are
 * corrected when entries shift.
 */
#include "platform/scene/sibling_list.h"

#include <algorithm>

#include "platform/scene/game_object.h"

namespace engine {

// Defined here because the owning pointers need GameObject to be a complete type.
SiblingList::SiblingList() = default;
SiblingList::~SiblingList() = default;

const std::vector<std::unique_ptr<GameObject>>& SiblingList::items() const {
    Compact();
    return items_;
}

GameObject& SiblingList::at(std::size_t index) const {
    Compact();
    return *items_[index];
}

std::size_t SiblingList::IndexOf(const GameObject& item) const {
    Compact();
    return item.siblingSlot_ - slotBase_;
}

void SiblingList::Add(std::unique_ptr<GameObject> item) {
    CompactIfSparse();
    // The slot is computed after any compaction, which changes the size and can move the base.
    item->siblingSlot_ = slotBase_ + items_.size();
    items_.push_back(std::move(item));
}

void SiblingList::Insert(std::size_t index, std::unique_ptr<GameObject> item) {
    Compact();
    index = std::min(index, items_.size());
    items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(index), std::move(item));
    for (Walk* walk = walks_; walk != nullptr; walk = walk->outer) {
        // A walk whose next index equals index stays put, so it visits the new sibling.
        if (walk->next > index) {
            ++walk->next;
        }
    }
    for (std::size_t i = index; i < items_.size(); ++i) {
        items_[i]->siblingSlot_ = slotBase_ + i;
    }
}

std::unique_ptr<GameObject> SiblingList::Take(GameObject& item) {
    const std::size_t slot = item.siblingSlot_ - slotBase_;
    // A slot below the base wraps to a huge value and fails the bound; the identity test rejects a
    // member of another list whose slot happens to fit.
    if (slot >= items_.size() || items_[slot].get() != &item) {
        return nullptr;
    }
    std::unique_ptr<GameObject> taken = std::move(items_[slot]);
    ++holes_;
    // During a walk, end holes stay: once they were popped, an added sibling could land before the
    // walk's next index and be skipped.
    if (walks_ == nullptr) {
        while (!items_.empty() && !items_.back()) {
            items_.pop_back();
            --holes_;
        }
    }
    CompactIfSparse();
    return taken;
}

std::vector<GameObject*> SiblingList::Snapshot() const {
    std::vector<GameObject*> items;
    items.reserve(size());
    for (const auto& item : items_) {
        if (item) {
            items.push_back(item.get());
        }
    }
    return items;
}

void SiblingList::Compact() const {
    if (holes_ == 0) {
        return;
    }
    // A walk goes on with the sibling it would have visited next: its new index is the number
    // of siblings kept in front of it.
    for (Walk* walk = walks_; walk != nullptr; walk = walk->outer) {
        const auto end = items_.begin() + static_cast<std::ptrdiff_t>(walk->next);
        walk->next = static_cast<std::size_t>(
            std::count_if(items_.begin(), end, [](const auto& item) { return item != nullptr; }));
    }
    std::size_t leading = 0;
    while (leading < items_.size() && !items_[leading]) {
        ++leading;
    }
    // With base 0 and [null, null, C, null, E], the base becomes 2 and C keeps slot 2; E then goes
    // from slot 4 to 3.
    items_.erase(items_.begin(), items_.begin() + static_cast<std::ptrdiff_t>(leading));
    slotBase_ += leading;
    holes_ -= leading;
    // Siblings before the first hole left keep their slots.
    std::size_t kept = 0;
    while (kept < items_.size() && items_[kept]) {
        ++kept;
    }
    for (std::size_t i = kept; i < items_.size(); ++i) {
        if (items_[i]) {
            items_[i]->siblingSlot_ = slotBase_ + kept;
            items_[kept++] = std::move(items_[i]);
        }
    }
    items_.resize(kept);
    holes_ = 0;
}

// Closing the holes once they outnumber the siblings costs at most one move per removal.
void SiblingList::CompactIfSparse() {
    // 9 holes among 17 entries trigger this, 9 among 18 do not.
    if (walks_ == nullptr && holes_ > 8 && holes_ * 2 > items_.size()) {
        Compact();
    }
}

}  // namespace engine
