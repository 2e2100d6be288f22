#pragma once
// Component types, their serialised fields, and templates: JSON trees of objects and their
// components' field values that Instantiate builds into the scene.
//
// A template is one object node:
//   {
//     "name": "Panel", "active": true, "layer": 5, "id": "panel",
//     "transform": {"kind": "rect", "localPosition": [0, 0, 0], "localEulerAngles": [0, 0, 0],
//                   "localScale": [1, 1, 1], "anchorMin": [0, 0], "anchorMax": [1, 1],
//                   "pivot": [0.5, 0.5], "anchoredPosition": [0, 0], "sizeDelta": [0, 0]},
//     "components": [
//       {"type": "Button", "id": "ok", "enabled": true, "fields": {"interactable": true}},
//       {"type": "LoginCom", "fields": {"okButton": {"ref": "ok"}, "icon": {"asset": "icon"}}}
//     ],
//     "children": [ ...object nodes... ]
//   }
// Every key but "name" is optional. A field refers to an object or component of the same template
// by its "id" ({"ref": id}; a component-typed field given an object's id takes that object's
// component of the field's type), or to an asset by name ({"asset": name}).
//
// Registering a type:
//   TypeRegistry::Instance().Register<LoginCom>("LoginCom")
//       .Field("okButton", &LoginCom::okButton)   // Ref<Button>
//       .Field("speed", &LoginCom::speed);        // float
// Supported member types: bool, integers, enums, float, double, std::string, Vector2/3/4,
// Quaternion, Color, Ref<GameObject>, Ref<a Component type>, Ref<an Asset type>,
// std::vector of any of these. Other types take custom code: Field(name, CustomField{read, copy}),
// where copy carries the value over when an object is copied (Instantiate of a live object); a
// field given only a reader, Field(name, reader), makes its type impossible to copy.

#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/asset.h"
#include "platform/scene.h"
#include "platform/template/field_codec.h"

namespace engine {

class TypeRegistry;

// One registered component type: how to make it and how to set its serialised fields.
class ComponentType {
  public:
    using Factory = std::function<std::unique_ptr<Component>()>;
    using FieldReader = std::function<void(Component&, const nlohmann::json&, FieldContext&)>;
    using FieldCopier = std::function<void(const Component&, Component&, const CloneMap&)>;

    const std::string& name() const { return name_; }
    std::type_index type() const { return type_; }
    std::unique_ptr<Component> Create() const { return factory_(); }
    // nullptr when the type has no field of that name.
    const FieldReader* FindField(std::string_view field) const;
    std::vector<std::string> fieldNames() const;
    // Sets every serialised field of copy from original, a component of this type, with
    // references remapped through map. Throws TemplateError for a field that cannot be copied.
    void CopyFields(const Component& original, Component& copy, const CloneMap& map) const;
    // Gives every reference field of component that holds no target a note naming the field,
    // the component (this type) and where, kept by the component.
    void NoteUnassignedFields(Component& component, const std::string& where) const;

  private:
    friend class TypeRegistry;
    template <class T>
    friend class ComponentTypeBuilder;
    // For a reference field: whether it holds no target, and how to note that it was never set.
    struct UnassignedNote {
        std::function<bool(const Component&)> unassigned;
        std::function<void(Component&, const std::shared_ptr<const std::string>&)> note;
    };
    struct SerialisedField {
        FieldReader read;
        FieldCopier copy;      // empty: the field has custom reading code only
        UnassignedNote unset;  // empty for fields that are not references
    };
    ComponentType(std::string name, std::type_index type, Factory factory)
        : name_(std::move(name)), type_(type), factory_(std::move(factory)) {}

    std::string name_;
    std::type_index type_;
    Factory factory_;
    std::map<std::string, SerialisedField, std::less<>> fields_;
};

// A field with custom code: how it reads its JSON value, and how it carries its value from a
// component to the copy of that component.
template <class T>
struct CustomField {
    std::function<void(T&, const nlohmann::json&, FieldContext&)> read;
    std::function<void(const T&, T&, const CloneMap&)> copy;
};

template <class T>
struct IsRef : std::false_type {};
template <class T>
struct IsRef<Ref<T>> : std::true_type {};

template <class T>
class ComponentTypeBuilder {
  public:
    // The member may be declared in a base class of T.
    template <class Member, class Owner>
    requires std::is_base_of_v<Owner, T> ComponentTypeBuilder& Field(std::string name,
                                                                     Member Owner::*member) {
        type_->fields_[std::move(name)] = {
            [member](Component& component, const nlohmann::json& value, FieldContext& context) {
                FieldCodec<Member>::Read(value, static_cast<T&>(component).*member, context);
            },
            [member](const Component& original, Component& copy, const CloneMap& map) {
                FieldCopy<Member>::Copy(static_cast<const T&>(original).*member,
                                        static_cast<T&>(copy).*member, map);
            },
            UnsetNote<Member>(member)};
        return *this;
    }

    // A field read and copied by custom code; Owner may be a base class of T.
    template <class Owner>
    requires std::is_base_of_v<Owner, T> ComponentTypeBuilder& Field(std::string name,
                                                                     CustomField<Owner> field) {
        ComponentType::FieldCopier copy;
        if (field.copy) {
            copy = [copier = std::move(field.copy)](const Component& original, Component& target,
                                                    const CloneMap& map) {
                copier(static_cast<const T&>(original), static_cast<T&>(target), map);
            };
        }
        type_->fields_[std::move(name)] = {
            [reader = std::move(field.read)](Component& component, const nlohmann::json& value,
                                             FieldContext& context) {
                reader(static_cast<T&>(component), value, context);
            },
            std::move(copy),
            {}};
        return *this;
    }

    // A field read by custom code only; objects holding the type cannot be copied.
    ComponentTypeBuilder& Field(
        std::string name, std::function<void(T&, const nlohmann::json&, FieldContext&)> reader) {
        return Field(std::move(name), CustomField<T>{std::move(reader), nullptr});
    }

  private:
    friend class TypeRegistry;
    explicit ComponentTypeBuilder(ComponentType& type) : type_(&type) {}

    template <class Member, class Owner>
    static ComponentType::UnassignedNote UnsetNote(Member Owner::*member) {
        if constexpr (IsRef<Member>::value) {
            return {[member](const Component& component) {
                        return (static_cast<const T&>(component).*member).unassigned();
                    },
                    [member](Component& component, const std::shared_ptr<const std::string>& note) {
                        (static_cast<T&>(component).*member).NoteUnassigned(note);
                    }};
        } else {
            return {};
        }
    }

    ComponentType* type_;
};

class TypeRegistry {
  public:
    static TypeRegistry& Instance();

    // Registers (or re-registers) T under name; the builder adds its serialised fields.
    template <class T>
    requires std::is_base_of_v<Component, T> && std::is_default_constructible_v<T>
        ComponentTypeBuilder<T> Register(std::string name) {
        ComponentType& type =
            Add(ComponentType(std::move(name), typeid(T), [] { return std::make_unique<T>(); }));
        return ComponentTypeBuilder<T>(type);
    }

    const ComponentType* Find(std::string_view name) const;
    const ComponentType* Find(const std::type_info& type) const;
    // Drops a type, as when the code that registered it is unloaded.
    void Unregister(std::string_view name);

  private:
    ComponentType& Add(ComponentType type);
    std::map<std::string, std::unique_ptr<ComponentType>, std::less<>> byName_;
    std::map<std::type_index, ComponentType*> byType_;
};

// A template asset: a parsed object node, with the resolver for its asset references.
class Template final : public Asset {
  public:
    // Throws TemplateError when text is not JSON or not an object node.
    static std::unique_ptr<Template> Parse(std::string name, std::string_view json,
                                           AssetResolver assets = {});
    Template(std::string name, nlohmann::json root, AssetResolver assets = {});

    const nlohmann::json& root() const { return root_; }
    const AssetResolver& assets() const { return assets_; }

  private:
    nlohmann::json root_;
    AssetResolver assets_;
};

// Registers each type T under T::kTypeName, with the serialised fields its static
// RegisterFields(ComponentTypeBuilder<T>&) adds when it declares one, so that a type's fields are
// written once, next to its declaration:
//   class Hero : public Behaviour {
//     public:
//       static constexpr std::string_view kTypeName = "Hero";
//       static void RegisterFields(ComponentTypeBuilder<Hero>& type) {
//           type.Field("speed", &Hero::speed);
//       }
//       float speed = 0;
//   };
//   RegisterComponentTypes<Hero, Villain>(TypeRegistry::Instance());
template <class... T>
void RegisterComponentTypes(TypeRegistry& registry) {
    (
        [&registry] {
            ComponentTypeBuilder<T> type = registry.Register<T>(std::string(T::kTypeName));
            if constexpr (requires { T::RegisterFields(type); }) {
                T::RegisterFields(type);
            }
        }(),
        ...);
}

// Builds the template's tree under parent (nullptr: a root of the active scene) and runs the
// lifecycle. On any error nothing of the tree is left in the scene and TemplateError names the
// template and the field.
Ref<GameObject> Instantiate(const Template& source, Transform* parent = nullptr);
Ref<GameObject> Instantiate(const Template& source, Transform* parent, const Vector3& position,
                            const Quaternion& rotation);

// Copies a live object under parent (nullptr: a root of the active scene) and runs the lifecycle
// as instantiating a template does. The copy has the original's name, on/off flags, layers and
// local placements, its components (of registered types) with their serialised fields, and its
// children. References to objects and components of the copied tree point to their copies; all
// other references stay. On any error nothing of the copy is left and nothing of it has run;
// TemplateError names the object and the component or field that cannot be copied.
Ref<GameObject> Instantiate(const GameObject& original, Transform* parent = nullptr);

// Registers every component type the engine itself offers (the UI toolkit, sound and video, the
// camera), so templates and scenes can hold them. Safe to call again.
void RegisterEngineTypes();

// Builds one object node (used by scene loading too). name labels errors.
Ref<GameObject> InstantiateNode(std::string_view name, const nlohmann::json& node,
                                Transform* parent, const AssetResolver& assets);

}  // namespace engine
