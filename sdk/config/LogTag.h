#pragma once
// The SDK layer's log: green-tagged lines in the platform log, behind a switch of its own.

#include <any>
#include <atomic>
#include <string>
#include <string_view>

namespace SDK::Config {

class LogTag {
  public:
    LogTag() = delete;

    static constexpr std::string_view kTag = "tzGameSdk";

    // Gate of Log(message); set from "appconfig.json". Atomic because the ad network's
    // notification threads log too.
    static inline std::atomic<bool> logEnabled{true};

    // Log(kTag, message) while logEnabled; nothing otherwise. An empty message writes "null".
    static void Log(const std::any& message);
    // Not gated by logEnabled: "<color=green>" + tag + "__" + the message's text + "</color>".
    static void Log(std::string_view tag, const std::any& message);

    // A message's text: texts as they are, numbers and truth values as the platform writes
    // them ("True"), "null" for nothing, and the full type name for any other object.
    static std::string Text(const std::any& message);
};

}  // namespace SDK::Config
