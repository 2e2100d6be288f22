/*
 * Resolves a file name to its package address and reads it there with a blocking web request.
 */
#include "sdk/config/PackageData.h"

#include "framework/common/PathUtil.h"
#include "platform/http.h"

namespace SDK::Config {

std::string GetDataFilePath(const std::string& fileName) {
    return PathUtil::GetDataFilePath(fileName);
}

std::optional<std::string> ReadPackageDataText(std::string_view fileName) {
    const auto request = engine::WebRequest::Fetch(GetDataFilePath(std::string(fileName)));
    // A failed read gives no value, which callers can tell from the empty text of an empty file.
    if (!request->succeeded()) {
        return std::nullopt;
    }
    return request->text();
}

}  // namespace SDK::Config
