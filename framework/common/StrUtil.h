#pragma once
// Text formatting through one shared builder, and cached number texts. Main thread only.

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "framework/common/FormatArg.h"

class StrUtil {
  public:
    // Empties the shared builder and returns it.
    static std::string& StrBuilder();

    // The composite format: "{n}" is argument n, "{n,width}" pads it to width (right-aligned when
    // positive, left-aligned when negative), "{n:fmt}" applies the argument's own format, and
    // "{{" and "}}" are literal braces. FormatError names what is wrong and where.
    static std::string Format(std::string_view format, std::span<const FormatArg> args);
    static std::string Format(std::string_view format, const std::vector<FormatArg>& args) {
        return Format(format, std::span<const FormatArg>(args));
    }
    template <class... Args>
    requires(sizeof...(Args) > 0) static std::string
        Format(std::string_view format, const Args&... args) {
        const FormatArg list[] = {FormatArg(args)...};
        return Format(format, std::span<const FormatArg>(list));
    }

    // The decimal text of a number, the same text object for the same number every time.
    static const std::string& ToStr(std::int32_t number);

  private:
    static std::string sStrBuilder;
    static std::unordered_map<std::int32_t, std::string> sNumbers;
};
