#pragma once
// Well-formed UTF-8: checking it, and repairing text that is not.

#include <string>
#include <string_view>

class Utf8Text {
  public:
    static bool IsValid(std::string_view text);
    // text with every ill-formed sequence (each maximal invalid subpart, surrogates and
    // overlong forms included) replaced by U+FFFD.
    static std::string Repaired(std::string_view text);
    static std::string Repaired(std::string&& text);
};
