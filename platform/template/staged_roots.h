#pragma once
// Engine-internal: roots built in the engine's staging area. They are destroyed unrun unless
// committed; committing moves them into a scene, which runs their lifecycle.

#include <vector>

#include "platform/scene.h"

namespace engine {

class StagedRoots {
  public:
    StagedRoots() = default;
    ~StagedRoots();
    StagedRoots(const StagedRoots&) = delete;
    StagedRoots& operator=(const StagedRoots&) = delete;

    // Owned from here on, so a failure while the rest is built still removes it.
    void Add(Ref<GameObject> root) { roots_.push_back(std::move(root)); }
    // Moves the roots under parent (nullptr: the active scene).
    std::vector<Ref<GameObject>> Commit(Transform* parent, bool keepWorldPlacement);
    const std::vector<Ref<GameObject>>& roots() const { return roots_; }

  private:
    std::vector<Ref<GameObject>> roots_;
    bool committed_ = false;
};

}  // namespace engine
