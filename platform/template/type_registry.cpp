/*
 * Finds component types by registered name or by C++ type, and does work on a component field by
 * field through the functions stored with each field. The name map owns every ComponentType, while
 * the type map holds a plain pointer to the same object, so an entry must enter and leave both
 * together. A pointer got from Find lasts until its name or C++ type is registered again or
 * unregistered.
 */
#include <mutex>

#include "platform/template.h"

namespace engine {

const ComponentType::FieldReader* ComponentType::FindField(std::string_view field) const {
    auto found = fields_.find(field);
    return found != fields_.end() ? &found->second.read : nullptr;
}

// Fields are copied one after another, so when one has no copier and this throws, copy may already
// hold some of the values.
void ComponentType::CopyFields(const Component& original, Component& copy,
                               const CloneMap& map) const {
    for (const auto& [name, field] : fields_) {
        if (!field.copy) {
            throw TemplateError("Cannot copy '" + original.gameObject().name() + "': field '" +
                                name + "' of component '" + name_ +
                                "' is read by custom code that cannot copy it");
        }
        field.copy(original, copy, map);
    }
}

void ComponentType::NoteUnassignedFields(Component& component, const std::string& where) const {
    for (const auto& [name, field] : fields_) {
        if (field.unset.unassigned && field.unset.unassigned(component)) {
            auto note = std::make_shared<const std::string>(
                where + ", field '" + name + "' was never set: the template gives it no value");
            // The field gets its share of the note before the component takes over the local one;
            // in the other order the field would receive an empty pointer.
            field.unset.note(component, note);
            component.KeepWhileAlive(std::move(note));
        }
    }
}

std::vector<std::string> ComponentType::fieldNames() const {
    std::vector<std::string> names;
    for (const auto& [name, reader] : fields_) {
        names.push_back(name);
    }
    return names;
}

TypeRegistry& TypeRegistry::Instance() {
    static TypeRegistry registry;
    return registry;
}

ComponentType& TypeRegistry::Add(ComponentType type) {
    if (auto old = byName_.find(type.name()); old != byName_.end()) {
        // The type entry goes first, because its key is read from the object that erasing the name
        // entry destroys.
        byType_.erase(old->second->type());
        byName_.erase(old);
    }
    // One C++ type has one name: adding a type as "B" after "A" drops "A".
    if (auto old = byType_.find(type.type()); old != byType_.end()) {
        byName_.erase(old->second->name());
        byType_.erase(old);
    }
    auto owned = std::make_unique<ComponentType>(std::move(type));
    // The object stays where it is on the heap when owned is moved, so this reference remains
    // valid.
    ComponentType& added = *owned;
    byType_[added.type()] = &added;
    byName_[added.name()] = std::move(owned);
    return added;
}

const ComponentType* TypeRegistry::Find(std::string_view name) const {
    auto found = byName_.find(name);
    return found != byName_.end() ? found->second.get() : nullptr;
}

const ComponentType* TypeRegistry::Find(const std::type_info& type) const {
    auto found = byType_.find(std::type_index(type));
    return found != byType_.end() ? found->second : nullptr;
}

void TypeRegistry::Unregister(std::string_view name) {
    auto found = byName_.find(name);
    if (found == byName_.end()) {
        return;
    }
    byType_.erase(found->second->type());
    byName_.erase(found);
}

}  // namespace engine
