/*
 * Finds and replaces malformed UTF-8 in a forward walk. Scan classifies the bytes at one position,
 * FirstInvalid uses it to locate the first bad spot, and the public methods decide from that
 * position. Only when there is a bad spot does RepairFrom build a new text, copying what lies
 * before it unscanned.
 */
#include "framework/codec/Utf8Text.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

struct Sequence {
    std::size_t length;  // bytes to consume
    bool valid;
};

// The sequence that starts at text[at]: a whole character, or the maximal subpart of an
// ill-formed one (at least one byte).
Sequence Scan(std::string_view text, std::size_t at) {
    const auto lead = static_cast<std::uint8_t>(text[at]);
    if (lead < 0x80) {
        return {1, true};
    }
    std::size_t trailing = 0;
    std::uint8_t low = 0x80;  // the range of the first trailing byte
    std::uint8_t high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        trailing = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        trailing = 2;
        // After 0xE0 a byte below 0xA0 would make an overlong form; after 0xED one above 0x9F
        // would encode a surrogate.
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        trailing = 3;
        // 0xF0 needs 0x90 or more to rule out overlong forms, and 0xF4 at most 0x8F to stay within
        // U+10FFFF.
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        // A stray trailing byte, 0xC0 or 0xC1 (overlong), or 0xF5 and above.
        return {1, false};
    }
    for (std::size_t i = 1; i <= trailing; ++i) {
        if (at + i >= text.size()) {
            return {i, false};
        }
        const auto byte = static_cast<std::uint8_t>(text[at + i]);
        if (byte < low || byte > high) {
            // The byte that does not fit is left for the next scan, as it may start a character:
            // E2 82 41 gives length 2, and the 41 ('A') survives.
            return {i, false};
        }
        low = 0x80;
        high = 0xBF;
    }
    return {trailing + 1, true};
}

// Where the first ill-formed sequence starts, or text.size().
std::size_t FirstInvalid(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size()) {
        // Eight ASCII bytes at a time.
        while (at + 8 <= text.size()) {
            std::uint64_t eight;
            // memcpy may read from an unaligned address; the mask tests the top bit of all eight
            // bytes, so byte order does not matter.
            std::memcpy(&eight, text.data() + at, 8);
            if ((eight & 0x8080808080808080u) != 0) {
                break;
            }
            at += 8;
        }
        if (at >= text.size()) {
            break;
        }
        if (static_cast<std::uint8_t>(text[at]) < 0x80) {
            ++at;
            continue;
        }
        const Sequence sequence = Scan(text, at);
        if (!sequence.valid) {
            return at;
        }
        at += sequence.length;
    }
    return at;
}

std::string RepairFrom(std::string_view text, std::size_t firstInvalid) {
    std::string repaired(text.substr(0, firstInvalid));
    repaired.reserve(text.size() + kReplacement.size());
    for (std::size_t at = firstInvalid; at < text.size();) {
        const Sequence sequence = Scan(text, at);
        if (sequence.valid) {
            repaired.append(text.substr(at, sequence.length));
        } else {
            repaired.append(kReplacement);
        }
        at += sequence.length;
    }
    return repaired;
}

}  // namespace

bool Utf8Text::IsValid(std::string_view text) {
    return FirstInvalid(text) == text.size();
}

std::string Utf8Text::Repaired(std::string_view text) {
    const std::size_t firstInvalid = FirstInvalid(text);
    return firstInvalid == text.size() ? std::string(text) : RepairFrom(text, firstInvalid);
}

std::string Utf8Text::Repaired(std::string&& text) {
    const std::size_t firstInvalid = FirstInvalid(text);
    // Valid text is moved out instead of copied.
    return firstInvalid == text.size() ? std::move(text) : RepairFrom(text, firstInvalid);
}
