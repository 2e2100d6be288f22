#pragma once
// A key for buses whose events may be named by any value: a text, an integer or an object.
// Texts and integers are equal by value, objects by identity, and keys of different kinds never
// equal each other ("1" is not 1). A key made from nothing or a null pointer is absent (empty()),
// which no bus accepts; the empty text is an ordinary text key.

#include <charconv>
#include <compare>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

template <class I>
concept EventKeyInteger =
    std::integral<I> && !std::same_as<I, bool> && !std::same_as<I, char> &&
    !std::same_as<I, signed char> && !std::same_as<I, unsigned char> && !std::same_as<I, wchar_t> &&
    !std::same_as<I, char8_t> && !std::same_as<I, char16_t> && !std::same_as<I, char32_t>;

class EventKey {
  public:
    EventKey() = default;
    EventKey(std::string text) : value_(std::move(text)) {}
    EventKey(std::string_view text) : value_(std::string(text)) {}
    EventKey(const char* text) : value_(text ? Value(std::string(text)) : Value()) {}

    template <EventKeyInteger I>
    EventKey(I number) : value_(ToInt64(number)) {}

    // An object key: the same object gives the same key through any of its base classes.
    template <class T>
    requires(!std::is_same_v<std::remove_cv_t<T>, char>) EventKey(T* object) {
        if (object) {
            value_ = Identity{AddressOf(object)};
        }
    }

    // No key at all: made from nothing or a null pointer.
    bool empty() const { return std::holds_alternative<std::monostate>(value_); }

    friend bool operator==(const EventKey&, const EventKey&) = default;
    friend std::strong_ordering operator<=>(const EventKey& a, const EventKey& b) {
        return a.value_ <=> b.value_;
    }

    // For messages: a text in quotes, an integer, or an object's address.
    std::string Describe() const {
        return std::visit(
            []<class V>(const V& value) -> std::string {
                if constexpr (std::is_same_v<V, std::monostate>) {
                    return "(absent)";
                } else if constexpr (std::is_same_v<V, std::string>) {
                    return "\"" + value + "\"";
                } else if constexpr (std::is_same_v<V, Identity>) {
                    char digits[2 * sizeof(void*) + 1] = {};
                    std::to_chars(digits, digits + sizeof(digits) - 1,
                                  reinterpret_cast<std::uintptr_t>(value.address), 16);
                    return std::string("object 0x") + digits;
                } else {
                    return std::to_string(value);
                }
            },
            value_);
    }

    std::size_t Hash() const {
        const std::size_t kind = value_.index() * 0x9e3779b97f4a7c15ull;
        return kind ^ std::visit(
                          []<class V>(const V& value) -> std::size_t {
                              if constexpr (std::is_same_v<V, std::monostate>) {
                                  return 0;
                              } else if constexpr (std::is_same_v<V, Identity>) {
                                  return std::hash<const void*>{}(value.address);
                              } else {
                                  return std::hash<V>{}(value);
                              }
                          },
                          value_);
    }

  private:
    struct Identity {
        const void* address;
        friend bool operator==(const Identity&, const Identity&) = default;
        friend std::strong_ordering operator<=>(const Identity& a, const Identity& b) {
            return std::compare_three_way{}(a.address, b.address);
        }
    };

    using Value = std::variant<std::monostate, std::string, std::int64_t, Identity>;

    template <class I>
    static std::int64_t ToInt64(I number) {
        if constexpr (std::is_unsigned_v<I> && sizeof(I) >= sizeof(std::int64_t)) {
            if (number > static_cast<I>(std::numeric_limits<std::int64_t>::max())) {
                throw std::out_of_range("An event key integer must fit a signed 64-bit integer.");
            }
        }
        return static_cast<std::int64_t>(number);
    }

    template <class T>
    static const void* AddressOf(T* object) {
        const volatile void* address = nullptr;
        if constexpr (std::is_polymorphic_v<T>) {
            address = dynamic_cast<const volatile void*>(object);
        } else {
            address = object;
        }
        return const_cast<const void*>(address);
    }

    Value value_;
};

template <>
struct std::hash<EventKey> {
    std::size_t operator()(const EventKey& key) const { return key.Hash(); }
};
