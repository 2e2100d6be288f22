#pragma once
// The ordered children of an object, or the roots of a scene. Taking one out leaves a hole that
// is closed later, at a cost spread over the removals, so that destroying many siblings costs
// each a constant instead of a shift of all that follow.

#include <cstddef>
#include <memory>
#include <vector>

namespace engine {

class GameObject;

class SiblingList {
  public:
    SiblingList();
    ~SiblingList();
    SiblingList(const SiblingList&) = delete;
    SiblingList& operator=(const SiblingList&) = delete;

    std::size_t size() const { return items_.size() - holes_; }
    bool empty() const { return size() == 0; }

    // The siblings in order, with no holes.
    const std::vector<std::unique_ptr<GameObject>>& items() const;
    // The sibling at an index of that order; index is below size().
    GameObject& at(std::size_t index) const;
    // item's index in that order; item is in this list.
    std::size_t IndexOf(const GameObject& item) const;

    void Add(std::unique_ptr<GameObject> item);
    // At index of the order, or last when index is past the end.
    void Insert(std::size_t index, std::unique_ptr<GameObject> item);
    // Absent when item is not in this list.
    std::unique_ptr<GameObject> Take(GameObject& item);

    // The siblings in order, for a walk that may change the list as it goes.
    std::vector<GameObject*> Snapshot() const;

    // Visits the siblings in order while visit returns true. Siblings taken out during the walk
    // are skipped and siblings added after the walk's position are visited; a visit may read the
    // list (items(), at(), IndexOf()) even where that closes holes behind the walk.
    template <class Visit>
    bool ForEach(Visit&& visit) const {
        Walk walk(*this);
        while (walk.next < items_.size()) {
            GameObject* item = items_[walk.next++].get();
            if (item != nullptr && !visit(*item)) {
                return false;
            }
        }
        return true;
    }

  private:
    // A walk under way, innermost first; next is the index it visits next, which closing holes
    // and inserting in front of it move.
    struct Walk {
        explicit Walk(const SiblingList& list) : list(list), outer(list.walks_) {
            list.walks_ = this;
        }
        ~Walk() { list.walks_ = outer; }
        Walk(const Walk&) = delete;
        Walk& operator=(const Walk&) = delete;
        const SiblingList& list;
        Walk* outer;
        std::size_t next = 0;
    };

    void Compact() const;
    void CompactIfSparse();

    // items_[i] is the sibling whose slot is slotBase_ + i: holes at the front close by moving
    // the base, without touching the siblings that follow them.
    mutable std::vector<std::unique_ptr<GameObject>> items_;
    mutable std::size_t slotBase_ = 0;
    mutable std::size_t holes_ = 0;
    mutable Walk* walks_ = nullptr;
};

}  // namespace engine
