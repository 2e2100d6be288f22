/*
 * Copies the scene's roots into weak handles, so a root destroyed later reads as absent in the
 * result.
 */
#include "platform/scene/scene.h"

namespace engine {

std::vector<Ref<GameObject>> Scene::GetRootGameObjects() const {
    std::vector<Ref<GameObject>> roots;
    roots.reserve(roots_.size());
    roots_.ForEach([&](GameObject& root) {
        roots.emplace_back(&root);
        return true;
    });
    return roots;
}

}  // namespace engine
