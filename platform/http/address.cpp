#include "platform/http/address.h"

#include "platform/http/ascii_text.h"

#include <cctype>

namespace engine {

namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// Decodes %XX escapes; a '%' that starts no valid escape stays as it is.
std::string PercentDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // An escape needs two more characters: "%41" becomes "A", but "%4" at the end of the text
        // is copied.
        if (text[i] == '%' && i + 2 < text.size()) {
            int high = HexValue(text[i + 1]);
            int low = HexValue(text[i + 2]);
            if (high >= 0 && low >= 0) {
                out.push_back(static_cast<char>(high * 16 + low));
                i += 2;
                continue;
            }
        }
        out.push_back(text[i]);
    }
    return out;
}

std::string FilePathOf(std::string_view rest) {
    if (StartsWithNoCase(rest, "localhost/")) {
        // Removes one character less than the prefix holds, to keep the slash: "localhost/a"
        // becomes "/a".
        rest.remove_prefix(9);
    }
    return PercentDecode(rest);
}

ParsedAddress ParseKind(std::string_view address) {
    ParsedAddress parsed;
    if (StartsWithNoCase(address, "http://") || StartsWithNoCase(address, "https://")) {
        parsed.kind = ParsedAddress::Kind::Web;
        return parsed;
    }
    if (StartsWithNoCase(address, "jar:file://")) {
        std::string_view rest = address.substr(11);
        // Searched before decoding, so an encoded "%21/" in the package path is not taken for the
        // separator.
        std::size_t bang = rest.find("!/");
        if (bang == std::string_view::npos) {
            return parsed;
        }
        parsed.kind = ParsedAddress::Kind::Package;
        parsed.path = FilePathOf(rest.substr(0, bang));
        parsed.entry = std::string(rest.substr(bang + 2));
        return parsed;
    }
    if (StartsWithNoCase(address, "file://")) {
        parsed.kind = ParsedAddress::Kind::File;
        parsed.path = FilePathOf(address.substr(7));
        return parsed;
    }
    std::size_t scheme = address.find("://");
    if (scheme != std::string_view::npos && address.find('/') > scheme) {
        return parsed;
    }
    parsed.kind = ParsedAddress::Kind::File;
    parsed.path = std::string(address);
    return parsed;
}

}  // namespace

ParsedAddress ParseAddress(std::string_view address) {
    ParsedAddress parsed = ParseKind(address);
    // The raw test also covers the entry, which is copied undecoded. The second test finds a "%00"
    // that decoding turned into a NUL.
    if (address.find('\0') != std::string_view::npos ||
        parsed.path.native().find('\0') != std::string::npos) {
        parsed = {};
        parsed.kind = ParsedAddress::Kind::Refused;
        parsed.refusal = "Refused address: it holds a NUL byte";
    }
    return parsed;
}

}  // namespace engine
