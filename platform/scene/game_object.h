#pragma once
// A scene object: a name, an on/off flag, a transform, ordered children and components.

#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/scene/component.h"
#include "platform/scene/sibling_list.h"
#include "platform/scene/transform.h"

namespace engine {

class Engine;
class Scene;

enum class TransformKind { Plain, Rect };

class GameObject final : public Object {
  public:
    // A new root object in the active scene of the current engine, or a child of parent.
    static Ref<GameObject> Create(std::string name = "GameObject", Transform* parent = nullptr,
                                  TransformKind kind = TransformKind::Plain);
    // The first active object with this name, or this path of names from a root ("A/B/C").
    static Ref<GameObject> Find(std::string_view nameOrPath);

    ~GameObject() override;

    Engine& engine() const { return *engine_; }
    Scene& scene() const { return *scene_; }
    Transform& transform() const { return *transform_; }

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool active);

    int layer() const { return layer_; }
    void SetLayer(int layer) { layer_ = layer; }

    // Runs Awake (and OnEnable) before it returns when the object is active in the hierarchy.
    template <class T>
    requires std::is_base_of_v<Component, T> Ref<T> AddComponent() {
        auto component = std::make_unique<T>();
        T& added = *component;
        Attach(std::move(component));
        return Ref<T>(&added);
    }
    Ref<Component> AddComponent(std::unique_ptr<Component> component);

    template <class T>
    Ref<T> GetComponent() const {
        for (const auto& component : components_) {
            if (auto* match = dynamic_cast<T*>(component.get()); match && component->alive()) {
                return Ref<T>(match);
            }
        }
        return {};
    }

    template <class T>
    std::vector<Ref<T>> GetComponents() const {
        std::vector<Ref<T>> found;
        for (const auto& component : components_) {
            if (auto* match = dynamic_cast<T*>(component.get()); match && component->alive()) {
                found.emplace_back(match);
            }
        }
        return found;
    }

    // The object's own component of type T, or a new one.
    template <class T>
    Ref<T> GetOrAddComponent() {
        if (Ref<T> existing = GetComponent<T>()) {
            return existing;
        }
        return AddComponent<T>();
    }

    // Depth first, this object included; inactive objects only when asked.
    template <class T>
    Ref<T> GetComponentInChildren(bool includeInactive = false) const {
        Ref<T> found;
        VisitHierarchy(includeInactive, [&](const GameObject& object) {
            found = object.GetComponent<T>();
            return !found;
        });
        return found;
    }

    template <class T>
    std::vector<Ref<T>> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<Ref<T>> found;
        VisitHierarchy(includeInactive, [&](const GameObject& object) {
            for (auto& ref : object.GetComponents<T>()) {
                found.push_back(ref);
            }
            return true;
        });
        return found;
    }

    using ComponentList =
        std::vector<std::unique_ptr<Component>, PoolAllocator<std::unique_ptr<Component>>>;
    const ComponentList& components() const { return components_; }
    const std::vector<std::unique_ptr<GameObject>>& children() const { return children_.items(); }
    GameObject* parent() const { return parent_; }

    // Visits this object and its descendants depth first while visit returns true.
    template <class Visit>
    bool VisitHierarchy(bool includeInactive, Visit&& visit) const {
        if (!includeInactive && !activeInHierarchy_) {
            return true;
        }
        if (!visit(*this)) {
            return false;
        }
        return children_.ForEach(
            [&](const GameObject& child) { return child.VisitHierarchy(includeInactive, visit); });
    }

  private:
    friend class Engine;
    friend class Transform;
    friend class Scene;
    friend class SiblingList;
    GameObject(Engine& engine, Scene& scene, std::string name, TransformKind kind);

    void Attach(std::unique_ptr<Component> component);
    void ReplaceTransform(std::unique_ptr<Component> replacement);
    void UpdateActiveInHierarchy();
    // Sets activeInHierarchy and its copy in every behaviour.
    void SetActiveInHierarchy(bool active);
    void SetScene(Scene& scene);

    Engine* engine_;
    Scene* scene_;
    GameObject* parent_ = nullptr;
    Transform* transform_ = nullptr;
    ComponentList components_;  // beside the objects, not among other heap blocks
    SiblingList children_;
    std::size_t siblingSlot_ = 0;  // where the parent's or the scene's list holds this object
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
    bool destroying_ = false;
    int layer_ = 0;
};

template <class T>
Ref<T> Component::GetComponent() const {
    return gameObject_->GetComponent<T>();
}

}  // namespace engine
