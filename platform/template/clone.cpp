// Copies of live objects, made through the type registry's serialised fields.

#include <typeinfo>
#include <utility>
#include <vector>

#include "platform/engine.h"
#include "platform/template.h"
#include "platform/template/staged_roots.h"

namespace engine {
namespace {

// Work item for the second pass of Instantiate. The pointers own nothing: the copy is kept alive
// by the tree it was added to, and the original by its own object.
struct CopiedComponent {
    const Component* original;
    Component* copy;
    const ComponentType* type;
};

// Decides by the dynamic type, so a RectTransform held as a plain Transform reference still gets a
// Rect copy.
TransformKind KindOf(const Transform& transform) {
    return dynamic_cast<const RectTransform*>(&transform) != nullptr ? TransformKind::Rect
                                                                     : TransformKind::Plain;
}

// One object without its children; its components' fields are set once the whole tree exists,
// so that references anywhere in it can be remapped.
GameObject& CopyObject(const GameObject& original, Transform& parent, CloneMap& map,
                       std::vector<CopiedComponent>& components) {
    Ref<GameObject> created =
        GameObject::Create(original.name(), &parent, KindOf(original.transform()));
    GameObject& copy = *created;
    copy.SetActive(original.activeSelf());
    copy.SetLayer(original.layer());
    copy.transform().CopyPlacementFrom(original.transform());
    // Object and transform are entered separately because a reference may point at either. The
    // transform needs its own entry here, since the loop below skips it.
    map.Add(original, copy);
    map.Add(original.transform(), copy.transform());
    for (const auto& component : original.components()) {
        // GameObject::Create has already made the copy's transform. A destroyed component gets no
        // copy and no map entry.
        if (!component->alive() || component.get() == &original.transform()) {
            continue;
        }
        const Component& source = *component;
        // typeid on a reference to a polymorphic object gives the actual derived type, which is
        // what the registry is searched by.
        const ComponentType* type = TypeRegistry::Instance().Find(typeid(source));
        if (type == nullptr) {
            throw TemplateError("Cannot copy '" + original.name() + "': its component " +
                                component->typeName() + " is not of a registered type");
        }
        Ref<Component> added = copy.AddComponent(type->Create());
        if (const auto* behaviour = dynamic_cast<const Behaviour*>(component.get())) {
            // The cast relies on type->Create() returning the same type as the source, which was
            // just found to be a Behaviour.
            static_cast<Behaviour&>(*added).SetEnabled(behaviour->enabled());
        }
        map.Add(*component, *added);
        components.push_back({component.get(), added.get(), type});
    }
    return copy;
}

}  // namespace

Ref<GameObject> Instantiate(const GameObject& original, Transform* parent) {
    if (!original.alive()) {
        throw MissingReferenceError("Cannot copy the destroyed object '" + original.name() + "'");
    }
    // Owns the partial copy: if anything below throws, its destructor destroys what was built so
    // far.
    StagedRoots staged;
    CloneMap map;
    std::vector<CopiedComponent> components;
    // Depth first, children in order, without recursion: (original, where its copy goes).
    std::vector<std::pair<const GameObject*, Transform*>> pending{
        {&original, &original.engine().stagingRoot()}};
    while (!pending.empty()) {
        // Taken by value, because pop_back destroys the entry that a reference would point to.
        const auto [next, under] = pending.back();
        pending.pop_back();
        GameObject& copy = CopyObject(*next, *under, map, components);
        // Descendants hang under the copied root, so staging the root alone covers the whole tree.
        if (next == &original) {
            staged.Add(Ref<GameObject>(&copy));
        }
        const auto& children = next->children();
        // Pushed in reverse because the stack pops the last entry first. With children A and B, B
        // goes in before A, so A and its subtree are copied before B.
        for (auto child = children.rbegin(); child != children.rend(); ++child) {
            if ((*child)->alive()) {
                pending.emplace_back(child->get(), &copy.transform());
            }
        }
    }
    // The map is complete by now, so a field on the first child can be remapped to the copy of the
    // last one.
    for (const CopiedComponent& each : components) {
        try {
            each.type->CopyFields(*each.original, *each.copy, map);
        } catch (const TemplateError&) {
            // Must come before the std::exception handler, which would otherwise catch this
            // derived type and wrap its finished message again.
            throw;
        } catch (const std::exception& error) {
            throw TemplateError("Cannot copy '" + each.original->gameObject().name() +
                                "', component '" + each.type->name() + "': " + error.what());
        }
    }
    return staged.Commit(parent, false).front();
}

}  // namespace engine
