#pragma once
// The app package's SDK switches, "appconfig.json": one JSON object whose members carry the
// names of the fields below. A member the file leaves out keeps its default (false, 0, and the
// attribution token below).
//
//   {"IsTestAd": false, "LogEnable": true, "ShowGM": false, "AdLoadCD": 60,
//    "AdFirstLoadCD": 10, "IsShowBanner": true, "IsMultipleRewardAd": true, "TestDevice": false,
//    "AttributionTestEventToken": "qvmkex"}

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace SDK::Config {

struct AppConfig {
    static constexpr std::string_view kFileName = "appconfig.json";

    bool IsTestAd = false;
    bool LogEnable = false;
    bool ShowGM = false;
    std::int32_t AdLoadCD = 0;       // seconds
    std::int32_t AdFirstLoadCD = 0;  // seconds; read, applied by nothing
    bool IsShowBanner = false;
    bool IsMultipleRewardAd = false;
    bool TestDevice = false;
    // The attribution service's token of the test event: six lowercase letters, issued by that
    // service for the maker's account.
    std::string AttributionTestEventToken = std::string(kDefaultAttributionTestEventToken);

    static constexpr std::string_view kDefaultAttributionTestEventToken = "qvmkex";

    // No record for text that holds nothing (empty, blanks only, or JSON null). Text that is
    // not a JSON object, or a member of the wrong type or range, throws std::invalid_argument
    // naming the fault. Members of other names are ignored.
    static std::optional<AppConfig> Parse(std::string_view text);

    bool operator==(const AppConfig&) const = default;
};

}  // namespace SDK::Config
