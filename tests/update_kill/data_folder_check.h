#pragma once
// What a killed update may leave in the data folder: every file of the content under its final
// name holds the old build's bytes or the new one's, never torn ones, and the local version
// record never vouches for bytes that are not there. Temporaries are allowed.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "framework/startup/ContentStore.h"
#include "framework/startup/VersionFile.h"
#include "framework/startup/VersionRecord.h"
#include "platform/log.h"
#include "platform/verify.h"
#include "update_kill/kill_content.h"

namespace kill_test {

// A store's temporary file, a partly received download or a record's journal.
inline bool IsTemporary(const std::filesystem::path& relative) {
    const std::string name = relative.filename().string();
    return name.starts_with(ContentStore::kTemporaryPrefix) ||
           name.ends_with(VersionRecord::kJournalSuffix) ||
           *relative.begin() == std::filesystem::path(ContentStore::kPartialFolder);
}

// The regular files under folder that are not temporaries, relative to it.
inline std::vector<std::string> ContentFiles(const std::filesystem::path& folder) {
    std::vector<std::string> files;
    if (!std::filesystem::exists(folder)) {
        return files;
    }
    for (const auto& item : std::filesystem::recursive_directory_iterator(folder)) {
        const std::filesystem::path relative = item.path().lexically_relative(folder);
        if (item.is_regular_file() && !IsTemporary(relative)) {
            files.push_back(relative.generic_string());
        }
    }
    return files;
}

inline std::string DigestIn(const Digests& digests, const std::string& name) {
    const auto found = digests.find(name);
    return found == digests.end() ? std::string() : found->second;
}

// The server's files under the data folder whose bytes are neither build's.
inline std::vector<std::string> TornFiles(const std::filesystem::path& dataFolder,
                                          const KillContent& content) {
    std::vector<std::string> torn;
    for (const std::string& name : ContentFiles(dataFolder)) {
        const std::string current = DigestIn(content.currentDigests, name);
        if (current.empty()) {
            continue;
        }
        const std::string digest = engine::Md5HexOfFile(dataFolder / name);
        if (digest != current && digest != DigestIn(content.oldDigests, name)) {
            torn.push_back(name + " holds " + digest);
        }
    }
    return torn;
}

// The local version record as the next launch reads it (the journal applied), read from copies
// in scratch so that the data folder stays as the kill left it.
inline std::optional<VersionFileContent> ReadLocalRecord(const std::filesystem::path& dataFolder,
                                                         const std::filesystem::path& scratch) {
    const std::string name(VersionFile::kFileName);
    const std::string journal = name + std::string(VersionRecord::kJournalSuffix);
    std::filesystem::remove_all(scratch);
    std::filesystem::create_directories(scratch);
    bool any = false;
    for (const std::string& file : {name, journal}) {
        if (std::filesystem::exists(dataFolder / file)) {
            std::filesystem::copy_file(dataFolder / file, scratch / file);
            any = true;
        }
    }
    if (!any) {
        return std::nullopt;
    }
    // The copy's resume is not the launch's: kept out of the log.
    engine::Log::SetEnabled(false);
    ContentStore store(scratch);
    VersionRecord record(store, name);
    engine::Log::SetEnabled(true);
    return VersionFileContent{record.version(), record.entries(), {}};
}

// The record's entries that a next launch would take as stored although the data folder does
// not hold those bytes (it would never fetch them), and entries of neither build.
inline std::vector<std::string> RecordAheadOfBytes(const std::filesystem::path& dataFolder,
                                                   const VersionFileContent& record,
                                                   const KillContent& content) {
    std::vector<std::string> wrong;
    for (const DownloadDataEntity& entry : record.entries) {
        const std::string current = DigestIn(content.currentDigests, entry.FullName);
        const std::string old = DigestIn(content.oldDigests, entry.FullName);
        if (entry.MD5 != current && entry.MD5 != old) {
            wrong.push_back(entry.FullName + " recorded with " + entry.MD5);
            continue;
        }
        const std::filesystem::path file = dataFolder / entry.FullName;
        if (!std::filesystem::is_regular_file(file)) {
            wrong.push_back(entry.FullName + " recorded but absent");
        } else if (entry.MD5 == current && engine::Md5HexOfFile(file) != current) {
            wrong.push_back(entry.FullName + " recorded as the new build's but holds other bytes");
        }
    }
    return wrong;
}

}  // namespace kill_test
