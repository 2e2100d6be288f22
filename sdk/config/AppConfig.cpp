/*
 * Turns the settings text into an AppConfig, or into none when it holds nothing. Parse first
 * separates an absent record from malformed text, then starts from a record of defaults and lets
 * one reader per member overwrite its field. A reader leaves the field alone when the member is
 * missing and throws when the value has the wrong form, so a caller gets a complete record or none
 * at all.
 */
#include "sdk/config/AppConfig.h"

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "framework/common/WhiteSpace.h"

namespace SDK::Config {
namespace {

using nlohmann::json;

void ReadBool(const json& config, const char* name, bool& field) {
    const auto found = config.find(name);
    if (found == config.end()) {
        return;
    }
    if (!found->is_boolean()) {
        throw std::invalid_argument(std::string("\"") + name + "\" must be true or false");
    }
    field = found->get<bool>();
}

void ReadInt32(const json& config, const char* name, std::int32_t& field) {
    const auto found = config.find(name);
    if (found == config.end()) {
        return;
    }
    // The JSON library counts unsigned numbers as integers too, so each kind is compared in its
    // own type. 2147483648 is stored unsigned and exceeds 2147483647, so it is refused; -5 passes
    // the signed half; 60.0 is a floating-point number and passes neither.
    const bool fits = (found->is_number_unsigned() &&
                       found->get<std::uint64_t>() <=
                           static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) ||
                      (found->is_number_integer() && !found->is_number_unsigned() &&
                       found->get<std::int64_t>() >= std::numeric_limits<std::int32_t>::min() &&
                       found->get<std::int64_t>() <= std::numeric_limits<std::int32_t>::max());
    if (!fits) {
        throw std::invalid_argument(std::string("\"") + name +
                                    "\" must be a whole number of seconds that fits 32 bits");
    }
    field = static_cast<std::int32_t>(found->get<std::int64_t>());
}

// The attribution service issues event tokens of six lowercase letters.
void ReadEventToken(const json& config, const char* name, std::string& field) {
    const auto found = config.find(name);
    if (found == config.end()) {
        return;
    }
    const auto isToken = [](const std::string& text) {
        return text.size() == 6 &&
               std::all_of(text.begin(), text.end(), [](char c) { return c >= 'a' && c <= 'z'; });
    };
    // The type test comes first, since reading another type as a string throws the library's own
    // exception, not the std::invalid_argument that Parse promises.
    if (!found->is_string() || !isToken(found->get<std::string>())) {
        throw std::invalid_argument(std::string("\"") + name +
                                    "\" must be a text of six lowercase letters");
    }
    field = found->get<std::string>();
}

}  // namespace

std::optional<AppConfig> AppConfig::Parse(std::string_view text) {
    // Tested before parsing, because the parser treats empty text as an error, which would end in
    // the throw below.
    if (WhiteSpace::Trim(text).empty()) {
        return std::nullopt;
    }
    // With false as the last argument a syntax error gives a discarded value instead of an
    // exception.
    const json config = json::parse(text, nullptr, false);
    if (config.is_null()) {
        return std::nullopt;
    }
    if (config.is_discarded() || !config.is_object()) {
        throw std::invalid_argument("not a JSON object");
    }
    AppConfig parsed;
    ReadBool(config, "IsTestAd", parsed.IsTestAd);
    ReadBool(config, "LogEnable", parsed.LogEnable);
    ReadBool(config, "ShowGM", parsed.ShowGM);
    ReadInt32(config, "AdLoadCD", parsed.AdLoadCD);
    ReadInt32(config, "AdFirstLoadCD", parsed.AdFirstLoadCD);
    ReadBool(config, "IsShowBanner", parsed.IsShowBanner);
    ReadBool(config, "IsMultipleRewardAd", parsed.IsMultipleRewardAd);
    ReadBool(config, "TestDevice", parsed.TestDevice);
    ReadEventToken(config, "AttributionTestEventToken", parsed.AttributionTestEventToken);
    return parsed;
}

}  // namespace SDK::Config
