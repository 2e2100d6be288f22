#pragma once
// UTF-8 decoding for text layout and input limits. Malformed bytes decode as U+FFFD, one byte
// each, so no input can stall or overrun a loop.

#include <cstddef>
#include <string>
#include <string_view>

namespace engine::utf8 {

// Decodes the code point at text[at] and advances at past it.
char32_t Next(std::string_view text, std::size_t& at);
// The number of code points.
std::size_t Length(std::string_view text);
// The first count code points.
std::string_view Prefix(std::string_view text, std::size_t count);
void Append(std::string& out, char32_t code);

}  // namespace engine::utf8
