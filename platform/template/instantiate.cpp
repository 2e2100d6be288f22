/*
 * Turns JSON text into a Template, and a Template into live objects. Parse refuses unusable input
 * before a Template exists. Instantiating then drives a TemplateBuilder in a fixed order: Stage
 * creates the tree, ResolveFields fills in the component fields, and Commit moves the tree to its
 * parent.
 */
#include "platform/engine.h"
#include "platform/template.h"
#include "platform/template/json_depth.h"
#include "platform/template/template_builder.h"

namespace engine {

std::unique_ptr<Template> Template::Parse(std::string name, std::string_view json,
                                          AssetResolver assets) {
    // The false argument turns off parse exceptions, so bad syntax yields a discarded value that
    // is reported here as a TemplateError.
    nlohmann::json root = nlohmann::json::parse(json, nullptr, false);
    if (root.is_discarded()) {
        throw TemplateError("Template '" + name + "': not valid JSON");
    }
    if (!root.is_object()) {
        throw TemplateError("Template '" + name + "': the root must be an object node");
    }
    // Checked before the value is stored, because building the tree later recurses through its
    // children.
    if (NestsDeeperThan(root, kMostJsonNesting)) {
        throw TemplateError("Template '" + name + "': nested more than " +
                            std::to_string(kMostJsonNesting) + " levels deep");
    }
    return std::make_unique<Template>(std::move(name), std::move(root), std::move(assets));
}

Template::Template(std::string name, nlohmann::json root, AssetResolver assets)
    : Asset(std::move(name)), root_(std::move(root)), assets_(std::move(assets)) {}

Ref<GameObject> InstantiateNode(std::string_view name, const nlohmann::json& node,
                                Transform* parent, const AssetResolver& assets) {
    // If Stage or ResolveFields throws, destroying the builder also destroys the staged tree.
    TemplateBuilder builder(std::string(name), assets);
    builder.Stage(node);
    builder.ResolveFields();
    return builder.Commit(parent).front();
}

Ref<GameObject> Instantiate(const Template& source, Transform* parent) {
    return InstantiateNode(source.name(), source.root(), parent, source.assets());
}

Ref<GameObject> Instantiate(const Template& source, Transform* parent, const Vector3& position,
                            const Quaternion& rotation) {
    TemplateBuilder builder(source.name(), source.assets());
    builder.Stage(source.root());
    builder.ResolveFields();
    // The staging area sits at the origin, so this local placement is the world one, and the
    // commit keeps it: Awake already sees the final placement.
    Transform& staged = builder.roots().front()->transform();
    staged.SetLocalPosition(position);
    staged.SetLocalRotation(rotation);
    // Passing true keeps the world placement. A position of (1, 2, 3) under an unrotated, unscaled
    // parent at (10, 0, 0) stays there in the world, with a local position of (-9, 2, 3).
    return builder.Commit(parent, true).front();
}

}  // namespace engine
