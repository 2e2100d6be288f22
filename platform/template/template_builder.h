#pragma once
// Engine-internal: builds object nodes in the staging area, sets their fields, and only then
// moves them into a scene, so a failure leaves nothing behind and nothing of the tree has run.

#include <string>
#include <vector>

#include "platform/template.h"
#include "platform/template/staged_roots.h"

namespace engine {

class TemplateBuilder {
  public:
    TemplateBuilder(std::string templateName, AssetResolver assets);
    ~TemplateBuilder();
    TemplateBuilder(const TemplateBuilder&) = delete;
    TemplateBuilder& operator=(const TemplateBuilder&) = delete;

    // Builds one root node, switched off in the staging area. Throws TemplateError.
    void Stage(const nlohmann::json& node);
    // Sets every field of every staged component; references may point anywhere in the staged
    // roots. Throws TemplateError.
    void ResolveFields();
    // Moves the staged roots under parent (nullptr: the active scene), which runs their lifecycle.
    std::vector<Ref<GameObject>> Commit(Transform* parent, bool keepWorldPlacement = false);
    const std::vector<Ref<GameObject>>& roots() const { return staged_.roots(); }

  private:
    struct PendingFields {
        Component* component;
        const ComponentType* type;
        const nlohmann::json* fields;
        std::string location;
    };

    GameObject& BuildNode(const nlohmann::json& node, Transform& parent, const std::string& path);
    void ReadTransform(const nlohmann::json& transform, Transform& target, const std::string& path);
    void AddComponentNode(const nlohmann::json& node, GameObject& object, const std::string& path);

    FieldContext context_;
    StagedRoots staged_;
    std::vector<PendingFields> pending_;
};

}  // namespace engine
