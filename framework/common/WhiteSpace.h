#pragma once
// White space in texts as the platform's text functions know it: the ASCII blanks and controls
// (tab to carriage return), the next-line control and every Unicode space separator, the
// no-break space U+00A0 and the ideographic space U+3000 among them. Number parsing keeps the
// narrower ASCII set of NumberText.

#include <string_view>

class WhiteSpace {
  public:
    static bool Is(char32_t code);
    // The text without white space at either end; bytes that are not UTF-8 are kept as they are.
    static std::string_view Trim(std::string_view text);
};
