#pragma once
// A scene: a named set of root objects. The engine keeps the loaded scenes and one scene whose
// roots survive scene changes.

#include <memory>
#include <string>
#include <vector>

#include "platform/scene/game_object.h"

namespace engine {

class Scene {
  public:
    const std::string& name() const { return name_; }
    int handle() const { return handle_; }
    bool isLoaded() const { return loaded_; }

    std::vector<Ref<GameObject>> GetRootGameObjects() const;
    std::size_t rootCount() const { return roots_.size(); }

    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

  private:
    friend class Engine;
    friend class GameObject;
    friend class Transform;
    Scene(std::string name, int handle, bool loaded)
        : name_(std::move(name)), handle_(handle), loaded_(loaded) {}

    std::string name_;
    int handle_;
    bool loaded_;
    SiblingList roots_;
};

}  // namespace engine
