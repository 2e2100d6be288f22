#include "framework/codec/SecurityUtil.h"

#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

void SecurityUtil::Configure(std::string_view settingsJson) {
    const nlohmann::json settings = nlohmann::json::parse(settingsJson, nullptr, false);
    if (settings.is_discarded() || !settings.is_object()) {
        throw std::invalid_argument("The security settings are not a JSON object");
    }
    const auto found = settings.find("xorScale");
    if (found == settings.end() || !found->is_array() || found->size() != kKeyLength) {
        throw std::invalid_argument("The security settings need \"xorScale\": an array of " +
                                    std::to_string(kKeyLength) + " bytes");
    }
    Key key{};
    for (std::size_t i = 0; i < kKeyLength; ++i) {
        const nlohmann::json& value = (*found)[i];
        if (!value.is_number_integer() || value.get<std::int64_t>() < 0 ||
            value.get<std::int64_t>() > 255) {
            throw std::invalid_argument("\"xorScale\"[" + std::to_string(i) +
                                        "] is not an integer from 0 to 255");
        }
        key[i] = static_cast<std::uint8_t>(value.get<std::int64_t>());
    }
    s_XorScale = key;
}

const SecurityUtil::Key& SecurityUtil::xorScale() {
    if (!s_XorScale) {
        throw std::logic_error("SecurityUtil's key has not been configured");
    }
    return *s_XorScale;
}

std::span<std::uint8_t> SecurityUtil::Xor(std::span<std::uint8_t> buffer) {
    const Key& key = xorScale();
    for (std::size_t i = 0; i < buffer.size(); ++i) {
        buffer[i] ^= key[i % kKeyLength];
    }
    return buffer;
}
