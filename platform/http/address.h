#pragma once
// The kinds of address a request reads.

#include <filesystem>
#include <string>
#include <string_view>

namespace engine {

struct ParsedAddress {
    enum class Kind { Web, File, Package, Unsupported, Refused };
    Kind kind = Kind::Unsupported;
    std::filesystem::path path;  // File: the file; Package: the package file
    std::string entry;           // Package: the entry inside it
    std::string refusal;         // Refused: why
};

// "http://", "https://" -> Web; "file://" + path (percent-escapes decoded) and plain paths ->
// File; "jar:file://" + package + "!/" + entry -> Package; any other scheme -> Unsupported. An
// address holding a NUL byte, raw or encoded, is Refused: the system calls would read only the
// text before it.
ParsedAddress ParseAddress(std::string_view address);

}  // namespace engine
