#pragma once
// Loading and storing integers in a fixed byte order, whatever the processor's.

#include <bit>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

class ByteOrder {
  public:
    template <std::integral T>
    static T LoadLittle(const std::uint8_t* bytes) {
        return static_cast<T>(FromOrder<std::endian::little>(Load<std::make_unsigned_t<T>>(bytes)));
    }

    // An integer from size bytes (sizeof(T) by default), the most significant first.
    template <std::integral T>
    static T LoadBig(const std::uint8_t* bytes, std::size_t size = sizeof(T)) {
        using U = std::make_unsigned_t<T>;
        if (size == sizeof(T)) {
            return static_cast<T>(FromOrder<std::endian::big>(Load<U>(bytes)));
        }
        U value = 0;
        for (std::size_t i = 0; i < size; ++i) {
            value = static_cast<U>((value << 8) | bytes[i]);
        }
        return static_cast<T>(value);
    }

    template <std::integral T>
    static void StoreLittle(T value, std::uint8_t* bytes) {
        Store(FromOrder<std::endian::little>(static_cast<std::make_unsigned_t<T>>(value)), bytes);
    }

    // The low size bytes of value (sizeof(T) by default), the most significant first.
    template <std::integral T>
    static void StoreBig(T value, std::uint8_t* bytes, std::size_t size = sizeof(T)) {
        const auto bits = static_cast<std::make_unsigned_t<T>>(value);
        if (size == sizeof(T)) {
            Store(FromOrder<std::endian::big>(bits), bytes);
            return;
        }
        for (std::size_t i = 0; i < size; ++i) {
            bytes[i] = static_cast<std::uint8_t>(bits >> (8 * (size - 1 - i)));
        }
    }

  private:
    template <class U>
    static U Load(const std::uint8_t* bytes) {
        U value;
        std::memcpy(&value, bytes, sizeof(U));
        return value;
    }
    template <class U>
    static void Store(U value, std::uint8_t* bytes) {
        std::memcpy(bytes, &value, sizeof(U));
    }
    // Converts between the processor's order and order (the same operation both ways).
    template <std::endian order, std::unsigned_integral U>
    static U FromOrder(U value) {
        if constexpr (order == std::endian::native || sizeof(U) == 1) {
            return value;
        } else if constexpr (sizeof(U) == 2) {
            return __builtin_bswap16(value);
        } else if constexpr (sizeof(U) == 4) {
            return __builtin_bswap32(value);
        } else {
            return __builtin_bswap64(value);
        }
    }
};
