/*
 * Turns a text file of the package data into device ids: the text is cut at line feeds, each piece
 * is trimmed, and the pieces join the end of the caller's list.
 */
#include "sdk/config/TestDeviceIds.h"

#include <optional>

#include "framework/common/WhiteSpace.h"
#include "sdk/config/LogTag.h"
#include "sdk/config/PackageData.h"

namespace SDK::Config {

std::vector<std::string> TestDeviceIds::Parse(std::string_view text) {
    std::vector<std::string> ids;
    while (true) {
        const std::size_t end = text.find('\n');
        ids.emplace_back(WhiteSpace::Trim(text.substr(0, end)));
        // The last piece needs no line feed after it: "a\nb" gives "a" and "b", while "a\n" gives
        // "a" and an empty id.
        if (end == std::string_view::npos) {
            return ids;
        }
        text.remove_prefix(end + 1);
    }
}

bool TestDeviceIds::AppendTo(std::vector<std::string>& deviceIds) {
    const std::optional<std::string> text = ReadPackageDataText(kFileName);
    if (!text) {
        return false;
    }
    for (std::string& id : Parse(*text)) {
        deviceIds.push_back(std::move(id));
        // Logs from the list because id has just been moved from.
        LogTag::Log("test device:  " + deviceIds.back());
    }
    return true;
}

}  // namespace SDK::Config
