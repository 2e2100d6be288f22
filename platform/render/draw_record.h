#pragma once
// What a render drew, beside its picture: each image and text with its object's path and its
// rectangle on the screen, so that a reader checks a screen without recognising pixels.

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/math.h"

namespace engine {

// Rectangles are in screen pixels from the bottom left (y up), as the UI counts them, before
// any mask clips them.
struct DrawnElement {
    enum class Kind { Image, Text };
    Kind kind = Kind::Image;
    // Names from the root down, joined by '/': "Canvas/Panel/txtTip".
    std::string path;
    // An image's painted area (its fill amount applied); a text's own rectangle.
    Rect rect;
    // The group alphas above times the colour's alpha: 0 draws nothing.
    float alpha = 1;
    // The masks' rectangle that limits the drawing, when there is one.
    std::optional<Rect> clip;
    // A text's string, and the bounds of its drawn characters (none for an empty one).
    std::string text;
    std::optional<Rect> glyphBounds;
};

// Back to front, as drawn.
struct DrawRecord {
    int screenWidth = 0;
    int screenHeight = 0;
    std::vector<DrawnElement> elements;

    nlohmann::json ToJson() const;
    // Throws a nlohmann::json exception or std::runtime_error when json is not such a record.
    static DrawRecord FromJson(const nlohmann::json& json);
};

}  // namespace engine
