// Parses the input as the SDK settings file "appconfig.json". Bad text is refused with
// std::invalid_argument; an accepted record written back as JSON reads as the same record.

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string_view>

#include <nlohmann/json.hpp>

#include "sdk/config/AppConfig.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using SDK::Config::AppConfig;
    std::optional<AppConfig> config;
    try {
        config = AppConfig::Parse(std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const std::invalid_argument&) {
        return 0;
    }
    if (!config) {
        return 0;
    }
    const nlohmann::json written = {{"IsTestAd", config->IsTestAd},
                                    {"LogEnable", config->LogEnable},
                                    {"ShowGM", config->ShowGM},
                                    {"AdLoadCD", config->AdLoadCD},
                                    {"AdFirstLoadCD", config->AdFirstLoadCD},
                                    {"IsShowBanner", config->IsShowBanner},
                                    {"IsMultipleRewardAd", config->IsMultipleRewardAd},
                                    {"TestDevice", config->TestDevice}};
    if (AppConfig::Parse(written.dump()) != config) {
        std::abort();
    }
    return 0;
}
