/*
 * Builds a tree of objects from JSON in two phases. Stage walks the nodes, creating objects and
 * components in the staging area, recording ids and queuing each component's fields. ResolveFields
 * then reads the queued fields, when every id is known, so references may point forwards or
 * backwards in the JSON. Commit hands the roots over to their parent. The context's location is
 * updated along the way so that an error names the place it came from.
 */
#include "platform/template/template_builder.h"

#include "platform/engine.h"

namespace engine {
namespace {

// Null means the key is absent. A key whose value is JSON null still gives a pointer, so "active":
// null is refused by the bool reader instead of counting as left out. The pointer refers into node
// and does not outlive it.
const nlohmann::json* Member(const nlohmann::json& node, const char* key) {
    auto found = node.find(key);
    return found != node.end() ? &*found : nullptr;
}

}  // namespace

TemplateBuilder::TemplateBuilder(std::string templateName, AssetResolver assets)
    : context_(std::move(templateName), std::move(assets)) {}

TemplateBuilder::~TemplateBuilder() = default;

void TemplateBuilder::Stage(const nlohmann::json& node) {
    context_.SetLocation({});
    BuildNode(node, Engine::Current().stagingRoot(), "");
}

// Validates a node, creates its object, applies the settings and components, then recurses into
// the children. Errors throw at once, and what was already staged is cleaned up by staged_.
GameObject& TemplateBuilder::BuildNode(const nlohmann::json& node, Transform& parent,
                                       const std::string& parentPath) {
    // The node's own name is not known yet, so errors up to that point name the parent.
    context_.SetLocation(parentPath.empty() ? std::string() : "object '" + parentPath + "'");
    if (!node.is_object()) {
        context_.Fail("an object node must be a JSON object, got " + node.dump());
    }
    const nlohmann::json* name = Member(node, "name");
    if (name == nullptr || !name->is_string()) {
        context_.Fail("an object node needs a \"name\" string");
    }
    // Names are joined with slashes: a child "Hinge" of "Door" gets the path "Door/Hinge".
    const std::string path =
        parentPath.empty() ? name->get<std::string>() : parentPath + "/" + name->get<std::string>();
    context_.SetLocation("object '" + path + "'");
    // Refusing unknown keys turns a misspelling such as "childs" into an error instead of a
    // silently missing subtree.
    for (const auto& [key, value] : node.items()) {
        if (key != "name" && key != "active" && key != "layer" && key != "id" &&
            key != "transform" && key != "components" && key != "children") {
            context_.Fail("unknown key \"" + key + "\"");
        }
    }

    const nlohmann::json* transform = Member(node, "transform");
    // The kind has to be settled before the object exists, because Create takes it as an argument.
    // The other transform keys are read once there is a transform to set.
    TransformKind kind = TransformKind::Plain;
    if (transform != nullptr) {
        if (!transform->is_object()) {
            context_.Fail("\"transform\" must be an object");
        }
        if (const nlohmann::json* k = Member(*transform, "kind")) {
            // A kind that is not a string compares unequal to both texts and so ends in the error
            // as well.
            if (*k == "rect") {
                kind = TransformKind::Rect;
            } else if (*k != "plain") {
                context_.Fail("transform kind must be \"plain\" or \"rect\", got " + k->dump());
            }
        }
    }
    Ref<GameObject> created = GameObject::Create(name->get<std::string>(), &parent, kind);
    GameObject& object = *created;
    if (parentPath.empty()) {
        // Staged as soon as it exists, so that a failure in any later key still removes it.
        staged_.Add(created);
    }

    if (const nlohmann::json* active = Member(node, "active")) {
        bool value = true;
        FieldCodec<bool>::Read(*active, value, context_);
        object.SetActive(value);
    }
    if (const nlohmann::json* layer = Member(node, "layer")) {
        int value = 0;
        FieldCodec<int>::Read(*layer, value, context_);
        object.SetLayer(value);
    }
    if (const nlohmann::json* id = Member(node, "id")) {
        std::string value;
        FieldCodec<std::string>::Read(*id, value, context_);
        context_.AddObject(value, object);
    }
    if (transform != nullptr) {
        ReadTransform(*transform, object.transform(), path);
    }
    if (const nlohmann::json* components = Member(node, "components")) {
        if (!components->is_array()) {
            context_.Fail("\"components\" must be an array");
        }
        for (const auto& component : *components) {
            AddComponentNode(component, object, path);
        }
    }
    if (const nlohmann::json* children = Member(node, "children")) {
        if (!children->is_array()) {
            // Reading the transform or components has moved the location on, so it is set back to
            // this object first.
            context_.SetLocation("object '" + path + "'");
            context_.Fail("\"children\" must be an array");
        }
        for (const auto& child : *children) {
            BuildNode(child, object.transform(), path);
        }
    }
    return object;
}

namespace {

// A placement field of a transform: its key, and how to read it into the transform.
template <class Target, class Value>
struct PlacementField {
    const char* key;
    void (Target::*set)(const Value&);
};

// Returns false when the key is not in the table, so the caller can try the next one. A known key
// with a bad value throws instead. Target and Value are deduced from the table, which lets one
// loop serve all three.
template <class Target, class Value, std::size_t N>
bool ReadPlacement(const PlacementField<Target, Value> (&fields)[N], const std::string& key,
                   const nlohmann::json& value, Target& target, FieldContext& context) {
    for (const auto& field : fields) {
        if (key == field.key) {
            // The setter is called only after the whole value has been read, so a refused value
            // leaves the target untouched.
            Value read{};
            FieldCodec<Value>::Read(value, read, context);
            (target.*field.set)(read);
            return true;
        }
    }
    return false;
}

constexpr PlacementField<Transform, Vector3> kVectorFields[] = {
    {"localPosition", &Transform::SetLocalPosition},
    {"localEulerAngles", &Transform::SetLocalEulerAngles},
    {"localScale", &Transform::SetLocalScale},
};
constexpr PlacementField<Transform, Quaternion> kRotationFields[] = {
    {"localRotation", &Transform::SetLocalRotation},
};
constexpr PlacementField<RectTransform, Vector2> kRectFields[] = {
    {"anchorMin", &RectTransform::SetAnchorMin},
    {"anchorMax", &RectTransform::SetAnchorMax},
    {"pivot", &RectTransform::SetPivot},
    {"anchoredPosition", &RectTransform::SetAnchoredPosition},
    {"sizeDelta", &RectTransform::SetSizeDelta},
};

}  // namespace

void TemplateBuilder::ReadTransform(const nlohmann::json& transform, Transform& target,
                                    const std::string& path) {
    // Null for a plain transform, which makes rect keys such as "pivot" unknown there.
    auto* rect = dynamic_cast<RectTransform*>(&target);
    // nlohmann::json visits object keys in sorted order, not in the order written. If both are
    // given, localEulerAngles is therefore applied before localRotation.
    for (const auto& [key, value] : transform.items()) {
        context_.SetLocation("object '" + path + "', transform field '" + key + "'");
        // "kind" was already used by BuildNode and is merely let through. The chain stops at the
        // first table that knows the key.
        const bool known =
            key == "kind" || ReadPlacement(kVectorFields, key, value, target, context_) ||
            ReadPlacement(kRotationFields, key, value, target, context_) ||
            (rect != nullptr && ReadPlacement(kRectFields, key, value, *rect, context_));
        if (!known) {
            context_.Fail("unknown transform field");
        }
    }
}

// Creates the component but only queues its fields, since they may refer to objects or components
// that come later in the JSON.
void TemplateBuilder::AddComponentNode(const nlohmann::json& node, GameObject& object,
                                       const std::string& path) {
    context_.SetLocation("object '" + path + "'");
    if (!node.is_object()) {
        context_.Fail("a component must be a JSON object, got " + node.dump());
    }
    const nlohmann::json* typeName = Member(node, "type");
    if (typeName == nullptr || !typeName->is_string()) {
        context_.Fail("a component needs a \"type\" string");
    }
    const std::string name = typeName->get<std::string>();
    const ComponentType* type = TypeRegistry::Instance().Find(name);
    if (type == nullptr) {
        context_.Fail("unknown component type '" + name + "'");
    }
    // Kept as a string for ResolveFields, because the context's location will have moved on by
    // then.
    const std::string location = "object '" + path + "', component '" + name + "'";
    context_.SetLocation(location);
    for (const auto& [key, value] : node.items()) {
        if (key != "type" && key != "id" && key != "enabled" && key != "fields") {
            context_.Fail("unknown key \"" + key + "\"");
        }
    }
    const nlohmann::json* fields = Member(node, "fields");
    if (fields != nullptr && !fields->is_object()) {
        context_.Fail("\"fields\" must be an object");
    }
    // The flag is read for every component, so a value that is not a bool is refused even where
    // the component is no Behaviour and the flag has no effect.
    bool enabled = true;
    if (const nlohmann::json* flag = Member(node, "enabled")) {
        FieldCodec<bool>::Read(*flag, enabled, context_);
    }

    Ref<Component> component = object.AddComponent(type->Create());
    if (auto* behaviour = dynamic_cast<Behaviour*>(component.get())) {
        behaviour->SetEnabled(enabled);
    }
    if (const nlohmann::json* id = Member(node, "id")) {
        std::string value;
        FieldCodec<std::string>::Read(*id, value, context_);
        context_.AddComponent(value, *component);
    }
    // fields points into the caller's JSON, so the node given to Stage must stay alive and
    // unchanged until ResolveFields has finished.
    pending_.push_back({component.get(), type, fields, location});
}

// Call this after the last Stage and before Commit. The first loop assigns the fields; the second
// notes unassigned ones once reading is complete across all components.
void TemplateBuilder::ResolveFields() {
    for (const PendingFields& pending : pending_) {
        // A component without "fields" has nothing to read, but the second loop still covers it.
        if (pending.fields == nullptr) {
            continue;
        }
        for (const auto& [key, value] : pending.fields->items()) {
            context_.SetLocation(pending.location + ", field '" + key + "'");
            const ComponentType::FieldReader* reader = pending.type->FindField(key);
            if (reader == nullptr) {
                context_.Fail("unknown field");
            }
            try {
                (*reader)(*pending.component, value, context_);
            } catch (const TemplateError&) {
                // This error already carries template and location. The handler below would catch
                // it too and add both a second time, so the order matters.
                throw;
            } catch (const std::exception& error) {
                context_.Fail(error.what());
            }
        }
    }
    for (const PendingFields& pending : pending_) {
        pending.type->NoteUnassignedFields(
            *pending.component, "Template '" + context_.templateName() + "', " + pending.location);
    }
}

// Fields should be resolved by now, because moving the roots into a scene runs their lifecycle.
std::vector<Ref<GameObject>> TemplateBuilder::Commit(Transform* parent, bool keepWorldPlacement) {
    return staged_.Commit(parent, keepWorldPlacement);
}

}  // namespace engine
