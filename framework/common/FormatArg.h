#pragma once
// One argument of a composite format: a number, a truth value, a text, an exact decimal or
// nothing, written with its own format: a standard one ("F2", "D5", "X8", "N0", "E3", "P1",
// "G") or a custom one ("00", "#,##0.00", "0.0%", see CustomNumberFormat).

#include <any>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

#include "framework/common/Decimal.h"

// A composite format or an argument's format that cannot be applied.
class FormatError : public std::runtime_error {
  public:
    explicit FormatError(const std::string& what) : std::runtime_error(what) {}
};

class FormatArg {
  public:
    FormatArg(std::nullptr_t) {}
    FormatArg(bool value) : value_(value) {}
    template <class T>
    requires(std::is_integral_v<T> && !std::is_same_v<T, bool>) FormatArg(T value) {
        if constexpr (std::is_signed_v<T>) {
            value_ = Signed{value, sizeof(T) * 8};
        } else {
            value_ = Unsigned{value, sizeof(T) * 8};
        }
    }
    // A character is a one-character text.
    FormatArg(char value) : value_(value) {}
    FormatArg(float value) : value_(value) {}
    FormatArg(double value) : value_(value) {}
    // Texts are copied, so an argument outlives the text it was made from; a null pointer is
    // none.
    FormatArg(const char* value) {
        if (value != nullptr) {
            value_ = std::string(value);
        }
    }
    FormatArg(std::string_view value) : value_(std::string(value)) {}
    FormatArg(const std::string& value) : value_(value) {}
    FormatArg(std::string&& value) : value_(std::move(value)) {}
    FormatArg(const Decimal& value) : value_(value) {}
    // An "any object" argument holding one of the types above; FormatError for other types.
    template <class T>
    requires std::is_same_v<T, std::any> FormatArg(const T& value) { FromAny(value); }

    // Appends the value written with `format` (empty: its default text); FormatError when the
    // format does not apply to the value.
    void AppendTo(std::string& out, std::string_view format) const;

  private:
    void FromAny(const std::any& value);
    // A number written with a custom format (CustomNumberFormat).
    void AppendCustom(std::string& out, std::string_view format) const;

    struct Signed {
        std::int64_t value;
        unsigned bits;
    };
    struct Unsigned {
        std::uint64_t value;
        unsigned bits;
    };
    std::variant<std::monostate, bool, char, Signed, Unsigned, float, double, std::string, Decimal>
        value_;
};
