// Feeds arbitrary bytes to the version-file parser: every entry it keeps has a safe name that is
// not one of the updater's own (and every name it rejects is unsafe or the updater's), what it
// writes reads back the same, the name map finds each name's last entry, and the version
// comparisons take any first two lines.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string_view>

#include "framework/startup/ReservedNames.h"
#include "framework/startup/VersionCompare.h"
#include "framework/startup/VersionFile.h"
#include "platform/content/zip_archive.h"
#include "platform/log.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    engine::Log::SetEnabled(false);
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const VersionFileContent content = VersionFile::Parse(text);
    const auto usable = [](std::string_view name) {
        return engine::IsSafeEntryName(name) && !IsReservedContentName(name);
    };
    for (const DownloadDataEntity& entry : content.entries) {
        if (!usable(entry.FullName)) {
            std::abort();
        }
    }
    for (const std::string& name : content.rejectedNames) {
        if (usable(name)) {
            std::abort();
        }
    }
    const VersionFileContent back =
        VersionFile::Parse(VersionFile::Format(content.version, content.entries));
    if (back.version != content.version || back.entries != content.entries ||
        !back.rejectedNames.empty()) {
        std::abort();
    }
    const VersionDigests digests = VersionDigests::Of(content.entries);
    std::map<std::string_view, std::size_t> last;
    for (std::size_t i = 0; i < digests.entries().size(); ++i) {
        last[digests.entries()[i].FullName] = i;
    }
    if (digests.size() != last.size()) {
        std::abort();
    }
    for (const auto& [name, position] : last) {
        if (digests.Find(name) != &digests.entries()[position]) {
            std::abort();
        }
    }
    const std::string_view rest = text.substr(std::min(text.size(), content.version.size() + 1));
    const std::string_view second = VersionFile::FirstLine(rest);
    VersionCompare::CheckVersionV1DyV2(content.version, second);
    VersionCompare::CheckLocalVersion(content.version, second);
    VersionCompare::IsWellFormedServerVersion(content.version, second);
    return 0;
}
