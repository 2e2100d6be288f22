/*
 * Compares dotted versions as text, without converting parts to integers, so that no length can
 * overflow. Parts hands out one part at a time, Digits reduces it to its significant digits, and
 * ComparePart orders two of them. The public methods differ in how many parts they look at.
 */
#include "framework/startup/VersionCompare.h"

#include <cstddef>
#include <optional>

namespace {

bool IsWhite(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// The digits of a numeric part without blanks around them or leading zeros ("" for zero);
// none when the part is not a number.
std::optional<std::string_view> Digits(std::string_view part) {
    while (!part.empty() && IsWhite(part.front())) {
        part.remove_prefix(1);
    }
    while (!part.empty() && IsWhite(part.back())) {
        part.remove_suffix(1);
    }
    if (part.empty()) {
        return std::nullopt;
    }
    for (const char c : part) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
    }
    // Zeros go only after the empty check: "0" becomes an empty text that still is a number, while
    // a blank part has already given none.
    while (!part.empty() && part.front() == '0') {
        part.remove_prefix(1);
    }
    return part;
}

// Compares two parts by value: negative, zero or positive.
int ComparePart(std::string_view a, std::string_view b) {
    const std::string_view x = Digits(a).value_or("");
    const std::string_view y = Digits(b).value_or("");
    // Without leading zeros the longer number is the greater, so "10" beats "9"; only equal
    // lengths can be compared as text.
    if (x.size() != y.size()) {
        return x.size() < y.size() ? -1 : 1;
    }
    return x.compare(y);
}

// Walks the parts of a version split on '.'.
class Parts {
  public:
    explicit Parts(std::string_view version) : rest_(version) {}
    // The next part, or none after the last.
    std::optional<std::string_view> Next() {
        // An empty rest_ cannot mark the end, since "1." still owes an empty last part.
        if (done_) {
            return std::nullopt;
        }
        const std::size_t dot = rest_.find('.');
        std::string_view part = rest_.substr(0, dot);
        if (dot == std::string_view::npos) {
            done_ = true;
        } else {
            rest_.remove_prefix(dot + 1);
        }
        return part;
    }

  private:
    std::string_view rest_;
    bool done_ = false;
};

std::size_t CountParts(std::string_view version) {
    // Starts at 1 because Parts yields one part even for an empty version.
    std::size_t count = 1;
    for (const char c : version) {
        count += c == '.' ? 1 : 0;
    }
    return count;
}

}  // namespace

bool VersionCompare::CheckVersionV1DyV2(std::string_view v1, std::string_view v2) {
    Parts left(v1);
    Parts right(v2);
    while (const auto part = left.Next()) {
        // Parts that v2 lacks read as 0, so "1.2.1" is greater than "1.2". The reverse call runs
        // out of v1's parts and gives false, as equal versions do.
        const int order = ComparePart(*part, right.Next().value_or(""));
        if (order != 0) {
            return order > 0;
        }
    }
    return false;
}

bool VersionCompare::CheckLocalVersion(std::string_view v1, std::string_view v2) {
    Parts left(v1);
    Parts right(v2);
    const int major = ComparePart(left.Next().value_or(""), right.Next().value_or(""));
    if (major != 0) {
        return major > 0;
    }
    return ComparePart(left.Next().value_or(""), right.Next().value_or("")) > 0;
}

bool VersionCompare::IsWellFormedServerVersion(std::string_view server, std::string_view local) {
    if (server.empty()) {
        return false;
    }
    Parts parts(server);
    std::size_t count = 0;
    while (const auto part = parts.Next()) {
        if (!Digits(*part)) {
            return false;
        }
        ++count;
    }
    // Server "1.2" fails against local "1.2.3".
    return count >= 2 && count >= CountParts(local);
}
