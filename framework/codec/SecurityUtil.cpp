/*
 * Keeps one shared key and XORs buffers with it in place. The key arrives through Configure or
 * LockKey and must be set before Xor is called. While locks are held the key cannot change, and
 * releasing the last one forgets it.
 */
#include "framework/codec/SecurityUtil.h"

#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

SecurityUtil::Key SecurityUtil::ParseKey(std::string_view settingsJson) {
    // With exceptions turned off, malformed text yields a discarded value, which the next test
    // turns into the same error as a non-object.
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
        // The type test comes first because get throws its own error on a non-number. 255.0 is
        // refused as a floating-point value.
        if (!value.is_number_integer() || value.get<std::int64_t>() < 0 ||
            value.get<std::int64_t>() > 255) {
            throw std::invalid_argument("\"xorScale\"[" + std::to_string(i) +
                                        "] is not an integer from 0 to 255");
        }
        key[i] = static_cast<std::uint8_t>(value.get<std::int64_t>());
    }
    return key;
}

void SecurityUtil::Configure(std::string_view settingsJson) {
    Configure(ParseKey(settingsJson));
}

void SecurityUtil::Configure(const Key& key) {
    if (s_Locks > 0) {
        throw std::logic_error(
            "SecurityUtil's key comes from the framework settings and cannot be replaced");
    }
    s_XorScale = key;
}

SecurityUtil::KeyLock SecurityUtil::LockKey(const std::optional<Key>& key) {
    // Further locks must name the same key, where no key matches only no key. The first lock
    // replaces whatever was configured.
    if (s_Locks > 0 && s_XorScale != key) {
        throw std::logic_error("SecurityUtil's key is locked to another key");
    }
    s_XorScale = key;
    ++s_Locks;
    return KeyLock();
}

SecurityUtil::KeyLock::~KeyLock() {
    // With two locks held, the first release takes the count from 2 to 1 and keeps the key; the
    // second clears it.
    if (held_ && --s_Locks == 0) {
        s_XorScale.reset();
    }
}

const SecurityUtil::Key& SecurityUtil::xorScale() {
    if (!s_XorScale) {
        throw std::logic_error(
            "SecurityUtil's key has not been configured: it comes from the framework settings "
            "file, which the first Global loads");
    }
    return *s_XorScale;
}

// Applying the same key twice restores the buffer. The key index starts at 0 on every call, so
// data split into pieces matches the whole only if the cuts fall on multiples of kKeyLength.
std::span<std::uint8_t> SecurityUtil::Xor(std::span<std::uint8_t> buffer) {
    const Key& key = xorScale();
    for (std::size_t i = 0; i < buffer.size(); ++i) {
        buffer[i] ^= key[i % kKeyLength];
    }
    return buffer;
}
