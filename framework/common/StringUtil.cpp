/*
 * Parses numbers leniently and cuts file names out of paths. The parsers turn a failed NumberText
 * result into 0, so callers cannot tell bad text from a real zero. The path functions combine
 * LastDot, which throws when there is no extension, with NameStart, which falls back to 0.
 */
#include "framework/common/StringUtil.h"

#include <stdexcept>

#include "framework/common/NumberText.h"

namespace {

std::size_t LastDot(std::string_view path) {
    const std::size_t dot = path.rfind('.');
    const std::size_t slash = path.rfind('/');
    // A '.' before the last '/' belongs to a folder, so "a.b/c" counts as having no extension.
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) {
        throw std::invalid_argument("'" + std::string(path) + "' has no file extension");
    }
    return dot;
}

std::size_t NameStart(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? 0 : slash + 1;
}

}  // namespace

std::int32_t StringUtil::ToInt(std::string_view str) {
    return NumberText::ToInt32(str).value_or(0);
}

float StringUtil::ToFloat(std::string_view str) {
    return NumberText::ToFloat(str).value_or(0.0f);
}

std::int64_t StringUtil::ToLong(std::string_view str) {
    return NumberText::ToInt64(str).value_or(0);
}

std::string StringUtil::GetFileNameHasExtension(std::string_view path) {
    const std::size_t dot = LastDot(path);
    const std::size_t start = NameStart(path);
    // For "a/b.txt" start is 2 and dot is 3, giving "b"; LastDot guarantees that dot is not below
    // start.
    return std::string(path.substr(start, dot - start));
}

std::string StringUtil::GetFileNameNoExtension(std::string_view fullName) {
    return std::string(fullName.substr(NameStart(fullName)));
}

std::string StringUtil::GetFileNameDelExtension(std::string_view path) {
    return std::string(path.substr(0, LastDot(path)));
}
