/*
 * Writes tagged lines to the platform log; Text turns the value into words and falls back to the
 * type's name when it cannot be formatted.
 */
#include "sdk/config/LogTag.h"

#include <cstddef>
#include <typeinfo>

#include "framework/common/FormatArg.h"
#include "framework/core/TypeName.h"
#include "platform/log.h"

namespace SDK::Config {

void LogTag::Log(const std::any& message) {
    // Tested before the text is built, so a disabled log costs no formatting.
    if (logEnabled) {
        Log(kTag, message);
    }
}

void LogTag::Log(std::string_view tag, const std::any& message) {
    std::string line = "<color=green>";
    line += tag;
    line += "__";
    line += Text(message);
    line += "</color>";
    engine::Log::Info(line);
}

std::string LogTag::Text(const std::any& message) {
    if (!message.has_value() || message.type() == typeid(std::nullptr_t)) {
        return "null";
    }
    if (const auto* view = std::any_cast<std::string_view>(&message)) {
        return std::string(*view);
    }
    // A null pointer still counts as a value inside std::any, so the first test does not catch it.
    if (const auto* pointer = std::any_cast<const char*>(&message); pointer && !*pointer) {
        return "null";
    }
    try {
        std::string text;
        FormatArg(message).AppendTo(text, "");
        return text;
    } catch (const FormatError&) {
        return FullTypeName(message.type());
    }
}

}  // namespace SDK::Config
