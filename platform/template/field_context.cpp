/*
 * Keeps the id tables, words the errors and reads short number arrays for the field codecs.
 * Objects and components are added as they are created and looked up when fields are read. Refused
 * input ends in Fail, which throws TemplateError.
 */
#include "platform/template/field_codec.h"

namespace engine {

GameObject* FieldContext::FindObject(std::string_view id) const {
    auto found = objects_.find(id);
    return found != objects_.end() ? found->second : nullptr;
}

Component* FieldContext::FindComponent(std::string_view id) const {
    auto found = components_.find(id);
    return found != components_.end() ? found->second : nullptr;
}

// For template 'Door' and location "object 'Door/Hinge'", the result reads: Template 'Door',
// object 'Door/Hinge': problem. An empty location drops the middle part.
void FieldContext::Fail(const std::string& problem) const {
    std::string message = "Template '" + templateName_ + "'";
    if (!location_.empty()) {
        message += ", " + location_;
    }
    throw TemplateError(message + ": " + problem);
}

void FieldContext::AddObject(std::string id, GameObject& object) {
    // Both tables are checked because a component field's "ref" may match either kind of id.
    // Without the check, emplace would quietly keep the first entry for a repeated id.
    if (objects_.contains(id) || components_.contains(id)) {
        Fail("duplicate id '" + id + "'");
    }
    objects_.emplace(std::move(id), &object);
}

void FieldContext::AddComponent(std::string id, Component& component) {
    if (objects_.contains(id) || components_.contains(id)) {
        Fail("duplicate id '" + id + "'");
    }
    components_.emplace(std::move(id), &component);
}

namespace field_codec_detail {

// count must not exceed 4, the size of the local buffer. Elements of out past the array's length
// keep their values, which is how Color gets its default alpha.
void ReadFloats(const nlohmann::json& value, float* out, std::size_t minCount, std::size_t count,
                FieldContext& context) {
    if (!value.is_array() || value.size() < minCount || value.size() > count) {
        const std::string expected =
            minCount == count ? std::to_string(count)
                              : std::to_string(minCount) + " to " + std::to_string(count);
        context.Fail("expected an array of " + expected + " numbers, got " + value.dump());
    }
    float read[4];
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (!value[i].is_number()) {
            context.Fail("expected numbers, got " + value.dump());
        }
        read[i] = value[i].get<float>();
    }
    // Only written once every element has been checked.
    for (std::size_t i = 0; i < value.size(); ++i) {
        out[i] = read[i];
    }
}

}  // namespace field_codec_detail

}  // namespace engine
