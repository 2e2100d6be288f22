/*
 * Keeps a process-wide table of scene descriptions by name and turns them into live scenes.
 * Loading has two steps: staging builds the roots from JSON and can fail, then activation replaces
 * the loaded scenes and commits what was staged. LoadScene runs both steps in one call, while
 * LoadSceneAsync hands an operation to the engine that spreads them over separate polls.
 */
#include "platform/scene/scene_manager.h"

#include <map>
#include <mutex>
#include <stdexcept>

#include "platform/engine.h"
#include "platform/log.h"
#include "platform/template/template_builder.h"

namespace engine {
namespace {

struct SceneSource {
    // Shared, so a pending load keeps its description even if the name is unregistered or
    // registered again meanwhile.
    std::shared_ptr<const nlohmann::json> description;
    AssetResolver assets;
};

std::map<std::string, SceneSource, std::less<>>& Sources() {
    static std::map<std::string, SceneSource, std::less<>> sources;
    return sources;
}

const SceneSource& FindSource(std::string_view name) {
    auto found = Sources().find(name);
    if (found == Sources().end()) {
        throw std::invalid_argument("Scene '" + std::string(name) +
                                    "' couldn't be loaded: it is not registered");
    }
    return found->second;
}

// Stages every root of a scene description; throws TemplateError.
std::unique_ptr<TemplateBuilder> StageScene(std::string_view name,
                                            const nlohmann::json& description,
                                            const AssetResolver& assets) {
    auto builder = std::make_unique<TemplateBuilder>("scene " + std::string(name), assets);
    if (!description.is_object()) {
        throw TemplateError("Scene '" + std::string(name) +
                            "': the description must be a JSON object");
    }
    auto roots = description.find("roots");
    // A description without "roots" stages an empty scene, but "roots" set to null is an error, as
    // null is not an array.
    if (roots != description.end()) {
        if (!roots->is_array()) {
            throw TemplateError("Scene '" + std::string(name) + "': \"roots\" must be an array");
        }
        for (const auto& root : *roots) {
            builder->Stage(root);
        }
    }
    builder->ResolveFields();
    return builder;
}

Scene& Activate(std::string_view name, TemplateBuilder& staged) {
    // Comes after staging, so a description that fails to stage leaves the loaded scenes as they
    // were.
    Scene& scene = Engine::Current().ReplaceLoadedScenes(std::string(name));
    staged.Commit(nullptr);
    return scene;
}

}  // namespace

void SceneManager::RegisterScene(std::string name, nlohmann::json description,
                                 AssetResolver assets) {
    // Registering a name again replaces its source; loads already started go on with the old
    // description.
    Sources()[std::move(name)] = SceneSource{
        std::make_shared<const nlohmann::json>(std::move(description)), std::move(assets)};
}

void SceneManager::UnregisterScene(std::string_view name) {
    auto found = Sources().find(name);
    if (found != Sources().end()) {
        Sources().erase(found);
    }
}

bool SceneManager::HasScene(std::string_view name) {
    return Sources().contains(name);
}

Scene& SceneManager::LoadScene(std::string_view name) {
    const SceneSource& source = FindSource(name);
    auto staged = StageScene(name, *source.description, source.assets);
    return Activate(name, *staged);
}

std::shared_ptr<SceneLoadOperation> SceneManager::LoadSceneAsync(std::string_view name) {
    // An unknown name throws here, at the call, while a bad description shows up later in the
    // operation's error.
    const SceneSource& source = FindSource(name);
    auto operation =
        std::make_shared<SceneLoadOperation>(std::string(name), source.description, source.assets);
    Engine::Current().Track(operation);
    return operation;
}

Scene& SceneManager::GetActiveScene() {
    return Engine::Current().activeScene();
}

std::size_t SceneManager::sceneCount() {
    return Engine::Current().loadedScenes().size();
}

SceneLoadOperation::SceneLoadOperation(std::string sceneName,
                                       std::shared_ptr<const nlohmann::json> description,
                                       AssetResolver assets)
    : sceneName_(std::move(sceneName)),
      description_(std::move(description)),
      assets_(std::move(assets)) {}

SceneLoadOperation::~SceneLoadOperation() = default;

void SceneLoadOperation::Poll() {
    if (!staged_) {
        try {
            staged_ = StageScene(sceneName_, *description_, assets_);
        } catch (const TemplateError& failure) {
            // The operation ends as done with its error set, and no scene is replaced. Only
            // TemplateError is handled this way; other exceptions leave Poll.
            error_ = failure.what();
            Log::Error(error_);
            MarkDone();
            return;
        }
        SetProgress(0.9f);
        // Activation waits for the next frame's poll, so 0.9 is always observable once.
        return;
    }
    // While activation is disallowed, polls change nothing and the staged roots wait.
    if (allowSceneActivation_) {
        Activate(sceneName_, *staged_);
        // With staged_ empty again, another Poll would stage the scene anew, so polling must end
        // once the operation is done.
        staged_.reset();
        MarkDone();
    }
}

}  // namespace engine
