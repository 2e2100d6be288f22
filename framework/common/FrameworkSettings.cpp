/*
 * Turns JSON text into a checked settings object. Load fetches the packaged file and hands its
 * text to Parse, which takes the settings one after another and stops at the first fault, so a
 * caller gets either a complete object or an exception. The helpers throw std::invalid_argument
 * naming the setting, and Load rethrows that as std::runtime_error with the file's address in
 * front.
 */
#include "framework/common/FrameworkSettings.h"

#include <algorithm>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "framework/common/PathUtil.h"
#include "platform/http.h"
#include "platform/verify.h"

namespace {

using nlohmann::json;

// A web address: http or https, ending with "/", without blanks or control characters.
std::string Address(const json& settings, const char* key) {
    const auto found = settings.find(key);
    if (found == settings.end() || !found->is_string()) {
        throw std::invalid_argument(std::string("The framework settings need \"") + key +
                                    "\": a web address");
    }
    const std::string address = found->get<std::string>();
    const bool web = address.starts_with("http://") || address.starts_with("https://");
    // The unsigned parameter matters: as signed chars, bytes from 0x80 up would be negative and
    // count as blanks, so an address with UTF-8 letters would be refused.
    const bool clean = std::none_of(address.begin(), address.end(),
                                    [](unsigned char c) { return c <= ' ' || c == 0x7F; });
    if (!web || !clean || !address.ends_with("/")) {
        throw std::invalid_argument(std::string("\"") + key +
                                    "\" is not an http or https address " +
                                    "ending with \"/\": \"" + address + "\"");
    }
    return address;
}

// None for an absent, null or empty key.
std::optional<std::array<std::uint8_t, FrameworkSettings::kSigningKeyLength>> SigningKey(
    const json& settings) {
    // Ties the settings' array length to the verifier's key size, so the array that ParsePublicKey
    // returns fits the declared type.
    static_assert(FrameworkSettings::kSigningKeyLength == engine::kPublicKeySize);
    const auto found = settings.find("updateSigningKey");
    // The type is tested before get_ref, which throws the JSON library's own exception when the
    // value is not a string.
    if (found == settings.end() || found->is_null() ||
        (found->is_string() && found->get_ref<const std::string&>().empty())) {
        return std::nullopt;
    }
    const std::string problem = "The framework settings need \"updateSigningKey\": " +
                                std::to_string(2 * engine::kPublicKeySize) +
                                " hex digits (an Ed25519 public key)";
    if (!found->is_string()) {
        throw std::invalid_argument(problem);
    }
    try {
        return engine::ParsePublicKey(found->get_ref<const std::string&>());
    } catch (const engine::VerifyError&) {
        throw std::invalid_argument(problem);
    }
}

std::int32_t WorkerCount(const json& settings) {
    const auto found = settings.find("downloadWorkerCount");
    // The integer test guards the get calls behind it and also refuses 4.0, which JSON holds as a
    // float. The range is checked in 64 bits before narrowing: 4294967297 would become 1 as a
    // 32-bit value, but is refused here.
    if (found == settings.end() || !found->is_number_integer() || found->get<std::int64_t>() < 1 ||
        found->get<std::int64_t>() > FrameworkSettings::kMaxDownloadWorkers) {
        throw std::invalid_argument(
            "The framework settings need \"downloadWorkerCount\": an integer from 1 to " +
            std::to_string(FrameworkSettings::kMaxDownloadWorkers));
    }
    return static_cast<std::int32_t>(found->get<std::int64_t>());
}

}  // namespace

FrameworkSettings FrameworkSettings::Parse(std::string_view text) {
    // With exceptions switched off, malformed text yields a discarded value, so it and valid JSON
    // that is no object end in the same error.
    const json settings = json::parse(text, nullptr, false);
    if (settings.is_discarded() || !settings.is_object()) {
        throw std::invalid_argument("The framework settings are not a JSON object");
    }
    FrameworkSettings parsed;
    parsed.Test_ServerIP = Address(settings, "Test_ServerIP");
    parsed.Release_ServerIP = Address(settings, "Release_ServerIP");
    parsed.Test_Down_URL = Address(settings, "Test_Down_URL");
    parsed.Release_Down_URL = Address(settings, "Release_Down_URL");
    // The key is read from the raw text, not from the parsed object as the other settings are.
    parsed.xorScale = SecurityUtil::ParseKey(text);
    parsed.updateSigningKey = SigningKey(settings);
    parsed.downloadWorkerCount = WorkerCount(settings);
    return parsed;
}

FrameworkSettings FrameworkSettings::Load() {
    const std::string address = PathUtil::GetDataFilePath(std::string(kFileName));
    const auto request = engine::WebRequest::Fetch(address);
    if (!request->succeeded()) {
        throw std::runtime_error("Cannot read " + address + ": " + request->error());
    }
    try {
        // Only std::invalid_argument gains the address; an exception of another type passes
        // through unchanged.
        return Parse(request->text());
    } catch (const std::invalid_argument& error) {
        throw std::runtime_error(address + ": " + error.what());
    }
}
