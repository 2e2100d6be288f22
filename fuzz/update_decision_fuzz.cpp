// Feeds arbitrary server, local and package version files and a non-first-package record to the
// update decision: whatever they hold, it decides without failing, every entry it queues is a
// server entry with a safe name, and a server file that was not loaded queues nothing.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "framework/startup/UpdateDecision.h"
#include "framework/startup/VersionFile.h"
#include "platform/content/zip_archive.h"
#include "platform/log.h"

namespace {

// The input's parts, separated by NUL bytes.
std::vector<std::string_view> Parts(std::string_view text) {
    std::vector<std::string_view> parts;
    for (std::size_t start = 0;;) {
        const std::size_t end = text.find('\0', start);
        parts.push_back(text.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos) {
            return parts;
        }
        start = end + 1;
    }
}

void RequireServerEntries(const std::vector<DownloadDataEntity>& queued,
                          const std::vector<DownloadDataEntity>& server) {
    for (const DownloadDataEntity& entry : queued) {
        if (!engine::IsSafeEntryName(entry.FullName) ||
            std::find(server.begin(), server.end(), entry) == server.end()) {
            std::abort();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    engine::Log::SetEnabled(false);
    const std::vector<std::string_view> parts =
        Parts(std::string_view(reinterpret_cast<const char*>(data), size));
    const auto part = [&](std::size_t i) {
        return i < parts.size() ? std::string(parts[i]) : std::string();
    };
    UpdateSources sources;
    const std::string server = part(0);
    sources.success = !server.empty() && server[0] != '!';
    const VersionFileContent serverContent = VersionFile::Parse(server);
    sources.serverVersion = serverContent.version;
    sources.serverEntries = serverContent.entries;
    // A local part that starts with '!' stands for a missing local version file.
    if (!part(1).starts_with('!')) {
        sources.localText = part(1);
    }
    sources.packageText = part(2);
    sources.noFristPageRecordText = part(3);

    const UpdateDecision decision = UpdateDecision::Decide(sources, UpdateLists{});
    if (!sources.success && (decision.outcome != UpdateOutcome::Complete ||
                             !decision.lists.m_NeedDownloadDataList.empty())) {
        std::abort();
    }
    std::vector<DownloadDataEntity> queued = decision.lists.m_NeedDownloadDataList;
    for (DownloadDataEntity& entry : queued) {
        entry.SaveInitLocalVersion = false;
    }
    RequireServerEntries(queued, serverContent.entries);
    RequireServerEntries(decision.lists.m_NoFristPageDataOnInitDownLoad, serverContent.entries);
    RequireServerEntries(decision.lists.m_NoFristPageDataList, serverContent.entries);
    return 0;
}
