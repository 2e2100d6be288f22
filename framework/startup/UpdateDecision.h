#pragma once
// The start-up update decision: from the outcome of the server version request and the texts of
// the local and package version files and the non-first-package record, what the planner does
// next (go on with the local content, unpack again, demand an app update, or download), the
// lists it keeps, the versions it records and the lines it logs. Pure: no files, frames or
// servers; only VersionFile::Parse logs the unsafe names it meets.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/startup/DownloadDataEntity.h"
#include "platform/log.h"

// The planner's lists that the decision reads and extends; named as the planner's fields.
struct UpdateLists {
    // Start-up downloads, recorded in the local version file once stored.
    std::vector<DownloadDataEntity> m_NeedDownloadDataList;
    // The entries of the local version file.
    std::vector<DownloadDataEntity> m_LocalDataList;
    // The entries of the non-first-package record.
    std::vector<DownloadDataEntity> m_LoaclNoPageDataList;
    // Non-first-package files present locally whose server digest differs.
    std::vector<DownloadDataEntity> m_NoFristPageDataOnInitDownLoad;
    // Non-first-package files on the server that are not present locally.
    std::vector<DownloadDataEntity> m_NoFristPageDataList;

    bool operator==(const UpdateLists&) const = default;
};

// What the decision reads.
struct UpdateSources {
    // Whether the server version file was loaded.
    bool success = false;
    // The first line of the server version file and its entries.
    std::string serverVersion{};
    std::vector<DownloadDataEntity> serverEntries{};
    // The local version file's text; none when the file does not exist.
    std::optional<std::string> localText{};
    // The package version file's text; empty when it could not be read.
    std::string packageText{};
    // The non-first-package record's text; empty when it does not exist.
    std::string noFristPageRecordText{};
};

// The planner's next action once the decision's lines are logged.
enum class UpdateOutcome {
    // Run InitComplete: the local content is used as it is.
    Complete,
    // Set m_PackageVersionMax and unpack the package again; its check then hands over
    // m_NoFristPageDataOnInitDownLoad without asking the server again.
    Unpack,
    // Invoke OnCheckVersionUpdateApp and clear it; start-up goes no further.
    UpdateApp,
    // Invoke OnStartDownLoad with the number of m_NeedDownloadDataList's entries and clear it.
    StartDownload,
};

struct UpdateLogLine {
    engine::LogLevel level = engine::LogLevel::Info;
    std::string text{};

    bool operator==(const UpdateLogLine&) const = default;
};

// A planner acts on a decision in this order: set m_ServerVersion and the content version
// (Global::s_Version) where given and take the lists; log `log`; act on `outcome`; log
// `logAfterAction`; then, with `handOverLists`, hand m_NeedDownloadDataList and then
// m_NoFristPageDataOnInitDownLoad to the download coordinator.
struct UpdateDecision {
    UpdateOutcome outcome = UpdateOutcome::Complete;
    UpdateLists lists;
    // The server version once compared; the first line of every record written afterwards.
    std::optional<std::string> serverVersion;
    // The app's content version, where the decision records one.
    std::optional<std::string> contentVersion;
    std::vector<UpdateLogLine> log;
    std::vector<UpdateLogLine> logAfterAction;
    bool handOverLists = false;

    // Decides over the planner's current lists. A server version that is not well formed (empty,
    // a part that is not a number, fewer than two parts or fewer than the local version's) is
    // taken as a version file that could not be loaded, with a warning saying so.
    static UpdateDecision Decide(UpdateSources sources, UpdateLists lists);
};
