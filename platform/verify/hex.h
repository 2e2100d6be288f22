#pragma once
// Hexadecimal text of bytes, the form every verification text takes.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace engine::hex {

// Lower-case digits of bytes.
std::string Text(std::span<const std::uint8_t> bytes);
// Fills out from exactly 2 * out.size() digits of either case; false for any other text.
bool Parse(std::string_view text, std::span<std::uint8_t> out);

}  // namespace engine::hex
