#include "platform/scene/scene.h"

namespace engine {

std::vector<Ref<GameObject>> Scene::GetRootGameObjects() const {
    std::vector<Ref<GameObject>> roots;
    roots.reserve(roots_.size());
    for (const auto& root : roots_) {
        roots.emplace_back(root.get());
    }
    return roots;
}

}  // namespace engine
