#pragma once
// Loading scenes by name, at once or asynchronously. A scene description is JSON:
//   {"name": "world", "roots": [ ...object nodes, as in a template... ]}
// Loading a scene replaces the loaded scenes; roots marked to survive scene changes stay.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/asset.h"
#include "platform/scene/async_operation.h"
#include "platform/scene/scene.h"

namespace engine {

class TemplateBuilder;

// An asynchronous scene load. It reaches progress 0.9 once the scene is built, holds there while
// activation is held back, and completes (progress 1) in the frame after it is released.
class SceneLoadOperation final : public AsyncOperation {
  public:
    SceneLoadOperation(std::string sceneName, std::shared_ptr<const nlohmann::json> description,
                       AssetResolver assets);
    ~SceneLoadOperation() override;

    bool allowSceneActivation() const { return allowSceneActivation_; }
    void SetAllowSceneActivation(bool allow) { allowSceneActivation_ = allow; }
    const std::string& sceneName() const { return sceneName_; }
    // Set when the description could not be built; the loaded scenes are then unchanged.
    const std::string& error() const { return error_; }

    void Poll() override;

  private:
    std::string sceneName_;
    std::shared_ptr<const nlohmann::json> description_;
    AssetResolver assets_;
    std::unique_ptr<TemplateBuilder> staged_;
    bool allowSceneActivation_ = true;
    std::string error_;
};

class SceneManager {
  public:
    // Makes a scene loadable by name (the app package's scenes, or a loaded bundle's).
    static void RegisterScene(std::string name, nlohmann::json description,
                              AssetResolver assets = {});
    static void UnregisterScene(std::string_view name);
    static bool HasScene(std::string_view name);

    // Builds the scene and replaces the loaded scenes with it before returning. Throws
    // std::invalid_argument for an unknown name and TemplateError for a description that cannot be
    // built, leaving the loaded scenes as they were.
    static Scene& LoadScene(std::string_view name);
    // Starts an asynchronous load, polled by the frame. Throws std::invalid_argument for an
    // unknown name.
    static std::shared_ptr<SceneLoadOperation> LoadSceneAsync(std::string_view name);

    static Scene& GetActiveScene();
    static std::size_t sceneCount();
};

}  // namespace engine
