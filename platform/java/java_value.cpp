// Values crossing the bridge: their printed forms and kind names.

#include <array>
#include <charconv>

#include "platform/java.h"

namespace engine {
namespace {

// Escapes quotes, backslashes and newlines, so a"b prints as "a\"b" and a text with newlines stays
// on one line. Other characters, tabs included, are copied as they are.
std::string Quoted(const std::string& text) {
    std::string quoted = "\"";
    for (const char c : text) {
        switch (c) {
            case '"':
                quoted += "\\\"";
                break;
            case '\\':
                quoted += "\\\\";
                break;
            case '\n':
                quoted += "\\n";
                break;
            default:
                quoted += c;
        }
    }
    return quoted + "\"";
}

// Without a format, to_chars writes the fewest digits that read back as the same double: 0.1 gives
// "0.1" and 1.0 gives "1". The 32 characters suffice for any double, so the error code is not
// checked. No terminator is written, hence the end pointer.
std::string Shortest(double value) {
    std::array<char, 32> digits{};
    const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), value).ptr;
    return std::string(digits.data(), end);
}

}  // namespace

// A long carries an L to set it apart from an int, but a whole double does not stand out: 2.0 and
// the int 2 both print as 2.
std::string JavaValue::ToString() const {
    return std::visit(
        []<class V>(const V& value) -> std::string {
            if constexpr (std::is_same_v<V, std::monostate>) {
                return "null";
            } else if constexpr (std::is_same_v<V, bool>) {
                return value ? "true" : "false";
            } else if constexpr (std::is_same_v<V, std::int32_t>) {
                return std::to_string(value);
            } else if constexpr (std::is_same_v<V, std::int64_t>) {
                return std::to_string(value) + "L";
            } else if constexpr (std::is_same_v<V, double>) {
                return Shortest(value);
            } else if constexpr (std::is_same_v<V, std::string>) {
                return Quoted(value);
            } else {
                return value.className() + "#" + std::to_string(value.id());
            }
        },
        value_);
}

// These names are matched against the parameter lists of the runtime's methods, so changing one
// here makes those methods refuse their arguments. An object answers its own class name.
std::string JavaValue::KindName() const {
    return std::visit(
        []<class V>(const V& value) -> std::string {
            if constexpr (std::is_same_v<V, std::monostate>) {
                return "null";
            } else if constexpr (std::is_same_v<V, bool>) {
                return "boolean";
            } else if constexpr (std::is_same_v<V, std::int32_t>) {
                return "int";
            } else if constexpr (std::is_same_v<V, std::int64_t>) {
                return "long";
            } else if constexpr (std::is_same_v<V, double>) {
                return "double";
            } else if constexpr (std::is_same_v<V, std::string>) {
                return "String";
            } else {
                return value.className();
            }
        },
        value_);
}

// Does not return. Reading an int as a String, for example, reports "int cannot be cast to
// String".
void JavaValue::ThrowWrongKind(std::string_view wanted) const {
    throw JavaException("java.lang.ClassCastException",
                        KindName() + " cannot be cast to " + std::string(wanted));
}

}  // namespace engine
