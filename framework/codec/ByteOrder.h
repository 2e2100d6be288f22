#pragma once
// Loading and storing integers in a fixed byte order, whatever the processor's.

#include <bit>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <type_traits>

class ByteOrder {
  public:
    template <std::integral T>
    static T LoadLittle(const std::uint8_t* bytes) {
        using U = std::make_unsigned_t<T>;
        U value = 0;
        for (std::size_t i = 0; i < sizeof(T); ++i) {
            value |= static_cast<U>(static_cast<U>(bytes[i]) << (8 * i));
        }
        return static_cast<T>(value);
    }

    template <std::integral T>
    static T LoadBig(const std::uint8_t* bytes, std::size_t size = sizeof(T)) {
        using U = std::make_unsigned_t<T>;
        U value = 0;
        for (std::size_t i = 0; i < size; ++i) {
            value = static_cast<U>((value << 8) | bytes[i]);
        }
        return static_cast<T>(value);
    }

    template <std::integral T>
    static void StoreLittle(T value, std::uint8_t* bytes) {
        const auto bits = static_cast<std::make_unsigned_t<T>>(value);
        for (std::size_t i = 0; i < sizeof(T); ++i) {
            bytes[i] = static_cast<std::uint8_t>(bits >> (8 * i));
        }
    }

    // The low size bytes of value, the most significant first.
    template <std::integral T>
    static void StoreBig(T value, std::uint8_t* bytes, std::size_t size = sizeof(T)) {
        const auto bits = static_cast<std::make_unsigned_t<T>>(value);
        for (std::size_t i = 0; i < size; ++i) {
            bytes[i] = static_cast<std::uint8_t>(bits >> (8 * (size - 1 - i)));
        }
    }
};
