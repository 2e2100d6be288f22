/*
 * Converts a draw record to JSON and back, keeping the elements in drawing order. A clip or glyph
 * bounds are written when present and read when found, while the keys an element cannot do without
 * are read with at, which throws if one is missing.
 */
#include "platform/render/draw_record.h"

#include <stdexcept>

#include <nlohmann/json.hpp>

namespace engine {

namespace {

nlohmann::json RectJson(const Rect& rect) {
    // Each inner pair starts with a string, so the library builds an object here, not an array.
    return {{"x", rect.x}, {"y", rect.y}, {"width", rect.width}, {"height", rect.height}};
}

// A missing key or a value of the wrong type, such as a string, throws, so a partial rectangle is
// not filled up with zeros.
Rect RectFrom(const nlohmann::json& json) {
    return {json.at("x").get<float>(), json.at("y").get<float>(), json.at("width").get<float>(),
            json.at("height").get<float>()};
}

}  // namespace

nlohmann::json DrawRecord::ToJson() const {
    nlohmann::json elementsJson = nlohmann::json::array();
    for (const DrawnElement& element : elements) {
        const bool isText = element.kind == DrawnElement::Kind::Text;
        nlohmann::json entry{{"kind", isText ? "text" : "image"},
                             {"path", element.path},
                             {"rect", RectJson(element.rect)},
                             {"alpha", element.alpha}};
        if (element.clip) {
            entry["clip"] = RectJson(*element.clip);
        }
        if (isText) {
            // Written for an empty string too, unlike the glyph bounds, which may be absent.
            entry["text"] = element.text;
            if (element.glyphBounds) {
                entry["glyphBounds"] = RectJson(*element.glyphBounds);
            }
        }
        elementsJson.push_back(std::move(entry));
    }
    // The origin tells a reader which way y runs; FromJson does not look at it.
    return {{"screen", {{"width", screenWidth}, {"height", screenHeight}}},
            {"origin", "bottom-left"},
            {"elements", std::move(elementsJson)}};
}

DrawRecord DrawRecord::FromJson(const nlohmann::json& json) {
    DrawRecord record;
    record.screenWidth = json.at("screen").at("width").get<int>();
    record.screenHeight = json.at("screen").at("height").get<int>();
    for (const nlohmann::json& entry : json.at("elements")) {
        DrawnElement element;
        const std::string kind = entry.at("kind").get<std::string>();
        // Tested before the mapping below, which would take anything but "text" for an image.
        if (kind != "text" && kind != "image") {
            throw std::runtime_error("A drawn element of the unknown kind '" + kind + "'");
        }
        element.kind = kind == "text" ? DrawnElement::Kind::Text : DrawnElement::Kind::Image;
        element.path = entry.at("path").get<std::string>();
        element.rect = RectFrom(entry.at("rect"));
        element.alpha = entry.at("alpha").get<float>();
        // An absent key leaves the optional empty, which is not the same as a clip of zero size.
        if (entry.contains("clip")) {
            element.clip = RectFrom(entry.at("clip"));
        }
        if (entry.contains("text")) {
            element.text = entry.at("text").get<std::string>();
        }
        if (entry.contains("glyphBounds")) {
            element.glyphBounds = RectFrom(entry.at("glyphBounds"));
        }
        record.elements.push_back(std::move(element));
    }
    return record;
}

}  // namespace engine
