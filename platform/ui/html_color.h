#pragma once
// Colours written as HTML colour texts: a name ("red"), or "#" and 3, 4, 6 or 8 hex digits.

#include <optional>
#include <string_view>

#include "platform/math.h"

namespace engine {

std::optional<Color> ParseHtmlColor(std::string_view text);
// Six hex digits, upper case, of the colour's red, green and blue.
std::string ToHtmlRgb(const Color& color);

}  // namespace engine
