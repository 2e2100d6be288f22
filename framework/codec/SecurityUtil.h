#pragma once
// Scrambles and unscrambles bytes in place with a repeating 22-byte key. The key is a setting
// of the app ("xorScale" in the framework settings file), which the first Global locks in
// for its whole life, before game code runs; every party that exchanges scrambled data must use
// the same key.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>

class SecurityUtil {
  public:
    static constexpr std::size_t kKeyLength = 22;
    using Key = std::array<std::uint8_t, kKeyLength>;

    // The key in settings text {"xorScale": [22 integers from 0 to 255], ...}; bad text throws
    // std::invalid_argument.
    static Key ParseKey(std::string_view settingsJson);
    // Takes the key from settings text or as given. Bad text throws std::invalid_argument and
    // keeps the key as it was; once the key is locked, std::logic_error.
    static void Configure(std::string_view settingsJson);
    static void Configure(const Key& key);
    // Holds the key in place while it lives: Configure refuses meanwhile, and the key is
    // forgotten when the last lock goes.
    class KeyLock {
      public:
        KeyLock(KeyLock&& other) noexcept : held_(std::exchange(other.held_, false)) {}
        KeyLock& operator=(KeyLock&&) = delete;
        ~KeyLock();

      private:
        friend class SecurityUtil;
        KeyLock() = default;
        bool held_ = true;
    };
    // Sets the key and locks it; locked without a key, Xor fails until the lock goes. While it
    // is locked with another key: std::logic_error.
    [[nodiscard]] static KeyLock LockKey(const std::optional<Key>& key);
    static bool IsConfigured() { return s_XorScale.has_value(); }
    // The key; std::logic_error before it has been configured.
    static const Key& xorScale();

    // Each byte XOR the key's byte at its index modulo 22; returns buffer itself. Applying it
    // twice gives back the original bytes.
    static std::span<std::uint8_t> Xor(std::span<std::uint8_t> buffer);

  private:
    static inline std::optional<Key> s_XorScale;
    static inline int s_Locks = 0;
};
