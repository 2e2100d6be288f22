#include "platform/template/staged_roots.h"

#include "platform/engine.h"

namespace engine {

StagedRoots::~StagedRoots() {
    if (committed_) {
        return;
    }
    // Nothing staged ever ran, so this runs no lifecycle either.
    for (auto& root : roots_) {
        DestroyImmediate(root);
    }
}

std::vector<Ref<GameObject>> StagedRoots::Commit(Transform* parent, bool keepWorldPlacement) {
    // A refused move (a destroyed parent) leaves the roots to the destructor.
    for (auto& root : roots_) {
        if (root) {
            root->transform().SetParent(parent, keepWorldPlacement);
        }
    }
    committed_ = true;
    return roots_;
}

}  // namespace engine
