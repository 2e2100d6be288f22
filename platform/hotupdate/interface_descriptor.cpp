/*
 * Turns a library name and its symbol names into line-based text with a count and a SHA-256
 * digest, and reads that text back. Writer and parser share the name checks, the first line and
 * the size bound, so a rule changed for one changes for both. The writer throws on input it cannot
 * express, while the parser reports bad input in its result, next to an empty descriptor. The
 * parser walks a view over the caller's bytes line by line in a fixed order and checks the digest
 * last.
 */
#include <openssl/evp.h>

#include <charconv>
#include <memory>

#include "platform/hotupdate.h"

namespace engine::hotupdate {
namespace {

constexpr std::string_view kFirstLine = "interface-descriptor 1";
constexpr std::size_t kMaxLibraryNameLength = 255;
constexpr std::size_t kDigestLength = 64;

// The context is freed on each way out, the throw included. SHA-256 yields 32 bytes, so the result
// has 64 lower-case digits, the form the parser demands of a digest line.
std::string Sha256Hex(std::string_view text) {
    const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(),
                                                                          &EVP_MD_CTX_free);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1 ||
        EVP_DigestUpdate(context.get(), text.data(), text.size()) != 1 ||
        EVP_DigestFinal_ex(context.get(), digest, &length) != 1) {
        throw std::runtime_error("SHA-256 unavailable");
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    for (unsigned int index = 0; index < length; ++index) {
        // The high half comes first: byte 0x3f gives "3f".
        hex += kHex[digest[index] >> 4];
        hex += kHex[digest[index] & 0xf];
    }
    return hex;
}

bool IsSymbolName(std::string_view name) {
    if (name.empty() || name.size() > kMaxSymbolLength) {
        return false;
    }
    for (const char c : name) {
        // Space (0x20) and line break (0x0a) fail, so a name that passes cannot split its line.
        // Bytes from 0x80 up fail as well: they are below 0x21 where char is signed and above 0x7e
        // where it is not.
        if (c < 0x21 || c > 0x7e) {
            return false;
        }
    }
    return true;
}

bool IsLibraryName(std::string_view name) {
    // "." and ".." consist of allowed characters, so they need a test of their own. A slash fails
    // in the loop, which keeps the name a single path component.
    if (name.empty() || name.size() > kMaxLibraryNameLength || name == "." || name == "..") {
        return false;
    }
    for (const char c : name) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '+' || c == '-';
        if (!plain) {
            return false;
        }
    }
    return true;
}

// An empty text passes, so the caller has to check the length itself.
bool IsLowerHex(std::string_view text) {
    for (const char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
            return false;
        }
    }
    return true;
}

// Splits off the next line (without its '\n'); false when no complete line is left.
bool NextLine(std::string_view& rest, std::string_view& line) {
    // On failure rest and line stay unchanged. On success line points into the same bytes as rest
    // and lives only as long as they do.
    const auto end = rest.find('\n');
    if (end == std::string_view::npos) {
        return false;
    }
    line = rest.substr(0, end);
    rest.remove_prefix(end + 1);
    return true;
}

bool TakeField(std::string_view line, std::string_view key, std::string_view& value) {
    // The size test comes first because it keeps line[key.size()] in range. "symbols 3" yields "3"
    // and "symbolsx 3" fails; "library " yields an empty value, which the caller must reject.
    if (line.size() <= key.size() || line.substr(0, key.size()) != key || line[key.size()] != ' ') {
        return false;
    }
    value = line.substr(key.size() + 1);
    return true;
}

// Pairs the failure with an empty descriptor, so symbols read before a bad line do not reach the
// caller.
ParsedDescriptor Malformed(std::string detail) {
    return {{DescriptorResult::MalformedDescriptor, std::move(detail)}, {}};
}

// The digest covers exactly these bytes, line breaks included. No symbols give an empty string,
// which is hashed like any other.
std::string SymbolLines(const std::vector<std::string>& symbols) {
    std::string lines;
    for (const auto& symbol : symbols) {
        lines += symbol;
        lines += '\n';
    }
    return lines;
}

}  // namespace

std::string WriteInterfaceDescriptor(const InterfaceDescriptor& descriptor) {
    if (!IsLibraryName(descriptor.library)) {
        throw std::invalid_argument("library name unfit for an interface descriptor: " +
                                    descriptor.library);
    }
    for (std::size_t index = 0; index < descriptor.symbols.size(); ++index) {
        // The order is checked, not made, so the caller must pass sorted names. Strictly ascending
        // order also rules out repeats: "a", "b", "b" fails at index 2.
        if (!IsSymbolName(descriptor.symbols[index]) ||
            (index > 0 && descriptor.symbols[index - 1] >= descriptor.symbols[index])) {
            throw std::invalid_argument("symbol unfit for an interface descriptor: " +
                                        descriptor.symbols[index].substr(0, 200));
        }
    }
    const std::string lines = SymbolLines(descriptor.symbols);
    // Symbols "f" and "g" of "liba.so" give the first line, "library liba.so", "symbols 2", the
    // digest line and then one line for each symbol.
    std::string text = std::string(kFirstLine) + "\nlibrary " + descriptor.library + "\nsymbols " +
                       std::to_string(descriptor.symbols.size()) + "\ndigest " + Sha256Hex(lines) +
                       "\n" + lines;
    if (text.size() > kMaxDescriptorBytes) {
        throw std::invalid_argument("interface descriptor of " + descriptor.library +
                                    " exceeds its size bound");
    }
    return text;
}

ParsedDescriptor ParseInterfaceDescriptor(std::span<const std::uint8_t> bytes) {
    if (bytes.size() > kMaxDescriptorBytes) {
        return Malformed("larger than " + std::to_string(kMaxDescriptorBytes) + " bytes");
    }
    std::string_view rest(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    std::string_view line;
    if (!NextLine(rest, line) || line != kFirstLine) {
        return Malformed("first line is not \"" + std::string(kFirstLine) + "\"");
    }
    std::string_view library;
    if (!NextLine(rest, line) || !TakeField(line, "library", library) || !IsLibraryName(library)) {
        return Malformed("no valid library line");
    }
    std::string_view countText;
    std::size_t count = 0;
    // A leading zero is refused so that a count has one spelling: "0" passes, "02" does not. An
    // empty value gets past this test and fails in from_chars.
    if (!NextLine(rest, line) || !TakeField(line, "symbols", countText) ||
        (countText.size() > 1 && countText[0] == '0')) {
        return Malformed("no valid symbols line");
    }
    const auto [end, error] =
        std::from_chars(countText.data(), countText.data() + countText.size(), count);
    // from_chars stops at the first non-digit, so "12x" gives 12 with end short of the text's end.
    // A minus sign or a number too large for size_t shows up in error.
    if (error != std::errc{} || end != countText.data() + countText.size()) {
        return Malformed("no valid symbols line");
    }
    std::string_view digest;
    if (!NextLine(rest, line) || !TakeField(line, "digest", digest) ||
        digest.size() != kDigestLength || !IsLowerHex(digest)) {
        return Malformed("no valid digest line");
    }
    // Taken before the loop uses up rest, since the digest covers all text from here to the end.
    const std::string_view symbolLines = rest;
    ParsedDescriptor parsed;
    parsed.descriptor.library = std::string(library);
    while (!rest.empty()) {
        if (!NextLine(rest, line)) {
            return Malformed("last line does not end in a line break");
        }
        if (!IsSymbolName(line)) {
            return Malformed("symbol line " + std::to_string(parsed.descriptor.symbols.size() + 1) +
                             " is not a symbol name");
        }
        // Only the last accepted name needs comparing, as the ones before it are already in
        // ascending order.
        if (!parsed.descriptor.symbols.empty() && parsed.descriptor.symbols.back() >= line) {
            return Malformed("symbol line " + std::to_string(parsed.descriptor.symbols.size() + 1) +
                             " is out of order or repeated");
        }
        parsed.descriptor.symbols.emplace_back(line);
    }
    // The declared count is only compared, not used to reserve memory, so a huge number in the
    // symbols line allocates nothing.
    if (parsed.descriptor.symbols.size() != count) {
        return Malformed("declares " + std::string(countText) + " symbols but holds " +
                         std::to_string(parsed.descriptor.symbols.size()));
    }
    if (Sha256Hex(symbolLines) != digest) {
        return {{DescriptorResult::DigestMismatch, "digest does not match the symbol lines"}, {}};
    }
    return parsed;
}

std::string ModeName(DescriptorMode mode) {
    switch (mode) {
        case DescriptorMode::Consistent:
            return "Consistent";
        case DescriptorMode::Superset:
            return "Superset";
    }
    // Reached when the enum holds a number without an enumerator. With no default label, compilers
    // that check switches can point out an enumerator added later.
    return "Unknown(" + std::to_string(static_cast<std::int32_t>(mode)) + ")";
}

std::string ResultName(DescriptorResult result) {
    switch (result) {
        case DescriptorResult::Ok:
            return "Ok";
        case DescriptorResult::MalformedDescriptor:
            return "MalformedDescriptor";
        case DescriptorResult::DigestMismatch:
            return "DigestMismatch";
        case DescriptorResult::UnknownLibrary:
            return "UnknownLibrary";
        case DescriptorResult::LibraryNotLoaded:
            return "LibraryNotLoaded";
        case DescriptorResult::LibraryUnreadable:
            return "LibraryUnreadable";
        case DescriptorResult::MissingSymbols:
            return "MissingSymbols";
        case DescriptorResult::NotIdentical:
            return "NotIdentical";
        case DescriptorResult::InvalidMode:
            return "InvalidMode";
    }
    // Keeps the number readable: 42 gives "Unknown(42)".
    return "Unknown(" + std::to_string(static_cast<std::int32_t>(result)) + ")";
}

}  // namespace engine::hotupdate
