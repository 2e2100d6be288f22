#pragma once
// Scrambles and unscrambles bytes in place with a repeating 22-byte key. The key is a setting
// of the app ("xorScale" in its security settings), configured before the first use; every
// party that exchanges scrambled data must use the same key.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

class SecurityUtil {
  public:
    static constexpr std::size_t kKeyLength = 22;
    using Key = std::array<std::uint8_t, kKeyLength>;

    // Takes the key from the settings text {"xorScale": [22 integers from 0 to 255]}. Bad text
    // throws std::invalid_argument and keeps the key as it was.
    static void Configure(std::string_view settingsJson);
    static void Configure(const Key& key) { s_XorScale = key; }
    static bool IsConfigured() { return s_XorScale.has_value(); }
    // The key; std::logic_error before it has been configured.
    static const Key& xorScale();

    // Each byte XOR the key's byte at its index modulo 22; returns buffer itself. Applying it
    // twice gives back the original bytes.
    static std::span<std::uint8_t> Xor(std::span<std::uint8_t> buffer);

  private:
    static inline std::optional<Key> s_XorScale;
};
