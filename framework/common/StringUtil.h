#pragma once
// Lenient number parsing and file-name pieces.

#include <cstdint>
#include <string>
#include <string_view>

class StringUtil {
  public:
    // The number the text spells (optional sign, white space around it), or 0; never throws.
    static std::int32_t ToInt(std::string_view str);
    static float ToFloat(std::string_view str);
    static std::int64_t ToLong(std::string_view str);

    // The names say the opposite of what they return; callers rely on what they return.
    // The text between the last '/' and the last '.'; std::invalid_argument without such a '.'.
    static std::string GetFileNameHasExtension(std::string_view path);
    // The text after the last '/'.
    static std::string GetFileNameNoExtension(std::string_view fullName);
    // The text before the last '.'; std::invalid_argument without a '.'.
    static std::string GetFileNameDelExtension(std::string_view path);
};
